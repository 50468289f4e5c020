// The vector forms of the radix-2 passes and of the sines, cosines and arc
// tangents give the very bits of their plain forms, so that a result does not
// depend on the processor it was worked out on. Forms the processor lacks
// are skipped.
#include "dsp/FastTrig.h"
#include "dsp/Radix2Fft.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

using namespace zv;

namespace {

// Any twiddles do: the forms must agree whatever the tables hold.
Radix2Twiddles Twiddles(int32_t n) {
    Radix2Twiddles t;
    t.N = n;
    for (int32_t h = 1; h < n; h *= 2)
        for (int32_t m = 0; m < h; ++m) {
            t.Ur.push_back(static_cast<float>(std::cos(M_PI * m / h)));
            t.Ui.push_back(static_cast<float>(-std::sin(M_PI * m / h)));
        }
    return t;
}

// Values of every kind: large and small, whole, zeros of both signs.
std::vector<float> Values(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i) {
        switch (i % 7) {
        case 0: v[i] = d(gen) * 1e4f; break;
        case 1: v[i] = 0.0f; break;
        case 2: v[i] = -0.0f; break;
        case 3: v[i] = std::round(d(gen) * 100.0f); break;
        default: v[i] = d(gen);
        }
    }
    return v;
}

template <class T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

} // namespace

TEST(WideKernels, RadixTwoPassesGiveThePlainBits) {
    if (!HaveAvx2()) GTEST_SKIP() << "no vector forms here";
    for (int32_t n = 16; n <= 8192; n *= 2) {
        SCOPED_TRACE(n);
        const Radix2Twiddles t = Twiddles(n);
        const std::vector<float> fromRe = Values(static_cast<size_t>(n), static_cast<uint32_t>(n));
        const std::vector<float> fromIm = Values(static_cast<size_t>(n), static_cast<uint32_t>(n) + 1);
        std::vector<float> re(fromRe.size()), im(fromIm.size());
        radix2::PassesPlain(fromRe.data(), fromIm.data(), re.data(), im.data(), t);
        using Passes = void (*)(const float*, const float*, float*, float*, const Radix2Twiddles&);
        std::vector<Passes> wide{radix2::PassesWide};
        if (HaveAvx512() && n >= 32) wide.push_back(radix2::PassesWide512);
        for (Passes passes : wide) {
            // From arrays kept apart, and in place.
            std::vector<float> r(fromRe.size()), i(fromIm.size());
            passes(fromRe.data(), fromIm.data(), r.data(), i.data(), t);
            EXPECT_TRUE(SameBits(r, re) && SameBits(i, im)) << "apart";
            r = fromRe;
            i = fromIm;
            passes(r.data(), i.data(), r.data(), i.data(), t);
            EXPECT_TRUE(SameBits(r, re) && SameBits(i, im)) << "in place";
        }
    }
}

// Real values (imaginary parts +0), with a table that turns by (1, +0) at
// h = 1 as the pitch shifter's does: the short cut for them gives the plain
// bits, zeros' signs included; with another table it is not taken.
TEST(WideKernels, RadixTwoPassesOfRealValuesGiveThePlainBits) {
    if (!HaveAvx512()) GTEST_SKIP() << "no AVX-512 here";
    for (int32_t n = 32; n <= 8192; n *= 2) {
        SCOPED_TRACE(n);
        for (float ui0 : {0.0f, -0.0f}) {
            Radix2Twiddles t = Twiddles(n);
            t.Ui[0] = ui0;
            const std::vector<float> fromRe = Values(static_cast<size_t>(n), static_cast<uint32_t>(n) + 2);
            const std::vector<float> zeros(fromRe.size(), 0.0f);
            std::vector<float> re(fromRe.size()), im(fromRe.size()), r(fromRe.size()), i(fromRe.size());
            radix2::PassesPlain(fromRe.data(), zeros.data(), re.data(), im.data(), t);
            radix2::PassesRealInput512(fromRe.data(), zeros.data(), r.data(), i.data(), t);
            EXPECT_TRUE(SameBits(r, re) && SameBits(i, im)) << "turn at h = 1: (1, " << ui0 << ")";
        }
    }
}

TEST(WideKernels, SinesCosinesAndArcTangentsGiveThePlainBits) {
    if (!HaveAvx2()) GTEST_SKIP() << "no vector forms here";
    // Phase sums grow large: past the reduction the forms hand over to the library.
    std::vector<float> x = Values(4099, 7), y = Values(4099, 8);
    for (float big : {1e9f, -3e9f, 1e10f, 3.4e38f}) x.push_back(big), y.push_back(-big);
    // At the front, so that the vector forms take them: one side zero, equal
    // magnitudes, each sign.
    const std::pair<float, float> yx[] = {{1, 0},  {-1, 0},  {0, 1},   {0, -1},  {1, -0.0f}, {-0.0f, -1}, {2, 2},  {-2, 2},
                                          {2, -2}, {-2, -2}, {1e-30f, 0}, {0, 1e-30f}, {5, 3}, {3, 5}, {-0.0f, 0}, {0, -0.0f}};
    for (const auto& [py, px] : yx) y.insert(y.begin(), py), x.insert(x.begin(), px);
    const int32_t n = static_cast<int32_t>(x.size());
    std::vector<double> s(x.size()), c(x.size()), a(x.size());
    for (int32_t k = 0; k < n; ++k) {
        fasttrig::SinCosOne(x[static_cast<size_t>(k)], s[static_cast<size_t>(k)], c[static_cast<size_t>(k)]);
        a[static_cast<size_t>(k)] = fasttrig::plain::Atan2<fasttrig::One>(y[static_cast<size_t>(k)], x[static_cast<size_t>(k)]);
    }
    auto check = [&](auto sinCos, auto atan2, const char* form) {
        std::vector<double> ws(x.size()), wc(x.size()), wa(x.size());
        sinCos(x.data(), ws.data(), wc.data(), n);
        atan2(y.data(), x.data(), wa.data(), n);
        EXPECT_TRUE(SameBits(ws, s) && SameBits(wc, c)) << form << ": sines and cosines";
        EXPECT_TRUE(SameBits(wa, a)) << form << ": arc tangents";
    };
    check(fasttrig::SinCosFour, fasttrig::Atan2Four, "four lanes");
    if (HaveAvx512()) check(fasttrig::SinCosEight, fasttrig::Atan2Eight, "eight lanes");
}
