#include "platform/audio/PlayBuffer.h"
#include "platform/audio/DeviceSegment.h"
#include "platform/LittleEndian.h"
#include <soxr.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>

namespace zv {

namespace {

int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}


// Source frames from u on, into out.
using FetchFn = std::function<void(int64_t u, int32_t frames, int16_t* out)>;

// libsoxr in variable-rate mode, handed only the source frames the output it is
// asked for needs: the frames up to the output's end position plus the
// resampler's look-ahead, which it learns by being short of input. So what it
// holds stays a few hundred frames, and the source position of each output
// frame is the position its ratio steps say (libsoxr makes up its own delay).
class RateConverter {
public:
    ~RateConverter() {
        if (S) soxr_delete(S);
    }
    // Starts afresh with source frame `from` next; false (*error) when the
    // resampler cannot be made.
    bool Restart(double maxRatio, int64_t from, std::string* error) {
        if (!S) {
            soxr_error_t err = nullptr;
            const soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, SOXR_VR);
            const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
            S = soxr_create(maxRatio, 1, DeviceChannels, &err, &io, &q, nullptr);
            if (err || !S) {
                if (S) soxr_delete(S);
                S = nullptr;
                *error = std::string("Cannot start the resampler: ") + (err ? err : "?");
                return false;
            }
        } else {
            soxr_clear(S);
        }
        Ratio = 0;
        ReadU = from;
        return true;
    }
    // n device frames into out, the first at source position outU, the rest
    // `ratio` source frames apart; frames it could not make are silence.
    void Render(int32_t n, double ratio, double outU, const FetchFn& fetch, int16_t* out) {
        if (ratio != Ratio) {
            soxr_set_io_ratio(S, ratio, 0);
            Ratio = ratio;
        }
        const double outEnd = outU + n * ratio;
        int32_t got = 0;
        for (int guard = 0; got < n && guard < 4096; ++guard) {
            const int64_t want = std::max<int64_t>(0, static_cast<int64_t>(std::ceil(outEnd + Lookahead)) - ReadU);
            // Never an empty input pointer: that would flush the resampler.
            if (In.size() < 2 * static_cast<size_t>(want) + 2) In.resize(2 * static_cast<size_t>(want) + 2);
            if (want > 0) fetch(ReadU, static_cast<int32_t>(want), In.data());
            size_t idone = 0, odone = 0;
            if (soxr_process(S, In.data(), static_cast<size_t>(want), &idone, out + 2 * static_cast<size_t>(got),
                             static_cast<size_t>(n - got), &odone))
                break;
            ReadU += static_cast<int64_t>(idone);
            got += static_cast<int32_t>(odone);
            // It took all it was given and still owes output: it looks further ahead.
            if (got < n && idone == static_cast<size_t>(want)) Lookahead += LookaheadStep;
        }
        if (got < n) std::fill(out + 2 * static_cast<size_t>(got), out + 2 * static_cast<size_t>(n), int16_t{0});
    }

    int64_t ReadU = 0;   // the next source frame it has not taken

private:
    static constexpr double LookaheadStep = 32;
    soxr_t S = nullptr;
    double Ratio = 0;
    double Lookahead = 0;   // source frames past the output's end it needs to give that output
    std::vector<int16_t> In;
};

} // namespace

std::unique_ptr<PlayBuffer> PlayBuffer::Create(AudioDevice& device, const PcmFormat& format, int32_t bytes,
                                               std::string* error) {
    auto fail = [&](const std::string& text) -> std::unique_ptr<PlayBuffer> {
        if (error) *error = text;
        return nullptr;
    };
    if (format.Channels != 1 && format.Channels != 2) return fail("Play buffer: 1 or 2 channels only");
    if (format.BitsPerSample != 8 && format.BitsPerSample != 16) return fail("Play buffer: 8 or 16 bits only");
    if (format.SamplesPerSec < MinFormatRate || format.SamplesPerSec > MaxFormatRate)
        return fail("Play buffer: sampling rate out of range");
    // Each half holds whole frames at every rate.
    const int32_t pair = 2 * format.BlockAlign();
    const int32_t size = bytes > 0 ? bytes - bytes % pair : 0;
    if (size < pair) return fail("Play buffer: too small");
    if (size > MaxPlayBufferBytes) return fail("Play buffer: too large");
    return std::unique_ptr<PlayBuffer>(new PlayBuffer(device, format, size));
}

PlayBuffer::PlayBuffer(AudioDevice& device, const PcmFormat& format, int32_t bytes)
    : Device(device), Fmt(format), Block(format.BlockAlign()), Size(bytes), RingFrames(bytes / format.BlockAlign()),
      Ring(static_cast<size_t>(bytes), format.BitsPerSample == 8 ? 0x80 : 0), LockScratch(static_cast<size_t>(bytes)),
      Freq(format.SamplesPerSec) {}

PlayBuffer::~PlayBuffer() { StopThread(false); }

bool PlayBuffer::OnDeviceThread() const { return DeviceThreadId.load() == std::this_thread::get_id(); }

void PlayBuffer::SetError(const std::string& text) {
    std::lock_guard<std::mutex> lk(ErrorM);
    Error = text;
}

std::string PlayBuffer::LastError() const {
    std::lock_guard<std::mutex> lk(ErrorM);
    return Error;
}

bool PlayBuffer::Lock(int32_t offset, int32_t bytes, LockedRegions& out) {
    out = LockedRegions{};
    if (offset < 0 || offset >= Size || bytes <= 0 || bytes > Size) return false;
    std::lock_guard<std::mutex> lk(RingM);
    if (Locked) return false;
    // The caller writes into a copy, so the device thread never reads bytes
    // that are being written; Unlock puts them in place.
    LockOffset = offset;
    LockLen1 = std::min(bytes, Size - offset);
    LockLen2 = bytes - LockLen1;
    std::memcpy(LockScratch.data(), Ring.data() + offset, static_cast<size_t>(LockLen1));
    if (LockLen2 > 0) std::memcpy(LockScratch.data() + LockLen1, Ring.data(), static_cast<size_t>(LockLen2));
    Locked = true;
    out.Ptr1 = LockScratch.data();
    out.Bytes1 = LockLen1;
    if (LockLen2 > 0) {
        out.Ptr2 = LockScratch.data() + LockLen1;
        out.Bytes2 = LockLen2;
    }
    return true;
}

bool PlayBuffer::Unlock(const LockedRegions& regions) {
    std::lock_guard<std::mutex> lk(RingM);
    if (!Locked) return false;
    Locked = false;
    if (regions.Ptr1 != LockScratch.data() || regions.Bytes1 < 0 || regions.Bytes1 > LockLen1 || regions.Bytes2 < 0 ||
        regions.Bytes2 > LockLen2 || (regions.Bytes2 > 0 && regions.Ptr2 != LockScratch.data() + LockLen1))
        return false;
    std::memcpy(Ring.data() + LockOffset, LockScratch.data(), static_cast<size_t>(regions.Bytes1));
    if (regions.Bytes2 > 0)
        std::memcpy(Ring.data(), LockScratch.data() + LockLen1, static_cast<size_t>(regions.Bytes2));
    return true;
}

bool PlayBuffer::Write(int32_t offset, const void* data, int32_t bytes) {
    if (offset < 0 || offset >= Size || bytes < 0 || bytes > Size || (bytes > 0 && !data)) return false;
    const auto* src = static_cast<const uint8_t*>(data);
    const int32_t first = std::min(bytes, Size - offset);
    std::lock_guard<std::mutex> lk(RingM);
    if (first > 0) std::memcpy(Ring.data() + offset, src, static_cast<size_t>(first));
    if (bytes > first) std::memcpy(Ring.data(), src + first, static_cast<size_t>(bytes - first));
    return true;
}

bool PlayBuffer::SetFrequency(int32_t hz) {
    Freq = hz == 0 ? Fmt.SamplesPerSec : std::clamp(hz, MinPlayFrequency, MaxPlayFrequency);
    return true;
}

bool PlayBuffer::GetCurrentPosition(int32_t* playCursor, int32_t* writeCursor) const {
    if (playCursor) *playCursor = PlayCursor.load();
    if (writeCursor) *writeCursor = WriteCursor.load();
    return true;
}

bool PlayBuffer::SetCurrentPosition(int32_t offset) {
    if (offset < 0 || offset >= Size || OnDeviceThread()) return false;
    const bool wasPlaying = IsPlaying();
    const bool looping = Looping.load();
    StopThread(false);   // also waits for a thread that is ending by itself
    const int64_t frame = offset / Block;
    PositionFrame = frame;
    PassBase = 0;
    Played = frame;
    ResumeFiredByte = -1;
    PlayCursor = static_cast<int32_t>(frame * Block);
    WriteCursor = static_cast<int32_t>(frame * Block);
    return wasPlaying ? Play(looping) : true;
}

bool PlayBuffer::SetNotificationPositions(const std::vector<int32_t>& offsets, NotifyCallback callback) {
    if (OnDeviceThread() || IsPlaying()) return false;
    for (int32_t o : offsets)
        if (o != NotifyOffsetStop && (o < 0 || o >= Size)) return false;
    StopThread(false);   // a thread that ended by itself is joined here
    NotifyOffsets = offsets;
    Callback = std::move(callback);
    NotifyFlags = std::make_unique<std::atomic<bool>[]>(offsets.size());
    for (size_t i = 0; i < offsets.size(); ++i) NotifyFlags[i] = false;
    // Offsets in ring order, so several passed in one step fire as played.
    NotifyOrder.clear();
    for (size_t i = 0; i < offsets.size(); ++i)
        if (offsets[i] != NotifyOffsetStop) NotifyOrder.push_back(i);
    std::stable_sort(NotifyOrder.begin(), NotifyOrder.end(),
                     [this](size_t a, size_t b) { return NotifyOffsets[a] < NotifyOffsets[b]; });
    return true;
}

bool PlayBuffer::TakeNotification(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= NotifyOffsets.size()) return false;
    return NotifyFlags[static_cast<size_t>(index)].exchange(false);
}

bool PlayBuffer::Play(bool looping) {
    if (OnDeviceThread()) {
        // From a callback: only the looping flag of the running play can change.
        if (!IsPlaying()) return false;
        Looping = looping;
        return true;
    }
    if (IsPlaying() && Thread.joinable()) {
        Looping = looping;
        return true;
    }
    StopThread(false);
    std::string err;
    auto stream = Device.OpenOutput(&err);
    if (!stream) {
        SetError(err.empty() ? "Cannot open the sound device" : err);
        return false;
    }
    {
        std::lock_guard<std::mutex> lk(StreamM);
        Stream = std::move(stream);
    }
    Looping = looping;
    StopRequested = false;
    NotifyOnStop = true;
    Playing = true;
    try {
        Thread = std::thread(&PlayBuffer::DeviceThreadMain, this, PositionFrame.load(), ResumeFiredByte);
    } catch (const std::system_error& e) {
        Playing = false;
        std::lock_guard<std::mutex> lk(StreamM);
        Stream.reset();
        SetError(std::string("Cannot start the sound thread: ") + e.what());
        return false;
    }
    return true;
}

bool PlayBuffer::Stop() {
    if (OnDeviceThread()) {
        // From a callback: the device thread ends once the callback returns.
        StopRequested = true;
        return true;
    }
    return StopThread(true);
}

bool PlayBuffer::StopThread(bool notify) {
    if (!Thread.joinable()) return true;
    if (!notify) NotifyOnStop = false;
    StopRequested = true;
    {
        std::lock_guard<std::mutex> lk(StreamM);
        if (Stream) Stream->Interrupt();
    }
    Thread.join();
    std::lock_guard<std::mutex> lk(StreamM);
    Stream.reset();
    return true;
}

int64_t PlayBuffer::RingFrameOf(double u) const {
    const int64_t f = static_cast<int64_t>(std::floor(u));
    return f - FloorDiv(f, RingFrames) * RingFrames;
}

void PlayBuffer::Fetch(int64_t u, int32_t frames, int64_t endU, int16_t* out) const {
    std::lock_guard<std::mutex> lk(RingM);
    const uint8_t* ring = Ring.data();
    int64_t f = u - FloorDiv(u, RingFrames) * RingFrames;
    for (int32_t i = 0; i < frames; ++i, ++u, ++f) {
        if (f >= RingFrames) f = 0;
        int16_t l = 0, r = 0;
        if (endU < 0 || u < endU) {
            const uint8_t* p = ring + f * Block;
            if (Fmt.BitsPerSample == 8) {
                l = static_cast<int16_t>((p[0] - 128) * 256);
                r = Fmt.Channels == 2 ? static_cast<int16_t>((p[1] - 128) * 256) : l;
            } else {
                l = GetSampleLe16(p);
                r = Fmt.Channels == 2 ? GetSampleLe16(p + 2) : l;
            }
        }
        out[2 * i] = l;
        out[2 * i + 1] = r;
    }
}

bool PlayBuffer::FireBetween(double fromByte, double toByte, double* stopByte) {
    if (NotifyOffsets.empty() || !(toByte > fromByte)) return true;
    const int64_t k0 = static_cast<int64_t>(std::floor(fromByte / Size));
    const int64_t k1 = static_cast<int64_t>(std::floor(toByte / Size));
    for (int64_t k = k0; k <= k1; ++k) {
        for (size_t i : NotifyOrder) {
            const double x = static_cast<double>(k) * Size + NotifyOffsets[i];
            if (x < fromByte || x >= toByte) continue;
            // While its callback runs, the cursor reads as the notification's
            // position, which is where a stop from the callback leaves it.
            PublishPlayCursor(x / Block);
            NotifyFlags[i] = true;
            if (Callback) Callback(static_cast<int32_t>(i));
            if (StopRequested.load()) {
                *stopByte = x;
                return false;
            }
        }
    }
    return true;
}

void PlayBuffer::FireStop() {
    for (size_t i = 0; i < NotifyOffsets.size(); ++i) {
        if (NotifyOffsets[i] != NotifyOffsetStop) continue;
        NotifyFlags[i] = true;
        if (Callback) Callback(static_cast<int32_t>(i));
    }
}

void PlayBuffer::PublishPlayCursor(double u) {
    const int64_t f = static_cast<int64_t>(std::floor(u));
    PlayCursor = static_cast<int32_t>(RingFrameOf(u) * Block);
    Played = PassBase * RingFrames + f;
}

struct PlayBuffer::Run {
    IAudioOutputStream* Stream = nullptr;
    int32_t DevRate = DeviceRateHz;
    int32_t Period = 1;
    double MaxRatio = 1;
    std::vector<int16_t> Out;       // the period being rendered, device stereo
    std::deque<DeviceSegment> Segs;       // what the device holds, as source positions
    RateConverter Conv;
    bool Converting = false;
    int64_t ReadU = 0;              // next source frame to copy straight through
    double OutU = 0;                // source position of the next device frame
    int64_t Rendered = 0;           // device frames written
    int64_t EndU = -1;              // once: where the source ends
    // Cursor up to which notifications fired: after a stop from a callback, the
    // one that stopped it (and any before it in its frame) does not fire again.
    double Fired = 0;
    double Cursor = 0;
    double StopAt = -1;             // a callback stopped the buffer at this source frame
    bool Ended = false;
};

bool PlayBuffer::TrackCursors(Run& r) {
    const int64_t consumed = r.Stream->FramesConsumed();
    while (r.Segs.size() > 1 && r.Segs[1].D0 <= consumed) r.Segs.pop_front();
    if (!r.Segs.empty()) {
        const DeviceSegment& s = r.Segs.front();
        const double d = static_cast<double>(std::clamp<int64_t>(consumed - s.D0, 0, s.N));
        r.Cursor = std::max(r.Cursor, s.U0 + d * s.R);
    }
    const bool looping = Looping.load();
    // Once: on to the end of the pass being heard. What was read beyond it is
    // never heard, as the stream closes there.
    if (!looping && r.EndU < 0)
        r.EndU = (FloorDiv(static_cast<int64_t>(std::floor(r.Cursor)), RingFrames) + 1) * RingFrames;
    if (looping) r.EndU = -1;
    const bool atEnd = r.EndU >= 0 && r.Cursor >= static_cast<double>(r.EndU) - 1e-6;
    if (atEnd) r.Cursor = static_cast<double>(r.EndU);
    WriteCursor = static_cast<int32_t>(RingFrameOf(static_cast<double>(r.Converting ? r.Conv.ReadU : r.ReadU)) * Block);
    return atEnd;
}

bool PlayBuffer::Notify(Run& r) {
    double stopByte = -1;
    if (!FireBetween(r.Fired * Block, r.Cursor * Block, &stopByte)) {
        r.StopAt = stopByte / Block;
        return false;
    }
    r.Fired = r.Cursor;
    PublishPlayCursor(r.Cursor);
    return true;
}

void PlayBuffer::Copy(Run& r, int32_t n) {
    if (r.Converting) {
        // Back to straight copying from where the output has got to.
        r.ReadU = static_cast<int64_t>(std::llround(r.OutU));
        r.OutU = static_cast<double>(r.ReadU);
        r.Converting = false;
    }
    Fetch(r.ReadU, n, r.EndU, r.Out.data());
    r.Segs.push_back({r.Rendered, n, r.OutU, 1.0});
    r.ReadU += n;
    r.OutU += n;
}

bool PlayBuffer::Resample(Run& r, int32_t n, int32_t freq) {
    const double ratio = static_cast<double>(freq) / r.DevRate;
    if (!r.Converting) {
        std::string err;
        if (!r.Conv.Restart(r.MaxRatio, static_cast<int64_t>(std::llround(r.OutU)), &err)) {
            SetError(err);
            return false;
        }
        r.OutU = static_cast<double>(r.Conv.ReadU);
        r.Converting = true;
    }
    const int64_t endU = r.EndU;
    r.Conv.Render(n, ratio, r.OutU, [&](int64_t u, int32_t frames, int16_t* to) { Fetch(u, frames, endU, to); },
                  r.Out.data());
    r.Segs.push_back({r.Rendered, n, r.OutU, ratio});
    r.OutU += n * ratio;
    return true;
}

bool PlayBuffer::Render(Run& r, int32_t n) {
    const int32_t freq = Freq.load();
    if (freq != r.DevRate) return Resample(r, n, freq);
    Copy(r, n);
    return true;
}

void PlayBuffer::Finish(const Run& r, bool ownerStop) {
    const double last = r.Ended ? static_cast<double>(r.EndU) : r.StopAt >= 0 ? r.StopAt : r.Cursor;
    const int64_t pos = RingFrameOf(last);
    PassBase += FloorDiv(static_cast<int64_t>(std::floor(last)), RingFrames);
    PositionFrame = pos;
    if (r.StopAt >= 0) {
        const double x = r.StopAt * Block;   // the notification's byte, unwrapped
        ResumeFiredByte = x - std::floor(x / Size) * Size + 0.5;
    } else {
        ResumeFiredByte = -1;
    }
    PlayCursor = static_cast<int32_t>(pos * Block);
    WriteCursor = static_cast<int32_t>(pos * Block);
    Played = PassBase * RingFrames + pos;
    Playing = false;
    // A stop the owner asked for without notice (release, repositioning) is silent.
    if (!ownerStop || NotifyOnStop.load()) FireStop();
}

void PlayBuffer::DeviceThreadMain(int64_t startFrame, double firedByte) {
    DeviceThreadId = std::this_thread::get_id();
    Run r;
    {
        std::lock_guard<std::mutex> lk(StreamM);
        r.Stream = Stream.get();
    }
    r.DevRate = r.Stream->Rate();
    r.Period = std::max<int32_t>(1, r.Stream->PeriodFrames());
    r.MaxRatio = std::max({static_cast<double>(MaxPlayFrequency), static_cast<double>(Fmt.SamplesPerSec),
                           static_cast<double>(r.DevRate)}) / r.DevRate;
    r.Out.resize(2 * static_cast<size_t>(r.Period));
    r.ReadU = startFrame;
    r.OutU = static_cast<double>(startFrame);
    r.Fired = r.Cursor = std::max(static_cast<double>(startFrame), firedByte / Block);
    bool ownerStop = false;   // Stop or Release from the owner's thread

    for (;;) {
        const bool atEnd = TrackCursors(r);
        if (!Notify(r)) break;
        if (atEnd) {
            r.Ended = true;
            break;
        }
        if (StopRequested.load()) {
            ownerStop = true;
            break;
        }
        const int32_t room = r.Stream->WaitRoom(r.Period);
        if (room < 0) {
            SetError(r.Stream->LastError().empty() ? "Sound device failure" : r.Stream->LastError());
            break;
        }
        if (room == 0) continue;
        const int32_t n = std::min(room, r.Period);
        if (!Render(r, n)) break;
        if (!r.Stream->Write(r.Out.data(), n)) {
            SetError(r.Stream->LastError().empty() ? "Sound device failure" : r.Stream->LastError());
            break;
        }
        r.Rendered += n;
    }

    Finish(r, ownerStop);
    {
        std::lock_guard<std::mutex> lk(StreamM);
        Stream.reset();
    }
    DeviceThreadId = std::thread::id();
}

} // namespace zv
