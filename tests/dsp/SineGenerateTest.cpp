/*
 * Tests SineGenerate, which fills a new carrier with a tone of the given amplitude that glides
 * from f1 to f2 at the sample rate and moves the progress bar by its share. Tone runs it and
 * returns the samples. TearDown clears the global ErrTrap so one test's setting cannot reach the
 * next. The cases cover the starting phase, the geometric glide, progress writes, and how a zero
 * frequency or rate, or a sample too large for 16 bits, ends the tone with or without the trap.
 */
#include "app/AppGlobals.h"
#include "dsp/SineGenerate.h"
#include "platform/VbError.h"
#include "tests/dsp/RoutineTestKit.h"
#include <cmath>

using namespace zv;
using zvtest::SamplesOf;

namespace {

class SineGenerateTest : public zvtest::RoutineFixture {
protected:
    std::vector<int16_t> Tone(int32_t length, int32_t amp, int32_t f1, int32_t f2, int32_t rate, float share = 1.0f) {
        std::unique_ptr<BlockCarrBuffClass> out;
        SineGenerate(out, length, amp, f1, f2, rate, share);
        return SamplesOf(*out);
    }
    void TearDown() override {
        ErrTrap = false;
        zvtest::RoutineFixture::TearDown();
    }
};

TEST_F(SineGenerateTest, OneOrTwoSamplesAreSilenceAndLeaveTheBarAlone) {
    Ui.Bar.Value = 0.3f;
    // Tones of one or two samples come out as zeros and write nothing to the bar.
    EXPECT_EQ(Tone(1, 10000, 1000, 1000, 8000), (std::vector<int16_t>{0}));
    EXPECT_EQ(Tone(2, 10000, 1000, 1000, 8000), (std::vector<int16_t>{0, 0}));
    EXPECT_TRUE(Ui.Bar.Writes.empty());
    EXPECT_FLOAT_EQ(Ui.Bar.Value, 0.3f);
}

TEST_F(SineGenerateTest, ConstantToneStartsAtPhaseZero) {
    // The phase steps by 2π·1000/8000 = π/4 from 0, so 10000·sin(π/4) rounds to 7071 and sin(π/2)
    // gives 10000.
    EXPECT_EQ(Tone(3, 10000, 1000, 1000, 8000), (std::vector<int16_t>{0, 7071, 10000}));
}

TEST_F(SineGenerateTest, GlideFollowsTheGeometricPath) {
    // 100 Hz to 400 Hz over one second at 8000 Hz: the phase after sample i is
    // the sum of d1 * g^j for j = 1..i, a geometric series.
    const int32_t n = 8000;
    const auto s = Tone(n, 20000, 100, 400, 8000);
    ASSERT_EQ(s.size(), static_cast<size_t>(n));
    const double d1 = 6.28318530717958 * 100 / 8000;
    // g is the frequency's ratio per sample, so after n samples 100 Hz has grown fourfold to 400
    // Hz.
    const double g = std::pow(4.0, 1.0 / n);
    for (int32_t i = 1; i <= n; ++i) {
        // s[i - 1] is sample i: its phase is 0 at i = 1, otherwise the closed form of d1·g + … +
        // d1·g^(i-1). The tolerance of 1.0 allows for rounding to whole samples.
        const double phase = i == 1 ? 0.0 : d1 * g * (std::pow(g, i - 1) - 1.0) / (g - 1.0);
        ASSERT_NEAR(s[i - 1], 20000 * std::sin(phase), 1.0) << "sample " << i;
    }
    // Around the middle the tone is at 200 Hz: 40 samples a period, so 20
    // crossings of zero in 400 samples.
    int crossings = 0;
    for (int32_t i = 3800; i < 4200; ++i)
        if ((s[i - 1] < 0) != (s[i] < 0)) ++crossings;
    // 100·4^0.5 = 200 Hz gives 400 / 40 · 2 = 20 sign changes, ±1 for where the window cuts the
    // wave.
    EXPECT_NEAR(crossings, 20, 1);
}

TEST_F(SineGenerateTest, ProgressAtEvery100000SamplesAndAtTheEnd) {
    Ui.Bar.Value = 0.5f;
    // With the bar at 0.5 and share 0.5, writes come after 100000 and 200000 samples as 0.5 +
    // 0.5·k/200001, then 1.0 at the end.
    Tone(200001, 1000, 440, 440, 44100, 0.5f);
    ASSERT_EQ(Ui.Bar.Writes.size(), 3u);
    EXPECT_FLOAT_EQ(Ui.Bar.Writes[0], 0.5f + 0.5f * 100000 / 200001);
    EXPECT_FLOAT_EQ(Ui.Bar.Writes[1], 0.5f + 0.5f * 200000 / 200001);
    EXPECT_FLOAT_EQ(Ui.Bar.Writes[2], 1.0f);
}

TEST_F(SineGenerateTest, ZeroFrequencyWithTheTrapOnLeavesSilenceOfTheFullLength) {
    ErrTrap = true;
    // With ErrTrap on, a zero start frequency or a zero rate yields the full length of zeros and
    // no bar writes.
    EXPECT_EQ(Tone(5, 10000, 0, 1000, 8000), std::vector<int16_t>(5, 0));
    EXPECT_EQ(Tone(5, 10000, 1000, 1000, 0), std::vector<int16_t>(5, 0));
    EXPECT_TRUE(Ui.Bar.Writes.empty());
}

TEST_F(SineGenerateTest, ZeroFrequencyWithTheTrapOffGoesToTheCaller) {
    ErrTrap = false;
    try {
        // A zero end frequency with the trap off reaches the caller as a VbError with
        // vbErrDivByZero.
        Tone(5, 10000, 1000, 0, 8000);
        FAIL() << "no error";
    } catch (const VbError& e) {
        EXPECT_EQ(e.Number, vbErrDivByZero);
    }
}

TEST_F(SineGenerateTest, SampleBeyond16BitsEndsTheToneWhereItFailed) {
    // 40000 * sin(pi/2) does not fit: the first two samples stay, the rest is silence.
    ErrTrap = true;
    // Samples are 40000·sin(k·π/4): 0, then 28284, then 40000 overflows. That sample and every
    // later one stay 0.
    EXPECT_EQ(Tone(4, 40000, 1000, 1000, 8000), (std::vector<int16_t>{0, 28284, 0, 0}));
}

} // namespace
