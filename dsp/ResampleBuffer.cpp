#include "dsp/ResampleBuffer.h"
#include "dsp/DspCommon.h"
#include "dsp/SampleRuns.h"
#include "platform/VbError.h"
#include "storage/WoroFileBlockMod.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace zv {

const BezierWeights& ResampleWeights() {
    static const BezierWeights table = [] {
        BezierWeights w{};
        for (int k = 0; k <= 100; ++k) {
            const double t = (100 - k) / 100.0;
            w.W0[k] = t * t * t;
            w.W1[k] = 3 * t * t * (1 - t);
            w.W2[k] = 3 * t * (1 - t) * (1 - t);
            w.W3[k] = (1 - t) * (1 - t) * (1 - t);
        }
        return w;
    }();
    return table;
}

namespace {

constexpr int64_t MaxLong = std::numeric_limits<int32_t>::max();

// The whole walk over the segments; 'x' gives input samples by position (the
// walk clamps positions to 1..n), 'out' takes the output samples in order and
// 'mark' is told every segment number m (multiple of 10000) the progress bar
// is set at.
template <class Input, class Output, class Mark>
void ResampleWalk(Input& x, int32_t n, double startPercent, double endPercent, int32_t lo, int32_t hi, Output& out,
                  Mark mark) {
    const BezierWeights& wt = ResampleWeights();
    const double rStart = 1.0 / (startPercent / 100.0);
    const double rEnd = 1.0 / (endPercent / 100.0);
    const double slope = (rEnd - rStart) / n;
    double pos = 1.0;

    auto segment = [&](int64_t i) {
        const double r = rStart + slope * static_cast<double>(i);
        const double a = x.At(std::max<int64_t>(i - 1, 1));
        const double b = x.At(i);
        const double c = x.At(i + 1);
        const double e = x.At(std::min<int64_t>(i + 2, n));
        const double c1 = b + (c - a) / 5.0;
        const double c2 = c + (b - e) / 5.0;
        const double upTo = static_cast<double>(i + 1);
        do {
            const double kd = RoundEvenFast((pos - static_cast<double>(i)) * 100.0);
            const int k = kd < 0 ? 0 : (kd > 100 ? 100 : static_cast<int>(kd));
            const double y = RoundEvenFast(b * wt.W0[k] + c1 * wt.W1[k] + c2 * wt.W2[k] + c * wt.W3[k]);
            out.Put(static_cast<int16_t>(y < lo ? lo : (y > hi ? hi : y)));
            pos += r;
        } while (pos <= upTo);
    };

    int64_t i = 1;
    while (i <= n - 2) {
        segment(i);
        int64_t next = i + 1;
        if (pos > static_cast<double>(i + 2)) next = pos < 4e18 ? static_cast<int64_t>(std::floor(pos)) : static_cast<int64_t>(4e18);
        const int64_t m = next - 1;
        if (m % 10000 == 0) mark(m);
        i = next;
    }
    if (pos <= n) segment(n - 1);
}

void CheckPercentages(double startPercent, double endPercent, int32_t n) {
    if (startPercent == 0 || endPercent == 0) RaiseVbError(vbErrDivByZero);
    // A negative or undefined step would walk backwards for ever.
    if (!(startPercent > 0) || !(endPercent > 0) || !std::isfinite(startPercent) || !std::isfinite(endPercent))
        RaiseVbError(vbErrInvalidCall);
    // The step never exceeds the larger step, so the output is at least this
    // long: refuse it at once when that already passes the 32-bit limit.
    const double least = (static_cast<double>(n) - 1.0) * std::min(startPercent, endPercent) / 100.0 + 1.0;
    if (least > static_cast<double>(MaxLong)) RaiseVbError(vbErrOverflow);
}

struct ArrayInput {
    const int16_t* X;
    int32_t At(int64_t j) const { return X[j - 1]; }
};

struct VectorOutput {
    std::vector<int16_t>& V;
    void Put(int16_t v) { V.push_back(v); }
};

// Input positions read from a carrier a run at a time; the walk only moves
// forwards, a few samples back at most.
class CarrierWindow {
public:
    CarrierWindow(BlockCarrBuffClass& b) : Src(b), N(b.WaveINos), Buf(static_cast<size_t>(SampleRunLength)) {}
    int32_t At(int64_t j) {
        const uint64_t d = static_cast<uint64_t>(j - Base);
        if (d < static_cast<uint64_t>(Have)) return Buf[d];
        Base = std::max<int64_t>(1, j - 3);
        Have = static_cast<int32_t>(std::min<int64_t>(SampleRunLength, N - Base + 1));
        Src.Read(static_cast<int32_t>(Base), Have, Buf.data());
        return Buf[static_cast<size_t>(j - Base)];
    }
private:
    CarrierSource Src;
    int32_t N;
    std::vector<int16_t> Buf;
    int64_t Base = 1;
    int32_t Have = 0;
};

// The output carrier grows by one storage block at a time and is written in runs.
class GrowingOutput {
public:
    GrowingOutput(BlockCarrBuffClass& out, int32_t step) : Out(out), Step(step), Capacity(step) {
        Out.ReDimSize(step);
        Pending.reserve(static_cast<size_t>(SampleRunLength));
    }
    void Put(int16_t v) {
        if (Next > MaxLong) {
            Flush();
            RaiseVbError(vbErrOverflow);
        }
        if (Next > Capacity) {
            Flush();
            Capacity = std::min<int64_t>(Capacity + Step, MaxLong);
            Out.ReDimSize(static_cast<int32_t>(Capacity));
        }
        Pending.push_back(v);
        ++Next;
        if (static_cast<int32_t>(Pending.size()) == SampleRunLength) Flush();
    }
    void Flush() {
        if (Pending.empty()) return;
        Out.WriteRange(static_cast<int32_t>(PendingStart), static_cast<int32_t>(Pending.size()), Pending.data());
        PendingStart += static_cast<int64_t>(Pending.size());
        Pending.clear();
    }
    int64_t Produced() const { return Next - 1; }
private:
    BlockCarrBuffClass& Out;
    int64_t Step;
    int64_t Capacity;
    int64_t Next = 1;
    int64_t PendingStart = 1;
    std::vector<int16_t> Pending;
};

void ClipLimits(int32_t bits, int32_t& lo, int32_t& hi) {
    lo = bits == 8 ? -128 : -32768;
    hi = bits == 8 ? 127 : 32767;
}

} // namespace

void ResampleSamples(const int16_t* x, int32_t n, double startPercent, double endPercent, int32_t lo, int32_t hi,
                     std::vector<int16_t>& out) {
    out.clear();
    if (n < 3) {
        out.assign(x, x + std::max(n, 0));
        return;
    }
    CheckPercentages(startPercent, endPercent, n);
    ArrayInput in{x};
    VectorOutput o{out};
    ResampleWalk(in, n, startPercent, endPercent, lo, hi, o, [](int64_t) {});
}

void ResampleBuffer(BlockCarrBuffClass& InBuf, int32_t Bits, double StartPercent, double EndPercent,
                    BlockCarrBuffClass& OutBuf, float Share) {
    const ProgressAccess bar = Progress();
    const float base = bar.CurrentProgress();
    InputApartFromResult apart(InBuf, OutBuf);
    if (apart.CopyWhenShorterThan(3)) return;
    BlockCarrBuffClass& input = apart.Input;
    const int32_t n = input.WaveINos;
    CheckPercentages(StartPercent, EndPercent, n);
    int32_t lo, hi;
    ClipLimits(Bits, lo, hi);

    CarrierWindow in(input);
    GrowingOutput out(OutBuf, StoreBlockLength());
    ResampleWalk(in, n, StartPercent, EndPercent, lo, hi, out, [&](int64_t m) {
        bar.SetCurrentProgress(static_cast<float>(base + static_cast<double>(Share) * static_cast<double>(m) / n));
    });
    out.Flush();
    OutBuf.ReDimSize(static_cast<int32_t>(out.Produced()));
}

} // namespace zv
