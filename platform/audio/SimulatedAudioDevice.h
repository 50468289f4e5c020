#pragma once
// A sound device without a sound card. Its clock is virtual: nothing plays until
// Advance moves it on (or, in real-time mode, a clock thread does so against the
// monotonic clock). What the streams play is mixed into one captured stereo
// track, one frame per clock frame, so a test can read exactly what was heard.
// Input streams record a known signal (SetCaptureInput): a stream opened at
// rate R has been given floor(clock frames since its opening x R / device rate)
// frames, the signal's frames in order from its first, then silence.
#include "platform/audio/AudioDevice.h"
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zv {

class SimulatedAudioDevice : public AudioDevice {
public:
    // periodFrames: the largest step the clock takes at once; each stream
    // holds two periods ahead of the clock.
    explicit SimulatedAudioDevice(int32_t rate = DeviceRateHz, int32_t periodFrames = 128);
    ~SimulatedAudioDevice() override;   // every stream must be closed by then
    SimulatedAudioDevice(const SimulatedAudioDevice&) = delete;
    SimulatedAudioDevice& operator=(const SimulatedAudioDevice&) = delete;

    std::string Name() const override { return "simulated"; }
    int32_t Rate() const override { return Rate_; }
    std::unique_ptr<IAudioOutputStream> OpenOutput(std::string* error) override;
    std::unique_ptr<IAudioInputStream> OpenInput(int32_t rate, std::string* error) override;

    // Plays `frames` frames on every open stream, one period at most per step.
    // Before each step, and before it returns, every stream's device thread has
    // caught up (refilled, fired its notifications, or closed its stream).
    // Not from a notification callback, which runs on such a thread.
    void Advance(int64_t frames);
    void AdvanceMs(double ms);
    int64_t Now() const;                 // frames played since creation

    // The mixed output, interleaved stereo, from the clock frame where capture
    // was last cleared.
    std::vector<int16_t> Captured() const;
    int64_t CapturedFrames() const;
    void ClearCaptured();
    void SetCapture(bool on);

    int32_t OpenStreams() const;
    // The next OpenOutput fails with this reason (tests of failure paths).
    void FailNextOpen(const std::string& reason);
    // Every open stream fails from now on, as a device that was unplugged.
    void FailOpenStreams(const std::string& reason);
    // Real time: a clock thread advances the clock as the monotonic clock runs.
    void SetRealTime(bool on);
    // The real-time clock runs this many times as fast as the monotonic clock
    // (default 1). Set before SetRealTime(true).
    void SetClockSpeed(double factor);
    // Appends every frame played while a stream is open to this file, as raw
    // 16-bit little-endian stereo at the device rate; an empty path stops it.
    // False when the file cannot be opened.
    bool SetCaptureFile(const std::string& path);
    // What input streams record: interleaved stereo frames, taken as they are
    // at any rate; looping starts them again at their end instead of silence.
    // Streams opened later take it.
    void SetCaptureInput(std::vector<int16_t> stereo, bool looping = false);
    // The same from a PCM WAVE file (8 or 16 bits, mono or stereo; mono plays
    // on both sides). False, with the reason, when it cannot be read.
    bool SetCaptureInputFile(const std::string& path, std::string* error = nullptr, bool looping = false);
    int32_t OpenInputStreams() const;

private:
    template <class Interface> class StreamCore;
    class Stream;
    class InStream;
    friend class Stream;
    friend class InStream;
    bool AllIdleLocked() const;
    void ClockThreadMain();

    const int32_t Rate_;
    const int32_t Period_;
    mutable std::mutex M;
    std::condition_variable Cv;
    std::vector<Stream*> Streams;
    std::vector<InStream*> InStreams;
    std::shared_ptr<const std::vector<int16_t>> CaptureIn;
    bool CaptureInLoops = false;
    int64_t Now_ = 0;
    bool CaptureOn = true;
    std::vector<int16_t> Capture;
    std::string FailReason;
    std::FILE* CaptureFile = nullptr;
    double ClockSpeed = 1.0;

    std::thread ClockThread;
    std::atomic<bool> ClockStop{false};
    std::mutex ClockM;
    std::condition_variable ClockCv;
};

} // namespace zv
