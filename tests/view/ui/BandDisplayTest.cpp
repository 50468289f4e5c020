// The band strip along the top of the channel pictures and the band bars of
// the main window, on sines made by sox.
#include "mainwin/MotherFrm.h"
#include "tests/view/ui/EditorTestSupport.h"
#include <QTimer>

using namespace zv;
using namespace zvtest;

namespace {

class BandDisplay : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        if (!HaveProgram("sox")) GTEST_SKIP() << "sox missing";
        FrqScaleVisible = true;
        Mother = std::make_unique<MotherFrm>();
        MotherForm = Mother.get();
        Form->Paint.FreqVolBusy = false;
        Mother->SetObjectColors();
    }
    void TearDown() override {
        MotherForm = nullptr;
        Mother.reset();
        EditorFixture::TearDown();
    }
    // The colour of stripe j (1 lowest .. 5 highest) at column x of picture p.
    int32_t Stripe(int p, int x, int j) { return At(Pic(p), x, 20 - 4 * j + 1); }
    std::unique_ptr<MotherFrm> Mother;
};

TEST_F(BandDisplay, TheWindowIsAFortiethOfASecondWithinLimits) {
    EXPECT_EQ(BandWindowLength(44100), 1102);
    EXPECT_EQ(BandWindowLength(8000), 512);
    EXPECT_EQ(BandWindowLength(200000), 4096);
}

// After a repaint the strip stays black through five passes, one per tick,
// and is painted on the sixth; a held mouse button holds the passes back.
// A 1 kHz tone lights the middle band; at 8 kHz the top band stays dark.
TEST_F(BandDisplay, TheStripIsComputedInPassesAndPaintedAtOnce) {
    const int32_t no = Open(Sox("tone.wav", 8000, 2, 16, {"synth", "2", "sine", "1000", "sine", "0"}));
    EXPECT_TRUE(Form->FreqDispTimer->isActive());
    EXPECT_EQ(Look(no).WaveCenterY, Look(no).WaveBandHeight / 2 + 21);
    for (int x : {0, 300, 999}) EXPECT_EQ(At(Pic(1), x, 10), 0) << "black while the passes run";
    Form->MouseButtonDown = true;
    Form->FreqDispTimer_Timer();
    EXPECT_FALSE(Form->Paint.FreqPassDone[0]) << "no pass while a press is tracked";
    Form->MouseButtonDown = false;
    for (int tick = 1; tick <= 5; ++tick) {
        Form->FreqDispTimer_Timer();
        EXPECT_TRUE(Form->Paint.FreqPassDone[static_cast<size_t>((tick - 1) * 20)]);
        EXPECT_EQ(Stripe(1, 300, 3), 0) << "tick " << tick;
    }
    EXPECT_EQ(Form->Paint.FreqBandValuesUpper, 1000 + 100);
    EXPECT_GT(FreqBandValue(*Form, 300, 3, 1), 0.3f);
    EXPECT_EQ(FreqBandValue(*Form, 300, 5, 1), 0.0f);
    EXPECT_EQ(FreqBandValue(*Form, 301, 3, 1), 0.0f) << "only every twentieth column is measured";
    Form->FreqDispTimer_Timer();
    EXPECT_FALSE(Form->FreqDispTimer->isActive());
    const int32_t lit = Stripe(1, 301, 3);
    EXPECT_NE(lit, 0);
    EXPECT_EQ(lit & 0xFF0000, 0) << "no blue in the stripes";
    EXPECT_EQ(Stripe(1, 301, 5), 0) << "the top band lies above what 8 kHz holds";
    EXPECT_EQ(Stripe(2, 301, 3), 0) << "the silent right channel stays black";
    EXPECT_EQ(Form->WaveEditor2->WaveBak_Pic[1]->Image().pixel(301, 9), Pic(1).Image().pixel(301, 9))
        << "the painted strip went into the back picture";

    FrqScaleVisible = false;
    RefreshWaveView();
    EXPECT_FALSE(Form->FreqDispTimer->isActive());
}

// The band bars for the sound around a position, at most once per tick of
// the main window's wait timer.
TEST_F(BandDisplay, TheBarsShowTheBandsUnderThePointer) {
    const int32_t no = Open(Sox("bars.wav", 8000, 1, 16,
                                {"synth", "1", "sine", "1400", "vol", "0.8", "pad", "0", "1"}));
    PictureBox& bars = Mother->FreqVolPicture();
    const int H = bars.ClientHeight();
    const double b = bars.ScaleWidth() / 10;
    auto column = [&](int j) { return CLng(b * j - b / 2); };
    DrawFreqVolAtPosition(*Form, 4000, 1);
    EXPECT_TRUE(Form->Paint.FreqVolBusy);
    EXPECT_TRUE(Mother->DispDynEqGrpWaiting());
    EXPECT_EQ(At(bars, column(6), H - 2), VbRGB(255, 255, 0)) << "1.4 kHz lies in the sixth band";
    auto top = [&](int j) {
        int y = H - 2;
        while (y > 0 && At(bars, column(j), y - 1) != colour::Background) --y;
        return y;
    };
    for (int j = 1; j <= 5; ++j) EXPECT_LT(top(6), top(j)) << "the sixth bar stands over the lower bands, " << j;
    EXPECT_EQ(At(bars, column(10), H - 2), colour::Background) << "nothing above 8 kHz";
    EXPECT_EQ(At(bars, column(10), H - 1), colour::Grid);

    DrawFreqVolAtPosition(*Form, 12000, 1);   // the silent second
    EXPECT_EQ(At(bars, column(6), H - 2), VbRGB(255, 255, 0)) << "busy: the bars stay";
    Mother->DispDynEqGrpWaitTimer_Timer();
    EXPECT_FALSE(Form->Paint.FreqVolBusy);
    DrawFreqVolAtPosition(*Form, 12000, 1);
    EXPECT_EQ(At(bars, column(6), H - 2), colour::Background);
    (void)no;
}

} // namespace
