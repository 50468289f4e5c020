/*
 * Tests the echo routine. It covers building the delay and gain table from the parameters and a
 * scripted random source, the band levels taken from the HiFi percentage, and how the generator is
 * seeded. It compares the full EchoBuffer output with the reference EchoMix for plain and filtered
 * echoes, and checks empty input, zero delays, lengths past 32 bits and progress. It also tests
 * EchoAddDry, which adds the dry audio under the echoes. Params fills an EchoParamsType in one
 * call, and the fixture's Run wraps samples in a carrier and returns EchoBuffer's output.
 */
#include "dsp/EchoBuffer.h"
#include "dsp/FilterBands.h"
#include "dsp/SampleRuns.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include "tests/dsp/ReferenceRoutines.h"
#include "tests/dsp/RoutineTestKit.h"

using namespace zv;
using zvtest::MakeCarrier;
using zvtest::SamplesOf;

namespace {

EchoParamsType Params(float first, float next, int32_t repeats, int32_t volume, int32_t variation, int32_t hifi) {
    EchoParamsType p;
    p.FirstDelay = first;
    p.NextDelay = next;
    p.Repeats = repeats;
    p.VolumePercent = volume;
    p.DelayVariation = variation;
    p.HiFiPercent = hifi;
    return p;
}

class EchoTest : public zvtest::RoutineFixture {
protected:
    std::vector<int16_t> Run(const std::vector<int16_t>& in, int32_t rate, int32_t bits, const EchoParamsType& p,
                             float share = 1.0f) {
        auto src = MakeCarrier(in);
        std::unique_ptr<BlockCarrBuffClass> out;
        EchoBuffer(*src, rate, bits, p, out, share);
        EXPECT_EQ(SamplesOf(*src), in);
        return SamplesOf(*out);
    }
};

using ref::EchoMix;

TEST_F(EchoTest, DelaysWithoutVariationAreRegularlySpaced) {
    zvtest::ScriptedRandom r;
    const EchoTable t = EchoTableMake(Params(0.08f, 0.06f, 5, 80, 0, 100), 1000, r);
    // Worked at 1000 Hz: the first echo is 0.08 s = 80 samples, and each later one adds 0.06 s =
    // 60, giving 140, 200, 260 and 320; entry 0 is the dry position with delay 0.
    EXPECT_EQ(t.Delay, (std::vector<int32_t>{0, 80, 140, 200, 260, 320}));
    EXPECT_EQ(t.MaxDelay, 320);
    EXPECT_EQ(r.Draws, 8);   // two numbers for every echo after the first
    // Without variation each gain is the 80 % volume raised to the echo's number, 0.8^k.
    const float gains[] = {0.8f, 0.64f, 0.512f, 0.4096f, 0.32768f};
    for (int k = 1; k <= 5; ++k) EXPECT_NEAR(t.Gain[k], gains[k - 1], 1e-6) << k;

    // At 44100 Hz each delay is rounded from its own exact time.
    const EchoTable cd = EchoTableMake(Params(0.08f, 0.06f, 3, 80, 0, 100), 44100, r);
    // Worked: 0.08, 0.14 and 0.20 s at 44100 Hz give 3528, 6174 and 8820.
    EXPECT_EQ(cd.Delay, (std::vector<int32_t>{0, 3528, 6174, 8820}));
}

TEST_F(EchoTest, SingleEchoDrawsNothing) {
    zvtest::ScriptedRandom r;
    const EchoTable t = EchoTableMake(Params(0.25f, 0.06f, 1, 50, 100, 100), 8000, r);
    // With one repeat there is no later echo, so no number is drawn, even at variation 100.
    EXPECT_EQ(r.Draws, 0);
    // 0.25 s at 8000 Hz is 2000 samples.
    EXPECT_EQ(t.Delay, (std::vector<int32_t>{0, 2000}));
    EXPECT_FLOAT_EQ(t.Gain[1], 0.5f);
}

TEST_F(EchoTest, VariationMovesEachEchoAroundItsRegularPlace) {
    // r1 above one half moves later, below earlier, exactly one half not at all.
    zvtest::ScriptedRandom r({0.75f, 0.5f, 0.25f, 0.5f, 0.5f, 0.9f});
    const EchoTable t = EchoTableMake(Params(0.08f, 0.06f, 4, 80, 10, 100), 1000, r);
    // Worked: the regular places 140, 200 and 260 become 143, 197 and 260 for the draw pairs
    // (0.75, 0.5), (0.25, 0.5) and (0.5, 0.9); the first echo at 80 does not move.
    EXPECT_EQ(t.Delay, (std::vector<int32_t>{0, 80, 143, 197, 260}));
}

TEST_F(EchoTest, GainsDoubleUpToTheCapOfHundred) {
    zvtest::ScriptedRandom r;
    const EchoTable t = EchoTableMake(Params(0.01f, 0.01f, 9, 200, 0, 100), 1000, r);
    // At 200 % each gain is 2^k until it would pass 100, where it is held; entry 0 is the dry
    // position with gain 0.
    EXPECT_EQ(t.Gain, (std::vector<float>{0, 2, 4, 8, 16, 32, 64, 100, 100, 100}));
}

TEST_F(EchoTest, BandLevelsOfTheHiFiSetting) {
    struct Case {
        int32_t HiFi;
        std::vector<int32_t> Levels;
    };
    // HiFi 99 and 101 leave every band at 0, lower settings cut the upper bands more deeply, and
    // higher settings raise them.
    const Case table[] = {
        {1, {0, -12, -25, -50}}, {50, {0, -6, -12, -25}}, {99, {0, 0, 0, 0}},
        {101, {0, 0, 0, 0}},     {200, {0, 4, 8, 17}},    {160, {0, 2, 5, 10}},
    };
    for (const auto& c : table) {
        const LongList l = EchoBandLevels(c.HiFi);
        ASSERT_EQ(l.Count(), 4);
        EXPECT_EQ(std::vector<int32_t>(l.begin(), l.end()), c.Levels) << c.HiFi;
    }
}

TEST_F(EchoTest, RandomGeneratorIsSeededFromTheParameters) {
    Run({1, 2, 3}, 1000, 16, Params(0.01f, 0.06f, 2, 80, 10, 100));
    ASSERT_EQ(Rng.Seeds.size(), 1u);
    // The seed is the next delay plus the variation: 0.06 (widened from float) + 10.
    EXPECT_DOUBLE_EQ(Rng.Seeds[0], static_cast<double>(0.06f) + 10);
}

TEST_F(EchoTest, PlainEchoesMatchEchoByEchoMixing) {
    struct Case {
        int32_t Rate, Bits;
        EchoParamsType P;
        size_t N;
        int Lo, Hi;
    };
    const Case cases[] = {
        {8000, 16, Params(0.08f, 0.06f, 5, 80, 10, 100), 20000, -30000, 30000},
        {8000, 16, Params(0.01f, 0.005f, 12, 150, 50, 100), 9000, -20000, 20000},   // clips, overlapping echoes
        {8000, 8, Params(0.02f, 0.03f, 6, 120, 0, 100), 5000, -128, 127},
        {1000, 16, Params(5.0f, 40.0f, 3, 90, 0, 100), 70000, -9000, 9000},          // echoes far apart, many runs
    };
    for (const auto& c : cases) {
        // Rng.Values scripts the fixture's random source used by the routine, and the same four
        // values go to the reference table so both see identical delays.
        Rng.Values = {0.2f, 0.9f, 0.6f, 0.3f};
        const auto x = zvtest::NoiseSamples(c.N, c.Lo, c.Hi, 5);
        const auto y = Run(x, c.Rate, c.Bits, c.P);
        zvtest::ScriptedRandom same({0.2f, 0.9f, 0.6f, 0.3f});
        const EchoTable t = EchoTableMake(c.P, c.Rate, same);
        // Plain echoes repeat the unfiltered source, so EchoMix gets one copy of x for every table
        // entry.
        EXPECT_EQ(y, EchoMix(std::vector<std::vector<int16_t>>(static_cast<size_t>(t.Count()), x), t, c.N, c.Bits));
    }
}

TEST_F(EchoTest, FilteredEchoesAreTheSourceFilteredOnceMorePerEcho) {
    const auto x = zvtest::NoiseSamples(6000, -20000, 20000, 8);
    const EchoParamsType p = Params(0.05f, 0.04f, 3, 90, 0, 60);
    const auto y = Run(x, 8000, 16, p);

    zvtest::ScriptedRandom same;
    const EchoTable t = EchoTableMake(p, 8000, same);
    std::vector<std::vector<int16_t>> signals;
    auto prev = MakeCarrier(x);
    // Each pass filters the previous result with the 60 % band levels, so echo k is the source
    // filtered k times.
    for (int k = 1; k <= 3; ++k) {
        BlockCarrBuffClass next;
        FilterBands(*prev, 8000, 16, EchoBandLevels(60), next, 0.0f);
        signals.push_back(SamplesOf(next));
        *prev = std::move(next);
    }
    EXPECT_EQ(y, EchoMix(signals, t, x.size(), 16));
    EXPECT_FALSE(Ui.Bar.Visible);
    // With share 1 the bar ends at 1 and is hidden again.
    EXPECT_NEAR(Ui.Bar.Value, 1.0f, 1e-6);
}

TEST_F(EchoTest, EmptySourceGivesSilenceOfTheLargestDelay) {
    const auto y = Run({}, 1000, 16, Params(0.08f, 0.06f, 3, 80, 0, 100));
    // The delays are 80, 140 and 200 at 1000 Hz, so the empty source leaves only the 200 samples
    // of the largest delay, all silent.
    EXPECT_EQ(y, std::vector<int16_t>(200, 0));
}

TEST_F(EchoTest, DelayRoundingToZeroLandsOnTheSourcePositions) {
    const auto y = Run({1000, -1000, 3}, 1000, 16, Params(0.0004f, 0.06f, 1, 50, 0, 100));
    // 0.0004 s at 1000 Hz is 0.4 samples, which rounds to delay 0, so the single echo at gain 0.5
    // lands on the source's own three positions and the length stays 3.
    EXPECT_EQ(y, (std::vector<int16_t>{500, -500, 2}));   // 1.5 rounds to 2
}

TEST_F(EchoTest, LengthBeyond32BitsIsRefused) {
    zvtest::ScriptedRandom r;
    // 100 s at 100000000 Hz is 10^10 samples, beyond the 32-bit range, so building the table
    // throws.
    EXPECT_THROW(EchoTableMake(Params(100.0f, 1.0f, 1, 80, 0, 100), 100000000, r), VbError);
    // The delay fits (2147483600) but with 100 samples the result would not.
    auto src = MakeCarrier(std::vector<int16_t>(100, 1));
    std::unique_ptr<BlockCarrBuffClass> out;
    try {
        // 100 s at 21474836 Hz is 2147483600 samples; adding the 100 source samples passes
        // 2147483647.
        EchoBuffer(*src, 21474836, 16, Params(100.0f, 1.0f, 1, 80, 0, 100), out, 1.0f);
        FAIL() << "no error";
    } catch (const VbError& e) {
        EXPECT_EQ(e.Number, vbErrOverflow);
    }
}

TEST_F(EchoTest, ProgressEndsAtItsShareAndTheBarIsHidden) {
    // Starting at 0.5 with share 0.5, every write must fall between 0.5 and 1 and the last must be
    // 1.
    Ui.Bar.Value = 0.5f;
    Run(std::vector<int16_t>(250000, 100), 8000, 16, Params(0.08f, 0.06f, 2, 80, 0, 100), 0.5f);
    ASSERT_FALSE(Ui.Bar.Writes.empty());
    EXPECT_FLOAT_EQ(Ui.Bar.Writes.back(), 1.0f);
    for (float v : Ui.Bar.Writes) {
        EXPECT_GE(v, 0.5f);
        EXPECT_LE(v, 1.0f);
    }
    EXPECT_FALSE(Ui.Bar.Visible);
}

} // namespace

namespace {

// The unprocessed audio added under the echoes: position by position up to
// the dry length, clipped to the bits' limits (the low one one step further
// than the high one); an echo shorter than the dry audio is lengthened with
// silence, and beyond the dry audio the echo stays alone. Two channels of
// different lengths go each its own way.
TEST_F(EchoTest, AddDryAddsTheDryAudioClippedAndKeepsTheTail) {
    // Worked: 5000 + 30000 clips to 32767 and -35000 to -32768, 1 + 7 gives 8, and the echo's tail
    // 2, 3 stays; at 8 bits, 200 clips to 127 and -200 to -128.
    struct Case {
        int32_t bits;
        std::vector<int16_t> echo, dry, want;
    } cases[] = {
        {16, {5000, -5000, 1, 2, 3}, {30000, -30000, 7}, {32767, -32768, 8, 2, 3}},
        {16, {10}, {1, 2, 3}, {11, 2, 3}},
        {8, {100, -100, 5}, {100, -100}, {127, -128, 5}},
        {16, {}, {}, {}},
    };
    for (const Case& c : cases) {
        auto e = MakeCarrier(c.echo), d = MakeCarrier(c.dry);
        BlockCarrBuffClass* echo[1] = {e.get()};
        BlockCarrBuffClass* dry[1] = {d.get()};
        EchoAddDry(echo, dry, 1, c.bits);
        EXPECT_EQ(SamplesOf(*e), c.want) << c.bits << " bits, " << c.echo.size() << " echo samples";
        EXPECT_EQ(SamplesOf(*d), c.dry) << "the dry audio stays as it was";
    }
    // Left: three echo samples over two dry ones give 11, 12, 3. Right: one echo sample is
    // lengthened to the dry two, giving 21 and 20.
    auto l = MakeCarrier({1, 2, 3}), r = MakeCarrier({1}), dl = MakeCarrier({10, 10}), dr = MakeCarrier({20, 20});
    BlockCarrBuffClass* echo[2] = {l.get(), r.get()};
    BlockCarrBuffClass* dry[2] = {dl.get(), dr.get()};
    EchoAddDry(echo, dry, 2, 16);
    EXPECT_EQ(SamplesOf(*l), (std::vector<int16_t>{11, 12, 3}));
    EXPECT_EQ(SamplesOf(*r), (std::vector<int16_t>{21, 20}));
}

TEST_F(EchoTest, AddDryOverLongStereoAudioClipsEverySample) {
    // Two channels of one length, longer than a run, the dry audio ending
    // before the echoes do; loud enough that sums clip both ways.
    for (int32_t bits : {16, 8}) {
        const SampleLimits lim = LimitsForBits(bits);
        // Noise spans the whole range of the bits, so sums pass both limits.
        auto noise = [&](size_t count, unsigned seed) { return zvtest::NoiseSamples(count, lim.Lower, lim.Upper, seed); };
        // The echoes run 1000 samples past one run, and the dry audio ends 3 samples before the
        // first run does.
        const size_t n = SampleRunLength + 1000, under = SampleRunLength - 3;
        const auto el = noise(n, 1), er = noise(n, 2), dl = noise(under, 3), dr = noise(under, 4);
        auto l = MakeCarrier(el), r = MakeCarrier(er), cl = MakeCarrier(dl), cr = MakeCarrier(dr);
        BlockCarrBuffClass* echo[2] = {l.get(), r.get()};
        BlockCarrBuffClass* dry[2] = {cl.get(), cr.get()};
        EchoAddDry(echo, dry, 2, bits);
        auto want = [&](const std::vector<int16_t>& e, const std::vector<int16_t>& d) {
            std::vector<int16_t> w(e);
            // e[i] + d[i] is computed in int, so the sum is exact before it is clamped.
            for (size_t i = 0; i < d.size(); ++i) w[i] = static_cast<int16_t>(std::clamp(e[i] + d[i], lim.Lower, lim.Upper));
            return w;
        };
        EXPECT_EQ(SamplesOf(*l), want(el, dl)) << bits << " bits, left";
        EXPECT_EQ(SamplesOf(*r), want(er, dr)) << bits << " bits, right";
    }
}

} // namespace
