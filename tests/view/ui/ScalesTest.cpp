// The time scale, the grid and the scroll scale on files made by sox: ticks
// and labels where the tick rule puts them, play marks, and the scroll scale
// driven with the mouse.
#include "app/TimeText.h"
#include "tests/view/ui/EditorTestSupport.h"
#include <QTest>

using namespace zv;
using namespace zvtest;

namespace {

class Scales : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        if (!HaveProgram("sox")) GTEST_SKIP() << "sox missing";
    }
    PictureBox& Scale() { return *Form->ScalePic; }
    PictureBox& Scroll() { return *Form->HScrollPic; }
    // Columns whose top row carries a tick line of the time scale.
    std::vector<int> TickColumns() {
        std::vector<int> xs;
        for (int x = 0; x < Scale().ClientWidth(); ++x)
            if (At(Scale(), x, 0) == colour::ScaleText) xs.push_back(x);
        return xs;
    }
    // Pixels of colour c inside a box of the picture.
    static int Count(PictureBox& p, int l, int t, int r, int b, int32_t c) {
        int n = 0;
        for (int y = t; y <= b; ++y)
            for (int x = l; x <= r; ++x) n += At(p, x, y) == c;
        return n;
    }
    // Pixels of text (anything but the background) inside a box of the scale.
    int Ink(int l, int t, int r, int b) {
        int n = 0;
        for (int y = t; y <= b; ++y)
            for (int x = l; x <= r; ++x) n += At(Scale(), x, y) != colour::ScaleBack;
        return n;
    }
};

// The tick step is the smallest table step wider than a 65-pixel interval,
// and the first tick the last multiple of it at or before the view's start.
TEST_F(Scales, TheTickRule) {
    const int32_t no = Open(Sox("t.wav", 8000, 1, 16, {"synth", "40", "sine", "100"}));
    struct Case {
        int32_t start, length;
        float step, first;
    } cases[] = {{1, 80000, 0.75f, 0},        // 10 s over 15 intervals: q = 0.667
                 {1, 240000, 3, 0},           // q = 2 exactly takes the next step up
                 {82401, 16000, 0.15f, 10.2f}, // from 10.3 s, 2 s long: step 0.15
                 {82401, 40000, 0.5f, 10},     // from 10.3 s, step 0.5: first tick left of the view
                 {1, 40, 0.01f, 0}};           // shorter than the smallest step
    for (const Case& c : cases) {
        View(no).ViewIsAll = false;
        View(no).ViewStart = c.start;
        View(no).ViewLength = c.length;
        RefreshWaveView();
        float first = -1, step = -1;
        GetPlayScaleStep(*Form, first, step);
        EXPECT_FLOAT_EQ(step, c.step) << c.start << "/" << c.length;
        EXPECT_NEAR(first, c.first, 1e-3) << c.start << "/" << c.length;
    }
}

// 30 s over 1000 pixels: a tick every 3 s with its label beside it; the tick
// at 30 s lies within 30 pixels of the right edge and is left out.
TEST_F(Scales, TicksAndLabelsFallWhereTheRulePutsThem) {
    const int32_t no = Open(Sox("thirty.wav", 8000, 1, 16, {"synth", "30", "sine", "100"}));
    const ViewInfo& v = View(no);
    std::vector<int> want;
    for (int t = 0; t <= 27; t += 3) want.push_back(CLng(XOf(v, CLng(t * 8000.0))));
    EXPECT_EQ(TickColumns(), want);
    const int H = Scale().ClientHeight();
    for (int i = 0; i < static_cast<int>(want.size()); ++i) {
        const std::string label = SecondsToTimeText(static_cast<float>(i * 3));
        const int w = CLng(Scale().TextWidth(label));
        EXPECT_GT(Ink(want[i] + 3, 1, want[i] + 3 + w, H - 1), 5) << label;
    }
    // The hint takes the middle; labels that would touch it are left empty.
    ScaleUsed = true;
    DrawPlayScale();
    Scale().SetFontBold(true);
    const int hw = CLng(Scale().TextWidth("Click or drag on this scale to play"));
    Scale().SetFontBold(false);
    const int hintLeft = CLng((Scale().ScaleWidth() - hw) / 2.0);
    EXPECT_GT(Count(Scale(), hintLeft, 0, hintLeft + hw, H - 1, vbBlue), 20);
    for (int x : want) {
        const int lw = CLng(Scale().TextWidth("15"));
        const bool touches = !(x + 3 + lw <= hintLeft || x + 3 >= hintLeft + hw);
        if (touches) {
            // Only the blue hint, no label ink, is left there.
            EXPECT_EQ(Count(Scale(), x + 3, 1, x + 2 + lw, H - 1, colour::ScaleText), 0) << x;
        }
        EXPECT_EQ(At(Scale(), x, 0) == colour::ScaleText || touches, true) << "the tick line stays";
    }
    ScaleUsed = false;
}

// A view between two ticks shows its start time at the left instead.
TEST_F(Scales, AViewWithoutTicksShowsItsStartTime) {
    const int32_t no = Open(Sox("fine.wav", 44100, 1, 16, {"synth", "2", "sine", "100"}));
    View(no).ViewIsAll = false;
    View(no).ViewStart = 44232;
    View(no).ViewLength = 176;
    RefreshWaveView();
    EXPECT_TRUE(TickColumns().empty());
    const int w = CLng(Scale().TextWidth("01"));
    EXPECT_GT(Ink(3, 1, 3 + w, Scale().ClientHeight() - 1), 5);
}

// Ticks are counted, not added up in single precision: a view a tenth of a
// second long near the end of a 69-hour file still draws its ten ticks.
TEST_F(Scales, AVeryLongFileDrawsItsScale) {
    int32_t no = 0;
    CreateFileRecord(no, 8000, 16, 1, 2000000000);
    Box(no).MakeVisible();
    View(no).ViewIsAll = false;
    View(no).ViewStart = 2000000000 - 801;
    View(no).ViewLength = 800;
    GridShowOnScreen = true;
    RefreshWaveView();
    float first = 0, step = 0;
    GetPlayScaleStep(*Form, first, step);
    EXPECT_FLOAT_EQ(step, 0.01f);
    const size_t ticks = TickColumns().size();
    EXPECT_GE(ticks, 8u);
    EXPECT_LE(ticks, 11u);
    EXPECT_GE(RowsIn(Pic(1), TickColumns()[1], colour::Grid).size(), 100u) << "the grid follows the same ticks";
    GridShowOnScreen = false;
}

// A play range shows as a grey box with a red outline; a play point as a red
// triangle; a range beyond the end of the file is dropped.
TEST_F(Scales, PlayMarks) {
    const int32_t no = Open(Sox("p.wav", 8000, 1, 16, {"synth", "10", "sine", "100"}));
    ViewInfo& v = View(no);
    const int H = Scale().ClientHeight();
    // Ticks every 0.75 s; the marks are placed clear of them and their labels.
    v.PlayFrom = 21001;
    v.PlayTo = 41001;
    DrawPlayScale();
    const int x1 = CLng(XOf(v, 21001)), x2 = CLng(XOf(v, 41001));
    EXPECT_EQ(At(Scale(), x1, H / 2), vbRed);
    EXPECT_EQ(At(Scale(), x2, H / 2), vbRed);
    EXPECT_EQ(At(Scale(), 350, H / 2), VbRGB(128, 128, 128)) << "grey inside";
    EXPECT_EQ(At(Scale(), 350, H - 1), vbRed) << "the outline's bottom";
    EXPECT_EQ(At(Scale(), x1 - 2, H / 2), colour::ScaleBack);

    v.PlayFrom = v.PlayTo = 63501;
    DrawPlayScale();
    const int x = CLng(XOf(v, 63501));
    // Each column i runs from row i down to row H - i, the end left out.
    for (int i = 0; i < H / 2; ++i) {
        EXPECT_EQ(At(Scale(), x + i, i), vbRed) << i;
        EXPECT_EQ(At(Scale(), x + i, H / 2 - 1), vbRed) << i;
    }
    EXPECT_EQ(At(Scale(), x, H - 1), vbRed) << "the left edge spans the full height";
    EXPECT_EQ(At(Scale(), x + H / 2 + 1, H / 2), colour::ScaleBack);

    v.PlayTo = 90000;   // beyond the 80,000 samples
    DrawPlayScale();
    EXPECT_EQ(v.PlayFrom, 0);
    EXPECT_EQ(v.PlayTo, 0);
}

// The grid: a vertical line at every tick through the wave band, four
// horizontal lines, and with mountains a line through the bookmark strip;
// both pictures of a stereo file alike.
TEST_F(Scales, TheGridFollowsTheTicks) {
    GridShowOnScreen = true;
    WaveFormDrawStyle = 1;
    const int32_t no = Open(Sox("g.wav", 8000, 2, 16, {"synth", "30", "sine", "0", "sine", "0"}));
    const ViewInfo& v = View(no);
    const zv::ViewState& vs = Look(no);
    const int T = CLng(vs.WaveCenterY - vs.WaveBandHeight / 2), B = CLng(vs.WaveCenterY + vs.WaveBandHeight / 2);
    for (int p = 1; p <= 2; ++p) {
        for (int t = 3; t <= 30; t += 3) {   // the tick at 0 lies just left of the picture
            const int x = CLng(XOf(v, CLng(t * 8000.0)));
            if (x > 997) continue;
            EXPECT_EQ(At(Pic(p), x, T + 10), colour::Grid) << "picture " << p << " tick " << t;
            EXPECT_EQ(At(Pic(p), x + 2, T + 10), colour::Background);
        }
        for (int y : {T, B, CLng(T + vs.WaveBandHeight / 4), CLng(B - vs.WaveBandHeight / 4)})
            if (y < Pic(p).ClientHeight()) {
                EXPECT_EQ(At(Pic(p), 50, y), colour::Grid) << "picture " << p << " row " << y;
            }
    }
    GridShowOnScreen = false;
}

// The scroll scale stands for the whole file: the view as a box, the
// selection inside it, the play range over it.
TEST_F(Scales, TheScrollScaleShowsViewSelectionAndPlayRange) {
    const int32_t no = Open(Sox("s.wav", 8000, 1, 16, {"synth", "100", "sine", "100"}));
    ViewInfo& v = View(no);
    v.ViewIsAll = false;
    v.ViewStart = 200001;
    v.ViewLength = 200000;
    v.SelStart = 240001;
    v.SelEnd = 280001;
    v.PlayFrom = 300001;
    v.PlayTo = 360001;
    RefreshWaveView();
    const int W1 = CLng(Scroll().ScaleWidth() - 1), H = Scroll().ClientHeight();
    auto x = [&](double p) { return CLng(p / 800000 * W1); };
    EXPECT_EQ(Form->Paint.ScrollViewPixels[1], x(200001));
    EXPECT_EQ(Form->Paint.ScrollViewPixels[2], x(400001));
    EXPECT_EQ(At(Scroll(), x(220000), 0), colour::Background) << "the viewed part";
    EXPECT_EQ(At(Scroll(), x(100000), 0), colour::Bottom) << "the rest of the file";
    EXPECT_EQ(At(Scroll(), x(260000), 2), colour::Selected);
    EXPECT_EQ(At(Scroll(), x(260000), 1), colour::Background) << "two pixels clear of the edge";
    EXPECT_EQ(At(Scroll(), x(300001), H / 2), vbRed);
    EXPECT_EQ(At(Scroll(), x(330000), 2), vbRed) << "the outline's top";
    EXPECT_EQ(At(Scroll(), x(330000), H / 2), colour::Background);
}

// A press beside the box pages by a view length; dragging the box moves the
// view by the samples the pointer travelled.
TEST_F(Scales, TheScrollScaleByMouse) {
    SizeForm(644, 600);   // a scroll scale 600 pixels wide
    const int32_t no = Open(Sox("m.wav", 8000, 1, 16, {"synth", "1000000s", "sine", "100"}));
    ASSERT_EQ(Scroll().ClientWidth(), 600);
    ViewInfo& v = View(no);
    auto setView = [&](int32_t start) {
        v.ViewIsAll = false;
        v.ViewStart = start;
        v.ViewLength = 100000;
        RefreshWaveView();
    };
    setView(250001);
    EXPECT_EQ(Form->Paint.ScrollViewPixels[1], 150);
    EXPECT_EQ(Form->Paint.ScrollViewPixels[2], 210);
    QTest::mouseClick(&Scroll(), Qt::LeftButton, {}, QPoint(149, 5));
    EXPECT_EQ(v.ViewStart, 150001);
    setView(250001);
    QTest::mouseClick(&Scroll(), Qt::LeftButton, {}, QPoint(211, 5));
    EXPECT_EQ(v.ViewStart, 350001);

    setView(250001);
    QTest::mousePress(&Scroll(), Qt::LeftButton, {}, QPoint(180, 5));
    EXPECT_TRUE(Form->ScrollDragging);
    QTest::mouseMove(&Scroll(), QPoint(240, 5));
    EXPECT_EQ(v.ViewStart, 250001 + CLng(60 * (1000000.0 / 600)));
    QTest::mouseRelease(&Scroll(), Qt::LeftButton, {}, QPoint(240, 5));
    EXPECT_FALSE(Form->ScrollDragging);

    // Paging back from near the start ends at the first sample.
    setView(100);
    QTest::mouseClick(&Scroll(), Qt::LeftButton, {}, QPoint(0, 5));
    EXPECT_EQ(v.ViewStart, 100) << "the box starts at 0: a press on it is a drag";
    setView(60001);
    QTest::mouseClick(&Scroll(), Qt::LeftButton, {}, QPoint(0, 5));
    EXPECT_EQ(v.ViewStart, 1);
}

} // namespace
