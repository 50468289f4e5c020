/*
 * Implements the capture buffer as a byte ring filled by a device thread. Start opens an input
 * stream and runs DeviceThreadMain. That thread waits for frames, stores them under RingM,
 * advances the unwrapped atomic Cursor and fires each notification offset it passed. Lock copies
 * out of the ring under the same mutex, so the caller gets a stable snapshot. Stop raises
 * StopRequested, interrupts the stream's wait and joins the thread.
 */
#include "platform/audio/CaptureBuffer.h"
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

namespace zv {

namespace {

class RingCaptureBuffer final : public CaptureBuffer {
public:
    RingCaptureBuffer(AudioDevice& device, const PcmFormat& format, int32_t bytes)
        : Device(device), Fmt(format), Block(format.BlockAlign()), Size(bytes), Ring(static_cast<size_t>(bytes)) {}
    ~RingCaptureBuffer() override { Stop(); }

    const PcmFormat& Format() const override { return Fmt; }
    int32_t Bytes() const override { return Size; }

    bool Lock(int32_t offset, int32_t bytes, LockedRegions& out) override {
        if (offset < 0 || offset >= Size || bytes <= 0 || bytes > Size) return false;
        std::lock_guard<std::mutex> lk(RingM);
        if (Locked) return false;
        Scratch.resize(static_cast<size_t>(bytes));
        // Example: Size 1000, offset 900, bytes 300 gives 100 bytes from 900..999 and 200 bytes
        // from 0..199. Both are copied into Scratch, so writes into the regions never reach the
        // ring.
        const int32_t first = std::min(bytes, Size - offset);
        std::memcpy(Scratch.data(), Ring.data() + offset, static_cast<size_t>(first));
        std::memcpy(Scratch.data() + first, Ring.data(), static_cast<size_t>(bytes - first));
        out = {Scratch.data(), first, bytes > first ? Scratch.data() + first : nullptr, bytes - first};
        Locked = true;
        return true;
    }

    bool Unlock(const LockedRegions&) override {
        std::lock_guard<std::mutex> lk(RingM);
        if (!Locked) return false;
        // The regions passed in are ignored; unlocking only allows the next Lock.
        Locked = false;
        return true;
    }

    bool Start(bool looping) override {
        // A joinable thread that no longer runs ended by itself, at the end of a non-looping ring
        // or on a device error. It must be joined before a new one is started.
        if (Thread.joinable()) {
            if (Running.load()) return true;
            Thread.join();   // it ran to the end of the ring by itself
        }
        std::string why;
        auto stream = Device.OpenInput(Fmt.SamplesPerSec, &why);
        if (!stream) {
            SetError(why.empty() ? "The sound input cannot be opened" : why);
            return false;
        }
        Stream = std::move(stream);
        Looping = looping;
        Cursor = 0;
        StopRequested = false;
        Running = true;
        Thread = std::thread([this] { DeviceThreadMain(); });
        return true;
    }

    bool Stop() override {
        if (!Thread.joinable()) return true;
        StopRequested = true;
        // Interrupt makes a pending WaitData return 0, so the loop sees StopRequested without
        // waiting for data.
        Stream->Interrupt();
        Thread.join();
        Stream.reset();
        return true;
    }

    bool IsCapturing() const override { return Running.load(); }

    bool GetCurrentPosition(int32_t* captureCursor, int32_t* readCursor) const override {
        // Cursor counts bytes without wrapping, and the remainder gives the ring offset. Data up
        // to it is complete, so both cursors get the same value.
        const int32_t c = static_cast<int32_t>(Cursor.load() % Size);
        if (captureCursor) *captureCursor = c;
        if (readCursor) *readCursor = c;
        return true;
    }

    bool SetNotificationPositions(const std::vector<int32_t>& offsets, NotifyCallback callback) override {
        // Also refused after a run that ended by itself, until Stop joins its thread.
        if (Thread.joinable()) return false;
        for (int32_t o : offsets)
            if (o != NotifyOffsetStop && (o < 0 || o >= Size)) return false;
        Offsets = offsets;
        Callback = std::move(callback);
        Flags = std::make_unique<std::atomic<bool>[]>(offsets.size());
        return true;
    }

    bool TakeNotification(int32_t index) override {
        if (index < 0 || static_cast<size_t>(index) >= Offsets.size()) return false;
        // exchange clears the flag as it reads it, so each firing is taken at most once.
        return Flags[static_cast<size_t>(index)].exchange(false);
    }

    std::string LastError() const override {
        std::lock_guard<std::mutex> lk(ErrorM);
        return Error;
    }

private:
    void SetError(const std::string& text) {
        std::lock_guard<std::mutex> lk(ErrorM);
        Error = text;
    }

    void Fire(size_t i) {
        Flags[i] = true;
        if (Callback) Callback(static_cast<int32_t>(i));
    }

    // Every offset reached as the unwrapped cursor moved from `from` (exclusive)
    // to `to` (inclusive), in the order reached.
    void FireBetween(int64_t from, int64_t to) {
        // Walks each pass of the ring that the span touches. Example: Size 1000, offsets {0, 500},
        // from 900 to 1400. Pass 0 gives 0 and 500, neither after 900. Pass 1000 gives 1000, so
        // offset 0 fires at the wrap. Pass 2000 is past the end.
        for (int64_t wrap = from / Size * Size; wrap <= to; wrap += Size) {
            std::vector<std::pair<int64_t, size_t>> due;
            for (size_t i = 0; i < Offsets.size(); ++i) {
                if (Offsets[i] == NotifyOffsetStop) continue;
                const int64_t at = wrap + Offsets[i];
                if (at > from && at <= to) due.emplace_back(at, i);
            }
            std::sort(due.begin(), due.end());
            for (const auto& d : due) Fire(d.second);
        }
    }

    // Frames from the stream, in the ring's channel count, into the ring.
    void Store(const int16_t* stereo, int32_t frames) {
        std::lock_guard<std::mutex> lk(RingM);
        const int64_t at = Cursor.load() % Size;
        for (int32_t i = 0; i < frames; ++i) {
            // The cursor only moves by whole frames and Size is a multiple of Block, so a frame
            // never straddles the end of the ring.
            uint8_t* p = Ring.data() + (at + int64_t(i) * Block) % Size;
            for (int32_t c = 0; c < Fmt.Channels; ++c) {
                // Each sample is stored low byte first; a mono ring keeps only the first channel
                // of each stereo frame.
                const auto v = static_cast<uint16_t>(stereo[2 * i + c]);
                p[2 * c] = static_cast<uint8_t>(v & 0xFF);
                p[2 * c + 1] = static_cast<uint8_t>(v >> 8);
            }
        }
    }

    void DeviceThreadMain() {
        // Offset 0 is reached as capture starts.
        for (size_t i = 0; i < Offsets.size(); ++i)
            if (Offsets[i] == 0) Fire(i);
        // At most half the ring at a time, so no offset is passed twice at once.
        const int32_t chunk = std::max<int32_t>(1, Size / 2 / Block);
        std::vector<int16_t> in(2 * static_cast<size_t>(chunk));
        while (!StopRequested.load()) {
            const int32_t ready = Stream->WaitData(std::min(chunk, Stream->PeriodFrames()));
            if (ready < 0) {
                SetError(Stream->LastError());
                break;
            }
            // 0 means a timeout or an Interrupt; the loop goes back and checks StopRequested.
            if (ready == 0 || StopRequested.load()) continue;
            int32_t frames = std::min(ready, chunk);
            const int64_t before = Cursor.load();
            // Without looping, the read is clamped to the room left: Size 4000, Cursor 3800 and
            // Block 4 allow 50 frames.
            if (!Looping) frames = static_cast<int32_t>(std::min<int64_t>(frames, (Size - before) / Block));
            frames = Stream->Read(in.data(), frames);
            if (frames <= 0) continue;
            Store(in.data(), frames);
            const int64_t after = before + int64_t(frames) * Block;
            // Published only after Store has written the bytes, so a reader that sees the new
            // cursor finds them in the ring.
            Cursor = after;
            FireBetween(before, after);
            if (!Looping && after >= Size) break;
        }
        // Cleared before the stop notifications fire, also after a device error, so their
        // callbacks see IsCapturing false.
        Running = false;
        for (size_t i = 0; i < Offsets.size(); ++i)
            if (Offsets[i] == NotifyOffsetStop) Fire(i);
    }

    AudioDevice& Device;
    const PcmFormat Fmt;
    const int32_t Block;
    const int32_t Size;

    mutable std::mutex RingM;
    std::vector<uint8_t> Ring;      // guarded by RingM
    std::vector<uint8_t> Scratch;   // guarded by RingM while locked
    bool Locked = false;            // guarded by RingM

    // Set only while no device thread runs.
    std::vector<int32_t> Offsets;
    NotifyCallback Callback;
    std::unique_ptr<std::atomic<bool>[]> Flags;
    bool Looping = true;
    std::unique_ptr<IAudioInputStream> Stream;

    std::atomic<int64_t> Cursor{0};   // unwrapped byte position of the capture cursor
    std::atomic<bool> StopRequested{false};
    std::atomic<bool> Running{false};
    std::thread Thread;
    mutable std::mutex ErrorM;
    std::string Error;
};

} // namespace

std::unique_ptr<CaptureBuffer> CreateCaptureBuffer(AudioDevice& device, const PcmFormat& format, int32_t bytes,
                                                   std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<CaptureBuffer> {
        if (error) *error = why;
        return nullptr;
    };
    if (format.BitsPerSample != 16 || (format.Channels != 1 && format.Channels != 2) ||
        format.SamplesPerSec < MinFormatRate || format.SamplesPerSec > MaxFormatRate)
        return fail("The capture format is not supported");
    if (bytes <= 0 || bytes > MaxPlayBufferBytes) return fail("The capture buffer size is out of range");
    // Whole frames in each half, at every rate.
    const int32_t block = format.BlockAlign();
    // Example: 1001 bytes of 16-bit stereo (block 4) give half 500 and a 1000-byte ring. 3 bytes
    // of mono (block 2) give half 0 and fail.
    const int32_t half = bytes / 2 / block * block;
    if (half < block) return fail("The capture buffer is smaller than two frames");
    return std::make_unique<RingCaptureBuffer>(device, format, 2 * half);
}

} // namespace zv
