#include "dsp/FFTOrlinMod.h"
#include "dsp/DspCommon.h"
#include "dsp/SampleRuns.h"
#include "platform/Dialogs.h"
#include "platform/VbError.h"
#include "storage/BlockCarrBuffClass.h"
#include <algorithm>
#include <cmath>
#include <limits>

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

struct StageTwiddle {
    float wpr;
    float wpi;
};

// Per-stage recurrence constants: wpr = 2 sin^2(theta/2) = 1 - cos theta, wpi = sin theta.
inline StageTwiddle StageConstants(int32_t span, double sign) {
    const float theta = static_cast<float>(sign * TwoPi / span);
    const float s = static_cast<float>(std::sin(static_cast<double>(theta) / 2.0));
    return {static_cast<float>(2.0 * s * s), static_cast<float>(std::sin(static_cast<double>(theta)))};
}

// w <- w * e^(i theta)
inline void AdvanceTwiddle(float& wr, float& wi, const StageTwiddle& c) {
    const float t = c.wpr * wr + c.wpi * wi;
    wi = wi - (c.wpr * wi - c.wpi * wr);
    wr = wr - t;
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
    float* im = FftImag.data();
    for (int32_t i = 0; i < n; ++i) {
        const int32_t j = BitReverseTable[static_cast<size_t>(i)];
        re[static_cast<size_t>(j)] = samples[static_cast<size_t>(i)];
        im[j] = 0.0f;
    }
    float* r = re.data();
    // The twiddle recurrence restarts in every group, so running the groups
    // inside the twiddle loop gives the same values with fewer updates.
    for (int32_t half = 1, span = 2; span <= n; half = span, span *= 2) {
        const StageTwiddle c = StageConstants(span, 1.0);
        float wr = 1.0f, wi = 0.0f;
        for (int32_t m = 0; m < half; ++m) {
            for (int32_t j = m; j < n; j += span) {
                const int32_t k = j + half;
                const float tr = wr * r[k] - wi * im[k];
                const float ti = wi * r[k] + wr * im[k];
                r[k] = r[j] - tr;
                im[k] = im[j] - ti;
                r[j] = r[j] + tr;
                im[j] = im[j] + ti;
            }
            AdvanceTwiddle(wr, wi, c);
        }
    }
}

void FftInverse(std::span<const float> re, std::span<int32_t> samples, int32_t n) {
    if (!EnsureTables(n)) return;
    CheckArray(re.size(), n);
    CheckArray(samples.size(), n);
    float* im = FftImag.data();
    int32_t* y = samples.data();
    for (int32_t i = 0; i < n; ++i) {
        const int32_t j = BitReverseTable[static_cast<size_t>(i)];
        y[j] = RoundToLongSat(re[static_cast<size_t>(i)]);
        if (i < j) std::swap(im[i], im[j]);
    }
    for (int32_t half = 1, span = 2; span <= n; half = span, span *= 2) {
        const StageTwiddle c = StageConstants(span, -1.0);
        float wr = 1.0f, wi = 0.0f;
        for (int32_t m = 0; m < half; ++m) {
            for (int32_t j = m; j < n; j += span) {
                const int32_t k = j + half;
                const double yk = y[k];
                const float tr = static_cast<float>(wr * yk - static_cast<double>(wi) * im[k]);
                const float ti = static_cast<float>(wi * yk + static_cast<double>(wr) * im[k]);
                const double yj = y[j];
                y[k] = RoundToLongSat(yj - tr);
                y[j] = RoundToLongSat(yj + tr);
                im[k] = im[j] - ti;
                im[j] = im[j] + ti;
            }
            AdvanceTwiddle(wr, wi, c);
        }
    }
    for (int32_t i = 0; i < n; ++i) y[i] = RoundToLongSat(static_cast<double>(y[i]) / n);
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

void NoiseFilterBlock(std::span<const int16_t> x, std::span<int32_t> y, std::span<float> re, int32_t n) {
    if (NoiseProfile.size() < static_cast<size_t>(n)) RaiseVbError(vbErrSubscript);
    FftForward(x, re, n);
    re[0] = 0.0f;
    for (int32_t f = 1; f < n; ++f) {
        const float p = NoiseProfile[static_cast<size_t>(f)];
        float& v = re[static_cast<size_t>(f)];
        if (v > 0) v = v < p ? 0.0f : v - p;
        else if (v < 0) v = v > -p ? 0.0f : v + p;
    }
    FftInverse(re, y, n);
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

void NoiseFilterApply(BlockCarrBuffClass& source, BlockCarrBuffClass& result, float share) {
    InputApartFromResult apart(source, result);
    BlockCarrBuffClass& src = apart.Input;

    const int32_t n = NoiseProfileSize;
    const int32_t len = src.WaveINos;
    // Without a profile, or shorter than one block, the audio stays as it is.
    if (n <= 0) {
        apart.CopyInput();
        return;
    }
    if (apart.CopyWhenShorterThan(n)) return;

    const ProgressAccess bar = Progress();
    const float p0 = bar.CurrentProgress();
    bool showedBar = false;
    if (!bar.MakeVisible()) {
        bar.SetMakeVisible(true);
        showedBar = true;
    }
    const int32_t lo = NoiseProfileBits == 8 ? -128 : -32768;
    const int32_t hi = NoiseProfileBits == 8 ? 127 : 32767;
    result.ReDimSize(len);

    const int32_t blocks = len / n;
    const float step = share / static_cast<float>(2 * blocks - 1);
    const std::vector<float> w = NoiseFilterWindow(n);
    std::vector<int16_t> x(static_cast<size_t>(n)), r(static_cast<size_t>(n));
    std::vector<int32_t> y(static_cast<size_t>(n));
    std::vector<float> re(static_cast<size_t>(n));
    CarrierSource in(src);

    // Blocks on the grid starting at 'offset', windowed and added onto the result.
    auto pass = [&](int64_t offset, int32_t count, float base, bool addOnto) {
        for (int32_t k = 1; k <= count; ++k) {
            const int32_t s = static_cast<int32_t>(offset + static_cast<int64_t>(k - 1) * n);
            in.Read(s + 1, n, x.data());
            NoiseFilterBlock(x, y, re, n);
            if (addOnto) result.ReadRange(s + 1, n, r.data());
            else std::fill(r.begin(), r.end(), int16_t{0});
            for (int32_t i = 0; i < n; ++i) {
                const double v = RoundEvenFast(static_cast<double>(w[static_cast<size_t>(i)]) * y[static_cast<size_t>(i)] +
                                               r[static_cast<size_t>(i)]);
                r[static_cast<size_t>(i)] = static_cast<int16_t>(v < lo ? lo : (v > hi ? hi : v));
            }
            result.WriteRange(s + 1, n, r.data());
            if (k % 10 == 0) bar.SetCurrentProgress(static_cast<float>(base + static_cast<double>(k) * step));
        }
    };
    pass(0, blocks, p0, false);
    const float p1 = bar.CurrentProgress();
    pass(n / 2, blocks - 1, p1, true);

    if (showedBar) bar.SetMakeVisible(false);
}

} // namespace zv
