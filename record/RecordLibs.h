#pragma once
// The exports the recording windows call: the capture recorder of
// KorvantaService3 and the mixer functions of KorvantaService6, each library
// loaded by name from the program folder on first use. A test may install
// tables of its own (the recorder linked in, running on its own device).
#include <cstdint>
#include <string>
#include <vector>

namespace zv {

struct CaptureExports {
    int32_t (*Service01)(int32_t* state, int32_t* captured, int32_t* whileArmed, int32_t* written) = nullptr;
    int32_t (*Service02)(int32_t threadParam, int32_t channels, int32_t rate, int32_t bits, int32_t bytes) = nullptr;
    int32_t (*Service03)() = nullptr;
    int32_t (*Service04)() = nullptr;
    int32_t (*Service05)() = nullptr;
    int32_t (*Service07)(int16_t* peakLeft, int16_t* peakRight) = nullptr;
    int32_t (*Service09)(const char* left, const char* right) = nullptr;
    int32_t (*Service09a)() = nullptr;
    int32_t (*Service10)() = nullptr;
    int32_t (*Service10a)() = nullptr;
    int32_t (*Service11)(int16_t level) = nullptr;
    // Why a recording ended by itself: the errno of a failed write, or 0.
    int32_t (*Service12)(int32_t* error) = nullptr;
};

struct MixerExports {
    int32_t (*Service21)(int32_t* count, int32_t* selected, int32_t* volumes, char* names) = nullptr;
    int32_t (*Service22)(int32_t source) = nullptr;
    int32_t (*Service24)(int32_t source, int32_t volume) = nullptr;
    int32_t (*Service25)(int32_t* count, int32_t* mutes, int32_t* volumes, char* names) = nullptr;
    int32_t (*Service26)(int32_t line, int32_t volume, int32_t mute) = nullptr;
};

// Mixer volumes (0..65535) on the windows' sliders (0..100) and back, halves to even.
int32_t SliderOfMixerLevel(int32_t volume);
int32_t MixerLevelOfSlider(int32_t percent);
// The first count names of a listing's buffer (each ends with a NUL), trimmed;
// a blank name stays an entry, so a position is its number.
std::vector<std::string> MixerNameList(const std::vector<char>& names, int32_t count);

// What the mixer windows say when the mixer gives no list: what is missing
// (the recording sources, or the playback lines) and why, and how to choose
// another mixer. LoadError: the library's own error when it could not be loaded.
std::string MixerMissingText(bool recording, const std::string& loadError = {});

// The loaded tables. A missing library or export raises the run-time error
// the old runtime gave ("File not found: KorvantaService3", "Can't find DLL
// entry point ...").
const CaptureExports& CaptureLib();
const MixerExports& MixerLib();

// Tests: tables to use instead of the libraries; nullptr goes back to them.
void SetCaptureExports(const CaptureExports* exports);
void SetMixerExports(const MixerExports* exports);

} // namespace zv
