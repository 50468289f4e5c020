/*
 * Checks the rounding helpers against each other. The fast double rounding is compared with
 * round-half-even on listed ties and random values. The integer quotient DivRoundEven is checked
 * on small worked cases. The precomputed RoundEvenDivider is compared with DivRoundEven over many
 * divisors and numerators.
 */
#include "dsp/DspCommon.h"
#include "platform/VbNum.h"
#include <gtest/gtest.h>
#include <cmath>
#include <random>

using namespace zv;

TEST(DspRounding, FastRoundingAgreesWithRoundHalfEven) {
    // The table holds exact ties of both signs, the largest double below one half, ties near 1e15,
    // values beyond 2^53 where every double is already whole, both zeros and the 16-bit edges.
    const double table[] = {0.5, 1.5, 2.5, -0.5, -1.5, -2.5, 42.5, 357.5, -357.5, 0.49999999999999994,
                            1e15 + 0.5, -1e15 - 0.5, 3e16, -3e16, 0.0, -0.0, 32767.5, -32768.5};
    for (double v : table) EXPECT_EQ(RoundEvenFast(v), RoundHalfEven(v)) << v;
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> d(-1e6, 1e6);
    for (int i = 0; i < 10000; ++i) {
        // Every third value is forced onto an exact half, so ties are tested about as often as
        // ordinary values.
        const double v = i % 3 == 0 ? std::floor(d(gen)) + 0.5 : d(gen);
        ASSERT_EQ(RoundEvenFast(v), RoundHalfEven(v)) << v;
    }
}

TEST(DspRounding, IntegerQuotientRoundsHalvesToEven) {
    struct Case { int64_t N, D, Q; };
    // Worked: 5/2 = 2.5 goes to the even 2, 7/2 = 3.5 goes to 4, and 2/3 goes to 1 because it is
    // past the half.
    const Case cases[] = {{5, 2, 2}, {7, 2, 4}, {-5, 2, -2}, {-7, 2, -4}, {1, 3, 0}, {2, 3, 1}, {-2, 3, -1}, {0, 7, 0}};
    for (const Case& c : cases) EXPECT_EQ(DivRoundEven(c.N, c.D), c.Q) << c.N << "/" << c.D;
}

TEST(DspRounding, FixedDivisorRoundsAsTheIntegerQuotient) {
    // Divisors of every kind (windows of one sample to the longest), numerators
    // at and beside true halves, up to the largest window sums.
    const int64_t divisors[] = {1, 2, 3, 7, 100, 1102, 2205, 13230, 88200, 1 << 20, 2147483647};
    std::mt19937_64 gen(11);
    for (int64_t d : divisors) {
        const RoundEvenDivider divide(d);
        // The quotient range keeps k*d within about 2^46, so every numerator built from it stays
        // far inside int64.
        std::uniform_int_distribution<int64_t> q(-(int64_t{1} << 46) / d, (int64_t{1} << 46) / d);
        for (int i = 0; i < 2000; ++i) {
            // The first 40 rounds use k from -20 to 19, so zero and small quotients are covered
            // before the random ones.
            const int64_t k = i < 40 ? i - 20 : q(gen);
            // For odd d, k*d + d/2 falls just below the half and k*d + (d+1)/2 just above it; for
            // even d both are the exact half.
            for (int64_t n : {k * d, k * d + d / 2, k * d - d / 2, k * d + (d + 1) / 2, k * d + 1, k * d - 1})
                ASSERT_EQ(divide(n), DivRoundEven(n, d)) << n << "/" << d;
        }
    }
}
