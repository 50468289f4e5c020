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
#include <algorithm>
#include <cstdint>
#include <cstring>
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

inline void PassesPlain(const float* fromRe, const float* fromIm, float* re, float* im, const Radix2Twiddles& t) {
    if (fromRe != re) std::copy_n(fromRe, t.N, re);
    if (fromIm != im) std::copy_n(fromIm, t.N, im);
    for (int32_t h = 1; h < t.N; h *= 2) Pass(re, im, t.N, h, t.Ur.data() + h - 1, t.Ui.data() + h - 1);
}

// One butterfly step on eight or sixteen pairs: P and Q are the pairs' first
// and second values, U the twiddles. Only ever inlined into code built for
// the vectors' width.
typedef float Floats8 __attribute__((vector_size(32)));
typedef float Floats16 __attribute__((vector_size(64)));
template <class V>
struct PairLanes {
    V Pr, Pi, Qr, Qi;
};
template <class V>
__attribute__((always_inline)) inline void Butterfly(PairLanes<V>& v, const V& ur, const V& ui) {
    const V tr = v.Qr * ur - v.Qi * ui;
    const V ti = v.Qr * ui + v.Qi * ur;
    v.Qr = v.Pr - tr;
    v.Qi = v.Pi - ti;
    v.Pr = v.Pr + tr;
    v.Pi = v.Pi + ti;
}
using Lanes = PairLanes<Floats8>;

// n >= 16. The passes of h = 1, 2 and 4 take their pairs apart inside the
// registers; from h = 8 on the pairs lie eight in a row. The first pass reads
// from 'from', which may be the arrays themselves.
__attribute__((target("avx2"))) inline void PassesWide(const float* fromRe, const float* fromIm, float* re, float* im,
                                                      const Radix2Twiddles& t) {
    const int32_t n = t.N;
    // h = 1: values p q p q ..., twiddle (1, 0).
    {
        const __m256 ur = _mm256_set1_ps(t.Ur[0]), ui = _mm256_set1_ps(t.Ui[0]);
        for (int32_t i = 0; i < n; i += 16) {
            const __m256 r0 = _mm256_loadu_ps(fromRe + i), r1 = _mm256_loadu_ps(fromRe + i + 8);
            const __m256 i0 = _mm256_loadu_ps(fromIm + i), i1 = _mm256_loadu_ps(fromIm + i + 8);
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

// The same on sixteen pairs (AVX-512).
#define ZV_AVX512F __attribute__((target("avx512f")))
using Lanes16 = PairLanes<Floats16>;

// Firsts and seconds of pairs: the even and the odd lanes of each four of a
// then b, or the even and the odd blocks of four.
ZV_AVX512F inline __m512 EvenLanes(__m512 a, __m512 b) { return _mm512_maskz_shuffle_ps(0xFFFF, a, b, 0x88); }
ZV_AVX512F inline __m512 OddLanes(__m512 a, __m512 b) { return _mm512_maskz_shuffle_ps(0xFFFF, a, b, 0xDD); }
ZV_AVX512F inline __m512 EvenBlocks(__m512 a, __m512 b) { return _mm512_maskz_shuffle_f32x4(0xFFFF, a, b, 0x88); }
ZV_AVX512F inline __m512 OddBlocks(__m512 a, __m512 b) { return _mm512_maskz_shuffle_f32x4(0xFFFF, a, b, 0xDD); }

// The twiddles of the passes of h = 1, 2, 4 and 8, in the order the pairs
// are taken apart below.
struct FirstTwiddles {
    __m512 Ur1, Ui1, Ur2, Ui2, Ur4, Ui4, Ur8, Ui8;
};

ZV_AVX512F inline FirstTwiddles FirstTwiddlesOf(const Radix2Twiddles& t) {
    const float* u = t.Ur.data();
    const float* w = t.Ui.data();
    const __m512i twice = _mm512_setr_epi32(0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1);
    FirstTwiddles f;
    f.Ur1 = _mm512_set1_ps(u[0]);
    f.Ui1 = _mm512_set1_ps(w[0]);
    f.Ur2 = _mm512_maskz_permutexvar_ps(0xFFFF, twice, _mm512_loadu_ps(u + 1));
    f.Ui2 = _mm512_maskz_permutexvar_ps(0xFFFF, twice, _mm512_loadu_ps(w + 1));
    f.Ur4 = _mm512_maskz_shuffle_f32x4(0xFFFF, _mm512_loadu_ps(u + 3), _mm512_loadu_ps(u + 3), 0x00);
    f.Ui4 = _mm512_maskz_shuffle_f32x4(0xFFFF, _mm512_loadu_ps(w + 3), _mm512_loadu_ps(w + 3), 0x00);
    f.Ur8 = _mm512_maskz_shuffle_f32x4(0xFFFF, _mm512_loadu_ps(u + 7), _mm512_loadu_ps(u + 7), 0x50);
    f.Ui8 = _mm512_maskz_shuffle_f32x4(0xFFFF, _mm512_loadu_ps(w + 7), _mm512_loadu_ps(w + 7), 0x50);
    return f;
}

// h = 8 on the pairs of pass 4 as it left them, then stored: blocks (0, 2)
// and (1, 3); firsts A0 B0 A1 B1, seconds A2 B2 A3 B3.
ZV_AVX512F inline void LastOfFirstFour(Lanes16 v, const FirstTwiddles& f, float* re, float* im) {
    v = Lanes16{EvenBlocks(v.Pr, v.Qr), EvenBlocks(v.Pi, v.Qi), OddBlocks(v.Pr, v.Qr), OddBlocks(v.Pi, v.Qi)};
    Butterfly(v, f.Ur8, f.Ui8);
    _mm512_storeu_ps(re, EvenBlocks(v.Pr, v.Qr));
    _mm512_storeu_ps(re + 16, OddBlocks(v.Pr, v.Qr));
    _mm512_storeu_ps(im, EvenBlocks(v.Pi, v.Qi));
    _mm512_storeu_ps(im + 16, OddBlocks(v.Pi, v.Qi));
}

// h = 4 and 8 on what h = 2 left, into re and im.
ZV_AVX512F inline void LastTwoOfFirstFour(const Lanes16& v2, const FirstTwiddles& f, float* re, float* im) {
    __m512 a = EvenLanes(v2.Pr, v2.Qr), b = OddLanes(v2.Pr, v2.Qr), c = EvenLanes(v2.Pi, v2.Qi), d = OddLanes(v2.Pi, v2.Qi);
    // h = 4: blocks of four, pairs (0, 1) and (2, 3) of A and of B.
    Lanes16 v{EvenBlocks(a, b), EvenBlocks(c, d), OddBlocks(a, b), OddBlocks(c, d)};
    Butterfly(v, f.Ur4, f.Ui4);
    LastOfFirstFour(v, f, re, im);
}

// The passes of h = 1, 2, 4 and 8 on the 32 values from 'from', into re and im.
ZV_AVX512F inline void FirstFour(const float* fromRe, const float* fromIm, float* re, float* im, const FirstTwiddles& f) {
    const __m512 ra = _mm512_loadu_ps(fromRe), rb = _mm512_loadu_ps(fromRe + 16);
    const __m512 ia = _mm512_loadu_ps(fromIm), ib = _mm512_loadu_ps(fromIm + 16);
    // h = 1: in each four of A and of B, pairs (0, 1) and (2, 3).
    Lanes16 v{EvenLanes(ra, rb), EvenLanes(ia, ib), OddLanes(ra, rb), OddLanes(ia, ib)};
    Butterfly(v, f.Ur1, f.Ui1);
    // h = 2: pairs (0, 2) and (1, 3); the firsts a0 b0 a1 b1, the seconds a2 b2 a3 b3.
    v = Lanes16{EvenLanes(v.Pr, v.Qr), EvenLanes(v.Pi, v.Qi), OddLanes(v.Pr, v.Qr), OddLanes(v.Pi, v.Qi)};
    Butterfly(v, f.Ur2, f.Ui2);
    LastTwoOfFirstFour(v, f, re, im);
}

// The same for values whose imaginary parts are all +0, when h = 1 turns by
// (1, +0): its pairs then give their sum and difference, and imaginary parts
// +0 again, exactly as the full butterflies would; h = 2 works out the terms
// of those zeros as the butterflies do, but once.
ZV_AVX512F inline void FirstFourReal(const float* fromRe, float* re, float* im, const FirstTwiddles& f, const __m512& zeroUi2,
                                     const __m512& zeroUr2) {
    const __m512 ra = _mm512_loadu_ps(fromRe), rb = _mm512_loadu_ps(fromRe + 16);
    const __m512 p = EvenLanes(ra, rb), q = OddLanes(ra, rb);
    const __m512 sum = p + q, difference = p - q;
    const __m512 pr = EvenLanes(sum, difference), qr = OddLanes(sum, difference);
    const __m512 tr = qr * f.Ur2 - zeroUi2;
    const __m512 ti = qr * f.Ui2 + zeroUr2;
    const __m512 zero = _mm512_setzero_ps();
    LastTwoOfFirstFour(Lanes16{pr + tr, zero + ti, pr - tr, zero - ti}, f, re, im);
}

// The last three passes, h, 2h and 4h = n / 2, in one sweep: the eight
// values p + jh go through the pairs of each pass in turn before they are
// stored. realOnly: see below.
ZV_AVX512F inline void LastThreePasses(float* re, float* im, const Radix2Twiddles& t, int32_t h, bool realOnly) {
    const float* u1 = t.Ur.data() + h - 1;
    const float* w1 = t.Ui.data() + h - 1;
    const float* u2 = t.Ur.data() + 2 * h - 1;
    const float* w2 = t.Ui.data() + 2 * h - 1;
    const float* u4 = t.Ur.data() + 4 * h - 1;
    const float* w4 = t.Ui.data() + 4 * h - 1;
    for (int32_t m = 0; m < h; m += 16) {
        float* r = re + m;
        float* c = im + m;
        __m512 xr[8], xi[8];
        for (int32_t j = 0; j < 8; ++j) {
            xr[j] = _mm512_loadu_ps(r + j * h);
            xi[j] = _mm512_loadu_ps(c + j * h);
        }
        auto pair = [&](int32_t p, int32_t q, const __m512& ur, const __m512& ui) {
            Lanes16 v{xr[p], xi[p], xr[q], xi[q]};
            Butterfly(v, ur, ui);
            xr[p] = v.Pr;
            xi[p] = v.Pi;
            xr[q] = v.Qr;
            xi[q] = v.Qi;
        };
        // Pass h: pairs (0, 1), (2, 3), (4, 5), (6, 7), all of twiddle m.
        const __m512 ur1 = _mm512_loadu_ps(u1 + m), ui1 = _mm512_loadu_ps(w1 + m);
        for (int32_t j = 0; j < 8; j += 2) pair(j, j + 1, ur1, ui1);
        // Pass 2h: pairs (0, 2) and (4, 6) of twiddle m, (1, 3) and (5, 7) of m + h.
        for (int32_t k = 0; k < 2; ++k) {
            const __m512 ur2 = _mm512_loadu_ps(u2 + k * h + m), ui2 = _mm512_loadu_ps(w2 + k * h + m);
            pair(k, k + 2, ur2, ui2);
            pair(k + 4, k + 6, ur2, ui2);
        }
        // Pass 4h: pairs (j, j + 4) of twiddle m + jh.
        for (int32_t j = 0; j < 4; ++j) {
            const __m512 ur4 = _mm512_loadu_ps(u4 + j * h + m), ui4 = _mm512_loadu_ps(w4 + j * h + m);
            if (realOnly) {
                const __m512 tr = xr[j + 4] * ur4 - xi[j + 4] * ui4;
                _mm512_storeu_ps(r + j * h, xr[j] + tr);
                _mm512_storeu_ps(r + (j + 4) * h, xr[j] - tr);
                continue;
            }
            pair(j, j + 4, ur4, ui4);
            _mm512_storeu_ps(r + j * h, xr[j]);
            _mm512_storeu_ps(c + j * h, xi[j]);
            _mm512_storeu_ps(r + (j + 4) * h, xr[j + 4]);
            _mm512_storeu_ps(c + (j + 4) * h, xi[j + 4]);
        }
    }
}

// The passes from h = 16 on, in place, n >= 32: the pairs lie sixteen in a
// row and two passes run together: the four values p, p + h, p + 2h, p + 3h
// go through the pairs of pass h, then those of pass 2h, before they are
// stored; where three passes are left, they run together. realOnly: the
// last pass works out the real parts only, and the imaginary ones are left
// as they come (not the transform's).
ZV_AVX512F inline void PassesFrom16(float* re, float* im, const Radix2Twiddles& t, bool realOnly) {
    const int32_t n = t.N;
    int32_t h = 16;
    for (; 4 * h <= n; h *= 4) {
        if (8 * h == n) {
            LastThreePasses(re, im, t, h, realOnly);
            return;
        }
        const float* u1 = t.Ur.data() + h - 1;
        const float* w1 = t.Ui.data() + h - 1;
        const float* u2 = t.Ur.data() + 2 * h - 1;
        const float* w2 = t.Ui.data() + 2 * h - 1;
        for (int32_t g = 0; g < n; g += 4 * h)
            for (int32_t m = 0; m < h; m += 16) {
                float* r = re + g + m;
                float* c = im + g + m;
                const __m512 ur1 = _mm512_loadu_ps(u1 + m), ui1 = _mm512_loadu_ps(w1 + m);
                Lanes16 x{_mm512_loadu_ps(r), _mm512_loadu_ps(c), _mm512_loadu_ps(r + h), _mm512_loadu_ps(c + h)};
                Lanes16 y{_mm512_loadu_ps(r + 2 * h), _mm512_loadu_ps(c + 2 * h), _mm512_loadu_ps(r + 3 * h),
                          _mm512_loadu_ps(c + 3 * h)};
                Butterfly(x, ur1, ui1);
                Butterfly(y, ur1, ui1);
                Lanes16 z{x.Pr, x.Pi, y.Pr, y.Pi};
                Lanes16 v{x.Qr, x.Qi, y.Qr, y.Qi};
                Butterfly(z, _mm512_loadu_ps(u2 + m), _mm512_loadu_ps(w2 + m));
                Butterfly(v, _mm512_loadu_ps(u2 + h + m), _mm512_loadu_ps(w2 + h + m));
                _mm512_storeu_ps(r, z.Pr);
                _mm512_storeu_ps(c, z.Pi);
                _mm512_storeu_ps(r + 2 * h, z.Qr);
                _mm512_storeu_ps(c + 2 * h, z.Qi);
                _mm512_storeu_ps(r + h, v.Pr);
                _mm512_storeu_ps(c + h, v.Pi);
                _mm512_storeu_ps(r + 3 * h, v.Qr);
                _mm512_storeu_ps(c + 3 * h, v.Qi);
            }
    }
    if (h < n) {   // the last pass, h = n / 2, alone
        const float* u = t.Ur.data() + h - 1;
        const float* w = t.Ui.data() + h - 1;
        if (realOnly) {
            for (int32_t m = 0; m < h; m += 16) {
                const __m512 pr = _mm512_loadu_ps(re + m), qr = _mm512_loadu_ps(re + h + m), qi = _mm512_loadu_ps(im + h + m);
                const __m512 tr = qr * _mm512_loadu_ps(u + m) - qi * _mm512_loadu_ps(w + m);
                _mm512_storeu_ps(re + m, pr + tr);
                _mm512_storeu_ps(re + h + m, pr - tr);
            }
            return;
        }
        for (int32_t m = 0; m < h; m += 16) {
            Lanes16 v{_mm512_loadu_ps(re + m), _mm512_loadu_ps(im + m), _mm512_loadu_ps(re + h + m), _mm512_loadu_ps(im + h + m)};
            Butterfly(v, _mm512_loadu_ps(u + m), _mm512_loadu_ps(w + m));
            _mm512_storeu_ps(re + m, v.Pr);
            _mm512_storeu_ps(im + m, v.Pi);
            _mm512_storeu_ps(re + h + m, v.Qr);
            _mm512_storeu_ps(im + h + m, v.Qi);
        }
    }
}

// n >= 32. The passes of h = 1, 2, 4 and 8 run together on 32 values at a
// time (two registers, A and B): the pairs of each pass are taken apart into
// firsts and seconds with in-lane shuffles, straight from the last pass's
// firsts and seconds where they can be; then the passes from h = 16 on.
// realOnly: as PassesFrom16.
ZV_AVX512F inline void PassesWide512Of(const float* fromRe, const float* fromIm, float* re, float* im,
                                       const Radix2Twiddles& t, bool realOnly) {
    const FirstTwiddles f = FirstTwiddlesOf(t);
    for (int32_t i = 0; i < t.N; i += 32) FirstFour(fromRe + i, fromIm + i, re + i, im + i, f);
    PassesFrom16(re, im, t, realOnly);
}
ZV_AVX512F inline void PassesWide512(const float* fromRe, const float* fromIm, float* re, float* im,
                                     const Radix2Twiddles& t) {
    PassesWide512Of(fromRe, fromIm, re, im, t, false);
}

// PassesWide512 for finite values whose imaginary parts (fromIm) are all +0.
ZV_AVX512F inline void PassesRealInput512(const float* fromRe, const float* fromIm, float* re, float* im,
                                          const Radix2Twiddles& t) {
    uint32_t ui0;
    std::memcpy(&ui0, t.Ui.data(), sizeof ui0);
    if (t.Ur[0] != 1.0f || ui0 != 0) {
        PassesWide512(fromRe, fromIm, re, im, t);
        return;
    }
    const FirstTwiddles f = FirstTwiddlesOf(t);
    const __m512 zero = _mm512_setzero_ps();
    const __m512 zeroUi2 = zero * f.Ui2, zeroUr2 = zero * f.Ur2;
    for (int32_t i = 0; i < t.N; i += 32) FirstFourReal(fromRe + i, re + i, im + i, f, zeroUi2, zeroUr2);
    PassesFrom16(re, im, t, false);
}

// The inverse transform of a spectrum whose bins above n/2, the negative
// frequencies, are all zero, n >= 32, of which only the real parts are
// wanted. In bit-reversed order such a spectrum is zero at the odd places
// but 1 (bin n/2): from 32 on the pass of h = 1 only copies each even value
// to the place after it, so those groups start at h = 2; the values come out
// as the full passes give them, but that a zero may have the other sign. The
// imaginary parts are not the transform's.
ZV_AVX512F inline void PassesHalfBand512(const float* fromRe, const float* fromIm, float* re, float* im,
                                         const Radix2Twiddles& t) {
    const FirstTwiddles f = FirstTwiddlesOf(t);
    FirstFour(fromRe, fromIm, re, im, f);
    for (int32_t i = 32; i < t.N; i += 32) {
        const __m512 pr = EvenLanes(_mm512_loadu_ps(fromRe + i), _mm512_loadu_ps(fromRe + i + 16));
        const __m512 pi = EvenLanes(_mm512_loadu_ps(fromIm + i), _mm512_loadu_ps(fromIm + i + 16));
        // h = 2 on the pairs h = 1 left: each value twice.
        Lanes16 v{EvenLanes(pr, pr), EvenLanes(pi, pi), OddLanes(pr, pr), OddLanes(pi, pi)};
        Butterfly(v, f.Ur2, f.Ui2);
        LastTwoOfFirstFour(v, f, re + i, im + i);
    }
    PassesFrom16(re, im, t, true);
}

// The inverse transform of a spectrum whose bins above n/4 are all zero, n >=
// 64, of which only the real parts are wanted. In bit-reversed order such a
// spectrum is zero but at multiples of four, given packed (quarterRe[j] at
// 4j), and at 2 (bin n/4: re2, im2). From 32 on the passes of h = 1 and 2
// only copy each value to the three places after it, so those groups start
// at h = 4; the values come out as the full passes give them, but that a zero
// may have the other sign. The imaginary parts are not the transform's.
ZV_AVX512F inline void PassesQuarterBand512(const float* quarterRe, const float* quarterIm, float re2, float im2, float* re,
                                            float* im, const Radix2Twiddles& t) {
    const FirstTwiddles f = FirstTwiddlesOf(t);
    {
        alignas(64) float r[32] = {}, c[32] = {};
        for (int32_t j = 0; j < 8; ++j) {
            r[4 * j] = quarterRe[j];
            c[4 * j] = quarterIm[j];
        }
        r[2] = re2;
        c[2] = im2;
        FirstFour(r, c, re, im, f);
    }
    // Firsts of h = 4: the values of places 0, 8, 16, 24 of the group, each
    // four times; seconds those of 4, 12, 20, 28.
    const __m512i firsts = _mm512_setr_epi32(0, 0, 0, 0, 2, 2, 2, 2, 4, 4, 4, 4, 6, 6, 6, 6);
    const __m512i seconds = _mm512_setr_epi32(1, 1, 1, 1, 3, 3, 3, 3, 5, 5, 5, 5, 7, 7, 7, 7);
    for (int32_t i = 32; i < t.N; i += 32) {
        const __m512 qr = _mm512_maskz_loadu_ps(0x00FF, quarterRe + i / 4);
        const __m512 qi = _mm512_maskz_loadu_ps(0x00FF, quarterIm + i / 4);
        Lanes16 v{_mm512_maskz_permutexvar_ps(0xFFFF, firsts, qr), _mm512_maskz_permutexvar_ps(0xFFFF, firsts, qi),
                  _mm512_maskz_permutexvar_ps(0xFFFF, seconds, qr), _mm512_maskz_permutexvar_ps(0xFFFF, seconds, qi)};
        Butterfly(v, f.Ur4, f.Ui4);
        LastOfFirstFour(v, f, re + i, im + i);
    }
    PassesFrom16(re, im, t, true);
}

} // namespace radix2

// Every pass over fromRe[0..n-1], fromIm[0..n-1], already in bit-reversed
// order, into re and im (which may be the same arrays): a caller whose input
// is mostly zeros keeps it apart and writes only what changes.
inline void Radix2Passes(const float* fromRe, const float* fromIm, float* re, float* im, const Radix2Twiddles& t) {
    if (t.N >= 32 && HaveAvx512()) radix2::PassesWide512(fromRe, fromIm, re, im, t);
    else if (t.N >= 16 && HaveAvx2()) radix2::PassesWide(fromRe, fromIm, re, im, t);
    else radix2::PassesPlain(fromRe, fromIm, re, im, t);
}

inline void Radix2Passes(float* re, float* im, const Radix2Twiddles& t) { Radix2Passes(re, im, re, im, t); }

// The same for a caller that wants the real parts alone: the imaginary ones
// may be left as they come.
inline void Radix2PassesRealParts(const float* fromRe, const float* fromIm, float* re, float* im, const Radix2Twiddles& t) {
    if (t.N >= 32 && HaveAvx512()) radix2::PassesWide512Of(fromRe, fromIm, re, im, t, true);
    else Radix2Passes(fromRe, fromIm, re, im, t);
}

} // namespace zv
