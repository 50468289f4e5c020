/*
 * Measures band levels of a short block by walking the bands from highest to lowest. Each band
 * splits the current input with a BandSplitter into low and high parts, adds the mean absolute
 * high part over a central stretch into Levels[b], and passes the low part on as the next band's
 * input. A band whose half window is not below the sample count instead takes the mean of the
 * whole remaining input, but only after an earlier band has set haveLow.
 */
#include "dsp/FrequencyBandAnalysis.h"
#include "dsp/FilterBands.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include <cstdlib>

namespace zv {

LongList BandEdgeCache;

namespace {

int32_t MeanRounded(int64_t sum, int64_t count) {
    return CLngClamp(static_cast<double>(sum) / static_cast<double>(count));
}

} // namespace

void FrequencyBandAnalysis(const std::vector<int16_t>& Samples, int32_t BandCount, int32_t Rate, int32_t Bits,
                           std::vector<int32_t>& Levels) {
    if (BandCount < 1) return;
    if (Levels.size() <= static_cast<size_t>(BandCount)) RaiseVbError(vbErrSubscript);
    if (BandEdgeCache.Count() != BandCount) BandEdgeCache = BandEdges(BandCount);
    if (Samples.size() < 2) return;
    const int32_t n = static_cast<int32_t>(Samples.size() - 1);

    std::vector<int32_t> input(Samples.begin() + 1, Samples.end());
    BandSplitter::Output part;
    bool haveLow = false;   // 'input' holds the last handled band's low part

    for (int32_t b = BandCount; b >= 1; --b) {
        const int32_t w = BandHalfWindow(Rate, BandEdgeCache[b]);
        int32_t& level = Levels[static_cast<size_t>(b)];
        if (n > w) {
            haveLow = true;
            if (w <= 0) continue;   // the low part is the input itself
            part.Clear();
            BandSplitter(w, n).Push(input.data(), n, part);
            const std::vector<int32_t>& high = part.High;

            // Stretch of k = 2w samples, at least 10 and at most n, centred: n = 100, w = 3 gives
            // k = 10, s = 45, e = 55.
            int32_t k = 2 * w;
            if (k < 10) k = 10;
            if (k > n) k = n;
            int32_t s = CLng((n - k) / 2.0), e = CLng((n + k) / 2.0);
            if (s < 1) s = 1;
            if (e > n) e = n;
            // The prior level is summed in before dividing, so it is scaled down by the count too.
            int64_t total = level;
            for (int32_t i = s; i <= e; ++i) total += std::llabs(high[static_cast<size_t>(i - 1)]);
            level = MeanRounded(total, static_cast<int64_t>(e) - s + 1);
            // Swapping hands the low part on without a copy; the old input left in part.Low is
            // cleared on the next band.
            input.swap(part.Low);
        } else if (haveLow) {
            int64_t total = level;
            for (int32_t v : input) total += std::llabs(v);
            level = MeanRounded(total, n);
        }
    }
}

} // namespace zv
