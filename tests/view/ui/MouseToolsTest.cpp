// The wave pictures' tools: zoom by two clicks and at a click, pan, the pencil
// with its point preview and its one undo step, the typed value of one
// sample; and what a move over a picture reports: the read-out, the mouse
// lines and the bookmark under the pointer.
#include "app/TimeText.h"
#include "tests/storage/DocTestSupport.h"
#include "tests/view/ui/EditorInputSupport.h"
#include <cmath>

using namespace zv;
using namespace zvtest;

namespace {

class MouseTools : public EditorInput {
protected:
    // y of a sample value on the shown view.
    static double YOf(const ViewInfo& v, double value) {
        const ViewState& vs = LookOf(v);
        return vs.WaveCenterY - value * vs.YScale;
    }
    static QPointF Pt(const ViewInfo& v, int64_t sample, double value = 0) { return {XOf(v, sample), YOf(v, value)}; }
    // Whether colour c is drawn within a pixel of (x, y).
    static bool Near(PictureBox& p, double x, double y, int32_t c) {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (p.Point(std::floor(x) + dx, std::floor(y) + dy) == c) return true;
        return false;
    }
    // The view's start and length.
    static std::pair<int32_t, int32_t> ViewOf(int32_t no) { return {View(no).ViewStart, View(no).ViewLength}; }
    void Key(int qtKey, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(Form.get(), Qt::Key(qtKey), m); }
    // A channel of file no, read in place.
    static std::vector<int16_t> DocSamples(int32_t no, int32_t chn) {
        const FileMemoClass& d = *Rec(no).FileMemo;
        std::vector<int16_t> l, r;
        d.QuickBuffGet(1, d.WavWaveINos, chn, l, r);
        const std::vector<int16_t>& v = chn == 1 ? l : r;
        return {v.begin() + 1, v.end()};
    }
    // Named undo steps of a document: the groups Undo takes back one at a time.
    static int Groups(const FileMemoClass& doc) {
        int n = 0;
        for (int32_t i = 1; i <= doc.UndoCount(); ++i) n += !doc.UndoSteps()[static_cast<size_t>(i)].UndoName.empty();
        return n;
    }
};

} // namespace

// Z, then two clicks in either order show the range between them and end the
// tool; the first click leaves its mark. Two clicks on one sample show ten.
TEST_F(MouseTools, ZoomByTwoClicks) {
    const int32_t no = OpenTake();
    Key(Qt::Key_Z);
    EXPECT_EQ(Look(no).MouseToolMode, MouseToolMode::ZoomSelect);
    const QPointF first = Pt(View(no), 5000, 0);
    Click(&Pic(1), first);
    EXPECT_EQ(Look(no).MouseToolMode, MouseToolMode::ZoomSelectEnd);
    EXPECT_EQ(ViewOf(no), std::make_pair(1, 8000)) << "the view waits for the second click";
    EXPECT_EQ(EditorFixture::At(Pic(1), CLng(first.x()) + 1, CLng(first.y()) - 5), 0xFFFFFF) << "the first click's mark";
    Click(&Pic(1), Pt(View(no), 1000, 0));
    EXPECT_EQ(ViewOf(no), std::make_pair(1000, 4000));
    EXPECT_EQ(Look(no).MouseToolMode, MouseToolMode::None);
    EXPECT_EQ(View(no).ViewHistLength[static_cast<size_t>(View(no).ViewHistPos)], 4000) << "noted in the history";

    for (int32_t sample : {3000, 7995}) {
        ShowView(no, 1, 8000);
        Look(no).MouseToolMode = MouseToolMode::ZoomSelect;
        Click(&Pic(1), Pt(View(no), sample));
        Click(&Pic(1), Pt(View(no), sample));
        EXPECT_EQ(ViewOf(no), std::make_pair(std::min(sample, 7991), 10)) << sample;
    }
}

// X, then the left button zooms in by 0.6 around the click (not below about
// 20 samples) and the right button out (not beyond the file); the tool stays.
TEST_F(MouseTools, ZoomAtAClick) {
    const int32_t no = OpenTake();
    Key(Qt::Key_X);
    ASSERT_EQ(Look(no).MouseToolMode, MouseToolMode::ZoomInOut);
    struct Case {
        int32_t start, length, at;
        Qt::MouseButton button;
        int32_t wantStart, wantLength;
    } cases[] = {
        {90, 21, 100, Qt::LeftButton, 94, 13},     // 100 - 6.5 to even
        {90, 20, 100, Qt::LeftButton, 90, 20},     // no smaller: only moved
        {1, 40, 1, Qt::LeftButton, 1, 24},         // at the file's start the repaint keeps sample 1
        {6, 90, 50, Qt::RightButton, 1, 150},
        {1, 8000, 4000, Qt::RightButton, 1, 8000}, // the whole file stays the whole file
        {1, 7000, 4000, Qt::RightButton, 1, 8000}, // more than the file: the whole file
    };
    for (const Case& c : cases) {
        ShowView(no, c.start, c.length);
        const int32_t history = View(no).ViewHistPos;
        Click(&Pic(1), Pt(View(no), c.at), c.button);
        EXPECT_EQ(ViewOf(no), std::make_pair(c.wantStart, c.wantLength)) << c.start << "+" << c.length;
        EXPECT_EQ(Look(no).MouseToolMode, MouseToolMode::ZoomInOut);
        EXPECT_NE(View(no).ViewHistPos, history) << "noted in the history";
    }
}

// Pan: the grabbed sample stays under the pointer; the view stops at the
// file's ends; no history entry.
TEST_F(MouseTools, PanFollowsThePointer) {
    const int32_t no = OpenTake();
    ShowView(no, 1001, 999);
    Look(no).MouseToolMode = MouseToolMode::Pan;
    const int32_t history = View(no).ViewHistPos;
    DragAcross(&Pic(1), {{500, 40}, {400, 40}, {300, 40}});
    EXPECT_EQ(View(no).ViewStart, 1201);
    EXPECT_EQ(Look(no).MouseToolMode, MouseToolMode::Pan) << "the tool stays";
    DragAcross(&Pic(1), {{100, 40}, {900, 40}, {3000, 40}});
    EXPECT_EQ(View(no).ViewStart, 1) << "stops at the start";
    // Beyond the picture the pointer's sample stays the file's first: each move
    // shifts by the grab's distance from it, until the end stops it.
    Press(&Pic(1), {900, 40});
    Waited();
    for (int i = 0; i < 10; ++i) Drag(&Pic(1), {-20000, 40});
    Release(&Pic(1), {-20000, 40});
    EXPECT_EQ(View(no).ViewStart, 8000 - 999) << "stops one short of the last start";
    EXPECT_EQ(View(no).ViewHistPos, history);
}

// A pencil stroke: each point shows at once over the last drawing; the release
// writes the line between the points into the channel drawn on as one undo
// step, which Undo takes back. Values past full scale are clipped.
TEST_F(MouseTools, APencilStrokeIsOneUndoStep) {
    const int32_t no = OpenTake(2);
    ShowView(no, 1001, 999);
    Look(no).SelectMouseMode = SelectMouseMode::Pencil;   // the Draw command
    const ViewInfo& v = View(no);
    FileMemoClass& doc = *Rec(no).FileMemo;
    std::vector<int16_t> before;
    for (int32_t k = 1095; k <= 1115; ++k) before.push_back(doc.WaveR(k));
    const int16_t leftBefore = doc.WaveL(1102);
    const int groups = Groups(doc);

    const QPointF start = Pt(v, 1101, 1000);
    Press(&Pic(2), start);
    EXPECT_TRUE(Near(Pic(2), start.x(), start.y(), 0x00FFFF)) << "the point shows at once";
    Waited();
    Drag(&Pic(2), Pt(v, 1105, 5000));
    Drag(&Pic(2), Pt(v, 1103, 2000));   // back over drawn samples: the later point wins
    Drag(&Pic(2), Pt(v, 1103, 40000));  // held to full scale
    EXPECT_EQ(Form->PencilPointCount, 1 + 5 + 3 + 1);
    Release(&Pic(2), Pt(v, 1103, 40000));

    // 1101..1105 on the line 1000..5000, then 1105..1103 back to 2000, then 32767 at 1103.
    EXPECT_EQ(doc.WaveR(1101), 1000);
    EXPECT_EQ(doc.WaveR(1102), 2000);
    EXPECT_EQ(doc.WaveR(1103), 32767);
    EXPECT_EQ(doc.WaveR(1104), 3500);
    EXPECT_EQ(doc.WaveR(1105), 5000);
    EXPECT_EQ(doc.WaveR(1100), before[5]) << "nothing beside the stroke";
    EXPECT_EQ(doc.WaveR(1106), before[11]);
    EXPECT_EQ(doc.WaveL(1102), leftBefore) << "only the channel drawn on";
    EXPECT_EQ(Groups(doc), groups + 1);
    EXPECT_EQ(doc.UndoSteps()[static_cast<size_t>(doc.UndoCount())].UndoName, "Draw - with mouse");
    EXPECT_EQ(Look(no).SelectMouseMode, SelectMouseMode::Pencil) << "the pencil stays for the next stroke";

    doc.Undo();
    for (int32_t k = 1095; k <= 1115; ++k) EXPECT_EQ(doc.WaveR(k), before[static_cast<size_t>(k - 1095)]) << k;

    // A middle press draws nothing, and its release writes no stroke again.
    Click(&Pic(2), Pt(v, 1200, 3000), Qt::MiddleButton);
    EXPECT_EQ(Groups(doc), groups);
}

// A stroke is an edit like any other: one announcement and one repaint when
// it is written; a disk too full for it is asked about first, and a write
// that fails half way leaves the file as it was, the fault telling the
// temporary folder's disk and the room the stroke needs (21 samples: 0.1 MB
// rounded up). Either way the stroke's points are wiped by one repaint.
TEST_F(MouseTools, AStrokeIsCheckedForSpaceAndWrittenWholeOrNotAtAll) {
    const int32_t no = OpenTake(2);
    ShowView(no, 1001, 999);
    Look(no).SelectMouseMode = SelectMouseMode::Pencil;
    const ViewInfo& v = View(no);
    int told = 0;
    Subscription counting(FileEvents(), [&](const FileEvent& e) { told += e.FileNo == no && e.What == FileChange::Samples; });
    auto stroke = [&](int32_t at) {
        told = 0;
        const int64_t repaints = Form->Paint.WaveRepaints;
        DragAcross(&Pic(1), {Pt(v, at, 1000), Pt(v, at + 20, 9000)});
        EXPECT_EQ(Form->Paint.WaveRepaints - repaints, 1) << "one repaint";
    };
    FileMemoClass& doc = *Rec(no).FileMemo;

    stroke(1100);
    EXPECT_EQ(doc.WaveL(1120), 9000);
    EXPECT_EQ(told, 1) << "one announcement";
    EXPECT_EQ(doc.UndoMenu().Caption, "Undo [Draw - with mouse]");

    FixedFreeSpace none;   // no room: the space window comes, and goes unanswered
    SetFreeSpace(&none);
    std::string was = DocumentPicture(no);
    Forms.clear();
    stroke(1300);
    SetFreeSpace(nullptr);
    EXPECT_EQ(Forms, std::vector<std::string>{"ChkDskSpcFrm"});
    EXPECT_EQ(DocumentPicture(no), was);
    EXPECT_EQ(told, 0);

    // The file in memory blocks that fill the budget: the stroke's blocks spill others.
    const std::vector<int16_t> l = DocSamples(no, 1), r = DocSamples(no, 2);
    RefillDocument(no, 2, l, r, 500);
    MemoryBudget = static_cast<int32_t>(MemoryInUse);
    FailingWrites faults;
    SetWriteFaults(&faults);
    was = DocumentPicture(no);
    Script.Clear();
    faults.FailAt(1);
    stroke(1500);
    faults.FailAt(0);
    SetWriteFaults(nullptr);
    MemoryBudget = Budget;
    EXPECT_EQ(Script.Messages(),
              std::vector<std::string>{"The disk of the temporary folder is full:\r\n" + TempRoot +
                                       "\r\nThis command needs about 0.1 MB free there.\r\nYour file is as it "
                                       "was. Free some room on that disk, or choose another temporary folder: Tools "
                                       "> Options, page File/Folder, \"Path for temporary files:\" (used from the "
                                       "next start)."});
    EXPECT_EQ(DocumentPicture(no), was);
    EXPECT_EQ(told, 0) << "nothing to announce";
}

// An 8-bit point at -128 stays -128 in the audio though the picture shows
// -127; a 16-bit point at -32768 becomes -32767. Points outside the view at
// the release are left out.
TEST_F(MouseTools, PencilValuesAreClippedToTheFile) {
    for (int bits : {8, 16}) {
        const int32_t no = OpenTake(1, "take" + std::to_string(bits) + ".wav", bits);
        ShowView(no, 1001, 999);
        Look(no).SelectMouseMode = SelectMouseMode::Pencil;
        const ViewInfo& v = View(no);
        const double low = bits == 8 ? -128 : -32768;
        DragAcross(&Pic(1), {Pt(v, 1200, low), Pt(v, 1201, low)});
        EXPECT_EQ(Rec(no).FileMemo->WaveL(1200), bits == 8 ? -128 : -32767) << bits;
        EXPECT_EQ(Rec(no).FileMemo->WaveL(1201), bits == 8 ? -128 : -32767) << bits;

        // A stroke that runs out of the view writes only its part inside.
        const int16_t outside = Rec(no).FileMemo->WaveL(1000);
        DragAcross(&Pic(1), {Pt(v, 1003, 100), Pt(v, 997, 100)});
        EXPECT_EQ(Rec(no).FileMemo->WaveL(1001), 100);
        EXPECT_EQ(Rec(no).FileMemo->WaveL(1000), outside) << bits;
    }
}

// The right button in pencil mode asks the value of the sample under the
// pointer; it is held within the bit depth's range and written as one step.
TEST_F(MouseTools, TheTypedValueOfOneSample) {
    struct Case {
        int bits;
        std::optional<std::string> typed;
        int32_t want;   // INT32_MIN: unchanged
    } cases[] = {{16, "40000", 32767}, {16, "-1234.5", -1234}, {8, "-200", -128},
                 {16, "abc", 0},      {16, "", INT32_MIN},     {16, std::nullopt, INT32_MIN}};
    int k = 0;
    for (const Case& c : cases) {
        const int32_t no = OpenTake(1, "typed" + std::to_string(k++) + ".wav", c.bits);
        ShowView(no, 1001, 999);
        Look(no).SelectMouseMode = SelectMouseMode::Pencil;
        const int16_t old = Rec(no).FileMemo->WaveL(1500);
        Script.Clear();
        Script.InputAnswers = {c.typed};
        Click(&Pic(1), Pt(View(no), 1500, 77), Qt::RightButton);
        ASSERT_EQ(Script.Shown.size(), 1u);
        const std::string range = c.bits == 8 ? "-128 ~ 127" : "-32768 ~ 32767";
        EXPECT_EQ(Script.Shown[0].Text, "Enter the Y-Height value\r\nfor the sample position: 1500\r\nRange = " + range);
        EXPECT_EQ(Rec(no).FileMemo->WaveL(1500), c.want == INT32_MIN ? old : c.want) << (c.typed ? *c.typed : "Cancel");
    }
}

// A move reports the time, the sample number, the sample's value and the
// value at the pointer's height in the chosen form, and moves the mouse line
// to the sample; with one channel chosen only that picture's line shows.
TEST_F(MouseTools, ThePointerReadOut) {
    const int32_t no = OpenTake(2);
    ShowView(no, 7001, 999);
    const ViewInfo& v = View(no);
    const FileMemoClass& doc = *Rec(no).FileMemo;
    const int32_t s = doc.WaveL(8000);
    auto lbl = [&](int i) { return Label(Form->DisplayPosLbl[i]); };
    struct Case {
        int32_t option;
        double value;
        std::string two, four;
    } cases[] = {
        {0, 16384, Format(s, "00000"), "16384"},
        {1, 16384, Format(s * 100.0 / 32767, "00.00") + "%", "50.00%"},
        {2, 32767, Format(100 * std::log10(std::abs(s) * 10.0 / 32767), "00.00"), "100.00"},
        {2, 3276.7, Format(100 * std::log10(std::abs(s) * 10.0 / 32767), "00.00"), "00.00"},
        {2, 0.2, Format(100 * std::log10(std::abs(s) * 10.0 / 32767), "00.00"), ""},
        {0, 99999, Format(s, "00000"), "32767"},
        {0, -99999, Format(s, "00000"), "-32767"},
    };
    for (const Case& c : cases) {
        DisplayYHeightOption = c.option;
        Hover(&Pic(1), Pt(v, 8000, c.value));
        EXPECT_EQ(lbl(1), "01");
        EXPECT_EQ(lbl(3), "8000");
        EXPECT_EQ(lbl(2), c.two) << c.option << " " << c.value;
        EXPECT_EQ(lbl(4), c.four) << c.option << " " << c.value;
    }
    EXPECT_EQ(CLng(Form->MouseLine[1]->X1()), XOfSample(v, LookOf(v), 8000));
    EXPECT_TRUE(Form->MouseLine[1]->isVisible() && Form->MouseLine[2]->isVisible());
    View(no).SelBothChannels = false;
    View(no).SelChannel = 1;
    Hover(&Pic(2), Pt(v, 7500));
    EXPECT_FALSE(Form->MouseLine[1]->isVisible());
    EXPECT_TRUE(Form->MouseLine[2]->isVisible());
    EXPECT_EQ(lbl(2), Format(doc.WaveR(7500), "00000")) << "the right picture reads the right channel";
    Look(no).MouseToolMode = MouseToolMode::Pan;
    Hover(&Pic(2), Pt(v, 7500));   // this move changes the pointer, the next one obeys it
    Hover(&Pic(2), Pt(v, 7500));
    EXPECT_FALSE(Form->MouseLine[2]->isVisible()) << "a tool's pointer hides the lines";
    EXPECT_EQ(Look(no).IconMouseMode, 8) << "the pointer follows the mode";

    Mother->SetStatusText("something");
    Press(&Pic(2), Pt(v, 7200));
    Hover(&Pic(2), Pt(v, 7300));
    EXPECT_EQ(Status(), "") << "every move clears the status line";
    EXPECT_EQ(lbl(3), "7500") << "but within 70 ms of a press nothing else";
    Release(&Pic(2), Pt(v, 7300));
}

// The bookmark under the pointer becomes the current one and gets its square:
// with dotted lines by its line (the later one of two close lines), with
// mountains by the strip's columns, hidden when its anchor is out of view.
TEST_F(MouseTools, TheBookmarkUnderThePointer) {
    const int32_t no = OpenTake();
    BookmarkSet& set = Rec(no).Bookmarks;
    AddBookmark(set, 2000, 2000, 100);
    AddBookmark(set, 2010, 3000, 50);
    AddBookmark(set, 6000, 7000, 100);
    BmStyle = 2;
    ShowView(no, 1, 8000);
    const ViewInfo& v = View(no);
    const zv::ViewState& vs = Look(no);
    Hover(&Pic(1), {XOf(v, 2010) + 1, 40});
    EXPECT_EQ(set.CurrentItem, 2) << "of two close lines the later wins";
    EXPECT_TRUE(Form->BookMrkSqrPic[1]->isVisible());
    EXPECT_EQ(Form->BookMrkSqrPic[1]->x(), XOfSample(v, vs, 2010));
    Hover(&Pic(1), {XOf(v, 4000), 40});
    EXPECT_EQ(set.CurrentItem, 0);
    EXPECT_FALSE(Form->BookMrkSqrPic[1]->isVisible());

    BmStyle = 1;
    ShowView(no, 1, 8000);
    const double stripY = vs.BmStripBaseY - 2;
    Hover(&Pic(1), {XOf(v, 6500), stripY});
    EXPECT_EQ(set.CurrentItem, 3);
    EXPECT_TRUE(Form->BookMrkSqrPic[1]->isVisible());
    EXPECT_EQ(Form->BookMrkSqrPic[1]->x(), CLng(XOf(v, 6500) - 5));
    Hover(&Pic(1), {XOf(v, 6500), 10});
    EXPECT_EQ(set.CurrentItem, 3) << "above the strip the current bookmark stays";
    EXPECT_FALSE(Form->BookMrkSqrPic[1]->isVisible());
    ShowView(no, 6700, 999);   // the mountain reaches in, its anchor 6500 does not
    Hover(&Pic(1), {10, vs.BmStripBaseY - 2});
    EXPECT_EQ(set.CurrentItem, 3);
    EXPECT_FALSE(Form->BookMrkSqrPic[1]->isVisible());
}

// The read-out follows the view and the shown file, not only the pointer:
// after a zoom, or a switch to another file, it reads what now lies under the
// resting pointer; once the pointer has left the pictures it goes blank.
TEST_F(MouseTools, TheReadOutFollowsAZoomAndAFileSwitch) {
    auto lbl = [&](int i) { return Label(Form->DisplayPosLbl[i]); };
    // What the labels must say for the pointer at x on file no.
    auto expected = [&](int32_t no, double x) {
        const FileMemoClass& doc = *Rec(no).FileMemo;
        const int32_t p = SampleAtX(View(no), Look(no), doc.WavWaveINos, x);
        return std::pair{SecondsToTimeText(static_cast<float>(double(p) / doc.WavFmtFreq)), NumText(p)};
    };
    const int32_t first = OpenTake();
    ShowView(first, 1, 8000);
    const double x = XOf(View(first), 2000);
    Hover(&Pic(1), {x, 40});
    ASSERT_EQ(lbl(3), "2000");

    Key(Qt::Key_F3);
    ASSERT_NE(ViewOf(first).second, 8000) << "zoomed in";
    EXPECT_NE(lbl(3), "2000");
    EXPECT_EQ(std::pair(lbl(1), lbl(3)), expected(first, x)) << "the sample now under the pointer";

    const int32_t second = Open(Sox("other.wav", 16000, 1, 16, {"synth", "3", "sine", "100"}));
    EXPECT_EQ(std::pair(lbl(1), lbl(3)), expected(second, x)) << "the other file's sample under the pointer";
    EXPECT_EQ(lbl(2), Format(Rec(second).FileMemo->WaveL(SampleAtX(View(second), Look(second), 48000, x)), "00000"));
    Box(first).MakeVisible();
    EXPECT_EQ(std::pair(lbl(1), lbl(3)), expected(first, x));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&Pic(1), &leave);
    ShowView(first, 1, 8000);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(lbl(i), "") << "no pointer on a picture: nothing to read";
}
