/*
 * Tests the FFT module. It checks the bit-reversal helper and the tables FftSetup builds, refusal
 * of sizes that are not powers of two, and the forward transform against a plain DFT and known
 * inputs. It also checks exact agreement with a reference transform, round trips, table rebuilding
 * when the size changes, and refusal of arrays shorter than the size. FftForward writes real parts
 * to the caller's array and leaves imaginary parts in the module's FftImag, which FftInverse
 * reads, so the two calls share module state.
 */
#include "dsp/FFTOrlinMod.h"
#include "tests/dsp/DspaSupport.h"
#include "tests/dsp/ReferenceRoutines.h"
#include <gtest/gtest.h>
#include <cmath>

using namespace zv;

namespace {

// The transform as the module defines it, in plain double precision.
void NaiveForward(const std::vector<int16_t>& x, std::vector<double>& re, std::vector<double>& im) {
    // The transform uses a plus sign on the sine terms, matching the module's convention.
    const size_t n = x.size();
    re.assign(n, 0.0);
    im.assign(n, 0.0);
    for (size_t f = 0; f < n; ++f)
        for (size_t k = 0; k < n; ++k) {
            // Reducing f*k modulo n keeps the angle below 2π, so the sine and cosine stay accurate
            // for large products.
            const double a = 2.0 * M_PI * static_cast<double>((f * k) % n) / static_cast<double>(n);
            re[f] += x[k] * std::cos(a);
            im[f] += x[k] * std::sin(a);
        }
}

} // namespace

TEST(Fft, BitReverseAndTables) {
    // Worked: 1 in 3 bits is 001 and reverses to 100 = 4; 6 = 110 reverses to 011 = 3; 1 in 10
    // bits reverses to 512.
    EXPECT_EQ(BitReverse(1, 3), 4);
    EXPECT_EQ(BitReverse(6, 3), 3);
    EXPECT_EQ(BitReverse(1, 10), 512);
    ASSERT_TRUE(FftSetup(16));
    EXPECT_EQ(FftSize, 16);
    EXPECT_EQ(FftBits, 4);
    ASSERT_EQ(BitReverseTable.size(), 16u);
    // At 16 points (4 bits), 1 = 0001 maps to 1000 = 8, and 3 = 0011 maps to 1100 = 12.
    EXPECT_EQ(BitReverseTable[1], 8);
    EXPECT_EQ(BitReverseTable[3], 12);
}

TEST(Fft, SizesThatAreNoPowerOfTwoFailAndWriteNothing) {
    ScopedScript script;
    ASSERT_TRUE(FftSetup(8));
    // The arrays are filled with markers first, so the checks below show that nothing was written
    // for any of these sizes.
    for (int32_t n : {1, 3, 1000, 0, -4}) {
        script.Script.Clear();
        std::vector<int16_t> x(1000, 7);
        std::vector<float> re(1000, -1.5f);
        std::vector<int32_t> y(1000, 99);
        FftForward(x, re, n);
        FftInverse(re, y, n);
        // Each refused call adds one message, two per size.
        EXPECT_EQ(script.Script.Messages(), (std::vector<std::string>{"Failed to FFT", "Failed to FFT"})) << n;
        EXPECT_EQ(re[0], -1.5f);
        EXPECT_EQ(y[0], 99);
        EXPECT_EQ(FftSize, 8) << "the old tables stay";
    }
}

TEST(Fft, TwoPointTransformIsOneStage) {
    std::vector<int16_t> x{3, 5};
    std::vector<float> re(2);
    FftForward(x, re, 2);
    // A two-point transform is the sum 3 + 5 = 8 and the difference 3 - 5 = -2.
    EXPECT_FLOAT_EQ(re[0], 8.0f);
    EXPECT_FLOAT_EQ(re[1], -2.0f);
    std::vector<int32_t> y(2);
    FftInverse(re, y, 2);
    EXPECT_EQ(y, (std::vector<int32_t>{3, 5}));
}

TEST(Fft, ConstantBlockGoesToBinZero) {
    const int32_t n = 1024;
    std::vector<int16_t> x(n, 300);
    std::vector<float> re(n);
    FftForward(x, re, n);
    // 300 over 1024 points sums to 307200 in bin 0; the other bins hold only rounding error.
    EXPECT_FLOAT_EQ(re[0], 300.0f * n);
    for (int32_t f = 1; f < n; ++f) {
        EXPECT_NEAR(re[f], 0.0, 0.5) << f;
        EXPECT_NEAR(FftImag[f], 0.0, 0.5) << f;
    }
}

TEST(Fft, SineAndCosineLandWithThePlusSignConvention) {
    const int32_t n = 2048;
    const double a = 10000;
    std::vector<int16_t> s(n), c(n);
    for (int32_t i = 0; i < n; ++i) {
        s[i] = static_cast<int16_t>(std::lround(a * std::sin(2 * M_PI * 3 * i / n)));
        c[i] = static_cast<int16_t>(std::lround(a * std::cos(2 * M_PI * 3 * i / n)));
    }
    std::vector<float> re(n);
    // A sine of amplitude a at bin 3 has magnitude a*n/2; the tolerance is 1e-4 of that peak.
    const double tol = a * n / 2 * 1e-4;
    FftForward(s, re, n);
    // With the plus sign, the sine shows as +a*n/2 in the imaginary part of bin 3 and the negative
    // value at bin n-3.
    EXPECT_NEAR(FftImag[3], a * n / 2, tol);
    EXPECT_NEAR(FftImag[n - 3], -a * n / 2, tol);
    EXPECT_NEAR(re[3], 0.0, tol);
    FftForward(c, re, n);
    EXPECT_NEAR(re[3], a * n / 2, tol);
    EXPECT_NEAR(re[n - 3], a * n / 2, tol);
    EXPECT_NEAR(FftImag[3], 0.0, tol);
}

TEST(Fft, ForwardMatchesPlainDft) {
    const int32_t n = 256;
    const auto x = dspa::Noise(n, 32767, 11);
    std::vector<float> re(n);
    FftForward(x, re, n);
    std::vector<double> nre, nim;
    NaiveForward(x, nre, nim);
    for (int32_t f = 0; f < n; ++f) {
        // A tolerance of 2 allows float rounding on sums of 256 full-scale samples.
        EXPECT_NEAR(re[f], nre[f], 2.0) << f;
        EXPECT_NEAR(FftImag[f], nim[f], 2.0) << f;
    }
}

TEST(Fft, RoundTripReturnsTheBlock) {
    for (int32_t n : {1024, 2048, 4096}) {
        const auto x = dspa::Noise(static_cast<size_t>(n), 32768, static_cast<uint32_t>(n));
        std::vector<int16_t> full(x);
        // Samples 5 and 6 are set to the two int16 extremes, so the round trip also covers full
        // scale.
        full[5] = -32768;
        full[6] = 32767;
        std::vector<float> re(n);
        std::vector<int32_t> y(n);
        FftForward(full, re, n);
        FftInverse(re, y, n);
        // Each sample may come back one step off.
        for (int32_t i = 0; i < n; ++i) ASSERT_LE(std::abs(y[i] - full[i]), 1) << "n " << n << " at " << i;
    }
}

TEST(Fft, InverseGivesTheReferenceValuesExactly) {
    // Every size from the smallest the wide passes take, spectra as they come
    // and scaled up until the real parts leave the 32-bit range.
    for (int32_t n : {4, 8, 16, 64, 2048}) {
        for (float scale : {1.0f, 3.0e4f, 1.0e6f}) {
            const auto x = dspa::Noise(static_cast<size_t>(n), 32768, static_cast<uint32_t>(n + 1));
            std::vector<float> re(n), want(n);
            std::vector<int32_t> y(n), expect(n);
            // The reference transform must agree with the module bit for bit, both forward and
            // inverse.
            ref::NoiseTransform t(n);
            FftForward(x, re, n);
            t.Forward(x.data(), want.data());
            ASSERT_TRUE(re == want) << "forward, n " << n;
            // Both copies get identical scaled values, so any mismatch below comes from the
            // inverse alone.
            for (int32_t f = 0; f < n; ++f) re[f] = want[f] = re[f] * scale;
            FftInverse(re, y, n);
            t.Inverse(want.data(), expect.data());
            // Vector equality compares every element exactly, with no tolerance.
            ASSERT_TRUE(y == expect) << "n " << n << ", scale " << scale;
        }
    }
}

TEST(Fft, ImpulseComesBackExactly) {
    const int32_t n = 2048;
    for (int32_t p : {0, 1, 777, 1024, 2047}) {
        for (int16_t h : {int16_t(1), int16_t(-5000), int16_t(32767)}) {
            std::vector<int16_t> x(n, 0);
            x[p] = h;
            std::vector<float> re(n);
            std::vector<int32_t> y(n, 1234);
            FftForward(x, re, n);
            FftInverse(re, y, n);
            // Every position other than the impulse must be exactly 0, overwriting the 1234 fill.
            for (int32_t i = 0; i < n; ++i) ASSERT_EQ(y[i], i == p ? h : 0) << "p " << p << " h " << h << " at " << i;
        }
    }
}

TEST(Fft, TablesAreRebuiltOnlyForAnotherSize) {
    const int32_t n = 1024;
    const auto x = dspa::Noise(n, 20000, 3);
    std::vector<float> re(n), small(512);
    std::vector<int32_t> y(n);
    std::vector<int16_t> other(512, 1);

    // The inverse needs the imaginary parts the forward transform left: a
    // rebuild in between would have cleared them.
    FftForward(x, re, n);
    FftInverse(re, y, n);
    for (int32_t i = 0; i < n; ++i) ASSERT_LE(std::abs(y[i] - x[i]), 1);

    FftForward(x, re, n);
    FftForward(other, small, 512);   // another size rebuilds the tables
    EXPECT_EQ(FftSize, 512);
    FftInverse(re, y, n);            // and the old size rebuilds them again
    EXPECT_EQ(FftSize, n);
    // With the imaginary parts lost only the even part of the block comes back.
    int32_t differ = 0;
    for (int32_t i = 0; i < n; ++i) differ += std::abs(y[i] - x[i]) > 1;
    // More than half the samples differing by over one step shows the odd part was lost.
    EXPECT_GT(differ, n / 2);
}

TEST(Fft, ShortArraysAreRefused) {
    std::vector<int16_t> x(100);
    std::vector<float> re(128);
    // 100 samples are too few for a 128-point transform, so the call throws VbError.
    EXPECT_THROW(FftForward(x, re, 128), VbError);
}
