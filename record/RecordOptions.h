#pragma once
// The recording options: one field per key of the settings section "Record",
// loaded with their clamps when a recording window loads and written back when
// it closes; nothing is written while the window is open.
#include <array>
#include <cstdint>
#include <string>

namespace zv {

struct RecordOptions {
    int32_t Dx7Div = 0;
    int32_t ApiDiv = 0;
    int32_t CapBuffSize = 2;             // capture block length in tenths of a second, 1..5
    float CaptureBlockSeconds = 0.2f;    // CapBuffSize x 0.1 s
    bool StartRecordAt = false;
    float StartRecAtTime = 63000;        // seconds since midnight
    bool StopAfterRecfor = false;
    float RecordTime = 10800;
    bool SwitchIfSilentfor = false;
    float SwitchTime = 90;
    bool StopIfSilentfor = false;
    float StopTime = 90;
    bool PauseIfSilentfor = false;
    float PauseTime = 90;
    bool ContinWhenNotSilen = false;
    float Silenthreshold = 0.10f;        // fraction of full scale, in the threshold slider's steps
    std::array<bool, 6> InsSilen{};      // 1..5: hot keys "1".."5" insert silence
    std::array<float, 6> InsSilenVal{0, 1, 2, 3, 4, 10};
    bool HotBkMrkB = false;
    bool HotBkMrkN = false;              // only with HotBkMrkB
    bool ShowGrp = false;                // the second recording window's "Show Volume"

    // Sets CapBuffSize and the block length that follows from it.
    void SetCapBuffSize(int32_t tenths);
    // True when a hot-key option is on: the "More Options" button is starred.
    bool AnyHotKeyOption() const;
};

// Which time box a typed time belongs to; each has its own clamp.
enum class RecordTimeBox { StartAt, StopAfter, Silence };

// The options from the settings file, clamped as a load clamps them.
RecordOptions LoadRecordOptions();
// Writes every option back, in the order and the forms the section keeps.
// withShowGrp: the second recording window also writes its "Show Volume".
void SaveRecordOptions(const RecordOptions& o, bool withShowGrp);
// A typed time, clamped for its box: below 1 s is 1 s; the start time wraps to
// 0 at a full day, a stop after at most a day, a silence at most an hour.
float ClampTypedTime(RecordTimeBox box, float seconds);
// The threshold slider (1..100) and the threshold it stands for.
float ThresholdOfSlider(int32_t value);
int32_t SliderOfThreshold(float threshold);

} // namespace zv
