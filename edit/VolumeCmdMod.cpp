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
                               " Volume.\r\n\r\nYou can enter two values (Start and End values) using ~ to seperate, "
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

bool VolumeModeFor(int16_t mode, VolumeMode& m) {
    if (mode == 0) m = {"Adj. Vol. Enter"};
    else if (mode == 4) m = {"Fade Out", 1.0f, 0.0f};
    else if (mode == 5) m = {"Fade In", 0.0f, 1.0f};
    else if (mode == 20 || mode == 21) m = {"Silence", 0.0f, 0.0f};
    else if (mode >= 11 && mode <= 17) {
        const int p = FixedPercents[mode - 10];
        m = {"Chg. Vol. " + std::to_string(p) + "%", p / 100.0f, p / 100.0f};
    } else {
        return false;
    }
    return true;
}

bool MaximizeModeFor(int16_t mode, VolumeMode& m) {
    if (mode == 0) m = {"Simple Compress/Expand"};
    else if (mode == 3) m = {"Maximize"};
    else if (mode == 21) m = {"Simple Compress/Expand 100%"};
    else if (mode >= 11 && mode <= 17) {
        const int p = FixedPercents[mode - 10];
        m = {std::string(p > 100 ? "Simple Expand " : "Simple Compress ") + std::to_string(p) + "%", p / 100.0f,
             p / 100.0f};
    } else {
        return false;
    }
    return true;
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
