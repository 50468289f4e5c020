#include "dsp/ResampleBuffer.h"
#include "dsp/ChannelStreams.h"
#include "dsp/DspCommon.h"
#include "dsp/WorkerPool.h"
#include "dsp/SampleRuns.h"
#include "platform/VbError.h"
#include "storage/WoroFileBlockMod.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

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

// c1 = b + (c - a) / 5 and c2 = c + (b - e) / 5 for every segment of a batch.
inline __attribute__((always_inline)) void ControlPointLoop(const double* a, const double* b, const double* c,
                                                           const double* e, double* c1, double* c2, size_t m) {
    for (size_t s = 0; s < m; ++s) {
        c1[s] = b[s] + (c[s] - a[s]) / 5.0;
        c2[s] = c[s] + (b[s] - e[s]) / 5.0;
    }
}
__attribute__((target("avx2"))) void ControlPointsWide(const double* a, const double* b, const double* c,
                                                        const double* e, double* c1, double* c2, size_t m) {
    ControlPointLoop(a, b, c, e, c1, c2, m);
}
void ControlPoints(const double* a, const double* b, const double* c, const double* e, double* c1, double* c2, size_t m) {
    if (HaveAvx2()) ControlPointsWide(a, b, c, e, c1, c2, m);
    else ControlPointLoop(a, b, c, e, c1, c2, m);
}

// The walk over the segments as a stream: input positions come in order, and
// a segment is worked out once the four samples of its window are in (the
// first sample stands for x(0), the last for x(N + 1)). Segments that hold no
// read position are passed over; the last one, N - 1, comes once the input is
// complete. Every segment number m reached by a step that is a multiple of
// 10000 is marked for the bar.
//
// The walk itself (the read position, its step and the curve parameter of
// every output) runs first over a run's segments; the control points of the
// segments and then the output values follow in loops of their own, with the
// same operations in the same order, many segments at once on the pool.
// The segments of a walked batch, where each one's outputs begin (one more
// entry for the end), and every output's curve parameter. The arrays keep
// their size from batch to batch (Walked and Outs count what is in use), so
// growing them is the only filling.
struct WalkSet {
    std::vector<int64_t> Segs;
    std::vector<uint32_t> First;
    std::vector<uint8_t> K;
    size_t Walked = 0, Outs = 0;
    // Room for n outputs; a segment more, as a segment is noted before its
    // first output, and the end entry of First.
    void Room(size_t n) {
        if (K.size() >= n) return;
        const size_t cap = std::max(n, 2 * K.size());
        K.resize(cap);
        Segs.resize(cap + 1);
        First.resize(cap + 2);
    }
};

class ResampleStream : public ChannelStream {
public:
    ResampleStream(int32_t n, double startPercent, double endPercent, int32_t lo, int32_t hi)
        : N(n), Lo(lo), Hi(hi), RStart(1.0 / (startPercent / 100.0)),
          Slope((1.0 / (endPercent / 100.0) - 1.0 / (startPercent / 100.0)) / n), W(ResampleWeights()) {}

    void Feed(const int16_t* x, int32_t n, bool end, StreamOut& out) override {
        In.insert(In.end(), x, x + n);
        Received += n;
        std::vector<int16_t>& o = out.Samples[0];
        // Segments 1 .. N - 2 as far as their windows are in, in a tight loop,
        // a batch of at most a million outputs at a time; the last segment
        // once the input is complete.
        const int64_t lastWalked = std::min<int64_t>(N - 2, end ? N - 2 : Received - 2);
        constexpr size_t MaxBatch = size_t{1} << 20;
        // The walk of the next batch runs on this thread while the pool
        // works out the last one's outputs.
        int cur = 0;
        WalkNext(Sets[cur], lastWalked, MaxBatch, end, out.Marks);
        while (Sets[cur].Walked > 0) {
            WalkSet& w = Sets[cur];
            const size_t m = w.Walked;
            w.First[m] = static_cast<uint32_t>(w.Outs);
            const size_t at = o.size();
            o.resize(at + w.Outs);
            int16_t* y = o.data() + at;
            // Control points and outputs, many segments at once.
            constexpr size_t PerTask = 16384;
            TaskGroup group;
            for (size_t s0 = 0; s0 < m; s0 += PerTask)
                group.Run([this, &w, s0, m, y] { Segments(w, s0, std::min(m, s0 + PerTask), y); });
            cur ^= 1;
            WalkNext(Sets[cur], lastWalked, MaxBatch, end, out.Marks);
            group.Wait();
        }
        // What no later segment reads goes.
        const int64_t keepFrom = std::min<int64_t>(std::max<int64_t>(Next - 1, 1), std::max<int64_t>(N - 2, 1));
        const int64_t drop = std::min<int64_t>(keepFrom - Base, static_cast<int64_t>(In.size()));
        if (drop > 0) {
            In.erase(In.begin(), In.begin() + drop);
            Base += drop;
        }
    }

private:
    // Segments Next .. lastWalked as one batch of at most about 'limit'
    // outputs. The walk runs on locals and raw pointers into arrays sized
    // ahead: through the members, every byte stored to K would make the
    // compiler load the vectors' ends again.
    void WalkBatch(WalkSet& w, int64_t lastWalked, size_t limit, std::vector<int64_t>& marks) {
        size_t cap = std::max<size_t>(w.K.size(), 4096);
        w.Room(cap);
        uint8_t* k = w.K.data();
        int64_t* segs = w.Segs.data();
        uint32_t* first = w.First.data();
        size_t made = 0, walked = 0;
        int64_t i = Next;
        double pos = Pos;
        const double rStart = RStart, slope = Slope;
        // The next multiple of 10000 that a segment number may reach.
        int64_t mark = (std::max<int64_t>(i, 1) + 9999) / 10000 * 10000;
        while (i <= lastWalked && made < limit) {
            const double r = rStart + slope * static_cast<double>(i);
            const double upTo = static_cast<double>(i + 1);
            segs[walked] = i;
            first[walked] = static_cast<uint32_t>(made);
            ++walked;
            do {
                if (made == cap) {
                    cap *= 2;
                    w.Room(cap);
                    k = w.K.data();
                    segs = w.Segs.data();
                    first = w.First.data();
                }
                const double kd = RoundEvenSmall((pos - static_cast<double>(i)) * 100.0);
                k[made++] = static_cast<uint8_t>(kd < 0 ? 0 : (kd > 100 ? 100 : static_cast<int>(kd)));
                pos += r;
            } while (pos <= upTo);
            int64_t next = i + 1;
            if (pos > static_cast<double>(i + 2))   // pos is positive here: the cast is its floor
                next = pos < 4e18 ? static_cast<int64_t>(pos) : static_cast<int64_t>(4e18);
            if (next - 1 >= mark) {
                if (next - 1 == mark) marks.push_back(mark);
                mark = ((next - 1) / 10000 + 1) * 10000;
            }
            i = next;
        }
        w.Outs = made;
        w.Walked = walked;
        Next = i;
        Pos = pos;
        Made += static_cast<int64_t>(made);
        if (Made > MaxLong) RaiseVbError(vbErrOverflow);
    }

    // A batch, and the last segment once the input is complete.
    void WalkNext(WalkSet& w, int64_t lastWalked, size_t limit, bool end, std::vector<int64_t>& marks) {
        WalkBatch(w, lastWalked, limit, marks);
        if (end && !LastDone && Next > N - 2) {
            LastDone = true;
            if (Pos <= N) Walk(w, N - 1);
        }
    }

    double At(int64_t j) const { return In[static_cast<size_t>(std::clamp<int64_t>(j, 1, N) - Base)]; }

    // Segment i's outputs: the read position advances by the segment's step
    // until it passes i + 1; each output's curve parameter is noted.
    void Walk(WalkSet& w, int64_t i) {
        const double r = RStart + Slope * static_cast<double>(i);
        const double upTo = static_cast<double>(i + 1);
        w.Room(w.Walked + 1);
        w.Segs[w.Walked] = i;
        w.First[w.Walked++] = static_cast<uint32_t>(w.Outs);
        int64_t count = 0;
        do {
            const double kd = RoundEvenSmall((Pos - static_cast<double>(i)) * 100.0);
            w.Room(w.Outs + 1);
            w.K[w.Outs++] = static_cast<uint8_t>(kd < 0 ? 0 : (kd > 100 ? 100 : static_cast<int>(kd)));
            ++count;
            Pos += r;
        } while (Pos <= upTo);
        Made += count;
        if (Made > MaxLong) RaiseVbError(vbErrOverflow);
    }

    // Segments s0 .. s1 - 1 of those walked: their windows, control points
    // and outputs (into y, from the first segment's first output on).
    void Segments(const WalkSet& w, size_t s0, size_t s1, int16_t* y) const {
        thread_local std::vector<double> a, b, c, e, c1, c2;
        const size_t m = s1 - s0;
        for (auto* v : {&a, &b, &c, &e, &c1, &c2}) v->resize(m);
        for (size_t s = 0; s < m; ++s) {
            const int64_t i = w.Segs[s0 + s];
            if (i >= 2 && i + 2 <= N) {
                // Inside the input: no end sample stands in.
                const int16_t* w = In.data() + (i - 1 - Base);
                a[s] = w[0];
                b[s] = w[1];
                c[s] = w[2];
                e[s] = w[3];
            } else {
                a[s] = At(i - 1);
                b[s] = At(i);
                c[s] = At(i + 1);
                e[s] = At(i + 2);
            }
        }
        ControlPoints(a.data(), b.data(), c.data(), e.data(), c1.data(), c2.data(), m);
        for (size_t s = 0; s < m; ++s) {
            const double bs = b[s], c1s = c1[s], c2s = c2[s], cs = c[s];
            for (uint32_t j = w.First[s0 + s]; j < w.First[s0 + s + 1]; ++j) {
                const int k = w.K[j];
                const double v = RoundEvenSmall(bs * W.W0[k] + c1s * W.W1[k] + c2s * W.W2[k] + cs * W.W3[k]);
                y[j] = static_cast<int16_t>(v < Lo ? Lo : (v > Hi ? Hi : v));
            }
        }
    }

    int64_t N;
    int32_t Lo, Hi;
    double RStart, Slope;
    const BezierWeights& W;
    std::vector<int16_t> In;   // the input from position Base on
    int64_t Base = 1, Received = 0, Made = 0;
    int64_t Next = 1;          // the next segment
    double Pos = 1.0;          // the read position
    bool LastDone = false;
    WalkSet Sets[2];   // one walked while the other's outputs are worked out
};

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

void ClipLimits(int32_t bits, int32_t& lo, int32_t& hi) {
    lo = bits == 8 ? -128 : -32768;
    hi = bits == 8 ? 127 : 32767;
}

void ResampleChannels(BlockCarrBuffClass* const* in, int count, int32_t bits, double startPercent, double endPercent,
                      BlockCarrBuffClass* const* out, float share) {
    IProgressBar& bar = Progress();
    const float base = bar.CurrentProgress();
    std::vector<std::unique_ptr<InputApartFromResult>> apart;
    StreamChannel run[2];
    std::vector<std::unique_ptr<ResampleStream>> streams;
    int running = 0;
    int64_t totals[2] = {0, 0};
    int32_t lo, hi;
    ClipLimits(bits, lo, hi);
    for (int c = 0; c < count; ++c) {
        apart.push_back(std::make_unique<InputApartFromResult>(*in[c], *out[c]));
        // One or two samples come back unchanged, as a copy.
        if (apart.back()->CopyWhenShorterThan(3)) continue;
        BlockCarrBuffClass& input = apart.back()->Input;
        CheckPercentages(startPercent, endPercent, input.WaveINos);
        streams.push_back(std::make_unique<ResampleStream>(input.WaveINos, startPercent, endPercent, lo, hi));
        run[running] = {&input, input.WaveINos, streams.back().get(), {out[c]}};
        totals[running++] = input.WaveINos;
    }
    if (running == 0) return;
    // The bar at every marked segment: base + share * m / N; with two channels
    // at once by both channels' last marks over both lengths.
    int64_t last[2] = {0, 0};
    RunChannelStreams(run, running, 16, [&](const StreamTally& t) {
        for (int c = 0; c < running; ++c)
            for (int64_t m : *t.Marks[c]) {
                last[c] = m;
                const double done = running == 1 ? static_cast<double>(m) : static_cast<double>(last[0] + last[1]);
                bar.CurrentProgress(static_cast<float>(base + static_cast<double>(share) * done /
                                                                     static_cast<double>(totals[0] + totals[1])));
            }
    });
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
    ResampleStream stream(n, startPercent, endPercent, lo, hi);
    out = StreamOverArray(stream, std::vector<int16_t>(x, x + n), n);
}

void ResampleBuffer(BlockCarrBuffClass& InBuf, int32_t Bits, double StartPercent, double EndPercent,
                    BlockCarrBuffClass& OutBuf, float Share) {
    BlockCarrBuffClass* in[1] = {&InBuf};
    BlockCarrBuffClass* out[1] = {&OutBuf};
    ResampleChannels(in, 1, Bits, StartPercent, EndPercent, out, Share);
}

void ResampleBuffer(BlockCarrBuffClass& InLeft, BlockCarrBuffClass& InRight, int32_t Bits, double StartPercent,
                    double EndPercent, BlockCarrBuffClass& OutLeft, BlockCarrBuffClass& OutRight, float Share) {
    BlockCarrBuffClass* in[2] = {&InLeft, &InRight};
    BlockCarrBuffClass* out[2] = {&OutLeft, &OutRight};
    ResampleChannels(in, 2, Bits, StartPercent, EndPercent, out, Share);
}

} // namespace zv
