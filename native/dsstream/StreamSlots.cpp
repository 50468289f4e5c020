// The streaming slots of KorvantaService2: up to ten, each a looping play
// buffer that the caller treats as a ring of two halves. Position notifications turn into
// flags the caller polls; an end mark written with the last block makes the
// slot stop by itself where the sound ends.
//
// The play buffer delivers its notifications on its own device thread, so that
// thread does the work of a notification thread and of a stop-watch thread: a
// stop from there lands exactly on the notification. Everything it shares with
// the caller is atomic; the caller reads and clears each flag in one step.
#include "native/dsstream/StreamSlots.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioProbe.h"
#include "platform/audio/PlayBuffer.h"
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int32_t SlotCount = 10;
// A half may hold at most this many interval points; callers use about 40
// (one every 100 ms of a 4 s half).
constexpr int32_t MaxIntervalPoints = 64;

// Indexes of the notification list given to the play buffer.
enum : int32_t {
    NotifyFirstHalf = 0,    // offset 0
    NotifySecondHalf = 1,   // offset H
    NotifyFirstEnd = 2,     // offset H - A: the last frame of the first half
    NotifyBufferEnd = 3,    // offset B - A: the last frame of the buffer
    NotifyStopped = 4,      // the buffer stopped
    NotifyIntervals = 5,    // then the interval points of half 1, then of half 2
};

// End half and end index in one word, so a new mark never mixes with the old.
int64_t PackMark(int32_t half, int32_t index) {
    return (static_cast<int64_t>(half) << 32) | static_cast<uint32_t>(index);
}
int32_t MarkHalf(int64_t m) { return static_cast<int32_t>(m >> 32); }
int32_t MarkIndex(int64_t m) { return static_cast<int32_t>(static_cast<uint32_t>(m & 0xFFFFFFFF)); }

// What the device thread and the caller share.
struct SlotFlags {
    std::atomic<int32_t> FirstHalfStarted{0};
    std::atomic<int32_t> SecondHalfStarted{0};
    std::atomic<int32_t> BufferEndPassed{0};
    std::atomic<int32_t> StopSeen{0};
    std::atomic<int32_t> EndReached{0};
    std::atomic<int32_t> CurrentHalf{0};
    std::atomic<int64_t> EndMark{0};
    // An interval end mark was written: the stop-watch is armed until the slot
    // stops at it or is closed or recreated.
    std::atomic<bool> StopWatchArmed{false};
};

struct StreamSlot {
    SlotFlags Flags;
    std::unique_ptr<zv::PlayBuffer> Buffer;
    int32_t IntervalCount = 0;
    int32_t SlotNumber = 0;   // 0 = free
};

struct SlotTable {
    std::array<StreamSlot, SlotCount + 1> Slots;   // 0 is never handed out
    bool DeviceCreated = false;
    // Buffers stop before the device they play on goes (at unload).
    ~SlotTable() {
        for (StreamSlot& s : Slots) s.Buffer.reset();
    }
};

// Made on the first call, after the device layer's own statics, so it is
// taken down before them.
SlotTable& Table() {
    static SlotTable t;
    return t;
}

// The slot a caller names: 1 to 10 and in use, else nullptr.
StreamSlot* SlotInUse(int32_t slot) {
    if (slot < 1 || slot > SlotCount) return nullptr;
    StreamSlot& s = Table().Slots[static_cast<size_t>(slot)];
    if (s.SlotNumber == 0 || !s.Buffer) return nullptr;
    return &s;
}

// Stops the buffer where it is and clears the end mark it reached.
void StopAtMark(SlotFlags& f, zv::PlayBuffer* buf, int64_t mark) {
    buf->Stop();
    f.EndReached.store(1);
    // A mark written meanwhile stays.
    f.EndMark.compare_exchange_strong(mark, 0);
    f.StopWatchArmed.store(false);
}

// Runs on the buffer's device thread for each notification reached.
void OnNotify(SlotFlags& f, zv::PlayBuffer* buf, int32_t intervalCount, int32_t index) {
    switch (index) {
    case NotifyFirstHalf:
        f.FirstHalfStarted.store(1);
        f.SecondHalfStarted.store(0);
        f.CurrentHalf.store(1);
        return;
    case NotifySecondHalf:
        f.SecondHalfStarted.store(1);
        f.FirstHalfStarted.store(0);
        f.CurrentHalf.store(2);
        return;
    case NotifyFirstEnd: {
        const int64_t m = f.EndMark.load();
        if (MarkHalf(m) == 1) StopAtMark(f, buf, m);
        return;
    }
    case NotifyBufferEnd: {
        f.BufferEndPassed.store(1);
        const int64_t m = f.EndMark.load();
        if (MarkHalf(m) == 2) StopAtMark(f, buf, m);
        return;
    }
    case NotifyStopped:
        f.StopSeen.store(1);
        return;
    default:
        break;
    }
    if (index < NotifyIntervals || intervalCount <= 0 || !f.StopWatchArmed.load()) return;
    // Interval point k of either half.
    const int32_t k = (index - NotifyIntervals) % intervalCount + 1;
    const int64_t m = f.EndMark.load();
    const int32_t half = MarkHalf(m);
    if (half != 0 && half == f.CurrentHalf.load() && k == MarkIndex(m)) StopAtMark(f, buf, m);
}

// Builds the slot's buffer and notifications; false leaves it without one.
bool BuildSlot(StreamSlot& s, int32_t channels, int32_t rate, int32_t bytes, int32_t interval) {
    zv::PcmFormat fmt;
    if (channels != 1 && channels != 2) return false;
    fmt.Channels = static_cast<int16_t>(channels);
    fmt.SamplesPerSec = rate;
    fmt.BitsPerSample = 16;
    if (interval <= 0) return false;
    // Halves hold whole frames; the buffer is rounded down to that.
    auto buf = zv::PlayBuffer::Create(zv::DefaultAudioDevice(), fmt, bytes);
    if (!buf) return false;
    const int32_t size = buf->Bytes();
    const int32_t half = size / 2;
    const int32_t align = fmt.BlockAlign();
    const int64_t points = interval >= half ? 0 : (static_cast<int64_t>(half) - 1) / interval;
    if (points > MaxIntervalPoints) return false;
    const int32_t n = static_cast<int32_t>(points);

    std::vector<int32_t> offsets{0, half, half - align, size - align, zv::NotifyOffsetStop};
    for (int32_t k = 1; k <= n; ++k) offsets.push_back(k * interval);
    for (int32_t k = 1; k <= n; ++k) offsets.push_back(half + k * interval);

    SlotFlags* flags = &s.Flags;
    zv::PlayBuffer* raw = buf.get();
    if (!buf->SetNotificationPositions(offsets, [flags, raw, n](int32_t index) { OnNotify(*flags, raw, n, index); }))
        return false;
    s.Buffer = std::move(buf);
    s.IntervalCount = n;
    return true;
}

} // namespace

namespace zv::StreamSlots {

// Creates (or recreates) a slot; returns its number 1 to 10, or 0.
int32_t Service02(int32_t slot, int32_t window, int32_t channels, int32_t rate, int32_t bufferBytes,
                  int32_t intervalBytes) {
    SlotTable& t = Table();
    if (!t.DeviceCreated) {
        // No window to bind here: the device is the sound output itself.
        if (!zv::SoundOutputAvailable()) return 0;
        zv::DefaultAudioDevice();
        t.DeviceCreated = true;
    }
    int32_t no = 0;
    bool taken = false;
    if (slot >= 1 && slot <= SlotCount) {
        no = slot;
    } else {
        for (int32_t i = 1; i <= SlotCount && no == 0; ++i)
            if (t.Slots[static_cast<size_t>(i)].SlotNumber == 0) no = i;
        if (no == 0) return 0;
        taken = true;
    }
    StreamSlot& s = t.Slots[static_cast<size_t>(no)];
    if (taken) s.SlotNumber = no;
    // The earlier buffer, with the thread that served its notifications, ends first.
    s.Buffer.reset();
    s.IntervalCount = 0;
    SlotFlags& f = s.Flags;
    f.CurrentHalf = 0;
    f.EndMark = 0;
    f.StopWatchArmed = false;
    f.FirstHalfStarted = 0;
    f.SecondHalfStarted = 0;
    f.BufferEndPassed = 0;
    f.StopSeen = 0;
    f.EndReached = 0;
    if (!BuildSlot(s, channels, rate, bufferBytes, intervalBytes)) {
        // A slot without a buffer is of no use to anyone: it is free again.
        s.SlotNumber = 0;
        return 0;
    }
    s.SlotNumber = no;
    return no;
}

// Closes a slot: its buffer and notifications go, the slot is free.
int32_t Service03(int32_t slot) {
    if (slot < 1 || slot > SlotCount) return 0;
    StreamSlot& s = Table().Slots[static_cast<size_t>(slot)];
    if (s.SlotNumber == 0) return 0;
    s.SlotNumber = 0;
    s.Buffer.reset();
    s.IntervalCount = 0;
    s.Flags.StopWatchArmed = false;
    s.Flags.CurrentHalf = 0;
    return 1;
}

// Plays looping at the frequency (below 100: the buffer's own rate); from
// start 1 rewinds first.
int32_t Service04(int32_t slot, int32_t fromStart, int32_t frequency) {
    StreamSlot* s = SlotInUse(slot);
    if (!s) return 0;
    // A frequency the device cannot take leaves the one set before.
    if (frequency < zv::MinPlayFrequency) s->Buffer->SetFrequency(0);
    else if (frequency <= zv::MaxPlayFrequency) s->Buffer->SetFrequency(frequency);
    if (fromStart == 1) {
        // A rewound slot has not reached its end, whatever was not yet polled.
        s->Flags.EndReached = 0;
        if (!s->Buffer->SetCurrentPosition(0)) return 0;
    }
    return s->Buffer->Play(true) ? 1 : 0;
}

// Stops the buffer; the position stays for a later resume.
int32_t Service05(int32_t slot) {
    StreamSlot* s = SlotInUse(slot);
    if (!s) return 0;
    return s->Buffer->Stop() ? 1 : 0;
}

// Copies bytes into the buffer at offset and sets the end mark (0, 0 clears it).
int32_t Service06(int32_t slot, const void* data, int32_t bytes, int32_t offset, int32_t endHalf,
                  int32_t endIndex) {
    StreamSlot* s = SlotInUse(slot);
    if (!s || !data || bytes <= 0 || offset < 0 || endHalf < 0 || endHalf > 2) return 0;
    const int32_t size = s->Buffer->Bytes();
    if (offset >= size || bytes > size - offset) return 0;
    SlotFlags& f = s->Flags;
    f.EndMark = PackMark(endHalf, endIndex);
    if (!s->Buffer->Write(offset, data, bytes)) return 0;
    if (endIndex >= 1 && endIndex <= s->IntervalCount) f.StopWatchArmed = true;
    return 1;
}

// The frame being heard, as passes of the ring since the last rewind and the
// play cursor in bytes: both from one reading, so they never disagree.
int32_t Service07(int32_t slot, int32_t* loopCount, int32_t* cursor) {
    StreamSlot* s = SlotInUse(slot);
    if (!s || !loopCount || !cursor) return 0;
    const int64_t ringFrames = s->Buffer->Bytes() / s->Buffer->Format().BlockAlign();
    const int64_t played = s->Buffer->PlayedFrames();
    *loopCount = static_cast<int32_t>(std::min<int64_t>(played / ringFrames, INT32_MAX));
    *cursor = static_cast<int32_t>(played % ringFrames * s->Buffer->Format().BlockAlign());
    return 1;
}

// The four flags, each read and cleared at once.
int32_t Service08(int32_t slot, int32_t* firstHalfStarted, int32_t* secondHalfStarted, int32_t* bufferEndPassed,
                  int32_t* endReached) {
    StreamSlot* s = SlotInUse(slot);
    if (!s || !firstHalfStarted || !secondHalfStarted || !bufferEndPassed || !endReached) return 0;
    SlotFlags& f = s->Flags;
    *firstHalfStarted = f.FirstHalfStarted.exchange(0);
    *secondHalfStarted = f.SecondHalfStarted.exchange(0);
    *bufferEndPassed = f.BufferEndPassed.exchange(0);
    *endReached = f.EndReached.exchange(0);
    return 1;
}

} // namespace zv::StreamSlots
