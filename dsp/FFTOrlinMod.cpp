#include "dsp/FFTOrlinMod.h"
#include "dsp/DspCommon.h"
#include "dsp/SampleRuns.h"
#include "platform/Dialogs.h"
#include "platform/VbError.h"
#include "storage/BlockCarrBuffClass.h"
#include "dsp/ChannelStreams.h"
#include "dsp/Radix2Fft.h"
#include "dsp/WorkerPool.h"
#include <algorithm>
#include <cmath>
#include <immintrin.h>
#include <limits>
#include <memory>

namespace zv {

int32_t FftSize = 0;
uint8_t FftBits = 0;
std::vector<int32_t> BitReverseTable;
std::vector<float> FftImag;

namespace {

// The angle constant both directions use.
constexpr double TwoPi = 6.283185;

bool EnsureTables(int32_t n) { return n == FftSize || FftSetup(n); }

// An integer array element rounded from a double, halves to even; values past
// the 32-bit range stay at its ends instead of wrapping.
inline int32_t RoundToLongSat(double v) {
    const double r = RoundEvenFast(v);
    if (!(r >= -2147483648.0)) return std::numeric_limits<int32_t>::min();
    if (r > 2147483647.0) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(r);
}

// The twiddles of both directions, as the recurrence of each stage makes them:
// theta = sign 6.283185 / span in single precision, wpr = 2 sin^2(theta/2) =
// 1 - cos theta, wpi = sin theta, w starts at (1, 0) and turns by theta once
// per pair index (w <- w e^(i theta), each product in single precision).
Radix2Twiddles StageTwiddles(int32_t n, double sign) {
    Radix2Twiddles t;
    t.N = n;
    t.Ur.resize(static_cast<size_t>(std::max(n - 1, 0)));
    t.Ui.resize(t.Ur.size());
    for (int32_t half = 1, span = 2; span <= n; half = span, span *= 2) {
        const float theta = static_cast<float>(sign * TwoPi / span);
        const float s = static_cast<float>(std::sin(static_cast<double>(theta) / 2.0));
        const float wpr = static_cast<float>(2.0 * s * s);
        const float wpi = static_cast<float>(std::sin(static_cast<double>(theta)));
        float wr = 1.0f, wi = 0.0f;
        for (int32_t m = 0; m < half; ++m) {
            t.Ur[static_cast<size_t>(half - 1 + m)] = wr;
            t.Ui[static_cast<size_t>(half - 1 + m)] = wi;
            const float tt = wpr * wr + wpi * wi;
            wi = wi - (wpr * wi - wpi * wr);
            wr = wr - tt;
        }
    }
    return t;
}

// The tables of one size, made once and then only read, so that transforms
// of many blocks run at once.
struct Tables {
    int32_t N = 0;
    std::vector<int32_t> Reversed;
    Radix2Twiddles Forward, Inverse;
};

const Tables& TablesFor(int32_t n) {
    static std::vector<std::unique_ptr<Tables>> made;
    for (const auto& t : made)
        if (t->N == n) return *t;
    auto t = std::make_unique<Tables>();
    t->N = n;
    t->Reversed = BitReversedOrder(n);
    t->Forward = StageTwiddles(n, 1.0);
    t->Inverse = StageTwiddles(n, -1.0);
    made.push_back(std::move(t));
    return *made.back();
}

// X[f] = sum x[n] e^(+2 pi i f n / N) into re and im.
void Forward(const Tables& t, const int16_t* x, float* re, float* im) {
    const int32_t n = t.N;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t j = t.Reversed[static_cast<size_t>(i)];
        re[j] = x[i];
        im[j] = 0.0f;
    }
    Radix2Passes(re, im, t.Forward);
}

// One pass of the inverse: the real parts are whole numbers held as 32-bit
// integers, rounded (halves to even, held at the 32-bit ends) as each is
// stored; tr and ti are worked out in double precision and kept in single.
inline void InversePair(int32_t* y, float* im, int32_t j, int32_t k, float wr, float wi) {
    const double yk = y[k];
    const float tr = static_cast<float>(wr * yk - static_cast<double>(wi) * im[k]);
    const float ti = static_cast<float>(wi * yk + static_cast<double>(wr) * im[k]);
    const double yj = y[j];
    y[k] = RoundToLongSat(yj - tr);
    y[j] = RoundToLongSat(yj + tr);
    im[k] = im[j] - ti;
    im[j] = im[j] + ti;
}

void InversePassesPlain(int32_t* y, float* im, const Radix2Twiddles& t) {
    for (int32_t h = 1; h < t.N; h *= 2)
        for (int32_t g = 0; g < t.N; g += 2 * h)
            for (int32_t m = 0; m < h; ++m)
                InversePair(y, im, g + m, g + m + h, t.Ur[static_cast<size_t>(h - 1 + m)], t.Ui[static_cast<size_t>(h - 1 + m)]);
}

// Four pairs at a time from h = 4 on: the same operations in the same order.
__attribute__((target("avx2"))) inline __m128i RoundToLongsSat(__m256d v) {
    // Held at the 32-bit ends first (a NaN goes to the lower end, as in
    // RoundToLongSat), then rounded in the current mode: to nearest, even.
    v = _mm256_max_pd(v, _mm256_set1_pd(-2147483648.0));
    v = _mm256_min_pd(v, _mm256_set1_pd(2147483647.0));
    return _mm256_cvtpd_epi32(v);
}

// Four pairs: p and q their first and second values (real parts as whole
// numbers, imaginary parts), w their twiddles; the same operations as
// InversePair, in the same order.
struct InverseFour {
    __m128i Yp, Yq;
    __m128 Ip, Iq;
};
__attribute__((target("avx2"))) inline void InverseStep(InverseFour& v, __m256d wr, __m256d wi) {
    const __m256d yk = _mm256_cvtepi32_pd(v.Yq);
    const __m256d imk = _mm256_cvtps_pd(v.Iq);
    const __m128 tr = _mm256_cvtpd_ps(_mm256_sub_pd(_mm256_mul_pd(wr, yk), _mm256_mul_pd(wi, imk)));
    const __m128 ti = _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(wi, yk), _mm256_mul_pd(wr, imk)));
    const __m256d yj = _mm256_cvtepi32_pd(v.Yp);
    const __m256d trd = _mm256_cvtps_pd(tr);
    v.Yq = RoundToLongsSat(_mm256_sub_pd(yj, trd));
    v.Yp = RoundToLongsSat(_mm256_add_pd(yj, trd));
    v.Iq = _mm_sub_ps(v.Ip, ti);
    v.Ip = _mm_add_ps(v.Ip, ti);
}

// The passes of h = 1 and 2 over eight values at a time: 'order' gathers
// the pairs' first values into the low half of a register and their second
// ones into the high half; 'back' puts them where they came from.
__attribute__((target("avx2"))) void InverseSmallPass(int32_t* y, float* im, int32_t n, __m256i order, __m256i back,
                                                     __m256d wr, __m256d wi) {
    for (int32_t i = 0; i < n; i += 8) {
        const __m256i yv = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + i)), order);
        const __m256 iv = _mm256_permutevar8x32_ps(_mm256_loadu_ps(im + i), order);
        InverseFour v{_mm256_castsi256_si128(yv), _mm256_extracti128_si256(yv, 1), _mm256_castps256_ps128(iv),
                      _mm256_extractf128_ps(iv, 1)};
        InverseStep(v, wr, wi);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(y + i), _mm256_permutevar8x32_epi32(_mm256_set_m128i(v.Yq, v.Yp), back));
        _mm256_storeu_ps(im + i, _mm256_permutevar8x32_ps(_mm256_set_m128(v.Iq, v.Ip), back));
    }
}

__attribute__((target("avx2"))) void InversePassesWide(int32_t* y, float* im, const Radix2Twiddles& t) {
    const int32_t n = t.N;
    if (n >= 8) {
        // h = 1: pairs (0, 1), (2, 3) ..; h = 2: (0, 2), (1, 3), (4, 6), (5, 7) ..
        InverseSmallPass(y, im, n, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7), _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7),
                         _mm256_set1_pd(t.Ur[0]), _mm256_set1_pd(t.Ui[0]));
        const __m256i h2 = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
        InverseSmallPass(y, im, n, h2, h2, _mm256_setr_pd(t.Ur[1], t.Ur[2], t.Ur[1], t.Ur[2]),
                         _mm256_setr_pd(t.Ui[1], t.Ui[2], t.Ui[1], t.Ui[2]));
    } else {
        for (int32_t h = 1; h < 4 && h < n; h *= 2)
            for (int32_t g = 0; g < n; g += 2 * h)
                for (int32_t m = 0; m < h; ++m)
                    InversePair(y, im, g + m, g + m + h, t.Ur[static_cast<size_t>(h - 1 + m)], t.Ui[static_cast<size_t>(h - 1 + m)]);
    }
    for (int32_t h = 4; h < n; h *= 2) {
        const float* ur = t.Ur.data() + h - 1;
        const float* ui = t.Ui.data() + h - 1;
        for (int32_t g = 0; g < n; g += 2 * h)
            for (int32_t m = 0; m < h; m += 4) {
                int32_t* yp = y + g + m;
                int32_t* yq = yp + h;
                float* ip = im + g + m;
                float* iq = ip + h;
                InverseFour v{_mm_loadu_si128(reinterpret_cast<const __m128i*>(yp)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(yq)), _mm_loadu_ps(ip), _mm_loadu_ps(iq)};
                InverseStep(v, _mm256_cvtps_pd(_mm_loadu_ps(ur + m)), _mm256_cvtps_pd(_mm_loadu_ps(ui + m)));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(yq), v.Yq);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(yp), v.Yp);
                _mm_storeu_ps(iq, v.Iq);
                _mm_storeu_ps(ip, v.Ip);
            }
    }
}

// y[i] / n rounded, as the plain loop of Inverse does it; n is a power of
// two, so its reciprocal is exact and multiplying by it is the division.
__attribute__((target("avx2"))) void ScaleDownWide(int32_t* y, int32_t n) {
    const __m256d inverse = _mm256_set1_pd(1.0 / n);
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256d v = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(y + i), RoundToLongsSat(_mm256_mul_pd(v, inverse)));
    }
    for (; i < n; ++i) y[i] = RoundToLongSat(static_cast<double>(y[i]) / n);
}

// Real part of (1/N) sum (re + i im) e^(-2 pi i f n / N), rounded; im is used
// as work space.
void Inverse(const Tables& t, const float* re, float* im, int32_t* y) {
    const int32_t n = t.N;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t j = t.Reversed[static_cast<size_t>(i)];
        y[j] = RoundToLongSat(re[i]);
        if (i < j) std::swap(im[i], im[j]);
    }
    if (HaveAvx2()) {
        InversePassesWide(y, im, t.Inverse);
        ScaleDownWide(y, n);
    } else {
        InversePassesPlain(y, im, t.Inverse);
        for (int32_t i = 0; i < n; ++i) y[i] = RoundToLongSat(static_cast<double>(y[i]) / n);
    }
}

void CheckArray(size_t have, int32_t n) {
    if (have < static_cast<size_t>(n)) RaiseVbError(vbErrSubscript);
}

} // namespace

int32_t BitReverse(int32_t index, uint8_t bits) {
    int32_t r = 0;
    for (int b = 0; b < bits; ++b) {
        r = 2 * r + (index % 2);
        index /= 2;
    }
    return r;
}

bool FftSetup(int32_t n) {
    for (int b = 1; b <= 100; ++b) {
        if (std::ldexp(1.0, b) == static_cast<double>(n)) {
            FftBits = static_cast<uint8_t>(b);
            FftSize = n;
            BitReverseTable.assign(static_cast<size_t>(n), 0);
            for (int32_t i = 0; i < n; ++i) BitReverseTable[static_cast<size_t>(i)] = BitReverse(i, FftBits);
            FftImag.assign(static_cast<size_t>(n), 0.0f);
            return true;
        }
    }
    MsgBox("Failed to FFT", vbOKOnly);
    return false;
}

void FftForward(std::span<const int16_t> samples, std::span<float> re, int32_t n) {
    if (!EnsureTables(n)) return;
    CheckArray(samples.size(), n);
    CheckArray(re.size(), n);
    Forward(TablesFor(n), samples.data(), re.data(), FftImag.data());
}

void FftInverse(std::span<const float> re, std::span<int32_t> samples, int32_t n) {
    if (!EnsureTables(n)) return;
    CheckArray(re.size(), n);
    CheckArray(samples.size(), n);
    Inverse(TablesFor(n), re.data(), FftImag.data(), samples.data());
}

} // namespace zv

// ---- spectral noise filter ----------------------------------------------------

namespace zv {

std::vector<float> NoiseProfile;
int32_t NoiseProfileSize = 0;
int32_t NoiseProfileBits = 0;
int32_t NoiseProfileRate = 0;

std::vector<float> NoiseFilterWindow(int32_t n) {
    constexpr double Pi = 3.14159265358979;
    std::vector<float> w(static_cast<size_t>(std::max(n, 0)));
    for (int32_t i = 0; i < n; ++i) {
        const float a = static_cast<float>(2.0 * i * (Pi / (n - 1)) - Pi / 2.0);
        w[static_cast<size_t>(i)] = static_cast<float>((std::sin(static_cast<double>(a)) + 1.0) / 2.0);
    }
    return w;
}

namespace {

// Soft thresholding of the real parts by the profile: sign(re) max(|re| - p, 0);
// a part of exactly 0 (of either sign) stays as it is.
inline void ThresholdPlain(float* re, const float* profile, int32_t from, int32_t n) {
    for (int32_t f = from; f < n; ++f) {
        const float p = profile[f], v = re[f];
        re[f] = v > 0 ? (v < p ? 0.0f : v - p) : (v < 0 ? (v > -p ? 0.0f : v + p) : v);
    }
}

// Eight parts at a time, the same choices made by masks instead of branches
// (the signs of a spectrum are a coin toss to a branch predictor).
__attribute__((target("avx2"))) void ThresholdWide(float* re, const float* profile, int32_t n) {
    const __m256 zero = _mm256_setzero_ps(), sign = _mm256_set1_ps(-0.0f);
    int32_t f = 1;
    for (; f + 8 <= n; f += 8) {
        const __m256 p = _mm256_loadu_ps(profile + f), v = _mm256_loadu_ps(re + f);
        const __m256 up = _mm256_blendv_ps(_mm256_sub_ps(v, p), zero, _mm256_cmp_ps(v, p, _CMP_LT_OQ));
        const __m256 down =
            _mm256_blendv_ps(_mm256_add_ps(v, p), zero, _mm256_cmp_ps(v, _mm256_xor_ps(p, sign), _CMP_GT_OQ));
        __m256 r = _mm256_blendv_ps(v, down, _mm256_cmp_ps(v, zero, _CMP_LT_OQ));
        r = _mm256_blendv_ps(r, up, _mm256_cmp_ps(v, zero, _CMP_GT_OQ));
        _mm256_storeu_ps(re + f, r);
    }
    ThresholdPlain(re, profile, f, n);
}

void Threshold(float* re, const float* profile, int32_t n) {
    re[0] = 0.0f;   // the block's mean goes
    if (HaveAvx2()) ThresholdWide(re, profile, n);
    else ThresholdPlain(re, profile, 1, n);
}

void FilterBlock(const Tables& t, const float* profile, const int16_t* x, int32_t* y, float* re, float* im) {
    Forward(t, x, re, im);
    Threshold(re, profile, t.N);
    Inverse(t, re, im, y);
}

} // namespace

void NoiseFilterBlock(std::span<const int16_t> x, std::span<int32_t> y, std::span<float> re, int32_t n) {
    if (NoiseProfile.size() < static_cast<size_t>(n)) RaiseVbError(vbErrSubscript);
    if (!EnsureTables(n)) return;
    CheckArray(x.size(), n);
    CheckArray(y.size(), n);
    CheckArray(re.size(), n);
    FilterBlock(TablesFor(n), NoiseProfile.data(), x.data(), y.data(), re.data(), FftImag.data());
}

void NoiseProfileMake(int32_t n, BlockCarrBuffClass& noise, int32_t bits, int32_t rate) {
    NoiseProfileSize = 0;
    NoiseProfileBits = bits;
    NoiseProfileRate = rate;
    if (n <= 0 || !EnsureTables(n)) return;
    const int32_t blocks = noise.WaveINos / n;
    // Too little noise for one block: no profile, so nothing will match it.
    if (blocks == 0) return;

    std::vector<double> sums(static_cast<size_t>(n), 0.0);
    std::vector<int16_t> x(static_cast<size_t>(n));
    std::vector<float> re(static_cast<size_t>(n));
    CarrierSource src(noise);
    for (int32_t k = 1; k <= blocks; ++k) {
        src.Read(static_cast<int32_t>(static_cast<int64_t>(k - 1) * n + 1), n, x.data());
        FftForward(x, re, n);
        for (int32_t f = 1; f < n; ++f) sums[static_cast<size_t>(f)] += std::fabs(re[static_cast<size_t>(f)]);
    }
    NoiseProfile.assign(static_cast<size_t>(n), 0.0f);
    for (int32_t f = 1; f < n; ++f)
        NoiseProfile[static_cast<size_t>(f)] = static_cast<float>(sums[static_cast<size_t>(f)] / blocks);
    NoiseProfileSize = n;
}

bool NoiseProfileMatches(int32_t bits, int32_t rate, int32_t n) {
    return NoiseProfileSize != 0 && NoiseProfileSize == n && NoiseProfileBits == bits && NoiseProfileRate == rate;
}

namespace {

// The filter of one channel as a stream, in one pass: the blocks of both
// grids (the first at 0, N, 2N .., the second half a block later) are
// filtered many at a time on the worker pool, and each stretch of N output
// positions is then made from the first grid's block there, weighted, rounded
// and clamped, and the second grid's two blocks over it added the same way:
// the very values of the description's two passes, without writing the
// result twice.
class NoiseStream : public ChannelStream {
public:
    NoiseStream(const Tables& t, std::vector<float> profile, std::vector<float> window, int64_t length, int32_t lo, int32_t hi)
        : T(t), Profile(std::move(profile)), W(std::move(window)), N(t.N), Length(length),
          Blocks(static_cast<int32_t>(length / t.N)), Lo(lo), Hi(hi) {}

    void Feed(const int16_t* x, int32_t n, bool end, StreamOut& so) override {
        std::vector<int16_t>* out = so.Samples.data();
        In.insert(In.end(), x, x + n);
        Fed += n;
        // Stretch k (1-based) is ready once the second grid's block k, which
        // reaches N/2 into the next stretch, has its input (the last stretch
        // has no such block).
        int32_t ready = 0;
        for (int32_t k = Next; k <= Blocks; ++k) {
            const int64_t need = k < Blocks ? static_cast<int64_t>(k) * N + N / 2 : static_cast<int64_t>(k) * N;
            if (need > Fed) break;
            ready = k;
        }
        constexpr int32_t PerBatch = 64;
        while (Next <= ready) {
            const int32_t last = std::min(ready, Next + PerBatch - 1);
            MakeStretches(Next, last, out[0]);
            Next = last + 1;
        }
        // Past the last whole block the result is silence.
        if (end && Next > Blocks) out[0].resize(out[0].size() + static_cast<size_t>(Length - Made), 0);
        if (end) Made = Length;
    }

private:
    // Stretches a .. b: their first-grid blocks and second-grid blocks a .. b
    // (block b of the second grid only when there is a next stretch).
    void MakeStretches(int32_t a, int32_t b, std::vector<int16_t>& out) {
        const int32_t count = b - a + 1;
        const int32_t second = std::min(b, Blocks - 1) - a + 1;   // second-grid blocks a .. min(b, Blocks-1)
        Y.resize(static_cast<size_t>(count + std::max(second, 0)) * N);
        const int64_t base = InFrom;   // position of In[0] is base + 1
        ParallelFor(count + std::max(second, 0), [&](int32_t i) {
            thread_local std::vector<float> re, im;
            re.resize(static_cast<size_t>(N));
            im.resize(static_cast<size_t>(N));
            const int32_t k = a + (i < count ? i : i - count);
            const int64_t start = static_cast<int64_t>(k - 1) * N + (i < count ? 0 : N / 2);
            FilterBlock(T, Profile.data(), In.data() + (start - base), Y.data() + static_cast<size_t>(i) * N, re.data(), im.data());
        });
        const int32_t h = N / 2;
        std::vector<int16_t> r(static_cast<size_t>(N));
        for (int32_t k = a; k <= b; ++k) {
            const int32_t* first = Y.data() + static_cast<size_t>(k - a) * N;
            for (int32_t i = 0; i < N; ++i) r[static_cast<size_t>(i)] = Clamp(RoundEvenSmall(static_cast<double>(W[static_cast<size_t>(i)]) * first[i] + 0.0));
            // The second grid's block before (its second half) and this one (its first half).
            const int32_t* before = k == a ? (HaveLast ? Last.data() : nullptr) : Y.data() + static_cast<size_t>(count + k - 1 - a) * N;
            const int32_t* own = k <= Blocks - 1 ? Y.data() + static_cast<size_t>(count + k - a) * N : nullptr;
            if (before)
                for (int32_t i = 0; i < h; ++i)
                    r[static_cast<size_t>(i)] = Clamp(RoundEvenSmall(static_cast<double>(W[static_cast<size_t>(i + h)]) * before[i + h] + r[static_cast<size_t>(i)]));
            if (own)
                for (int32_t i = h; i < N; ++i)
                    r[static_cast<size_t>(i)] = Clamp(RoundEvenSmall(static_cast<double>(W[static_cast<size_t>(i - h)]) * own[i - h] + r[static_cast<size_t>(i)]));
            out.insert(out.end(), r.begin(), r.end());
            Made += N;
        }
        // The next batch's first stretch takes the second half of the last
        // second-grid block made here.
        HaveLast = b <= Blocks - 1;
        if (HaveLast) {
            const int32_t* own = Y.data() + static_cast<size_t>(count + b - a) * N;
            Last.assign(own, own + N);
        }
        // The input before the next stretch is not needed again.
        const int64_t keepFrom = static_cast<int64_t>(b) * N;
        In.erase(In.begin(), In.begin() + (keepFrom - InFrom));
        InFrom = keepFrom;
    }

    int16_t Clamp(double v) const { return static_cast<int16_t>(v < Lo ? Lo : (v > Hi ? Hi : v)); }

    const Tables& T;
    std::vector<float> Profile, W;
    int32_t N;
    int64_t Length;
    int32_t Blocks;
    int32_t Lo, Hi;
    std::vector<int16_t> In;   // the input from position InFrom + 1 on
    int64_t InFrom = 0, Fed = 0, Made = 0;
    int32_t Next = 1;          // the next stretch to make
    std::vector<int32_t> Y, Last;
    bool HaveLast = false;
};

// The bar values the description's two passes write (every 10th block of each
// pass), in order, for a source of 'blocks' blocks starting at p0.
std::vector<float> NoiseFilterMarks(float p0, float share, int32_t blocks) {
    const float step = share / static_cast<float>(2 * blocks - 1);
    std::vector<float> marks;
    float p1 = p0;
    for (int32_t k = 10; k <= blocks; k += 10) marks.push_back(p1 = static_cast<float>(p0 + static_cast<double>(k) * step));
    for (int32_t k = 10; k <= blocks - 1; k += 10) marks.push_back(static_cast<float>(p1 + static_cast<double>(k) * step));
    return marks;
}

void NoiseFilterChannels(BlockCarrBuffClass* const* sources, int count, BlockCarrBuffClass* const* results, float share) {
    std::vector<std::unique_ptr<InputApartFromResult>> apart;
    const int32_t n = NoiseProfileSize;
    StreamChannel run[2];
    std::vector<std::unique_ptr<NoiseStream>> streams;
    int running = 0;
    int64_t lengths[2] = {0, 0};
    for (int c = 0; c < count; ++c) {
        apart.push_back(std::make_unique<InputApartFromResult>(*sources[c], *results[c]));
        // Without a profile, or shorter than one block, the audio stays as it is.
        if (n <= 0) {
            apart.back()->CopyInput();
            continue;
        }
        if (apart.back()->CopyWhenShorterThan(n)) continue;
        run[running] = {&apart.back()->Input, apart.back()->Input.WaveINos, nullptr, {results[c]}};
        lengths[running++] = apart.back()->Input.WaveINos;
    }
    if (running == 0) return;

    IProgressBar& bar = Progress();
    const float p0 = bar.CurrentProgress();
    bool showedBar = false;
    if (!bar.MakeVisible()) {
        bar.MakeVisible(true);
        showedBar = true;
    }
    const int32_t lo = NoiseProfileBits == 8 ? -128 : -32768;
    const int32_t hi = NoiseProfileBits == 8 ? 127 : 32767;
    const Tables& tables = TablesFor(n);
    // Each channel's own marks, the second channel's from where the first ends.
    std::vector<float> marks;
    std::vector<int32_t> blocks;
    float from = p0;
    for (int c = 0; c < running; ++c) {
        blocks.push_back(static_cast<int32_t>(lengths[c] / n));
        std::vector<float> own = NoiseFilterMarks(from, share / static_cast<float>(running), blocks.back());
        from = own.empty() ? from : own.back();
        marks.insert(marks.end(), own.begin(), own.end());
        streams.push_back(std::make_unique<NoiseStream>(tables, NoiseProfile, NoiseFilterWindow(n), lengths[c], lo, hi));
        run[c].Stream = streams.back().get();
    }
    size_t shown = 0;
    RunChannelStreams(run, running, NoiseProfileBits == 8 ? 8 : 16, [&](const StreamTally& t) {
        const int64_t* made = t.Made;
        size_t reached = 0;
        for (int c = 0; c < running; ++c) {
            // Stretch k done: both grids' blocks up to k are.
            const int64_t k = made[c] / n;
            reached += static_cast<size_t>(std::min<int64_t>(k, blocks[c]) / 10 + std::min<int64_t>(k, blocks[c] - 1) / 10);
        }
        for (; shown < reached && shown < marks.size(); ++shown) bar.CurrentProgress(marks[shown]);
    });
    if (showedBar) bar.MakeVisible(false);
}

} // namespace

void NoiseFilterApply(BlockCarrBuffClass& source, BlockCarrBuffClass& result, float share) {
    BlockCarrBuffClass* sources[1] = {&source};
    BlockCarrBuffClass* results[1] = {&result};
    NoiseFilterChannels(sources, 1, results, share);
}

void NoiseFilterApply(BlockCarrBuffClass& left, BlockCarrBuffClass& right, BlockCarrBuffClass& resultLeft,
                      BlockCarrBuffClass& resultRight, float share) {
    BlockCarrBuffClass* sources[2] = {&left, &right};
    BlockCarrBuffClass* results[2] = {&resultLeft, &resultRight};
    NoiseFilterChannels(sources, 2, results, share);
}

} // namespace zv
