#pragma once
// Sine, cosine and arc tangent in double precision, four values at a time,
// for the pitch shifter's frames. Each is a range reduction and a rational or
// polynomial approximation good to about one unit in the last place of a
// double: the single-precision values the shifter keeps of them come out as
// the library functions give them but for rare roundings.
//
// The same arithmetic runs on plain doubles, on four lanes (AVX2) and on
// eight (AVX-512), in the same order, without fused multiply-adds, so all
// give the same bits. The arithmetic types also load and store: kernels
// elsewhere (the pitch shifter's) are written once over them too.
// Header only: the pitch-shifter library builds it too.
#include "dsp/CpuFeatures.h"
#include <cmath>
#include <cstdint>
#include <immintrin.h>

// The four- and eight-lane forms are only ever inlined into AVX2 and AVX-512
// code: their vector arguments never cross a call.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace zv::fasttrig {

// ---- constants ------------------------------------------------------------------

// pi/2 in five parts of at most 19 bits: n * part is exact for |n| < 2^34.
inline constexpr double HalfPi1 = 0x1.921f800000000p+0;
inline constexpr double HalfPi2 = 0x1.aa22000000000p-19;
inline constexpr double HalfPi3 = 0x1.68c2000000000p-39;
inline constexpr double HalfPi4 = 0x1.a626000000000p-58;
inline constexpr double HalfPi5 = 0x1.98a2c00000000p-77;
inline constexpr double TwoOverPi = 0x1.45f306dc9c883p-1;
// Beyond this the reduction above is not exact: the library functions do it.
inline constexpr double ReducedUpTo = 0x1p33;
inline constexpr double PiHi = 0x1.921fb54442d18p+1, PiLo = 0x1.1a62633145c06p-53;
inline constexpr double HalfPiHi = 0x1.921fb54442d18p+0, HalfPiLo = 0x1.1a62633145c06p-54;
inline constexpr double QuarterPi = 0x1.921fb54442d18p-1;
inline constexpr double QuarterPiLo = 0x1.1a62633145c06p-55;

// sin r = r + r z S(z), cos r = 1 - z / 2 + z^2 C(z), z = r^2, |r| <= pi/4.
inline constexpr double S[6] = {1.58962301576546568060E-10, -2.50507477628578072866E-8, 2.75573136213857245213E-6,
                                -1.98412698295895385996E-4, 8.33333333332211858878E-3, -1.66666666666666307295E-1};
inline constexpr double C[6] = {-1.13585365213876817300E-11, 2.08757008419747316778E-9, -2.75573141792967388112E-7,
                                2.48015872888517045348E-5, -1.38888888888730564116E-3, 4.16666666666665929218E-2};
// atan t = t + t z P(z) / Q(z), z = t^2, 0 <= t <= 0.66 (Q's leading 1 left out).
inline constexpr double P[5] = {-8.750608600031904122785E-1, -1.615753718733365076637E1, -7.500855792314704667340E1,
                                -1.228866684490136173410E2, -6.485021904942025371773E1};
inline constexpr double Q[5] = {2.485846490142306297962E1, 1.650270098316988542046E2, 4.328810604912902668951E2,
                                4.853903996359136964868E2, 1.945506571482613964425E2};

// ---- the arithmetic, on one value or four ---------------------------------------------

struct One {
    using V = double;
    using M = bool;
    static constexpr int32_t Lanes = 1;
    static V Set(double v) { return v; }
    static V Load(const double* p) { return *p; }
    static V LoadF(const float* p) { return *p; }
    static V GatherF(const float* p, const int32_t* at) { return p[*at]; }
    // p[0], p[2] ..; p[1], p[3] ..: every other value, from 2 Lanes.
    static V LoadEvenF(const float* p) { return p[0]; }
    static V LoadOddF(const float* p) { return p[1]; }
    static void Store(double* p, V v) { *p = v; }
    static void StoreF(float* p, V v) { *p = static_cast<float>(v); }
    static V Sqrt(V a) { return std::sqrt(a); }
    static V Trunc(V a) { return std::trunc(a); }
    static V Add(V a, V b) { return a + b; }
    static V Sub(V a, V b) { return a - b; }
    static V Mul(V a, V b) { return a * b; }
    static V Div(V a, V b) { return a / b; }
    static V Abs(V a) { return std::fabs(a); }
    static V Min(V a, V b) { return b < a ? b : a; }
    static V Max(V a, V b) { return a < b ? b : a; }
    static V Round(V a) { return std::nearbyint(a); }
    static V Floor(V a) { return std::floor(a); }
    static M Less(V a, V b) { return a < b; }
    static M Equal(V a, V b) { return a == b; }
    static M NotEqual(V a, V b) { return a != b; }
    static M Or(M a, M b) { return a || b; }
    static M SignBit(V a) { return std::signbit(a); }
    static V Select(M m, V yes, V no) { return m ? yes : no; }
    static V CopySign(V mag, V sign) { return std::copysign(mag, sign); }
    // Where m: a + b, a / b, 0 - a; elsewhere 'no'.
    static V AddWhere(M m, V a, V b, V no) { return m ? a + b : no; }
    static V DivWhere(M m, V a, V b, V no) { return m ? a / b : no; }
    static V NegateWhere(M m, V a) { return m ? 0.0 - a : a; }
    // A whole number n's remainder by 4: odd (1, 3), 2 or 3, 1 or 2.
    static void Quadrant(V n, M& odd, M& twoThree, M& oneTwo) {
        const int64_t q = static_cast<int64_t>(n) & 3;
        odd = (q & 1) != 0;
        twoThree = (q & 2) != 0;
        oneTwo = ((q + 1) & 2) != 0;
    }
};

struct Four {
    using V = __m256d;
    using M = __m256d;
    static constexpr int32_t Lanes = 4;
    __attribute__((target("avx2"))) static V Set(double v) { return _mm256_set1_pd(v); }
    __attribute__((target("avx2"))) static V Load(const double* p) { return _mm256_loadu_pd(p); }
    __attribute__((target("avx2"))) static V LoadF(const float* p) { return _mm256_cvtps_pd(_mm_loadu_ps(p)); }
    __attribute__((target("avx2"))) static V GatherF(const float* p, const int32_t* at) {
        return _mm256_cvtps_pd(_mm_i32gather_ps(p, _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), 4));
    }
    __attribute__((target("avx2"))) static V LoadEvenF(const float* p) {
        const __m256 v = _mm256_permutevar8x32_ps(_mm256_loadu_ps(p), _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
        return _mm256_cvtps_pd(_mm256_castps256_ps128(v));
    }
    __attribute__((target("avx2"))) static V LoadOddF(const float* p) {
        const __m256 v = _mm256_permutevar8x32_ps(_mm256_loadu_ps(p), _mm256_setr_epi32(1, 3, 5, 7, 0, 2, 4, 6));
        return _mm256_cvtps_pd(_mm256_castps256_ps128(v));
    }
    __attribute__((target("avx2"))) static void Store(double* p, V v) { _mm256_storeu_pd(p, v); }
    __attribute__((target("avx2"))) static void StoreF(float* p, V v) { _mm_storeu_ps(p, _mm256_cvtpd_ps(v)); }
    __attribute__((target("avx2"))) static V Sqrt(V a) { return _mm256_sqrt_pd(a); }
    __attribute__((target("avx2"))) static V Trunc(V a) { return _mm256_round_pd(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
    __attribute__((target("avx2"))) static V Add(V a, V b) { return _mm256_add_pd(a, b); }
    __attribute__((target("avx2"))) static V Sub(V a, V b) { return _mm256_sub_pd(a, b); }
    __attribute__((target("avx2"))) static V Mul(V a, V b) { return _mm256_mul_pd(a, b); }
    __attribute__((target("avx2"))) static V Div(V a, V b) { return _mm256_div_pd(a, b); }
    __attribute__((target("avx2"))) static V Abs(V a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
    // As the plain forms: the first operand when neither is less.
    __attribute__((target("avx2"))) static V Min(V a, V b) { return _mm256_blendv_pd(a, b, _mm256_cmp_pd(b, a, _CMP_LT_OQ)); }
    __attribute__((target("avx2"))) static V Max(V a, V b) { return _mm256_blendv_pd(a, b, _mm256_cmp_pd(a, b, _CMP_LT_OQ)); }
    __attribute__((target("avx2"))) static V Round(V a) { return _mm256_round_pd(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
    __attribute__((target("avx2"))) static V Floor(V a) { return _mm256_round_pd(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
    __attribute__((target("avx2"))) static M Less(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
    __attribute__((target("avx2"))) static M Equal(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
    __attribute__((target("avx2"))) static M NotEqual(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_NEQ_UQ); }
    __attribute__((target("avx2"))) static M Or(M a, M b) { return _mm256_or_pd(a, b); }
    __attribute__((target("avx2"))) static M SignBit(V a) {
        return _mm256_castsi256_pd(_mm256_cmpgt_epi64(_mm256_setzero_si256(), _mm256_castpd_si256(a)));
    }
    __attribute__((target("avx2"))) static V Select(M m, V yes, V no) { return _mm256_blendv_pd(no, yes, m); }
    __attribute__((target("avx2"))) static V CopySign(V mag, V sign) {
        const V bit = _mm256_set1_pd(-0.0);
        return _mm256_or_pd(_mm256_andnot_pd(bit, mag), _mm256_and_pd(bit, sign));
    }
    __attribute__((target("avx2"))) static V AddWhere(M m, V a, V b, V no) { return Select(m, Add(a, b), no); }
    __attribute__((target("avx2"))) static V DivWhere(M m, V a, V b, V no) { return Select(m, Div(a, b), no); }
    __attribute__((target("avx2"))) static V NegateWhere(M m, V a) { return Select(m, Sub(Set(0.0), a), a); }
    // No 64-bit conversion here: n - 4 floor(n / 4), exact.
    __attribute__((target("avx2"))) static void Quadrant(V n, M& odd, M& twoThree, M& oneTwo) {
        const V q = Sub(n, Mul(Set(4.0), Floor(Mul(n, Set(0.25)))));
        odd = Or(Equal(q, Set(1.0)), Equal(q, Set(3.0)));
        twoThree = Or(Equal(q, Set(2.0)), Equal(q, Set(3.0)));
        oneTwo = Or(Equal(q, Set(1.0)), Equal(q, Set(2.0)));
    }
};


// The masked forms with every lane set stand for the plain ones, whose
// undefined pass-through values gcc 12 warns about.
#define ZV_AVX512 __attribute__((target("avx512f,avx512dq")))
struct Eight {
    using V = __m512d;
    using M = __mmask8;
    static constexpr int32_t Lanes = 8;
    ZV_AVX512 static V Set(double v) { return _mm512_set1_pd(v); }
    ZV_AVX512 static V Load(const double* p) { return _mm512_loadu_pd(p); }
    ZV_AVX512 static V LoadF(const float* p) { return _mm512_maskz_cvtps_pd(0xFF, _mm256_loadu_ps(p)); }
    ZV_AVX512 static V GatherF(const float* p, const int32_t* at) {
        return _mm512_maskz_cvtps_pd(0xFF, _mm256_i32gather_ps(p, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), 4));
    }
    ZV_AVX512 static V LoadEvenF(const float* p) {
        const __m512i at = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
        return _mm512_maskz_cvtps_pd(0xFF, _mm512_maskz_extractf32x8_ps(0xFF, _mm512_maskz_permutexvar_ps(0xFFFF, at, _mm512_loadu_ps(p)), 0));
    }
    ZV_AVX512 static V LoadOddF(const float* p) {
        const __m512i at = _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 0, 2, 4, 6, 8, 10, 12, 14);
        return _mm512_maskz_cvtps_pd(0xFF, _mm512_maskz_extractf32x8_ps(0xFF, _mm512_maskz_permutexvar_ps(0xFFFF, at, _mm512_loadu_ps(p)), 0));
    }
    ZV_AVX512 static void Store(double* p, V v) { _mm512_storeu_pd(p, v); }
    ZV_AVX512 static void StoreF(float* p, V v) { _mm256_storeu_ps(p, _mm512_maskz_cvtpd_ps(0xFF, v)); }
    ZV_AVX512 static V Sqrt(V a) { return _mm512_maskz_sqrt_pd(0xFF, a); }
    ZV_AVX512 static V Trunc(V a) { return _mm512_maskz_roundscale_pd(0xFF, a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
    ZV_AVX512 static V Add(V a, V b) { return _mm512_add_pd(a, b); }
    ZV_AVX512 static V Sub(V a, V b) { return _mm512_sub_pd(a, b); }
    ZV_AVX512 static V Mul(V a, V b) { return _mm512_mul_pd(a, b); }
    ZV_AVX512 static V Div(V a, V b) { return _mm512_div_pd(a, b); }
    ZV_AVX512 static V Abs(V a) { return _mm512_andnot_pd(_mm512_set1_pd(-0.0), a); }
    ZV_AVX512 static V Min(V a, V b) { return _mm512_mask_blend_pd(_mm512_cmp_pd_mask(b, a, _CMP_LT_OQ), a, b); }
    ZV_AVX512 static V Max(V a, V b) { return _mm512_mask_blend_pd(_mm512_cmp_pd_mask(a, b, _CMP_LT_OQ), a, b); }
    ZV_AVX512 static V Round(V a) { return _mm512_maskz_roundscale_pd(0xFF, a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
    ZV_AVX512 static V Floor(V a) { return _mm512_maskz_roundscale_pd(0xFF, a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
    ZV_AVX512 static M Less(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
    ZV_AVX512 static M Equal(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ); }
    ZV_AVX512 static M NotEqual(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_NEQ_UQ); }
    ZV_AVX512 static M Or(M a, M b) { return static_cast<M>(a | b); }
    ZV_AVX512 static M SignBit(V a) { return _mm512_movepi64_mask(_mm512_castpd_si512(a)); }
    ZV_AVX512 static V Select(M m, V yes, V no) { return _mm512_mask_blend_pd(m, no, yes); }
    ZV_AVX512 static V CopySign(V mag, V sign) {
        const V bit = _mm512_set1_pd(-0.0);
        return _mm512_or_pd(_mm512_andnot_pd(bit, mag), _mm512_and_pd(bit, sign));
    }
    // The masked forms: one instruction each, the other lanes kept.
    ZV_AVX512 static V AddWhere(M m, V a, V b, V no) { return _mm512_mask_add_pd(no, m, a, b); }
    ZV_AVX512 static V DivWhere(M m, V a, V b, V no) { return _mm512_mask_div_pd(no, m, a, b); }
    ZV_AVX512 static V NegateWhere(M m, V a) { return _mm512_mask_sub_pd(a, m, _mm512_setzero_pd(), a); }
    ZV_AVX512 static void Quadrant(V n, M& odd, M& twoThree, M& oneTwo) {
        const __m512i q = _mm512_maskz_cvtpd_epi64(0xFF, n);
        odd = _mm512_test_epi64_mask(q, _mm512_set1_epi64(1));
        twoThree = _mm512_test_epi64_mask(q, _mm512_set1_epi64(2));
        oneTwo = _mm512_test_epi64_mask(_mm512_add_epi64(q, _mm512_set1_epi64(1)), _mm512_set1_epi64(2));
    }
};

// The kernels, plain for one value, compiled for AVX2 for four and for
// AVX-512 for eight.
#define ZV_KERNELS "dsp/FastTrigKernels.inc"
#include "dsp/EveryWidth.inc"

// ---- over arrays -------------------------------------------------------------------

// s[k] = sin x[k], c[k] = cos x[k].
inline void SinCosOne(double x, double& s, double& c) {
    if (!(std::fabs(x) <= ReducedUpTo)) {
        s = std::sin(x);
        c = std::cos(x);
        return;
    }
    plain::SinCosReduced<One>(x, s, c);
}

__attribute__((target("avx2"), flatten)) inline void SinCosFour(const float* x, double* s, double* c, int32_t n) {
    int32_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m256d v = _mm256_cvtps_pd(_mm_loadu_ps(x + k));
        const __m256d big = _mm256_cmp_pd(Four::Abs(v), _mm256_set1_pd(ReducedUpTo), _CMP_NLE_UQ);
        __m256d sv, cv;
        avx2::SinCosReduced<Four>(v, sv, cv);
        _mm256_storeu_pd(s + k, sv);
        _mm256_storeu_pd(c + k, cv);
        if (_mm256_movemask_pd(big))
            for (int32_t j = k; j < k + 4; ++j) SinCosOne(x[j], s[j], c[j]);
    }
    for (; k < n; ++k) SinCosOne(x[k], s[k], c[k]);
}

ZV_AVX512 __attribute__((flatten)) inline void SinCosEight(const float* x, double* s, double* c, int32_t n) {
    int32_t k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m512d v = Eight::LoadF(x + k);
        const __mmask8 big = _mm512_cmp_pd_mask(Eight::Abs(v), _mm512_set1_pd(ReducedUpTo), _CMP_NLE_UQ);
        __m512d sv, cv;
        avx512::SinCosReduced<Eight>(v, sv, cv);
        _mm512_storeu_pd(s + k, sv);
        _mm512_storeu_pd(c + k, cv);
        if (big)
            for (int32_t j = k; j < k + 8; ++j) SinCosOne(x[j], s[j], c[j]);
    }
    for (; k < n; ++k) SinCosOne(x[k], s[k], c[k]);
}

inline void SinCos(const float* x, double* s, double* c, int32_t n) {
    if (HaveAvx512()) {
        SinCosEight(x, s, c, n);
        return;
    }
    if (HaveAvx2()) {
        SinCosFour(x, s, c, n);
        return;
    }
    for (int32_t k = 0; k < n; ++k) SinCosOne(x[k], s[k], c[k]);
}

// a[k] = atan2(y[k], x[k]) for finite values.
__attribute__((target("avx2"), flatten)) inline void Atan2Four(const float* y, const float* x, double* a, int32_t n) {
    int32_t k = 0;
    for (; k + 4 <= n; k += 4)
        _mm256_storeu_pd(a + k, avx2::Atan2<Four>(_mm256_cvtps_pd(_mm_loadu_ps(y + k)), _mm256_cvtps_pd(_mm_loadu_ps(x + k))));
    for (; k < n; ++k) a[k] = plain::Atan2<One>(y[k], x[k]);
}

ZV_AVX512 __attribute__((flatten)) inline void Atan2Eight(const float* y, const float* x, double* a, int32_t n) {
    int32_t k = 0;
    for (; k + 8 <= n; k += 8) Eight::Store(a + k, avx512::Atan2<Eight>(Eight::LoadF(y + k), Eight::LoadF(x + k)));
    for (; k < n; ++k) a[k] = plain::Atan2<One>(y[k], x[k]);
}

inline void Atan2(const float* y, const float* x, double* a, int32_t n) {
    if (HaveAvx512()) {
        Atan2Eight(y, x, a, n);
        return;
    }
    if (HaveAvx2()) {
        Atan2Four(y, x, a, n);
        return;
    }
    for (int32_t k = 0; k < n; ++k) a[k] = plain::Atan2<One>(y[k], x[k]);
}

} // namespace zv::fasttrig

#pragma GCC diagnostic pop
