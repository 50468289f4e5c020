#pragma once
// The sample arithmetic of the Transform, Generate and Format commands, apart
// from their windows: the channel-mix sources, the lap's two transitions, the
// modulation product, the mono merge, the offset of Move Up/Down, the noise
// walk, and the passes that run them over whole carriers: a value made of two
// carriers' samples at the same position (PairPass) and a carrier read back to
// front (ReversePass). Results go to a result file (storage/ResultFile.h), so a
// long selection takes no memory.
#include "dsp/DspCommon.h"
#include "dsp/SampleRuns.h"
#include "storage/BlockCarrBuffClass.h"
#include "storage/ResultFile.h"
#include <algorithm>
#include <cstdint>
#include <vector>

namespace zv {

class IRandom;

// ---- values ---------------------------------------------------------------------------

// The Channel Mix sources that compute: 2 average, 3 left + right, 4 left -
// right, 5 right - left (0, 1 and 6 are copies and silence).
int16_t ChannelMixValue(int32_t source, int32_t l, int32_t r, SampleLimits lim);
// Lap: sample i of n of the smooth (cross-fade) or simple (sum) transition
// of a into b, within -fs..fs.
int16_t LapValue(bool smooth, int64_t i, int64_t n, int32_t a, int32_t b, int32_t fs);
// Modulate: the sample x scaled by s / 15000, within the depth's limits.
// Inline, like the merge, so that the passes' loops over them vectorise.
inline int16_t ModulateValue(int32_t s, int32_t x, SampleLimits lim) {
    // 8-bit audio keeps its values in -128..127: -128 at a sine of -15000 gives 128.
    return ClipToLimits(RoundEvenSmall(s / 15000.0 * x), lim);
}
// Mono merge: (l + r) x 0.666, within the depth's limits.
inline int16_t MergeValue(int32_t l, int32_t r, SampleLimits lim) {
    return ClipToLimits(RoundEvenSmall((l + r) * 0.666), lim);
}
// Move Up/Down's offset for a percentage of the largest value.
int32_t MoveOffset(float percent, int32_t bits);
// Invert: -x, the smallest value becoming the largest.
inline int16_t InvertValue(int32_t x, SampleLimits lim) { return static_cast<int16_t>(std::min(-x, lim.Upper)); }

// ---- passes ---------------------------------------------------------------------------

// out = f(i, a(i), b(i)) for i = 1..n, the bar at every multiple of 'every'
// within span. Positions past a carrier's end read 0; b may be a.
template <class F>
void PairPass(BlockCarrBuffClass& a, BlockCarrBuffClass& b, int32_t n, int32_t bits, F f, BlockCarrBuffClass& out,
              const ProgressSpan& span, int32_t every) {
    ResultFile file(1, bits == 8 ? 8 : 16);
    file.Reserve(n);
    std::vector<int16_t> x(SampleRunLength), y(SampleRunLength), o(SampleRunLength);
    // Two carriers that reach n are read together: both channels of an
    // interleaved file in one read.
    BlockCarrBuffClass* both[2] = {&a, &b};
    int16_t* to[2] = {x.data(), y.data()};
    const bool together = &a != &b && a.WaveINos >= n && b.WaveINos >= n;
    for (int64_t from = 1; from <= n; from += SampleRunLength) {
        const auto count = static_cast<int32_t>(std::min<int64_t>(SampleRunLength, n - from + 1));
        if (together) {
            ReadRanges(both, 2, static_cast<int32_t>(from), count, to);
        } else {
            a.ReadRange(static_cast<int32_t>(from), count, x.data());
            b.ReadRange(static_cast<int32_t>(from), count, y.data());
        }
        for (int32_t k = 0; k < count; ++k) o[static_cast<size_t>(k)] = f(from + k, x[static_cast<size_t>(k)], y[static_cast<size_t>(k)]);
        file.Append(0, o.data(), count);
        span.AtMultiples(from, from + count - 1, every, n);
    }
    file.Finish(out, nullptr);
}

// out = in back to front, the bar as PairPass moves it.
void ReversePass(BlockCarrBuffClass& in, int32_t bits, BlockCarrBuffClass& out, const ProgressSpan& span, int32_t every);
// The same for one or two channels of one length at once (out[c] from in[c]),
// read together and written as one result.
void ReversePass(BlockCarrBuffClass* const* in, int count, int32_t bits, BlockCarrBuffClass* const* out,
                 const ProgressSpan& span, int32_t every);

// The noise walk within low..high, each step uniform in -high..high from
// the generator, a run at a time.
class NoiseWalker {
public:
    NoiseWalker(int32_t high, int32_t low, IRandom& rng) : High(high), Low(low), Rng(rng) {}
    // The walk's next 'count' samples.
    void Next(int16_t* o, int32_t count);

private:
    int32_t High, Low, V = 0;
    IRandom& Rng;
    std::vector<int32_t> Whole;
    std::vector<uint8_t> Up, Half;
};

// The noise walk of n samples within -high..high (low = -high), each step
// uniform in -high..high from the generator; the bar at every multiple of
// 'every' within span.
void NoiseWalk(int32_t n, int32_t high, int32_t low, int32_t bits, IRandom& rng, BlockCarrBuffClass& out,
               const ProgressSpan& span, int32_t every);
// The noise walk of n samples through the equalizer's bands at 'levels'
// (FilterBands of the walk), made as one stream: the walk's next run is made
// on another thread while the bands take the last one, and the walk is never
// stored. The bar at every multiple of 'every' of the samples made.
void FilteredNoiseWalk(int32_t n, int32_t high, int32_t low, int32_t rate, int32_t bits, const LongList& levels,
                       IRandom& rng, BlockCarrBuffClass& out, const ProgressSpan& span, int32_t every);

// A copy of the buffer's blocks in another buffer (no sample pass).
void CopyBlocks(const BlockCarrBuffClass& from, BlockCarrBuffClass& to);

} // namespace zv
