/*
 * Checks that the tool-button panels place their rectangles, frames, labels and heights by fixed
 * placement rules. ExpectedFlow recomputes those rules independently from the group table and the
 * frame settings. Painted copies what the panel area actually laid out into comparable Row and
 * Cell values. HeightFor gives the expected panel height. Each test opens the window through the
 * fixture at a chosen width and button size, then compares the painted tables, widget geometry,
 * stored settings or image pixels with the model.
 */
#include "tests/mainwin/ui/PanelTestSupport.h"
#include <QLabel>
#include <QMenu>
#include <gtest/gtest.h>
#include <tuple>

using namespace zv;
using namespace zvtest;

namespace {

// One placed rectangle: inclusive left and right pixel columns, the group number, and the button
// index, where 0 marks the group's strip.
struct Cell {
    int32_t Left, Right, Grp, Btn;
    bool operator==(const Cell&) const = default;
};
// One row of rectangles, with inclusive top and bottom pixel lines.
struct Row {
    int32_t Top, Bottom;
    std::vector<Cell> Cells;
    bool operator==(const Row&) const = default;
};
// Index 0 of both arrays is unused, so the panel number indexes them directly.
struct Flow {
    std::vector<Row> Rows[3];   // 1 top, 2 bottom: the rectangle rows
    int32_t R[3] = {0, 0, 0};   // rows counted with the frames
};

// The placement rules of the panels, written out plainly: the model the
// painted rectangle tables must equal.
Flow ExpectedFlow(int availW, int BW, int BH) {
    // Width of each of the four frames when shown, indexed by frame number. A folded frame takes
    // 8.
    const int frameW[5] = {0, 39, 171, 171, 171};
    Flow f;
    int x[3], r[3], top[3];
    // Bottom panel rows 1 and 2 stop 124 short of the available width, clear of the band display.
    // No row is narrower than 500, so a 400 wide window wraps like a 500 wide one.
    auto maxW = [&](int p) { return std::max(p == 2 && r[2] < 3 ? availW - 124 : availW, 500); };
    auto start = [&](int p) {
        x[p] = 1;
        r[p] += 1;
        top[p] = (r[p] - 1) * (BH + 3) + 2;
        f.Rows[p].push_back({top[p], top[p] + BH - 1, {}});
    };
    for (int p : {1, 2}) {
        r[p] = 0;
        start(p);
    }
    // Groups are handled in number order. Each adds its 8 wide strip, followed by its buttons only
    // if it is visible.
    for (int g = 1; g <= 12; ++g) {
        const ToolBtnGroup& grp = ToolBtnGroups[g];
        const int p = grp.PanelNo;
        if (!grp.Visible) {
            // A hidden group needs room only for its strip and one gap column.
            if (x[p] + 8 + 1 > maxW(p)) start(p);
            x[p] += 1;
            f.Rows[p].back().Cells.push_back({x[p], x[p] + 7, g, 0});
            x[p] += 9;
            continue;
        }
        // A visible group wraps before its strip unless the strip and its first button fit
        // together, so a strip is never left alone at a row end.
        if (x[p] + 8 + BW + 1 > maxW(p)) start(p);
        // Starting at x 1, the strip takes columns 2 to 9 and x becomes 11. A 24 wide button then
        // takes 11 to 34, and the next one starts at 36.
        x[p] += 1;
        f.Rows[p].back().Cells.push_back({x[p], x[p] + 7, g, 0});
        x[p] += 9;
        for (int b = 1; b <= grp.ButtonCount; ++b) {
            if (x[p] + BW > maxW(p)) start(p);
            f.Rows[p].back().Cells.push_back({x[p], x[p] + BW - 1, g, b});
            x[p] += BW + 1;
        }
    }
    // Frames follow the buttons: frame 1 in the top panel, frames 2 to 4 in the bottom one. A wrap
    // here counts a row without adding a rectangle row, so R can exceed the number of Rows.
    for (int n = 1; n <= 4; ++n) {
        const int p = n == 1 ? 1 : 2;
        const int w = Val(ReadSetting("ToolButton", "DisplayVisible" + std::to_string(n), "1")) == 1 ? frameW[n] : 8;
        if (x[p] + w > maxW(p)) {
            x[p] = 1;
            r[p] += 1;
        }
        x[p] += w + 1;
    }
    f.R[1] = r[1];
    f.R[2] = r[2];
    return f;
}

// Copies the 1-based row and cell tables of a panel into value types so whole panels compare with
// a single equality.
std::vector<Row> Painted(int32_t p) {
    const auto& rows = PanelArea()->BtnRows(p);
    const int32_t count = PanelArea()->BtnRowCount(p);
    std::vector<Row> out;
    for (int32_t r = 1; r <= count; ++r) {
        Row row{rows[r].Top, rows[r].Bottom, {}};
        for (int32_t c = 1; c <= rows[r].CellCount; ++c) {
            const ToolBtnRect& k = rows[r].Cells[c];
            row.Cells.push_back({k.Left, k.Right, k.GrpNo, k.BtnIndx});
        }
        out.push_back(row);
    }
    return out;
}

// Panel pixels for R rows: at most three and a half rows, through twips.
int HeightFor(int R, int TH) {
    // With TH 20 and four or more rows, this gives 3.5 × 21 = 73.5 pixels, or 1102.5 twips, and
    // the small-size test expects 73.
    const double px = R < 4 ? R * (TH + 1.0) : 3.5 * (TH + 1);
    return TwipsToPixels(CLng(px * 15));
}

class ToolPanelLayout : public PanelFixture {};

} // namespace

TEST_F(ToolPanelLayout, RectanglesAndHeightsFollowThePlacementRulesAtBothSizes) {
    // Size 1 uses small buttons and size 2 uses large ones. Width 400 checks the 500 minimum.
    for (int32_t size : {1, 2}) {
        for (int width : {1600, 1000, 640, 400}) {
            SCOPED_TRACE("size " + std::to_string(size) + " width " + std::to_string(width));
            OpenWindow(width, size);
            const int BW = size == 1 ? 24 : 32, BH = size == 1 ? 18 : 24, TH = size == 1 ? 20 : 26;
            EXPECT_EQ(ToolImg->ButtonPicWidth, BW);
            EXPECT_EQ(ToolImg->ButtonPicHeight, BH);
            const Flow want = ExpectedFlow(width, BW, BH);
            for (int32_t p : {1, 2}) {
                EXPECT_EQ(Painted(p), want.Rows[p]) << "panel " << p;
                EXPECT_EQ(Panel(p).height(), HeightFor(want.R[p], TH)) << "panel " << p;
            }
            // Every placed button knows its cell.
            for (int32_t g = 1; g <= 12; ++g)
                for (int32_t b = 1; b <= (ToolBtnGroups[g].Visible ? ToolBtnGroups[g].ButtonCount : 0); ++b) {
                    const ToolBtnInfo& info = ToolBtnGroups[g].Buttons[b];
                    const auto& rows = PanelArea()->BtnRows(ToolBtnGroups[g].PanelNo);
                    // A button's row and cell numbers must lead back to a cell naming the same
                    // group and button.
                    const ToolBtnRect& cell = rows[info.RowNo].Cells[info.CellNo];
                    EXPECT_EQ(std::tie(cell.GrpNo, cell.BtnIndx), std::tie(g, b));
                }
        }
    }
}

TEST_F(ToolPanelLayout, WorkedPlacesOfTheSmallButtons) {
    // Every group is made visible before the window opens, so the worked places below do not
    // depend on stored settings.
    for (int g = 1; g <= 12; ++g) WriteSetting("ToolButton", GroupVisibleKey(g), "1");
    OpenWindow(500, 1);
    // Rows of pictures at lines 2, 23, 44; a box spans lines 1 to 20 of row 1.
    ASSERT_GE(PanelArea()->BtnRowCount(1), 4);
    EXPECT_EQ(PanelArea()->BtnRows(1)[1].Top, 2);
    EXPECT_EQ(PanelArea()->BtnRows(1)[1].Bottom, 19);
    EXPECT_EQ(PanelArea()->BtnRows(1)[2].Top, 23);
    EXPECT_EQ(PanelArea()->BtnRows(1)[3].Top, 44);
    const ToolBtnRect& strip = PanelArea()->BtnRows(1)[1].Cells[1];
    EXPECT_EQ((Cell{strip.Left, strip.Right, strip.GrpNo, strip.BtnIndx}), (Cell{2, 9, 1, 0}));
    EXPECT_EQ(PanelArea()->BtnRows(1)[1].Cells[2].Left, 11);
    EXPECT_EQ(PanelArea()->BtnRows(1)[1].Cells[2].Right, 34);
    EXPECT_EQ(PanelArea()->BtnRows(1)[1].Cells[3].Left, 36);
    // Four rows or more: three and a half rows, 73.5 pixels in twips.
    EXPECT_EQ(Panel(1).height(), 73);
    const QImage img = PanelImage(1);
    EXPECT_EQ(img.pixel(10, 1), qRgb(0, 0, 0)) << "the box is one pixel outside the cell";
    EXPECT_EQ(img.pixel(35, 20), qRgb(0, 0, 0)) << "neighbouring boxes share a column";
    EXPECT_EQ(img.pixel(11, 2), NormalLook("File New").pixel(0, 0));
    EXPECT_EQ(img.pixel(34, 19), NormalLook("File New").pixel(23, 17));

    // A window narrower than 500 wraps like one 500 wide.
    const std::vector<Row> at500 = [&] {
        OpenWindow(500, 1);
        return Painted(1);
    }();
    OpenWindow(400, 1);
    EXPECT_EQ(Painted(1), at500);
}

TEST_F(ToolPanelLayout, TheBottomRowsStopShortOfTheBandDisplayAndTheFramesWrap) {
    OpenWindow(1000, 1);
    // The band display is 124 wide at the right end of a 1000 wide window, starting at 876.
    EXPECT_EQ(Area().DispFrqVolPic->geometry(), QRect(1000 - 124, 0, 124, 54));
    for (int32_t r = 1; r <= std::min(PanelArea()->BtnRowCount(2), 2); ++r)
        for (int32_t c = 1; c <= PanelArea()->BtnRows(2)[r].CellCount; ++c)
            EXPECT_LE(PanelArea()->BtnRows(2)[r].Cells[c].Right, 1000 - 124);
    // A frame is placed level with the button boxes of its row.
    for (int n = 2; n <= 4; ++n) {
        // The frame's top plus one must fall on a row top (2, 23, 44…), which are 21 apart for
        // small buttons.
        const int y = Area().NonBtnFramePic[n]->y() + 1;
        EXPECT_EQ((y - 2) % 21, 0) << n;
        EXPECT_EQ(Area().NonBtnFramePic[n]->width(), 171);
        EXPECT_EQ(Area().NonBtnFramePic[n]->height(), 20);
    }
    // The band display sits on the panel's image's right end; frames never reach under it.
    for (int n = 2; n <= 4; ++n)
        if (Area().NonBtnFramePic[n]->y() < 42) {
            EXPECT_LE(Area().NonBtnFramePic[n]->geometry().right(), 1000 - 124);
        }
}

TEST_F(ToolPanelLayout, TheSpeedLabelsStandOverThePlaySpeedButtonWhileItsGroupIsOpen) {
    OpenWindow(1000, 2);
    auto at = PlaceOf("Play Speed");
    ASSERT_TRUE(at);
    QLabel* l1 = Area().SpeedDispLbl[1];
    QLabel* l2 = Area().SpeedDispLbl[2];
    EXPECT_TRUE(l1->isVisible());
    // Large buttons are 32 by 24, so the two 12 high labels fill the button cell one above the
    // other.
    EXPECT_EQ(l1->geometry(), QRect(at->Cell.left(), at->Cell.top(), 32, 12));
    EXPECT_EQ(l2->geometry(), QRect(at->Cell.left(), at->Cell.top() + 12, 32, 12));
    EXPECT_EQ(l1->text(), "100%") << "at load: the whole percent";

    // Button index 0 is the group's strip, and clicking it toggles the group's visibility.
    ToolButtonClicked(10, 0);   // fold the group
    EXPECT_FALSE(l1->isVisible());
    EXPECT_FALSE(l2->isVisible());
    EXPECT_EQ(ReadSetting("ToolButton", "GroupVisible10", ""), "0");
    ToolButtonClicked(10, 0);
    EXPECT_TRUE(l1->isVisible());
    EXPECT_EQ(l2->y(), l1->y() + l1->height());
}

TEST_F(ToolPanelLayout, TheSizeMenuSwitchesPicturesLayoutAndTheEditorWindow) {
    OpenWindow(1000, 2);
    QAction* small = Commands().Action("View_ToolBtnSize_Mnu1");
    QAction* large = Commands().Action("View_ToolBtnSize_Mnu2");
    ASSERT_TRUE(small && large);
    EXPECT_TRUE(large->isChecked());
    const int topHeight = Panel(1).height();

    small->trigger();
    EXPECT_EQ(ToolButtonsUseSize, 1);
    EXPECT_TRUE(small->isChecked());
    EXPECT_FALSE(large->isChecked());
    EXPECT_EQ(ToolImg->ButtonPicWidth, 24);
    // The row height must equal the small picture height of 18.
    EXPECT_EQ(PanelArea()->BtnRows(1)[1].Bottom - PanelArea()->BtnRows(1)[1].Top + 1, 18);
    EXPECT_NE(Panel(1).height(), topHeight);
    EXPECT_EQ(Mother->ClientSize().height(), Area().height() - Panel(1).height() - Panel(2).height())
        << "the child windows take the room between the panels";
    EXPECT_EQ(Area().NonBtnFramePic[3]->height(), 20);

    // The marked entry again: the same size, painted again.
    Panel(1).Cls();
    small->trigger();
    EXPECT_EQ(ToolButtonsUseSize, 1);
    EXPECT_TRUE(small->isChecked());
    auto at = PlaceOf("File New");
    ASSERT_TRUE(at);
    EXPECT_EQ(PanelImage(1).pixel(at->Cell.topLeft()), NormalLook("File New").pixel(0, 0));
}

TEST_F(ToolPanelLayout, FoldingAFrameWritesItsKeyAndRelaysTheBottomPanel) {
    OpenWindow(1000, 1);
    const int left4 = Area().NonBtnFramePic[4]->x();
    Area().NonBtnFrmFoldImg_Click(3);
    EXPECT_EQ(ReadSetting("ToolButton", "DisplayVisible3", ""), "0");
    // A folded frame takes 8 columns, the same width ExpectedFlow gives it, so frame 4 moves left.
    EXPECT_EQ(Area().NonBtnFramePic[3]->width(), 8);
    EXPECT_NE(Area().NonBtnFramePic[4]->x(), left4);
    Area().NonBtnFrmFoldImg_Click(3);
    EXPECT_EQ(ReadSetting("ToolButton", "DisplayVisible3", ""), "1");
    EXPECT_EQ(Area().NonBtnFramePic[3]->width(), 171);
    // The arrow shows which way it folds.
    EXPECT_EQ(Area().NonBtnFrmFoldImg[3]->Picture(), Area().BtnFrmFoldLeftImg);
}

TEST_F(ToolPanelLayout, AResizeBurstRepaintsOnceTheResizingPauses) {
    OpenWindow(1000, 1);
    // The resizes are delivered but no timer runs: on a slow machine the
    // pause would otherwise pass while they are, and the test ends it itself.
    const auto noTimers = QEventLoop::AllEvents | QEventLoop::X11ExcludeTimers;
    Mother->resize(700, 700);
    QApplication::processEvents(noTimers);
    EXPECT_TRUE(Area().BtnPosiTimer->isActive()) << "the paint waits for the pause";
    EXPECT_LE(Panel(1).width(), 700);
    Mother->resize(640, 700);
    QApplication::processEvents(noTimers);
    EXPECT_TRUE(Area().BtnPosiTimer->isActive());
    // Firing the handler stops the timer and lays out for the last width only, here 640 with small
    // buttons.
    Area().BtnPosiTimer_Timer();
    EXPECT_FALSE(Area().BtnPosiTimer->isActive());
    EXPECT_EQ(Painted(1), ExpectedFlow(640, 24, 18).Rows[1]);
}
