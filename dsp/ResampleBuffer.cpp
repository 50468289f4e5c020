#include "dsp/ResampleBuffer.h"
#include "dsp/ChannelStreams.h"
#include "dsp/DspCommon.h"
#include "dsp/WorkerPool.h"
#include "dsp/SampleRuns.h"
#include "platform/VbError.h"
#include "storage/WoroFileBlockMod.h"
#include <algorithm>
#include <immintrin.h>
#include <cmath>
#include <cstring>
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

// Where a steady walk's position is a whole number p, whether it ends segment
// p - 1 or starts segment p depends on the segment before. Other positions
// before a whole number are not whole when the step R is not: that segment
// is the one they are past, and p ends the segment before it when R < 2.
// With R and the first position whole numbers, every position is one: with
// R = 1 each ends its segment, with R >= 3 each jumps, with R = 2 they take
// turns from output 0.
struct SpanForm {
    double P0 = 0, R = 0;
    bool Whole = false;                   // R and P0 whole numbers
    int32_t Always = 0;                   // every whole-number output ends a segment
    int32_t ByParity = 0, Parity = 0;     // or those whose number has this parity
};
SpanForm SpanFormFor(double p0, double R, int64_t i0) {
    SpanForm f;
    f.P0 = p0;
    f.R = R;
    f.Whole = std::floor(R) == R && std::floor(p0) == p0;
    if (std::floor(R) != R) {
        f.Always = R < 2 ? 1 : 0;
    } else if (R == 1) {
        f.Always = 1;
    } else if (R == 2) {
        // Output 0 ends segment i0 when i0 = p0 - 1.
        f.ByParity = 1;
        f.Parity = i0 == static_cast<int64_t>(p0) - 1 ? 0 : 1;
    }
    return f;
}
inline bool EndsAt(const SpanForm& f, int64_t t) { return f.Always || (f.ByParity && (t & 1) == f.Parity); }

// The walk's curve parameter: (position - segment) in hundredths, halves to even.
inline __attribute__((always_inline)) uint8_t CurveStep(double p, double s) {
    const double kd = RoundEvenSmall((p - s) * 100.0);
    return static_cast<uint8_t>(kd < 0 ? 0 : (kd > 100 ? 100 : static_cast<int>(kd)));
}

// Segments and curve parameters of outputs t0 .. t0 + m - 1 (t0 + m < 2^31).
inline __attribute__((always_inline)) void SegmentsLoop(const SpanForm& f, int64_t t0, size_t m, int32_t* seg,
                                                        uint8_t* k) {
    const int32_t n = static_cast<int32_t>(m);
    if (f.Whole) {
        // Whole numbers: a position ends its segment (parameter 100) or starts one (0).
        const int64_t p0 = static_cast<int64_t>(f.P0), r = static_cast<int64_t>(f.R);
        for (int32_t j = 0; j < n; ++j) {
            const int64_t t = t0 + j;
            const int32_t ends = EndsAt(f, t) ? 1 : 0;
            seg[j] = static_cast<int32_t>(p0 + t * r - ends);
            k[j] = static_cast<uint8_t>(ends * 100);
        }
        return;
    }
    const double p0 = f.P0, r = f.R, first = static_cast<double>(t0), back = f.Always ? 1.0 : 0.0;
    for (int32_t j = 0; j < n; ++j) {
        const double p = p0 + (first + static_cast<double>(j)) * r;
        const double fl = std::floor(p);
        const double s = fl - (fl == p ? back : 0.0);
        const double kd = std::min(std::max(RoundEvenSmall((p - s) * 100.0), 0.0), 100.0);
        k[j] = static_cast<uint8_t>(static_cast<int32_t>(kd));
        seg[j] = static_cast<int32_t>(s);
    }
}
// Steps that are not whole numbers four outputs at a time, each with the
// loop's operations (its comparisons as selections, no branches).
__attribute__((target("avx2"))) void SegmentsWide(const SpanForm& f, int64_t t0, size_t m, int32_t* seg, uint8_t* k) {
    const int32_t n = static_cast<int32_t>(m);
    int32_t j = 0;
    if (!f.Whole) {
        const __m256d p0 = _mm256_set1_pd(f.P0), r = _mm256_set1_pd(f.R), first = _mm256_set1_pd(static_cast<double>(t0));
        const __m256d back = _mm256_set1_pd(f.Always ? 1.0 : 0.0), zero = _mm256_setzero_pd();
        const __m256d hundred = _mm256_set1_pd(100.0), magic = _mm256_set1_pd(6755399441055744.0);
        for (; j + 4 <= n; j += 4) {
            const __m256d jd = _mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(j), _mm_setr_epi32(0, 1, 2, 3)));
            const __m256d p = _mm256_add_pd(p0, _mm256_mul_pd(_mm256_add_pd(first, jd), r));
            const __m256d fl = _mm256_floor_pd(p);
            const __m256d s = _mm256_sub_pd(fl, _mm256_blendv_pd(zero, back, _mm256_cmp_pd(fl, p, _CMP_EQ_OQ)));
            __m256d kd = _mm256_sub_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(p, s), hundred), magic), magic);
            kd = _mm256_blendv_pd(kd, zero, _mm256_cmp_pd(kd, zero, _CMP_LT_OQ));
            kd = _mm256_blendv_pd(kd, hundred, _mm256_cmp_pd(hundred, kd, _CMP_LT_OQ));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(seg + j), _mm256_cvttpd_epi32(s));
            const __m128i kk = _mm256_cvttpd_epi32(kd);
            const int32_t four = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(kk, kk), kk));
            std::memcpy(k + j, &four, 4);
        }
    }
    // Output t0 + j is output j of the rest: the same whole number either way.
    SegmentsLoop(f, t0 + j, m - static_cast<size_t>(j), seg + j, k + j);
}
void SegmentsPlain(const SpanForm& f, int64_t t0, size_t m, int32_t* seg, uint8_t* k) { SegmentsLoop(f, t0, m, seg, k); }

// One output from its segment's window a, b, c, e and curve parameter q.
inline __attribute__((always_inline)) int16_t CurveValue(double a, double b, double c, double e, int q,
                                                        const BezierWeights& W, int32_t lo, int32_t hi) {
    const double c1 = b + (c - a) / 5.0, c2 = c + (b - e) / 5.0;
    const double v = RoundEvenSmall(b * W.W0[q] + c1 * W.W1[q] + c2 * W.W2[q] + c * W.W3[q]);
    return static_cast<int16_t>(v < lo ? lo : (v > hi ? hi : v));
}

// Output values from segment windows that lie inside the input: x holds the
// input from position base on, seg and k give each output's segment and curve
// parameter. The same operations in the same order as CurveValue, a loop at a
// time so that they run on whole vectors.
template <class Windows>
inline __attribute__((always_inline)) void InsideValuesLoop(const int16_t* x, int64_t base, const int32_t* seg,
                                                            const uint8_t* k, size_t m, int16_t* y,
                                                            const BezierWeights& W, int32_t lo, int32_t hi,
                                                            Windows windows) {
    constexpr int32_t Run = 512;
    alignas(32) double a[Run], b[Run], c[Run], e[Run], c1[Run], c2[Run];
    const double low = lo, high = hi;
    for (size_t at = 0; at < m; at += Run) {
        const int32_t n = static_cast<int32_t>(std::min<size_t>(Run, m - at));
        const int32_t* sg = seg + at;
        const uint8_t* kk = k + at;
        int16_t* yy = y + at;
        windows(x, base, sg, n, a, b, c, e);
        for (int32_t j = 0; j < n; ++j) {
            c1[j] = b[j] + (c[j] - a[j]) / 5.0;
            c2[j] = c[j] + (b[j] - e[j]) / 5.0;
        }
        for (int32_t j = 0; j < n; ++j) {
            const int q = kk[j];
            const double v = RoundEvenSmall(b[j] * W.W0[q] + c1[j] * W.W1[q] + c2[j] * W.W2[q] + c[j] * W.W3[q]);
            yy[j] = static_cast<int16_t>(static_cast<int32_t>(std::min(std::max(v, low), high)));
        }
    }
}
// The four samples of each output's window, x holding the input from
// position base on: a[j] = x(seg[j] - 1) .. e[j] = x(seg[j] + 2).
inline __attribute__((always_inline)) void WindowsPlain(const int16_t* x, int64_t base, const int32_t* seg, int32_t n,
                                                        double* a, double* b, double* c, double* e) {
    for (int32_t j = 0; j < n; ++j) {
        const int16_t* w = x + (seg[j] - 1 - base);
        a[j] = w[0];
        b[j] = w[1];
        c[j] = w[2];
        e[j] = w[3];
    }
}
// Four windows at a time: each one's four samples in one load, the four
// turned into columns by unpacking.
__attribute__((target("avx2"), always_inline)) inline void WindowsWide(const int16_t* x, int64_t base, const int32_t* seg,
                                                                      int32_t n, double* a, double* b, double* c, double* e) {
    int32_t j = 0;
    for (; j + 4 <= n; j += 4) {
        auto window = [&](int32_t i) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(x + (seg[j + i] - 1 - base))); };
        // w0 w1 interleaved, w2 w3 interleaved (16-bit), then 32-bit pairs.
        const __m128i p01 = _mm_unpacklo_epi16(window(0), window(1)), p23 = _mm_unpacklo_epi16(window(2), window(3));
        const __m128i ab = _mm_unpacklo_epi32(p01, p23), ce = _mm_unpackhi_epi32(p01, p23);
        _mm256_storeu_pd(a + j, _mm256_cvtepi32_pd(_mm_cvtepi16_epi32(ab)));
        _mm256_storeu_pd(b + j, _mm256_cvtepi32_pd(_mm_cvtepi16_epi32(_mm_unpackhi_epi64(ab, ab))));
        _mm256_storeu_pd(c + j, _mm256_cvtepi32_pd(_mm_cvtepi16_epi32(ce)));
        _mm256_storeu_pd(e + j, _mm256_cvtepi32_pd(_mm_cvtepi16_epi32(_mm_unpackhi_epi64(ce, ce))));
    }
    WindowsPlain(x, base, seg + j, n - j, a + j, b + j, c + j, e + j);
}
__attribute__((target("avx2"))) void InsideValuesWide(const int16_t* x, int64_t base, const int32_t* seg,
                                                       const uint8_t* k, size_t m, int16_t* y, const BezierWeights& W,
                                                       int32_t lo, int32_t hi) {
    InsideValuesLoop(x, base, seg, k, m, y, W, lo, hi, WindowsWide);
}
void InsideValuesPlain(const int16_t* x, int64_t base, const int32_t* seg, const uint8_t* k, size_t m, int16_t* y,
                       const BezierWeights& W, int32_t lo, int32_t hi) {
    InsideValuesLoop(x, base, seg, k, m, y, W, lo, hi, WindowsPlain);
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
        // Segments 1 .. N - 2 as far as their windows are in; the last segment
        // once the input is complete.
        const int64_t lastWalked = std::min<int64_t>(N - 2, end ? N - 2 : Received - 2);
        if (Slope == 0.0) FeedSteady(lastWalked, end, out);
        else FeedGliding(lastWalked, end, out);
        // What no later segment reads goes.
        const int64_t keepFrom = std::min<int64_t>(std::max<int64_t>(Next - 1, 1), std::max<int64_t>(N - 2, 1));
        const int64_t drop = std::min<int64_t>(keepFrom - Base, static_cast<int64_t>(In.size()));
        if (drop > 0) {
            In.erase(In.begin(), In.begin() + drop);
            Base += drop;
        }
    }

private:
    // A step that changes from segment to segment: the walk runs in a tight
    // loop, a batch of at most a million outputs at a time.
    void FeedGliding(int64_t lastWalked, bool end, StreamOut& out) {
        std::vector<int16_t>& o = out.Samples[0];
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
    }

    // A steady step: see Span.
    void FeedSteady(int64_t lastWalked, bool end, StreamOut& out) {
        std::vector<int16_t>& o = out.Samples[0];
        WalkSet& w = Sets[0];
        while (Next <= lastWalked) {
            Span sp;
            if (PlanSpan(lastWalked, sp)) {
                RunSpan(sp, o, out.Marks);
                continue;
            }
            // Where the closed form does not hold (across a power of two,
            // with a step of more than half the position, ...) a few
            // segments go step by step.
            WalkBatch(w, lastWalked, 64, out.Marks);
            WorkOut(w, o);
        }
        if (end && !LastDone && Next > N - 2) {
            LastDone = true;
            w.Walked = w.Outs = 0;
            if (Pos <= N) {
                Walk(w, N - 1);
                WorkOut(w, o);
            }
        }
    }

    // The outputs of a walked set, appended to o on this thread.
    void WorkOut(WalkSet& w, std::vector<int16_t>& o) const {
        if (w.Walked == 0) return;
        w.First[w.Walked] = static_cast<uint32_t>(w.Outs);
        const size_t at = o.size();
        o.resize(at + w.Outs);
        Segments(w, 0, w.Walked, o.data() + at);
    }

    // With a steady step r the walk has a closed form. Between two powers of
    // two every position is a multiple of the same unit u, so each addition
    // pos + r rounds to pos + R, R being r rounded to a multiple of u (unless r
    // lies exactly halfway, when the rounding goes by pos's last bit): the
    // t-th position from P0 is P0 + t * R, exactly, for as long as the sums
    // stay below the next power of two. The segment of each output follows
    // from its position alone (see SegmentAt), so a span of outputs is worked
    // out in pieces at once, each piece from its own first output, with the
    // same arithmetic as the walk.
    struct Span {
        int64_t I0 = 0;    // the segment of output 0 (the stream's Next)
        SpanForm Form;
        int64_t T = 0;     // outputs 0 .. T - 1; output T starts the next segment
    };

    static double PosAt(const Span& sp, int64_t t) { return sp.Form.P0 + static_cast<double>(t) * sp.Form.R; }

    // The segment of output t. A position that is not a whole number lies in
    // the segment it is past; a whole number p ends segment p - 1 when the
    // walk was in segment p - 2 or later, else the walk jumps to segment p
    // (see Ends).
    int64_t SegmentAt(const Span& sp, int64_t t) const {
        if (t == 0) return sp.I0;
        const double p = PosAt(sp, t), f = std::floor(p);
        const int64_t ip = static_cast<int64_t>(f);
        return f == p && EndsAt(sp.Form, t) ? ip - 1 : ip;
    }
    // The first output from 'from' on whose segment is at least g.
    int64_t FirstAtLeast(const Span& sp, int64_t g, int64_t from, int64_t limit) const {
        int64_t t = static_cast<int64_t>(std::max(0.0, std::floor((static_cast<double>(g) - sp.Form.P0) / sp.Form.R) - 1.0));
        t = std::clamp(t, from, limit);
        while (t < limit && SegmentAt(sp, t) < g) ++t;
        while (t > from && SegmentAt(sp, t - 1) >= g) --t;
        return t;
    }

    // The closed form from the stream's state, up to the end of the last
    // whole segment it reaches, at most to segment lastWalked. False where it
    // does not hold.
    bool PlanSpan(int64_t lastWalked, Span& sp) const {
        const double p0 = Pos, r = RStart;
        if (!(p0 >= 1.0 && p0 < 0x1p52)) return false;
        const int e = std::ilogb(p0);
        const double top = std::ldexp(1.0, e + 1), u = std::ldexp(1.0, e - 52);
        if (!(p0 + r < top)) return false;
        const double R = (p0 + r) - p0;
        if (!(R > 0) || std::fabs(r - R) == u / 2) return false;
        // Output t's position is exact for t <= tmax: every sum before it
        // stays below top (with room for the rounding of this bound).
        const double room = std::floor((top - p0 - u) / R) - 2;
        if (!(room >= 1)) return false;
        constexpr int64_t MaxSpan = int64_t{1} << 24;
        const int64_t tmax = static_cast<int64_t>(std::min(room, static_cast<double>(MaxSpan)));
        if (std::floor(p0) == p0 && Next != static_cast<int64_t>(p0) && Next != static_cast<int64_t>(p0) - 1) return false;
        sp.I0 = Next;
        sp.Form = SpanFormFor(p0, R, Next);
        const int64_t g = std::min(lastWalked + 1, SegmentAt(sp, tmax));
        sp.T = FirstAtLeast(sp, g, 0, tmax);
        return sp.T > 0;
    }

    // A span's outputs, in pieces on the pool; then the stream stands at
    // output T as the walk would.
    void RunSpan(const Span& sp, std::vector<int16_t>& o, std::vector<int64_t>& marks) {
        const size_t at = o.size();
        o.resize(at + static_cast<size_t>(sp.T));
        int16_t* y = o.data() + at;
        constexpr int64_t PerTask = 32768;
        const int64_t pieces = (sp.T + PerTask - 1) / PerTask;
        std::vector<std::vector<int64_t>> pieceMarks(static_cast<size_t>(pieces));
        {
            TaskGroup group;
            for (int64_t q = 0; q < pieces; ++q)
                group.Run([this, &sp, &pieceMarks, y, q] {
                    const int64_t t0 = q * PerTask, t1 = std::min(sp.T, t0 + PerTask);
                    Piece(sp, t0, t1, y + t0, pieceMarks[static_cast<size_t>(q)]);
                });
            group.Wait();
        }
        for (const auto& m : pieceMarks) marks.insert(marks.end(), m.begin(), m.end());
        const int64_t last = SegmentAt(sp, sp.T - 1), next = SegmentAt(sp, sp.T);
        Mark(last, next, marks);
        Next = next;
        Pos = PosAt(sp, sp.T);
        Made += sp.T;
        if (Made > MaxLong) RaiseVbError(vbErrOverflow);
    }

    // The walk notes segment number m, a multiple of 10000, when it goes on
    // to segment m + 1 from a segment no more than 10000 before it (from
    // further back, the multiple it was waiting for was passed over).
    static void Mark(int64_t from, int64_t to, std::vector<int64_t>& marks) {
        if (to != from && (to - 1) % 10000 == 0 && to - 1 > 0 && to - from <= 10000) marks.push_back(to - 1);
    }

    // Outputs t0 .. t1 - 1 of a span into y: each one's segment and curve
    // parameter, then its value from the segment's window.
    void Piece(const Span& sp, int64_t t0, int64_t t1, int16_t* y, std::vector<int64_t>& marks) const {
        thread_local std::vector<int32_t> seg;
        thread_local std::vector<uint8_t> k;
        const size_t m = static_cast<size_t>(t1 - t0);
        seg.resize(m);
        k.resize(m);
        if (HaveAvx2()) SegmentsWide(sp.Form, t0, m, seg.data(), k.data());
        else SegmentsPlain(sp.Form, t0, m, seg.data(), k.data());
        if (t0 == 0) {
            seg[0] = static_cast<int32_t>(sp.I0);
            k[0] = CurveStep(sp.Form.P0, static_cast<double>(sp.I0));
        }
        // The walk's notes for the bar: segment changes onto a multiple of 10000 plus one.
        const int64_t before = t0 == 0 ? sp.I0 : SegmentAt(sp, t0 - 1);
        int64_t want = ((before - 1) / 10000 + 1) * 10000 + 1;   // the next segment that may be noted
        for (size_t j = 0; j < m; ++j) {
            if (seg[j] >= want) {
                Mark(j == 0 ? before : seg[j - 1], seg[j], marks);
                want = ((seg[j] - 1) / 10000 + 1) * 10000 + 1;
            }
        }
        Values(seg.data(), k.data(), m, y);
    }

    // Outputs from their segments and curve parameters: those whose window
    // lies inside the input on whole vectors, the few at either end with the
    // end samples standing in.
    void Values(const int32_t* seg, const uint8_t* k, size_t m, int16_t* y) const {
        size_t a = 0, b = m;
        while (a < m && !(seg[a] >= 2 && seg[a] + 2 <= N)) ++a;
        while (b > a && !(seg[b - 1] >= 2 && seg[b - 1] + 2 <= N)) --b;
        for (size_t j = 0; j < a; ++j) y[j] = EdgeValue(seg[j], k[j]);
        if (HaveAvx2()) InsideValuesWide(In.data(), Base, seg + a, k + a, b - a, y + a, W, Lo, Hi);
        else InsideValuesPlain(In.data(), Base, seg + a, k + a, b - a, y + a, W, Lo, Hi);
        for (size_t j = b; j < m; ++j) y[j] = EdgeValue(seg[j], k[j]);
    }
    int16_t EdgeValue(int64_t i, int k) const { return CurveValue(At(i - 1), At(i), At(i + 1), At(i + 2), k, W, Lo, Hi); }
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
                k[made++] = CurveStep(pos, static_cast<double>(i));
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
            w.Room(w.Outs + 1);
            w.K[w.Outs++] = CurveStep(Pos, static_cast<double>(i));
            ++count;
            Pos += r;
        } while (Pos <= upTo);
        Made += count;
        if (Made > MaxLong) RaiseVbError(vbErrOverflow);
    }

    // Segments s0 .. s1 - 1 of those walked: their outputs, into y from the
    // first segment's first output on.
    void Segments(const WalkSet& w, size_t s0, size_t s1, int16_t* y) const {
        thread_local std::vector<int32_t> seg;
        const uint32_t from = w.First[s0];
        seg.resize(w.First[s1] - from);
        for (size_t s = s0; s < s1; ++s)
            std::fill(seg.begin() + (w.First[s] - from), seg.begin() + (w.First[s + 1] - from), static_cast<int32_t>(w.Segs[s]));
        Values(seg.data(), w.K.data() + from, seg.size(), y + from);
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
    std::vector<std::unique_ptr<ChannelStream>> streams;
    int running = 0;
    int64_t totals[2] = {0, 0};
    for (int c = 0; c < count; ++c) {
        apart.push_back(std::make_unique<InputApartFromResult>(*in[c], *out[c]));
        // One or two samples come back unchanged, as a copy.
        if (apart.back()->CopyWhenShorterThan(3)) continue;
        BlockCarrBuffClass& input = apart.back()->Input;
        streams.push_back(ResampleStreamOf(input.WaveINos, bits, startPercent, endPercent));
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

std::unique_ptr<ChannelStream> ResampleStreamOf(int32_t n, int32_t bits, double startPercent, double endPercent) {
    int32_t lo, hi;
    ClipLimits(bits, lo, hi);
    CheckPercentages(startPercent, endPercent, n);
    return std::make_unique<ResampleStream>(n, startPercent, endPercent, lo, hi);
}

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
