// Selecting on the wave pictures with the mouse: two clicks, a drag with its
// inverted feedback, a grabbed boundary, the right button's fine adjustment,
// the start and end stages of the select commands, and the channel chosen by
// the picture pressed.
#include "tests/view/ui/EditorInputSupport.h"
#include "app/DirectXMod.h"
#include "platform/qt/WinColor.h"

using namespace zv;
using namespace zvtest;

namespace {

class MouseSelection : public EditorInput {
protected:
    // The file shown from sample 1001 with one sample per pixel: x is sample 1001 + x.
    int32_t OpenAtOnePerPixel(int channels = 1) {
        const int32_t no = OpenTake(channels);
        ShowView(no, 1001, 999);
        EXPECT_DOUBLE_EQ(Look(no).PixelsPerSample, 1.0);
        return no;
    }
    std::pair<int32_t, int32_t> Sel(int32_t no) { return {View(no).SelStart, View(no).SelEnd}; }
};

const char* const ReplaceTip =
    "Using left mouse (when a selection is already there) will clear previous selection and start a new selection. "
    "Drag the select boundary lines or use right mouse button near the start or end of selection to fine adjust "
    "current selection.";

} // namespace

// The first click makes a point and waits for the second; the second makes
// the range between them whichever came first. A first click that replaces a
// range says so; one that replaces a point does not.
TEST_F(MouseSelection, TwoClicksMakeARangeInEitherOrder) {
    const int32_t no = OpenAtOnePerPixel();
    struct Case {
        double first, second;
        int32_t from, to;
    } cases[] = {{100, 300, 1101, 1301}, {350, 200, 1201, 1351}};
    for (const Case& c : cases) {
        Click(&Pic(1), {c.first, 40});
        EXPECT_EQ(Sel(no), std::make_pair(int32_t(1001 + c.first), int32_t(1001 + c.first)));
        EXPECT_EQ(Look(no).SelectMouseMode, SelectMouseMode::FirstPoint) << "waiting for the second click";
        Click(&Pic(1), {c.second, 40});
        EXPECT_EQ(Sel(no), std::make_pair(c.from, c.to));
        EXPECT_EQ(Look(no).SelectMouseMode, SelectMouseMode::Select);
    }
    EXPECT_EQ(View(no).SelHistStart[static_cast<size_t>(View(no).SelHistPos)], 1201) << "noted in the history";
    EXPECT_EQ(Tips, std::vector<std::string>{ReplaceTip}) << "only the first click over a range says so";

    Tips.clear();
    View(no).SelStart = View(no).SelEnd = 1200;
    Click(&Pic(1), {220, 40});
    EXPECT_TRUE(Tips.empty()) << "a point replaced by a point says nothing";
}

// Zoomed in, a sample is wider than the boundary's tolerance: a second click
// on the first point's sample but off its line changes nothing.
TEST_F(MouseSelection, ASecondClickOnTheFirstSampleChangesNothing) {
    const int32_t no = OpenTake();
    ShowView(no, 1001, 111);   // 9 pixels a sample
    ASSERT_DOUBLE_EQ(Look(no).PixelsPerSample, 9.0);
    Click(&Pic(1), {45, 40});
    ASSERT_EQ(Sel(no), std::make_pair(1006, 1006));
    Click(&Pic(1), {47.9, 40});
    EXPECT_EQ(Sel(no), std::make_pair(1006, 1006));
    EXPECT_EQ(Look(no).SelectMouseMode, SelectMouseMode::FirstPoint);
    Click(&Pic(1), {94, 40});
    EXPECT_EQ(Sel(no), std::make_pair(1006, 1011));
}

// A window busy when the user pressed (a read of a slow disk) takes the
// press, the moves and the release all at once, before its 70 ms timer can
// fire: the events' own times tell a drag from a click.
TEST_F(MouseSelection, ADragTakenAllAtOnceIsStillADrag) {
    struct Case {
        const char* Name;
        quint64 Move, Release;   // ms after the press
        std::pair<int32_t, int32_t> Sel;
    } cases[] = {
        {"moved after the wait", 150, 200, {1101, 1401}},
        {"a shake within the wait", 20, 40, {1101, 1101}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const int32_t no = OpenAtOnePerPixel();
        Look(no).SelectMouseMode = SelectMouseMode::Select;
        const quint64 at = 5000000;
        Send(&Pic(1), QEvent::MouseButtonPress, {100, 40}, Qt::LeftButton, Qt::LeftButton, at);
        Send(&Pic(1), QEvent::MouseMove, {400, 40}, Qt::NoButton, Qt::LeftButton, at + c.Move);
        Send(&Pic(1), QEvent::MouseButtonRelease, {400, 40}, Qt::LeftButton, Qt::NoButton, at + c.Release);
        EXPECT_EQ(Sel(no), c.Sel);
    }
}

// The selection guide is written over the wave's background and, where the
// selection lies under it, over the selected area, which a scheme colours
// darker or lighter than the background (built-in scheme 5: its pale yellow
// text over light grey, and over mid grey). In every built-in scheme each
// part of it reads at 4.5:1 at least on what lies under it, as the status
// strip does.
TEST_F(MouseSelection, TheGuideReadsOnTheBackgroundAndOnTheSelection) {
    const auto scheme = SchemeColors;
    struct Restore {
        decltype(SchemeColors)& S;
        decltype(SchemeColors) Was;
        ~Restore() { S = Was; }
    } restore{SchemeColors, scheme};
    const int32_t no = OpenAtOnePerPixel();
    for (int32_t s = 0; s <= 9; ++s) {
        SCOPED_TRACE("colour scheme " + std::to_string(s));
        SchemeColors = BuiltInColorScheme(s);
        for (int i = 1; i <= 2; ++i) Pic(i).SetForeColor(SchemeColors[11]);
        // A range under the middle of the guide's lines.
        View(no).SelStart = 1061;
        View(no).SelEnd = 1251;
        // Drawn without the guide, then with it: the guide is what changed.
        Form->Paint.SelectionGuideCount = 15;
        RefreshWaveView();
        const QImage under = Pic(1).Image().copy();
        Form->Paint.SelectionGuideCount = 0;
        RefreshWaveView();
        const QImage& shown = Pic(1).Image();
        ASSERT_EQ(shown.size(), under.size());
        // The best contrast of the guide's pixels with what lies under them,
        // where that is the background (of their row: it is shaded from row
        // to row; the picture's right end, where no text goes) or the
        // selected area, not the wave.
        const int32_t selected = ResolveWinColor(SchemeColors[5]);
        double best[2] = {0, 0};
        int pixels[2] = {0, 0};
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                if (shown.pixel(x, y) == under.pixel(x, y)) continue;
                const int32_t below = QRgbToWinColor(under.pixel(x, y));
                const int32_t back = QRgbToWinColor(under.pixel(under.width() - 3, y));
                const int k = below == selected ? 1 : below == back ? 0 : -1;
                if (k < 0) continue;
                ++pixels[k];
                best[k] = std::max(best[k], ContrastRatio(QRgbToWinColor(shown.pixel(x, y)), below));
            }
        ASSERT_GT(pixels[0], 0) << "the guide is written on the background";
        ASSERT_GT(pixels[1], 0) << "the guide runs over the selection";
        EXPECT_GE(best[0], 4.5) << "on the background";
        EXPECT_GE(best[1], 4.5) << "on the selection";
    }
}

// A drag shows the dragged strip inverted over the last drawing and the
// pending range in the labels; the release makes it the selection, in
// ascending order, bounded by the file; a drag back to its start changes nothing.
TEST_F(MouseSelection, ADragSelectsWithInvertedFeedback) {
    const int32_t no = OpenAtOnePerPixel();
    ShowHhmmss = 0;
    const int y = 5;   // above the wave: background
    Press(&Pic(1), {100, 40});
    Drag(&Pic(1), {400, 40});
    EXPECT_FALSE(Form->MouseDragged) << "moves in the first 70 ms are ignored";
    Waited();
    Drag(&Pic(1), {400, 40});
    EXPECT_TRUE(Form->MouseDragged);
    EXPECT_EQ(At(Pic(1), 250, y), 0xFFFFFF) << "the strip shows inverted";
    EXPECT_EQ(At(Pic(1), 450, y), colour::Background);
    EXPECT_EQ(Label(Form->SelectLbl[1]), "1101");
    EXPECT_EQ(Label(Form->SelectLbl[2]), "1401");
    EXPECT_EQ(Label(Form->SelectLbl[0]), "301");
    Drag(&Pic(1), {50, 40});
    EXPECT_EQ(At(Pic(1), 250, y), colour::Background) << "the last feedback is wiped";
    EXPECT_EQ(At(Pic(1), 75, y), 0xFFFFFF);
    EXPECT_EQ(Label(Form->SelectLbl[1]), "1051") << "a backward drag shows its ends in order";
    Release(&Pic(1), {50, 40});
    EXPECT_EQ(Sel(no), std::make_pair(1051, 1101));
    EXPECT_EQ(Look(no).SelectMouseMode, SelectMouseMode::Select);
    EXPECT_FALSE(Form->MouseButtonDown);
    EXPECT_FALSE(Form->MouseDragged);

    DragAcross(&Pic(1), {{600, 40}, {700, 40}, {600.4, 40}});
    EXPECT_EQ(Sel(no), std::make_pair(1051, 1101)) << "a drag back to its sample keeps the selection";

    ShowView(no, 1, 8000);
    DragAcross(&Pic(1), {{500, 40}, {2500, 40}});
    EXPECT_EQ(Sel(no), std::make_pair(SampleAtX(View(no), Look(no), 8000, 500), 8000)) << "beyond the picture: the file's end";
    EXPECT_EQ(View(no).ViewStart, 1) << "the view does not scroll";
}

// With one channel chosen only its picture shows the drag.
TEST_F(MouseSelection, TheDragShowsOnTheEditedChannelsOnly) {
    const int32_t no = OpenAtOnePerPixel(2);
    View(no).SelBothChannels = false;
    View(no).SelChannel = 2;
    Press(&Pic(2), {100, 40});
    Waited();
    Drag(&Pic(2), {400, 40});
    EXPECT_EQ(At(Pic(2), 250, 5), 0xFFFFFF);
    EXPECT_EQ(At(Pic(1), 250, 5), colour::Background);
    Release(&Pic(2), {400, 40});
    View(no).SelBothChannels = true;
    Press(&Pic(1), {500, 40});
    Waited();
    Drag(&Pic(1), {800, 40});
    EXPECT_EQ(At(Pic(1), 650, 5), 0xFFFFFF);
    EXPECT_EQ(At(Pic(2), 650, 5), 0xFFFFFF);
    Release(&Pic(1), {800, 40});
}

// A press strictly within 2 units of a boundary grabs it: its lines widen and
// follow the pointer, and the release moves that end (past the other end the
// two change places). Both ends within reach: the release moves the start.
TEST_F(MouseSelection, AGrabbedBoundaryFollowsAndMovesItsEnd) {
    const int32_t no = OpenAtOnePerPixel();
    struct Case {
        int32_t from, to;
        double press, release;
        int32_t wantFrom, wantTo;
        bool start, end;
    } cases[] = {
        {1101, 1401, 101.9, 600, 1401, 1601, true, false},   // the start past the end
        {1101, 1401, 98.1, 50, 1051, 1401, true, false},
        {1101, 1401, 399, 200, 1101, 1201, false, true},
        {1101, 1401, 399, 50, 1051, 1101, false, true},      // the end before the start
        {1101, 1103, 101, 300, 1103, 1301, true, true},      // both within reach
    };
    for (const Case& c : cases) {
        View(no).SelStart = c.from;
        View(no).SelEnd = c.to;
        RefreshWaveView();
        const int32_t history = View(no).SelHistPos;
        Press(&Pic(1), {c.press, 40});
        EXPECT_EQ(Look(no).SelectMouseMode, SelectMouseMode::EdgeDrag) << c.press;
        EXPECT_EQ(Form->StartEdgeGrabbed, c.start);
        EXPECT_EQ(Form->EndEdgeGrabbed, c.end);
        if (c.start) {
            EXPECT_EQ(Form->SelectStartLine[1]->width(), 3);
        }
        Waited();
        Drag(&Pic(1), {c.release, 40});
        if (c.start) {
            EXPECT_EQ(Form->SelectStartLine[1]->x(), int(c.release) - 1);
        }
        if (c.end) {
            EXPECT_EQ(Form->SelectEndLine[2]->x(), int(c.release) - 1);
        }
        EXPECT_EQ(Pic(1).MousePointer(), vbSizeWE);
        EXPECT_EQ(Sel(no), std::make_pair(c.from, c.to)) << "nothing changes before the release";
        Release(&Pic(1), {c.release, 40});
        EXPECT_EQ(Sel(no), std::make_pair(c.wantFrom, c.wantTo)) << c.press << " to " << c.release;
        EXPECT_EQ(Look(no).SelectMouseMode, SelectMouseMode::Select);
        EXPECT_EQ(Form->SelectStartLine[1]->width(), 1);
        EXPECT_EQ(Form->SelectEndLine[1]->width(), 1);
        EXPECT_FALSE(Form->StartEdgeGrabbed || Form->EndEdgeGrabbed);
        EXPECT_LE(View(no).SelHistPos - history, 1) << "the press noted the selection, the release does not";
    }
    // Two units away is not on the line.
    View(no).SelStart = 1101;
    View(no).SelEnd = 1401;
    RefreshWaveView();
    Press(&Pic(1), {102, 40});
    EXPECT_EQ(Look(no).SelectMouseMode, SelectMouseMode::FirstPoint);
    Release(&Pic(1), {102, 40});
    // Without a press the pointer says where a boundary can be grabbed.
    Look(no).SelectMouseMode = SelectMouseMode::Select;
    View(no).SelStart = 1101;
    View(no).SelEnd = 1401;
    RefreshWaveView();
    Hover(&Pic(1), {399, 40});
    EXPECT_EQ(Pic(1).MousePointer(), vbSizeWE);
    Hover(&Pic(1), {250, 40});
    EXPECT_EQ(Pic(1).MousePointer(), vbCrosshair);
}

// The right button moves the nearer end to the pointer (a tie moves the start
// in stage 0 and the end in stage 1); without a selection it selects from the
// file's start. The stages of the Select Start/End commands set one end.
TEST_F(MouseSelection, TheRightButtonAndTheSelectEndStages) {
    const int32_t no = OpenAtOnePerPixel();
    struct Case {
        int32_t stage, from, to;
        Qt::MouseButton button;
        double x;
        int32_t wantFrom, wantTo;
    } cases[] = {
        {0, 0, 0, Qt::RightButton, 300, 1, 1301},
        {0, 1101, 1301, Qt::RightButton, 150, 1151, 1301},
        {0, 1101, 1301, Qt::RightButton, 200, 1201, 1301},   // tie: the start
        {1, 1101, 1301, Qt::RightButton, 200, 1101, 1201},   // tie: the end
        {0, 1101, 1301, Qt::RightButton, 500, 1101, 1501},
        {2, 1101, 1301, Qt::LeftButton, 200, 1201, 1301},
        {2, 1101, 1301, Qt::LeftButton, 500, 1501, 8000},    // beyond the end: to the file's end
        {3, 1101, 1301, Qt::LeftButton, 500, 1101, 1501},
        {3, 1101, 1301, Qt::RightButton, 50, 1, 1051},       // before the start: from the file's start
        {3, 0, 0, Qt::LeftButton, 500, 1, 1501},
        {0, 1101, 1301, Qt::MiddleButton, 500, 1101, 1301},
    };
    for (const Case& c : cases) {
        Look(no).SelectMouseMode = static_cast<SelectMouseMode>(c.stage);
        View(no).SelStart = c.from;
        View(no).SelEnd = c.to;
        Click(&Pic(1), {c.x, 40}, c.button);
        EXPECT_EQ(Sel(no), std::make_pair(c.wantFrom, c.wantTo)) << "stage " << c.stage << " at " << c.x;
        EXPECT_EQ(Look(no).SelectMouseMode, static_cast<SelectMouseMode>(c.button == Qt::MiddleButton ? c.stage : 0));
    }
    EXPECT_EQ(Look(no).LastMouseButton, vbMiddleButton);
}

// With one channel chosen, a press on the other channel's picture chooses it
// first; with both chosen it changes nothing. An empty file takes no press.
TEST_F(MouseSelection, ThePicturePressedChoosesTheChannel) {
    const int32_t no = OpenAtOnePerPixel(2);
    View(no).SelBothChannels = false;
    View(no).SelChannel = 1;
    Form->MainMenuSetForSelSingleOrBothChan();
    Press(&Pic(2), {100, 40}, Qt::MiddleButton);
    Release(&Pic(2), {100, 40}, Qt::MiddleButton);
    EXPECT_EQ(View(no).SelChannel, 2);
    EXPECT_TRUE(Form->MouseToolbarButtons["SelSingle2"]->isChecked());
    EXPECT_EQ(View(no).SelStart, 0) << "a middle press selects nothing";
    View(no).SelBothChannels = true;
    Click(&Pic(1), {100, 40});
    EXPECT_EQ(View(no).SelChannel, 2);

    ASSERT_TRUE(Rec(no).FileMemo->WaveDataDelete(1, 0, 8000, "Delete", true));
    ASSERT_EQ(Rec(no).FileMemo->WavWaveINos, 0);
    View(no).SelStart = View(no).SelEnd = 0;
    Look(no).SelectMouseMode = SelectMouseMode::Select;
    Look(no).LastMouseButton = 0;
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton}) Click(&Pic(1), {100, 40}, b);
    EXPECT_EQ(View(no).SelStart, 0);
    EXPECT_EQ(Look(no).SelectMouseMode, SelectMouseMode::Select);
    EXPECT_EQ(Look(no).LastMouseButton, 0);
}
