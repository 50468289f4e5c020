#pragma once
// The capture buffer: the play buffer's ring in the other direction. The device
// thread writes what it captures into the ring; the caller locks and reads
// behind the capture cursor, and notification positions fire as the capture
// cursor reaches them. Each half holds whole frames at every rate. Only the
// shape is fixed here; the recording side builds it.
#include "platform/audio/PlayBuffer.h"
#include <cstdint>
#include <vector>

namespace zv {

class CaptureBuffer {
public:
    virtual ~CaptureBuffer() = default;
    virtual const PcmFormat& Format() const = 0;
    virtual int32_t Bytes() const = 0;
    virtual bool Lock(int32_t offset, int32_t bytes, LockedRegions& out) = 0;
    virtual bool Unlock(const LockedRegions& regions) = 0;
    // Capturing goes on round the ring when looping, else stops at its end.
    virtual bool Start(bool looping) = 0;
    virtual bool Stop() = 0;
    virtual bool IsCapturing() const = 0;
    // Capture cursor: up to where the device has delivered; read cursor: up to
    // where the data is safe to read.
    virtual bool GetCurrentPosition(int32_t* captureCursor, int32_t* readCursor) const = 0;
    virtual bool SetNotificationPositions(const std::vector<int32_t>& offsets, NotifyCallback callback) = 0;
    virtual bool TakeNotification(int32_t index) = 0;
};

} // namespace zv
