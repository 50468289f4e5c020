#pragma once
// The capture devices a recording window lists. Each entry keeps the
// identifier it is opened by, so a list that leaves a device out still opens
// the one chosen. The first entry is the process device's own input (the
// simulated one, or the PCM named by ZENTAVO_PCM_IN); on ALSA the other
// capture PCMs the configuration names follow.
#include "platform/audio/AudioDevice.h"
#include <functional>
#include <string>
#include <vector>

namespace zv {

// The standard capability bits: 11025, 22050 and 44100 Hz, mono and stereo,
// 8 and 16 bits (WAVE_FORMAT_1M08 = 0x001 ... WAVE_FORMAT_4S16 = 0x800).
constexpr int32_t AllWaveFormats = 0xFFF;

struct CaptureDeviceInfo {
    std::string Id;            // "" is the process device's input
    std::string Name;
    int32_t Formats = AllWaveFormats;   // the plug layer converts any of them
    bool CapsReadable = true;  // false: its capabilities cannot be read
};

std::vector<CaptureDeviceInfo> ListCaptureDevices();
// A device whose input is the one named; nullptr, with the reason, for an
// identifier that names none. The process device must outlive it.
std::unique_ptr<AudioDevice> CaptureDeviceById(const std::string& id, std::string* error);

// Tests: a list of their own; empty goes back to the real one.
void SetCaptureDeviceLister(std::function<std::vector<CaptureDeviceInfo>()> lister);

} // namespace zv
