#include "platform/audio/WaveOutPlayer.h"
#include "platform/audio/DeviceSegment.h"
#include "platform/LittleEndian.h"
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace zv {

namespace {

// A queued header: its frames are [Start, Start + Frames) of everything
// queued since the last reset.
struct Entry {
    WaveHeader* H;
    int64_t Start;
    int64_t Frames;
};


class WaveOutPlayer final : public WaveOutQueue {
public:
    WaveOutPlayer(AudioDevice& device, const PcmFormat& format, WaveDoneCallback onDone)
        : Device(device), Fmt(format), Block(format.BlockAlign()), OnDone(std::move(onDone)),
          RateHz(format.SamplesPerSec) {
        Thread = std::thread([this] { DeviceThreadMain(); });
    }

    ~WaveOutPlayer() override {
        {
            std::lock_guard<std::mutex> lk(M);
            Quit = true;
            if (Cur) Cur->Interrupt();
        }
        Cv.notify_all();
        Thread.join();
        // Closing returns what was still queued, without a callback to an owner that is going.
        for (Entry& e : Entries) e.H->Done = true;
    }

    const PcmFormat& Format() const override { return Fmt; }

    bool Write(WaveHeader& header) override {
        if (!header.Data || header.BufferLength < 0) return false;
        {
            std::lock_guard<std::mutex> lk(M);
            // A header still queued cannot be queued again.
            for (const Entry& e : Entries)
                if (e.H == &header) return false;
            header.Done = false;
            const int64_t frames = header.BufferLength / Block;
            Entries.push_back({&header, Queued, frames});
            Queued += frames;
        }
        WaitTakenUp();
        return true;
    }

    bool Pause() override {
        std::lock_guard<std::mutex> lk(M);
        Paused = true;
        if (Cur) Cur->Interrupt();
        return true;
    }

    bool Restart() override {
        {
            std::lock_guard<std::mutex> lk(M);
            Paused = false;
        }
        WaitTakenUp();
        return true;
    }

    bool Reset() override {
        // The device thread does the reset; a callback waiting for it would never return.
        if (std::this_thread::get_id() == Thread.get_id()) return false;
        std::unique_lock<std::mutex> lk(M);
        ResetRequested = true;
        if (Cur) Cur->Interrupt();
        Cv.notify_all();
        Cv.wait(lk, [this] { return !ResetRequested; });
        return true;
    }

    int64_t PositionBytes() const override { return PlayedFrames.load() * Block; }

    bool SetPlaybackRate(int32_t hz) override {
        if (hz < MinPlayFrequency || hz > MaxFormatRate) return false;
        RateHz = hz;
        return true;
    }

private:
    // Returns once the device thread holds a stream for everything queued
    // (or has found that nothing can play). A thread draining its stream is
    // woken to see the new work before it lets the stream go.
    void WaitTakenUp() {
        std::unique_lock<std::mutex> lk(M);
        const int64_t asked = ++Asked;
        Cv.notify_all();
        if (Streaming) return;
        if (Cur) Cur->Interrupt();
        // A callback on the device thread would wait for itself.
        if (std::this_thread::get_id() == Thread.get_id()) return;
        Cv.wait(lk, [&] { return Streaming || TakenUp >= asked || Quit || ResetRequested || Paused || ReadU >= Queued; });
    }
    void DeviceThreadMain();
    // Stereo device frame of queued frame f; silence where nothing is queued. Under M.
    void FrameAt(int64_t f, int32_t& l, int32_t& r) const;
    // Renders up to n device frames from ReadU on; the frames rendered. Under M.
    int32_t RenderLocked(int32_t n, double ratio, int16_t* out);
    // Moves the played count to where the device is and takes the headers
    // that are now played whole.
    void TakePlayed(double u, std::vector<WaveHeader*>& done);
    void Deliver(const std::vector<WaveHeader*>& done) {
        for (WaveHeader* h : done) {
            h->Done = true;
            if (OnDone) OnDone(*h);
        }
    }

    AudioDevice& Device;
    const PcmFormat Fmt;
    const int32_t Block;
    const WaveDoneCallback OnDone;
    std::atomic<int32_t> RateHz;
    std::atomic<int64_t> PlayedFrames{0};

    std::mutex M;
    std::condition_variable Cv;
    // Guarded by M.
    std::deque<Entry> Entries;
    int64_t Queued = 0;       // frames queued since the last reset
    double ReadU = 0;         // queue position of the next device frame to render
    double PlayedU = 0;       // queue position the device has played up to
    bool Paused = false;
    bool Quit = false;
    bool ResetRequested = false;
    IAudioOutputStream* Cur = nullptr;
    int64_t Asked = 0;        // WaitTakenUp calls so far
    int64_t TakenUp = 0;      // the last of them the thread has seen with its stream open
    bool Streaming = false;   // the thread holds a stream and has queued frames to render

    std::thread Thread;
};

void WaveOutPlayer::FrameAt(int64_t f, int32_t& l, int32_t& r) const {
    l = r = 0;
    for (const Entry& e : Entries) {
        if (f < e.Start) return;
        if (f >= e.Start + e.Frames) continue;
        const uint8_t* p = e.H->Data + (f - e.Start) * Block;
        auto sample = [&](int c) -> int32_t {
            if (Fmt.BitsPerSample == 8) return (static_cast<int32_t>(p[c]) - 128) * 256;
            return GetSampleLe16(p + 2 * c);
        };
        l = sample(0);
        r = Fmt.Channels == 2 ? sample(1) : l;
        return;
    }
}

int32_t WaveOutPlayer::RenderLocked(int32_t n, double ratio, int16_t* out) {
    int32_t k = 0;
    for (; k < n && ReadU < static_cast<double>(Queued); ++k) {
        const int64_t i = static_cast<int64_t>(std::floor(ReadU));
        const double frac = ReadU - static_cast<double>(i);
        int32_t l0, r0;
        FrameAt(i, l0, r0);
        if (frac > 0) {
            // Between two frames: straight-line interpolation.
            int32_t l1 = l0, r1 = r0;
            if (i + 1 < Queued) FrameAt(i + 1, l1, r1);
            l0 = static_cast<int32_t>(std::lround(l0 + (l1 - l0) * frac));
            r0 = static_cast<int32_t>(std::lround(r0 + (r1 - r0) * frac));
        }
        out[2 * k] = static_cast<int16_t>(l0);
        out[2 * k + 1] = static_cast<int16_t>(r0);
        ReadU += ratio;
    }
    return k;
}

void WaveOutPlayer::TakePlayed(double u, std::vector<WaveHeader*>& done) {
    std::lock_guard<std::mutex> lk(M);
    PlayedU = std::max(PlayedU, u);
    const int64_t played = std::min<int64_t>(static_cast<int64_t>(std::floor(PlayedU + 1e-9)), Queued);
    while (!Entries.empty() && Entries.front().Start + Entries.front().Frames <= played) {
        done.push_back(Entries.front().H);
        Entries.pop_front();
    }
    // Done first, then the position: a header is done once the position has passed it.
    PlayedFrames = played;
}

void WaveOutPlayer::DeviceThreadMain() {
    std::unique_ptr<IAudioOutputStream> out;
    std::deque<DeviceSegment> segs;
    std::vector<int16_t> buf;
    int64_t rendered = 0;   // device frames written to the open stream
    int32_t period = 1;

    auto closeStream = [&] {
        {
            std::lock_guard<std::mutex> lk(M);
            Cur = nullptr;
            Streaming = false;
        }
        out.reset();
        segs.clear();
        rendered = 0;
    };
    // Everything queued is returned: after a reset, or a device that failed.
    auto returnAll = [&](bool restartCount) {
        std::vector<WaveHeader*> done;
        {
            std::lock_guard<std::mutex> lk(M);
            for (Entry& e : Entries) done.push_back(e.H);
            Entries.clear();
            if (restartCount) {
                Queued = 0;
                PlayedU = 0;
                PlayedFrames = 0;
            } else {
                PlayedU = static_cast<double>(Queued);
                PlayedFrames = Queued;
            }
            ReadU = PlayedU;
        }
        Cv.notify_all();
        Deliver(done);
    };

    for (;;) {
        bool quit, reset, want;
        {
            std::unique_lock<std::mutex> lk(M);
            if (!out) Cv.wait(lk, [this] { return Quit || ResetRequested || (!Paused && ReadU < Queued); });
            quit = Quit;
            reset = ResetRequested;
            want = !Paused && ReadU < Queued;
            if (out) {
                // With a stream open, what is queued now is rendered before the stream can go.
                Streaming = want;
                TakenUp = Asked;
                Cv.notify_all();
            }
        }
        if (quit) break;
        if (reset) {
            closeStream();
            returnAll(true);
            {
                std::lock_guard<std::mutex> lk(M);
                Paused = false;
                ResetRequested = false;
            }
            Cv.notify_all();
            continue;
        }
        if (!out) {
            if (!want) continue;
            std::string err;
            out = Device.OpenOutput(&err);
            if (!out) {
                // Nothing can play: what is queued comes back as played.
                returnAll(false);
                continue;
            }
            std::lock_guard<std::mutex> lk(M);
            Cur = out.get();
            period = std::max<int32_t>(1, out->PeriodFrames());
            buf.assign(2 * static_cast<size_t>(period), 0);
            Streaming = !Paused && ReadU < Queued;
            TakenUp = Asked;
            Cv.notify_all();
        }

        // Where the device is.
        const int64_t consumed = out->FramesConsumed();
        while (segs.size() > 1 && segs[1].D0 <= consumed) segs.pop_front();
        if (!segs.empty()) {
            const DeviceSegment& s = segs.front();
            std::vector<WaveHeader*> done;
            TakePlayed(s.U0 + static_cast<double>(std::clamp<int64_t>(consumed - s.D0, 0, s.N)) * s.R, done);
            Deliver(done);
        }

        if (!want) {
            // Paused or run dry: the stream goes once the device has played what it holds.
            if (consumed >= rendered) {
                closeStream();
                continue;
            }
            if (out->WaitRoom(2 * period) < 0) {
                closeStream();
                returnAll(false);
            }
            continue;
        }

        const int32_t room = out->WaitRoom(period);
        if (room < 0) {
            closeStream();
            returnAll(false);
            continue;
        }
        if (room == 0) continue;
        const double ratio = static_cast<double>(RateHz.load()) / out->Rate();
        int32_t k;
        double u0;
        {
            std::lock_guard<std::mutex> lk(M);
            u0 = ReadU;
            k = RenderLocked(std::min(room, period), ratio, buf.data());
        }
        if (k <= 0) continue;
        if (!out->Write(buf.data(), k)) {
            closeStream();
            returnAll(false);
            continue;
        }
        segs.push_back({rendered, k, u0, ratio});
        rendered += k;
    }
    closeStream();
}

} // namespace

std::unique_ptr<WaveOutQueue> OpenWaveOut(AudioDevice& device, const PcmFormat& format, WaveDoneCallback onDone,
                                          std::string* error) {
    auto fail = [&](const std::string& text) -> std::unique_ptr<WaveOutQueue> {
        if (error) *error = text;
        return nullptr;
    };
    if (format.Channels != 1 && format.Channels != 2) return fail("waveOut: 1 or 2 channels only");
    if (format.BitsPerSample != 8 && format.BitsPerSample != 16) return fail("waveOut: 8 or 16 bits only");
    if (format.SamplesPerSec < MinFormatRate || format.SamplesPerSec > MaxFormatRate)
        return fail("waveOut: sampling rate out of range");
    // The device must open now, as waveOutOpen tells at once; play opens it again.
    std::string err;
    if (!device.OpenOutput(&err)) return fail(err.empty() ? "waveOut: the device cannot be opened" : err);
    return std::make_unique<WaveOutPlayer>(device, format, std::move(onDone));
}

std::unique_ptr<WaveOutQueue> OpenWaveOutQueue(AudioDevice& device, const PcmFormat& format, WaveDoneCallback onDone) {
    return OpenWaveOut(device, format, std::move(onDone), nullptr);
}

} // namespace zv
