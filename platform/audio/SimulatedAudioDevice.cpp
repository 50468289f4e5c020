#include "platform/audio/SimulatedAudioDevice.h"
#include "platform/LittleEndian.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>

namespace zv {

// A stream holds what its thread wrote and the clock has not yet played. Its
// thread counts as idle only while it is blocked in WaitRoom; the clock steps
// only when every stream is idle, which makes the timing exact.
class SimulatedAudioDevice::Stream : public IAudioOutputStream {
public:
    explicit Stream(SimulatedAudioDevice& dev) : Dev(dev) {}
    ~Stream() override {
        std::lock_guard<std::mutex> lk(Dev.M);
        Dev.Streams.erase(std::remove(Dev.Streams.begin(), Dev.Streams.end(), this), Dev.Streams.end());
        Dev.Cv.notify_all();
    }
    int32_t Rate() const override { return Dev.Rate_; }
    int32_t PeriodFrames() const override { return Dev.Period_; }

    int32_t WaitRoom(int32_t frames) override {
        std::unique_lock<std::mutex> lk(Dev.M);
        const int64_t capacity = 2 * static_cast<int64_t>(Dev.Period_);
        const int64_t want = std::clamp<int64_t>(frames, 1, capacity);
        const int64_t seen = Consumed;
        for (;;) {
            if (!Failure.empty()) {
                Waiting = false;
                return -1;
            }
            if (Interrupted) {
                Interrupted = false;
                Waiting = false;
                return 0;
            }
            const int64_t room = capacity - static_cast<int64_t>(Queue.size() / 2);
            if (room >= want || Consumed != seen) {
                Waiting = false;
                return static_cast<int32_t>(room);
            }
            Waiting = true;
            Dev.Cv.notify_all();
            Dev.Cv.wait(lk);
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

    void Interrupt() override {
        std::lock_guard<std::mutex> lk(Dev.M);
        Interrupted = true;
        Dev.Cv.notify_all();
    }

    std::string LastError() const override {
        std::lock_guard<std::mutex> lk(Dev.M);
        return Failure;
    }

    SimulatedAudioDevice& Dev;
    // Guarded by Dev.M.
    std::deque<int16_t> Queue;
    int64_t Consumed = 0;
    bool Waiting = false;
    bool Interrupted = false;
    std::string Failure;
};

SimulatedAudioDevice::SimulatedAudioDevice(int32_t rate, int32_t periodFrames)
    : Rate_(rate > 0 ? rate : DeviceRateHz), Period_(std::max<int32_t>(1, periodFrames)) {}

SimulatedAudioDevice::~SimulatedAudioDevice() {
    SetRealTime(false);
    SetCaptureFile({});
}

std::unique_ptr<IAudioOutputStream> SimulatedAudioDevice::OpenOutput(std::string* error) {
    std::lock_guard<std::mutex> lk(M);
    if (!FailReason.empty()) {
        if (error) *error = FailReason;
        FailReason.clear();
        return nullptr;
    }
    auto s = std::make_unique<Stream>(*this);
    Streams.push_back(s.get());
    return s;
}

bool SimulatedAudioDevice::AllIdleLocked() const {
    return std::all_of(Streams.begin(), Streams.end(), [](const Stream* s) { return s->Waiting; });
}

void SimulatedAudioDevice::Advance(int64_t frames) {
    std::unique_lock<std::mutex> lk(M);
    std::vector<int32_t> mix;
    while (frames > 0) {
        Cv.wait(lk, [this] { return AllIdleLocked(); });
        const int64_t step = std::min<int64_t>(frames, Period_);
        mix.assign(static_cast<size_t>(2 * step), 0);
        for (Stream* s : Streams) {
            const int64_t n = std::min<int64_t>(step, static_cast<int64_t>(s->Queue.size() / 2));
            for (int64_t i = 0; i < 2 * n; ++i) {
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
        Now_ += step;
        frames -= step;
        Cv.notify_all();
    }
    Cv.wait(lk, [this] { return AllIdleLocked(); });
}

void SimulatedAudioDevice::AdvanceMs(double ms) {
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
    FailReason = reason.empty() ? "simulated failure" : reason;
}

void SimulatedAudioDevice::FailOpenStreams(const std::string& reason) {
    std::lock_guard<std::mutex> lk(M);
    for (Stream* s : Streams) {
        s->Failure = reason.empty() ? "simulated failure" : reason;
        s->Waiting = false;   // its thread has to see the failure before the clock moves
    }
    Cv.notify_all();
}

void SimulatedAudioDevice::SetRealTime(bool on) {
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
    if (factor > 0) ClockSpeed = factor;
}

bool SimulatedAudioDevice::SetCaptureFile(const std::string& path) {
    std::lock_guard<std::mutex> lk(M);
    if (CaptureFile) std::fclose(CaptureFile);
    CaptureFile = nullptr;
    if (path.empty()) return true;
    CaptureFile = std::fopen(path.c_str(), "ab");
    return CaptureFile != nullptr;
}

void SimulatedAudioDevice::ClockThreadMain() {
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    int64_t played = 0;
    std::unique_lock<std::mutex> lk(ClockM);
    while (!ClockStop) {
        ClockCv.wait_for(lk, std::chrono::milliseconds(2));
        if (ClockStop) break;
        const double secs = std::chrono::duration<double>(clock::now() - start).count();
        const int64_t due = static_cast<int64_t>(secs * ClockSpeed * Rate_);
        if (due > played) {
            lk.unlock();
            Advance(due - played);
            lk.lock();
            played = due;
        }
    }
}

} // namespace zv
