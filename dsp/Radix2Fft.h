#pragma once
// The butterflies of an in-place radix-2 transform over split real and
// imaginary arrays, in the order of operations both of the program's
// transforms use (the noise filter's and the pitch shifter's): for every
// pass with half size h = 1, 2, 4 .. n/2 and every pair p, q = p + h,
//   tr = re[q] ur - im[q] ui,  ti = re[q] ui + im[q] ur,
//   re[q] = re[p] - tr, im[q] = im[p] - ti, re[p] = re[p] + tr, im[p] = im[p] + ti,
// in single precision. The pairs of a pass are independent, so running them
// eight at a time gives the very same values; only the twiddles (ur, ui)
// differ between the transforms, and each caller tables them the way its own
// recurrence makes them. Header only: the pitch-shifter library builds it too.
#include "dsp/CpuFeatures.h"
#include <cstdint>
#include <immintrin.h>
#include <vector>

namespace zv {

// Twiddles of every pass, pass h from element h - 1 on (n - 1 in all).
struct Radix2Twiddles {
    int32_t N = 0;
    std::vector<float> Ur, Ui;
};

// rev[i]: i with its log2(n) lowest bits reversed.
inline std::vector<int32_t> BitReversedOrder(int32_t n) {
    std::vector<int32_t> rev(static_cast<size_t>(n), 0);
    int32_t bits = 0;
    while ((1 << bits) < n) ++bits;
    for (int32_t i = 0; i < n; ++i) {
        int32_t r = 0;
        for (int32_t b = 0, v = i; b < bits; ++b, v >>= 1) r = (r << 1) | (v & 1);
        rev[static_cast<size_t>(i)] = r;
    }
    return rev;
}

namespace radix2 {

inline void Pass(float* re, float* im, int32_t n, int32_t h, const float* ur, const float* ui) {
    for (int32_t g = 0; g < n; g += 2 * h)
        for (int32_t m = 0; m < h; ++m) {
            const int32_t p = g + m, q = p + h;
            const float tr = re[q] * ur[m] - im[q] * ui[m];
            const float ti = re[q] * ui[m] + im[q] * ur[m];
            re[q] = re[p] - tr;
            im[q] = im[p] - ti;
            re[p] = re[p] + tr;
            im[p] = im[p] + ti;
        }
}

inline void PassesPlain(float* re, float* im, const Radix2Twiddles& t) {
    for (int32_t h = 1; h < t.N; h *= 2) Pass(re, im, t.N, h, t.Ur.data() + h - 1, t.Ui.data() + h - 1);
}

// One butterfly step on eight pairs: P and Q are the pairs' first and second
// values, U the twiddles.
struct Lanes {
    __m256 Pr, Pi, Qr, Qi;
};
__attribute__((target("avx2"))) inline void Butterfly(Lanes& v, __m256 ur, __m256 ui) {
    const __m256 tr = _mm256_sub_ps(_mm256_mul_ps(v.Qr, ur), _mm256_mul_ps(v.Qi, ui));
    const __m256 ti = _mm256_add_ps(_mm256_mul_ps(v.Qr, ui), _mm256_mul_ps(v.Qi, ur));
    v.Qr = _mm256_sub_ps(v.Pr, tr);
    v.Qi = _mm256_sub_ps(v.Pi, ti);
    v.Pr = _mm256_add_ps(v.Pr, tr);
    v.Pi = _mm256_add_ps(v.Pi, ti);
}

// n >= 16. The passes of h = 1, 2 and 4 take their pairs apart inside the
// registers; from h = 8 on the pairs lie eight in a row.
__attribute__((target("avx2"))) inline void PassesWide(float* re, float* im, const Radix2Twiddles& t) {
    const int32_t n = t.N;
    // h = 1: values p q p q ..., twiddle (1, 0).
    {
        const __m256 ur = _mm256_set1_ps(t.Ur[0]), ui = _mm256_set1_ps(t.Ui[0]);
        for (int32_t i = 0; i < n; i += 16) {
            const __m256 r0 = _mm256_loadu_ps(re + i), r1 = _mm256_loadu_ps(re + i + 8);
            const __m256 i0 = _mm256_loadu_ps(im + i), i1 = _mm256_loadu_ps(im + i + 8);
            Lanes v{_mm256_shuffle_ps(r0, r1, _MM_SHUFFLE(2, 0, 2, 0)), _mm256_shuffle_ps(i0, i1, _MM_SHUFFLE(2, 0, 2, 0)),
                    _mm256_shuffle_ps(r0, r1, _MM_SHUFFLE(3, 1, 3, 1)), _mm256_shuffle_ps(i0, i1, _MM_SHUFFLE(3, 1, 3, 1))};
            Butterfly(v, ur, ui);
            _mm256_storeu_ps(re + i, _mm256_unpacklo_ps(v.Pr, v.Qr));
            _mm256_storeu_ps(re + i + 8, _mm256_unpackhi_ps(v.Pr, v.Qr));
            _mm256_storeu_ps(im + i, _mm256_unpacklo_ps(v.Pi, v.Qi));
            _mm256_storeu_ps(im + i + 8, _mm256_unpackhi_ps(v.Pi, v.Qi));
        }
    }
    // h = 2: values p0 p1 q0 q1 in every half of a register.
    {
        const float* u = t.Ur.data() + 1;
        const float* w = t.Ui.data() + 1;
        const __m256 ur = _mm256_setr_ps(u[0], u[1], u[0], u[1], u[0], u[1], u[0], u[1]);
        const __m256 ui = _mm256_setr_ps(w[0], w[1], w[0], w[1], w[0], w[1], w[0], w[1]);
        for (int32_t i = 0; i < n; i += 16) {
            const __m256 r0 = _mm256_loadu_ps(re + i), r1 = _mm256_loadu_ps(re + i + 8);
            const __m256 i0 = _mm256_loadu_ps(im + i), i1 = _mm256_loadu_ps(im + i + 8);
            Lanes v{_mm256_shuffle_ps(r0, r1, _MM_SHUFFLE(1, 0, 1, 0)), _mm256_shuffle_ps(i0, i1, _MM_SHUFFLE(1, 0, 1, 0)),
                    _mm256_shuffle_ps(r0, r1, _MM_SHUFFLE(3, 2, 3, 2)), _mm256_shuffle_ps(i0, i1, _MM_SHUFFLE(3, 2, 3, 2))};
            Butterfly(v, ur, ui);
            _mm256_storeu_ps(re + i, _mm256_shuffle_ps(v.Pr, v.Qr, _MM_SHUFFLE(1, 0, 1, 0)));
            _mm256_storeu_ps(re + i + 8, _mm256_shuffle_ps(v.Pr, v.Qr, _MM_SHUFFLE(3, 2, 3, 2)));
            _mm256_storeu_ps(im + i, _mm256_shuffle_ps(v.Pi, v.Qi, _MM_SHUFFLE(1, 0, 1, 0)));
            _mm256_storeu_ps(im + i + 8, _mm256_shuffle_ps(v.Pi, v.Qi, _MM_SHUFFLE(3, 2, 3, 2)));
        }
    }
    // h = 4: values p0..p3 q0..q3 in a register.
    {
        const float* u = t.Ur.data() + 3;
        const float* w = t.Ui.data() + 3;
        const __m256 ur = _mm256_setr_ps(u[0], u[1], u[2], u[3], u[0], u[1], u[2], u[3]);
        const __m256 ui = _mm256_setr_ps(w[0], w[1], w[2], w[3], w[0], w[1], w[2], w[3]);
        for (int32_t i = 0; i < n; i += 16) {
            const __m256 r0 = _mm256_loadu_ps(re + i), r1 = _mm256_loadu_ps(re + i + 8);
            const __m256 i0 = _mm256_loadu_ps(im + i), i1 = _mm256_loadu_ps(im + i + 8);
            Lanes v{_mm256_permute2f128_ps(r0, r1, 0x20), _mm256_permute2f128_ps(i0, i1, 0x20),
                    _mm256_permute2f128_ps(r0, r1, 0x31), _mm256_permute2f128_ps(i0, i1, 0x31)};
            Butterfly(v, ur, ui);
            _mm256_storeu_ps(re + i, _mm256_permute2f128_ps(v.Pr, v.Qr, 0x20));
            _mm256_storeu_ps(re + i + 8, _mm256_permute2f128_ps(v.Pr, v.Qr, 0x31));
            _mm256_storeu_ps(im + i, _mm256_permute2f128_ps(v.Pi, v.Qi, 0x20));
            _mm256_storeu_ps(im + i + 8, _mm256_permute2f128_ps(v.Pi, v.Qi, 0x31));
        }
    }
    for (int32_t h = 8; h < n; h *= 2) {
        const float* u = t.Ur.data() + h - 1;
        const float* w = t.Ui.data() + h - 1;
        for (int32_t g = 0; g < n; g += 2 * h)
            for (int32_t m = 0; m < h; m += 8) {
                float* pr = re + g + m;
                float* pi = im + g + m;
                Lanes v{_mm256_loadu_ps(pr), _mm256_loadu_ps(pi), _mm256_loadu_ps(pr + h), _mm256_loadu_ps(pi + h)};
                Butterfly(v, _mm256_loadu_ps(u + m), _mm256_loadu_ps(w + m));
                _mm256_storeu_ps(pr, v.Pr);
                _mm256_storeu_ps(pi, v.Pi);
                _mm256_storeu_ps(pr + h, v.Qr);
                _mm256_storeu_ps(pi + h, v.Qi);
            }
    }
}

} // namespace radix2

// Every pass over re[0..n-1], im[0..n-1], already in bit-reversed order.
inline void Radix2Passes(float* re, float* im, const Radix2Twiddles& t) {
    if (t.N >= 16 && HaveAvx2()) radix2::PassesWide(re, im, t);
    else radix2::PassesPlain(re, im, t);
}

} // namespace zv
