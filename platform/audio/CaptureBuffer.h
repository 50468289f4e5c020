#pragma once
// The capture buffer: the play buffer's ring in the other direction, in the
// manner of a DirectSound capture buffer. A device thread reads the input
// stream into the ring at the capture cursor; the caller locks and reads
// behind it, and notification positions fire as the capture cursor reaches
// them: offset 0 when capture starts and at every wrap, any other offset when
// the bytes before it have been captured, NotifyOffsetStop when it stops.
// Each half of the ring holds whole frames at every rate (the size asked for
// is rounded down to that).
//
// The owner calls from one thread; the device outlives its buffers.
// Callbacks run on the device thread, one at a time and in the order the
// offsets are reached; they may Lock/Unlock, read the cursors and take the
// flags, and may block briefly (the device keeps what arrives meanwhile), but
// must not call Start or Stop or touch any window.
#include "platform/audio/PlayBuffer.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zv {

class CaptureBuffer {
public:
    virtual ~CaptureBuffer() = default;
    virtual const PcmFormat& Format() const = 0;
    virtual int32_t Bytes() const = 0;
    // Copies bytes from offset (0 <= offset < Bytes, 0 < bytes <= Bytes) out
    // of the ring, split where it wraps. One lock at a time.
    virtual bool Lock(int32_t offset, int32_t bytes, LockedRegions& out) = 0;
    virtual bool Unlock(const LockedRegions& regions) = 0;
    // Starts capturing at the start of the ring: round the ring when looping,
    // else up to its end. False when the input cannot be opened (LastError).
    virtual bool Start(bool looping) = 0;
    virtual bool Stop() = 0;
    virtual bool IsCapturing() const = 0;
    // Capture cursor: up to where the device has delivered; read cursor: up to
    // where the data is safe to read (the same here).
    virtual bool GetCurrentPosition(int32_t* captureCursor, int32_t* readCursor) const = 0;
    // Byte offsets 0..Bytes-1 or NotifyOffsetStop; only while stopped.
    virtual bool SetNotificationPositions(const std::vector<int32_t>& offsets, NotifyCallback callback) = 0;
    // Reads and clears the flag of one notification.
    virtual bool TakeNotification(int32_t index) = 0;
    virtual std::string LastError() const = 0;
};

// A capture buffer of 16-bit PCM, one or two channels, at a rate of
// MinFormatRate..MaxFormatRate on device; nullptr (reason in *error) for
// another format, or a size that leaves less than a frame per half or is
// larger than MaxPlayBufferBytes.
std::unique_ptr<CaptureBuffer> CreateCaptureBuffer(AudioDevice& device, const PcmFormat& format, int32_t bytes,
                                                   std::string* error = nullptr);

} // namespace zv
