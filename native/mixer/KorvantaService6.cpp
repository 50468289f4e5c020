// KorvantaService6: the recording sources with their volumes and the chosen
// one, and the playback lines with their volumes and mutes, over the device
// layer's mixer. Each call opens the mixer afresh and keeps nothing.
//
// Callers hand in arrays and a names buffer of their own without sizes: they
// provide 51 array elements and 3200 bytes of names, so a listing stops at 50
// entries of at most 63 name bytes plus a NUL.
#include "platform/audio/Mixer.h"
#include <algorithm>
#include <cstdint>
#include <cstring>

#define ZV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int32_t Entries(const std::vector<zv::MixerLine>& lines) {
    return static_cast<int32_t>(std::min<size_t>(lines.size(), zv::MixerListMax));
}

void WriteNames(const std::vector<zv::MixerLine>& lines, int32_t count, char* names) {
    for (int32_t i = 0; i < count; ++i) names = zv::PutMixerName(lines[static_cast<size_t>(i)].Name, names);
}

// A volume from a caller taken as unsigned, so anything negative is the top.
int32_t LevelFrom(int32_t volume) {
    return static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(volume), zv::MixerLevelMax));
}

bool InList(int32_t index, const std::vector<zv::MixerLine>& lines) {
    return index >= 0 && index < static_cast<int32_t>(lines.size());
}

// With chooseFirst, a mixer with no source chosen gets its first source chosen
// and the listing fails when that cannot be done.
int32_t ListSources(int32_t* count, int32_t* selected, int32_t* volumes, char* names, bool chooseFirst) {
    if (!count || !selected || !volumes || !names) return 0;
    auto mixer = zv::OpenMixer();
    if (!mixer) return 0;
    int32_t source = mixer->CaptureSource();
    if (chooseFirst && source < 0) {
        if (!mixer->SetCaptureSource(0)) return 0;
        source = 0;
    }
    const std::vector<zv::MixerLine>& lines = mixer->CaptureLines();
    const int32_t n = Entries(lines);
    for (int32_t i = 0; i < n; ++i) volumes[i] = lines[i].HasVolume ? zv::MixerLevelOf(lines[i]) : -1;
    WriteNames(lines, n, names);
    *count = n;
    *selected = source < n ? source : -1;
    return 1;
}

} // namespace

ZV_EXPORT int32_t Service21(int32_t* count, int32_t* selected, int32_t* volumes, char* names) {
    return ListSources(count, selected, volumes, names, false);
}

ZV_EXPORT int32_t Service21a(int32_t* count, int32_t* selected, int32_t* volumes, char* names) {
    return ListSources(count, selected, volumes, names, true);
}

ZV_EXPORT int32_t Service22(int32_t source) {
    auto mixer = zv::OpenMixer();
    if (!mixer || !InList(source, mixer->CaptureLines())) return 0;
    return mixer->SetCaptureSource(source) ? 1 : 0;
}

ZV_EXPORT int32_t Service24(int32_t source, int32_t volume) {
    auto mixer = zv::OpenMixer();
    if (!mixer || !InList(source, mixer->CaptureLines())) return 0;
    return mixer->SetCaptureLevel(source, LevelFrom(volume)) ? 1 : 0;
}

ZV_EXPORT int32_t Service25(int32_t* count, int32_t* mutes, int32_t* volumes, char* names) {
    if (!count || !mutes || !volumes || !names) return 0;
    auto mixer = zv::OpenMixer();
    if (!mixer || mixer->PlaybackLines().empty()) return 0;
    const std::vector<zv::MixerLine>& lines = mixer->PlaybackLines();
    const int32_t n = Entries(lines);
    // A line without the control leaves the caller's element as it was.
    for (int32_t i = 0; i < n; ++i) {
        if (lines[i].HasMute) mutes[i] = lines[i].Muted ? 1 : 0;
        if (lines[i].HasVolume) volumes[i] = zv::MixerLevelOf(lines[i]);
    }
    WriteNames(lines, n, names);
    *count = n;
    return 1;
}

// Line 0 is the master line, n the n-th line feeding it; -1 leaves a setting.
ZV_EXPORT int32_t Service26(int32_t line, int32_t volume, int32_t mute) {
    auto mixer = zv::OpenMixer();
    if (!mixer || !InList(line, mixer->PlaybackLines())) return 0;
    const zv::MixerLine target = mixer->PlaybackLines()[line];
    bool ok = true;
    if (mute != -1 && target.HasMute) ok = mixer->SetPlaybackMute(line, mute != 0) && ok;
    if (volume != -1 && target.HasVolume) ok = mixer->SetPlaybackLevel(line, LevelFrom(volume)) && ok;
    return ok ? 1 : 0;
}
