// The simulated mixer's file (ZENTAVO_MIXER=sim:PATH): read, opened, and
// changed as the recording and mixer windows change it; every change is
// written back, and what was written must read back as the mixer now stands.
// The first byte chooses the changes, the rest is the file.
#include "fuzz/FuzzSupport.h"
#include "platform/Paths.h"
#include "platform/audio/Mixer.h"

using namespace zv;

namespace {
bool SameLines(const std::vector<MixerLine>& a, const std::vector<MixerLine>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const MixerLine &x = a[i], &y = b[i];
        if (x.Name != y.Name || x.HasVolume != y.HasVolume || x.HasMute != y.HasMute || x.Muted != y.Muted) return false;
        if (x.HasVolume && (x.VolumeMin != y.VolumeMin || x.VolumeMax != y.VolumeMax || x.Volume != y.Volume)) return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    zvfuzz::BeginInput();
    const std::string path = zvfuzz::InputFile(data + 1, size - 1, "mixer.txt");
    std::string why;
    if (std::unique_ptr<Mixer> m = OpenSimulatedMixer(path, &why)) {
        const uint8_t op = data[0];
        const int32_t level = (op & 15) * 4369;   // 0 .. MixerLevelMax
        const int32_t playback = static_cast<int32_t>(m->PlaybackLines().size());
        const int32_t capture = static_cast<int32_t>(m->CaptureLines().size());
        for (int32_t i = -1; i <= playback; ++i) {
            MixerLevelOf(i >= 0 && i < playback ? m->PlaybackLines()[size_t(i)] : MixerLine{});
            m->SetPlaybackLevel(i, level);
            m->SetPlaybackMute(i, op & 16);
        }
        for (int32_t i = -1; i <= capture; ++i) m->SetCaptureLevel(i, level);
        m->SetCaptureSource(capture ? (op >> 5) % (capture + 1) - 1 : -1);
        std::string text;
        SimulatedMixerState back;
        if (ReadWholeFile(path, text) && ParseSimulatedMixer(text, back, &why)) {
            if (!SameLines(back.Playback, m->PlaybackLines()) || !SameLines(back.Capture, m->CaptureLines()) ||
                back.Source != m->CaptureSource())
                __builtin_trap();
        } else if (playback + capture > 0) {
            __builtin_trap();   // a file we wrote that we cannot read
        }
    }
    zvfuzz::EndInput();
    return 0;
}
