#include "platform/audio/WaveInRecorder.h"
#include <algorithm>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace zv {

namespace {

class WaveInRecorder final : public WaveInQueue {
public:
    WaveInRecorder(AudioDevice& device, const PcmFormat& format, WaveDoneCallback onDone,
                   std::unique_ptr<IAudioInputStream> opened)
        : Device(device), Fmt(format), Block(format.BlockAlign()), OnDone(std::move(onDone)),
          Stream(std::move(opened)) {}
    ~WaveInRecorder() override {
        StopThread();
        // Closing returns what was still queued, without a callback to an owner that is going.
        std::lock_guard<std::mutex> lk(M);
        for (WaveHeader* h : Queue) h->Done = true;
        Queue.clear();
    }

    const PcmFormat& Format() const override { return Fmt; }

    bool AddBuffer(WaveHeader& header) override {
        if (!header.Data || header.BufferLength < Block) return false;
        std::lock_guard<std::mutex> lk(M);
        if (std::find(Queue.begin(), Queue.end(), &header) != Queue.end()) return false;
        header.BytesRecorded = 0;
        header.Done = false;
        Queue.push_back(&header);
        return true;
    }

    bool Start() override {
        if (Thread.joinable()) return true;
        // Opened with the queue; a stopped queue opens the input again.
        if (!Stream) Stream = Device.OpenInput(Fmt.SamplesPerSec, nullptr);
        if (!Stream) return false;
        StopRequested = false;
        Thread = std::thread([this] { DeviceThreadMain(); });
        return true;
    }

    bool Stop() override {
        StopThread();
        std::vector<WaveHeader*> done;
        {
            std::lock_guard<std::mutex> lk(M);
            if (!Queue.empty() && Queue.front()->BytesRecorded > 0) {
                done.push_back(Queue.front());
                Queue.pop_front();
            }
            Held.clear();
        }
        Deliver(done);
        return true;
    }

    bool Reset() override {
        StopThread();
        std::vector<WaveHeader*> done;
        {
            std::lock_guard<std::mutex> lk(M);
            done.assign(Queue.begin(), Queue.end());
            Queue.clear();
            Held.clear();
            Position = 0;
        }
        Deliver(done);
        return true;
    }

    int64_t PositionBytes() const override { return PositionSamples() * Block; }
    int64_t PositionSamples() const override {
        std::lock_guard<std::mutex> lk(M);
        return Position;
    }

private:
    void StopThread() {
        if (!Thread.joinable()) return;
        StopRequested = true;
        Stream->Interrupt();
        Thread.join();
        Stream.reset();
    }

    void Deliver(const std::vector<WaveHeader*>& done) {
        for (WaveHeader* h : done) {
            h->Done = true;
            if (OnDone) OnDone(*h);
        }
    }

    // One device frame (16-bit stereo) into the front header, in the queue's
    // format; false when no header is queued. Under M.
    bool Put(const int16_t* frame, std::vector<WaveHeader*>& done) {
        if (Queue.empty()) return false;
        WaveHeader& h = *Queue.front();
        uint8_t* p = h.Data + h.BytesRecorded;
        for (int32_t c = 0; c < Fmt.Channels; ++c) {
            const int16_t v = frame[c];
            if (Fmt.BitsPerSample == 8) {
                *p++ = static_cast<uint8_t>((v >> 8) + 128);
            } else {
                const auto u = static_cast<uint16_t>(v);
                *p++ = static_cast<uint8_t>(u & 0xFF);
                *p++ = static_cast<uint8_t>(u >> 8);
            }
        }
        h.BytesRecorded += Block;
        // Whole frames only: a length that is not a multiple of a frame ends early.
        if (h.BufferLength - h.BytesRecorded < Block) {
            done.push_back(&h);
            Queue.pop_front();
        }
        return true;
    }

    // Device frames into the queued headers, after what was held; what finds
    // no header is held for the next ones.
    void Store(const int16_t* stereo, int32_t frames, std::vector<WaveHeader*>& done) {
        std::lock_guard<std::mutex> lk(M);
        Position += frames;
        while (!Held.empty()) {
            const int16_t frame[2] = {Held[0], Held[1]};
            if (!Put(frame, done)) break;
            Held.pop_front();
            Held.pop_front();
        }
        const size_t most = 2 * static_cast<size_t>(Fmt.SamplesPerSec) * HeldSecondsMax;
        for (int32_t i = 0; i < frames; ++i) {
            if (Held.empty() && Put(stereo + 2 * i, done)) continue;
            if (Held.size() < most) Held.insert(Held.end(), stereo + 2 * i, stereo + 2 * i + 2);
        }
    }

    void DeviceThreadMain() {
        std::vector<int16_t> in(2 * static_cast<size_t>(std::max(Stream->PeriodFrames(), 1)));
        std::vector<WaveHeader*> done;
        while (!StopRequested.load()) {
            const int32_t ready = Stream->WaitData(Stream->PeriodFrames());
            if (ready <= 0) {
                if (ready < 0) break;
                continue;
            }
            // Everything ready is taken now, so the headers keep pace with the clock.
            for (int32_t left = ready; left > 0;) {
                const int32_t frames =
                    Stream->Read(in.data(), std::min<int32_t>(left, static_cast<int32_t>(in.size() / 2)));
                if (frames <= 0) break;
                left -= frames;
                done.clear();
                Store(in.data(), frames, done);
                Deliver(done);
            }
        }
    }

    AudioDevice& Device;
    const PcmFormat Fmt;
    const int32_t Block;
    const WaveDoneCallback OnDone;

    mutable std::mutex M;
    std::deque<WaveHeader*> Queue;   // guarded by M
    std::deque<int16_t> Held;        // guarded by M: stereo frames that found no header
    int64_t Position = 0;            // guarded by M

    std::unique_ptr<IAudioInputStream> Stream;   // set only while no device thread runs
    std::atomic<bool> StopRequested{false};
    std::thread Thread;
};

} // namespace

std::unique_ptr<WaveInQueue> OpenWaveIn(AudioDevice& device, const PcmFormat& format, WaveDoneCallback onDone,
                                        std::string* error) {
    if ((format.BitsPerSample != 8 && format.BitsPerSample != 16) || (format.Channels != 1 && format.Channels != 2) ||
        format.SamplesPerSec < MinFormatRate || format.SamplesPerSec > MaxFormatRate) {
        if (error) *error = "The capture format is not supported";
        return nullptr;
    }
    // Opening is where a device that cannot record says so.
    std::string why;
    auto stream = device.OpenInput(format.SamplesPerSec, &why);
    if (!stream) {
        if (error) *error = why.empty() ? "The sound input cannot be opened" : why;
        return nullptr;
    }
    return std::make_unique<WaveInRecorder>(device, format, std::move(onDone), std::move(stream));
}

} // namespace zv
