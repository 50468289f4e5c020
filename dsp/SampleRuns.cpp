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

void SpanSource::Read(int32_t From, int32_t Count, int16_t* Out) {
    int64_t lo, hi;
    SplitOutside(From, Count, Length(), Out, lo, hi);
    if (lo <= hi)
        std::memcpy(Out + (lo - From), S.data() + (lo - 1), sizeof(int16_t) * static_cast<size_t>(hi - lo + 1));
}

void VectorSink::Write(int32_t From, int32_t Count, const int16_t* In) {
    if (From < 1 || Count <= 0) return;
    const size_t end = static_cast<size_t>(From - 1) + static_cast<size_t>(Count);
    if (V.size() < end) V.resize(end, 0);
    std::memcpy(V.data() + (From - 1), In, sizeof(int16_t) * static_cast<size_t>(Count));
}

int32_t CarrierSource::Length() const { return B.WaveINos; }

void CarrierSource::Read(int32_t From, int32_t Count, int16_t* Out) {
    int64_t lo, hi;
    SplitOutside(From, Count, B.WaveINos, Out, lo, hi);
    if (lo <= hi)
        B.QuickBuffGet(static_cast<int32_t>(lo), Out + (lo - From), static_cast<int32_t>(hi - lo + 1));
}

void CarrierSink::Write(int32_t From, int32_t Count, const int16_t* In) {
    B.WriteRange(From, Count, In);
}

void RunReader::Refill() {
    if (Pos > INT32_MAX)
        std::fill(Buf.begin(), Buf.end(), int16_t{0});
    else
        Src.Read(static_cast<int32_t>(Pos), SampleRunLength, Buf.data());
    Pos += SampleRunLength;
    At = 0;
    Have = SampleRunLength;
}

void RunWriter::Put(const int16_t* v, int32_t n) {
    while (n > 0) {
        const int32_t room = SampleRunLength - static_cast<int32_t>(Buf.size());
        const int32_t take = std::min(room, n);
        Buf.insert(Buf.end(), v, v + take);
        v += take;
        n -= take;
        if (static_cast<int32_t>(Buf.size()) == SampleRunLength) Flush();
    }
}

void RunWriter::Flush() {
    if (Buf.empty()) return;
    if (Pos <= INT32_MAX) Dst.Write(static_cast<int32_t>(Pos), static_cast<int32_t>(Buf.size()), Buf.data());
    Pos += static_cast<int32_t>(Buf.size());
    Buf.clear();
}

void ProgressSpan::At(double done, double total) const {
    Progress().SetCurrentProgress(static_cast<float>(static_cast<double>(Start) + static_cast<double>(Share) * done / total));
}

void ProgressSpan::AtMultiples(int64_t from, int64_t to, int32_t every, double total) const {
    for (int64_t m = (from + every - 1) / every * every; m <= to; m += every) At(static_cast<double>(m), total);
}

void ProgressSpan::End() const {
    Progress().SetCurrentProgress(static_cast<float>(static_cast<double>(Start) + static_cast<double>(Share)));
}

} // namespace zv
