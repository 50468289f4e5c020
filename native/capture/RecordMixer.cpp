// The recording-mixer exports of KorvantaService3: the recording sources and
// the capture lines' volume and mute controls of the device layer's mixer.
// The program takes its mixer functions from KorvantaService6; these are part
// of this library's interface all the same.
//
// Control identifiers count from 1 over the capture lines in order: a line's
// volume control, then its mute switch, each where the line has it. Listings
// hold at most MixerListMax entries (the callers' arrays of 50, and 65 name
// bytes each); a source list has no chosen entry when selected is -1, and a
// blank name stays an entry so that an entry's position is its number.
#include "native/capture/CaptureRecorder.h"
#include "platform/audio/Mixer.h"
#include <algorithm>
#include <vector>

namespace zv::capture {

namespace {

struct Control {
    int32_t Line = 0;
    bool IsMute = false;
};

std::vector<Control> ControlsOf(const std::vector<MixerLine>& lines) {
    std::vector<Control> out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].HasVolume) out.push_back({static_cast<int32_t>(i), false});
        if (lines[i].HasMute) out.push_back({static_cast<int32_t>(i), true});
    }
    return out;
}

} // namespace

int32_t Service21(int32_t* count, int32_t* selected, int32_t, char* names) {
    if (!count || !selected || !names) return 0;
    auto mixer = OpenMixer();
    if (!mixer || mixer->CaptureLines().empty()) return 0;
    const auto& lines = mixer->CaptureLines();
    const int32_t n = std::min<int32_t>(static_cast<int32_t>(lines.size()), MixerListMax);
    for (int32_t i = 0; i < n; ++i) names = PutMixerName(lines[static_cast<size_t>(i)].Name, names);
    *count = n;
    const int32_t source = mixer->CaptureSource();
    *selected = source >= 0 && source < n ? source : -1;
    return 1;
}

int32_t Service22(int32_t item) {
    auto mixer = OpenMixer();
    if (!mixer) return 0;
    return mixer->SetCaptureSource(item) ? 1 : 0;
}

int32_t Service23(int32_t* count, int32_t* values, int32_t* identifiers, int32_t* kinds, char* names) {
    if (!count || !values || !identifiers || !kinds || !names) return 0;
    auto mixer = OpenMixer();
    if (!mixer || mixer->CaptureLines().empty()) return 0;
    const auto& lines = mixer->CaptureLines();
    const std::vector<Control> controls = ControlsOf(lines);
    std::fill(values, values + MixerListMax, 0);
    int32_t n = 0;
    for (size_t id = 1; id <= controls.size() && n < MixerListMax; ++id) {
        const Control& c = controls[id - 1];
        const MixerLine& line = lines[static_cast<size_t>(c.Line)];
        names = PutMixerName(line.Name, names);
        identifiers[n] = static_cast<int32_t>(id);
        values[n] = c.IsMute ? (line.Muted ? 1 : 0) : MixerLevelOf(line);
        // A volume control is kind 1 when its line's mute comes next, else 0.
        const bool muteFollows = id < controls.size() && controls[id].IsMute && controls[id].Line == c.Line;
        kinds[n] = c.IsMute ? 2 : muteFollows ? 1 : 0;
        ++n;
    }
    *count = n;
    return 1;
}

int32_t Service24(int32_t identifier, int32_t value) {
    auto mixer = OpenMixer();
    if (!mixer) return 0;
    const std::vector<Control> controls = ControlsOf(mixer->CaptureLines());
    if (identifier < 1 || identifier > static_cast<int32_t>(controls.size())) return 0;
    const Control& c = controls[static_cast<size_t>(identifier - 1)];
    if (c.IsMute) return mixer->SetCaptureMute(c.Line, value != 0) ? 1 : 0;
    return mixer->SetCaptureLevel(c.Line, std::clamp(value, 0, MixerLevelMax)) ? 1 : 0;
}

} // namespace zv::capture
