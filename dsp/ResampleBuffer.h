#pragma once
// Resampling of one channel: the input read at a fractional position advancing
// 100 / P input samples per output sample, values taken from a cubic Bezier
// curve between neighbouring samples. P may move linearly from a start to an
// end percentage across the input.
#include "storage/BlockCarrBuffClass.h"
#include <array>
#include <cstdint>
#include <memory>

namespace zv {

class ChannelStream;

// Bernstein weights W0..W3 at u = k / 100, k = 0..100.
struct BezierWeights {
    std::array<double, 101> W0, W1, W2, W3;
};
const BezierWeights& ResampleWeights();

// Output the given start and end percentages give for an input of n samples,
// computed without storage (the arithmetic core of ResampleBuffer over a plain
// array; lo/hi are the clipping limits).
void ResampleSamples(const int16_t* x, int32_t n, double startPercent, double endPercent, int32_t lo, int32_t hi,
                     std::vector<int16_t>& out);

// The resampler of an input of n samples (n >= 3) as a stream, for a routine
// that hands its output straight to a further step: the samples
// ResampleBuffer gives; the same checks of the percentages.
std::unique_ptr<ChannelStream> ResampleStreamOf(int32_t n, int32_t bits, double startPercent, double endPercent);

void ResampleBuffer(BlockCarrBuffClass& InBuf, int32_t Bits, double StartPercent, double EndPercent,
                    BlockCarrBuffClass& OutBuf, float Share);
// Both channels at once; Share is the whole call's part of the bar.
void ResampleBuffer(BlockCarrBuffClass& InLeft, BlockCarrBuffClass& InRight, int32_t Bits, double StartPercent,
                    double EndPercent, BlockCarrBuffClass& OutLeft, BlockCarrBuffClass& OutRight, float Share);

} // namespace zv
