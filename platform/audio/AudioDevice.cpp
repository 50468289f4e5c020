/*
 * Picks and keeps the process-wide sound device. The first DefaultAudioDevice call builds either a
 * simulated device or an ALSA one from the environment, and later calls return that same object
 * until SetDefaultAudioDevice replaces it. Both functions take one mutex, so creation and
 * replacement never race. ApplySimulatedAudioOptions turns the text after "sim:" into calls on the
 * simulated device.
 */
#include "platform/audio/AudioDevice.h"
#include "platform/Env.h"
#include "platform/audio/AlsaAudioDevice.h"
#include "platform/audio/AudioProbe.h"
#include "platform/audio/SimulatedAudioDevice.h"
#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace zv {

std::unique_ptr<AudioDevice> AudioOutDevice;

namespace {
std::mutex& DeviceMutex() {
    static std::mutex m;
    return m;
}
} // namespace

void ApplySimulatedAudioOptions(SimulatedAudioDevice& sim, const std::string& setting) {
    if (setting.rfind("sim:", 0) != 0) return;
    std::string rest = setting.substr(4);
    while (!rest.empty()) {
        // A path may hold colons itself: it runs to the next path option.
        const bool out = rest.rfind("capture=", 0) == 0, in = rest.rfind("capture_in=", 0) == 0;
        if (out || in) {
            const size_t from = out ? 8 : 11;
            // The path ends at whichever path option comes first; npos is the largest size_t, so
            // min picks whichever one is found. Example: "capture=/a:b.raw:capture_in=/in.wav"
            // gives end 16 and path "/a:b.raw", and the rest after that colon is
            // "capture_in=/in.wav".
            size_t end = std::min(rest.find(":capture=", from), rest.find(":capture_in=", from));
            const std::string path = rest.substr(from, end == std::string::npos ? std::string::npos : end - from);
            if (out) sim.SetCaptureFile(path);
            else sim.SetCaptureInputFile(path, nullptr, true);   // a live source never runs out
            rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
            continue;
        }
        const size_t colon = rest.find(':');
        const std::string opt = rest.substr(0, colon);
        if (opt.rfind("speed=", 0) == 0) {
            const double f = std::strtod(opt.c_str() + 6, nullptr);
            // A speed that does not parse gives 0 and, like one above 1000, leaves the clock speed
            // as it was; unknown options are skipped.
            if (f > 0 && f <= 1000) sim.SetClockSpeed(f);
        }
        rest = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
    }
}

AudioDevice& DefaultAudioDevice() {
    std::lock_guard<std::mutex> lk(DeviceMutex());
    // After a replacement with nullptr the code comes here again, so the default is rebuilt on the
    // next call.
    if (!AudioOutDevice) {
        if (UsingSimulatedAudio()) {
            // Nobody advances the clock of a whole-process simulation; it runs
            // in real time and keeps no capture, so long play costs no memory.
            auto sim = std::make_unique<SimulatedAudioDevice>();
            sim->SetCapture(false);
            ApplySimulatedAudioOptions(*sim, EnvOr("ZENTAVO_AUDIO", ""));
            sim->SetRealTime(true);
            AudioOutDevice = std::move(sim);
        } else {
            AudioOutDevice = std::make_unique<AlsaAudioDevice>(EnvOr("ZENTAVO_PCM_OUT", "default"),
                                                               EnvOr("ZENTAVO_PCM_IN", "default"));
        }
    }
    return *AudioOutDevice;
}

void SetDefaultAudioDevice(std::unique_ptr<AudioDevice> device) {
    std::lock_guard<std::mutex> lk(DeviceMutex());
    AudioOutDevice = std::move(device);
}

} // namespace zv
