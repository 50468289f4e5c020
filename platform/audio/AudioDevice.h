#pragma once
// The sound device under the play and capture buffers and the waveOut queue.
// Output runs at one fixed rate with interleaved 16-bit stereo frames;
// everything above converts to that. Input is opened at the rate the caller
// records at (the device converts where it must), also 16-bit stereo. Each
// playing or capturing buffer opens its own stream and runs it from its own
// device thread.
#include <cstdint>
#include <memory>
#include <string>

namespace zv {

// The fixed rate the devices are opened at.
constexpr int32_t DeviceRateHz = 48000;
constexpr int32_t DeviceChannels = 2;

// What every stream of a device has. Interrupt may be called from any thread;
// the rest from the one thread that runs the stream.
class IAudioStream {
public:
    virtual ~IAudioStream() = default;
    virtual int32_t Rate() const = 0;
    // Frames the device thread moves per call.
    virtual int32_t PeriodFrames() const = 0;
    // Wakes a wait in progress (or the next one) with 0.
    virtual void Interrupt() = 0;
    // Text of the last failure.
    virtual std::string LastError() const = 0;
};

// One output stream: 16-bit interleaved stereo frames.
class IAudioOutputStream : public IAudioStream {
public:
    // Blocks until the device can take at least `frames` frames, or until the
    // device has played some (so the caller can move its cursors). Returns the
    // room, which can then be less than asked; 0 when woken by Interrupt or
    // without room; -1 when the device failed.
    virtual int32_t WaitRoom(int32_t frames) = 0;
    // Hands frames to the device; up to the room WaitRoom gave it does not block.
    virtual bool Write(const int16_t* interleaved, int32_t frames) = 0;
    // Frames the device has really played since the stream was opened.
    virtual int64_t FramesConsumed() = 0;
};

// One input stream, for the capture buffer: 16-bit interleaved stereo frames
// at the rate it was opened at.
class IAudioInputStream : public IAudioStream {
public:
    // Blocks until at least `frames` captured frames are ready, or a while
    // (a few milliseconds on a real device). Returns the frames ready, which
    // can then be fewer than asked; 0 when woken by Interrupt; -1 when the
    // device failed.
    virtual int32_t WaitData(int32_t frames) = 0;
    // Takes up to `frames` ready frames; returns how many it took.
    virtual int32_t Read(int16_t* interleaved, int32_t frames) = 0;
    // Frames the device has delivered since the stream was opened.
    virtual int64_t FramesCaptured() = 0;
};

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual std::string Name() const = 0;
    virtual int32_t Rate() const = 0;
    // nullptr when the device cannot be opened; the reason goes to *error.
    virtual std::unique_ptr<IAudioOutputStream> OpenOutput(std::string* error) = 0;
    // The input device's name, for messages.
    virtual std::string InputName() const { return Name(); }
    // nullptr when the input cannot be opened at rate; the reason to *error.
    virtual std::unique_ptr<IAudioInputStream> OpenInput(int32_t rate, std::string* error) {
        if (error) *error = "Sound input is not available on " + InputName();
        return nullptr;
    }
};

// The device of the process: the simulated device when ZENTAVO_AUDIO=sim
// (its clock then runs in real time), else ALSA on the PCMs named by
// ZENTAVO_PCM_OUT and ZENTAVO_PCM_IN (default "default"). Made on first use.
// Options for the simulated one, so a test can hear and feed another process:
// ZENTAVO_AUDIO=sim:speed=4:capture=/path/out.raw:capture_in=/path/in.wav
// runs the clock 4 times as fast as real time, appends what plays to the file
// (48000 Hz stereo S16LE) and records the WAVE file's samples, over and over
// from the moment the input is opened, as a live source never ends.
// A path runs to the next ":capture=" or ":capture_in=", or to the end.
AudioDevice& DefaultAudioDevice();
// Replaces the process device (tests); nullptr returns to the default choice.
// Only while no buffer plays on the old one.
void SetDefaultAudioDevice(std::unique_ptr<AudioDevice> device);

class SimulatedAudioDevice;
// The options above after "sim:" (a setting without them changes nothing).
void ApplySimulatedAudioOptions(SimulatedAudioDevice& sim, const std::string& setting);

// The process device, once made.
extern std::unique_ptr<AudioDevice> AudioOutDevice;

} // namespace zv
