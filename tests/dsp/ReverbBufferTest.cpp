/*
 * Tests the reverb. ReverbTapsMake turns rate, duration and density into a tap table, and
 * ReverbBuffer filters a carrier with such a table into a new buffer. Tap positions come from
 * random draws, so the fixture's ScriptedRandom hands out fixed values, and a second
 * ScriptedRandom with the same script rebuilds the table for ref::Reverb. From the worked values,
 * spacing s is rate / (2 * density) rounded half to even, and length is rate * duration. The tap
 * count is length / s rounded, and tap k lies at round(s * draw + s * k - 1).
 */
#include "dsp/ReverbBuffer.h"
#include "dsp/SampleRuns.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include "tests/dsp/ReferenceRoutines.h"
#include "tests/dsp/RoutineTestKit.h"
#include <cmath>

using namespace zv;
using zvtest::MakeCarrier;
using zvtest::SamplesOf;

namespace {

class ReverbTest : public zvtest::RoutineFixture {
protected:
    // Runs the filter on a fresh carrier, checks that the source is left as it was, and returns
    // the output samples; share scales how far the call moves the bar.
    std::vector<int16_t> Run(const std::vector<int16_t>& in, int32_t rate, int32_t bits, float dur, int32_t dens,
                             float share = 1.0f) {
        auto src = MakeCarrier(in);
        std::unique_ptr<BlockCarrBuffClass> out;
        ReverbBuffer(*src, rate, bits, dur, dens, out, share);
        EXPECT_EQ(SamplesOf(*src), in);
        return SamplesOf(*out);
    }
};

using ref::Reverb;

TEST_F(ReverbTest, TapTablesOfTheWorkedValues) {
    zvtest::ScriptedRandom r({0.0f});
    const ReverbTaps d = ReverbTapsMake(44100, 0.3f, 30, r);
    // 44100 / 60 = 735 and 0.3 * 44100 = 13230, so 13230 / 735 = 18 taps with one draw each.
    EXPECT_EQ(d.Spacing, 735);
    EXPECT_EQ(d.Length, 13230);
    ASSERT_EQ(d.Count(), 18);
    const float first[] = {0.099619f, 0.098481f, 0.096593f};
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(d.Gain[k], first[k - 1], 1e-6);
    EXPECT_NEAR(d.Gain[16], 0.017365f, 1e-6);
    EXPECT_NEAR(d.Gain[17], 0.008716f, 1e-6);
    // The last tap's gain is zero.
    EXPECT_EQ(d.Gain[18], 0.0f);
    EXPECT_EQ(r.Draws, 18);
    // A draw of 0 puts tap k at s * k - 1.
    for (int k = 1; k <= 18; ++k) EXPECT_EQ(d.Offset[k], 735 * k - 1);

    const ReverbTaps full = ReverbTapsMake(44100, 2.0f, 100, r);
    EXPECT_EQ(full.Spacing, 220);   // 220.5 to even
    EXPECT_EQ(full.Length, 88200);
    // 88200 / 220 is about 400.9, giving 401 taps.
    EXPECT_EQ(full.Count(), 401);

    const ReverbTaps one = ReverbTapsMake(44100, 0.005f, 100, r);
    // 0.005 s is 220 samples and the spacing is 220, so there is one tap.
    ASSERT_EQ(one.Count(), 1);
    EXPECT_EQ(one.Gain[1], 0.0f);
}

TEST_F(ReverbTest, DensityIsHeldWithinOneToHundredPercent) {
    zvtest::ScriptedRandom r;
    // Densities of 0 and -5 act as 1, and 150 acts as 100.
    EXPECT_EQ(ReverbTapsMake(44100, 1.0f, 0, r).Spacing, 22050);    // factor 0.01
    EXPECT_EQ(ReverbTapsMake(44100, 1.0f, -5, r).Spacing, 22050);
    EXPECT_EQ(ReverbTapsMake(44100, 1.0f, 150, r).Spacing, 220);    // factor 1.0
}

TEST_F(ReverbTest, TapOffsetsLieInsideTheirInterval) {
    zvtest::ScriptedRandom r({0.999999f, 0.5f, 0.25f});
    const ReverbTaps t = ReverbTapsMake(1000, 0.05f, 100, r);   // s = 5, M = 50, T = 10
    ASSERT_EQ(t.Count(), 10);
    EXPECT_EQ(t.Offset[1], 9);    // 4.999995 + 4 rounds to 9 = 5 * 1 + 5 - 1
    EXPECT_EQ(t.Offset[2], 12);   // 2.5 + 9 = 11.5 rounds to 12
    EXPECT_EQ(t.Offset[3], 15);   // 1.25 + 14
}

TEST_F(ReverbTest, FilterMatchesTheTapByTapSum) {
    struct Case {
        int32_t Rate, Bits;
        float Dur;
        int32_t Dens;
        size_t N;
        int Lo, Hi;
    };
    const Case cases[] = {
        {8000, 16, 0.3f, 30, 30000, -30000, 30000},   // clips now and then
        {8000, 8, 0.2f, 100, 9000, -128, 127},        // 8-bit limits
        {44100, 16, 0.3f, 30, 5000, -10000, 10000},   // shorter than the last tap
        {11025, 16, 2.0f, 100, 70000, -20000, 20000}, // 401 taps, several runs
    };
    for (const auto& c : cases) {
        // The fixture's Rng feeds ReverbBuffer; the same script below rebuilds the identical table
        // for the reference.
        Rng.Values = {0.1f, 0.7f, 0.35f, 0.9f, 0.0f, 0.5f};
        const auto x = zvtest::NoiseSamples(c.N, c.Lo, c.Hi, 3);
        const auto y = Run(x, c.Rate, c.Bits, c.Dur, c.Dens);
        zvtest::ScriptedRandom same({0.1f, 0.7f, 0.35f, 0.9f, 0.0f, 0.5f});
        EXPECT_EQ(y, Reverb(x, ReverbTapsMake(c.Rate, c.Dur, c.Dens, same), c.Bits)) << "rate " << c.Rate;
    }
}

TEST_F(ReverbTest, ReseedsFromTheClockAtEveryCall) {
    Run({1, 2, 3}, 44100, 16, 0.3f, 30);
    Run({1, 2, 3}, 44100, 16, 0.3f, 30);
    // Each call seeds once.
    EXPECT_EQ(Rng.Seeds.size(), 2u);
}

TEST_F(ReverbTest, NoTapsGiveTheInputBackInNewBlocks) {
    // 0.005 s at 30 %: s = 735, M = 220, T = 0.
    const std::vector<int16_t> x = {5, -7, 9, 32767, -32768};
    auto src = MakeCarrier(x);
    std::unique_ptr<BlockCarrBuffClass> out;
    ReverbBuffer(*src, 44100, 16, 0.005f, 30, out, 1.0f);
    EXPECT_EQ(SamplesOf(*out), x);
    // Writing into the output must not reach the source, because the copy has blocks of its own.
    out->WaveLR(1, 99);
    EXPECT_EQ(src->WaveLR(1), 5);
}

TEST_F(ReverbTest, SingleTapWithGainZeroLeavesTheInput) {
    const auto x = zvtest::NoiseSamples(500, -32768, 32767, 9);
    // 0.005 s at 100 % gives one tap of gain zero, so the samples pass through unchanged.
    EXPECT_EQ(Run(x, 44100, 16, 0.005f, 100), x);
}

TEST_F(ReverbTest, FirstSamplesBeforeTheFirstTapAreCopied) {
    Rng.Values = {0.0f};   // taps at 4, 9, 14 ... (s = 5)
    const std::vector<int16_t> x = {1000, 2000, 3000, 4000, 5000, 6000};
    const auto y = Run(x, 1000, 16, 0.05f, 100);
    // Outputs before the first tap have nothing to add and are copied.
    EXPECT_EQ(std::vector<int16_t>(y.begin(), y.begin() + 4), std::vector<int16_t>(x.begin(), x.begin() + 4));
    EXPECT_NE(y[4], x[4]);   // output 5 hears x(1) through the first tap
    EXPECT_EQ(y.size(), x.size());
}

TEST_F(ReverbTest, ProgressAfterTheLeadingPartAndAtTheEnd) {
    Rng.Values = {0.0f};
    Ui.Bar.Value = 0.5f;
    Run(std::vector<int16_t>(250000, 100), 44100, 16, 0.3f, 30, 0.5f);   // last tap at 13229
    // Writes come after the leading part up to the last tap at 13229, then every 100000 samples,
    // then 1.0 at the end; each is 0.5 + 0.5 * position / 250000.
    const std::vector<float> expected = {0.5f + 0.5f * 13229 / 250000, 0.5f + 0.5f * 100000 / 250000,
                                         0.5f + 0.5f * 200000 / 250000, 1.0f};
    ASSERT_EQ(Ui.Bar.Writes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_FLOAT_EQ(Ui.Bar.Writes[i], expected[i]);
    // The bar is hidden when the call returns.
    EXPECT_FALSE(Ui.Bar.Visible);
}

TEST_F(ReverbTest, PiecesOfAnySizeGiveTheDescribedFilter) {
    zvtest::ScriptedRandom r({0.3f, 0.8f});
    const ReverbTaps t = ReverbTapsMake(8000, 0.1f, 50, r);
    const auto x = zvtest::NoiseSamples(30000, -32768, 32767, 12);
    // Pieces from 1 sample up to the whole input must all give the reference.
    for (int32_t piece : {1, 399, 400, 4096, 30000}) EXPECT_EQ(ReverbSamples(x, t, 16, piece), Reverb(x, t, 16)) << piece;
}

} // namespace
