/*
 * Reads and writes a BlockCarrBuffClass as ranges of 1-based sample positions, with reads outside
 * 1..WaveINos giving zeros, and maps stream positions onto a span of the progress bar. A progress
 * span runs from Start to Start + Share, reporting positions as fractions of a total.
 */
#include "dsp/SampleRuns.h"
#include "dsp/DspCommon.h"
#include "storage/BlockCarrBuffClass.h"
#include <algorithm>
#include <climits>
#include <cstring>

namespace zv {

namespace {

// Zeroes the parts of [From, From+Count) outside 1..Length and returns the
// inside part as [lo, hi] (lo > hi when empty).
void SplitOutside(int32_t From, int32_t Count, int32_t Length, int16_t* Out, int64_t& lo, int64_t& hi) {
    // Done in 64 bits so From + Count - 1 cannot overflow; e.g. From = -2, Count = 5, Length = 10
    // gives lo = 1, hi = 2 and zeroes Out[0..2].
    const int64_t first = From, last = static_cast<int64_t>(From) + Count - 1;
    lo = std::max<int64_t>(first, 1);
    hi = std::min<int64_t>(last, Length);
    if (lo > hi) {
        std::memset(Out, 0, sizeof(int16_t) * static_cast<size_t>(Count));
        return;
    }
    if (lo > first) std::memset(Out, 0, sizeof(int16_t) * static_cast<size_t>(lo - first));
    if (hi < last) std::memset(Out + (hi - first + 1), 0, sizeof(int16_t) * static_cast<size_t>(last - hi));
}

} // namespace

int32_t CarrierSource::Length() const { return B.WaveINos; }

void CarrierSource::Read(int32_t From, int32_t Count, int16_t* Out) {
    int64_t lo, hi;
    SplitOutside(From, Count, B.WaveINos, Out, lo, hi);
    // Only the inside part is fetched, written at its offset lo - From within Out.
    if (lo <= hi)
        B.QuickBuffGet(static_cast<int32_t>(lo), Out + (lo - From), static_cast<int32_t>(hi - lo + 1));
}

void CarrierSink::Write(int32_t From, int32_t Count, const int16_t* In) {
    B.WriteRange(From, Count, In);
}

void ProgressSpan::At(double done, double total) const {
    Progress().CurrentProgress(static_cast<float>(static_cast<double>(Start) + static_cast<double>(Share) * done / total));
}

void ProgressSpan::AtMultiples(int64_t from, int64_t to, int32_t every, double total) const {
    // Rounds from up to a multiple of every; from = 100001 and every = 100000 give a first report
    // at 200000.
    for (int64_t m = (from + every - 1) / every * every; m <= to; m += every) At(static_cast<double>(m), total);
}

void ProgressSpan::End() const {
    Progress().CurrentProgress(static_cast<float>(static_cast<double>(Start) + static_cast<double>(Share)));
}

} // namespace zv
