#pragma once
// The waveOut queue over the device layer. One device thread per open queue
// takes the headers in the order they were written, converts them to the
// device's stereo rate and marks each done once the device has really played
// its last frame; the completion callback runs on that thread. The thread
// holds a device stream only while it has something to play, so a paused or
// drained queue leaves the device (and a simulated clock) alone. Write and
// Restart return once the thread holds a stream for what is queued (or has
// found that nothing can play), so a simulated clock moved next plays it.
#include "platform/audio/WaveQueue.h"
#include <string>

namespace zv {

// nullptr (reason in *error) for a format outside 8/16 bits, 1/2 channels and
// the accepted rates, or a device that cannot be opened.
std::unique_ptr<WaveOutQueue> OpenWaveOut(AudioDevice& device, const PcmFormat& format, WaveDoneCallback onDone,
                                          std::string* error);
// The WaveOutOpener shape.
std::unique_ptr<WaveOutQueue> OpenWaveOutQueue(AudioDevice& device, const PcmFormat& format, WaveDoneCallback onDone);

} // namespace zv
