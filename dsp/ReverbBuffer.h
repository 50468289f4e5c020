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
class SampleSource;
class SampleSink;
struct ProgressSpan;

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

// The filter over src (length N) into dst positions 1..N; needs at least one tap.
void ReverbRun(SampleSource& src, SampleSink& dst, const ReverbTaps& taps, int32_t bits, const ProgressSpan& prog);

} // namespace zv
