#pragma once
// The sound card's mixer as the recording and volume windows see it: playback
// lines (the master line first, then the lines that feed it) and capture lines
// (the recording sources) with volumes, mutes and the chosen recording source.
//
// Backends: the ALSA simple mixer of the card named by ZENTAVO_MIXER (default
// "default"), or a simulated mixer kept in a text file (ZENTAVO_MIXER=sim:PATH)
// that every change is written back to, so tests can read what was done.
//
// Simulated mixer file, one item a line; blank lines and lines starting with
// '#' are skipped:
//   playback MIN MAX VOLUME MUTE NAME...
//   capture  MIN MAX VOLUME MUTE NAME...
//   source   INDEX
// VOLUME is "-" for a line without a volume control (MIN and MAX are then not
// used), MUTE is 0, 1 or "-" for a line without a mute switch; NAME is the rest
// of the line. "source" gives the recording source as a capture-line index
// counted from 0, -1 for none; without it no source is chosen.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zv {

// Volumes the callers exchange with the mixer run from 0 to this value.
constexpr int32_t MixerLevelMax = 65535;

struct MixerLine {
    std::string Name;            // UTF-8
    bool HasVolume = false;
    int32_t VolumeMin = 0;       // the control's own range
    int32_t VolumeMax = MixerLevelMax;
    int32_t Volume = 0;          // in VolumeMin..VolumeMax
    bool HasMute = false;
    bool Muted = false;
};

// Listings the mixer libraries hand to callers' buffers hold at most this many
// lines, each name at most MixerNameMax bytes and a NUL (callers provide 51
// array elements and 3200 bytes of names).
constexpr int32_t MixerListMax = 50;
constexpr size_t MixerNameMax = 63;
// The name as UTF-16 units up to the first zero, each narrowed to its low
// byte, cut to MixerNameMax units, written at to with a NUL; returns the byte
// after the NUL. Bytes that are not UTF-8 stand for themselves.
char* PutMixerName(const std::string& name, char* to);

// A volume in the line's own range as 0..MixerLevelMax and back, halves to even.
int32_t MixerLevelOf(const MixerLine& line);
int32_t MixerVolumeFor(const MixerLine& line, int32_t level);

class Mixer {
public:
    virtual ~Mixer() = default;
    virtual const std::vector<MixerLine>& PlaybackLines() const = 0;
    virtual const std::vector<MixerLine>& CaptureLines() const = 0;
    // Index into CaptureLines, -1 when no source is chosen.
    virtual int32_t CaptureSource() const = 0;

    // Each takes an index into its list and a level of 0..MixerLevelMax; false
    // for an index outside the list, a line without that control or a device
    // that refused. Lines without the control are left alone.
    virtual bool SetCaptureSource(int32_t index) = 0;
    virtual bool SetCaptureLevel(int32_t index, int32_t level) = 0;
    virtual bool SetPlaybackLevel(int32_t index, int32_t level) = 0;
    virtual bool SetPlaybackMute(int32_t index, bool muted) = 0;
    // A capture line's own mute, where it has one (ALSA's capture switch is
    // the source choice: none there).
    virtual bool SetCaptureMute(int32_t index, bool muted) { return false; }
};

// The mixer named by ZENTAVO_MIXER; null with a reason when it cannot be opened.
std::unique_ptr<Mixer> OpenMixer(std::string* error = nullptr);
std::unique_ptr<Mixer> OpenAlsaMixer(const std::string& card, std::string* error = nullptr);
std::unique_ptr<Mixer> OpenSimulatedMixer(const std::string& path, std::string* error = nullptr);

// The simulated mixer's file format, for tests that set up or check a mixer.
struct SimulatedMixerState {
    std::vector<MixerLine> Playback;
    std::vector<MixerLine> Capture;
    int32_t Source = -1;
};
bool ParseSimulatedMixer(const std::string& text, SimulatedMixerState& out, std::string* error = nullptr);
std::string FormatSimulatedMixer(const SimulatedMixerState& state);

} // namespace zv
