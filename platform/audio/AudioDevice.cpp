#include "platform/audio/AudioDevice.h"
#include "platform/Env.h"
#include "platform/audio/AlsaAudioDevice.h"
#include "platform/audio/AudioProbe.h"
#include "platform/audio/SimulatedAudioDevice.h"
#include <mutex>

namespace zv {

std::unique_ptr<AudioDevice> AudioOutDevice;

namespace {
std::mutex& DeviceMutex() {
    static std::mutex m;
    return m;
}
} // namespace

AudioDevice& DefaultAudioDevice() {
    std::lock_guard<std::mutex> lk(DeviceMutex());
    if (!AudioOutDevice) {
        if (UsingSimulatedAudio()) {
            // Nobody advances the clock of a whole-process simulation; it runs
            // in real time and keeps no capture, so long play costs no memory.
            auto sim = std::make_unique<SimulatedAudioDevice>();
            sim->SetCapture(false);
            sim->SetRealTime(true);
            AudioOutDevice = std::move(sim);
        } else {
            AudioOutDevice = std::make_unique<AlsaAudioDevice>(EnvOr("ZENTAVO_PCM_OUT", "default"));
        }
    }
    return *AudioOutDevice;
}

void SetDefaultAudioDevice(std::unique_ptr<AudioDevice> device) {
    std::lock_guard<std::mutex> lk(DeviceMutex());
    AudioOutDevice = std::move(device);
}

} // namespace zv
