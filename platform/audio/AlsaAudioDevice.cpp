/*
 * Plays and records 16-bit interleaved stereo through ALSA PCMs. The AlsaStream base opens a PCM
 * in non-blocking mode, fixes its format, reads back the buffer and period sizes, and marks the
 * null and file plugins as clock-paced. The output and input streams build their waits, transfers
 * and frame counters on that base. For clock-paced devices, frame counts come from the monotonic
 * clock instead of the device, so a caller waiting on room or data still sees real-time pacing.
 * AlsaAudioDevice only creates streams, handing back null with the error text when opening fails.
 */
#include "platform/audio/AlsaAudioDevice.h"
#include <alsa/asoundlib.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace zv {

namespace {

std::string AlsaText(const char* what, int err) { return std::string(what) + ": " + snd_strerror(err); }

// What the output and the input streams share: the PCM opened for 16-bit
// stereo at a rate, its period, whether it must be paced by the clock, the
// interrupt flag and the last failure.
template <class Interface>
class AlsaStream : public Interface {
public:
    // Pending frames are dropped, not drained, so destruction does not wait for queued sound.
    ~AlsaStream() override {
        if (Pcm) {
            snd_pcm_drop(Pcm);
            snd_pcm_close(Pcm);
        }
    }
    int32_t Rate() const override { return Rate_; }
    int32_t PeriodFrames() const override { return Period; }
    void Interrupt() override { Interrupted = true; }
    std::string LastError() const override { return Error; }

protected:
    // what: "sound device" or "sound input", for the messages.
    bool OpenPcm(const std::string& name, snd_pcm_stream_t stream, int32_t rate, unsigned latencyUs,
                 const std::string& what, std::string* error) {
        // In non-blocking mode, writes and reads return -EAGAIN instead of sleeping; Write, Read
        // and the waits handle that case.
        int err = snd_pcm_open(&Pcm, name.c_str(), stream, SND_PCM_NONBLOCK);
        if (err < 0) {
            Pcm = nullptr;
            return Fail(error, AlsaText(("Cannot open " + what + " " + name).c_str(), err));
        }
        // Resampling is allowed (the 1) and the latency is in microseconds. The resulting buffer
        // and period are read back because ALSA may round them.
        err = snd_pcm_set_params(Pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, DeviceChannels,
                                 static_cast<unsigned>(rate), 1, latencyUs);
        if (err < 0) return Fail(error, AlsaText(("Cannot set the " + what + " format").c_str(), err));
        snd_pcm_uframes_t buffer = 0, period = 0;
        err = snd_pcm_get_params(Pcm, &buffer, &period);
        if (err < 0 || buffer == 0 || period == 0)
            return Fail(error, AlsaText(("Cannot read the " + what + " buffer size").c_str(), err));
        BufferFrames = static_cast<int32_t>(buffer);
        // The period is never reported as larger than the buffer.
        Period = static_cast<int32_t>(std::min(period, buffer));
        Rate_ = rate;
        const snd_pcm_type_t type = snd_pcm_type(Pcm);
        // These plugin types accept or deliver frames at once, so the stream times itself.
        ClockPaced = type == SND_PCM_TYPE_NULL || type == SND_PCM_TYPE_FILE;
        return true;
    }
    bool Fail(std::string* error, const std::string& text) {
        Error = text;
        if (error) *error = text;
        return false;
    }
    // A capture stream starts again after its recovery.
    bool Recover(int err, bool restart = false) {
        // Recovery is silent; restart is for capture, which recovery leaves prepared but not
        // running.
        if (snd_pcm_recover(Pcm, err, 1) == 0) {
            if (restart) snd_pcm_start(Pcm);
            return true;
        }
        Error = AlsaText("Sound device failure", err);
        return false;
    }

    // Frames the device has ready (or room for), recovering once; -1 on failure.
    snd_pcm_sframes_t Avail(bool restart = false) {
        // If the count still fails after a successful recovery, no frames are reported instead of
        // failure, so the caller waits and tries again.
        snd_pcm_sframes_t avail = snd_pcm_avail_update(Pcm);
        if (avail < 0) {
            if (!Recover(static_cast<int>(avail), restart)) return -1;
            avail = snd_pcm_avail_update(Pcm);
            if (avail < 0) return 0;
        }
        return avail;
    }

    snd_pcm_t* Pcm = nullptr;
    int32_t Rate_ = DeviceRateHz;
    int32_t BufferFrames = 0;
    int32_t Period = 0;
    bool ClockPaced = false;
    // Atomic because Interrupt may come from another thread. Each wait takes and clears the flag,
    // so one call cancels one wait.
    std::atomic<bool> Interrupted{false};
    std::string Error;
};

class AlsaOutputStream : public AlsaStream<IAudioOutputStream> {
public:
    bool Open(const std::string& name, int32_t rate, std::string* error) {
        // 60 ms of latency in periods of about 10 ms.
        if (!OpenPcm(name, SND_PCM_STREAM_PLAYBACK, rate, 60000, "sound device", error)) return false;
        // Start as soon as one period is queued.
        snd_pcm_sw_params_t* sw = nullptr;
        // With both thresholds at one period, playback starts once a period is queued, and a wait
        // wakes once a period of room is free.
        snd_pcm_sw_params_alloca(&sw);
        if (snd_pcm_sw_params_current(Pcm, sw) == 0) {
            snd_pcm_sw_params_set_start_threshold(Pcm, sw, static_cast<snd_pcm_uframes_t>(Period));
            snd_pcm_sw_params_set_avail_min(Pcm, sw, static_cast<snd_pcm_uframes_t>(Period));
            snd_pcm_sw_params(Pcm, sw);
        }
        return true;
    }

    // Waits at most a few milliseconds, so the caller's cursors stay fresh and
    // a stop request is seen at once.
    int32_t WaitRoom(int32_t frames) override {
        if (Interrupted.exchange(false)) return 0;
        // Never waits for more than the buffer can hold: asking for 10000 frames of a 2048-frame
        // buffer waits for 2048.
        const int32_t want = std::clamp(frames, 1, BufferFrames);
        int32_t room = Room();
        if (room < 0) return -1;
        if (room >= want) return room;
        // One short sleep or poll is followed by one more look at the room; the caller does the
        // looping.
        if (ClockPaced) {
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        } else {
            int err = snd_pcm_wait(Pcm, 5);
            if (err < 0 && !Recover(err)) return -1;
        }
        if (Interrupted.exchange(false)) return 0;
        room = Room();
        return room < 0 ? -1 : room;
    }

    bool Write(const int16_t* data, int32_t frames) override {
        // When the clock has caught up with everything written, its count restarts now with base
        // Written. A gap in writes is therefore not counted as played sound.
        if (ClockPaced && ClockConsumed() >= Written) {
            // Starved (or first write): the clock starts again from here.
            ClockStart = std::chrono::steady_clock::now();
            ClockBase = Written;
        }
        int32_t done = 0;
        int guard = 0;
        // On -EAGAIN the loop waits up to 5 ms for room, and other errors are recovered and
        // retried. The data offset is 2 samples per frame.
        while (done < frames) {
            snd_pcm_sframes_t n = snd_pcm_writei(Pcm, data + 2 * static_cast<size_t>(done),
                                                 static_cast<snd_pcm_uframes_t>(frames - done));
            if (n == -EAGAIN) {
                snd_pcm_wait(Pcm, 5);
            } else if (n < 0) {
                if (!Recover(static_cast<int>(n))) return false;
            } else {
                done += static_cast<int32_t>(n);
                Written += n;
            }
            // Every pass counts, so a device that keeps taking nothing gives up after 1000 passes.
            if (++guard > 1000) {
                Error = "The sound device does not take data";
                return false;
            }
        }
        return true;
    }

    // In an xrun, everything written counts as played. While running or draining, played is
    // written minus the queued delay, so 10000 written with a delay of 2400 gives 7600. In other
    // states the last value stands.
    int64_t FramesConsumed() override {
        int64_t c = LastConsumed;
        if (ClockPaced) {
            c = ClockConsumed();
        } else {
            snd_pcm_sframes_t delay = 0;
            const snd_pcm_state_t st = snd_pcm_state(Pcm);
            if (st == SND_PCM_STATE_XRUN) c = Written;
            else if (st == SND_PCM_STATE_RUNNING || st == SND_PCM_STATE_DRAINING) {
                if (snd_pcm_delay(Pcm, &delay) == 0) c = Written - std::max<snd_pcm_sframes_t>(0, delay);
            }
        }
        // The count never falls and never passes Written.
        LastConsumed = std::clamp(c, LastConsumed, Written);
        return LastConsumed;
    }

private:
    // For example, ClockBase 4800 plus 0.1 s since ClockStart at 48000 Hz gives 9600, capped at
    // Written.
    int64_t ClockConsumed() const {
        if (Written == 0) return 0;
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - ClockStart).count();
        return std::min(Written, ClockBase + static_cast<int64_t>(secs * Rate_));
    }

    int32_t Room() {
        // Room is the buffer less what was written but not yet consumed by the clock.
        if (ClockPaced) return static_cast<int32_t>(BufferFrames - (Written - ClockConsumed()));
        const snd_pcm_sframes_t avail = Avail();
        return avail < 0 ? -1 : static_cast<int32_t>(std::min<snd_pcm_sframes_t>(avail, BufferFrames));
    }

    int64_t Written = 0;
    int64_t LastConsumed = 0;
    int64_t ClockBase = 0;
    std::chrono::steady_clock::time_point ClockStart{};
};

class AlsaInputStream : public AlsaStream<IAudioInputStream> {
public:
    // Capture starts at once and the clock starts with it, so a clock-paced input counts frames
    // from opening.
    bool Open(const std::string& name, int32_t rate, std::string* error) {
        // 100 ms of buffer: the reader takes what has come every few milliseconds.
        if (!OpenPcm(name, SND_PCM_STREAM_CAPTURE, rate, 100000, "sound input", error)) return false;
        if (int err = snd_pcm_start(Pcm); err < 0) return Fail(error, AlsaText("Cannot start the sound input", err));
        ClockStart = std::chrono::steady_clock::now();
        return true;
    }

    int32_t WaitData(int32_t frames) override {
        if (Interrupted.exchange(false)) return 0;
        // Any positive frame count is accepted; unlike output, no buffer cap applies.
        const int32_t want = std::max(frames, 1);
        int32_t ready = Ready();
        if (ready < 0) return -1;
        if (ready >= want) return ready;
        if (ClockPaced) std::this_thread::sleep_for(std::chrono::milliseconds(3));
        else if (int err = snd_pcm_wait(Pcm, 5); err < 0 && !Recover(err, true)) return -1;
        if (Interrupted.exchange(false)) return 0;
        ready = Ready();
        return ready < 0 ? -1 : ready;
    }

    int32_t Read(int16_t* out, int32_t frames) override {
        int32_t done = 0;
        // A clock-paced device is read only up to the frames due so far: 0.05 s after start at
        // 48000 Hz with 2000 captured, at most 400 more are read.
        if (ClockPaced) frames = std::min(frames, static_cast<int32_t>(ClockDue() - Captured));
        while (done < frames) {
            snd_pcm_sframes_t n = snd_pcm_readi(Pcm, out + 2 * static_cast<size_t>(done),
                                                static_cast<snd_pcm_uframes_t>(frames - done));
            // No data or -EAGAIN ends the read with what came, and so does a failed recovery. A
            // successful recovery restarts capture and the read tries again.
            if (n == -EAGAIN || n == 0) break;
            if (n < 0) {
                if (!Recover(static_cast<int>(n), true)) break;
                continue;
            }
            done += static_cast<int32_t>(n);
        }
        // Captured counts only delivered frames, and both ClockDue comparisons use it.
        Captured += done;
        return done;
    }

    int64_t FramesCaptured() override { return Captured; }

private:
    // Devices that deliver at once are taken at the rate of the monotonic clock.
    int64_t ClockDue() const {
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - ClockStart).count();
        return static_cast<int64_t>(secs * Rate_);
    }
    int32_t Ready() {
        snd_pcm_sframes_t avail = Avail(true);
        if (avail < 0) return -1;
        // Available frames are limited to those the clock has made due and are never reported
        // below zero.
        if (ClockPaced) avail = std::min<snd_pcm_sframes_t>(avail, ClockDue() - Captured);
        return static_cast<int32_t>(std::clamp<snd_pcm_sframes_t>(avail, 0, INT32_MAX));
    }

    int64_t Captured = 0;
    std::chrono::steady_clock::time_point ClockStart{};
};

} // namespace

// A rate of zero or less falls back to DeviceRateHz.
AlsaAudioDevice::AlsaAudioDevice(std::string pcmName, std::string pcmInName, int32_t rate)
    : PcmName(std::move(pcmName)), PcmInName(std::move(pcmInName)), Rate_(rate > 0 ? rate : DeviceRateHz) {}

// The input opens at the caller's rate. On failure the half-open stream is destroyed, closing its
// PCM, and error carries the reason.
std::unique_ptr<IAudioInputStream> AlsaAudioDevice::OpenInput(int32_t rate, std::string* error) {
    auto s = std::make_unique<AlsaInputStream>();
    if (!s->Open(PcmInName, rate, error)) return nullptr;
    return s;
}

// Output always uses the device's rate.
std::unique_ptr<IAudioOutputStream> AlsaAudioDevice::OpenOutput(std::string* error) {
    auto s = std::make_unique<AlsaOutputStream>();
    if (!s->Open(PcmName, Rate_, error)) return nullptr;
    return s;
}

} // namespace zv
