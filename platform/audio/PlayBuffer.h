#pragma once
// A play buffer in the manner of a DirectSound secondary buffer: a ring of PCM
// bytes (8 or 16 bits, 1 or 2 channels) that the caller locks and writes while
// it plays, once or looping, at a frequency of its own. A device thread per
// playing buffer converts the ring to the device rate (straight through at the
// device rate, libsoxr in variable-rate mode otherwise), reports the cursors
// from the frames the device has really played, and signals notification
// positions as the play cursor reaches them. The resampler is given only the
// ring frames the output it is asked for needs, so what it has read never
// runs ahead of the play cursor by more than the device queue and its own
// look-ahead, at any frequency and through frequency changes.
//
// The owner calls from one thread; the device outlives its buffers.
// Callbacks run on the device thread. They may call Stop, Write, Lock/Unlock,
// SetFrequency and the getters of the same buffer; they must not block on the
// thread that owns the buffer and must not touch any window.
#include "platform/audio/AudioDevice.h"
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zv {

struct PcmFormat {
    int16_t Channels = 2;        // 1 or 2
    int32_t SamplesPerSec = 44100;
    int16_t BitsPerSample = 16;  // 8 (unsigned) or 16 (signed, little-endian)
    int32_t BlockAlign() const { return Channels * (BitsPerSample / 8); }
};

// What Lock hands out: the locked span, split in two where it wraps past the
// end of the ring (Ptr2 is null when it does not).
struct LockedRegions {
    uint8_t* Ptr1 = nullptr;
    int32_t Bytes1 = 0;
    uint8_t* Ptr2 = nullptr;
    int32_t Bytes2 = 0;
};

// A notification offset that fires when the buffer stops: by Stop, at its end
// or because the device failed; not when the buffer is destroyed or moved by
// SetCurrentPosition.
constexpr int32_t NotifyOffsetStop = -1;
constexpr int32_t MinPlayFrequency = 100;
constexpr int32_t MaxPlayFrequency = 100000;
// Formats a buffer accepts: files of this program go from 1000 to 200000 Hz.
constexpr int32_t MinFormatRate = 100;
constexpr int32_t MaxFormatRate = 200000;

// The largest ring, as DirectSound allowed (256 MB).
constexpr int32_t MaxPlayBufferBytes = 0x0FFFFFFF;

// index: the position of the offset in the list given to SetNotificationPositions.
using NotifyCallback = std::function<void(int32_t index)>;

class PlayBuffer {
public:
    // nullptr (reason in *error) for a format outside the ones above or a ring
    // smaller than two frames or larger than MaxPlayBufferBytes. The size is rounded down so that each half of
    // the ring holds whole frames.
    static std::unique_ptr<PlayBuffer> Create(AudioDevice& device, const PcmFormat& format, int32_t bytes,
                                              std::string* error = nullptr);
    ~PlayBuffer();   // stops and joins the device thread
    PlayBuffer(const PlayBuffer&) = delete;
    PlayBuffer& operator=(const PlayBuffer&) = delete;

    const PcmFormat& Format() const { return Fmt; }
    int32_t Bytes() const { return Size; }
    int32_t HalfBytes() const { return Size / 2; }

    // Locks bytes from offset (0 <= offset < Bytes, 0 < bytes <= Bytes) for
    // writing; the regions hold the ring's present contents. One lock at a time.
    // Unlock copies back Bytes1 and Bytes2 of the regions it is given (which
    // may be less than locked).
    bool Lock(int32_t offset, int32_t bytes, LockedRegions& out);
    bool Unlock(const LockedRegions& regions);
    // Copies bytes into the ring from offset on, wrapping at its end.
    bool Write(int32_t offset, const void* data, int32_t bytes);

    // Starts play from the current position; while playing, changes only
    // whether it loops. Once plays to the end of the ring and stops there.
    // False when the device cannot be opened (LastError says why).
    bool Play(bool looping);
    // Stops; the position stays where the device had got to.
    bool Stop();
    bool IsPlaying() const { return Playing.load() && !StopRequested.load(); }
    bool IsLooping() const { return Looping.load(); }

    // 0 sets the format's own rate; anything else is clamped to 100..100000 Hz.
    bool SetFrequency(int32_t hz);
    int32_t Frequency() const { return Freq.load(); }

    // Play cursor: the byte being heard. Write cursor: the byte up to which the
    // device thread has already read the ring (writing before it is too late).
    bool GetCurrentPosition(int32_t* playCursor, int32_t* writeCursor) const;
    // The play cursor in frames, counted on across the ring's wraps from the
    // position last set (SetCurrentPosition; 0 at creation).
    int64_t PlayedFrames() const { return Played.load(); }
    // Moves the play position to the frame holding offset; a playing buffer
    // goes on from there. Not from a callback.
    bool SetCurrentPosition(int32_t offset);

    // Byte offsets 0..Bytes-1, or NotifyOffsetStop. Only while stopped, and
    // not from a callback. Each offset fires its flag (see TakeNotification)
    // and the callback when the play cursor reaches it.
    bool SetNotificationPositions(const std::vector<int32_t>& offsets, NotifyCallback callback = {});
    // Reads and clears the flag of one notification.
    bool TakeNotification(int32_t index);

    std::string LastError() const;

private:
    PlayBuffer(AudioDevice& device, const PcmFormat& format, int32_t bytes);
    bool OnDeviceThread() const;
    bool StopThread(bool notify);
    void SetError(const std::string& text);
    // The device thread: cursors, notifications, then the next period copied
    // or resampled, until play stops; then where the next start goes on from.
    void DeviceThreadMain(int64_t startFrame, double firedByte);
    struct Run;   // what the device thread keeps while it plays
    // Where the device has got to: the play cursor, the end of a play once,
    // the write cursor. True once a play once has reached its end.
    bool TrackCursors(Run& r);
    // The notifications the play cursor has passed; false when a callback
    // stopped the buffer.
    bool Notify(Run& r);
    // The next n device frames into r.Out: copied straight at the device
    // rate, resampled otherwise. False when the resampler cannot start.
    bool Render(Run& r, int32_t n);
    void Copy(Run& r, int32_t n);
    bool Resample(Run& r, int32_t n, int32_t freq);
    // Where play goes on from next time, and the stop notification.
    void Finish(const Run& r, bool ownerStop);
    // The frame of the ring an unwrapped source position lies in.
    int64_t RingFrameOf(double u) const;
    // Source frames from unwrapped position u, as device stereo; zeros from endU on.
    void Fetch(int64_t u, int32_t frames, int64_t endU, int16_t* out) const;
    // Fires every notification in [fromByte, toByte) of the unwrapped cursor;
    // false (with *stopByte) when a callback stopped the buffer.
    bool FireBetween(double fromByte, double toByte, double* stopByte);
    void FireStop();
    // Publishes the play cursor at source position u of the device thread.
    void PublishPlayCursor(double u);

    AudioDevice& Device;
    const PcmFormat Fmt;
    const int32_t Block;
    const int32_t Size;
    const int32_t RingFrames;

    mutable std::mutex RingM;
    std::vector<uint8_t> Ring;          // guarded by RingM
    std::vector<uint8_t> LockScratch;
    int32_t LockOffset = 0, LockLen1 = 0, LockLen2 = 0;
    bool Locked = false;                // guarded by RingM

    // Set only while no device thread runs.
    std::vector<int32_t> NotifyOffsets;
    std::vector<size_t> NotifyOrder;
    NotifyCallback Callback;
    std::unique_ptr<std::atomic<bool>[]> NotifyFlags;

    std::atomic<int32_t> Freq;
    std::atomic<bool> Looping{false};
    std::atomic<bool> Playing{false};
    std::atomic<bool> StopRequested{false};
    std::atomic<bool> NotifyOnStop{true};
    std::atomic<int64_t> PositionFrame{0};   // where play goes on from
    // Whole passes of the ring since the position was last set; written by the
    // device thread as it ends, by the owner only while no thread runs.
    int64_t PassBase = 0;
    // Ring byte up to which notifications have fired there, or -1; written by
    // the device thread as it ends, read by the owner after the join.
    double ResumeFiredByte = -1;
    std::atomic<int32_t> PlayCursor{0};
    std::atomic<int32_t> WriteCursor{0};
    std::atomic<int64_t> Played{0};

    std::thread Thread;
    std::atomic<std::thread::id> DeviceThreadId{};
    std::mutex StreamM;
    std::unique_ptr<IAudioOutputStream> Stream;   // guarded by StreamM
    mutable std::mutex ErrorM;
    std::string Error;
};

} // namespace zv
