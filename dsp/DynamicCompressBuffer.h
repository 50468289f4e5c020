#pragma once
// Dynamic compression / expansion of one channel: every sample is scaled so
// that the mean magnitude of the window around it moves to a target level;
// windows below the cut-off level pass unchanged.
#include <cstdint>
#include <memory>

namespace zv {

class BlockCarrBuffClass;
class SampleSource;
class SampleSink;
struct ProgressSpan;

// Result: a new buffer of the source's length.
void DynamicCompressBuffer(BlockCarrBuffClass& source, int32_t rate, int32_t bits, float samplingDuration,
                           int32_t targetVolume, int32_t cutOffVolume, std::unique_ptr<BlockCarrBuffClass>& result,
                           float share);

// Level of a volume in percent: volume / 100 * (FS / 2) * 0.75, rounded.
int32_t DynamicLevel(int32_t volumePercent, int32_t bits);

// The sample loop over src (length N) into dst positions 1..N, with a window
// of 'window' samples (at most N). A window level of 0 leaves its sample as it is.
void DynamicCompressRun(SampleSource& src, SampleSink& dst, int32_t window, int32_t target, int32_t cutOff,
                        int32_t bits, const ProgressSpan& prog);

} // namespace zv
