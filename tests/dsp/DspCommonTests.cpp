#include "dsp/DspCommon.h"
#include "platform/VbNum.h"
#include <gtest/gtest.h>
#include <cmath>
#include <random>

using namespace zv;

TEST(DspRounding, FastRoundingAgreesWithRoundHalfEven) {
    const double table[] = {0.5, 1.5, 2.5, -0.5, -1.5, -2.5, 42.5, 357.5, -357.5, 0.49999999999999994,
                            1e15 + 0.5, -1e15 - 0.5, 3e16, -3e16, 0.0, -0.0, 32767.5, -32768.5};
    for (double v : table) EXPECT_EQ(RoundEvenFast(v), RoundHalfEven(v)) << v;
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> d(-1e6, 1e6);
    for (int i = 0; i < 10000; ++i) {
        const double v = i % 3 == 0 ? std::floor(d(gen)) + 0.5 : d(gen);
        ASSERT_EQ(RoundEvenFast(v), RoundHalfEven(v)) << v;
    }
}

TEST(DspRounding, IntegerQuotientRoundsHalvesToEven) {
    struct Case { int64_t N, D, Q; };
    const Case cases[] = {{5, 2, 2}, {7, 2, 4}, {-5, 2, -2}, {-7, 2, -4}, {1, 3, 0}, {2, 3, 1}, {-2, 3, -1}, {0, 7, 0}};
    for (const Case& c : cases) EXPECT_EQ(DivRoundEven(c.N, c.D), c.Q) << c.N << "/" << c.D;
}
