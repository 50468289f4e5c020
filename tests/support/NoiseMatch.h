#pragma once
// Noise that lets every stretch of what a device played be found again in the
// source, resampled or not: white noise band-limited to 0.15 of its rate (so a
// resampler passes it whole and it interpolates cleanly), repeating every P
// frames, and the matching that locates a stretch of output in it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace zvtest {

// P frames of the noise; sample i + P equals sample i.
inline std::vector<int16_t> BandNoise(int32_t P, uint32_t seed = 1) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> white(0.0, 1.0);
    std::vector<double> w(static_cast<size_t>(P));
    for (double& v : w) v = white(rng);
    // A windowed-sinc low pass, applied round the loop so the end meets the start.
    constexpr int T = 31;
    constexpr double Fc = 0.15;
    double h[2 * T + 1], sum = 0;
    for (int k = -T; k <= T; ++k) {
        const double sinc = k == 0 ? 2 * Fc : std::sin(2 * M_PI * Fc * k) / (M_PI * k);
        h[k + T] = sinc * (0.5 + 0.5 * std::cos(M_PI * k / (T + 1)));
        sum += h[k + T];
    }
    std::vector<int16_t> out(static_cast<size_t>(P));
    for (int32_t i = 0; i < P; ++i) {
        double a = 0;
        for (int k = -T; k <= T; ++k) a += h[k + T] * w[static_cast<size_t>(((i + k) % P + P) % P)];
        // Unit gain at low frequencies; the band holds 30 % of white noise's power.
        out[static_cast<size_t>(i)] = static_cast<int16_t>(std::clamp(a / sum * 14000.0, -32000.0, 32000.0));
    }
    return out;
}

// The noise at wave position u (fractional frames), Catmull-Rom between frames.
inline double NoiseAt(const std::vector<int16_t>& src, double u) {
    const int64_t P = static_cast<int64_t>(src.size());
    const double fl = std::floor(u);
    const double t = u - fl;
    const int64_t i = static_cast<int64_t>(fl);
    auto s = [&](int64_t k) { return static_cast<double>(src[static_cast<size_t>(((i + k) % P + P) % P)]); };
    const double p0 = s(-1), p1 = s(0), p2 = s(1), p3 = s(2);
    return p1 + 0.5 * t * (p2 - p0 + t * (2 * p0 - 5 * p1 + 4 * p2 - p3 + t * (3 * (p1 - p2) + p3 - p0)));
}

// Normalised correlation of n output samples (every `stride`-th of out) with
// the noise at s, s + step, s + 2 step, ...
inline double MatchAt(const int16_t* out, int stride, int32_t n, const std::vector<int16_t>& src, double s,
                      double step) {
    double xy = 0, xx = 0, yy = 0;
    for (int32_t j = 0; j < n; ++j) {
        const double x = out[static_cast<size_t>(j) * stride];
        const double y = NoiseAt(src, s + j * step);
        xy += x * y;
        xx += x * x;
        yy += y * y;
    }
    return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0.0;
}

struct NoiseMatch {
    double At = 0;     // wave position of the first output sample
    double Corr = 0;
};

// Where in [from, to] the output matches best: whole frames first, then to an
// eighth of a frame round the best.
inline NoiseMatch LocateNoise(const int16_t* out, int stride, int32_t n, const std::vector<int16_t>& src, double from,
                              double to, double step) {
    NoiseMatch best{from, -2};
    for (double s = std::floor(from); s <= to; s += 1) {
        const double c = MatchAt(out, stride, n, src, s, step);
        if (c > best.Corr) best = {s, c};
    }
    const double centre = best.At;
    for (double s = centre - 1; s <= centre + 1; s += 0.125) {
        const double c = MatchAt(out, stride, n, src, s, step);
        if (c > best.Corr) best = {s, c};
    }
    return best;
}

} // namespace zvtest
