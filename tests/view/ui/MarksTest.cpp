// Selection marks, the markers floated over the pictures, the guide texts and
// the bookmark strip with bookmarks loaded from a file's bookmark file.
#include "formats/OpenSaveBookClass.h"
#include "tests/view/ui/EditorTestSupport.h"
#include <QTest>

using namespace zv;
using namespace zvtest;

namespace {

class Marks : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        if (!HaveProgram("sox")) GTEST_SKIP() << "sox missing";
    }
    // A silent file: only the centre line and the marks are drawn.
    int32_t Silent(int channels = 1) {
        return Open(Sox("quiet" + std::to_string(channels) + ".wav", 8000, channels, 16, {"synth", "1", "sine", "0"}));
    }
    void Select(int32_t no, int32_t from, int32_t to) {
        View(no).SelStart = from;
        View(no).SelEnd = to;
        RefreshWaveView();
    }
    // Lefts of the start line, end line and flag of a picture.
    std::array<int, 3> Markers(int p) {
        return {Form->SelectStartLine[p]->x(), Form->SelectEndLine[p]->x(), Form->SelFlagSqrPic[p]->x()};
    }
    // Pixels other than background and centre line in a box of a picture.
    int Ink(int p, int l, int t, int r, int b) {
        int n = 0;
        for (int y = t; y <= b; ++y)
            for (int x = l; x <= r; ++x) {
                const int32_t c = At(Pic(p), x, y);
                n += c != colour::Background && c != colour::Centre && c != -1;
            }
        return n;
    }
    // A wave file made by sox with a bookmark file beside it.
    int32_t WithBookmarks(const std::vector<BookmarkInfo>& items, int channels = 1) {
        const std::string wav = Sox("marked.wav", 8000, channels, 16, {"synth", "1", "sine", "0"});
        BookmarkSet set;
        for (const BookmarkInfo& b : items) set.Items.push_back(b);
        set.Count = static_cast<int32_t>(items.size());
        WriteBytes(Home + "/marked.KvBok", OpenSaveBookClass::BookmarkFileBytes(set, "t"));
        const int32_t no = Open(wav);
        EXPECT_EQ(Rec(no).Bookmarks.Count, set.Count) << "the bookmark file was loaded";
        return no;
    }
    static BookmarkInfo Bm(const char* name, int32_t from, int32_t to, int32_t height, int32_t color) {
        BookmarkInfo b;
        b.Name = name;
        b.StartPos = from;
        b.EndPos = to;
        b.PointKind = to > from ? zv::PointKind::Range : zv::PointKind::Flag;
        b.Height = height;
        b.Color = color;
        return b;
    }
};

// A range fills the wave band between its ends; its boundary lines and flag
// sit at the selection's pixels. A point is a dashed line with its flag.
TEST_F(Marks, TheSelectionIsDrawnAndMarkedAtItsPixels) {
    const int32_t no = Silent();
    const ViewInfo& v = View(no);
    const zv::ViewState& vs = Look(no);
    Select(no, 2001, 4001);
    const int xs = CLng(static_cast<float>(XOf(v, 2001))), xe = CLng(static_cast<float>(XOf(v, 4001)));
    EXPECT_EQ(At(Pic(1), (xs + xe) / 2, 10), colour::Selected);
    EXPECT_EQ(At(Pic(1), xs, 10), colour::Selected);
    EXPECT_EQ(At(Pic(1), xe, 10), colour::Selected);
    EXPECT_EQ(At(Pic(1), xs - 1, 10), colour::Background);
    EXPECT_EQ(At(Pic(1), xe + 1, 10), colour::Background);
    EXPECT_EQ(Markers(1), (std::array<int, 3>{xs, xe, xs + 1}));
    EXPECT_EQ(Markers(2), (std::array<int, 3>{-10, -10, -10})) << "a one-channel file marks picture 1 only";
    EXPECT_EQ(Form->SelFlagSqrPic[1]->y(), CLng(static_cast<float>(vs.WaveCenterY - 10 - vs.WaveBandHeight * 0.15)));

    Select(no, 3001, 3001);
    const int xp = CLng(XOf(v, 3001));
    // Dashes of 18 on and 6 off over 534 rows, one of them under the centre line.
    EXPECT_EQ(RowsIn(Pic(1), xp, colour::Edge).size(), 18u * 22 + 6 - 1);
    EXPECT_EQ(Markers(1), (std::array<int, 3>{xp, -10, xp + 1}));

    // A range from left of the view to inside it: its end and the flag left of the end.
    View(no).ViewIsAll = false;
    View(no).ViewStart = 3001;
    View(no).ViewLength = 4000;
    Select(no, 1, 5001);
    const int xe2 = CLng(static_cast<float>(XOf(v, 5001)));
    EXPECT_EQ(Markers(1), (std::array<int, 3>{-10, xe2, xe2 - 10}));
    EXPECT_EQ(At(Pic(1), 0, 10), colour::Selected);
    // A range over the whole view fills it and shows no marker at all.
    Select(no, 1, 8000);
    EXPECT_EQ(At(Pic(1), 999, 10), colour::Selected);
    EXPECT_EQ(Markers(1), (std::array<int, 3>{-10, -10, -10}));
    // A selection past the end of the audio is dropped.
    Select(no, 7000, 9000);
    EXPECT_EQ(v.SelStart, 0);
    EXPECT_EQ(v.SelEnd, 0);
}

// Two channels: the selection shows on the picture of the chosen channel.
TEST_F(Marks, ASingleChannelSelectionMarksItsPictureOnly) {
    const int32_t no = Silent(2);
    View(no).SelBothChannels = false;
    View(no).SelChannel = 2;
    Select(no, 2001, 4001);
    const int xs = CLng(static_cast<float>(XOf(View(no), 2001)));
    EXPECT_EQ(At(Pic(2), xs + 5, 10), colour::Selected);
    EXPECT_EQ(At(Pic(1), xs + 5, 10), colour::Background);
    EXPECT_EQ(Markers(1), (std::array<int, 3>{-10, -10, -10}));
    EXPECT_EQ(Markers(2)[0], xs);
    View(no).SelBothChannels = true;
    RefreshWaveView();
    EXPECT_EQ(At(Pic(1), xs + 5, 10), colour::Selected);
    EXPECT_EQ(Markers(1), Markers(2));
}

// The guide text shows on the first 15 repaints of a run and never again.
TEST_F(Marks, TheSelectionGuideTextShowsOnFifteenRepaints) {
    const int32_t no = Silent();
    Form->Paint.SelectionGuideCount = 0;
    for (int i = 1; i <= 16; ++i) {
        RefreshWaveView();
        EXPECT_EQ(Ink(1, 0, 0, 150, 12) > 10, i <= 15) << "repaint " << i;
    }
    (void)no;
}

// Mountains: a half ellipse per range, two bars per point, names over the
// peaks, lower mountains drawn over taller ones and found first by column.
TEST_F(Marks, MountainsAreDrawnAndIndexedByColumn) {
    BmStyle = 1;
    const int32_t no = WithBookmarks({Bm("Tall", 1001, 5001, 80, 0x00FFFF), Bm("Low", 3001, 7001, 40, 0xFFFF00),
                                      Bm("Pt", 7501, 7501, 0, 0xFF00FF)});
    const ViewInfo& v = View(no);
    const zv::ViewState& vs = Look(no);
    const double H = Pic(1).ClientHeight();
    EXPECT_DOUBLE_EQ(vs.BmStripBaseY, H);
    EXPECT_DOUBLE_EQ(vs.BmStripHeight, (H - 1) / 3);
    EXPECT_DOUBLE_EQ(vs.WaveBandHeight, (2.0 / 3.0) * (H - 1));
    ASSERT_EQ(Form->Paint.BookmarkColumnsMax, 1000);
    const float base = static_cast<float>(vs.BmStripBaseY), S = static_cast<float>(vs.BmStripHeight);

    const int mid = CLng(XOf(v, 3001));   // the middle of "Tall", the start of "Low"
    const BookmarkColumn& col = Form->Paint.BookmarkColumns[static_cast<size_t>(mid)];
    ASSERT_GE(col.Count, 1);
    EXPECT_EQ(col.Items[1].BookmarkNo, 1);
    EXPECT_NEAR(col.Items[1].TopY, base - 0.8 * S, 1.0) << "the peak of the half ellipse";
    EXPECT_EQ(At(Pic(1), mid, CLng(base - 0.8 * S) + 2), 0x00FFFF);

    const int shared = CLng(XOf(v, 4501));
    const BookmarkColumn& both = Form->Paint.BookmarkColumns[static_cast<size_t>(shared)];
    ASSERT_EQ(both.Count, 2);
    EXPECT_EQ(both.Items[2].BookmarkNo, 2) << "the lower one was drawn last";
    EXPECT_EQ(At(Pic(1), shared, CLng(base) - 2), 0xFFFF00);

    const int xp = CLng(XOf(v, 7501));
    for (int x : {xp, xp + 1}) {
        const BookmarkColumn& c = Form->Paint.BookmarkColumns[static_cast<size_t>(x)];
        ASSERT_GE(c.Count, 1);
        EXPECT_EQ(c.Items[c.Count].BookmarkNo, 3);
        EXPECT_EQ(c.Items[c.Count].TopY, CLng(base - 0.1 * S)) << "a height of 0 draws at 10 %";
        EXPECT_EQ(At(Pic(1), x, CLng(base) - 2), 0xFF00FF);
    }
    // The name sits over the peak, centred on the mountain.
    const int nameX = CLng(XOf(v, 3001) - CLng(Pic(1).TextWidth("Tall")) / 2.0);
    EXPECT_GT(Ink(1, nameX, CLng(base - 0.8 * S), nameX + CLng(Pic(1).TextWidth("Tall")),
                  CLng(base - 0.8 * S) + 10),
              10);
}

// Dotted lines: a trapezoid of dotted lines per range, scaled to the wave
// band; no column index; remarks print under the names when shown.
TEST_F(Marks, DottedLinesAndRemarks) {
    BmStyle = 2;
    BookmarkInfo r = Bm("Range", 2001, 6001, 50, 0x00FFFF);
    r.Remark = "one\r\ntwo\r\nthree";
    const int32_t no = WithBookmarks({r});
    const ViewInfo& v = View(no);
    const zv::ViewState& vs = Look(no);
    EXPECT_EQ(Form->Paint.BookmarkColumnsMax, 0);
    const int xs = CLng(static_cast<float>(XOf(v, 2001))), xe = CLng(XOf(v, 6001));
    const double C = vs.WaveCenterY, B = vs.WaveBandHeight;
    const std::vector<int> start = RowsIn(Pic(1), xs, 0x00FFFF), end = RowsIn(Pic(1), xe, 0x00FFFF);
    ASSERT_FALSE(start.empty());
    EXPECT_NEAR(start.front(), C - B / 4, 1);
    EXPECT_NEAR(start.back(), C + B / 4, 3);
    EXPECT_LT(start.size(), (C + B / 4 - (C - B / 4)) * 0.6) << "dotted, not solid";
    ASSERT_FALSE(end.empty());
    EXPECT_NEAR(end.front(), C - 0.9 * B / 4, 3) << "90 % of the height at the end";

    const int below = CLng(C - B / 4) + 8;
    const int withoutRemarks = Ink(1, xs + 1, below, xs + 60, below + 60);
    BmRemarkVis = true;
    RefreshWaveView();
    EXPECT_GT(Ink(1, xs + 1, below, xs + 60, below + 60), withoutRemarks + 30) << "three remark lines";
}

// A bookmark file's huge height comes in as 100 % with a message; a height
// out of range that reaches the painters all the same draws cut to the
// picture instead of ending the program.
TEST_F(Marks, AHugeBookmarkHeightIsCorrectedAndNeverStopsThePainters) {
    BmStyle = 2;
    Script.Clear();
    const int32_t no = WithBookmarks({Bm("Huge", 2001, 6001, INT32_MAX, 0x00FFFF)});
    EXPECT_EQ(Rec(no).Bookmarks.Items[1].Height, 100);
    ASSERT_EQ(Script.Messages().size(), 1u);
    EXPECT_NE(Script.Messages()[0].find("height outside 10 to 100 %"), std::string::npos);
    const ViewInfo& v = View(no);
    const zv::ViewState& vs = Look(no);
    const std::vector<int> start = RowsIn(Pic(1), CLng(static_cast<float>(XOf(v, 2001))), 0x00FFFF);
    ASSERT_FALSE(start.empty());
    EXPECT_NEAR(start.front(), vs.WaveCenterY - vs.WaveBandHeight / 2, 1) << "drawn at its full height";

    for (int32_t height : {INT32_MAX, INT32_MIN})
        for (int style : {1, 2}) {
            BmStyle = style;
            Rec(no).Bookmarks.Items[1].Height = height;
            EXPECT_NO_THROW(RefreshWaveView()) << height << " in style " << style;
        }
}

// The bookmark help lines show on the 31st to 40th call of a run.
TEST_F(Marks, TheBookmarkHelpShowsOnTheThirtyFirstToFortiethCall) {
    BmStyle = 2;
    Silent();
    Form->Paint.BookmarkHelpCount = 29;
    for (int call = 30; call <= 41; ++call) {
        RefreshWaveView();
        EXPECT_EQ(Ink(1, 0, 0, 150, 12) > 10, call >= 31 && call <= 40) << "call " << call;
    }
}

// The pointer on a flag opens its tool bar, moved left to stay in the
// window; a repaint closes it where it was.
TEST_F(Marks, AFlagOpensIntoItsToolBar) {
    const int32_t no = Silent();
    Select(no, 7900, 7950);
    PictureBox& flag = *Form->SelFlagSqrPic[1];
    const int left = flag.x();
    QTest::mouseMove(&flag, QPoint(5, 5));
    EXPECT_TRUE(Form->FlagHoverOn);
    EXPECT_TRUE(Form->FlagToolBarPic[1]->isVisible());
    EXPECT_EQ(flag.width(), Form->FlagToolBarPic[1]->width());
    EXPECT_EQ(Form->FlagToolBarPic[1]->width(), 8 * 24 + 9);
    EXPECT_TRUE(Form->FlagMovedAside);
    EXPECT_EQ(flag.x() + flag.width(), Form->width());
    EXPECT_EQ(Form->FlagSavedLeft[1], left);
    RefreshWaveView();
    EXPECT_FALSE(Form->FlagHoverOn);
    EXPECT_FALSE(Form->FlagToolBarPic[1]->isVisible());
    EXPECT_EQ(flag.width(), 10);
    EXPECT_EQ(flag.x(), left);
}

// A bookmark square opens its tool bar only for a current bookmark.
TEST_F(Marks, ABookmarkSquareNeedsACurrentBookmark) {
    const int32_t no = WithBookmarks({Bm("A", 101, 901, 100, 0xFF)});
    PictureBox& sq = *Form->BookMrkSqrPic[1];
    sq.show();
    Form->BookMrkSqrPic_MouseMove(1);
    EXPECT_FALSE(sq.isVisible()) << "no current bookmark: the square goes";
    Rec(no).Bookmarks.CurrentItem = 1;
    sq.move(995, Pic(1).ClientHeight() - 5);
    sq.show();
    Form->BookMrkSqrPic_MouseMove(1);
    EXPECT_TRUE(Form->BmToolBarPic[1]->isVisible());
    EXPECT_EQ(sq.width(), 11 * 24 + 12);
    EXPECT_EQ(sq.x() + sq.width(), Form->width()) << "kept inside the window";
    EXPECT_EQ(sq.y() + sq.height(), Pic(1).ClientHeight()) << "and inside its picture";
}

} // namespace
