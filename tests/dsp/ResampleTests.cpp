/*
 * Checks the resampler two ways: ResampleSamples on plain arrays and ResampleBuffer on block
 * carriers. Results are compared with a table of hand-worked outputs and with the step-by-step
 * reference ref::Resample. The percentage runs from Start at the first input to End at the last,
 * and for a steady p the output holds floor((n - 1) * p / 100) + 1 samples. The fixture records
 * every progress bar write, so tests also compare bar positions, and bad calls arrive as VbError
 * numbers.
 */
#include "dsp/ResampleBuffer.h"
#include "tests/dsp/DspaSupport.h"
#include "tests/dsp/ReferenceRoutines.h"
#include <gtest/gtest.h>

using namespace zv;

namespace {

class Resample : public dspa::RoutineFixture {
protected:
    Resample() { Budget = 4 * 1024 * 1024; }   // blocks (and growth steps) of 524288 samples
};

// Gives 0, step, 2 * step and so on; Ramp(5, 100) is {0, 100, 200, 300, 400}.
std::vector<int16_t> Ramp(int n, int step) {
    std::vector<int16_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<int16_t>(i * step);
    return v;
}

// One hand-worked case: Bits picks the clamp limits, Start and End are the percentages at the
// first and last input, and Out holds the exact expected samples.
struct WorkedCase {
    const char* Name;
    std::vector<int16_t> In;
    int32_t Bits;
    double Start, End;
    std::vector<int16_t> Out;
};

// Built once, on first use. Lengths follow the rule of the length test: 5 inputs at 200 % give 4 *
// 2 + 1 = 9 outputs, 20 at 50 % give floor(9.5) + 1 = 10, and 4 at 300 % give 10. Between 0 and
// 100 the 200 % case gives 42, not the midpoint 50, so the values between inputs do not lie on a
// straight line. The 8-bit peaks never pass 127.
const std::vector<WorkedCase>& WorkedCases() {
    static const std::vector<WorkedCase> cases{
        {"ramp at 200 %", Ramp(5, 100), 16, 200, 200, {0, 42, 100, 150, 200, 250, 300, 358, 400}},
        {"ramp at 50 %", Ramp(20, 100), 16, 50, 50, {0, 200, 400, 600, 800, 1000, 1200, 1400, 1600, 1800}},
        {"100 % to 200 %", Ramp(10, 100), 16, 100, 200, {0, 94, 189, 278, 364, 445, 522, 589, 659, 727, 783, 852, 900}},
        {"peaks at 300 %", {0, 32767, 32767, 0}, 16, 300, 300,
         {0, 9828, 22939, 32767, 32767, 32767, 32767, 22939, 9828, 0}},
        {"8-bit peaks at 300 %", {0, 127, 127, 0}, 8, 300, 300, {0, 38, 89, 127, 127, 127, 127, 89, 38, 0}},
    };
    return cases;
}

} // namespace

TEST(ResampleCore, WorkedExamples) {
    for (const WorkedCase& c : WorkedCases()) {
        std::vector<int16_t> out;
        // 8 bits clamp to -128..127; any other width is treated as 16-bit.
        const int32_t lo = c.Bits == 8 ? -128 : -32768, hi = c.Bits == 8 ? 127 : 32767;
        ResampleSamples(c.In.data(), static_cast<int32_t>(c.In.size()), c.Start, c.End, lo, hi, out);
        EXPECT_EQ(out, c.Out) << c.Name;
    }
}

// Runs the same table through carriers; the input carrier must also come back unchanged.
TEST_F(Resample, WorkedExamplesThroughCarriers) {
    for (const WorkedCase& c : WorkedCases()) {
        BlockCarrBuffClass in = dspa::Carrier(c.In), out;
        ResampleBuffer(in, c.Bits, c.Start, c.End, out, 1.0f);
        EXPECT_EQ(dspa::Samples(out), c.Out) << c.Name;
        EXPECT_EQ(dspa::Samples(in), c.In) << c.Name;
    }
}

TEST_F(Resample, AtOneHundredPercentTheOutputIsTheInput) {
    // Several storage blocks long, so the output grows more than once.
    const auto x = dspa::Noise(1300000, 32768, 99);
    BlockCarrBuffClass in = dspa::Carrier(x), out;
    ResampleBuffer(in, 16, 100, 100, out, 1.0f);
    // At 100 % the length rule gives (n - 1) + 1 = n.
    ASSERT_EQ(out.WaveINos, static_cast<int32_t>(x.size()));
    EXPECT_TRUE(dspa::Samples(out) == x);
}

// Input and output are one carrier. The result must still equal the array routine run on the
// untouched samples, so no output write may disturb input still to be read.
TEST_F(Resample, OutputMayBeTheInputBuffer) {
    const auto x = dspa::Noise(5000, 20000, 12);
    BlockCarrBuffClass buf = dspa::Carrier(x);
    ResampleBuffer(buf, 16, 200, 200, buf, 1.0f);
    std::vector<int16_t> expect;
    ResampleSamples(x.data(), 5000, 200, 200, -32768, 32767, expect);
    EXPECT_EQ(dspa::Samples(buf), expect);
}

// One or two samples come back as plain copies whatever the percentages, with no bar writes,
// although 37 % to 410 % would otherwise change the length.
TEST_F(Resample, ShortInputsComeBackAsCopies) {
    for (std::vector<int16_t> x : {std::vector<int16_t>{-7}, std::vector<int16_t>{5, -32768}}) {
        BlockCarrBuffClass in = dspa::Carrier(x), out;
        Ui.Bar.Writes.clear();
        ResampleBuffer(in, 16, 37, 410, out, 1.0f);
        EXPECT_EQ(dspa::Samples(out), x);
        EXPECT_TRUE(Ui.Bar.Writes.empty());
        // Writing 1000 into sample 1 of the output must leave the input's sample 1 as it was.
        out.WaveLR(1, 1000);
        EXPECT_EQ(in.WaveLR(1), x[0]) << "the copy has blocks of its own";
    }
    // An empty input gives an empty output.
    BlockCarrBuffClass empty, out;
    ResampleBuffer(empty, 16, 50, 50, out, 1.0f);
    EXPECT_EQ(out.WaveINos, 0);
}

TEST_F(Resample, LowestRateTakesEveryTwoHundredthSample) {
    const auto x = dspa::Noise(200 * 3000 + 57, 30000, 6);
    BlockCarrBuffClass in = dspa::Carrier(x), out;
    // 0.5 %, so each output steps 200 inputs: 600057 inputs give floor(600056 * 0.005) + 1 = 3001
    // outputs, the last at input index 600000.
    const double p = 1000.0 * 100 / 200000;
    ResampleBuffer(in, 16, p, p, out, 1.0f);
    const auto y = dspa::Samples(out);
    ASSERT_EQ(y.size(), 3001u);
    for (size_t j = 0; j < y.size(); ++j) ASSERT_EQ(y[j], x[200 * j]) << j;
}

TEST_F(Resample, OutputLengthFollowsThePercentage) {
    for (double p : {25.0, 50.0, 200.0, 400.0}) {
        for (int n : {3, 4, 1001, 777777}) {
            BlockCarrBuffClass in = dspa::Carrier(dspa::Noise(static_cast<size_t>(n), 1000, static_cast<uint32_t>(n))), out;
            ResampleBuffer(in, 16, p, p, out, 1.0f);
            // For n = 4 at 25 % this is floor(0.75) + 1 = 1; for n = 3 at 400 % it is 9.
            EXPECT_EQ(out.WaveINos, static_cast<int32_t>(std::floor((n - 1) * p / 100)) + 1) << p << " " << n;
        }
    }
}

// A steady step is worked out in closed form, many outputs at once; it must
// give what the walk step by step gives, samples and bar alike: steps that
// are whole numbers (every position a whole number), halves, steps that do
// not divide a power of two, positions crossing powers of two, inputs fed in
// several runs.
TEST_F(Resample, SteadyStepsGiveWhatTheWalkGives) {
    // Whole, half and uneven steps, ratios of common sample rates, and values just off 100 %.
    const double percents[] = {100, 50, 200, 150, 25, 400, 33.33333333, 12.5, 300, 75, 0.5, 1000, 99.99, 100.01,
                               200.0 / 3, 100.0 * 22050 / 44100, 100.0 * 48000 / 44100, 100.0 * 8000 / 44100,
                               100.0 * 44100 / 8000, 40, 20};
    for (int n : {3, 4, 5, 17, 1025, 70001, 600000}) {
        const std::vector<int16_t> x = dspa::Noise(static_cast<size_t>(n), 30000, static_cast<uint32_t>(n));
        for (double p : percents) {
            if (n == 600000 && p > 400) continue;   // long enough without them
            std::vector<int64_t> marks;
            // The reference also lists, in marks, the input positions where the bar is written.
            const std::vector<int16_t> expect = ref::Resample(x, 16, p, p, &marks);
            BlockCarrBuffClass in = dspa::Carrier(x), out;
            Ui.Bar.Writes.clear();
            // Starting from 0 with share 1.0, each write must be position / n.
            Ui.Bar.Value = 0;
            ResampleBuffer(in, 16, p, p, out, 1.0f);
            ASSERT_EQ(dspa::Samples(out), expect) << p << " % of " << n;
            ASSERT_EQ(Ui.Bar.Writes.size(), marks.size()) << p << " % of " << n;
            for (size_t j = 0; j < marks.size(); ++j)
                EXPECT_FLOAT_EQ(Ui.Bar.Writes[j], static_cast<float>(static_cast<double>(marks[j]) / n)) << p << " % of " << n;
            std::vector<int16_t> whole;
            // The array routine fed the whole input at once must match as well.
            ResampleSamples(x.data(), n, p, p, -32768, 32767, whole);
            ASSERT_EQ(whole, expect) << p << " % of " << n << " in one piece";
        }
    }
}

// 25001 inputs at 100 % make 25000 segments, so writes fall after 10000 and 20000 only. Each is
// Value + share * position / n, and nothing is written at the end.
TEST_F(Resample, ProgressIsSetEveryTenThousandSegments) {
    BlockCarrBuffClass in = dspa::Carrier(dspa::Noise(25001, 1000, 1)), out;
    Ui.Bar.Value = 0.5f;
    ResampleBuffer(in, 16, 100, 100, out, 0.5f);
    ASSERT_EQ(Ui.Bar.Writes.size(), 2u);
    EXPECT_FLOAT_EQ(Ui.Bar.Writes[0], static_cast<float>(0.5 + 0.5 * 10000 / 25001.0));
    EXPECT_FLOAT_EQ(Ui.Bar.Writes[1], static_cast<float>(0.5 + 0.5 * 20000 / 25001.0));
}

TEST_F(Resample, PercentagesThatGiveNoStepAreErrors) {
    BlockCarrBuffClass in = dspa::Carrier(Ramp(10, 1)), out;
    struct Bad { double Start, End; int Number; };
    // A zero percentage at either end is a division by zero; negative or NaN ones are invalid
    // calls.
    for (Bad b : {Bad{0, 100, vbErrDivByZero}, Bad{100, 0, vbErrDivByZero}, Bad{-50, -50, vbErrInvalidCall},
                  Bad{100, -20, vbErrInvalidCall}, Bad{NAN, 100, vbErrInvalidCall}}) {
        try {
            ResampleBuffer(in, 16, b.Start, b.End, out, 1.0f);
            // Reached only if nothing was thrown.
            ADD_FAILURE() << b.Start << " " << b.End;
        } catch (const VbError& e) {
            EXPECT_EQ(e.Number, b.Number);
        }
    }
}

TEST_F(Resample, OutputPastTheThirtyTwoBitLimitIsRefused) {
    BlockCarrBuffClass in = dspa::Carrier(Ramp(1000, 1)), out;
    try {
        // 1000 inputs at 1e9 % would give 999 * 1e7 + 1 outputs, past 2147483647.
        ResampleBuffer(in, 16, 1e9, 1e9, out, 1.0f);
        ADD_FAILURE();
    } catch (const VbError& e) {
        EXPECT_EQ(e.Number, vbErrOverflow);
    }
}
