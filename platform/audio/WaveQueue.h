#pragma once
// The waveOut and waveIn shapes: headers queued in order, each played (or
// filled) whole, then marked done, with the completion callback delivered on a
// device thread. Only the shape is fixed here; the engines that need it build it.
#include "platform/audio/PlayBuffer.h"
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace zv {

struct WaveHeader {
    uint8_t* Data = nullptr;
    int32_t BufferLength = 0;    // bytes
    int32_t BytesRecorded = 0;   // waveIn: bytes filled
    std::atomic<bool> Done{false};
    intptr_t User = 0;
};

// Called on the device thread when a header is done; it must not block.
using WaveDoneCallback = std::function<void(WaveHeader& header)>;

class WaveOutQueue {
public:
    virtual ~WaveOutQueue() = default;
    virtual const PcmFormat& Format() const = 0;
    virtual bool Write(WaveHeader& header) = 0;   // queues; Done is cleared
    virtual bool Pause() = 0;
    virtual bool Restart() = 0;
    virtual bool Reset() = 0;                     // stops; every queued header is marked done
    virtual int64_t PositionBytes() const = 0;    // bytes played since open or reset
    virtual bool SetPlaybackRate(int32_t hz) = 0;
};

class WaveInQueue {
public:
    virtual ~WaveInQueue() = default;
    virtual const PcmFormat& Format() const = 0;
    virtual bool AddBuffer(WaveHeader& header) = 0;
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    virtual bool Reset() = 0;                     // the header being filled is returned with what it holds
    virtual int64_t PositionBytes() const = 0;
    virtual int64_t PositionSamples() const = 0;  // frames captured since open or the last reset
};

// Both shapes are opened on a device with a completion callback.
using WaveOutOpener = std::function<std::unique_ptr<WaveOutQueue>(AudioDevice&, const PcmFormat&, WaveDoneCallback)>;
using WaveInOpener = std::function<std::unique_ptr<WaveInQueue>(AudioDevice&, const PcmFormat&, WaveDoneCallback)>;

} // namespace zv
