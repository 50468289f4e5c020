#pragma once
// The waveIn queue over the device layer: headers are filled in the order
// they were added, each marked done (BytesRecorded set) when full, with the
// completion callback on the device thread. Stop ends capture and returns the
// header being filled with what it holds; the empty ones stay queued. Reset
// stops and returns every queued header, and sets the position back to 0.
// Frames that arrive while no header is queued (the owner is late) are kept,
// up to HeldSecondsMax, and go into the next headers first, as a sound card's
// own buffer keeps them: a busy owner loses nothing.
//
// The owner calls from one thread; headers stay valid until they are done or
// the queue is gone. 8-bit capture is unsigned (128 is silence); a mono
// queue takes the device's left channel.
#include "platform/audio/WaveQueue.h"
#include <string>

namespace zv {

inline constexpr int32_t HeldSecondsMax = 5;

// nullptr (reason in *error) for a format outside 8/16 bits, 1/2 channels and
// the accepted rates.
std::unique_ptr<WaveInQueue> OpenWaveIn(AudioDevice& device, const PcmFormat& format, WaveDoneCallback onDone,
                                        std::string* error);

} // namespace zv
