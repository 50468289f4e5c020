#pragma once
// The ALSA backend: each output stream opens the PCM by name at the fixed
// device rate, 16-bit stereo. Devices that take frames as fast as they come
// (the `null` and `file` plugins) are paced against the monotonic clock, so
// play takes as long there as on a sound card. Input streams open the capture
// PCM at the rate asked for (ALSA's plug layer converts), paced the same way.
#include "platform/audio/AudioDevice.h"

namespace zv {

class AlsaAudioDevice : public AudioDevice {
public:
    explicit AlsaAudioDevice(std::string pcmName, std::string pcmInName = "default", int32_t rate = DeviceRateHz);
    std::string Name() const override { return PcmName; }
    std::string InputName() const override { return PcmInName; }
    int32_t Rate() const override { return Rate_; }
    std::unique_ptr<IAudioOutputStream> OpenOutput(std::string* error) override;
    std::unique_ptr<IAudioInputStream> OpenInput(int32_t rate, std::string* error) override;

private:
    std::string PcmName;
    std::string PcmInName;
    int32_t Rate_;
};

} // namespace zv
