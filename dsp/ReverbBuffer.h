#pragma once
// Reverb of one channel: the input plus many small feed-forward echoes of it,
// one tap placed at random inside each interval of a fixed spacing over the
// reverb duration, with gains falling from about 0.1 to 0 along a quarter sine.
#include <cstdint>
#include <memory>
#include <vector>

namespace zv {

class BlockCarrBuffClass;
class IRandom;

// Result: a new buffer of the source's length holding the input and its taps.
// With no taps (a short duration at a low density) it is a copy of the input.
void ReverbBuffer(BlockCarrBuffClass& source, int32_t rate, int32_t bits, float duration, int32_t density,
                  std::unique_ptr<BlockCarrBuffClass>& result, float share);

struct ReverbTaps {
    int32_t Spacing = 0;            // s, samples
    int32_t Length = 0;             // M, samples
    std::vector<int32_t> Offset;    // 1..T (element 0 unused)
    std::vector<float> Gain;        // 1..T
    int32_t Count() const { return static_cast<int32_t>(Offset.size()) - 1; }
};

// Spacing, length and the tap tables; draws one random number per tap.
// Raises Overflow (6) when the taps would reach beyond 32-bit positions.
ReverbTaps ReverbTapsMake(int32_t rate, float duration, int32_t density, IRandom& rnd);

// Both channels at once, each with taps of its own; share is the whole call's
// part of the bar.
void ReverbBuffer(BlockCarrBuffClass& left, BlockCarrBuffClass& right, int32_t rate, int32_t bits, float duration,
                  int32_t density, std::unique_ptr<BlockCarrBuffClass>& resultLeft,
                  std::unique_ptr<BlockCarrBuffClass>& resultRight, float share);

// The filter of one channel over an array, fed in pieces of 'piece' samples;
// needs at least one tap.
std::vector<int16_t> ReverbSamples(const std::vector<int16_t>& x, const ReverbTaps& taps, int32_t bits, int32_t piece);

} // namespace zv
