#pragma once
// Dynamic compression / expansion of one channel: every sample is scaled so
// that the mean magnitude of the window around it moves to a target level;
// windows below the cut-off level pass unchanged.
#include <cstdint>
#include <memory>
#include <vector>

namespace zv {

class BlockCarrBuffClass;

// Result: a new buffer of the source's length.
void DynamicCompressBuffer(BlockCarrBuffClass& source, int32_t rate, int32_t bits, float samplingDuration,
                           int32_t targetVolume, int32_t cutOffVolume, std::unique_ptr<BlockCarrBuffClass>& result,
                           float share);

// Level of a volume in percent: volume / 100 * (FS / 2) * 0.75, rounded.
int32_t DynamicLevel(int32_t volumePercent, int32_t bits);

// Both channels at once; share is the whole call's part of the bar.
void DynamicCompressBuffer(BlockCarrBuffClass& left, BlockCarrBuffClass& right, int32_t rate, int32_t bits,
                           float samplingDuration, int32_t targetVolume, int32_t cutOffVolume,
                           std::unique_ptr<BlockCarrBuffClass>& resultLeft,
                           std::unique_ptr<BlockCarrBuffClass>& resultRight, float share);

// The sample loop over an array, fed in pieces of 'piece' samples, with a
// window of 'window' samples (at most its length; 0: the audio passes). A
// window level of 0 leaves its sample as it is.
std::vector<int16_t> DynamicCompressSamples(const std::vector<int16_t>& x, int32_t window, int32_t target,
                                            int32_t cutOff, int32_t bits, int32_t piece);

} // namespace zv
