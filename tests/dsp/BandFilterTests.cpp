/*
 * Checks the band filter routines against reference computations, sample for sample. BandGain,
 * BandEdges and BandHalfWindow give the band layout. BandSplitter splits a signal into a
 * moving-window mean and its remainder. FilterBands sums gain-weighted bands into one carrier,
 * while EqualizeBuffer returns each band in its own carrier. FrequencyBandAnalysis measures band
 * levels for the display. The fixture tests share the dspa routine fixture, whose Ui.Bar records
 * progress writes, and BandEdgeCache is global state that the analysis reuses and one test resets.
 */
#include "dsp/FilterBands.h"
#include "dsp/FrequencyBandAnalysis.h"
#include "tests/dsp/DspaSupport.h"
#include "tests/dsp/ReferenceRoutines.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>

using namespace zv;

namespace {

// Shrinking the storage budget makes the 600000-sample source need two blocks, so the filter has
// to cross a block boundary.
class BandFilter : public dspa::RoutineFixture {
protected:
    BandFilter() { Budget = 4 * 1024 * 1024; }   // blocks of 524288 samples
};

// Copies the levels in order; the LongLists in these tests are read from index 1 (e8[1]..e8[8] for
// a count of 8).
LongList Levels(std::vector<int32_t> v) {
    LongList l;
    for (int32_t x : v) l.Add(x);
    return l;
}

using Reference = ref::Cascade;
// The reference exposes Sum and Bands, with Bands indexed 1..count like the carriers from
// EqualizeBuffer.
Reference Cascade(const std::vector<int16_t>& x, int32_t rate, int32_t bits, const std::vector<int32_t>& levels) {
    return ref::BandCascade(x, rate, bits, levels);
}

} // namespace

// Level 7 gives a gain of about 1.0018, which is why later tests use 7 as near-unity, while -50
// gives exactly zero.
TEST(BandLayout, GainsOfTheLevelTable) {
    const std::pair<int32_t, double> table[] = {
        {-50, 0.0},       {-40, 0.0784498}, {-30, 0.1838797}, {-20, 0.3255687}, {-10, 0.5159869}, {0, 0.7718929},
        {7, 1.0017668},   {10, 1.1158093},  {20, 1.5780041},  {30, 2.1991553},  {40, 3.0339308},  {50, 4.1557989}};
    for (auto [level, gain] : table) EXPECT_NEAR(BandGain(level), gain, 5e-7) << level;
    // This checks for an exact zero, not a near one, so a removed band adds nothing at all to the
    // sum.
    EXPECT_EQ(BandGain(-50), 0.0f);
}

TEST(BandLayout, EdgesRunGeometricallyInMultiplesOfFour) {
    const LongList e8 = BandEdges(8);
    ASSERT_EQ(e8.Count(), 8);
    EXPECT_EQ(std::vector<int32_t>(e8.begin(), e8.begin() + 7),
              (std::vector<int32_t>{20, 52, 140, 384, 1032, 2776, 7452}));
    // The top edge may land on either 20000 or 19996; both are accepted.
    EXPECT_TRUE(e8[8] == 20000 || e8[8] == 19996) << e8[8];
    const LongList e10 = BandEdges(10);
    EXPECT_EQ(e10[1], 20);
    EXPECT_EQ(e10[2], 40);
    EXPECT_EQ(e10[3], 92);
    // For every count, each edge must be a multiple of 4 and no smaller than the one before, and
    // the last edge must reach at least 19996.
    for (int32_t count : {2, 5, 10, 37, 100}) {
        const LongList e = BandEdges(count);
        for (int32_t i = 1; i <= count; ++i) {
            EXPECT_EQ(e[i] % 4, 0);
            if (i > 1) {
                EXPECT_GE(e[i], e[i - 1]);
            }
        }
        EXPECT_GE(e[count], 19996);
    }
}

// The expected values fit rate ÷ (2·edge) rounded half to even: 3000/(2·1000) = 1.5 → 2, and
// 44100/(2·20) = 1102.5 → 1102.
TEST(BandLayout, HalfWindowsRoundHalvesToEven) {
    struct Case { int32_t rate, edge, w; };
    const Case cases[] = {
        {8000, 20000, 0},   // 0.2
        {8000, 7452, 1},    // 0.537
        {1000, 1000, 0},    // 0.5 -> 0
        {3000, 1000, 2},    // 1.5 -> 2
        {44100, 20, 1102},  // 1102.5 -> 1102
        {44100, 20000, 1},
        {200000, 20, 5000},
    };
    for (const Case& c : cases) EXPECT_EQ(BandHalfWindow(c.rate, c.edge), c.w) << c.rate << "/" << c.edge;
}

TEST_F(BandFilter, MatchesTheCascadeComputedFromItsDefinition) {
    // Long enough to cross many runs and two storage blocks; full-scale noise
    // with a stretch of -32768 so that the clipping shows.
    auto x = dspa::Noise(600000, 32768, 77);
    std::fill(x.begin() + 300000, x.begin() + 300500, int16_t(-32768));
    // The levels mix a removed band (-50), the maximum (50), near-unity (7) and negative gains, so
    // every gain path is exercised.
    const std::vector<int32_t> levels{-50, 38, 25, 12, 0, -12, 50, 7};
    const Reference ref = Cascade(x, 8000, 16, levels);

    BlockCarrBuffClass src = dspa::Carrier(x), out;
    // The last argument is the share of the progress bar; the progress test shows how it scales
    // the writes.
    FilterBands(src, 8000, 16, Levels(levels), out, 1.0f);
    ASSERT_EQ(out.WaveINos, 600000);
    EXPECT_TRUE(dspa::Samples(out) == ref.Sum);

    std::vector<BlockCarrBuffClass> bands;
    // The final true runs EqualizeBuffer quietly. With 8 bands it returns 9 carriers, and only
    // indices 1..8 are compared.
    EqualizeBuffer(src, 8000, 16, 8, bands, 1.0f, true);
    ASSERT_EQ(bands.size(), 9u);
    for (int32_t b = 1; b <= 8; ++b) {
        ASSERT_EQ(bands[b].WaveINos, 600000);
        EXPECT_TRUE(dspa::Samples(bands[b]) == ref.Bands[b]) << "band " << b;
    }
    // At 8000 Hz the top band's half window is 0: it is skipped and stays silent.
    for (int16_t v : dspa::Samples(bands[8])) ASSERT_EQ(v, 0);
    // Filtering must read the source without modifying it.
    EXPECT_TRUE(dspa::Samples(src) == x) << "the source is left as it was";
}

TEST_F(BandFilter, WideWindowsAtTheHighestRateMatchToo) {
    // At 200000 Hz the lowest half window is 5000 samples.
    const auto x = dspa::Noise(150000, 20000, 78);
    // With six bands at 200000 Hz, the widest window spans 10000 samples around each position.
    const std::vector<int32_t> levels{50, -10, 7, 30, -50, 7};
    const Reference ref = Cascade(x, 200000, 16, levels);
    BlockCarrBuffClass src = dspa::Carrier(x), out;
    FilterBands(src, 200000, 16, Levels(levels), out, 1.0f);
    EXPECT_TRUE(dspa::Samples(out) == ref.Sum);
}

// BandSplitter(37, 1000) takes the half window and the total length. Piece sizes below, at and
// above 37 prove that Push carries its window state across calls and appends to the same Output.
TEST(BandSplitterStream, PiecesOfAnySizeGiveTheSameSplit) {
    const auto s = dspa::Noise(1000, 30000, 3);
    const std::vector<int32_t> x(s.begin(), s.end());
    BandSplitter::Output whole;
    BandSplitter(37, 1000).Push(x.data(), 1000, whole);
    ASSERT_EQ(whole.Low.size(), 1000u);
    for (int piece : {1, 7, 36, 37, 38, 999}) {
        BandSplitter split(37, 1000);
        BandSplitter::Output part;
        for (int p = 0; p < 1000; p += piece) split.Push(x.data() + p, std::min(piece, 1000 - p), part);
        EXPECT_EQ(part.Low, whole.Low) << piece;
        EXPECT_EQ(part.High, whole.High) << piece;
    }
}

TEST(BandSplitterStream, WindowMeansAtTrueHalvesRoundToEven) {
    // Small values make window sums that are odd multiples of half the span
    // often; large ones reach the biggest sums. Each split against its
    // definition: a(i) = (x(i-W+1) + .. + x(i+W)) / 2W, halves to even, the
    // ends repeated.
    for (int32_t w : {1, 2, 3, 5, 11, 110, 1102, 5000, 32767}) {
        for (int32_t amplitude : {3, 32768}) {
            // The length is at least four half windows, so every window both starts and ends with
            // repeated edge samples.
            const int32_t n = std::max(4 * w, 3000);
            const auto s = dspa::Noise(static_cast<size_t>(n), amplitude, 5 + w);
            const std::vector<int32_t> x(s.begin(), s.end());
            BandSplitter::Output got;
            BandSplitter(w, n).Push(x.data(), n, got);
            ASSERT_EQ(got.Low.size(), static_cast<size_t>(n));
            // Positions are 1-based, and indices outside 1..n are clamped, so the end samples are
            // repeated.
            auto at = [&](int64_t i) { return x[static_cast<size_t>(std::clamp<int64_t>(i, 1, n) - 1)]; };
            int64_t sum = 0;
            // The window for position 1 covers j = 2−W .. 1+W, which is 2W terms.
            for (int64_t j = 1 - w + 1; j <= 1 + w; ++j) sum += at(j);
            for (int64_t i = 1; i <= n; ++i) {
                // Moving from i−1 to i, the window gains x(i+W) and loses x(i−W), keeping the sum
                // exact in int64.
                if (i > 1) sum += at(i + w) - at(i - w);
                // For example, a sum of 3 with W = 1 gives 3/2 = 1.5, which rounds to 2; a sum of
                // 5 gives 2.5, which rounds to 2.
                const int64_t a = DivRoundEven(sum, 2 * w);
                ASSERT_EQ(got.Low[static_cast<size_t>(i - 1)], a) << "W " << w << ", amplitude " << amplitude << ", position " << i;
                // High is what Low leaves, so Low + High always gives back the input sample.
                ASSERT_EQ(got.High[static_cast<size_t>(i - 1)], at(i) - a) << "W " << w << ", position " << i;
            }
        }
    }
}

// Four bands at level 50 (gain ≈ 4.16) drive 8-bit noise into saturation, and the output stops at
// ±127, never reaching -128.
TEST_F(BandFilter, EightBitAudioClipsAtPlusMinus127) {
    auto x = dspa::Noise(50000, 128, 5);
    const std::vector<int32_t> levels{50, 50, 50, 50};
    const Reference ref = Cascade(x, 22050, 8, levels);
    BlockCarrBuffClass src = dspa::Carrier(x), out;
    FilterBands(src, 22050, 8, Levels(levels), out, 1.0f);
    const auto y = dspa::Samples(out);
    EXPECT_TRUE(y == ref.Sum);
    EXPECT_EQ(dspa::Extremes(y), std::make_pair(-127, 127));
}

// At every rate, a single sample comes out as one zero sample.
TEST_F(BandFilter, OneSampleGivesOneSilentSample) {
    for (int32_t rate : {1000, 44100, 200000}) {
        BlockCarrBuffClass src = dspa::Carrier({12345}), out;
        FilterBands(src, rate, 16, Levels({7, 7, 7, 7, 7, 7, 7, 7}), out, 1.0f);
        EXPECT_EQ(dspa::Samples(out), std::vector<int16_t>{0}) << rate;
    }
}

TEST_F(BandFilter, AllBandsRemovedGiveSilence) {
    BlockCarrBuffClass src = dspa::Carrier(dspa::Noise(30000, 20000, 8)), out;
    FilterBands(src, 44100, 16, Levels(std::vector<int32_t>(10, -50)), out, 1.0f);
    for (int16_t v : dspa::Samples(out)) ASSERT_EQ(v, 0);
}

// Tones at 1000 and 330 Hz ride on a +3000 offset. The output should match the tones times the
// level-7 gain, with the offset gone.
TEST_F(BandFilter, UnityLevelsKeepMidTonesAndDropTheOffset) {
    const int32_t rate = 44100;
    std::vector<int16_t> x(rate), tones(rate);
    for (int32_t i = 0; i < rate; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double v = 6000 * std::sin(2 * M_PI * 1000 * t) + 4000 * std::sin(2 * M_PI * 330 * t);
        tones[i] = static_cast<int16_t>(std::lround(v));
        x[i] = static_cast<int16_t>(std::lround(v + 3000));
    }
    BlockCarrBuffClass src = dspa::Carrier(x), out;
    FilterBands(src, rate, 16, Levels(std::vector<int32_t>(8, 7)), out, 1.0f);
    const auto y = dspa::Samples(out);
    double worst = 0;
    // Skipping 3000 samples at each end keeps the edge transients out of the comparison; the
    // tolerance is 40.
    for (int32_t i = 3000; i < rate - 3000; ++i) worst = std::max(worst, std::fabs(y[i] - 1.0017668 * tones[i]));
    EXPECT_LT(worst, 40.0);
}

TEST_F(BandFilter, FullScaleSquareSaturatesSymmetrically) {
    std::vector<int16_t> x(20000);
    // A full-scale square wave with a 100-sample period, alternating 32767 and -32768.
    for (size_t i = 0; i < x.size(); ++i) x[i] = (i / 50) % 2 ? int16_t(-32768) : int16_t(32767);
    BlockCarrBuffClass src = dspa::Carrier(x), out;
    FilterBands(src, 44100, 16, Levels(std::vector<int32_t>(8, 50)), out, 1.0f);
    // Even with a -32768 input and a gain of about 4.16, the output saturates symmetrically at
    // ±32767.
    EXPECT_EQ(dspa::Extremes(dspa::Samples(out)), std::make_pair(-32767, 32767));
}

TEST_F(BandFilter, ProgressAdvancesEveryHundredThousandSamplesAndTheBarIsHiddenAgain) {
    BlockCarrBuffClass src = dspa::Carrier(dspa::Noise(250000, 1000, 2)), out;
    Ui.Bar.Value = 0.5f;
    Ui.Bar.Visible = false;
    FilterBands(src, 44100, 16, Levels({0, 0, 0}), out, 0.5f);
    // From 0.5 with a share of 0.5 over 250000 samples, the writes are 0.7 and 0.9, at 100000 and
    // 200000 samples; nothing is written at the end.
    EXPECT_EQ(Ui.Bar.Writes, (std::vector<float>{static_cast<float>(0.5f + 0.5 * 100000 / 250000),
                                                  static_cast<float>(0.5f + 0.5 * 200000 / 250000)}));
    EXPECT_FALSE(Ui.Bar.Visible);

    // EqualizeBuffer also sets the end of its share; quiet, it leaves the bar alone.
    Ui.Bar.Writes.clear();
    Ui.Bar.Value = 0.0f;
    std::vector<BlockCarrBuffClass> bands;
    EqualizeBuffer(src, 44100, 16, 3, bands, 1.0f, false);
    // Not quiet, from 0 with a share of 1.0, the writes are 0.4 and 0.8, then 1.0 for the end of
    // its share.
    EXPECT_EQ(Ui.Bar.Writes, (std::vector<float>{0.4f, 0.8f, 1.0f}));
    EXPECT_FALSE(Ui.Bar.Visible);
    Ui.Bar.Writes.clear();
    Ui.Bar.Value = 0.3f;
    // Quiet, there are no writes and Value keeps 0.3.
    EqualizeBuffer(src, 44100, 16, 3, bands, 1.0f, true);
    EXPECT_TRUE(Ui.Bar.Writes.empty());
    EXPECT_FALSE(Ui.Bar.Visible);
    EXPECT_EQ(Ui.Bar.Value, 0.3f);
}

TEST_F(BandFilter, EmptySourceGivesEmptyResults) {
    BlockCarrBuffClass src, out;
    FilterBands(src, 44100, 16, Levels({7, 7}), out, 1.0f);
    EXPECT_EQ(out.WaveINos, 0);
    std::vector<BlockCarrBuffClass> bands;
    EqualizeBuffer(src, 44100, 16, 3, bands, 1.0f, true);
    // With 3 bands there are 4 carriers even when the source is empty, and each of them is empty.
    ASSERT_EQ(bands.size(), 4u);
    EXPECT_EQ(bands[3].WaveINos, 0);
    EXPECT_TRUE(Script.Messages().empty());
}

// ---- band levels of the display --------------------------------------------------

TEST(BandAnalysis, ConstantBlockShowsOnlyInBandsTooLowForIt) {
    std::vector<int16_t> block(1103, -500);   // 1102 samples from element 1
    // Element 0 is set to 0 because the block's samples start at element 1.
    block[0] = 0;
    std::vector<int32_t> levels(11, 0);
    // Ten bands at 44100 Hz write levels[1]..levels[10].
    FrequencyBandAnalysis(block, 10, 44100, 16, levels);
    // 20 Hz does not fit 1102 samples (half window 1102); it shows the offset
    // the 40 Hz band's filter left below its edge.
    EXPECT_EQ(levels[1], 500);
    for (int b = 2; b <= 10; ++b) EXPECT_EQ(levels[b], 0) << b;
}

TEST(BandAnalysis, TopBandIsMeasuredOverElevenCentredSamples) {
    // Half window 1 at 44100 Hz: K is raised to 10, the stretch is 2043..2053.
    for (auto [pos, expect] : {std::pair{2043, 50}, std::pair{2042, 0}, std::pair{2053, 100}, std::pair{2054, 50}}) {
        // 4096 samples from element 1 put the centre at 2048, and the 11-sample stretch runs from
        // 2043 to 2053.
        std::vector<int16_t> block(4097, 0);
        block[pos] = 1100;
        std::vector<int32_t> levels(11, 0);
        FrequencyBandAnalysis(block, 10, 44100, 16, levels);
        EXPECT_EQ(levels[10], expect) << pos;
    }
}

// The edges are recomputed only when the band count changes; an equal count reuses BandEdgeCache
// as it is.
TEST(BandAnalysis, EdgesAreComputedOnlyForANewBandCount) {
    std::vector<int16_t> block(2049, 0);
    std::vector<int32_t> levels(11, 0);
    FrequencyBandAnalysis(block, 10, 44100, 16, levels);
    EXPECT_EQ(BandEdgeCache.Count(), 10);
    FrequencyBandAnalysis(block, 5, 44100, 16, levels);
    EXPECT_EQ(BandEdgeCache.Count(), 5);
    BandEdgeCache[2] = 12345;   // a recomputation would overwrite this
    FrequencyBandAnalysis(block, 5, 44100, 16, levels);
    EXPECT_EQ(BandEdgeCache[2], 12345);
    // Resets the global cache so that other tests start without cached edges.
    BandEdgeCache = LongList();
}

// At 8000 Hz the top band's edge gives a half window of 0, so the analysis leaves levels[8] at the
// 7 passed in, while band 7 still measures noise.
TEST(BandAnalysis, BandWithZeroHalfWindowKeepsThePassedValue) {
    std::vector<int16_t> block = dspa::Noise(2049, 3000, 4);
    std::vector<int32_t> levels(9, 0);
    levels[8] = 7;
    FrequencyBandAnalysis(block, 8, 8000, 16, levels);
    EXPECT_EQ(levels[8], 7);
    EXPECT_GT(levels[7], 0);
}
