// The editor window around its pictures: layout, menu and tool state by
// command name, pointer icons, the channel tools, colours, the labels, a
// dropped file and the view commands.
#include "app/Settings.h"
#include "app/ui/UserGuideFrm.h"
#include "mainwin/CommandTable.h"
#include "mainwin/MotherFrm.h"
#include "platform/qt/FormSeam.h"
#include "platform/qt/MousePointer.h"
#include "tests/view/ui/EditorTestSupport.h"
#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QToolBar>
#include <QUrl>

using namespace zv;
using namespace zvtest;

namespace {

// Adds a main window and a fixed random source to the editor fixture, and skips each test when sox
// cannot be run. TearDown clears the global MotherForm before it destroys the window, so the
// global never points at a destroyed form.
class EditorWindow : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        if (!HaveProgram("sox")) GTEST_SKIP() << "sox missing";
        // With Dice installed, a test decides what every random draw returns by setting
        // Dice.Value. TearDown removes it again because Dice dies with the fixture.
        SetRandom(&Dice);
        Mother = std::make_unique<MotherFrm>();
        MotherForm = Mother.get();
    }
    void TearDown() override {
        SetRandom(nullptr);
        // Clears any form hook a test installed, such as the one in the pointer test that captures
        // a local vector by reference, so no later dialog runs a lambda over a dead local.
        SetFormHook({});
        MotherForm = nullptr;
        Mother.reset();
        EditorFixture::TearDown();
    }
    // Makes one second of a 300 Hz tone at 8000 Hz and 16 bits, so a mono file holds 8000 samples.
    // The label test's "8000" and "01" texts rest on that.
    int32_t OpenTake(int channels = 1, const std::string& name = "take.wav") {
        return Open(Sox(name, 8000, channels, 16, {"synth", "1", "sine", "300"}));
    }
    // A command of the main window, as the menus and tool buttons will carry it.
    // A built command (a placeholder without a handler stays disabled).
    QAction* Entry(const char* name) { return Commands().Add({.Name = name, .Caption = name}, Mother.get(), [] {}); }
    // Reads the main window's status line, where hovering over a control leaves its help text.
    std::string Status() const { return Mother->StatusText(); }
    FixedRandom Dice;
    std::unique_ptr<MotherFrm> Mother;
};

// Pictures at least 250 pixels wide, strips and frames along the bottom; the
// display frames keep to the right unless they would overlap the file labels.
TEST_F(EditorWindow, TheLayoutFollowsTheWindow) {
    // One file is opened so that the layout is computed with a shown file.
    OpenTake();
    struct Case {
        int width, height;
        int pictures;
    } cases[] = {{200, 400, 250}, {1200, 600, 1200}};
    for (const Case& c : cases) {
        SizeForm(c.width, c.height);
        EXPECT_EQ(Pic(1).width(), c.pictures);
        EXPECT_EQ(Form->WaveEditor2->WaveBak_Pic[1]->width(), c.pictures);
        // The scale strip overhangs the pictures by 2 pixels on each side (x = -2, width + 4) and
        // is 16 pixels tall.
        EXPECT_EQ(Form->ScalePic->geometry(), QRect(-2, 0, c.pictures + 4, 16));
        // The scroller frame sits 17 pixels tall just above the bottom frame, shifted down by 5.
        // At height 600 the bottom frame starts at 563 and the scroller frame at 551.
        EXPECT_EQ(Form->HScrollFramPic->geometry(), QRect(-2, c.height - 37 + 5 - 17, c.width + 4, 17));
        EXPECT_EQ(Form->Bottom_Frame->geometry(), QRect(0, c.height - 37, c.width, 37));
        // The scroller leaves 44 pixels for its arrows, and the first arrow follows it at 2 + 22 +
        // its width. At width 1200 that gives a scroller 1156 wide and the arrow at x 1180.
        EXPECT_EQ(Form->HScrollPic->width(), c.width - 44);
        EXPECT_EQ(Form->ArrowImg[0]->x(), 2 + 22 + Form->HScrollPic->width());
        const int right2 = Form->DisplayFrame2->x() + Form->DisplayFrame2->width();
        const QRect box = Form->DisplayFrame->geometry(), readOut = Form->DisplayFrame3->geometry();
        // The expected frame positions depend on whether the window is wider than the editor's own
        // minimum layout size.
        if (c.width > Form->MinimumLayoutSize().width()) {
            EXPECT_EQ(box.x() + box.width(), c.width - 3) << "the display box at the right";
            // The read-out frame is centred between the file labels and the display box, with a
            // one-pixel tolerance for an odd gap.
            EXPECT_NEAR(readOut.x() - right2, box.x() - (readOut.x() + readOut.width()), 1) << "the read-out between";
            EXPECT_GT(readOut.x(), right2);
            EXPECT_LT(readOut.x() + readOut.width(), box.x());
        } else {
            EXPECT_EQ(box.x(), right2) << "no further left than the file labels";
            EXPECT_EQ(readOut.x(), right2 + 4);
        }
        // Pictures take the height less 49 for the bottom strips and less 16 for the scale. At
        // height 600 they are 535 tall, and at 400 they are 335 tall.
        EXPECT_EQ(Pic(1).height(), c.height - 49 - 16) << "the pictures fill the space above the scroller";
        EXPECT_EQ(Form->SelectStartLine[1]->height(), Pic(1).height()) << "the overlays take the full height";
    }
    // The layout writes its twips-per-pixel value into the General settings.
    EXPECT_EQ(ReadSetting("General", "TwipsX", ""), "15");
}

// Menu entries and tool buttons follow the shown file by command name, once
// the main window carries them.
TEST_F(EditorWindow, DrawAndPlayCommandsFollowTheShownFile) {
    // The commands are registered before the file opens, so that opening the file updates their
    // state.
    QAction* draw = Entry("Draw with Pencil");
    QAction* done = Entry("Draw Done");
    QAction* replay = Entry("Play Replay");
    QAction* stop = Entry("Play Stop");
    const int32_t no = OpenTake();
    EXPECT_TRUE(draw->isEnabled());
    EXPECT_FALSE(done->isEnabled());
    EXPECT_FALSE(replay->isEnabled()) << "a file never played has no play range";
    EXPECT_FALSE(stop->isEnabled());
    // Pencil mode turns "Draw with Pencil" off and "Draw Done" on. Setting PlayFrom and PlayTo to
    // 100 gives the file a play range, which enables Replay.
    Look(no).SelectMouseMode = SelectMouseMode::Pencil;
    View(no).PlayFrom = View(no).PlayTo = 100;
    Form->MainMenuSetAllForThisWindow();
    EXPECT_FALSE(draw->isEnabled());
    EXPECT_TRUE(done->isEnabled());
    EXPECT_TRUE(replay->isEnabled());
    // With no file shown, MainMenuSetForPlay still enables the Stop button.
    SetDisplayedFileNo(0);
    View(no).PlayFrom = 0;
    Form->MainMenuSetForPlay();
    EXPECT_TRUE(stop->isEnabled()) << "with no file shown the play buttons are on";
}

// The pointer of the wave pictures, the mouse lines' colour and whether they
// follow the pointer, from the mouse tool and the selection stage; some
// pointers offer a guide tip one time in twenty.
TEST_F(EditorWindow, PointerIconsFollowTheMouseModes) {
    // A stereo file is used, so the pointer is checked on both channel pictures.
    const int32_t no = OpenTake(2);
    struct Case {
        int32_t tool, sel;
        bool custom, follow;
        // A value of 0 means the test expects the marker colour 0x123456 set before each case to
        // survive.
        int32_t lineColour;   // 0: unchanged
        int32_t icon;
        const char* tip;
    } cases[] = {
        {4, 0, true, false, 0, 4, nullptr},      {5, 2, true, false, 0, 5, nullptr},
        {6, 0, true, false, 0, 6, nullptr},      {8, 2, true, false, 0, 8, nullptr},
        {3, 0, false, true, 0xFFFF00, 3, nullptr}, {0, 0, false, true, 0xFFFF00, 0, nullptr},
        {0, 1, false, true, 0xFF00FF, 1, nullptr},
        {0, 2, true, true, 0xFFFF00, 2, "This mouse pointer can be canceled with Esc - key if required"},
        {0, 3, true, true, 0xFF00FF, 3, "This mouse pointer can be canceled with \"Esc\" key if required"},
        {0, 7, true, false, 0, 7, "You can cancel drawing mode with Esc - key if needed."},
        {0, 9, false, true, 0xFFFF00, 9, nullptr}};
    std::vector<std::string> tips;
    SetFormHook([&](QDialog* d, const std::string&) {
        if (auto* g = dynamic_cast<UserGuideFrm*>(d)) tips.push_back(g->GuideLbl->text().toStdString());
        d->reject();
    });
    for (const Case& c : cases) {
        // Each case is run with two rolls. A roll of 0.5 shows no tip, and 0.04 falls below the
        // 0.05 cut-off, giving one chance in twenty.
        for (float roll : {0.5f, 0.04f}) {
            Dice.Value = roll;
            tips.clear();
            // The marker colour makes an untouched border detectable.
            Form->MouseLine[1]->SetBorderColor(0x123456);
            Look(no).MouseToolMode = static_cast<MouseToolMode>(c.tool);
            Look(no).SelectMouseMode = static_cast<SelectMouseMode>(c.sel);
            Form->ResetMousePtrIcon();
            const std::string what = std::to_string(c.tool) + "/" + std::to_string(c.sel);
            for (int p = 1; p <= 2; ++p)
                EXPECT_EQ(Pic(p).MousePointer(), c.custom ? vbCustom : vbCrosshair) << what;
            EXPECT_EQ(Look(no).MouseIconFlag, c.follow) << what;
            EXPECT_EQ(Look(no).IconMouseMode, c.icon) << what;
            EXPECT_EQ(Form->MouseLine[1]->BorderColor(), c.lineColour ? c.lineColour : 0x123456) << what;
            // A tip is expected only when the case names one and the roll fell under 0.05.
            const bool tipShown = c.tip && roll < 0.05f;
            EXPECT_EQ(tips, tipShown ? std::vector<std::string>{c.tip} : std::vector<std::string>{}) << what;
        }
    }
}

// The channel buttons and the Edit > Channel entries: off for one channel,
// the chosen channel pressed for two; a click on a button chooses it.
TEST_F(EditorWindow, TheChannelTools) {
    // Menu entries 0, 1 and 2 stand for both channels, the left channel and the right channel.
    QAction* both = Entry("Edit_SelectChannel_Mnu0");
    QAction* left = Entry("Edit_SelectChannel_Mnu1");
    QAction* right = Entry("Edit_SelectChannel_Mnu2");
    const int32_t stereo = OpenTake(2, "two.wav");
    auto& buttons = Form->MouseToolbarButtons;
    EXPECT_TRUE(buttons["SelBoth"]->isEnabled());
    EXPECT_TRUE(buttons["SelBoth"]->isChecked());
    EXPECT_TRUE(both->isChecked());
    EXPECT_FALSE(left->isChecked());

    // Events go to the tool button's own widget, so hovering sets its status help and a real click
    // chooses the channel.
    QWidget* rightButton = Form->MouseToolbar->widgetForAction(buttons["SelSingle2"]);
    QTest::mouseMove(rightButton, QPoint(5, 5));
    EXPECT_EQ(Status(), "Click/ON this to select Right channel only.");
    QTest::mouseClick(rightButton, Qt::LeftButton);
    EXPECT_FALSE(View(stereo).SelBothChannels);
    EXPECT_EQ(View(stereo).SelChannel, 2);
    EXPECT_TRUE(buttons["SelSingle2"]->isChecked());
    EXPECT_FALSE(buttons["SelBoth"]->isChecked());
    EXPECT_TRUE(right->isChecked());
    EXPECT_FALSE(both->isChecked());

    // A channel number that is neither 1 nor 2 still leaves the right-channel button pressed.
    View(stereo).SelChannel = 7;
    Form->MainMenuSetForSelSingleOrBothChan();
    EXPECT_TRUE(buttons["SelSingle2"]->isChecked()) << "neither 1 nor 2 shows the right channel";

    // Opening a mono file disables all three buttons and the menu entries, but leaves the earlier
    // ticks as they were.
    OpenTake(1, "one.wav");
    for (const char* key : {"SelBoth", "SelSingle1", "SelSingle2"}) EXPECT_FALSE(buttons[key]->isEnabled()) << key;
    EXPECT_FALSE(both->isEnabled());
    EXPECT_TRUE(right->isChecked()) << "the ticks of a mono file are left as they were";
}

// Every control takes its colour from its slot of the scheme; the shown
// file's mouse modes go back to plain selection.
TEST_F(EditorWindow, ColoursComeFromTheScheme) {
    // Setting Pan before SetObjectColors shows that recolouring resets the shown file's mouse tool
    // to None.
    const int32_t no = OpenTake();
    Look(no).MouseToolMode = MouseToolMode::Pan;
    Form->SetObjectColors();
    EXPECT_EQ(Look(no).MouseToolMode, MouseToolMode::None);
    // Palette colours are turned back into integer colours so they can be compared with the
    // fixture's colour slots.
    auto back = [](QLabel* l) { return QColorToWinColor(l->palette().color(QPalette::Window)); };
    auto fore = [](QLabel* l) { return QColorToWinColor(l->palette().color(QPalette::WindowText)); };
    EXPECT_EQ(back(Form->SelectLbl[1]), colour::Selected);
    EXPECT_EQ(fore(Form->SelectLbl[1]), colour::Curve);
    EXPECT_EQ(back(Form->ViewLbl[0]), colour::Background);
    EXPECT_EQ(back(Form->DisplayPosLbl[2]), colour::TextBack);
    EXPECT_EQ(fore(Form->DisplayFmtSmpLbl[1]), colour::Text);
    EXPECT_EQ(Form->ScalePic->BackColor(), colour::ScaleBack);
    EXPECT_EQ(Form->ScalePic->ForeColor(), colour::ScaleText);
    EXPECT_EQ(Form->HScrollPic->BackColor(), colour::Bottom);
    EXPECT_EQ(Form->PlayPosShp[2]->BorderColor(), colour::Play);
    EXPECT_EQ(Form->SelectEndLine[1]->BorderColor(), colour::Edge);
    EXPECT_EQ(Pic(1).BackColor(), colour::Background);
}

// The display box: time texts or sample numbers, the dragged selection, an
// empty file; a right click on a number switches the unit.
TEST_F(EditorWindow, TheSelectionAndViewLabels) {
    // Each row is read in the order from, to, length (label 1, label 2, label 0).
    const int32_t no = OpenTake();
    auto texts = [&](const std::array<QLabel*, 4>& row) {
        return std::vector<std::string>{row[1]->text().toStdString(), row[2]->text().toStdString(),
                                        row[0]->text().toStdString()};
    };
    // At 8000 Hz, samples 4001..8000 are 4000 samples long, which is 0.50 s. So the selection
    // reads from "00.50" to "01", with length "00.50".
    View(no).SelStart = 4001;
    View(no).SelEnd = 8000;
    RefreshWaveView();
    EXPECT_EQ(texts(Form->SelectLbl), (std::vector<std::string>{"00.50", "01", "00.50"}));
    EXPECT_EQ(texts(Form->ViewLbl), (std::vector<std::string>{"00", "01", "01"}));
    EXPECT_EQ(Form->DisplayDurSmpLbl[1]->text(), "8000");
    EXPECT_EQ(Form->DisplayDurTimLbl[1]->text(), "01");

    // The script picks the first menu entry. That switches the labels to sample numbers and stores
    // ShowHhmmss = 0 in the settings.
    Script.MenuAnswers = {0};
    QTest::mouseClick(Form->SelectLbl[1], Qt::RightButton);
    EXPECT_EQ(Form->DisplayBoxMenuTarget, 1);
    EXPECT_EQ(ShowHhmmss, 0);
    EXPECT_EQ(ReadSetting("General", "ShowHhmmss", ""), "0");
    EXPECT_EQ(texts(Form->SelectLbl), (std::vector<std::string>{"4001", "8000", "4000"}));
    EXPECT_EQ(texts(Form->ViewLbl), (std::vector<std::string>{"1", "8000", "8000"}));
    // A right click on the caption label adds nothing to Script.Shown, which still holds only the
    // earlier menu.
    QTest::mouseClick(Form->ViewLbl[3], Qt::RightButton);
    EXPECT_EQ(Script.Shown.size(), 1u) << "the caption opens no menu";

    // A drag from 10 to 29 counts both ends, so its length is shown as 20.
    Form->DragSelStart = 10;
    Form->DragSelEnd = 29;
    ShowViewSelectionLabels(1);
    EXPECT_EQ(texts(Form->SelectLbl), (std::vector<std::string>{"10", "29", "20"}));

    QTest::mouseMove(Form->ViewLbl[2], QPoint(3, 3));
    EXPECT_EQ(Status(), "View To. Click to edit. Right click for menu.");

    // This is a record with no samples: its storage is reset and it has no wave data. The duration
    // labels show "0" and the selection labels are blank.
    int32_t empty = 0;
    CreateFileRecord(empty, 8000, 16, 1, 0);
    Rec(empty).FileMemo->StorageReset();
    Rec(empty).FileMemo->WavWaveINos = 0;
    Box(empty).MakeVisible();
    EXPECT_EQ(Form->DisplayDurSmpLbl[1]->text(), "0");
    EXPECT_EQ(Form->DisplayDurTimLbl[1]->text(), "0");
    EXPECT_EQ(texts(Form->SelectLbl), (std::vector<std::string>{"", "", ""}));
}

// A file dropped on the window opens into a new record (the first of several),
// once the drop has returned; anything else is ignored without a word.
TEST_F(EditorWindow, ADroppedFileOpens) {
    // Two valid sound files and one text file, used for the drops.
    const std::string first = Sox("drop1.wav", 8000, 1, 16, {"synth", "1", "sine", "300"});
    const std::string second = Sox("drop2.wav", 8000, 1, 16, {"synth", "1", "sine", "300"});
    WriteBytes(Home + "/notes.txt", "not audio");
    // Each drop sends a drag-enter event and then a drop event. Events are processed afterwards
    // because the file opens only after the drop has returned. The accepted drop action is
    // returned.
    auto drop = [&](const QStringList& files) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& f : files) urls << QUrl::fromLocalFile(f);
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(Form.get(), &enter);
        QDropEvent e(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(Form.get(), &e);
        QCoreApplication::processEvents();
        return e.dropAction();
    };
    EXPECT_EQ(drop({QString::fromStdString(first), QString::fromStdString(second)}), Qt::CopyAction);
    // Of the two dropped files only the first opens, so there is exactly one record.
    ASSERT_EQ(FileRecordsMax, 1);
    EXPECT_EQ(Rec(1).FileName, "drop1.wav");
    EXPECT_EQ(DisplayedFileNo(), 1);
    EXPECT_EQ(Form->windowTitle(), "drop1.wav");
    // A non-audio file is refused with IgnoreAction, and no message is shown, as the empty
    // Script.Shown at the end confirms.
    EXPECT_EQ(drop({QString::fromStdString(Home + "/notes.txt")}), Qt::IgnoreAction);
    // Dropping an already open file creates a second record for it.
    EXPECT_EQ(drop({QString::fromStdString(first)}), Qt::CopyAction) << "an open file opens a second time";
    EXPECT_EQ(FileRecordsMax, 2);
    EXPECT_TRUE(Script.Shown.empty());
}

// The view commands of the current file, with the view history and the
// messages of the Parts' edge cases.
TEST_F(EditorWindow, TheViewZoomCommand) {
    // The file is 100000 samples long, which the end-of-file and whole-view cases rely on.
    const int32_t no = Open(Sox("z.wav", 8000, 1, 16, {"synth", "100000s", "sine", "300"}));
    ViewInfo& v = View(no);
    auto set = [&](int32_t start, int32_t length) {
        v.ViewIsAll = false;
        v.ViewStart = start;
        v.ViewLength = length;
    };
    set(1001, 10000);
    // Zoom in keeps the centre and takes 0.6 of the length: 10000 becomes 6000, and the start
    // moves by 2000 to 3001.
    ViewZoomCommand(1);
    EXPECT_EQ(std::make_pair(v.ViewStart, v.ViewLength), std::make_pair(3001, 6000));
    // Zoom out returns to 1001 and 10000, and the view history at its current position holds the
    // start 1001.
    ViewZoomCommand(2);
    EXPECT_EQ(std::make_pair(v.ViewStart, v.ViewLength), std::make_pair(1001, 10000));
    EXPECT_EQ(v.ViewHistStart[static_cast<size_t>(v.ViewHistPos)], 1001);
    set(1, 21);
    // A length of 21 times 0.6 gives 12.6, which rounds to 13. A view of 20 samples is not
    // narrowed any further.
    ViewZoomCommand(1);
    EXPECT_EQ(v.ViewLength, 13);
    set(1, 20);
    ViewZoomCommand(1);
    EXPECT_EQ(v.ViewLength, 20);
    set(99901, 100);
    // 100 divided by 0.6 rounds to 167. The centred start would be 99868, but it is pulled back to
    // 99833 so the view stays inside the file.
    ViewZoomCommand(2);
    EXPECT_EQ(std::make_pair(v.ViewStart, v.ViewLength), std::make_pair(99833, 167)) << "ends at the file's end";
    set(1, 100);
    // Command 3 sets one sample per pixel, which is 1000 samples over the 1000-pixel-wide
    // pictures.
    ViewZoomCommand(3);
    EXPECT_EQ(v.ViewLength, 1000) << "one sample per pixel";
    ViewZoomCommand(4);
    EXPECT_TRUE(v.ViewIsAll);
    EXPECT_EQ(v.ViewLength, 100000);
    v.SelStart = v.SelEnd = 5000;
    // With a point selection at 5000, command 5 shows the 95000 samples from 5000 onward.
    ViewZoomCommand(5);
    EXPECT_EQ(std::make_pair(v.ViewStart, v.ViewLength), std::make_pair(5000, 95000));
    v.SelStart = v.SelEnd = 0;
    // With no selection, command 5 and then command 6 with an empty play range (700..700) each
    // give one message, in that order.
    ViewZoomCommand(5);
    v.PlayFrom = v.PlayTo = 700;
    ViewZoomCommand(6);
    EXPECT_EQ(Script.Messages(), (std::vector<std::string>{"No selection found", "No playing range found"}));
}

} // namespace
