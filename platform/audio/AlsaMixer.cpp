// The mixer over the ALSA simple mixer of one card.
//
// Playback lines are the elements with a playback volume or switch, "Master"
// first. Recording sources are the items of the card's capture-source
// enumeration when it has one, else the elements with a capture volume or
// switch; the chosen source is then the first whose capture switch is on.
#include "platform/audio/Mixer.h"
#include <alsa/asoundlib.h>
#include <algorithm>
#include <climits>

namespace zv {

namespace {

// Volumes and switches are read from this channel only, but every set call writes all channels.
constexpr snd_mixer_selem_channel_id_t FirstChannel = SND_MIXER_SCHN_FRONT_LEFT;

// Ranges come back as long, which may be wider than 32 bits.
int32_t Clamp32(long v) { return static_cast<int32_t>(std::clamp<long>(v, INT32_MIN, INT32_MAX)); }

// An element with a nonzero index is named with it, so "Mic" with index 1 becomes "Mic 1";
// ReadEnumSources matches item names against these.
std::string ElemName(snd_mixer_elem_t* e) {
    std::string name = snd_mixer_selem_get_name(e);
    const unsigned index = snd_mixer_selem_get_index(e);
    return index ? name + " " + std::to_string(index) : name;
}

// Pairs the public line with the elements behind it. PlaybackRefs and CaptureRefs share their
// indexes with Playback and Capture.
struct AlsaLine {
    MixerLine Line;
    snd_mixer_elem_t* Volume = nullptr;   // element holding the volume, null when none
    snd_mixer_elem_t* Switch = nullptr;   // playback mute or capture switch, null when none
};

// On any failed read the line is left as it was, so HasVolume stays false; the value is held
// inside the reported range.
void ReadVolume(snd_mixer_elem_t* e, bool playback, MixerLine& l) {
    long min = 0, max = 0, v = 0;
    const bool ok = playback
        ? snd_mixer_selem_get_playback_volume_range(e, &min, &max) >= 0 && snd_mixer_selem_get_playback_volume(e, FirstChannel, &v) >= 0
        : snd_mixer_selem_get_capture_volume_range(e, &min, &max) >= 0 && snd_mixer_selem_get_capture_volume(e, FirstChannel, &v) >= 0;
    if (!ok) return;
    l.HasVolume = true;
    l.VolumeMin = Clamp32(min);
    l.VolumeMax = Clamp32(max);
    l.Volume = std::clamp(Clamp32(v), l.VolumeMin, l.VolumeMax);
}

// The element as a line with its volume, and its switch (on = sounding for
// playback, on = recording for capture) read into sw when it has one.
AlsaLine ElemLine(snd_mixer_elem_t* e, bool playback, int& sw) {
    // sw is written only when a switch is read; otherwise it keeps the caller's default, which is
    // 1 for playback and 0 for capture.
    AlsaLine a;
    a.Line.Name = ElemName(e);
    if (playback ? snd_mixer_selem_has_playback_volume(e) : snd_mixer_selem_has_capture_volume(e)) {
        ReadVolume(e, playback, a.Line);
        if (a.Line.HasVolume) a.Volume = e;
    }
    const bool hasSwitch = playback ? snd_mixer_selem_has_playback_switch(e) : snd_mixer_selem_has_capture_switch(e);
    if (hasSwitch && (playback ? snd_mixer_selem_get_playback_switch(e, FirstChannel, &sw)
                               : snd_mixer_selem_get_capture_switch(e, FirstChannel, &sw)) >= 0)
        a.Switch = e;
    return a;
}

class AlsaMixer : public Mixer {
public:
    // Closing the handle frees its elements, so the element pointers in the refs are valid only
    // while the mixer lives.
    ~AlsaMixer() override {
        if (Handle) snd_mixer_close(Handle);
    }

    // Attach, register and load must run in this order before elements exist. A failure after open
    // leaves Handle set for the destructor to close.
    bool Open(const std::string& card, std::string* error) {
        int err = snd_mixer_open(&Handle, 0);
        if (err < 0) {
            Handle = nullptr;
            return Failed(error, "Cannot open a mixer", err);
        }
        if ((err = snd_mixer_attach(Handle, card.c_str())) < 0) return Failed(error, "Cannot open the mixer of " + card, err);
        if ((err = snd_mixer_selem_register(Handle, nullptr, nullptr)) < 0) return Failed(error, "Cannot read the mixer", err);
        if ((err = snd_mixer_load(Handle)) < 0) return Failed(error, "Cannot load the mixer", err);
        ReadLines();
        return true;
    }

    const std::vector<MixerLine>& PlaybackLines() const override { return Playback; }
    const std::vector<MixerLine>& CaptureLines() const override { return Capture; }
    int32_t CaptureSource() const override { return Source; }

    bool SetCaptureSource(int32_t index) override {
        if (index < 0 || index >= static_cast<int32_t>(Capture.size())) return false;
        // The item is set on the mono channel first, then on every other capture channel; channel
        // 0 was covered by the mono call.
        if (SourceEnum) {
            if (snd_mixer_selem_set_enum_item(SourceEnum, SND_MIXER_SCHN_MONO, static_cast<unsigned>(index)) < 0) return false;
            for (int ch = 1; ch <= SND_MIXER_SCHN_LAST; ++ch) {
                const auto c = static_cast<snd_mixer_selem_channel_id_t>(ch);
                if (snd_mixer_selem_has_capture_channel(SourceEnum, c))
                    snd_mixer_selem_set_enum_item(SourceEnum, c, static_cast<unsigned>(index));
            }
        } else {
            if (!CaptureRefs[index].Switch) return false;
            // Every other switch is turned off first, skipping elements shared with the chosen
            // line, and then the chosen one is turned on. Only the failure of that last step is
            // reported.
            for (size_t i = 0; i < CaptureRefs.size(); ++i)
                if (CaptureRefs[i].Switch && CaptureRefs[i].Switch != CaptureRefs[index].Switch)
                    snd_mixer_selem_set_capture_switch_all(CaptureRefs[i].Switch, 0);
            if (snd_mixer_selem_set_capture_switch_all(CaptureRefs[index].Switch, 1) < 0) return false;
        }
        // Source changes only after the device has accepted the choice.
        Source = index;
        return true;
    }

    bool SetCaptureLevel(int32_t index, int32_t level) override { return SetLevel(false, index, level); }
    bool SetPlaybackLevel(int32_t index, int32_t level) override { return SetLevel(true, index, level); }

    bool SetPlaybackMute(int32_t index, bool muted) override {
        // Lines without a switch cannot be muted.
        if (index < 0 || index >= static_cast<int32_t>(Playback.size()) || !PlaybackRefs[index].Switch) return false;
        // The playback switch is "on" when the line sounds.
        if (snd_mixer_selem_set_playback_switch_all(PlaybackRefs[index].Switch, muted ? 0 : 1) < 0) return false;
        Playback[index].Muted = muted;
        return true;
    }

private:
    bool SetLevel(bool playback, int32_t index, int32_t level) {
        std::vector<MixerLine>& lines = playback ? Playback : Capture;
        const std::vector<AlsaLine>& refs = playback ? PlaybackRefs : CaptureRefs;
        if (index < 0 || index >= static_cast<int32_t>(lines.size()) || !refs[index].Volume) return false;
        // MixerVolumeFor turns the level into a raw volume for this line's range, and that raw
        // value is what is stored.
        const int32_t v = MixerVolumeFor(lines[index], level);
        const int err = playback ? snd_mixer_selem_set_playback_volume_all(refs[index].Volume, v)
                                 : snd_mixer_selem_set_capture_volume_all(refs[index].Volume, v);
        if (err < 0) return false;
        lines[index].Volume = v;
        return true;
    }

    // Only the message is set; Handle stays open for the destructor.
    bool Failed(std::string* error, const std::string& what, int err) {
        if (error) *error = what + ": " + snd_strerror(err);
        return false;
    }

    void ReadLines() {
        std::vector<snd_mixer_elem_t*> elems;
        // Inactive elements are left out of both lists.
        for (snd_mixer_elem_t* e = snd_mixer_first_elem(Handle); e; e = snd_mixer_elem_next(e))
            if (snd_mixer_selem_is_active(e)) elems.push_back(e);

        for (snd_mixer_elem_t* e : elems) {
            // Playback lines are the elements with a playback volume or switch. sw starts at 1, so
            // a line without a switch reads as sounding.
            if (!snd_mixer_selem_has_playback_volume(e) && !snd_mixer_selem_has_playback_switch(e)) continue;
            int sw = 1;
            AlsaLine a = ElemLine(e, true, sw);
            a.Line.HasMute = a.Switch != nullptr;
            // A line is muted only when a switch exists and reads off.
            a.Line.Muted = a.Switch && sw == 0;
            // The master line leads: it stands for the speakers themselves.
            if (a.Line.Name == "Master") PlaybackRefs.insert(PlaybackRefs.begin(), a);
            else PlaybackRefs.push_back(a);
        }

        // The first capture enumeration found decides which of the two source readings is used.
        for (snd_mixer_elem_t* e : elems)
            if (snd_mixer_selem_is_enum_capture(e)) {
                SourceEnum = e;
                break;
            }
        if (SourceEnum) ReadEnumSources(elems);
        else ReadSwitchSources(elems);

        // These are copied after the refs are complete, so the Master move above keeps both lists
        // at the same indexes.
        for (const AlsaLine& a : PlaybackRefs) Playback.push_back(a.Line);
        for (const AlsaLine& a : CaptureRefs) Capture.push_back(a.Line);
    }

    // Sources named by the enumeration; each takes its volume from the capture
    // element of the same name, else from the first capture volume there is.
    void ReadEnumSources(const std::vector<snd_mixer_elem_t*>& elems) {
        // The fallback volume for every item is the first element with a capture volume.
        snd_mixer_elem_t* shared = nullptr;
        for (snd_mixer_elem_t* e : elems)
            if (snd_mixer_selem_has_capture_volume(e)) {
                shared = e;
                break;
            }
        const int items = snd_mixer_selem_get_enum_items(SourceEnum);
        for (int i = 0; i < items; ++i) {
            char buf[128] = {};
            // At most 127 name characters are taken, and an unreadable name gives an empty one.
            if (snd_mixer_selem_get_enum_item_name(SourceEnum, static_cast<unsigned>(i), sizeof buf - 1, buf) < 0) buf[0] = 0;
            AlsaLine a;
            a.Line.Name = buf;
            snd_mixer_elem_t* vol = shared;
            // When several elements match, the last one wins.
            for (snd_mixer_elem_t* e : elems)
                if (snd_mixer_selem_has_capture_volume(e) && ElemName(e) == a.Line.Name) vol = e;
            if (vol) {
                ReadVolume(vol, false, a.Line);
                if (a.Line.HasVolume) a.Volume = vol;
            }
            CaptureRefs.push_back(a);
        }
        unsigned item = 0;
        // The current item becomes Source only when it is a listed item; otherwise Source stays
        // -1.
        if (snd_mixer_selem_get_enum_item(SourceEnum, SND_MIXER_SCHN_MONO, &item) >= 0 && static_cast<int>(item) < items)
            Source = static_cast<int32_t>(item);
    }

    void ReadSwitchSources(const std::vector<snd_mixer_elem_t*>& elems) {
        for (snd_mixer_elem_t* e : elems) {
            // sw starts at 0, so an element without a readable capture switch is never chosen. The
            // first element switched on becomes the source.
            if (!snd_mixer_selem_has_capture_volume(e) && !snd_mixer_selem_has_capture_switch(e)) continue;
            int sw = 0;
            AlsaLine a = ElemLine(e, false, sw);
            if (a.Switch && sw && Source < 0) Source = static_cast<int32_t>(CaptureRefs.size());
            CaptureRefs.push_back(a);
        }
    }

    snd_mixer_t* Handle = nullptr;
    // Null when the card has no capture enumeration; SetCaptureSource then works through switches.
    snd_mixer_elem_t* SourceEnum = nullptr;
    std::vector<AlsaLine> PlaybackRefs, CaptureRefs;
    std::vector<MixerLine> Playback, Capture;
    // -1 when no source is known.
    int32_t Source = -1;
};

} // namespace

// Returns null on failure, with error set when one is given; the partly opened mixer is destroyed,
// closing its handle.
std::unique_ptr<Mixer> OpenAlsaMixer(const std::string& card, std::string* error) {
    auto m = std::make_unique<AlsaMixer>();
    if (!m->Open(card, error)) return nullptr;
    return m;
}

} // namespace zv
