/*
 * Reference versions of the band cascade, the resampler, the pitch shift stream and routine, the
 * noise transform with its profile and filter, echo, reverb, dynamics, silence deletion, the sine
 * sweep and bit format conversion. Most are free functions that return a new vector and keep
 * nothing between calls. PitchStream and NoiseTransform carry state: a stream's FIFOs, accumulator
 * and phase sums persist across Shift calls, and NoiseTransform's Im array is written by Forward
 * and read by the Inverse that follows it. NoiseProfile's result feeds NoiseFilter, BandCascade's
 * Sum is what EchoSignals filters with, and PitchShift drives one PitchStream through a lead-in
 * and the blocks.
 */
#pragma once
// The processing routines written the plain way, straight from their
// descriptions: one sample, one band, one block, one frame at a time, over
// plain arrays, with the arithmetic (precision, rounding, order of
// operations) each description gives. The fast routines must give exactly
// these results.
#include "dsp/EchoBuffer.h"
#include "dsp/FilterBands.h"
#include "dsp/ReverbBuffer.h"
#include "platform/VbNum.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace ref {

using Samples = std::vector<int16_t>;

// ---- band filters ----------------------------------------------------------------

// The cascade: each window sum from prefix sums of the input extended by its
// end samples. Sum is FilterBands' result, Bands[b] EqualizeBuffer's band b.
struct Cascade {
    Samples Sum;
    std::vector<Samples> Bands;   // 1..count
};

// Bands go from count down to 1: each stage splits its input into a moving average a and the rest
// h, h becomes band b and is added into Sum at the band's gain, and the clipped average is the
// next stage's input. A band whose half window is not positive or not shorter than the input is
// skipped: its band stays zero and its input passes to the next band unchanged.
inline Cascade BandCascade(const Samples& x, int32_t rate, int32_t bits, const std::vector<int32_t>& levels) {
    const int64_t n = static_cast<int64_t>(x.size());
    const int32_t count = static_cast<int32_t>(levels.size());
    // Full scale is 127 for 8 bits and 32767 otherwise; the clip is symmetric, so the low end is
    // -127 or -32767.
    const int64_t fs = bits == 8 ? 127 : 32767;
    auto clip = [fs](int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -fs, fs)); };
    const zv::LongList edges = zv::BandEdges(count);
    Cascade ref;
    ref.Sum.assign(x.size(), 0);
    ref.Bands.assign(static_cast<size_t>(count) + 1, Samples(x.size(), 0));
    std::vector<int64_t> in(x.begin(), x.end());
    for (int32_t b = count; b >= 1; --b) {
        const int64_t w = zv::BandHalfWindow(rate, edges[b]);
        if (n <= w || w <= 0) continue;
        std::vector<int64_t> prefix(static_cast<size_t>(n + 2 * w) + 1, 0);
        // Prefix index k stands for input position k - w clamped into range, so the edges repeat
        // the end samples; with w = 2 the window of position 0 reads positions 0, 0, 1, 2.
        for (int64_t k = 0; k < n + 2 * w; ++k) prefix[k + 1] = prefix[k] + in[std::clamp<int64_t>(k - w, 0, n - 1)];
        // Level -50 gives a gain of exactly 0, and level 0 gives 1 - 1.03^-50.
        const float gain = static_cast<float>(std::pow(1.03, levels[b - 1]) - std::pow(1.03, -50));
        std::vector<int64_t> low(static_cast<size_t>(n));
        for (int64_t i = 0; i < n; ++i) {
            // Window of position i (0-based): positions i-w+1 .. i+w.
            const int64_t sum = prefix[i + 2 * w + 1] - prefix[i + 1];
            // The window holds 2w samples, and nearbyint rounds ties to even under the default
            // rounding mode.
            const int64_t a = static_cast<int64_t>(std::nearbyint(static_cast<double>(sum) / (2.0 * w)));
            const int64_t h = in[i] - a;
            low[i] = clip(a);
            // Sum is rounded and clipped after every band, so the order of the bands matters.
            ref.Sum[i] = clip(static_cast<int64_t>(std::nearbyint(static_cast<double>(gain) * h + ref.Sum[i])));
            ref.Bands[b][i] = clip(h);
        }
        in.swap(low);
    }
    return ref;
}

// ---- resampling -------------------------------------------------------------------

// marks (if given) gets the segment numbers the walk notes for the bar: a
// multiple of 10000 whenever the walk moves on to the segment after it, unless
// it jumped over the multiple before.
inline Samples Resample(const Samples& x, int32_t bits, double startPercent, double endPercent,
                        std::vector<int64_t>* marks = nullptr) {
    const int64_t n = static_cast<int64_t>(x.size());
    // Fewer than three samples come back unchanged.
    if (n < 3) return x;
    const int32_t hi = bits == 8 ? 127 : 32767, lo = bits == 8 ? -128 : -32768;
    double w[4][101];
    // Cubic Bernstein weights at 101 steps: k = 0 puts all the weight on the segment's start, k =
    // 100 all of it on its end.
    for (int k = 0; k <= 100; ++k) {
        const double t = (100 - k) / 100.0;
        w[0][k] = t * t * t;
        w[1][k] = 3 * t * t * (1 - t);
        w[2][k] = 3 * t * (1 - t) * (1 - t);
        w[3][k] = (1 - t) * (1 - t) * (1 - t);
    }
    // Takes a 1-based index and clamps it to 1..n, so neighbours past either end repeat the end
    // samples.
    auto at = [&](int64_t j) { return static_cast<double>(x[static_cast<size_t>(std::clamp<int64_t>(j, 1, n) - 1)]); };
    // The step grows linearly from 100 / startPercent to 100 / endPercent over the input; at 200
    // percent the step is 0.5 and each segment gives about two outputs, at 50 percent it is 2.
    const double rs = 1 / (startPercent / 100), re = 1 / (endPercent / 100), d = (re - rs) / n;
    double pos = 1.0;
    Samples out;
    // Emits at least one sample per segment and keeps going while pos stays inside it; the control
    // points c1 and c2 take their slopes from the neighbours on either side.
    auto segment = [&](int64_t i) {
        const double r = rs + d * i;
        const double a = at(i - 1), b = at(i), c = at(i + 1), e = at(i + 2);
        const double c1 = b + (c - a) / 5, c2 = c + (b - e) / 5;
        do {
            const int k = static_cast<int>(std::clamp(std::nearbyint((pos - i) * 100), 0.0, 100.0));
            const double y = std::nearbyint(b * w[0][k] + c1 * w[1][k] + c2 * w[2][k] + c * w[3][k]);
            out.push_back(static_cast<int16_t>(std::clamp(y, static_cast<double>(lo), static_cast<double>(hi))));
            pos += r;
        } while (pos <= i + 1);
    };
    int64_t waiting = 10000;   // the multiple the walk waits for
    for (int64_t i = 1; i <= n - 2;) {
        segment(i);
        // When pos has already passed i + 2, segments are skipped up to floor(pos), so a large
        // step does not emit from segments it jumped over.
        i = pos > i + 2 ? static_cast<int64_t>(std::floor(pos)) : i + 1;
        // A mark is noted only when i - 1 lands exactly on the awaited multiple; if it jumps from
        // 9999 to 10001 there is no mark and the next one awaited is 20000.
        if (i - 1 >= waiting) {
            if (i - 1 == waiting && marks) marks->push_back(waiting);
            waiting = ((i - 1) / 10000 + 1) * 10000;
        }
    }
    // The last segment runs only if pos has not passed the end yet.
    if (pos <= n) segment(n - 1);
    return out;
}

// ---- pitch shift -------------------------------------------------------------------

// The pitch shifter library's stream, frame by frame, as its description has it.
class PitchStream {
public:
    // Every buffer is sized by MaxFrame, so N may not exceed 8192; each frame moves the stream on
    // by N / Oversampling samples.
    static constexpr int MaxFrame = 8192, Oversampling = 16;
    static constexpr double Pi = 3.14159265358979323846;

    explicit PitchStream(int32_t n) : N(n) {
        // A Hann window over the N samples of a frame.
        for (int32_t k = 0; k < n; ++k) Window[k] = 0.5 - 0.5 * std::cos(2.0 * Pi * k / n);
    }

    // count samples in place, as Service01 does with 8192 (any count here).
    void Shift(float factor, int32_t rate, int16_t* samples, int32_t count) {
        // The input is scaled by g and the output by 0.8 / g, so the net level is 0.8; at factor
        // 0.5, g is 0.5 and outGain is 1.6.
        const float g = factor < 0.6f ? factor : 0.6f;
        const float outGain = 0.8f / g;
        std::vector<float> x(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) x[i] = samples[i] * (1.0f / 32768.0f) * g;
        const int32_t latency = N - N / Oversampling;
        // Rover is zero only before the first call; from then on it stays between latency and N -
        // 1 across calls.
        if (Rover == 0) Rover = latency;
        for (int i = 0; i < count; ++i) {
            InFifo[Rover] = x[i];
            // The output sample is read from the same place the input sample was written, latency
            // positions back; every time Rover reaches N a frame is computed and Rover starts
            // again.
            x[i] = OutFifo[Rover - latency];
            if (++Rover >= N) {
                Rover = latency;
                Frame(factor, rate);
            }
        }
        for (int i = 0; i < count; ++i) {
            // Truncated toward zero twice, a non-finite value becomes 0, and the result is clamped
            // to ±32767.
            double t = std::trunc(static_cast<double>(x[i] * 32767.0f));
            if (!std::isfinite(t)) t = 0.0;
            double v = std::trunc(t * outGain);
            if (std::fabs(v) > 32767.0) v = v > 0 ? 32767.0 : -32767.0;
            samples[i] = static_cast<int16_t>(v);
        }
    }

private:
    // In-place complex transform over N interleaved re/im pairs in Work: a bit-reversal reorder,
    // then log2 N butterfly passes whose twiddles advance by float recurrence. sign -1 is the
    // forward direction, +1 the inverse, with no scaling.
    void Fft(int sign) {
        float* buf = Work.data();
        const int32_t len = 2 * N;
        for (int32_t i = 2; i < len - 2; i += 2) {
            int32_t j = 0;
            for (int32_t mask = 2; mask < len; mask <<= 1) {
                if (i & mask) ++j;
                j <<= 1;
            }
            if (i < j) {
                std::swap(buf[i], buf[j]);
                std::swap(buf[i + 1], buf[j + 1]);
            }
        }
        // log2 N, rounded so that float error in the logarithms cannot lose a pass.
        const int32_t passes = static_cast<int32_t>(std::log(static_cast<double>(N)) / std::log(2.0) + 0.5);
        for (int32_t pass = 0, le = 2; pass < passes; ++pass) {
            le <<= 1;
            const int32_t le2 = le >> 1;
            float ur = 1.0f, ui = 0.0f;
            const float arg = static_cast<float>(Pi / (le2 >> 1));
            const float wr = std::cos(arg);
            const float wi = static_cast<float>(sign) * std::sin(arg);
            for (int32_t j = 0; j < le2; j += 2) {
                for (int32_t i = j; i < len; i += le) {
                    float* p = buf + i;
                    float* q = buf + i + le2;
                    const float tr = q[0] * ur - q[1] * ui;
                    const float ti = q[0] * ui + q[1] * ur;
                    q[0] = p[0] - tr;
                    q[1] = p[1] - ti;
                    p[0] += tr;
                    p[1] += ti;
                }
                const float t = ur * wr - ui * wi;
                ui = ur * wi + ui * wr;
                ur = t;
            }
        }
    }

    void Frame(double factor, double rate) {
        const int32_t half = N / 2, step = N / Oversampling, latency = N - step;
        // expected is the phase a bin advances per hop; at N = 512 the hop is 32 samples and that
        // is 2π · 32 / 512 = π/8 per bin index.
        const double binWidth = rate / N, expected = 2.0 * Pi * step / N;
        for (int32_t k = 0; k < N; ++k) {
            Work[2 * k] = static_cast<float>(InFifo[k] * Window[k]);
            Work[2 * k + 1] = 0.0f;
        }
        Fft(-1);
        std::array<float, MaxFrame> anaMagn{}, anaFreq{}, synMagn{}, synFreq{};
        for (int32_t k = 0; k <= half; ++k) {
            const double re = Work[2 * k], im = Work[2 * k + 1];
            const double magnitude = 2.0 * std::sqrt(re * re + im * im);
            const double phase = std::atan2(im, re);
            double d = phase - LastPhase[k];
            LastPhase[k] = static_cast<float>(phase);
            d -= k * expected;
            // q becomes the nearest even multiple count of π toward zero, so the phase deviation
            // is wrapped to within ±π before it becomes a fraction of a bin.
            int64_t q = static_cast<int64_t>(d / Pi);
            if (q >= 0) q += q & 1;
            else q -= q & 1;
            d -= Pi * static_cast<double>(q);
            d = Oversampling * d / (2.0 * Pi);
            anaMagn[k] = static_cast<float>(magnitude);
            // The true frequency is the bin's centre plus the deviation in bins, both in Hz.
            anaFreq[k] = static_cast<float>(k * binWidth + d * binWidth);
        }
        for (int32_t k = 0; k <= half; ++k) {
            // Synthesis bin j is floor(k * factor): at factor 0.5, bins 0 and 1 both land on 0 and
            // their magnitudes add, while the frequency stored is that of the last bin to land
            // there. At factors above 1 some synthesis bins get nothing and stay silent; bins past
            // half are dropped.
            const int64_t j = static_cast<int64_t>(k * factor);
            if (j <= half) {
                synMagn[j] = static_cast<float>(static_cast<double>(synMagn[j]) + anaMagn[k]);
                synFreq[j] = static_cast<float>(static_cast<double>(anaFreq[k]) * factor);
            }
        }
        for (int32_t k = 0; k <= half; ++k) {
            double d = (synFreq[k] - k * binWidth) / binWidth;
            d = 2.0 * Pi * d / Oversampling;
            d += k * expected;
            // The synthesis phase is summed across frames, which is why SumPhase lives in the
            // stream.
            SumPhase[k] = static_cast<float>(SumPhase[k] + d);
            const double phase = SumPhase[k];
            Work[2 * k] = static_cast<float>(synMagn[k] * std::cos(phase));
            Work[2 * k + 1] = static_cast<float>(synMagn[k] * std::sin(phase));
        }
        // Clears the complex bins above N / 2, so only the positive half feeds the inverse
        // transform.
        for (int32_t k = N + 2; k < 2 * N; ++k) Work[k] = 0.0f;
        Fft(1);
        for (int32_t k = 0; k < N; ++k)
            Accum[k] = static_cast<float>(Accum[k] + 2.0 * Window[k] * Work[2 * k] / (half * Oversampling * 1.5));
        // The first step samples of the overlap-added accumulator are finished and become the next
        // outputs; the accumulator then moves on by a step, and InFifo keeps the newest latency
        // samples for the next frame.
        std::memcpy(OutFifo.data(), Accum.data(), sizeof(float) * step);
        std::memmove(Accum.data(), Accum.data() + step, sizeof(float) * N);
        std::memmove(InFifo.data(), InFifo.data() + step, sizeof(float) * latency);
    }

    int32_t N;
    int32_t Rover = 0;
    std::array<double, MaxFrame> Window{};
    std::array<float, MaxFrame> InFifo{}, OutFifo{};
    std::array<float, 2 * MaxFrame> Work{}, Accum{};
    std::array<float, MaxFrame / 2 + 1> LastPhase{}, SumPhase{};
};

// The routine: a fresh stream, the lead-in, then the blocks of 8192.
inline Samples PitchShift(const Samples& x, int32_t bits, float factor, int32_t rate) {
    const int32_t n = static_cast<int32_t>(x.size());
    if (n < 3) return x;
    PitchStream stream(512);
    // Both arrays are used 1-based, index 0 unused.
    std::array<int16_t, 8193> b{}, lead{};
    // b[1] stays 0 and b[j] takes x[j - 2]; the lead-in below is that block reversed and negated,
    // so it ends in a zero right before the input's first sample.
    for (int32_t j = 2; j <= 8192; ++j) b[j] = j - 2 < n ? x[j - 2] : 0;
    for (int32_t j = 1; j <= 8192; ++j)
        lead[8193 - j] = static_cast<int16_t>(std::clamp(bits == 8 ? -b[j] * 256 : -b[j], -32768, 32767));
    stream.Shift(factor, rate, lead.data() + 1, 8192);
    Samples out(x.size());
    for (int32_t p = 1; p <= n; p += 8192) {
        // For n = 20000 the blocks start at 1, 8193 and 16385, and the last one holds 20000 -
        // 16385 + 1 = 3616 samples.
        const int32_t m = std::min(n - p + 1, 8192);
        // Zeroes a short last block, so nothing left from the block before is shifted after the
        // input's end.
        if (m < 8192) b.fill(0);
        for (int32_t j = 1; j <= m; ++j) b[j] = x[p + j - 2];
        if (bits == 8)
            for (int32_t j = 1; j <= m; ++j) b[j] = static_cast<int16_t>(std::clamp(b[j] * 256, -32768, 32767));
        stream.Shift(factor, rate, b.data() + 1, 8192);
        for (int32_t j = 1; j <= m; ++j) {
            int16_t v = b[j];
            if (bits == 8) {
                // Back to 8 bits by dividing by 256 and rounding; only the top is capped at 127,
                // since the division cannot go below -128.
                const double r = std::nearbyint(v / 256.0);
                v = static_cast<int16_t>(r > 127 ? 127 : r);
            }
            out[p + j - 2] = v;
        }
    }
    return out;
}

// ---- the noise filter's transform and filter ---------------------------------------------

class NoiseTransform {
public:
    // Rev maps each index to its bit-reversed counterpart over ceil(log2 n) bits.
    explicit NoiseTransform(int32_t n) : N(n), Im(static_cast<size_t>(n)) {
        int32_t bits = 0;
        while ((1 << bits) < n) ++bits;
        for (int32_t i = 0; i < n; ++i) {
            int32_t r = 0, v = i;
            for (int b = 0; b < bits; ++b, v /= 2) r = 2 * r + v % 2;
            Rev.push_back(r);
        }
    }
    // The real part goes to re and the imaginary part stays in Im, which the next Inverse reads,
    // so a caller may change re between the two calls but must keep the order.
    void Forward(const int16_t* x, float* re) {
        for (int32_t i = 0; i < N; ++i) {
            re[Rev[i]] = x[i];
            Im[Rev[i]] = 0.0f;
        }
        Passes(1.0, [&](int32_t j, int32_t k, float wr, float wi) {
            const float tr = wr * re[k] - wi * Im[k];
            const float ti = wi * re[k] + wr * Im[k];
            re[k] = re[j] - tr;
            Im[k] = Im[j] - ti;
            re[j] = re[j] + tr;
            Im[j] = Im[j] + ti;
        });
    }
    // The real part is held as rounded int32 after every butterfly, the imaginary part as float,
    // and the result is divided by N and rounded once more.
    void Inverse(const float* re, int32_t* y) {
        for (int32_t i = 0; i < N; ++i) {
            y[Rev[i]] = Long(re[i]);
            if (i < Rev[i]) std::swap(Im[i], Im[Rev[i]]);
        }
        Passes(-1.0, [&](int32_t j, int32_t k, float wr, float wi) {
            const double yk = y[k];
            const float tr = static_cast<float>(wr * yk - static_cast<double>(wi) * Im[k]);
            const float ti = static_cast<float>(wi * yk + static_cast<double>(wr) * Im[k]);
            const double yj = y[j];
            y[k] = Long(yj - tr);
            y[j] = Long(yj + tr);
            Im[k] = Im[j] - ti;
            Im[j] = Im[j] + ti;
        });
        for (int32_t i = 0; i < N; ++i) y[i] = Long(static_cast<double>(y[i]) / N);
    }

private:
    // Saturates to the int32 range; NaN fails the first comparison and becomes the minimum.
    static int32_t Long(double v) {
        const double r = std::nearbyint(v);
        if (!(r >= -2147483648.0)) return std::numeric_limits<int32_t>::min();
        if (r > 2147483647.0) return std::numeric_limits<int32_t>::max();
        return static_cast<int32_t>(r);
    }
    template <class F>
    void Passes(double sign, F butterfly) {
        for (int32_t half = 1, span = 2; span <= N; half = span, span *= 2) {
            const float theta = static_cast<float>(sign * 6.283185 / span);
            const float s = static_cast<float>(std::sin(static_cast<double>(theta) / 2.0));
            // The twiddle advances by the recurrence with wpr = 2 sin²(θ/2) and wpi = sin θ
            // instead of calling sin and cos for each butterfly.
            const float wpr = static_cast<float>(2.0 * s * s), wpi = static_cast<float>(std::sin(static_cast<double>(theta)));
            for (int32_t g = 0; g < N; g += span) {
                float wr = 1.0f, wi = 0.0f;
                for (int32_t m = 0; m < half; ++m) {
                    butterfly(g + m, g + m + half, wr, wi);
                    const float t = wpr * wr + wpi * wi;
                    wi = wi - (wpr * wi - wpi * wr);
                    wr = wr - t;
                }
            }
        }
    }
    int32_t N;
    std::vector<int32_t> Rev;
    std::vector<float> Im;
};

// The mean absolute real part per bin over the whole blocks of noise; a partial last block is
// ignored and bin 0 stays 0.
inline std::vector<float> NoiseProfile(const Samples& noise, int32_t n) {
    NoiseTransform t(n);
    const int32_t blocks = static_cast<int32_t>(noise.size()) / n;
    std::vector<double> sums(static_cast<size_t>(n), 0.0);
    std::vector<float> re(static_cast<size_t>(n));
    for (int32_t k = 0; k < blocks; ++k) {
        t.Forward(noise.data() + static_cast<size_t>(k) * n, re.data());
        for (int32_t f = 1; f < n; ++f) sums[f] += std::fabs(re[f]);
    }
    std::vector<float> p(static_cast<size_t>(n), 0.0f);
    for (int32_t f = 1; f < n; ++f) p[f] = static_cast<float>(sums[f] / blocks);
    return p;
}

// Two passes over the result: the blocks at 0, N, 2N .., then those half a block later.
inline Samples NoiseFilter(const Samples& x, const std::vector<float>& profile, int32_t bits) {
    const int32_t n = static_cast<int32_t>(profile.size());
    const int64_t len = static_cast<int64_t>(x.size());
    // Inputs shorter than one block come back unchanged.
    if (len < n) return x;
    const int32_t lo = bits == 8 ? -128 : -32768, hi = bits == 8 ? 127 : 32767;
    std::vector<float> w(static_cast<size_t>(n)), re(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        // A raised sine from 0 at i = 0 up to 1 at the middle and back to 0 at i = n - 1.
        const float a = static_cast<float>(2.0 * i * (3.14159265358979 / (n - 1)) - 3.14159265358979 / 2.0);
        w[i] = static_cast<float>((std::sin(static_cast<double>(a)) + 1.0) / 2.0);
    }
    NoiseTransform t(n);
    std::vector<int32_t> y(static_cast<size_t>(n));
    Samples out(x.size(), 0);
    const int64_t blocks = len / n;
    auto pass = [&](int64_t offset, int64_t count) {
        for (int64_t k = 0; k < count; ++k) {
            const int64_t s = offset + k * n;
            t.Forward(x.data() + s, re.data());
            // The DC bin is removed, and every other real part is pulled toward zero by its
            // profile value, stopping at zero; the imaginary parts are left as they were.
            re[0] = 0.0f;
            for (int32_t f = 1; f < n; ++f) {
                float& v = re[f];
                if (v > 0) v = v < profile[f] ? 0.0f : v - profile[f];
                else if (v < 0) v = v > -profile[f] ? 0.0f : v + profile[f];
            }
            t.Inverse(re.data(), y.data());
            for (int32_t i = 0; i < n; ++i) {
                // Each block is added into out, rounded and clipped, so where the two passes
                // overlap their windowed blocks sum.
                const double v = std::nearbyint(static_cast<double>(w[i]) * y[i] + out[s + i]);
                out[s + i] = static_cast<int16_t>(std::clamp(v, static_cast<double>(lo), static_cast<double>(hi)));
            }
        }
    };
    pass(0, blocks);
    // The second pass has one block fewer; with len = 2.5n the first covers [0, 2n), the second
    // [n/2, 3n/2), and samples from 2n on stay zero.
    pass(n / 2, blocks - 1);
    return out;
}

// ---- echo, reverb, dynamics ----------------------------------------------------------------

// The echoes added one after another over the whole result, clipped after each.
inline Samples EchoMix(const std::vector<Samples>& signals, const zv::EchoTable& t, size_t n, int32_t bits) {
    const int32_t hi = bits == 8 ? 127 : 32767, lo = -hi - 1;
    // The result is longer than the input by the largest delay, leaving room for the latest echo.
    Samples y(n + static_cast<size_t>(t.MaxDelay), 0);
    for (int32_t k = 1; k <= t.Count(); ++k) {
        const auto& s = signals[static_cast<size_t>(k - 1)];
        for (size_t i = 0; i < n; ++i) {
            const size_t p = i + static_cast<size_t>(t.Delay[k]);
            // Echo k is added at Delay[k], rounded half to even and clipped after every addition,
            // so the echoes' order changes the result once clipping occurs.
            const double v = zv::RoundHalfEven(static_cast<double>(t.Gain[k]) * s[i] + y[p]);
            y[p] = static_cast<int16_t>(std::clamp(v, static_cast<double>(lo), static_cast<double>(hi)));
        }
    }
    return y;
}

// Every echo's signal: the source as it is, or in hi-fi mode filtered once
// more for every echo.
inline std::vector<Samples> EchoSignals(const Samples& x, const zv::EchoTable& t, int32_t rate, int32_t bits, int32_t hiFi) {
    std::vector<Samples> s;
    Samples cur = x;
    const zv::LongList l = zv::EchoBandLevels(hiFi);
    for (int32_t k = 1; k <= t.Count(); ++k) {
        // With hiFi at 100 every echo gets the source as it is; otherwise each echo's signal is
        // the previous one filtered once more, so echo k has been through the cascade k times.
        if (hiFi != 100) cur = BandCascade(cur, rate, bits, std::vector<int32_t>(l.begin(), l.end())).Sum;
        s.push_back(cur);
    }
    return s;
}

// Every output sums its taps in order over the unprocessed input, rounding
// after each, and clips once.
inline Samples Reverb(const Samples& x, const zv::ReverbTaps& t, int32_t bits) {
    const int32_t hi = bits == 8 ? 127 : 32767, lo = -hi - 1;
    Samples y(x.size());
    for (int64_t i = 1; i <= static_cast<int64_t>(x.size()); ++i) {
        double v = x[i - 1];
        for (int32_t k = 1; k <= t.Count(); ++k) {
            // Taps read only the unprocessed input, never earlier outputs, and a tap reaching
            // before the first sample adds nothing.
            const int64_t p = i - t.Offset[k];
            if (p >= 1) v = zv::RoundHalfEven(v + static_cast<double>(x[p - 1]) * static_cast<double>(t.Gain[k]));
        }
        y[i - 1] = static_cast<int16_t>(std::clamp(v, static_cast<double>(lo), static_cast<double>(hi)));
    }
    return y;
}

// Each output's window, its rounded mean magnitude and the gain rule, one
// sample at a time.
inline Samples Dynamics(const Samples& x, int32_t w, int32_t target, int32_t cut, int32_t bits) {
    const int32_t n = static_cast<int32_t>(x.size());
    w = std::min(w, n);
    // The window spans positions i - h + 1 to i + d; with w = 4, h and d are both 2 and the window
    // runs from i - 1 to i + 2.
    const int32_t h = zv::CLng(w / 2.0), d = w - h;
    const int32_t hi = bits == 8 ? 127 : 32767, lo = -hi - 1;
    Samples y(x.size());
    // Window sums from prefix sums of the magnitudes.
    std::vector<int64_t> prefix(x.size() + 1, 0);
    for (size_t i = 0; i < x.size(); ++i) prefix[i + 1] = prefix[i] + std::abs(static_cast<int32_t>(x[i]));
    for (int32_t i = 1; i <= n; ++i) {
        int32_t first = i - h + 1;
        if (i <= h) first = 1;
        // Near either end the window is moved inward, so it always holds w samples.
        if (i > n - d) first = n - w + 1;
        const int64_t s = prefix[first - 1 + w] - prefix[first - 1];
        const int32_t a = zv::CLng(static_cast<double>(s) / w);
        int32_t v = x[i - 1];
        // The gain target / a is applied only where the mean magnitude reaches cut and is not
        // zero; elsewhere the sample passes unchanged.
        if (a >= cut && a != 0) {
            const float ratio = static_cast<float>(static_cast<double>(target) / a);
            v = std::clamp(static_cast<int32_t>(zv::RoundHalfEven(static_cast<double>(ratio) * v)), lo, hi);
        }
        y[i - 1] = static_cast<int16_t>(v);
    }
    return y;
}

// ---- silence, sine, bit format ----------------------------------------------------------------

struct SilenceValues {
    int32_t T, D, Style, Fixed, KMin, KMax;
    double Fraction;
};

inline SilenceValues Silence(int32_t bits, int32_t rate, double volume, double duration, int32_t style, double fixed,
                             double percentage, double minLength, double maxLength) {
    // Threshold from volume times full scale, and every length from seconds times rate, rounded
    // with CLng.
    return {zv::CLng(volume * (bits == 8 ? 127 : 32767)), zv::CLng(rate * duration), style, zv::CLng(rate * fixed),
            zv::CLng(rate * minLength), zv::CLng(rate * maxLength), percentage};
}

// The scan over one or two channels: a position is quiet when every channel
// is below the threshold there.
inline std::vector<Samples> DeleteSilence(const std::vector<Samples>& in, const SilenceValues& v) {
    const int32_t n = static_cast<int32_t>(in[0].size());
    std::vector<Samples> out(in.size());
    int32_t len = 0, a = 0, b = 0;
    bool qualified = false;
    // Writes 1-based positions from..to of every channel.
    auto write = [&](int32_t from, int32_t to) {
        for (int32_t p = from; p <= to; ++p)
            for (size_t c = 0; c < in.size(); ++c) out[c].push_back(in[c][p - 1]);
    };
    // Ends a quiet run: a qualified run longer than its kept length k keeps k / 2 samples at each
    // end; any other run is written in full. Style 1 keeps Fixed, style 2 a fraction clamped to
    // KMin..KMax, and other styles keep none. For a run 101..200 with k = 20 it writes 101..110
    // and 191..200.
    auto close = [&] {
        if (qualified) {
            int32_t k = 0;
            if (v.Style == 1) k = v.Fixed;
            else if (v.Style == 2) {
                k = zv::CLng(len * v.Fraction);
                if (k < v.KMin) k = v.KMin;
                if (k > v.KMax) k = v.KMax;
            }
            if (len > k) {
                len = 0;
                if (k > 0) {
                    write(a, static_cast<int32_t>(zv::RoundHalfEven(a + k / 2.0 - 1)));
                    write(static_cast<int32_t>(zv::RoundHalfEven(b - k / 2.0 + 1)), b);
                }
            }
        }
        qualified = false;
        if (len > 0) {
            write(a, a + len - 1);
            len = 0;
        }
    };
    for (int32_t i = 1; i <= n; ++i) {
        bool quiet = true;
        for (const Samples& c : in) quiet = quiet && std::abs(static_cast<int32_t>(c[i - 1])) < v.T;
        if (quiet) {
            if (len == 0) a = i;
            b = i;
            // A run qualifies once it reaches D samples.
            if (++len == v.D) qualified = true;
        } else {
            close();
            // A loud sample ends the run and is written at once, after whatever the run kept.
            write(i, i);
        }
    }
    close();
    for (Samples& c : out)
        if (c.empty()) c.push_back(0);
    return out;
}

inline Samples Sine(int32_t length, int32_t amplitude, int32_t f1, int32_t f2, int32_t rate) {
    Samples y(static_cast<size_t>(std::max(length, 0)), 0);
    // Lengths up to two give zeros.
    if (length <= 2) return y;
    const double twoPi = 6.28318530717958;
    const double d1 = twoPi / (static_cast<double>(rate) / f1), d2 = twoPi / (static_cast<double>(rate) / f2);
    // The per-sample phase step starts at 2π f1 / rate and is multiplied by g each sample,
    // reaching the f2 step after length samples, an exponential sweep.
    const double g = std::pow(d2 / d1, 1.0 / length);
    double phase = 0, d = d1;
    for (int32_t i = 0; i < length; ++i) {
        y[i] = static_cast<int16_t>(std::nearbyint(std::sin(phase) * amplitude));
        d *= g;
        phase += d;
        if (phase > twoPi) phase -= twoPi;
    }
    return y;
}

inline Samples BitFormat(const Samples& x, int32_t from, int32_t to) {
    Samples y(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        // 16 to 8 bits divides by 256 and rounds; 32767 / 256 rounds to 128, which is capped at
        // 127. Any other pair of widths multiplies by 256.
        if (from == 16 && to == 8) {
            const double r = std::nearbyint(x[i] / 256.0);
            y[i] = static_cast<int16_t>(r == 128 ? 127 : r);
        } else {
            y[i] = static_cast<int16_t>(x[i] * 256);
        }
    }
    return y;
}

} // namespace ref
