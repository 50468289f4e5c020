// The volume family: volume by percent (typed, fixed, ramps), fades, silence,
// maximize and simple compress/expand. Each is one channel command of the
// frame whose step is a gain ramp.
#include "edit/EditCmdMod.h"
#include "edit/core/EditFrame.h"
#include "edit/core/EditSampleOps.h"
#include "platform/Dialogs.h"
#include "platform/VbNum.h"
#include <map>

namespace zv {

namespace {

struct VolumeMode {
    std::string Name;
    float Start = 1.0f, End = 1.0f;
};

const int FixedPercents[8] = {0, 200, 160, 120, 85, 70, 50, 25};   // modes 11..17

// The typed entry of both commands: false on Cancel or a refused range.
bool AskPercentEntry(std::string& remembered, const char* of, float& start, float& end) {
    if (remembered.empty()) remembered = "100";
    const std::string prompt = std::string("Enter new volume as percentage of ") + of +
                               " Volume.\r\n\r\nYou can enter two values (Start and End values) using ~ to separate, "
                               "(i.e.: 120~10)";
    const std::optional<std::string> answer = InputBox(prompt, "", remembered, 100, -1);
    if (!answer || answer->empty()) return false;
    if (!ParsePercentEntry(*answer, start, end)) {
        MsgBox("Invalid Entry\nEnter values between 0 to 2000", vbOKOnly, "Adjust Volume Failed");
        return false;
    }
    remembered = *answer;
    return true;
}

// A mode of the family: its own entries first, else the fixed percentages
// 11..17 named by 'fixedName'.
struct NamedMode {
    int16_t Mode;
    VolumeMode M;
};
bool ModeFor(int16_t mode, std::initializer_list<NamedMode> own, std::string (*fixedName)(int), VolumeMode& m) {
    for (const NamedMode& n : own)
        if (n.Mode == mode) {
            m = n.M;
            return true;
        }
    if (mode < 11 || mode > 17) return false;
    const int p = FixedPercents[mode - 10];
    m = {fixedName(p), p / 100.0f, p / 100.0f};
    return true;
}

bool VolumeModeFor(int16_t mode, VolumeMode& m) {
    return ModeFor(mode,
                   {{0, {"Adj. Vol. Enter"}},
                    {4, {"Fade Out", 1.0f, 0.0f}},
                    {5, {"Fade In", 0.0f, 1.0f}},
                    {20, {"Silence", 0.0f, 0.0f}},
                    {21, {"Silence", 0.0f, 0.0f}}},
                   [](int p) { return "Chg. Vol. " + std::to_string(p) + "%"; }, m);
}

bool MaximizeModeFor(int16_t mode, VolumeMode& m) {
    return ModeFor(mode, {{0, {"Simple Compress/Expand"}}, {3, {"Maximize"}}, {21, {"Simple Compress/Expand 100%"}}},
                   [](int p) { return std::string(p > 100 ? "Simple Expand " : "Simple Compress ") + std::to_string(p) + "%"; },
                   m);
}

} // namespace

void VolumeChangeCommand(int16_t Mode) {
    VolumeMode m;
    if (!VolumeModeFor(Mode, m)) return;
    RunChannelCommand({
        .Name = m.Name,
        .Ask = [&](EditFrame&) { return Mode != 0 || AskPercentEntry(LastEntries.VolumeText, "current", m.Start, m.End); },
        .Step = [&](EditFrame& f, int32_t) {
            return GainRampStream(m.Start, m.End, std::max(f.SelectionLength(), 1), f.Doc->WavFmtBits);
        },
    });
}

void MaximizeCompressCommand(int16_t Mode) {
    VolumeMode m;
    if (!MaximizeModeFor(Mode, m)) return;
    RunChannelCommand({
        .Name = m.Name,
        .Ask = [&](EditFrame&) { return Mode != 0 || AskPercentEntry(LastEntries.MaximizeText, "maximum", m.Start, m.End); },
        .Step = [&](EditFrame& f, int32_t chn) {
            // Each channel is measured on its own: its peak lands at the chosen share of full scale.
            BlockCarrBuffClass& buf = chn == 1 ? f.L : f.R;
            const double ratio = double(std::max(PeakOf(buf), 1)) / FullScale(f.Doc->WavFmtBits);
            const float startGain = static_cast<float>(m.Start / ratio), endGain = static_cast<float>(m.End / ratio);
            const double step = (double(endGain) - double(startGain)) / std::max(buf.WaveINos, 1);
            return GainRampStream(double(startGain), step, LimitsForBits(f.Doc->WavFmtBits));
        },
    });
}

} // namespace zv
