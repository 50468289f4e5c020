#pragma once
// Decoding a compressed RIFF WAVE file into a 16-bit PCM WAVE file over the
// codec registry: the work of the decoder library's worker thread, which the
// fuzz target of the WAVE reader runs in its own thread.
#include <atomic>
#include <cstdint>
#include <string>

namespace zv {

// Decodes 'source' into 'dest' (a canonical header with an 18-byte format
// chunk, then the samples). 'percent' rises from 0 to 99 as the data goes
// through; 'stop' set gives up at the next block. "" when done, else why not.
std::string DecodeWaveFile(const std::string& source, const std::string& dest, std::atomic<int32_t>& percent,
                           const std::atomic<bool>& stop);

} // namespace zv
