/*
 * Drives the tool panels with simulated mouse and key input. It checks that clicks run the same
 * actions the menus hold, that hover and press repaint only the touched cell, and that disabled
 * buttons stay grey and inert. It also covers folded groups kept in settings across a restart,
 * status text and tips that follow the pointer, and a recording cover over the top panel. Other
 * tests cover dispatch error messages, popup menus built from a menu's entries, the editor tip
 * window's timers, and keys pressed on a panel. Script collects shown messages and menus and
 * supplies scripted menu answers; Fake->Calls lists the calls that are checked.
 */
#include "tests/mainwin/ui/PanelTestSupport.h"
#include <QAction>
#include <QMenu>
#include <QLabel>
#include <QMenuBar>
#include <gtest/gtest.h>
#include <map>

using namespace zv;
using namespace zvtest;

namespace {

// Adds helpers for unfolding every group and for finding which pixels a hover or press changed.
class ToolPanelInput : public PanelFixture {
protected:
    // Every group unfolded, so every button has a place.
    void OpenAllUnfolded(int width = 1000, int32_t size = 2) {
        // Written before OpenWindow because the window reads the fold settings when it opens, as
        // the fold test shows with group 3.
        for (int g = 1; g <= 12; ++g) WriteSetting("ToolButton", GroupVisibleKey(g), "1");
        OpenWindow(width, size);
    }
    // The pixels of a panel that differ between two images.
    static QRegion Changed(const QImage& a, const QImage& b) {
        // Builds a region from every single pixel that differs between the two images; both images
        // are expected to be the same size.
        QRegion r;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y)) r += QRect(x, y, 1, 1);
        return r;
    }
    // Some pixels changed, all of them inside the cell.
    static bool Within(const QRegion& changed, const QRect& cell) {
        // An empty change counts as a failure, so a hover or press that repaints nothing does not
        // pass.
        return !changed.isEmpty() && changed.subtracted(QRegion(cell)).isEmpty();
    }
};

} // namespace

// A click runs the button's command, the very action its menu entry holds; a
// button whose command is disabled or not built yet runs nothing.
TEST_F(ToolPanelInput, EachButtonRunsItsCommandExactlyWhenTheCommandIsThere) {
    // OpenSoxFile needs sox, and the play group only acts when a file is open.
    if (!HaveProgram("sox")) GTEST_SKIP() << "sox missing";
    // A command another window registers: its button follows its state.
    int copies = 0;
    QObject owner;
    // Registered before the window opens, so the Edit Copy button finds the command present;
    // copies counts the runs of its handler.
    Commands().Add({.Name = "Edit Copy", .Caption = "Copy Selected", .Control = "Edit_Copy_Mnu"}, &owner, [&] { ++copies; });
    OpenAllUnfolded();
    OpenSoxFile("take.wav", 1.0);   // the play group acts on a file
    std::map<std::string, int> runs;
    std::vector<QMetaObject::Connection> counting;
    // Counts triggered signals per button name. The connections are kept so they can be removed at
    // the end, because the lambdas capture runs by reference.
    for (const ToolButtonSpec& s : ToolButtonSpecs())
        if (QAction* a = Commands().Action(s.Name))
            counting.push_back(QObject::connect(a, &QAction::triggered, [&runs, n = std::string(s.Name)] { ++runs[n]; }));
    // The commands that must be present and enabled here; each must run exactly once during the
    // loop below.
    const std::vector<std::string> built = {"Edit Copy", "Tools Options", "Play Main Selection", "Play U - Turn",
                                            "Play Loop", "Play Gear Normal", "Play Speed"};
    for (const ToolButtonSpec& s : ToolButtonSpecs()) {
        SCOPED_TRACE(s.Name);
        // "File Close" took the file away: the play group wants one.
        if (!FileRecordAt(CurrentFile) || FileRecordAt(CurrentFile)->IsFree) OpenSoxFile("take.wav", 1.0);
        auto at = PlaceOf(s.Name);
        ASSERT_TRUE(at);
        // The enabled state is read before the click, because a click such as File Close can
        // change which commands are enabled.
        const bool enabled = Commands().Enabled(s.Name);
        Click(*at);
        EXPECT_EQ(runs[s.Name], enabled ? 1 : 0);
    }
    for (const std::string& name : built) EXPECT_EQ(runs[name], 1) << name;
    EXPECT_EQ(copies, 1);
    EXPECT_FALSE(Commands().Enabled("Edit Cut")) << "not built yet: its button is greyed";
    // Forms records each form that was opened, so exactly one OptionsFrm means the Tools Options
    // button opened the options window once.
    EXPECT_EQ(std::count(Forms.begin(), Forms.end(), "OptionsFrm"), 1) << "Tools Options opened the options window";

    // The menu entry and the button share the action.
    Commands().SetEnabled("Edit Undo", true);
    QMenu* edit = Mother->findChild<QMenu*>("Edit_Mnu");
    ASSERT_TRUE(edit);
    // The Edit menu holds the very QAction the button triggers, so enabling it by name affects
    // both.
    EXPECT_TRUE(edit->actions().contains(Commands().Action("Edit Undo")));
    for (auto& c : counting) QObject::disconnect(c);
}

TEST_F(ToolPanelInput, HoverAndPressChangeOnlyTheirButtonsPixels) {
    OpenWindow(1000, 2);
    auto a = PlaceOf("Play All"), b = PlaceOf("Play Gear Normal");
    ASSERT_TRUE(a && b);
    const QImage before = PanelImage(2);

    Hover(*a);
    const QImage lit = PanelImage(2);
    EXPECT_TRUE(Within(Changed(before, lit), a->Cell)) << "highlight changes that button only";
    // The lit cell's corner pixel is the HiLight look of the same pixel before the hover.
    EXPECT_EQ(lit.pixel(a->Cell.topLeft()), LookOf(before.pixel(a->Cell.topLeft()), PictureLook::HiLight));

    Hover(*b);
    const QImage moved = PanelImage(2);
    // Moving to the second button restores every pixel of the first cell.
    EXPECT_EQ(Changed(before, moved).intersected(a->Cell), QRegion());
    EXPECT_TRUE(Within(Changed(before, moved), b->Cell)) << "the first is restored, the second lit";

    // A press dims the button; moving off and releasing elsewhere runs nothing.
    int normals = 0;
    auto counting = QObject::connect(Commands().Action("Play Gear Normal"), &QAction::triggered, [&] { ++normals; });
    QTest::mousePress(&Panel(2), Qt::LeftButton, Qt::NoModifier, b->Cell.center());
    const QImage pressed = PanelImage(2);
    EXPECT_EQ(pressed.pixel(b->Cell.topLeft()), LookOf(before.pixel(b->Cell.topLeft()), PictureLook::Dimmed));
    // While the button is held down, moving over another button does not light that button.
    QTest::mouseMove(&Panel(2), a->Cell.center());
    EXPECT_EQ(PanelImage(2).pixel(a->Cell.topLeft()), before.pixel(a->Cell.topLeft())) << "no highlight while pressed";
    // Releasing over a different cell runs nothing and brings the pressed button back to its
    // normal look.
    QTest::mouseRelease(&Panel(2), Qt::LeftButton, Qt::NoModifier, a->Cell.center());
    EXPECT_EQ(normals, 0);
    EXPECT_EQ(PanelImage(2).pixel(b->Cell.topLeft()), before.pixel(b->Cell.topLeft()));

    // The right button never clicks.
    Click(*b, Qt::RightButton);
    EXPECT_EQ(normals, 0);
    Click(*b);
    EXPECT_EQ(normals, 1);
    QObject::disconnect(counting);

    // A repaint forgets the lit button.
    Hover(*a);
    // A repaint resets both hover indices to 0, so no cell is treated as lit afterwards.
    Repaint();
    EXPECT_EQ(PanelArea()->HoverBtnGrpNo, 0);
    EXPECT_EQ(PanelArea()->HoverBtnIndx, 0);
}

TEST_F(ToolPanelInput, ADisabledButtonIsGreyAndNeitherLightsNorDimsNorRuns) {
    OpenWindow(1000, 2);
    auto at = PlaceOf("Play Stop");
    ASSERT_TRUE(at);
    Commands().SetEnabled("Play Stop", false);
    const QImage grey = PanelImage(2);
    // The grey pixel comes from the store picture under the Greyed look, not from the panel as it
    // was before.
    EXPECT_EQ(grey.pixel(at->Cell.topLeft()),
              LookOf(ToolImg->ButtonPicture("Play Stop").pixel(0, 0), PictureLook::Greyed))
        << "disabling by name repaints at once";
    int runs = 0;
    auto counting = QObject::connect(Commands().Action("Play Stop"), &QAction::triggered, [&] { ++runs; });
    Hover(*at);
    // Hovering and pressing leave a disabled button's panel identical to the grey image.
    EXPECT_EQ(PanelImage(2), grey);
    QTest::mousePress(&Panel(2), Qt::LeftButton, Qt::NoModifier, at->Cell.center());
    EXPECT_EQ(PanelImage(2), grey);
    QTest::mouseRelease(&Panel(2), Qt::LeftButton, Qt::NoModifier, at->Cell.center());
    EXPECT_EQ(runs, 0);
    QObject::disconnect(counting);
    // Enabling by name brings back the picture's normal pixels at once.
    ToolImg->ChangePictureToEnabledByName("Play Stop");
    EXPECT_EQ(PanelImage(2).pixel(at->Cell.topLeft()), ToolImg->ButtonPicture("Play Stop").pixel(0, 0));
}

TEST_F(ToolPanelInput, FoldsStartFromTheirDefaultsAndSurviveARestart) {
    // A stored 2 folds group 3, although group 3 starts unfolded by default.
    WriteSetting("ToolButton", "GroupVisible3", "2");
    OpenWindow(1000, 2);
    std::vector<bool> open;
    for (int g = 1; g <= 12; ++g) open.push_back(ToolBtnGroups[g].Visible);
    EXPECT_EQ(open, (std::vector<bool>{true, true, false, false, false, false, false, true, true, true, true, true}))
        << "groups 4 to 7 start folded; a stored 2 folds group 3";

    // Pressing a fold strip shows no pressed look; the release unfolds group 5.
    auto strip = PlaceOf(5, 0);
    ASSERT_TRUE(strip);
    const QImage before = PanelImage(1);
    QTest::mousePress(&Panel(1), Qt::LeftButton, Qt::NoModifier, strip->Cell.center());
    EXPECT_EQ(PanelImage(1), before);
    QTest::mouseRelease(&Panel(1), Qt::LeftButton, Qt::NoModifier, strip->Cell.center());
    EXPECT_TRUE(ToolBtnGroups[5].Visible);
    // Unfolding writes "1" to the group's setting, and the reopened window reads that value back.
    EXPECT_EQ(ReadSetting("ToolButton", "GroupVisible5", ""), "1");
    EXPECT_TRUE(PlaceOf("Effects Echo")) << "its buttons are placed";

    OpenWindow(1000, 2);   // the next start
    EXPECT_TRUE(ToolBtnGroups[5].Visible);
    EXPECT_FALSE(ToolBtnGroups[3].Visible);
    // Clicking the strip in code folds the group again, writes "0" and removes its buttons'
    // places.
    ToolButtonClicked(5, 0);
    EXPECT_EQ(ReadSetting("ToolButton", "GroupVisible5", ""), "0");
    EXPECT_FALSE(PlaceOf("Effects Echo"));
}

TEST_F(ToolPanelInput, TheStatusLineAndTheTipsDescribeWhatIsUnderThePointer) {
    OpenAllUnfolded();
    for (const ToolButtonSpec& s : ToolButtonSpecs()) {
        auto at = PlaceOf(s.Name);
        ASSERT_TRUE(at) << s.Name;
        // Its cell lies under the speed labels, so hovering it does not reach the button;
        // ToolButtonShowUserGuide(10, 6) checks its text directly.
        if (std::string(s.Name) == "Play Speed") continue;   // the speed labels cover it (below)
        Hover(*at);
        EXPECT_EQ(Mother->StatusText(), s.Guide) << s.Name;
        EXPECT_EQ(Panel(at->PanelNo).toolTip().toStdString(), s.ToolTip) << s.Name;
    }
    ToolButtonShowUserGuide(10, 6);
    EXPECT_EQ(Mother->StatusText(), "Shows the forward and reverse play speed (tempo %).");
    // Some of them as the user reads them.
    const std::map<std::string, std::string> worded = {
        {"File New", "Use this button to create a new audio file."},
        {"Play All", "Use this button to play all."},
        {"Play Gear Change", "Click here to change the playing speed gear. Toggle between 50%, 100%, 200% and 300%"},
        {"Select Quick Transcript", "Use this button to open Quick Transcript Window."},
    };
    for (const auto& [name, text] : worded) {
        Hover(*PlaceOf(name));
        EXPECT_EQ(Mother->StatusText(), text);
    }
    // The fold strips, the framed displays' arrows and the status line itself.
    auto strip = PlaceOf(9, 0);
    Hover(*strip);
    EXPECT_EQ(Mother->StatusText(), "Click on this small arrow to fold or unfold a button group.");
    EXPECT_EQ(Panel(2).toolTip(), "Fold/Unfold");
    EXPECT_EQ(Panel(1).toolTip(), "Fold/Unfold");
    QTest::mouseMove(Area().NonBtnFrmFoldImg[4], QPoint(3, 3));
    EXPECT_EQ(Mother->StatusText(), "Click on this small arrow to fold or unfold Play Status.");
    QTest::mouseMove(Area().TempoScaleImg[1], QPoint(3, 2));
    EXPECT_EQ(Mother->StatusText(), "This is forward play speed slider. Drag the red pointer to change the play speed.");
    // The first tempo scale has no guide text, so the status line is cleared.
    QTest::mouseMove(Area().TempoScaleImg[0], QPoint(3, 1));
    EXPECT_EQ(Mother->StatusText(), "");
    QTest::mouseMove(Mother->findChild<QWidget*>("StatusGuidsLbl"), QPoint(3, 3));
    EXPECT_EQ(Mother->StatusText(), "Move the mouse over any button or control to see its description/help here.");
    QTest::mouseMove(Area().DispFrqVolPic, QPoint(5, 5));
    EXPECT_EQ(Mother->StatusText(), "Graphical audio volume of different bands at mouse position.");
    QTest::mouseMove(Area().SpeedDispLbl[2], QPoint(3, 3));
    EXPECT_EQ(Mother->StatusText(), "Reverse Play Speed (tempo %) display. Click here to change.");
}

TEST_F(ToolPanelInput, TheRecordingCoverGreysTheTopPanelAndTakesItsClicks) {
    QObject owner;
    // Registered with Index 0, the command is read back as "Format_Bit_Menu0", the control name
    // followed by its index.
    Commands().Add({.Caption = "8 Bit", .Control = "Format_Bit_Menu", .Index = 0}, &owner, [] {});
    OpenWindow(1000, 2);
    const QImage panel = PanelImage(1);
    ToolPanelRecordingModeOn();
    PictureBox& cover = *Area().HideBtnPic;
    ASSERT_TRUE(cover.isVisible());
    // The cover spans exactly the top panel and shows the panel's own drawing in the Greyed look.
    EXPECT_EQ(cover.geometry(), QRect(0, 0, Panel(1).width(), Panel(1).height()));
    EXPECT_EQ(cover.Image(), WithLook(panel, PictureLook::Greyed));
    EXPECT_FALSE(Mother->findChild<QMenu*>("File_Mnu")->menuAction()->isEnabled());
    EXPECT_FALSE(Mother->findChild<QMenu*>("Edit_Mnu")->menuAction()->isEnabled());
    // Recording mode disables the File and Edit menus and the bit-format command, but leaves the
    // Tools menu enabled.
    EXPECT_TRUE(Mother->findChild<QMenu*>("Tools_Mnu")->menuAction()->isEnabled());
    EXPECT_FALSE(Commands().Enabled("Format_Bit_Menu0"));

    // Its clicks say why; the buttons under it run nothing.
    auto undo = PlaceOf("Tools Options");
    // The click lands on the cover above the Tools Options button, so it gives one message and
    // opens no form.
    QTest::mouseClick(&cover, Qt::LeftButton, Qt::NoModifier, undo->Cell.center());
    ASSERT_EQ(Script.Messages().size(), 1u);
    EXPECT_EQ(Script.Messages()[0], "These buttons are disabled\r\nClose the recording window to continue");
    EXPECT_TRUE(Forms.empty());
    QTest::mouseMove(&cover, QPoint(5, 5));
    EXPECT_EQ(Mother->StatusText(), "Now these buttons are disabled");

    // The bottom panel stays usable.
    int normals = 0;
    auto counting = QObject::connect(Commands().Action("Play Gear Normal"), &QAction::triggered, [&] { ++normals; });
    ClickButton("Play Gear Normal");
    EXPECT_EQ(normals, 1);
    QObject::disconnect(counting);

    // A repaint after a resize rebuilds the cover over the new panel.
    Mother->resize(700, 700);
    QApplication::processEvents();
    Repaint();
    EXPECT_EQ(cover.geometry(), QRect(0, 0, Panel(1).width(), Panel(1).height()));
    EXPECT_EQ(cover.Image(), WithLook(PanelImage(1), PictureLook::Greyed)) << "grey once, from the panel's own drawing";

    // Turning the mode off hides the cover and enables again what it disabled.
    ToolPanelRecordingModeOff();
    EXPECT_FALSE(cover.isVisible());
    EXPECT_TRUE(Mother->findChild<QMenu*>("File_Mnu")->menuAction()->isEnabled());
    EXPECT_TRUE(Commands().Enabled("Format_Bit_Menu0"));
}

TEST_F(ToolPanelInput, DispatchFailuresAreNamed) {
    OpenWindow(1000, 2);
    // Group 13 and group 0 are out of range; these calls and the one below give exactly two
    // messages, in this order, under AppTitle.
    ToolButtonClicked(13, 1);
    ToolButtonClicked(0, 4);
    // A button whose name its group does not know.
    ToolBtnGroups[10].Buttons[3].BtnName = "View All";
    ToolBtnGroups[10].Buttons[3].Disabled = false;
    ToolButtonClicked(10, 3);
    EXPECT_EQ(Script.Messages(), (std::vector<std::string>{"Tool button command not found", "Command Missing."}));
    EXPECT_EQ(Script.Shown[0].Title, AppTitle);
}

TEST_F(ToolPanelInput, ThePopupButtonsOfferTheirMenusEnabledEntries) {
    QObject owner;
    int picked = 0;
    OpenWindow(1000, 2);
    // The File menu's Format sub-menu: its commands come with the format commands.
    EXPECT_FALSE(Commands().Enabled("File Format")) << "while no entry of its menu is built";
    Commands().Add({.Caption = "Mono", .Control = "Format_Channel_Mono_Menu"}, &owner, [&] { picked = 1; });
    Commands().Add({.Caption = "16 Bit", .Control = "Format_Bit_Menu", .Index = 1, .Checkable = true, .Checked = true},
                   &owner, [&] { picked = 16; });
    EXPECT_TRUE(Commands().Enabled("File Format"));

    // The scripted answer 2 picks the third line offered; the separator "-" counts as a line, so
    // 16 Bit is chosen.
    Script.MenuAnswers = {2};
    ClickButton("File Format");
    ASSERT_EQ(Script.Shown.size(), 1u);
    EXPECT_EQ(Script.Shown[0].Kind, "PopupMenu");
    EXPECT_EQ(Script.Shown[0].Text, "Mono\n-\n16 Bit\n");
    // Only the entry registered as checked is ticked in the popup.
    EXPECT_EQ(Script.Shown[0].Checked, std::vector<std::string>{"16 Bit"}) << "the file's format is ticked";
    EXPECT_EQ(picked, 16) << "the third item offered: Mono, a line, 16 Bit";
}

TEST_F(ToolPanelInput, TheEditorButtonsTipWindowFollowsItsTimers) {
    OpenWindow(1000, 2);
    QWidget& tip = *Area().ToolTipWindow;
    // The timer slots are called directly instead of waiting for the timers; PicBtnHovering stands
    // for the pointer being over a button.
    Area().PicBtnHovering = true;
    Area().BtnToolTipShowTimer->start();
    Area().BtnToolTipShowTimer_Timer();
    EXPECT_TRUE(tip.isVisible());
    // The show timer stops itself once the window is shown.
    EXPECT_FALSE(Area().BtnToolTipShowTimer->isActive());
    Area().BtnToolTipHideTimer_Timer();
    // The hide timer keeps the window open while a button is still hovered.
    EXPECT_TRUE(tip.isVisible()) << "still over a button";
    Area().PicBtnHovering = false;
    Area().BtnToolTipHideTimer_Timer();
    EXPECT_FALSE(tip.isVisible());
    Area().BtnToolTipShowTimer_Timer();
    // The show slot checks hovering again, so a pointer that already left shows nothing.
    EXPECT_FALSE(tip.isVisible()) << "the pointer left before the delay";
    Area().PicBtnHovering = true;
    Area().BtnToolTipShowTimer_Timer();
    // The auto-hide timer closes the window even while a button is still hovered.
    Area().BtnToolTipAutoHideTimer_Timer();
    EXPECT_FALSE(tip.isVisible());
    // Reset so later tests start with no button hovered.
    Area().PicBtnHovering = false;
}

TEST_F(ToolPanelInput, KeysPressedOnAPanelActAsInTheEditorWindow) {
    if (!HaveProgram("sox")) GTEST_SKIP() << "sox missing";
    OpenWindow(1000, 2);
    OpenSoxFile("take.wav", 1.0);
    // Cleared after the file is opened, so only calls caused by the key press are searched.
    Fake->Calls.clear();
    QTest::keyClick(&Panel(1), Qt::Key_Space);
    // Space on the top panel replays as in the editor window, which shows up as a PlayAgain call
    // on the fake.
    EXPECT_NE(std::find(Fake->Calls.begin(), Fake->Calls.end(), "PlayAgain"), Fake->Calls.end());
}
