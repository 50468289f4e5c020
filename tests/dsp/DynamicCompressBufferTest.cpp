/*
 * Tests the dynamic compressor: how a percentage becomes a sample level, and the whole routine
 * over a carrier against the window-by-window reference Dynamics. It also covers short, quiet,
 * silent and empty input, a single transient, progress writes, and splitting the work into pieces
 * of any size. The fixture's Run wraps samples in a carrier, calls DynamicCompressBuffer into an
 * empty output, and returns the output samples.
 */
#include "dsp/DynamicCompressBuffer.h"
#include "dsp/SampleRuns.h"
#include "platform/VbNum.h"
#include "tests/dsp/ReferenceRoutines.h"
#include "tests/dsp/RoutineTestKit.h"
#include <cmath>

using namespace zv;
using zvtest::MakeCarrier;
using zvtest::SamplesOf;

namespace {

class DynamicCompressTest : public zvtest::RoutineFixture {
protected:
    // The share is the part of the progress bar this call may fill; the progress test passes 0.5
    // and expects the last write to be exactly that.
    std::vector<int16_t> Run(const std::vector<int16_t>& in, int32_t rate, int32_t bits, float dur, int32_t target,
                             int32_t cut, float share = 1.0f) {
        auto src = MakeCarrier(in);
        std::unique_ptr<BlockCarrBuffClass> out;
        DynamicCompressBuffer(*src, rate, bits, dur, target, cut, out, share);
        EXPECT_EQ(SamplesOf(*src), in);   // the source is left as it was
        return SamplesOf(*out);
    }
};

using ref::Dynamics;

struct LevelCase {
    int32_t Percent, Bits, Level;
};

TEST_F(DynamicCompressTest, LevelsOfTheWorkedValues) {
    // Worked: 10 % of 12288 is 1228.8, giving 1229; 200 % gives 24575 rather than 24576; at 8 bits
    // 100 % is 48, so 1 % rounds to 0.
    const LevelCase table[] = {
        {100, 16, 12288}, {10, 16, 1229}, {200, 16, 24575}, {3, 16, 369},
        {3, 8, 1},        {100, 8, 48},   {1, 8, 0},        {0, 16, 0},
    };
    for (const auto& c : table)
        EXPECT_EQ(DynamicLevel(c.Percent, c.Bits), c.Level) << c.Percent << "% at " << c.Bits << " bits";
}

TEST_F(DynamicCompressTest, MatchesTheWindowByWindowDescription) {
    struct Case {
        int32_t Rate, Bits;
        float Dur;
        int32_t Target, Cut;
        size_t N;
        int Lo, Hi;
    };
    const Case cases[] = {
        {1000, 16, 0.1f, 100, 3, 3000, -4000, 4000},      // even window, gain up
        {1030, 16, 0.1f, 50, 0, 2500, -30000, 30000},     // odd window (103: H 52, D 51), gain down
        {44100, 16, 0.1f, 200, 10, 20000, -2000, 2000},   // clipping at 200 %
        {1000, 8, 0.2f, 150, 1, 2000, -128, 127},         // 8-bit limits
        {1000, 16, 0.3f, 100, 3, 120, -3000, 3000},       // shorter than the window
    };
    unsigned seed = 1;
    for (const auto& c : cases) {
        // The seed rises per case, so each case compresses different noise.
        const auto x = zvtest::NoiseSamples(c.N, c.Lo, c.Hi, seed++);
        // The window length is duration times rate rounded by CLng; for the second case 0.1 * 1030
        // gives the 103 its comment splits.
        const int32_t w = CLng(static_cast<double>(c.Dur) * c.Rate);
        EXPECT_EQ(Run(x, c.Rate, c.Bits, c.Dur, c.Target, c.Cut),
                  Dynamics(x, w, DynamicLevel(c.Target, c.Bits), DynamicLevel(c.Cut, c.Bits), c.Bits))
            << "rate " << c.Rate << " bits " << c.Bits;
    }
}

TEST_F(DynamicCompressTest, SelectionShorterThanTheWindowGetsOneGain) {
    // Mean magnitude 6144 with target 12288: every sample doubles.
    const std::vector<int16_t> x = {6144, -6144, 6000, -6288, 6144};
    // The five magnitudes sum to 30720, so the single window over all five samples has mean 6144
    // and the gain is 12288 / 6144 = 2.
    EXPECT_EQ(Run(x, 1000, 16, 0.1f, 100, 3), (std::vector<int16_t>{12288, -12288, 12000, -12576, 12288}));
}

TEST_F(DynamicCompressTest, QuietWindowsAndZeroLevelsPassUnchanged) {
    // Below the cut-off (369): unchanged.
    const std::vector<int16_t> quiet = {100, -200, 300, -100, 50, 0, 10};
    // The mean magnitude here is 760 / 7, about 109, well under the level 369 of a 3 % cut-off.
    EXPECT_EQ(Run(quiet, 1000, 16, 0.1f, 100, 3), quiet);
    // Silence with cut-off 0: the level 0 would make the gain infinite; it stays silence.
    const std::vector<int16_t> silence(500, 0);
    EXPECT_EQ(Run(silence, 1000, 16, 0.1f, 100, 0), silence);
    // A target of 0 silences every window at or above the cut-off, and only those.
    const std::vector<int16_t> loud = {6144, -6144, 6000};
    EXPECT_EQ(Run(loud, 1000, 16, 0.1f, 0, 3), (std::vector<int16_t>{0, 0, 0}));
    EXPECT_EQ(Run(quiet, 1000, 16, 0.1f, 0, 3), quiet);
}

TEST_F(DynamicCompressTest, TransientLowersTheGainOfTheWindowsThatHoldIt) {
    // W = 100, H = 50, D = 50; a spike at t = 500 reaches outputs 450..549.
    std::vector<int16_t> x(1000);
    // Alternating plus and minus 1000 gives every window without the spike a mean magnitude of
    // 1000, hence a gain of 12288 / 1000.
    for (size_t i = 0; i < x.size(); ++i) x[i] = (i % 2) ? 1000 : -1000;
    x[499] = 30000;
    const auto y = Run(x, 1000, 16, 0.1f, 100, 3);
    // Outputs are numbered from 1, so output 449 is y[448]; windows that miss the spike turn 1000
    // into exactly 12288.
    EXPECT_EQ(std::abs(y[448]), 12288);   // output 449
    EXPECT_EQ(std::abs(y[549]), 12288);   // output 550
    const float g = static_cast<float>(12288.0 / 1290);   // (99 * 1000 + 30000) / 100 = 1290
    for (int i = 450; i <= 549; ++i) {
        if (i == 500) continue;
        // The float gain is widened to double, multiplied by 1000 and rounded half to even, as the
        // routine is expected to do.
        ASSERT_EQ(std::abs(y[i - 1]), static_cast<int>(RoundHalfEven(static_cast<double>(g) * 1000))) << i;
    }
    // 30000 times a gain of about 9.5 is far past 32767, so the spike sits on the upper limit.
    EXPECT_EQ(y[499], 32767);   // the spike itself clips
}

TEST_F(DynamicCompressTest, EmptySourceGivesAnEmptyResult) {
    EXPECT_TRUE(Run({}, 44100, 16, 0.3f, 100, 3).empty());
}

TEST_F(DynamicCompressTest, ProgressAtTheSectionEndsAndEvery100000) {
    // W = 1000 (H 500, D 500), N = 250000.
    Ui.Bar.Value = 0.0f;
    Run(std::vector<int16_t>(250000, 1000), 10000, 16, 0.1f, 100, 3, 0.5f);
    // Each write is the share times the position reached over N: the first section end at 500, the
    // marks at 100000 and 200000, the start of the last 500 at 249500, and finally the whole
    // share.
    const std::vector<float> expected = {0.5f * 500 / 250000, 0.5f * 100000 / 250000, 0.5f * 200000 / 250000,
                                         0.5f * 249500 / 250000, 0.5f};
    ASSERT_EQ(Ui.Bar.Writes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_FLOAT_EQ(Ui.Bar.Writes[i], expected[i]);
    // The routine leaves the bar hidden when it ends.
    EXPECT_FALSE(Ui.Bar.Visible);
}

TEST_F(DynamicCompressTest, PiecesOfAnySizeGiveTheDescribedLoop) {
    const auto x = zvtest::NoiseSamples(5000, -20000, 20000, 77);
    // Reference for a window of 300 samples with the 100 % target level and the 3 % cut-off level
    // at 16 bits.
    const auto expect = Dynamics(x, 300, DynamicLevel(100, 16), DynamicLevel(3, 16), 16);
    // Pieces of 1, one below, equal to and one above the window, and the whole input probe every
    // kind of piece boundary.
    for (int32_t piece : {1, 299, 300, 301, 5000})
        EXPECT_EQ(DynamicCompressSamples(x, 300, DynamicLevel(100, 16), DynamicLevel(3, 16), 16, piece), expect) << piece;
}

} // namespace
