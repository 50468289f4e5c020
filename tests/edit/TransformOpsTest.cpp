// The transforms' sample arithmetic against the worked values of their
// descriptions, and the passes over carriers of more than one run.
#include "edit/core/TransformOps.h"
#include "app/ProgressSeam.h"
#include "dsp/FilterBands.h"
#include "platform/Env.h"
#include "tests/edit/EditTestSupport.h"
#include <cmath>

using namespace zv;
using namespace zvtest;

namespace {

// Adds nothing to EditCoreFixture; the tests below get its setup and teardown unchanged.
class TransformOps : public EditCoreFixture {};

TEST_F(TransformOps, WorkedValues) {
    // The 16-bit limits clip at 32767 and -32768 and the 8-bit ones at 127, as the clipping rows
    // below expect.
    const SampleLimits s16 = LimitsForBits(16), s8 = LimitsForBits(8);
    struct Case {
        const char* What;
        int32_t Got, Want;
    } cases[] = {
        {"average of 1 and 2 rounds to even", ChannelMixValue(2, 1, 2, s16), 2},
        {"average of 0 and 1", ChannelMixValue(2, 0, 1, s16), 0},
        {"average of 0 and -1", ChannelMixValue(2, 0, -1, s16), 0},
        {"average of -1 and -2", ChannelMixValue(2, -1, -2, s16), -2},
        {"left + right clips high", ChannelMixValue(3, 32767, 32767, s16), 32767},
        {"left + right clips low", ChannelMixValue(3, -32768, -32768, s16), -32768},
        {"left - right clips", ChannelMixValue(4, 32767, -32768, s16), 32767},
        {"right - left", ChannelMixValue(5, 100, 30, s16), -70},
        {"smooth lap 1", LapValue(true, 1, 4, 1000, 0, 32767), 750},
        {"smooth lap 2", LapValue(true, 2, 4, 1000, 0, 32767), 500},
        {"smooth lap 4 is b", LapValue(true, 4, 4, 1000, 0, 32767), 0},
        {"smooth lap rounds twice to even", LapValue(true, 2, 4, 3, 1, 32767), 2},
        {"simple lap 16 high", LapValue(false, 1, 4, 20000, 20000, 32767), 32767},
        {"simple lap 16 low is symmetric", LapValue(false, 1, 4, -20000, -20000, 32767), -32767},
        {"simple lap 8 low", LapValue(false, 1, 4, -100, -100, 127), -127},
        {"modulate -32768 by -15000", ModulateValue(-15000, -32768, s16), 32767},
        {"modulate 32767 by 15000", ModulateValue(15000, 32767, s16), 32767},
        {"modulate 8-bit -128 by -15000", ModulateValue(-15000, -128, s8), 127},
        {"merge clips", MergeValue(32767, 32767, s16), 32767},
        {"merge cancels", MergeValue(1000, -1000, s16), 0},
        {"merge 3 and 3", MergeValue(3, 3, s16), 4},
        {"offset 50 %", MoveOffset(50.0f, 16), 16384},
        {"offset -50 %", MoveOffset(-50.0f, 16), -16384},
        {"offset 50 % of 8 bits", MoveOffset(50.0f, 8), 64},
        {"offset 100 %", MoveOffset(100.0f, 16), 32767},
        {"invert -32768", InvertValue(-32768, s16), 32767},
        {"invert 32767", InvertValue(32767, s16), -32767},
        {"invert 8-bit -128", InvertValue(-128, s8), 127},
    };
    // Each row's What string is streamed into the failure message, so a failing row can be told
    // from the others.
    for (const Case& c : cases) EXPECT_EQ(c.Got, c.Want) << c.What;
}

TEST_F(TransformOps, PassesOverSeveralRunsKeepOrderAndPositions) {
    // Longer than one run, in blocks of an odd size.
    const int32_t n = SampleRunLength * 2 + 123;
    std::vector<int16_t> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        // Samples in a cycle between -15000 and 15010, and in b between 0 and 20010.
        a[size_t(i)] = static_cast<int16_t>(i % 30011 - 15000);
        b[size_t(i)] = static_cast<int16_t>(7 * i % 20011);
    }
    // Block sizes of 40000 and 30001 put the two carriers' block edges in different places, and
    // neither lines up with a run.
    BlockCarrBuffClass ca = Carrier(a, 40000), cb = Carrier(b, 30001);

    BlockCarrBuffClass rev;
    // Reversing the whole single carrier must give exactly the input vector read backwards.
    ReversePass(ca, 16, rev, {}, 10000);
    EXPECT_EQ(Carried(rev), std::vector<int16_t>(a.rbegin(), a.rend()));
    // Both channels at once, their blocks cut in different places.
    BlockCarrBuffClass revA, revB;
    BlockCarrBuffClass* in[2] = {&ca, &cb};
    BlockCarrBuffClass* out[2] = {&revA, &revB};
    // The two-channel form takes arrays of input and output carriers with their count, and each
    // output must match its own input reversed.
    ReversePass(in, 2, 16, out, {}, 10000);
    EXPECT_EQ(Carried(revA), std::vector<int16_t>(a.rbegin(), a.rend()));
    EXPECT_EQ(Carried(revB), std::vector<int16_t>(b.rbegin(), b.rend()));

    BlockCarrBuffClass sum;
    std::vector<int64_t> seen;
    // The callback gets each sample's index along with one sample from each carrier; recording
    // only indices 1 and n shows the pass runs from 1 to n and hits each end once.
    PairPass(ca, cb, n, 16, [&](int64_t i, int32_t x, int32_t y) {
        if (i == 1 || i == n) seen.push_back(i);
        return static_cast<int16_t>(std::clamp(x + y, -32768, 32767));
    }, sum, {}, 10000);
    std::vector<int16_t> want(static_cast<size_t>(n));
    // The int16_t values are promoted to int before adding, so the sum cannot wrap before it is
    // clamped, just as in the pass's own callback.
    for (size_t i = 0; i < want.size(); ++i) want[i] = static_cast<int16_t>(std::clamp(a[i] + b[i], -32768, 32767));
    EXPECT_EQ(Carried(sum), want);
    EXPECT_EQ(seen, (std::vector<int64_t>{1, n}));
}

TEST_F(TransformOps, NoiseWalkStaysWithinItsBoundsAndMoves) {
    VbRandom rng;
    for (int bits : {8, 16}) {
        const int32_t high = bits == 8 ? 38 : 9830, low = -high;
        BlockCarrBuffClass out;
        NoiseWalk(200000, high, low, bits, rng, out, {}, 100000);
        const std::vector<int16_t> v = Carried(out);
        ASSERT_EQ(v.size(), 200000u);
        // Over 200000 samples the walk must reach both bounds exactly, which shows the clamp is
        // hit on each side.
        EXPECT_EQ(*std::max_element(v.begin(), v.end()), high) << bits;
        EXPECT_EQ(*std::min_element(v.begin(), v.end()), low) << bits;
        // Each step is at most high in size.
        int32_t step = 0;
        // The int16_t samples are promoted to int before subtracting, so a jump from low to high
        // is measured without wrapping.
        for (size_t i = 1; i < v.size(); ++i) step = std::max(step, std::abs(v[i] - v[i - 1]));
        EXPECT_LE(step, high) << bits;
    }
}

// Draws from a list, over and over.
class ListRandom : public IRandom {
public:
    explicit ListRandom(std::vector<float> v) : V(std::move(v)) {}
    // Returns the draws in order and starts again at the front after the last one.
    float Rnd() override { return V[At++ % V.size()]; }
    // Does nothing, so seeding cannot change the list's sequence.
    void Randomize(double) override {}
private:
    std::vector<float> V;
    size_t At = 0;
};

TEST_F(TransformOps, NoiseWalkIsTheRoundedClampedSumOfItsSteps) {
    // The walk as its description has it, in double precision.
    auto walk = [](IRandom& rng, int32_t n, int32_t high, int32_t low) {
        std::vector<int16_t> v;
        double x = 0;
        for (int32_t i = 0; i < n; ++i) {
            // x holds the rounded and clamped value, so rounding error never builds up. With High
            // 5 and a draw of 0.999 the step is 4.99, so x goes from 0 to 5; the next 0.999
            // reaches 9.99, which rounds to 10 and is clamped back to 5. With High 1 a draw of
            // 0.75 gives 0.5, and the default mode rounds that half to even, which is 0.
            x = std::clamp(std::nearbyint(x + 2.0 * (static_cast<double>(rng.Rnd()) - 0.5) * high), double(low), double(high));
            v.push_back(static_cast<int16_t>(x));
        }
        return v;
    };
    struct Case {
        const char* What;
        std::vector<float> Draws;   // empty: the program's generator
        int32_t N, High, Bits;
    } cases[] = {
        {"generator, 16-bit, over several runs", {}, 200000, 9830, 16},
        {"generator, 8-bit", {}, 70000, 38, 8},
        // Steps of +-0.5 and +-1.5: the sums fall on halves, odd and even.
        {"halves", {0.75f, 0.75f, 0.25f, 0.75f, 0.25f, 0.25f, 0.25f, 0.75f, 0.5f}, 1000, 1, 16},
        {"one and a half", {0.75f, 0.25f, 0.25f, 0.75f, 0.75f, 0.75f, 0.5f, 0.25f}, 1000, 3, 16},
        {"steps past the bounds", {0.999f, 0.999f, 0.0f, 0.0f, 0.0f, 0.6f}, 1000, 5, 8},
    };
    for (const Case& c : cases) {
        VbRandom a, b;
        ListRandom la(c.Draws), lb(c.Draws);
        // With no list, both sides use default-constructed VbRandom objects, and the comparison
        // counts on the two giving the same draws.
        IRandom& ours = c.Draws.empty() ? static_cast<IRandom&>(a) : la;
        IRandom& theirs = c.Draws.empty() ? static_cast<IRandom&>(b) : lb;
        BlockCarrBuffClass out;
        NoiseWalk(c.N, c.High, -c.High, c.Bits, ours, out, {}, 100000);
        EXPECT_EQ(Carried(out), walk(theirs, c.N, c.High, -c.High)) << c.What;
    }
}

// The noise made as one stream is the walk stored and then filtered, sample
// for sample, over several runs, for a file shorter than the widest band and
// for 8-bit audio; the bar moves to the last multiple of its step.
TEST_F(TransformOps, FilteredNoiseIsTheStoredWalkFiltered) {
    LongList levels;
    levels.Resize(8);
    // Gives 50 for band 1 and 12.5, rounded to 12, for band 4; band 8 gets -37.5, which rounds to
    // even as -38.
    for (int32_t i = 1; i <= 8; ++i) levels[i] = static_cast<int32_t>(std::nearbyint((9 - i) / 8.0 * 100 - 50));
    struct Case {
        const char* What;
        int32_t N, Rate, Bits, High;
    } cases[] = {
        {"16-bit, several runs", 300000, 44100, 16, 9830},
        {"8-bit", 70000, 8000, 8, 38},
        {"shorter than the widest band's window", 700, 44100, 16, 9830},
        {"one sample", 1, 44100, 16, 9830},
    };
    for (const Case& c : cases) {
        VbRandom a, b;
        BlockCarrBuffClass walk, stored, streamed;
        NoiseWalk(c.N, c.High, -c.High, c.Bits, a, walk, {}, 100000);
        // The reference path: the whole walk is made first and then filtered in one call.
        FilterBands(walk, c.Rate, c.Bits, levels, stored, 1.0f);
        // Progress is reset so that the check below sees only FilteredNoiseWalk's movement.
        Progress().CurrentProgress(0.0f);
        FilteredNoiseWalk(c.N, c.High, -c.High, c.Rate, c.Bits, levels, b, streamed, {0.0f, 1.0f}, 100000);
        EXPECT_EQ(Carried(streamed), Carried(stored)) << c.What;
        // Equal generator states mean the streamed version drew exactly as many values as the
        // stored walk did.
        EXPECT_EQ(a.State, b.State) << c.What;
        // The quotient is an integer division: 300000 samples give 300000/300000 = 1, while 70000
        // and 1 sample give 0, since no full step of 100000 was done.
        EXPECT_FLOAT_EQ(Progress().CurrentProgress(), static_cast<float>(c.N / 100000 * 100000) / static_cast<float>(c.N))
            << c.What;
    }
}

} // namespace
