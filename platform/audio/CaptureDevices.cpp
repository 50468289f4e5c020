/*
 * Lists the capture devices and opens one by its identifier. The list starts with the process
 * device's input under the empty identifier, and outside the simulation it adds ALSA's named
 * capture PCMs. The empty identifier opens a ProcessInput, which forwards every call to whatever
 * DefaultAudioDevice returns at that moment. Any other identifier opens ALSA input on that PCM.
 */
#include "platform/audio/CaptureDevices.h"
#include "platform/audio/AlsaAudioDevice.h"
#include "platform/audio/AudioProbe.h"
#include <alsa/asoundlib.h>
#include <cstdlib>

namespace zv {

namespace {

// When set, its list replaces the whole real one. An empty function tests false, so setting one
// clears the override.
std::function<std::vector<CaptureDeviceInfo>()> Lister;

// The process device's input under another name: the device stays the process's.
class ProcessInput final : public AudioDevice {
public:
    std::string Name() const override { return DefaultAudioDevice().Name(); }
    std::string InputName() const override { return DefaultAudioDevice().InputName(); }
    int32_t Rate() const override { return DefaultAudioDevice().Rate(); }
    std::unique_ptr<IAudioOutputStream> OpenOutput(std::string* error) override {
        return DefaultAudioDevice().OpenOutput(error);
    }
    std::unique_ptr<IAudioInputStream> OpenInput(int32_t rate, std::string* error) override {
        return DefaultAudioDevice().OpenInput(rate, error);
    }
};

std::string HintText(void* hint, const char* id) {
    char* v = snd_device_name_get_hint(hint, id);
    if (!v) return {};
    std::string s(v);
    std::free(v);
    return s;
}

// The capture PCMs ALSA's configuration names, each with the first line of its description.
void AddAlsaCapturePcms(std::vector<CaptureDeviceInfo>& list) {
    void** hints = nullptr;
    // A card number of -1 asks ALSA for the hints of every card.
    if (snd_device_name_hint(-1, "pcm", &hints) < 0 || !hints) return;
    for (void** h = hints; *h; ++h) {
        const std::string name = HintText(*h, "NAME"), io = HintText(*h, "IOID");
        // An entry without IOID serves both directions and is kept; output-only entries are
        // skipped.
        if (name.empty() || name == "null" || (!io.empty() && io != "Input")) continue;
        // Keeps a PCM whose name equals the first entry's name from being listed twice.
        if (name == list.front().Name) continue;
        std::string desc = HintText(*h, "DESC");
        desc = desc.substr(0, desc.find('\n'));
        list.push_back({name, desc.empty() ? name : desc + " (" + name + ")"});
    }
    snd_device_name_free_hint(hints);
}

} // namespace

std::vector<CaptureDeviceInfo> ListCaptureDevices() {
    if (Lister) return Lister();
    std::vector<CaptureDeviceInfo> list{{"", DefaultAudioDevice().InputName()}};
    if (!UsingSimulatedAudio()) AddAlsaCapturePcms(list);
    return list;
}

std::unique_ptr<AudioDevice> CaptureDeviceById(const std::string& id, std::string* error) {
    if (id.empty()) return std::make_unique<ProcessInput>();
    if (UsingSimulatedAudio()) {
        if (error) *error = "There is no capture device " + id;
        return nullptr;
    }
    // The device is made for its input; its output side is ALSA's "null" PCM.
    return std::make_unique<AlsaAudioDevice>("null", id);
}

void SetCaptureDeviceLister(std::function<std::vector<CaptureDeviceInfo>()> lister) { Lister = std::move(lister); }

} // namespace zv
