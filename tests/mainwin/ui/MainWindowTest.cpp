// The main window's own life: its placement restored, tracked and saved, its
// frames and status strip, the progress bar, the view and zoom numbers, the
// menu handlers with logic of their own, and the shutdown question.
#include "filecmds/FileCmdsMod.h"
#include "filecmds/SaveDialogFrm.h"
#include "formats/OpenSaveBookClass.h"
#include "app/DirectXMod.h"
#include "app/ui/OptionsFrm.h"
#include "dsp/ui/CompMonoFrm.h"
#include "dsp/ui/EntTimeStretchFrm.h"
#include "mainwin/About_R_Frm.h"
#include "mainwin/ColorSchemeFrm.h"
#include "mainwin/ToolPanel.h"
#include "platform/qt/HelpOpener.h"
#include "platform/qt/PictureBox.h"
#include "platform/qt/Twips.h"
#include "platform/qt/WinColor.h"
#include "tests/support/ProgramRun.h"
#include "view/KvWavBoxClass.h"
#include <QApplication>
#include "platform/VbNum.h"
#include "view/DisplayMod.h"
#include "app/TimeText.h"
#include <QMouseEvent>
#include <QToolBar>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <filesystem>
#include <tuple>

using namespace zv;

namespace {

class MainWindow : public zvtest::ProgramRun {
protected:
    // The screen in twips.
    static double SW() { return PixelsToTwips(double(MotherForm->screen()->geometry().width())); }
    static double SH() { return PixelsToTwips(double(MotherForm->screen()->geometry().height())); }
    // Opens a file made by sox through File > Open.
    int32_t OpenTake(const std::string& name = "take.wav", int rate = 8000, int channels = 1, double seconds = 2.5) {
        Choose(Sox(name, rate, channels, 16, seconds));
        Click("File Open");
        return CurrentFile;
    }
    // Makes a change to the current file's audio.
    static void Edit() {
        BlockCarrBuffClass l, r;
        l.ReDimSize(100);
        r.ReDimSize(100);
        Doc().WaveDataInsert(1, 0, l, r, "Test edit", true);
    }
};

} // namespace

// A stored placement comes back corrected; a missing or malformed one gives
// the maximized default with the normal rectangle 5 % in and 90 % of the screen.
TEST_F(MainWindow, ThePlacementIsRestoredAndCorrected) {
    const double sw = SW(), sh = SH();
    ASSERT_GE(sw, 8000);
    ASSERT_GE(sh, 6000);
    const std::array<int32_t, 5> fallback{2, CLng(sw * 0.05), CLng(sh * 0.05), CLng(sw * 0.9), CLng(sh * 0.9)};
    struct Case {
        const char* stored;
        std::array<int32_t, 5> pos;
    } cases[] = {
        {nullptr, fallback},
        {"1,100,100,8000,6000", {0, 100, 100, 8000, 6000}},   // minimized opens normal
        {"0,-50,100,3000,4000", {0, 0, 100, std::min(14000, CLng(sw)), std::min(7440, CLng(sh))}},
        {"0,100,100,8000", fallback},                         // four parts
        {"-1,100,100,8000,6000", fallback},
        {"0,x,100,8000,6000", {0, 0, 100, 8000, 6000}},       // not a number counts as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        WriteSetting("MainWindow", "Window Size", c.stored ? c.stored : "");
        if (!c.stored) WriteSetting("MainWindow", "Window Size", "-1,-1,-1,-1,-1");
        MotherForm->MainWindowPlacement(1);
        EXPECT_EQ(MotherForm->WinPos, c.pos);
        EXPECT_EQ(MotherForm->isMaximized(), c.pos[0] == 2);
        if (c.pos[0] == 0) {
            EXPECT_EQ(MotherForm->pos(), QPoint(TwipsToPixels(c.pos[1]), TwipsToPixels(c.pos[2])));
            // Never smaller than the window can be.
            EXPECT_EQ(MotherForm->size(), QSize(TwipsToPixels(c.pos[3]), TwipsToPixels(c.pos[4]))
                                              .expandedTo(MotherForm->minimumSize()));
        }
    }
}

// What the window was at closing is what it is at the next start; a maximized
// window keeps its last normal rectangle.
TEST_F(MainWindow, ThePlacementIsRestoredAtTheNextStart) {
    MotherForm->showNormal();
    MotherForm->move(60, 40);
    // As narrow as the window can be.
    MotherForm->resize(200, 420);
    QApplication::processEvents();
    const QSize size(MotherForm->minimumWidth(), 420);
    ASSERT_EQ(MotherForm->size(), size);
    const std::string stored = "900,600," + std::to_string(PixelsToTwips(size.width())) + ",6300";
    Restart();
    QApplication::processEvents();
    EXPECT_EQ(ReadSetting("MainWindow", "Window Size", ""), "0," + stored);
    EXPECT_FALSE(MotherForm->isMaximized());
    EXPECT_EQ(MotherForm->pos(), QPoint(60, 40));
    EXPECT_EQ(MotherForm->size(), size);

    MotherForm->showMaximized();
    QApplication::processEvents();
    Restart();
    QApplication::processEvents();
    EXPECT_EQ(ReadSetting("MainWindow", "Window Size", ""), "2," + stored);
    EXPECT_TRUE(MotherForm->isMaximized());
    MotherForm->showNormal();
    QApplication::processEvents();
    // Wider than the test screen, the stored width came back as the screen's
    // (a window manager then holds it to the smallest width).
    EXPECT_EQ(MotherForm->size().expandedTo(MotherForm->minimumSize()), size) << "the normal rectangle comes back";
}

// A second copy of the program keeps its design placement and never stores one.
TEST_F(MainWindow, ASecondInstanceLeavesThePlacementAlone) {
    WriteSetting("MainWindow", "Window Size", "0,300,300,9000,7000");
    PrevInstance = true;
    MotherForm->MainWindowPlacement(1);
    EXPECT_TRUE(MotherForm->PlacementOff);
    MotherForm->resize(700, 500);
    MotherForm->MainWindowPlacement(2);
    EXPECT_EQ(ReadSetting("MainWindow", "Window Size", ""), "0,300,300,9000,7000");
    PrevInstance = false;
}

// Why a label's text is cut ("" when it is not): the text is wider than the label.
static std::string Cut(const QLabel* l) {
    const int need = l->fontMetrics().horizontalAdvance(l->text());
    if (need <= l->contentsRect().width()) return {};
    return "\"" + l->text().toStdString() + "\" needs " + std::to_string(need) + " of " +
           std::to_string(l->contentsRect().width());
}
// Why a widget is not wholly in view ("" when it is): it lies outside a
// widget that holds it, up to the main window.
static std::string Hidden(const QWidget* w) {
    QRect r = w->geometry();
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (!p->contentsRect().contains(r)) {
            const QRect c = p->contentsRect();
            auto text = [](const QRect& q) {
                return std::to_string(q.x()) + "," + std::to_string(q.y()) + " " + std::to_string(q.width()) + "x" +
                       std::to_string(q.height());
            };
            return "outside " + p->objectName().toStdString() + ": " + text(r) + " in " + text(c);
        }
        if (p->isWindow()) break;
        r.translate(p->pos());
    }
    return {};
}

// The window cannot be made smaller than the size at which every label shows
// whole, whatever the numbers: a document of 2^31 - 1 samples at 1000 Hz (its
// silence is not stored), shown as sample numbers and as times, at both
// tool-button sizes; and the display frames do not overlap.
TEST_F(MainWindow, AtItsSmallestEveryLabelShowsWhole) {
    MotherForm->showNormal();
    int32_t no = 0;
    CreateFileRecord(no, 1000, 16, 1, INT32_MAX);
    WavBoxOf(no)->MakeVisible();
    FileRecords[no].View.SelStart = INT32_MAX - 99999;
    FileRecords[no].View.SelEnd = INT32_MAX;
    WaveEditor_Frm& f = *WaveEditorForm;
    // The play labels stand over their frames' top edges by design: their frames must show.
    const std::vector<const QLabel*> inFrames{MotherForm->findChild<QLabel*>("PlayPosLbl"),
                                              MotherForm->findChild<QLabel*>("PlayStatusLbl")};
    std::vector<const QLabel*> labels{&MotherForm->ProgressLabel()};
    for (int i = 0; i <= 3; ++i) labels.insert(labels.end(), {f.SelectLbl[i], f.ViewLbl[i]});
    for (int i = 0; i <= 1; ++i)
        labels.insert(labels.end(), {f.DisplayDurTimLbl[i], f.DisplayDurSmpLbl[i], f.DisplayFmtSmpLbl[i],
                                     f.DisplayFmtBitsLbl[i]});
    for (int i = 1; i <= 4; ++i) labels.insert(labels.end(), {f.DisplayPosLbl[i], f.DisplayPos2Lbl[i]});
    for (int size : {1, 2})
        for (int hhmmss : {0, 1}) {
            SCOPED_TRACE("button size " + std::to_string(size) + ", times " + std::to_string(hhmmss));
            Click("View_ToolBtnSize_Mnu" + std::to_string(size));
            Click("DisplayToggleMnu" + std::to_string(hhmmss));
            QApplication::processEvents();   // as between the user's click and drag
            MotherForm->resize(200, 150);
            QApplication::processEvents();
            PanelArea()->BtnPosiTimer_Timer();   // the panels repaint once the resizing pauses
            EXPECT_EQ(MotherForm->size(), MotherForm->minimumSize());
            EXPECT_GE(MotherForm->width(), 500);
            EXPECT_GE(MotherForm->height(), 333);
            // The pointer on the file's last sample.
            PictureBox& pic = *f.Wave_Pic[1];
            const QPointF at(pic.width() - 1, pic.height() / 2.0);
            QMouseEvent move(QEvent::MouseMove, at, pic.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&pic, &move);
            EXPECT_EQ(f.DisplayPosLbl[3]->text().toStdString(), "2147483647");
            EXPECT_EQ(f.DisplayDurSmpLbl[1]->text().toStdString(), "2147483647");
            const std::string last = hhmmss ? SecondsToTimeText(static_cast<float>(INT32_MAX / 1000.0)) : "2147483647";
            EXPECT_EQ(f.ViewLbl[2]->text().toStdString(), last);
            EXPECT_EQ(f.SelectLbl[2]->text().toStdString(), last);
            for (const QLabel* l : labels) {
                EXPECT_EQ(Cut(l), "") << l->objectName().toStdString();
                EXPECT_EQ(Hidden(l), "") << l->objectName().toStdString();
            }
            for (const QLabel* l : inFrames) {
                EXPECT_EQ(Cut(l), "") << l->objectName().toStdString();
                EXPECT_EQ(Hidden(l->parentWidget()), "") << l->objectName().toStdString();
            }
            const QWidget* frames[] = {f.MouseToolbar, f.DisplayFrame2, f.DisplayFrame3, f.DisplayFrame};
            for (const QWidget* a : frames)
                for (const QWidget* b : frames)
                    EXPECT_TRUE(a == b || !a->geometry().intersects(b->geometry()))
                        << a->objectName().toStdString() << " over " << b->objectName().toStdString();
        }
    EXPECT_GE(MotherForm->WinPos[3], 7500) << "tracked as the window now is";
}

// The bar takes the right half of the status strip, its label ends where it begins.
TEST_F(MainWindow, TheStatusStripHoldsGuideLineAndBar) {
    MotherForm->showNormal();
    MotherForm->resize(900, 600);
    QApplication::processEvents();
    PictureBox& bar = MotherForm->ProgressPicture();
    QLabel& label = MotherForm->ProgressLabel();
    const int W = bar.parentWidget()->width();
    EXPECT_EQ(bar.x(), W / 2);
    EXPECT_EQ(bar.width(), W / 2);
    EXPECT_EQ(label.x() + label.width(), bar.x());
    ShowStatusText("Click here");
    EXPECT_EQ(MotherForm->StatusText(), "Click here");
}

// Every text the status strip shows (tips, the copies under way, the bar's
// label and its waiting text) stands apart from what it is drawn on by 4.5:1
// at least, WCAG's least for text, in every built-in scheme and in schemes of
// the user's own colours, the text's colour the background's among them.
TEST_F(MainWindow, TheStatusStripIsReadableInEveryScheme) {
    // The ratio is WCAG's: its known values first.
    EXPECT_DOUBLE_EQ(ContrastRatio(vbBlack, vbWhite), 21.0);
    EXPECT_DOUBLE_EQ(ContrastRatio(vbWhite, vbBlack), 21.0);
    EXPECT_NEAR(ContrastRatio(0x777777, vbWhite), 4.48, 0.005);
    EXPECT_NEAR(ContrastRatio(0x5353FF, 0x00008C), 3.13, 0.005) << "scheme 2's text on its background";
    const auto was = SchemeColors;
    std::vector<std::pair<std::string, std::array<int32_t, 17>>> schemes;
    for (int n = 0; n <= 9; ++n) schemes.emplace_back("scheme " + std::to_string(n), BuiltInColorScheme(n));
    for (const auto& [name, text, back] : {std::tuple{"text as its background", 0x808080, 0x808080},
                                           std::tuple{"grey on grey", 0x777777, 0x999999},
                                           std::tuple{"dark on dark", 0x400000, 0x000040}}) {
        auto own = BuiltInColorScheme(8);
        own[11] = text;
        own[12] = back;
        schemes.emplace_back(name, own);
    }
    QLabel* guide = MotherForm->findChild<QLabel*>("StatusGuidsLbl");
    ASSERT_NE(guide, nullptr);
    QWidget* strip = guide->parentWidget();
    PictureBox& bar = MotherForm->ProgressPicture();
    for (const auto& [name, colours] : schemes) {
        SCOPED_TRACE(name);
        SchemeColors = colours;
        MotherForm->SetObjectColors();
        const int32_t under = QColorToWinColor(strip->palette().color(QPalette::Window));
        EXPECT_EQ(under, colours[12]) << "the strip keeps the scheme's background";
        for (QLabel* l : {guide, &MotherForm->ProgressLabel()})
            EXPECT_GE(ContrastRatio(QColorToWinColor(l->palette().color(QPalette::WindowText)), under), 4.5)
                << l->objectName().toStdString();
        EXPECT_GE(ContrastRatio(bar.ForeColor(), bar.BackColor()), 4.5) << "the bar's waiting text";
    }
    // A scheme's text colour that reads well is kept as it is.
    SchemeColors = BuiltInColorScheme(8);
    MotherForm->SetObjectColors();
    EXPECT_EQ(QColorToWinColor(guide->palette().color(QPalette::WindowText)), SchemeColors[11]);
    SchemeColors = was;
    MotherForm->SetObjectColors();
}

// The bar: 0 prints the waiting text, other values fill the width measured at
// creation (halves to even); the label's asterisk blinks once per update
// drawn (here every update comes after the bar's interval).
TEST_F(MainWindow, TheProgressBarDrawsAsDesigned) {
    zvtest::SteppedClock clock;
    clock.Step = 40;
    SetClock(&clock);
    struct Restore {
        ~Restore() { SetClock(nullptr); }
    } restore;
    PictureBox pic;
    QLabel label;
    pic.SetBackColor(0xFFFFFF);
    pic.resize(537, 17);
    pic.show();
    QApplication::processEvents();
    ProgressBarClass bar(pic, label);
    EXPECT_EQ(bar.BarWidth, 537);
    EXPECT_FALSE(bar.MakeVisible());
    EXPECT_EQ(bar.ProgressBarColor(), 0) << "black until a caller chooses";
    bar.MakeVisible(true);
    EXPECT_TRUE(bar.MakeVisible());
    bar.ProgressBarColor(255);
    bar.CurrentProgress(0);
    EXPECT_EQ(label.text(), "Progress:");
    EXPECT_NE(pic.Point(4, 8), 255) << "no filled part";
    bar.CurrentProgress(0.5f);
    EXPECT_EQ(pic.Point(267, 8), 255);
    EXPECT_EQ(pic.Point(268, 8), 255) << "the box takes in its corner";
    EXPECT_EQ(pic.Point(269, 8), 0xFFFFFF) << "268.5 rounds to the even 268";
    EXPECT_EQ(label.text(), "Progress: * ");
    bar.CurrentProgress(0.5f);
    EXPECT_EQ(label.text(), "Progress:");
    bar.CurrentProgress(0.3333f);
    EXPECT_EQ(bar.CurrentProgress(), 0.3333f);
    bar.CurrentProgress(2.0f);
    EXPECT_EQ(pic.Point(536, 8), 255) << "above 1 fills the whole bar";
    bar.MakeVisible(false);
    EXPECT_FALSE(bar.MakeVisible());
    EXPECT_EQ(bar.CurrentProgress(), 2.0f);
}

// The bar repaints by time, not per block: a Reverse of 30 s reports its
// progress every 10000 samples, 132 times. With a clock that moves past the
// bar's interval at every reading each report is painted; with one that moves
// 10 ms a reading, about every third; with one that stands still, only when
// the bar appears. Every value is kept, painted or not.
TEST_F(MainWindow, TheProgressBarRepaintsByTimeNotPerBlock) {
    struct Count : QObject {
        int Paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++Paints;
            return false;
        }
    };
    MotherForm->showNormal();
    QApplication::processEvents();
    const int32_t no = OpenTake("long.wav", 44100, 1, 30.0);
    ASSERT_EQ(Doc().WavWaveINos, 1323000);
    struct Case {
        int64_t StepMs;
        int AtLeast, AtMost;
    } cases[] = {{40, 132, 150}, {10, 30, 70}, {0, 1, 4}};
    for (const Case& c : cases) {
        zvtest::SteppedClock clock;
        clock.Step = c.StepMs;
        SetClock(&clock);
        Count count;
        MotherForm->ProgressPicture().installEventFilter(&count);
        FileRecords[no].View.SelStart = 1;
        FileRecords[no].View.SelEnd = Doc().WavWaveINos;
        Click("Transform Reverse");
        MotherForm->ProgressPicture().removeEventFilter(&count);
        SetClock(nullptr);
        EXPECT_GE(count.Paints, c.AtLeast) << c.StepMs << " ms a reading";
        EXPECT_LE(count.Paints, c.AtMost) << c.StepMs << " ms a reading";
        EXPECT_FALSE(ProgressBar->MakeVisible());
        EXPECT_FLOAT_EQ(ProgressBar->CurrentProgress(), 1.0f) << "the last value is kept";
    }
}

// A long command holds the event loop from its first progress tick on, so
// the place where its parameter window stood is painted over before that
// tick: Time Stretch 150 % with its window over the waveform.
TEST_F(MainWindow, AClosedParameterWindowIsPaintedOverBeforeTheWorkStarts) {
    struct Paints : QObject {
        QWidget* Wave = nullptr;
        QRect Covered;          // where the window stood, in the wave picture
        bool Closed = false;
        bool PaintedOver = false;     // after the close, over the place
        std::optional<bool> AtFirstTick;   // PaintedOver at the bar's first paint
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() != QEvent::Paint) return false;
            if (o == Wave && Closed && static_cast<QPaintEvent*>(e)->region().intersects(Covered)) PaintedOver = true;
            if (o != Wave && Closed && !AtFirstTick) AtFirstTick = PaintedOver;
            return false;
        }
    } paints;
    MotherForm->showNormal();
    QApplication::processEvents();
    OpenTake("long.wav", 8000, 1, 3.0);
    Current().View.SelStart = 1;
    Current().View.SelEnd = Doc().WavWaveINos;
    PictureBox& wave = *WaveEditorForm->Wave_Pic[1];
    paints.Wave = &wave;
    Forms["EntTimeStretchFrm"] = [&](QDialog* d) {
        d->move(wave.mapToGlobal(QPoint(20, 10)));
        paints.Covered = QRect(wave.mapFromGlobal(d->geometry().topLeft()), d->geometry().size()) & wave.rect();
        auto* f = static_cast<EntTimeStretchFrm*>(d);
        f->StretchTypeOpn[1]->click();
        f->EnterPerValTxt->setText("150");
        f->OkBtn->click();
        paints.Closed = true;
    };
    QApplication::processEvents();   // no paint of the file's opening is still due
    wave.installEventFilter(&paints);
    MotherForm->ProgressPicture().installEventFilter(&paints);
    Click("TimeStretch_Mnu");
    MotherForm->ProgressPicture().removeEventFilter(&paints);
    wave.removeEventFilter(&paints);
    ASSERT_FALSE(paints.Covered.isEmpty());
    EXPECT_NEAR(Doc().WavWaveINos, 36000, 2) << "the command ran";
    ASSERT_TRUE(paints.AtFirstTick.has_value()) << "the bar was painted";
    EXPECT_TRUE(*paints.AtFirstTick);
}

// Undo of Format > Mono gives back the screen as it was before the change,
// pixel for pixel, where the one channel's picture stood over the place of
// the scale and the lower picture: nothing of it is left on the screen.
TEST_F(MainWindow, UndoOfMonoLeavesNothingOfTheMonoPictureOnTheScreen) {
    MotherForm->showNormal();
    QApplication::processEvents();
    const auto screen = [] {
        QApplication::processEvents();
        return MotherForm->screen()->grabWindow(MotherForm->winId()).toImage();
    };
    for (int option : {0, 1, 2}) {
        SCOPED_TRACE(option);
        OpenTake("two.wav", 8000, 2, 0.5);
        Current().View.SelStart = 1001;
        Current().View.SelEnd = 2000;
        WaveEditorForm->Paint.SelectionGuideCount = 15;   // no guide text to count down
        RefreshWaveView();
        const QImage before = screen();
        Forms["CompMonoFrm"] = [option](QDialog* d) {
            auto* f = static_cast<CompMonoFrm*>(d);
            f->MonoOpn[size_t(option)]->click();
            f->OkBtn->click();
        };
        Click("Format_Channel_Mono_Menu");
        ASSERT_EQ(Doc().WavFmtChannel, 1);
        Click("Edit Undo");
        ASSERT_EQ(Doc().WavFmtChannel, 2);
        const QImage after = screen();
        ASSERT_EQ(after.size(), before.size());
        const QRect editor(WaveEditorForm->mapTo(MotherForm, QPoint(0, 0)), WaveEditorForm->size());
        std::vector<int> rows;
        for (int y = editor.top(); y <= editor.bottom(); ++y)
            for (int x = editor.left(); x <= editor.right(); ++x)
                if (after.pixel(x, y) != before.pixel(x, y)) {
                    rows.push_back(y - editor.top());
                    break;
                }
        EXPECT_EQ(rows, std::vector<int>{}) << "rows of the editor that changed";
        Click("File Close");
    }
}

// The view numbers of the zoom commands on a file of 100000 samples.
TEST_F(MainWindow, ViewAndZoomCommandsGiveTheDesignedViews) {
    Choose(Sox("long.wav", 10000, 1, 16, 10.0));
    Click("File Open");
    ViewInfo& v = Current().View;
    zv::ViewState& vs = zv::StateOf(Current());
    ASSERT_EQ(Doc().WavWaveINos, 100000);
    struct Case {
        int32_t start, length;
        const char* command;
        int32_t wantStart, wantLength;
    } cases[] = {
        {1001, 10000, "View Zoom In", 3001, 6000},
        {3001, 6000, "View Zoom Out", 1001, 10000},
        {1, 21, "View Zoom In", 5, 13},
        {1, 20, "View Zoom In", 1, 20},             // 20 samples or fewer: no change
        {1, 100, "View Zoom Out", 1, 167},
        {99901, 100, "View Zoom Out", 99833, 167},  // moved back to end at the file's end
        {1, 90000, "View Zoom Out", 1, 100000},     // longer than the file: the whole file
    };
    for (const Case& c : cases) {
        v.ViewStart = c.start;
        v.ViewLength = c.length;
        Click(c.command);
        EXPECT_EQ(std::make_pair(v.ViewStart, v.ViewLength), std::make_pair(c.wantStart, c.wantLength))
            << c.command << " from " << c.start << "+" << c.length;
    }
    // One sample per unit of the wave picture, the start moved back at the end.
    v.ViewStart = 99990;
    Click("View 1");
    const int32_t width = CLng(WaveEditorForm->Wave_Pic[1]->ScaleWidth());
    EXPECT_EQ(v.ViewLength, width);
    EXPECT_EQ(v.ViewStart, 100000 - width);
    // A one-point selection shows from the point to the end; at the last
    // sample that is no sample at all, and the shown view keeps ten.
    v.SelStart = v.SelEnd = 5000;
    Click("View Selected");
    EXPECT_EQ(std::make_pair(v.ViewStart, v.ViewLength), std::make_pair(5000, 95000));
    v.SelStart = v.SelEnd = 100000;
    Click("View Selected");
    EXPECT_EQ(std::make_pair(v.ViewStart, v.ViewLength), std::make_pair(99991, 10));
    // Whole file, then back through the history.
    Click("View All");
    RefreshWaveView();
    EXPECT_EQ(std::make_pair(v.ViewStart, v.ViewLength), std::make_pair(1, 100000));
    Click("View Previous");
    EXPECT_EQ(std::make_pair(v.ViewStart, v.ViewLength), std::make_pair(99991, 10));
    // Refusals say why and change nothing.
    v.SelStart = v.SelEnd = 0;
    v.PlayFrom = v.PlayTo = 300;
    Script.Clear();
    Click("View Selected");
    Click("View Play");
    EXPECT_EQ(Script.Messages(), (std::vector<std::string>{"No selection found", "No playing range found"}));
    // The mouse tools only set the mode.
    Click("View Zoom Mouse");
    EXPECT_EQ(vs.MouseToolMode, MouseToolMode::ZoomSelect);
    Click("View Zoom InOut");
    EXPECT_EQ(vs.MouseToolMode, MouseToolMode::ZoomInOut);
    Click("View Pan");
    EXPECT_EQ(vs.MouseToolMode, MouseToolMode::Pan);
}

// Selections made from the view and the play range lie inside the file.
TEST_F(MainWindow, SelectionsFromViewAndPlayRange) {
    OpenTake();
    ViewInfo& v = Current().View;
    zv::ViewState& vs = zv::StateOf(Current());
    const int32_t L = Doc().WavWaveINos;
    v.ViewStart = 1001;
    v.ViewLength = 2000;
    Click("Select Viewing Area");
    EXPECT_EQ(std::make_pair(v.SelStart, v.SelEnd), std::make_pair(1001, 3000));
    EXPECT_EQ(v.SelHistStart[size_t(v.SelHistPos)], 1001) << "noted in the selection history";
    v.ViewStart = L - 10;
    v.ViewLength = 800;   // a one-to-one view may reach past the end
    Click("Select Viewing Area");
    EXPECT_EQ(std::make_pair(v.SelStart, v.SelEnd), std::make_pair(L - 10, L));

    v.PlayFrom = 0;
    Script.Clear();
    Click("Select Playing Area");
    EXPECT_EQ(Script.Messages(), std::vector<std::string>{"No play selection exists\r\nMake a selection on the scale "
                                                          "to play,\r\nthat can be transferred to waveform selection "
                                                          "with this command"});
    EXPECT_EQ(v.SelStart, L - 10) << "unchanged";
    v.PlayFrom = 200;
    v.PlayTo = 400;
    Click("Select Playing Area");
    EXPECT_EQ(std::make_pair(v.SelStart, v.SelEnd), std::make_pair(200, 400));
    Click("Select Start With Mouse");
    EXPECT_EQ(vs.SelectMouseMode, SelectMouseMode::NextSetsStart);
    Click("Select Reset");
    EXPECT_EQ(v.SelStart, 0);
}

// The sample-height display asks for its dB reference; the answer is kept
// within 20 to 100.
TEST_F(MainWindow, TheHeightDisplayAsksForItsReference) {
    struct Case {
        std::optional<std::string> answer;
        int32_t stored;
    } cases[] = {{"250", 100}, {"5", 20}, {"abc", 20}, {"60", 60}, {std::nullopt, 60}, {"", 60}};
    for (const Case& c : cases) {
        Script.InputAnswers = {c.answer};
        Click("HeightDisplayToggleMnu2");
        EXPECT_EQ(DisplayYHeightDbVal, c.stored) << (c.answer ? *c.answer : "cancel");
    }
    EXPECT_EQ(ReadSetting("General", "DisplayYHeightOption", ""), "2");
    EXPECT_EQ(ReadSetting("General", "DisplayYHeightDbVal", ""), "60");
    Script.Clear();
    Click("HeightDisplayToggleMnu1");
    EXPECT_TRUE(Script.Shown.empty()) << "only dB asks";
    EXPECT_EQ(DisplayYHeightOption, 1);
}

// A bookmark's height from the bookmark button's menu marks the bookmarks changed.
TEST_F(MainWindow, TheBookmarkHeightMenu) {
    OpenTake();
    BookmarkSet& set = Current().Bookmarks;
    set.Items.push_back({"F1", "", PointKind::Range, 100, 900});
    set.Count = 1;
    set.CurrentItem = 1;
    Click("BookmrkHeightPopMnu7");
    EXPECT_EQ(set.Items[1].Height, 70);
    EXPECT_TRUE(set.Changed);
}

// File Properties: only an MP3 file has a tag to edit.
TEST_F(MainWindow, FilePropertiesOfAWaveFileExplains) {
    OpenTake();
    Script.Clear();
    Click("FilePropMnu");
    EXPECT_EQ(Script.Messages(), std::vector<std::string>{"ID3 tag file properties are added only to mp3 file\r\n"
                                                          "Save the file as mp3 and then try this."});
    EXPECT_TRUE(FormsShown.empty());
}

// The channel choice of a stereo file.
TEST_F(MainWindow, TheChannelChoice) {
    OpenTake("two.wav", 8000, 2);
    Click("Edit_SelectChannel_Mnu2");
    EXPECT_FALSE(Current().View.SelBothChannels);
    EXPECT_EQ(Current().View.SelChannel, 2);
    EXPECT_TRUE(Commands().Checked("Edit_SelectChannel_Mnu2"));
    Click("Edit_SelectChannel_Mnu0");
    EXPECT_TRUE(Current().View.SelBothChannels);
    EXPECT_FALSE(Commands().Checked("Edit_SelectChannel_Mnu2"));
}

// Help pages by topic and the about window with its version.
TEST_F(MainWindow, HelpAndAbout) {
    std::vector<std::string> opened;
    SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    std::filesystem::create_directories(Home + "/help");
    for (const char* page : {"100.html", "1020.html", "1040.html", "410.html"})
        zvtest::WriteBytes(Home + "/help/" + page, "<html></html>");
    Click("Help");
    Click("Help_Mnu2");
    Click("Help_Mnu3");
    Click("MnuZentavoTech");
    SetUrlOpener({});
    ASSERT_EQ(opened.size(), 4u);
    EXPECT_NE(opened[0].find("/help/100.html"), std::string::npos);
    EXPECT_NE(opened[1].find("/help/1020.html"), std::string::npos);
    EXPECT_NE(opened[2].find("/help/1040.html"), std::string::npos);
    EXPECT_NE(opened[3].find("/help/410.html"), std::string::npos);

    std::vector<std::string> versions;
    Forms["About_R_Frm"] = [&](QDialog* d) {
        auto* f = static_cast<About_R_Frm*>(d);
        versions.push_back(f->open_lbl->text().toStdString());
        EXPECT_EQ(f->windowTitle(), " About Zentavo Professional");
        f->OK->click();
    };
    Click("About_Menu");
    Click("About_Menu");
    EXPECT_EQ(versions, (std::vector<std::string>{"2.6", "2.6"}));
}

// Closing with one changed file asks Yes/No/Cancel; Cancel keeps the program
// running with that file; No closes without saving.
TEST_F(MainWindow, ClosingAsksAboutTheChangedFile) {
    const int32_t no = OpenTake();
    const std::string path = Current().FilePath;
    const std::string before = zvtest::ReadBytes(path);
    Edit();
    Script.MsgAnswers = {vbCancel};
    MotherForm->close();
    EXPECT_FALSE(MotherForm->ShutdownDone);
    EXPECT_EQ(Script.Messages(), std::vector<std::string>{"The file take.wav is changed.\r\nDo you want to save it?"});
    EXPECT_EQ(Script.Shown.back().Buttons, vbYesNoCancel);
    EXPECT_EQ(CurrentFile, no);
    Script.MsgAnswers = {vbNo};
    MotherForm->close();
    EXPECT_TRUE(MotherForm->ShutdownDone);
    EXPECT_EQ(zvtest::ReadBytes(path), before) << "not saved";
}

// Several changed files get the five-button window: "Yes to All" saves the
// rest unasked, "No to all" ends the questions; a save that fails keeps the
// program running with that file.
TEST_F(MainWindow, ClosingSeveralChangedFiles) {
    OpenTake("a.wav");
    Edit();
    OpenTake("b.wav");
    Edit();
    OpenTake("c.wav");
    Edit();
    std::vector<std::string> asked;
    int button = 4;
    Forms["SaveDialogFrm"] = [&](QDialog* d) {
        auto* f = static_cast<SaveDialogFrm*>(d);
        asked.push_back(f->FileRemLbl->text().toStdString());
        f->ReplyBtn[size_t(button)]->click();
    };
    // "Yes to All": each save asks for a name (Save As); the first name is refused.
    button = 2;
    Choose("/proc/zv-a.wav");
    MotherForm->close();
    EXPECT_FALSE(MotherForm->ShutdownDone) << "a failed save keeps the program running";
    EXPECT_EQ(Current().FileName, "a.wav");
    EXPECT_TRUE(Doc().DataChanged);
    ASSERT_EQ(asked.size(), 1u);
    // Now the saves work: a.wav asked once more, b.wav and c.wav saved unasked.
    asked.clear();
    Choose(Home + "/a2.wav");
    Choose(Home + "/b2.wav");
    Choose(Home + "/c2.wav");
    MotherForm->close();
    EXPECT_TRUE(MotherForm->ShutdownDone);
    EXPECT_EQ(asked, std::vector<std::string>{"The file a.wav is changed."});
    for (const char* saved : {"a2.wav", "b2.wav", "c2.wav"})
        EXPECT_EQ(zvtest::SoxInfo("-s", Home + "/" + saved), "20100") << saved;
}

TEST_F(MainWindow, NoToAllClosesEverythingUnsaved) {
    OpenTake("a.wav");
    Edit();
    OpenTake("b.wav");
    Edit();
    int shown = 0;
    Forms["SaveDialogFrm"] = [&](QDialog* d) {
        ++shown;
        static_cast<SaveDialogFrm*>(d)->ReplyBtn[4]->click();
    };
    MotherForm->close();
    EXPECT_TRUE(MotherForm->ShutdownDone);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(zvtest::SoxInfo("-s", Home + "/a.wav"), "20000") << "not saved";
    EXPECT_EQ(zvtest::SoxInfo("-s", Home + "/b.wav"), "20000");
}

// Generate > Draw: the pencil while at most a second is on screen; a stroke is
// saved, and the file closed and opened again from the recent list holds it.
TEST_F(MainWindow, DrawSaveCloseAndReopenWithTheMenus) {
    OpenTake("voice.wav", 8000, 1, 2.5);
    ViewInfo& v = Current().View;
    zv::ViewState& vs = zv::StateOf(Current());
    Script.Clear();
    Click("Draw with Pencil");
    EXPECT_EQ(Script.Messages(), std::vector<std::string>{"Zoom in (+) to draw with mouse.\r\nView less than one second "
                                                          "duration\r\non screen and try again to draw\r\n\r\nIt is "
                                                          "better to draw viewing 1:1"});
    EXPECT_EQ(Script.Shown.back().Title, "Draw with mouse failed");
    EXPECT_EQ(vs.SelectMouseMode, SelectMouseMode::Select);
    EXPECT_FALSE(Commands().Enabled("Draw Done"));

    Click("View 1");
    ASSERT_LE(v.ViewLength, 8000) << "one second or less on screen";
    Click("Draw with Pencil");
    EXPECT_EQ(vs.SelectMouseMode, SelectMouseMode::Pencil);
    EXPECT_FALSE(Commands().Enabled("Draw with Pencil"));
    EXPECT_TRUE(Commands().Enabled("Draw Done"));
    // A stroke at +20000 over samples view start + 100 .. + 140.
    PictureBox& pic = *WaveEditorForm->Wave_Pic[1];
    auto at = [&](int32_t k) {
        return QPoint(CLng((k - v.ViewStart) * vs.PixelsPerSample), CLng(vs.WaveCenterY - 20000 * vs.YScale));
    };
    const int32_t from = v.ViewStart + 100, to = v.ViewStart + 140;
    QTest::mousePress(&pic, Qt::LeftButton, {}, at(from));
    WaveEditorForm->MouseMoveWaitTimer_Timer();
    QTest::mouseMove(&pic, at(to));
    QTest::mouseRelease(&pic, Qt::LeftButton, {}, at(to));
    EXPECT_TRUE(Doc().DataChanged);
    EXPECT_EQ(Commands().Caption("Edit Undo"), "Undo [Draw - with mouse]");
    const int16_t drawn = Doc().WaveL(from + 20);
    EXPECT_NEAR(drawn, 20000, 200);
    Click("Draw Done");
    EXPECT_EQ(vs.SelectMouseMode, SelectMouseMode::Select);

    Choose(Home + "/drawn.wav");
    Click("File Save As");
    Click("File Close");
    EXPECT_EQ(CurrentFile, 0);
    Click("FileLastFilesMnu1");
    EXPECT_EQ(Current().FileName, "drawn.wav");
    EXPECT_EQ(Doc().WaveL(from + 20), drawn);
    EXPECT_FALSE(Doc().DataChanged);
}

// Tools > Options: the scheme picked in the colour-scheme window reaches the
// editor once the options are confirmed.
TEST_F(MainWindow, OptionsTakeAColourSchemeIntoTheEditor) {
    OpenTake();
    Forms["ColorSchemeFrm"] = [](QDialog* d) {
        auto* cs = static_cast<ColorSchemeFrm*>(d);
        cs->SchemePic_Click(5);
        cs->OkBtn->click();
    };
    Forms["OptionsFrm"] = [](QDialog* d) {
        auto* f = static_cast<OptionsFrm*>(d);
        f->ColorPresetBtn[0]->click();
        f->OkBtn->click();
    };
    const auto was = SchemeColors;
    ASSERT_NE(was, BuiltInColorScheme(5));
    Click("Tools Options");
    EXPECT_EQ(std::count(FormsShown.begin(), FormsShown.end(), "ColorSchemeFrm"), 1);
    const auto want = BuiltInColorScheme(5);
    for (int i = 1; i <= 16; ++i) EXPECT_EQ(SchemeColors[i], want[i]) << i;
    QApplication::processEvents();
    // The editor's waveform is drawn in the new scheme's colour, no longer the old one.
    const QImage shown = WaveEditorForm->Wave_Pic[1]->grab().toImage();
    auto count = [&](int32_t c) {
        const QRgb rgb = qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        int n = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) n += shown.pixel(x, y) == rgb;
        return n;
    };
    EXPECT_GT(count(want[1]), shown.width());
    EXPECT_EQ(count(was[1]), 0);
}
