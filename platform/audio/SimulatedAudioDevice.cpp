/*
 * Implements a sound device with a virtual clock and the WAVE reader behind its test input. Output
 * streams queue what their threads write; Advance waits until every stream thread is blocked
 * (idle) and then takes at most one period from each queue. It mixes those frames into the capture
 * track and optional file, moves the clock and hands input streams the frames now due. Both stream
 * kinds share the device mutex M and the one condition variable Cv, through the Waiting,
 * Interrupted and Failure state of StreamCore. In real-time mode a clock thread calls Advance as
 * wall time passes.
 */
#include "platform/audio/SimulatedAudioDevice.h"
#include "platform/LittleEndian.h"
#include <cstring>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <fstream>

namespace zv {

namespace {

// The samples of a PCM WAVE file as interleaved stereo. Every size read from
// the file is checked against what is there before it is used.
bool ReadWaveAsStereo(const std::string& path, std::vector<int16_t>& out, std::string* error) {
    // Prefixes the path to the reason and returns false, so each check can end with return
    // fail(...).
    auto fail = [&](const std::string& why) {
        if (error) *error = path + ": " + why;
        return false;
    };
    std::ifstream f(path, std::ios::binary);
    if (!f) return fail("cannot be opened");
    f.seekg(0, std::ios::end);
    // The file size bounds every later read: readAt refuses any span that reaches past it.
    const int64_t size = static_cast<int64_t>(f.tellg());
    auto readAt = [&](int64_t pos, void* to, int64_t n) {
        // Rejects negative positions or lengths and spans past the end, so a bad chunk length read
        // from the file never causes a read outside it.
        if (pos < 0 || n < 0 || pos + n > size) return false;
        f.seekg(pos);
        f.read(static_cast<char*>(to), n);
        return static_cast<bool>(f);
    };
    uint8_t head[12];
    if (!readAt(0, head, 12) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return fail("not a WAVE file");
    int32_t channels = 0, bits = 0;
    int64_t dataPos = -1, dataLen = 0;
    // Walks the chunks: an 8-byte header of id and little-endian length, then the body. A chunk at
    // 12 with length 16 leads to 36; one with length 17 leads to 38 because of the pad byte. The
    // walk stops at the data chunk.
    for (int64_t pos = 12; pos + 8 <= size;) {
        uint8_t ch[8];
        if (!readAt(pos, ch, 8)) break;
        const int64_t len = GetLe32(ch + 4);
        const int64_t body = pos + 8;
        if (std::memcmp(ch, "fmt ", 4) == 0) {
            uint8_t fmt[16];
            if (len < 16 || !readAt(body, fmt, 16)) return fail("damaged format chunk");
            if (GetLe16(fmt) != 1) return fail("not PCM");
            channels = GetLe16(fmt + 2);
            bits = GetLe16(fmt + 14);
        } else if (std::memcmp(ch, "data", 4) == 0) {
            dataPos = body;
            // A data length larger than what follows is cut to the bytes really there, so a
            // truncated file still yields the frames it holds.
            dataLen = std::min(len, size - body);
            break;
        }
        pos = body + len + (len & 1);
    }
    // The walk stops at the data chunk, so a format chunk placed after it is never read; channels
    // stay 0 and the file is refused here.
    if (dataPos < 0 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16))
        return fail("only 8 or 16-bit PCM WAVE files with one or two channels are read");
    const int64_t frameBytes = int64_t(channels) * bits / 8;
    // A partial trailing frame is dropped: 7 data bytes of 16-bit stereo (4 bytes a frame) give 1
    // frame.
    const int64_t frames = dataLen / frameBytes;
    std::vector<uint8_t> raw(static_cast<size_t>(frames * frameBytes));
    if (!readAt(dataPos, raw.data(), static_cast<int64_t>(raw.size()))) return fail("damaged data chunk");
    out.resize(static_cast<size_t>(frames) * 2);
    for (int64_t i = 0; i < frames; ++i) {
        for (int32_t c = 0; c < 2; ++c) {
            // For mono, min(c, 0) makes both output sides take the single sample.
            const int64_t k = i * channels + std::min(c, channels - 1);
            // 8-bit samples are unsigned around 128: 255 becomes 127*256 = 32512 and 0 becomes
            // -32768.
            const int16_t v = bits == 8 ? static_cast<int16_t>((raw[static_cast<size_t>(k)] - 128) * 256)
                                        : static_cast<int16_t>(GetLe16(&raw[static_cast<size_t>(2 * k)]));
            out[static_cast<size_t>(2 * i + c)] = v;
        }
    }
    return true;
}

} // namespace

// What both kinds of stream share: the device, whether its thread is idle,
// an interrupt asked for and a failure. Guarded by Dev.M.
template <class Interface>
class SimulatedAudioDevice::StreamCore : public Interface {
public:
    explicit StreamCore(SimulatedAudioDevice& dev) : Dev(dev) {}
    void Interrupt() override {
        std::lock_guard<std::mutex> lk(Dev.M);
        Interrupted = true;
        Dev.Cv.notify_all();
    }
    std::string LastError() const override {
        std::lock_guard<std::mutex> lk(Dev.M);
        return Failure;
    }
    // Under Dev.M, in a wait: -1 failed, 0 interrupted, 1 go on waiting or take.
    int32_t Woken() {
        if (!Failure.empty()) {
            Waiting = false;
            return -1;
        }
        if (Interrupted) {
            Interrupted = false;
            Waiting = false;
            return 0;
        }
        return 1;
    }
    // Under Dev.M: blocked, so the clock may move.
    void Block(std::unique_lock<std::mutex>& lk) {
        Waiting = true;
        Dev.Cv.notify_all();
        Dev.Cv.wait(lk);
    }

    SimulatedAudioDevice& Dev;
    bool Waiting = false;
    bool Interrupted = false;
    std::string Failure;
};

// An input stream holds what the clock has delivered and its thread has not
// read yet. Its thread counts as idle only while it is blocked in WaitData.
class SimulatedAudioDevice::InStream : public StreamCore<IAudioInputStream> {
public:
    // Opened holds the clock frame at opening; Deliver counts due frames from there.
    InStream(SimulatedAudioDevice& dev, int32_t rate) : StreamCore(dev), Rate_(rate), Opened(dev.Now_) {}
    ~InStream() override {
        std::lock_guard<std::mutex> lk(Dev.M);
        Dev.InStreams.erase(std::remove(Dev.InStreams.begin(), Dev.InStreams.end(), this), Dev.InStreams.end());
        Dev.Cv.notify_all();
    }
    int32_t Rate() const override { return Rate_; }
    int32_t PeriodFrames() const override {
        // The device period is scaled to this stream's rate and kept at 1 or more: 128 frames on a
        // 48000 Hz device gives 21 at 8000 Hz.
        return static_cast<int32_t>(std::max<int64_t>(1, int64_t(Dev.Period_) * Rate_ / Dev.Rate_));
    }

    int32_t WaitData(int32_t frames) override {
        std::unique_lock<std::mutex> lk(Dev.M);
        const int64_t want = std::max<int64_t>(frames, 1);
        for (;;) {
            if (const int32_t w = Woken(); w <= 0) return w;
            const int64_t ready = static_cast<int64_t>(Queue.size() / 2);
            // The wait ends when enough frames are queued, or when any arrived since the last wake
            // (Fresh). A thread asking for more than one step delivers therefore still wakes at
            // each step.
            if (ready >= want || (ready > 0 && Fresh)) {
                Waiting = false;
                Fresh = false;
                return static_cast<int32_t>(std::min<int64_t>(ready, INT32_MAX));
            }
            Block(lk);
        }
    }

    int32_t Read(int16_t* interleaved, int32_t frames) override {
        std::lock_guard<std::mutex> lk(Dev.M);
        // A negative request counts as 0, and no more than what is queued is copied.
        const int64_t n = std::min<int64_t>(std::max(frames, 0), static_cast<int64_t>(Queue.size() / 2));
        std::copy_n(Queue.begin(), 2 * n, interleaved);
        Queue.erase(Queue.begin(), Queue.begin() + 2 * n);
        return static_cast<int32_t>(n);
    }

    int64_t FramesCaptured() override {
        std::lock_guard<std::mutex> lk(Dev.M);
        return Delivered;
    }

    // Under Dev.M: the frames due by clock frame `now` from the signal.
    void Deliver(int64_t now) {
        // Frames due since opening, rounded down: opened at clock 100, now 612, stream at 8000 Hz
        // on a 48000 Hz device gives 512*8000/48000 = 85.
        const int64_t due = (now - Opened) * Rate_ / Dev.Rate_;
        if (due <= Delivered) return;
        const std::vector<int16_t>* in = Signal.get();
        const int64_t len = in ? static_cast<int64_t>(in->size() / 2) : 0;
        // Frames past the signal's end, or all frames when no signal is set, are silence. A
        // looping signal wraps by its length instead.
        for (int64_t k = Delivered; k < due; ++k) {
            int64_t at = k;
            if (Loops && len > 0) at %= len;
            if (at < len) {
                Queue.push_back((*in)[static_cast<size_t>(2 * at)]);
                Queue.push_back((*in)[static_cast<size_t>(2 * at + 1)]);
            } else {
                Queue.push_back(0);
                Queue.push_back(0);
            }
        }
        Delivered = due;
        Fresh = true;
        // The thread has work again; it is idle once it blocks anew.
        Waiting = false;
    }

    const int32_t Rate_;
    const int64_t Opened;   // the clock frame it was opened at
    // Guarded by Dev.M.
    std::shared_ptr<const std::vector<int16_t>> Signal;
    bool Loops = false;
    std::deque<int16_t> Queue;
    int64_t Delivered = 0;
    bool Fresh = false;   // frames arrived since the thread last woke
};

// A stream holds what its thread wrote and the clock has not yet played. Its
// thread counts as idle only while it is blocked in WaitRoom; the clock steps
// only when every stream is idle, which makes the timing exact.
class SimulatedAudioDevice::Stream : public StreamCore<IAudioOutputStream> {
public:
    explicit Stream(SimulatedAudioDevice& dev) : StreamCore(dev) {}
    ~Stream() override {
        std::lock_guard<std::mutex> lk(Dev.M);
        Dev.Streams.erase(std::remove(Dev.Streams.begin(), Dev.Streams.end(), this), Dev.Streams.end());
        Dev.Cv.notify_all();
    }
    int32_t Rate() const override { return Dev.Rate_; }
    int32_t PeriodFrames() const override { return Dev.Period_; }

    // A stream holds at most two device periods. The request is clamped to 1..capacity, so a
    // request larger than the queue can hold cannot wait forever.
    int32_t WaitRoom(int32_t frames) override {
        std::unique_lock<std::mutex> lk(Dev.M);
        const int64_t capacity = 2 * static_cast<int64_t>(Dev.Period_);
        const int64_t want = std::clamp<int64_t>(frames, 1, capacity);
        const int64_t seen = Consumed;
        for (;;) {
            if (const int32_t w = Woken(); w <= 0) return w;
            const int64_t room = capacity - static_cast<int64_t>(Queue.size() / 2);
            // The wait also ends as soon as the clock has consumed any frames since entry, so the
            // thread wakes every step. The room returned may be less than asked.
            if (room >= want || Consumed != seen) {
                Waiting = false;
                return static_cast<int32_t>(room);
            }
            Block(lk);
        }
    }

    bool Write(const int16_t* interleaved, int32_t frames) override {
        std::lock_guard<std::mutex> lk(Dev.M);
        Queue.insert(Queue.end(), interleaved, interleaved + 2 * static_cast<size_t>(frames));
        return true;
    }

    int64_t FramesConsumed() override {
        std::lock_guard<std::mutex> lk(Dev.M);
        return Consumed;
    }

    // Guarded by Dev.M.
    std::deque<int16_t> Queue;
    int64_t Consumed = 0;
};

// A non-positive rate falls back to DeviceRateHz; the period is at least one frame.
SimulatedAudioDevice::SimulatedAudioDevice(int32_t rate, int32_t periodFrames)
    : Rate_(rate > 0 ? rate : DeviceRateHz), Period_(std::max<int32_t>(1, periodFrames)) {}

SimulatedAudioDevice::~SimulatedAudioDevice() {
    // The clock thread is joined first, so no Advance can write the capture file while it is being
    // closed.
    SetRealTime(false);
    SetCaptureFile({});
}

std::unique_ptr<IAudioOutputStream> SimulatedAudioDevice::OpenOutput(std::string* error) {
    std::lock_guard<std::mutex> lk(M);
    // FailReason is one-shot and shared: the next open of either kind fails with it and clears it.
    if (!FailReason.empty()) {
        if (error) *error = FailReason;
        FailReason.clear();
        return nullptr;
    }
    auto s = std::make_unique<Stream>(*this);
    Streams.push_back(s.get());
    return s;
}

std::unique_ptr<IAudioInputStream> SimulatedAudioDevice::OpenInput(int32_t rate, std::string* error) {
    std::lock_guard<std::mutex> lk(M);
    if (!FailReason.empty()) {
        if (error) *error = FailReason;
        FailReason.clear();
        return nullptr;
    }
    // The failure set by FailNextOpen takes precedence over this range check.
    if (rate < 1000 || rate > 200000) {
        if (error) *error = "Sound input cannot record at " + std::to_string(rate) + " Hz";
        return nullptr;
    }
    auto s = std::make_unique<InStream>(*this, rate);
    // The stream keeps its own pointer to the signal in place now; a later SetCaptureInput affects
    // only streams opened afterwards.
    s->Signal = CaptureIn;
    s->Loops = CaptureInLoops;
    InStreams.push_back(s.get());
    return s;
}

void SimulatedAudioDevice::SetCaptureInput(std::vector<int16_t> stereo, bool looping) {
    // The signal is built before taking M, so the lock is held only for the swap.
    auto signal = std::make_shared<const std::vector<int16_t>>(std::move(stereo));
    std::lock_guard<std::mutex> lk(M);
    CaptureIn = std::move(signal);
    CaptureInLoops = looping;
}

bool SimulatedAudioDevice::SetCaptureInputFile(const std::string& path, std::string* error, bool looping) {
    std::vector<int16_t> stereo;
    if (!ReadWaveAsStereo(path, stereo, error)) return false;
    SetCaptureInput(std::move(stereo), looping);
    return true;
}

int32_t SimulatedAudioDevice::OpenInputStreams() const {
    std::lock_guard<std::mutex> lk(M);
    return static_cast<int32_t>(InStreams.size());
}

// True when no streams are open, so Advance then steps without waiting.
bool SimulatedAudioDevice::AllIdleLocked() const {
    return std::all_of(Streams.begin(), Streams.end(), [](const Stream* s) { return s->Waiting; }) &&
           std::all_of(InStreams.begin(), InStreams.end(), [](const InStream* s) { return s->Waiting; });
}

void SimulatedAudioDevice::Advance(int64_t frames) {
    std::unique_lock<std::mutex> lk(M);
    std::vector<int32_t> mix;
    while (frames > 0) {
        // Each step waits until every stream thread is blocked, so all have written, read or
        // closed before the clock consumes frames.
        Cv.wait(lk, [this] { return AllIdleLocked(); });
        const int64_t step = std::min<int64_t>(frames, Period_);
        // The mix starts at zero, so a stream with a short queue adds only what it holds and the
        // rest is silence; Consumed counts only frames taken.
        mix.assign(static_cast<size_t>(2 * step), 0);
        for (Stream* s : Streams) {
            const int64_t n = std::min<int64_t>(step, static_cast<int64_t>(s->Queue.size() / 2));
            for (int64_t i = 0; i < 2 * n; ++i) {
                // Sums are kept in 32 bits so several streams can add up before clamping to 16
                // bits.
                mix[static_cast<size_t>(i)] += s->Queue.front();
                s->Queue.pop_front();
            }
            s->Consumed += n;
            // The thread has work again; it is idle once it blocks anew.
            s->Waiting = false;
        }
        if (CaptureOn)
            for (int32_t v : mix) Capture.push_back(static_cast<int16_t>(std::clamp(v, -32768, 32767)));
        if (CaptureFile && !Streams.empty()) {
            // Another process reads the file as it grows: whole steps, flushed.
            std::vector<uint8_t> bytes(mix.size() * 2);
            for (size_t i = 0; i < mix.size(); ++i) {
                PutLe16(&bytes[2 * i], static_cast<uint16_t>(static_cast<int16_t>(std::clamp(mix[i], -32768, 32767))));
            }
            std::fwrite(bytes.data(), 1, bytes.size(), CaptureFile);
            std::fflush(CaptureFile);
        }
        // The clock moves only after mixing, and input streams receive frames due at the new time.
        Now_ += step;
        frames -= step;
        for (InStream* s : InStreams) s->Deliver(Now_);
        Cv.notify_all();
    }
    // The final wait makes every thread catch up with the last step before Advance returns.
    Cv.wait(lk, [this] { return AllIdleLocked(); });
}

void SimulatedAudioDevice::AdvanceMs(double ms) {
    // Milliseconds become rounded frames: 10 ms at 48000 Hz is 480 frames, and 0.01 ms is 0.48,
    // which rounds to 0.
    Advance(static_cast<int64_t>(std::llround(ms * Rate_ / 1000.0)));
}

int64_t SimulatedAudioDevice::Now() const {
    std::lock_guard<std::mutex> lk(M);
    return Now_;
}

std::vector<int16_t> SimulatedAudioDevice::Captured() const {
    std::lock_guard<std::mutex> lk(M);
    return Capture;
}

int64_t SimulatedAudioDevice::CapturedFrames() const {
    std::lock_guard<std::mutex> lk(M);
    return static_cast<int64_t>(Capture.size() / 2);
}

void SimulatedAudioDevice::ClearCaptured() {
    std::lock_guard<std::mutex> lk(M);
    Capture.clear();
}

void SimulatedAudioDevice::SetCapture(bool on) {
    std::lock_guard<std::mutex> lk(M);
    CaptureOn = on;
}

int32_t SimulatedAudioDevice::OpenStreams() const {
    std::lock_guard<std::mutex> lk(M);
    return static_cast<int32_t>(Streams.size());
}

void SimulatedAudioDevice::FailNextOpen(const std::string& reason) {
    std::lock_guard<std::mutex> lk(M);
    // An empty reason is replaced by a default, because a non-empty FailReason is what marks a
    // pending failure.
    FailReason = reason.empty() ? "simulated failure" : reason;
}

void SimulatedAudioDevice::FailOpenStreams(const std::string& reason) {
    std::lock_guard<std::mutex> lk(M);
    for (Stream* s : Streams) {
        s->Failure = reason.empty() ? "simulated failure" : reason;
        s->Waiting = false;   // its thread has to see the failure before the clock moves
    }
    for (InStream* s : InStreams) {
        s->Failure = reason.empty() ? "simulated failure" : reason;
        s->Waiting = false;
    }
    Cv.notify_all();
}

void SimulatedAudioDevice::SetRealTime(bool on) {
    // Turning it on while the thread already runs, or off while none runs, does nothing.
    if (on && !ClockThread.joinable()) {
        ClockStop = false;
        ClockThread = std::thread([this] { ClockThreadMain(); });
    } else if (!on && ClockThread.joinable()) {
        {
            std::lock_guard<std::mutex> lk(ClockM);
            ClockStop = true;
        }
        ClockCv.notify_all();
        ClockThread.join();
    }
}

void SimulatedAudioDevice::SetClockSpeed(double factor) {
    std::lock_guard<std::mutex> lk(ClockM);
    // Factors of zero or below are ignored. ClockM guards the value, which the clock thread reads
    // under that lock.
    if (factor > 0) ClockSpeed = factor;
}

bool SimulatedAudioDevice::SetCaptureFile(const std::string& path) {
    std::lock_guard<std::mutex> lk(M);
    if (CaptureFile) std::fclose(CaptureFile);
    CaptureFile = nullptr;
    if (path.empty()) return true;
    // Append mode keeps what an earlier capture wrote.
    CaptureFile = std::fopen(path.c_str(), "ab");
    return CaptureFile != nullptr;
}

void SimulatedAudioDevice::ClockThreadMain() {
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    int64_t played = 0;
    std::unique_lock<std::mutex> lk(ClockM);
    while (!ClockStop) {
        // The thread ticks about every 2 ms; SetRealTime(false) notifies ClockCv to end the wait
        // early.
        ClockCv.wait_for(lk, std::chrono::milliseconds(2));
        if (ClockStop) break;
        const double secs = std::chrono::duration<double>(clock::now() - start).count();
        // Due frames follow total elapsed time, not the tick count, so late ticks catch up: 0.5 s
        // at speed 2 on 48000 Hz is 48000 frames.
        const int64_t due = static_cast<int64_t>(secs * ClockSpeed * Rate_);
        if (due > played) {
            // ClockM is released during Advance, which may block until streams are idle, so
            // SetRealTime(false) can still set ClockStop meanwhile.
            lk.unlock();
            Advance(due - played);
            lk.lock();
            played = due;
        }
    }
}

} // namespace zv
