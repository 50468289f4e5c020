/*
 * Tests the spectral noise filter. NoiseProfileMake builds a per-bin profile from a noise sample
 * and records its size, bits and rate, NoiseProfileMatches checks those three, and
 * NoiseFilterApply filters a source block by block into an output carrier. The profile is module
 * state, so each test builds one before applying the filter. A zero profile is checked against
 * MeanRemovedOverlapAdd, a direct mean removal with overlap-add. The profile values are checked
 * against the module's own FFT, and short, empty and 8-bit sources, progress writes, a bin equal
 * to its profile, and tone-versus-noise levels are covered.
 */
#include "dsp/FFTOrlinMod.h"
#include "tests/dsp/DspaSupport.h"
#include <gtest/gtest.h>
#include <cmath>

using namespace zv;

namespace {

class NoiseFilter : public dspa::RoutineFixture {
protected:
    // A profile of zeros: made from silence.
    void ZeroProfile(int32_t n, int32_t bits = 16, int32_t rate = 44100) {
        // Three blocks of silence build a profile of the requested size, which the assert confirms
        // was recorded.
        BlockCarrBuffClass quiet = dspa::Carrier(std::vector<int16_t>(static_cast<size_t>(n) * 3, 0));
        NoiseProfileMake(n, quiet, bits, rate);
        ASSERT_EQ(NoiseProfileSize, n);
    }
};

// What a profile of zeros leaves, computed directly: each block less its mean,
// weighted by the window and added on the two grids.
std::vector<double> MeanRemovedOverlapAdd(const std::vector<int16_t>& x, int32_t n) {
    // Only whole blocks count; samples past the last whole block get nothing and stay 0.
    const int32_t blocks = static_cast<int32_t>(x.size()) / n;
    std::vector<double> out(x.size(), 0.0);
    std::vector<double> w(static_cast<size_t>(n));
    // The denominator n - 1 makes the first and last weights both exactly 0.
    for (int32_t i = 0; i < n; ++i) w[i] = (1 - std::cos(2 * M_PI * i / (n - 1))) / 2;
    auto add = [&](size_t s) {
        double mean = 0;
        for (int32_t i = 0; i < n; ++i) mean += x[s + i];
        mean /= n;
        for (int32_t i = 0; i < n; ++i) out[s + i] += w[i] * (x[s + i] - mean);
    };
    for (int32_t k = 0; k < blocks; ++k) add(static_cast<size_t>(k) * n);
    // The second grid starts half a block in and holds one block fewer; with two blocks it adds
    // only the block at n/2.
    for (int32_t k = 0; k + 1 < blocks; ++k) add(static_cast<size_t>(n / 2 + k * n));
    return out;
}

} // namespace

TEST_F(NoiseFilter, ProfileMatchesOnlyItsOwnSizeBitsAndRate) {
    BlockCarrBuffClass noise = dspa::Carrier(dspa::Noise(2048 * 4 + 100, 500, 1));
    // 2048 * 4 + 100 samples give four whole blocks, and the 100 left over are not used.
    NoiseProfileMake(2048, noise, 16, 44100);
    EXPECT_TRUE(NoiseProfileMatches(16, 44100, 2048));
    EXPECT_FALSE(NoiseProfileMatches(16, 44100, 4096));
    EXPECT_FALSE(NoiseProfileMatches(16, 22050, 2048));
    EXPECT_FALSE(NoiseProfileMatches(8, 44100, 2048));
    ASSERT_EQ(NoiseProfile.size(), 2048u);
    // Bin 0 stays 0 while the other bins hold averages taken from the noise.
    EXPECT_EQ(NoiseProfile[0], 0.0f);
    EXPECT_GT(NoiseProfile[100], 0.0f);

    // Noise shorter than one block leaves no profile at all.
    BlockCarrBuffClass tiny = dspa::Carrier(dspa::Noise(1000, 500, 2));
    NoiseProfileMake(2048, tiny, 16, 44100);
    EXPECT_FALSE(NoiseProfileMatches(16, 44100, 2048));
}

TEST_F(NoiseFilter, ProfileIsTheMeanAbsoluteRealPart) {
    const int32_t n = 1024;
    const auto x = dspa::Noise(static_cast<size_t>(n) * 2, 3000, 5);
    BlockCarrBuffClass noise = dspa::Carrier(x);
    NoiseProfileMake(n, noise, 16, 8000);
    std::vector<float> re(n);
    std::vector<double> expect(n, 0.0);
    for (int k = 0; k < 2; ++k) {
        FftForward(std::span<const int16_t>(x.data() + k * n, n), re, n);
        // Each bin's profile is the mean over the two blocks of its absolute real part; bin 0 is
        // skipped.
        for (int32_t f = 1; f < n; ++f) expect[f] += std::fabs(re[f]) / 2;
    }
    for (int32_t f = 1; f < n; ++f) ASSERT_FLOAT_EQ(NoiseProfile[f], static_cast<float>(expect[f])) << f;
}

TEST_F(NoiseFilter, ZeroProfileOnlyRemovesBlockMeansWithFades) {
    const int32_t n = 1024;
    ZeroProfile(n);
    // 2.5 blocks: two first-pass blocks, one second-pass block, silence after.
    std::vector<int16_t> x = dspa::Tone(static_cast<size_t>(n) * 5 / 2, 300, 44100, 8000, 1500);
    BlockCarrBuffClass src = dspa::Carrier(x), out;
    NoiseFilterApply(src, out, 1.0f);
    ASSERT_EQ(out.WaveINos, static_cast<int32_t>(x.size()));
    const auto y = dspa::Samples(out);
    const auto expect = MeanRemovedOverlapAdd(x, n);
    // A tolerance of 2 allows the output's rounding to whole samples.
    for (size_t i = 0; i < y.size(); ++i) ASSERT_NEAR(y[i], expect[i], 2.0) << i;
    // The window's zero weight at the first sample gives exactly 0.
    EXPECT_EQ(y[0], 0);
    // The first grid covers up to 2n and the second ends at 3n/2, so from 2n on nothing is added.
    for (size_t i = 2 * n; i < y.size(); ++i) ASSERT_EQ(y[i], 0) << i;
    EXPECT_EQ(dspa::Samples(src), x) << "the source is left as it was";
}

TEST_F(NoiseFilter, OneBlockSourceIsWindowedAndLeavesTheBarAlone) {
    const int32_t n = 2048;
    ZeroProfile(n);
    std::vector<int16_t> x = dspa::Noise(n, 10000, 9);
    BlockCarrBuffClass src = dspa::Carrier(x), out;
    Ui.Bar.Value = 0.25f;
    // A one-block source makes no progress writes, and the bar's hidden state is restored.
    NoiseFilterApply(src, out, 0.5f);
    const auto y = dspa::Samples(out);
    // The window's zero weights at both ends give 0 at the first and last samples.
    EXPECT_EQ(y.front(), 0);
    EXPECT_EQ(y.back(), 0);
    EXPECT_TRUE(Ui.Bar.Writes.empty());
    EXPECT_FALSE(Ui.Bar.Visible) << "the bar is hidden again as it was";
}

TEST_F(NoiseFilter, ProgressMovesEveryTenthBlockOfEachPass) {
    const int32_t n = 1024;
    ZeroProfile(n);
    BlockCarrBuffClass src = dspa::Carrier(std::vector<int16_t>(static_cast<size_t>(n) * 25, 100)), out;
    Ui.Bar.Value = 0.5f;
    Ui.Bar.Visible = true;
    NoiseFilterApply(src, out, 0.5f);
    // 25 first-pass and 24 second-pass blocks make 49, so each block is 0.5/49 of the bar. Writes
    // come after the tenth and twentieth block of each pass, and the second pass counts on from
    // p1, the first pass's last write.
    const float step = 0.5f / 49.0f;
    const float p1 = static_cast<float>(0.5f + 20.0 * step);
    ASSERT_EQ(Ui.Bar.Writes.size(), 4u);
    EXPECT_FLOAT_EQ(Ui.Bar.Writes[0], static_cast<float>(0.5f + 10.0 * step));
    EXPECT_FLOAT_EQ(Ui.Bar.Writes[1], p1);
    EXPECT_FLOAT_EQ(Ui.Bar.Writes[2], static_cast<float>(p1 + 10.0 * step));
    EXPECT_FLOAT_EQ(Ui.Bar.Writes[3], static_cast<float>(p1 + 20.0 * step));
    // A bar that was visible stays visible.
    EXPECT_TRUE(Ui.Bar.Visible);
}

TEST_F(NoiseFilter, ShortSourceOrNoProfileLeavesTheAudioUnchanged) {
    const auto x = dspa::Noise(1500, 8000, 4);
    BlockCarrBuffClass src = dspa::Carrier(x), out;
    ZeroProfile(2048);
    // 1500 samples are fewer than one 2048 block, so the output is a plain copy.
    NoiseFilterApply(src, out, 1.0f);
    EXPECT_EQ(dspa::Samples(out), x);

    BlockCarrBuffClass tiny = dspa::Carrier(std::vector<int16_t>(10, 0));
    NoiseProfileMake(2048, tiny, 16, 44100);   // too short: no profile
    // With the profile gone, the same source again comes back unchanged.
    NoiseFilterApply(src, out, 1.0f);
    EXPECT_EQ(dspa::Samples(out), x);

    BlockCarrBuffClass empty, emptyOut;
    NoiseFilterApply(empty, emptyOut, 1.0f);
    EXPECT_EQ(emptyOut.WaveINos, 0);
    // Neither the short source nor the empty one writes a message.
    EXPECT_TRUE(Script.Messages().empty());
}

TEST_F(NoiseFilter, EightBitProfileClampsToEightBitRange) {
    const int32_t n = 1024;
    ZeroProfile(n, 8, 8000);
    // Far outside the 8-bit range on purpose: only the clamp keeps it inside.
    BlockCarrBuffClass src = dspa::Carrier(dspa::Tone(static_cast<size_t>(n) * 4, 200, 8000, 5000)), out;
    NoiseFilterApply(src, out, 1.0f);
    // Extremes of exactly -128 and 127 show the output is held to the 8-bit range.
    EXPECT_EQ(dspa::Extremes(dspa::Samples(out)), std::make_pair(-128, 127));
}

TEST_F(NoiseFilter, BinEqualToTheProfileBecomesZero) {
    const int32_t n = 1024;
    // A profile made from the block itself takes every real part to 0 exactly;
    // the untouched imaginary parts then give back the block's odd part.
    const auto x = dspa::Noise(n, 9000, 21);
    BlockCarrBuffClass noise = dspa::Carrier(x);
    NoiseProfileMake(n, noise, 16, 44100);
    std::vector<float> re(n);
    std::vector<int32_t> y(n);
    // NoiseFilterBlock filters one block, using the caller's arrays for the real parts and the
    // output.
    NoiseFilterBlock(x, y, re, n);
    for (int32_t i = 0; i < n; ++i) {
        // The odd part pairs sample i with (n - i) % n, which maps 0 to itself, so the odd part
        // there is 0.
        const double odd = (x[i] - x[(n - i) % n]) / 2.0;
        ASSERT_LE(std::fabs(y[i] - odd), 1.0) << i;
    }
}

TEST_F(NoiseFilter, LowersTheNoiseFloorAndKeepsTheTone) {
    const int32_t n = 2048, rate = 44100;
    BlockCarrBuffClass noise = dspa::Carrier(dspa::Noise(static_cast<size_t>(rate) * 2, 1500, 31));
    // The profile comes from two seconds of noise at amplitude 1500; the hiss added below has the
    // same amplitude with another seed.
    NoiseProfileMake(n, noise, 16, rate);

    const size_t len = static_cast<size_t>(rate) * 2;
    const auto tone = dspa::Tone(len, 440, rate, 8000);
    const auto hiss = dspa::Noise(len, 1500, 32);
    std::vector<int16_t> x(len);
    // 8000 + 1500 stays well inside int16, so the mix never wraps.
    for (size_t i = 0; i < len; ++i) x[i] = static_cast<int16_t>(tone[i] + hiss[i]);
    BlockCarrBuffClass src = dspa::Carrier(x), out;
    NoiseFilterApply(src, out, 1.0f);
    const auto y = dspa::Samples(out);

    // Away from the fades: fit the 440 Hz tone, and measure what is left beside it.
    auto measure = [&](const std::vector<int16_t>& s, double& amplitude, double& residual) {
        // The span skips the first block and the last two, keeping the measurement away from the
        // fades.
        const size_t from = n, to = len - 2 * n;
        double c = 0, d = 0;
        for (size_t i = from; i < to; ++i) {
            const double ph = 2 * M_PI * 440 * static_cast<double>(i) / rate;
            c += s[i] * std::sin(ph);
            d += s[i] * std::cos(ph);
        }
        // Scaling the sine and cosine sums by 2 over the span length gives the fitted amplitudes,
        // and their hypot is the tone's level.
        c *= 2.0 / static_cast<double>(to - from);
        d *= 2.0 / static_cast<double>(to - from);
        amplitude = std::hypot(c, d);
        double e = 0;
        for (size_t i = from; i < to; ++i) {
            const double ph = 2 * M_PI * 440 * static_cast<double>(i) / rate;
            const double r = s[i] - c * std::sin(ph) - d * std::cos(ph);
            e += r * r;
        }
        // The residual is the RMS of what is left once the fitted tone is removed.
        residual = std::sqrt(e / static_cast<double>(to - from));
    };
    double a0, r0, a1, r1;
    measure(x, a0, r0);
    measure(y, a1, r1);
    // The filtered tone must stay within 5 % of its level in the input.
    EXPECT_NEAR(a1, a0, a0 * 0.05) << "the tone keeps its level";
    // Only the real parts are thresholded, so about a fifth of the noise goes.
    EXPECT_LT(r1, r0 * 0.85) << "the noise floor drops";
}
