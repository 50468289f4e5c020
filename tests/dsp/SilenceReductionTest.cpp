/*
 * Tests the silence cutter. Samples below a threshold, set by a volume fraction and the bit depth,
 * are quiet; runs of them at least a duration long are shortened to a fixed length, shortened to a
 * bounded percentage, or removed. Layout builds inputs whose samples encode their own 1-based
 * positions, PositionsOf reads them back from the output, and Ranges spells out the expected kept
 * positions, so each case checks exactly which samples survive. Run feeds one channel through
 * SilenceDeleteRun. Later tests use a square-wave tone with noise silences, cut two channels
 * together, and watch the progress bar.
 */
#include "dsp/SilenceReduction.h"
#include "tests/dsp/RoutineTestKit.h"
#include <utility>

using namespace zv;
using zvtest::MakeCarrier;
using zvtest::SamplesOf;

namespace {

// Samples that name their own position: quiet ones (below the threshold 16384
// of a volume fraction of 0.5) hold i, loud ones 20000 + i.
struct Segment {
    int32_t Length;
    bool Quiet;
};
// Position i starts at 1, so a quiet sample is never 0. Loud values stay within int16_t for
// positions up to 12767, which covers every layout here.
std::vector<int16_t> Layout(const std::vector<Segment>& segs) {
    std::vector<int16_t> v;
    for (const auto& s : segs)
        for (int32_t j = 0; j < s.Length; ++j) {
            const int32_t i = static_cast<int32_t>(v.size()) + 1;
            v.push_back(static_cast<int16_t>(s.Quiet ? i : 20000 + i));
        }
    return v;
}
std::vector<int32_t> PositionsOf(const std::vector<int16_t>& v) {
    std::vector<int32_t> p;
    // Quiet positions here stay below 20000, so any larger value is loud; for example, 21005 maps
    // back to position 1005.
    for (int16_t x : v) p.push_back(x >= 20000 ? x - 20000 : x);
    return p;
}
// Each pair is inclusive, so {{1, 3}, {7, 8}} gives 1, 2, 3, 7, 8.
std::vector<int32_t> Ranges(const std::vector<std::pair<int32_t, int32_t>>& r) {
    std::vector<int32_t> p;
    for (auto [a, b] : r)
        for (int32_t i = a; i <= b; ++i) p.push_back(i);
    return p;
}

// Kind 1 keeps Fixed seconds of each long silence. Kind 2 keeps the fraction Percent of it, held
// between Min and Max seconds, as the cases below show.
struct Style {
    int32_t Kind = 1;
    double Fixed = 0, Percent = 0, Min = 0, Max = 100;
};

class SilenceTest : public zvtest::RoutineFixture {
protected:
    std::vector<int16_t> Run(const std::vector<int16_t>& in, int32_t rate, double volume, double duration,
                             const Style& s, int32_t bits = 16) {
        auto src = MakeCarrier(in);
        std::unique_ptr<BlockCarrBuffClass> out;
        SilenceDeleteRun(*src, bits, rate, volume, duration, s.Kind, s.Fixed, s.Percent, s.Min, s.Max, out, 1.0f);
        // The source carrier must come back unchanged; only out holds the result.
        EXPECT_EQ(SamplesOf(*src), in);
        return SamplesOf(*out);
    }
};

TEST_F(SilenceTest, WorkedCutsOfBothStyles) {
    // 1000 Hz, 0.1 s threshold (D = 100), a quiet run at 1001..1250.
    const auto x = Layout({{1000, false}, {250, true}, {750, false}});
    // Fixed 0.02 s is 20 samples, kept as 10 at each end of the 250-sample run: 1001..1010 and
    // 1241..1250.
    EXPECT_EQ(PositionsOf(Run(x, 1000, 0.5, 0.1, {1, 0.02})), Ranges({{1, 1010}, {1241, 2000}}));
    // 30 % of 250 is 75 samples, split as 38 at the front (1001..1038) and 37 at the back
    // (1214..1250).
    EXPECT_EQ(PositionsOf(Run(x, 1000, 0.5, 0.1, {2, 0, 0.3, 0, 100})), Ranges({{1, 1038}, {1214, 2000}}));
}

TEST_F(SilenceTest, EdgeCasesOfTheScan) {
    struct Case {
        const char* Name;
        std::vector<Segment> Segs;
        Style S;
        std::vector<std::pair<int32_t, int32_t>> Kept;
    };
    // D is 100 samples, and a fixed 0.2 s (200 samples) longer than a 150-sample run leaves that
    // run whole. Where 10 % of a 400-sample run would keep 40, the minimum keeps 100; where 30 %
    // of 1000 would keep 300, the maximum keeps 200. A 251-sample run at 30 % (75.3) keeps 38 +
    // 38. Style 3 removes the run whatever Fixed holds.
    const Case cases[] = {
        {"one short of the threshold stays", {{50, false}, {99, true}, {50, false}}, {1, 0}, {{1, 199}}},
        {"exactly the threshold is removed", {{50, false}, {100, true}, {50, false}}, {1, 0}, {{1, 50}, {151, 200}}},
        {"quiet start keeps its first part", {{300, true}, {50, false}}, {1, 0.02}, {{1, 10}, {291, 350}}},
        {"quiet end is cut after the scan", {{50, false}, {300, true}}, {1, 0.02}, {{1, 60}, {341, 350}}},
        {"never lengthened", {{10, false}, {150, true}, {10, false}}, {1, 0.2}, {{1, 170}}},
        {"minimum above the percentage", {{50, false}, {400, true}, {10, false}}, {2, 0, 0.1, 0.1, 100},
         {{1, 100}, {401, 460}}},
        {"maximum below the percentage", {{50, false}, {1000, true}, {50, false}}, {2, 0, 0.3, 0, 0.2},
         {{1, 150}, {951, 1100}}},
        {"odd run and odd kept length give one more", {{50, false}, {251, true}, {50, false}}, {2, 0, 0.3, 0, 100},
         {{1, 88}, {264, 351}}},
        {"unknown style removes silences", {{50, false}, {120, true}, {50, false}}, {3, 0.05}, {{1, 50}, {171, 220}}},
        {"two silences cut alike", {{20, false}, {200, true}, {20, false}, {200, true}, {20, false}}, {1, 0.01},
         {{1, 25}, {216, 245}, {436, 460}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PositionsOf(Run(Layout(c.Segs), 1000, 0.5, 0.1, c.S)), Ranges(c.Kept)) << c.Name;
}

TEST_F(SilenceTest, WhollySilentInputBecomesOneSilentSample) {
    // All 500 samples of 3 are quiet and the run is at least D long, so all are cut. The output is
    // then one 0 rather than nothing, as it is for empty input.
    EXPECT_EQ(Run(std::vector<int16_t>(500, 3), 1000, 0.5, 0.1, {1, 0}), (std::vector<int16_t>{0}));
    EXPECT_EQ(Run({}, 1000, 0.5, 0.1, {1, 0}), (std::vector<int16_t>{0}));
}

TEST_F(SilenceTest, VolumeZeroFindsNothingQuiet) {
    std::vector<int16_t> x(3000, 0);
    x[1500] = 5;
    // At volume 0 not even zeros count as quiet, so the input comes back whole.
    EXPECT_EQ(Run(x, 1000, 0.0, 0.1, {1, 0}), x);
}

TEST_F(SilenceTest, ThresholdFollowsTheBitDepth) {
    // The same 1 % gives a threshold of 1 at 8 bits and 328 at 16.
    EXPECT_EQ(SilenceSettings::Make(8, 1000, 0.01, 0.1, 1, 0, 0, 0, 0).Threshold, 1);
    EXPECT_EQ(SilenceSettings::Make(16, 1000, 0.01, 0.1, 1, 0, 0, 0, 0).Threshold, 328);
    // 8-bit: only zeros are quiet at 1 %, so a run of 1s is sound.
    std::vector<int16_t> x(300, 1);
    std::fill(x.begin() + 100, x.begin() + 250, int16_t{0});
    // The 150 zeros at 100..249 form a run of at least D = 100, and Fixed 0 removes them, leaving
    // the 150 ones.
    const auto y = Run(x, 1000, 0.01, 0.1, {1, 0}, 8);
    EXPECT_EQ(y, std::vector<int16_t>(150, 1));
}

// A tone of a square wave (never quiet) with silences of low noise between.
std::vector<int16_t> ToneAndSilence(const std::vector<Segment>& segs, unsigned seed) {
    std::vector<int16_t> v;
    // Noise is indexed by the overall position, so the total length must stay under 1000000. Its
    // range of ±300 is below the 1 % threshold of 328.
    const auto noise = zvtest::NoiseSamples(1000000, -300, 300, seed);
    for (const auto& s : segs)
        for (int32_t j = 0; j < s.Length; ++j)
            v.push_back(s.Quiet ? noise[v.size()] : static_cast<int16_t>((j / 10) % 2 ? 8000 : -8000));
    return v;
}

TEST_F(SilenceTest, ToneAndSilenceFixtureShrinksToTheStatedLengths) {
    // 8000 Hz, threshold 1 % (328) and 0.1 s (800 samples): 2 s and 0.5 s silences
    // are cut, the 0.05 s gap stays.
    const std::vector<Segment> segs = {{8000, false}, {16000, true}, {8000, false},
                                       {400, true},   {8000, false}, {4000, true}};
    const auto x = ToneAndSilence(segs, 4);
    // Fixed 0.2 s is 1600 samples, so the 16000- and 4000-sample silences shrink to 1600 each. The
    // 400-sample gap is shorter than 800 and stays.
    const auto fixed = Run(x, 8000, 0.01, 0.1, {1, 0.2});
    EXPECT_EQ(fixed.size(), 8000u + 1600 + 8000 + 400 + 8000 + 1600);
    EXPECT_TRUE(std::equal(x.begin(), x.begin() + 8800, fixed.begin()));   // tone and the silence's first 800
    EXPECT_TRUE(std::equal(x.end() - 800, x.end(), fixed.end() - 800));   // the last silence's end

    const auto percent = Run(x, 8000, 0.01, 0.1, {2, 0, 0.3, 0.1, 1.0});
    // 30 % gives 4800 of 16000 and 1200 of 4000, both between the 0.1 s (800) minimum and the 1.0
    // s (8000) maximum.
    EXPECT_EQ(percent.size(), 8000u + 4800 + 8000 + 400 + 8000 + 1200);
}

TEST_F(SilenceTest, BalanceCutsBothChannelsWhereBothAreQuiet) {
    const std::vector<Segment> segs = {{8000, false}, {16000, true}, {8000, false},
                                       {400, true},   {8000, false}, {4000, true}};
    const auto left = ToneAndSilence(segs, 4);
    auto right = ToneAndSilence(segs, 5);
    // A burst on the right alone in the middle of the long silence splits it in two.
    for (int32_t i = 15000; i < 15800; ++i) right[i] = 9000;
    auto l = MakeCarrier(left), r = MakeCarrier(right);
    std::unique_ptr<BlockCarrBuffClass> outL, outR;
    SilenceBalanceRun(*l, *r, 16, 8000, 0.01, 0.1, 1, 0.2, 0, 0, 100, outL, outR, 1.0f);
    // The burst at 15000..15799 leaves runs quiet in both channels of 7000 (8000..14999) and 8200
    // (15800..23999). Each shrinks to 1600, with the 800-sample burst kept between them.
    const size_t expected = 8000 + 1600 + 800 + 1600 + 8000 + 400 + 8000 + 1600;
    EXPECT_EQ(outL->WaveINos, static_cast<int32_t>(expected));
    EXPECT_EQ(outR->WaveINos, static_cast<int32_t>(expected));
    // The burst positions stay in both channels: the left keeps its own noise there.
    const auto yl = SamplesOf(*outL), yr = SamplesOf(*outR);
    // The burst lands at 8000 + 1600 = 9600 in each output.
    EXPECT_TRUE(std::equal(left.begin() + 15000, left.begin() + 15800, yl.begin() + 9600));
    EXPECT_TRUE(std::equal(right.begin() + 15000, right.begin() + 15800, yr.begin() + 9600));
}

TEST_F(SilenceTest, BarIsShownOnlyWhenHiddenAndNotMovedToTheEnd) {
    // 250000 samples in all; Fixed 0 removes the 50000-sample silence, leaving 200000.
    const auto x = ToneAndSilence({{100000, false}, {50000, true}, {100000, false}}, 6);
    Ui.Bar.Visible = false;
    Ui.Bar.Value = 0.0f;
    auto src = MakeCarrier(x);
    std::unique_ptr<BlockCarrBuffClass> out;
    SilenceDeleteRun(*src, 16, 8000, 0.01, 0.1, 1, 0, 0, 0, 100, out, 0.5f);
    EXPECT_FALSE(Ui.Bar.Visible);
    // With share 0.5 the bar is written after 100000 and 200000 input samples, giving 0.2 and 0.4,
    // and not at the end. A bar hidden before the run is hidden after it.
    ASSERT_EQ(Ui.Bar.Writes.size(), 2u);
    EXPECT_FLOAT_EQ(Ui.Bar.Writes[0], 0.5f * 100000 / 250000);
    EXPECT_FLOAT_EQ(Ui.Bar.Writes[1], 0.5f * 200000 / 250000);
    EXPECT_EQ(out->WaveINos, 200000);

    // A bar already visible stays visible.
    Ui.Bar.Visible = true;
    SilenceDeleteRun(*src, 16, 8000, 0.01, 0.1, 1, 0, 0, 0, 100, out, 0.5f);
    EXPECT_TRUE(Ui.Bar.Visible);
}

} // namespace
