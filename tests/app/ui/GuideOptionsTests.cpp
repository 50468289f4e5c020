/*
 * Tests the guide-tip windows and the Options window by answering their modal windows through the
 * global form hook and then checking globals, the settings file and the "I Know" ini file.
 * GuideTipTest's hook records what each UserGuideFrm showed on arrival, ticks the boxes a test
 * asks for, and leaves by OK or the close box. OptionsTest puts a DsPlayClass around a recording
 * LoopDll, opens an OptionsFrm through Run, lets a test edit it inside the hook, and leaves by OK
 * or Cancel. Colour tests check that edits stay in the window's WorkColors until OK. Every fixture
 * clears the hook in TearDown, because a hook left installed would answer later tests' windows
 * through a dead object.
 */
#include "app/AppGlobals.h"
#include "app/DirectXMod.h"
#include "app/Settings.h"
#include "app/ui/DsPlayClass.h"
#include "app/ui/GuideTipMod.h"
#include "app/ui/OptionsFrm.h"
#include "app/ui/UserGuideFrm.h"
#include "mainwin/ColorSchemeFrm.h"
#include "mainwin/CommandTable.h"
#include "mainwin/MotherFrm.h"
#include "platform/Paths.h"
#include "platform/qt/QtDialogs.h"
#include "platform/qt/WinColor.h"
#include "tests/support/TestSupport.h"
#include <QAction>
#include <QCoreApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace zv;

namespace {

// ---- guide tips ----------------------------------------------------------------------

struct Seen {
    // What the window showed when it opened, captured before the hook ticks or unticks anything.
    std::string Text;
    bool IKnowTicked = false;
    bool IKnowEnabled = false;
};

// Each test starts with tips on, an acknowledgement streak of 0 and start-up unfinished, so the
// mouse-over texts that wait for start-up stay off until a test sets MainWindowLoaded.
class GuideTipTest : public zvtest::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        ShowNewUserGuide = true;
        GuideTipsAckInRow = 0;
        MainWindowLoaded = false;
    }
    void TearDown() override {
        // The hook lambda captures this; leaving it installed would let a later test's window
        // write into a destroyed fixture.
        SetFormHook({});
        ShowNewUserGuide = true;
        AppFixture::TearDown();
    }
    // Answers every guide window: ticks the boxes asked for, leaves by OK or the close box.
    void Answer(bool iKnow, bool dontShow = false, bool ok = true) {
        // Arguments are captured by value so the hook keeps working after Answer returns; each
        // call replaces the previous hook.
        SetFormHook([=, this](QDialog* d, const std::string& name) {
            ASSERT_EQ(name, "UserGuideFrm");
            auto& f = static_cast<UserGuideFrm&>(*d);
            EXPECT_EQ(f.windowTitle(), " Guide");
            Shown.push_back({f.GuideLbl->text().toStdString(), f.IKnowChk->isChecked(), f.IKnowChk->isEnabled()});
            // A forced showing of an acknowledged tip arrives ticked and disabled, so the tick is
            // set only when the box can take it.
            if (iKnow && f.IKnowChk->isEnabled()) f.IKnowChk->setChecked(true);
            f.DontShowChk->setChecked(dontShow);
            // The close box leaves the tip unacknowledged even when I Know was ticked.
            if (ok) f.OkBtn->click();
            else f.close();
        });
    }
    // "-" stands for an absent key, so a test can tell "not written" from any stored value,
    // including a lowercase "yes".
    std::string Ini(const std::string& key) { return ReadIniFile("I Know", key, "-", UserGuideIniPath()); }
    std::vector<Seen> Shown;
};

// Trace: the first showing arrives unticked and enabled, and OK with a tick writes Tip1=Yes. A
// second unforced call shows nothing. A forced call shows it again, ticked and disabled.
TEST_F(GuideTipTest, AcknowledgedTipIsRememberedAndForceShowShowsItTicked) {
    Answer(true);
    ShowUserGuideTip("Click here", "Tip1", false);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].Text, "Click here");
    EXPECT_FALSE(Shown[0].IKnowTicked);
    EXPECT_TRUE(Shown[0].IKnowEnabled);
    EXPECT_EQ(Ini("Tip1"), "Yes");

    ShowUserGuideTip("Click here", "Tip1", false);
    EXPECT_EQ(Shown.size(), 1u) << "an acknowledged tip is not shown again";

    ShowUserGuideTip("Click here", "Tip1", true);
    ASSERT_EQ(Shown.size(), 2u);
    EXPECT_TRUE(Shown[1].IKnowTicked);
    EXPECT_FALSE(Shown[1].IKnowEnabled);

    // Only "Yes" counts; anything else in the file is unacknowledged.
    WriteIniFile("I Know", "Tip2", "yes", UserGuideIniPath());
    ShowUserGuideTip("Other", "Tip2", false);
    // The lowercase "yes" counts as unacknowledged, so the tip appears, making three showings in
    // all.
    EXPECT_EQ(Shown.size(), 3u);
}

// With an empty key, the tip text cut to 50 characters is the key: a 53-character text of fifty
// 'a's plus "bcd" gives the fifty 'a's. A non-empty key is used as given.
TEST_F(GuideTipTest, EmptyKeyIsTheFirstFiftyCharacters) {
    const std::string fifty(50, 'a');
    EXPECT_EQ(GuideTipKey("short", ""), "short");
    EXPECT_EQ(GuideTipKey(fifty + "bcd", ""), fifty);
    EXPECT_EQ(GuideTipKey(fifty + "bcd", "k"), "k");
    Answer(true);
    ShowUserGuideTip(fifty + " first", "", false);
    EXPECT_EQ(Ini(fifty), "Yes");
    ShowUserGuideTip(fifty + " second", "", false);
    EXPECT_EQ(Shown.size(), 1u) << "two tips sharing their first 50 characters share one entry";
}

// Leaving by the close box writes nothing under "I Know" but still stores GuideWindow/Position,
// and the same tip shows again on the next call.
TEST_F(GuideTipTest, CloseBoxLeavesTheTipUnacknowledgedButStoresThePosition) {
    Answer(true, false, false);
    ShowUserGuideTip("Tip", "K", false);
    EXPECT_EQ(Ini("K"), "-");
    EXPECT_NE(ReadSetting("GuideWindow", "Position", "-"), "-");
    ShowUserGuideTip("Tip", "K", false);
    EXPECT_EQ(Shown.size(), 2u);
}

// With tips off, even a forced call shows no window and never creates the ini file.
TEST_F(GuideTipTest, TipsOffShowNothingEvenForced) {
    Answer(true);
    ShowNewUserGuide = false;
    ShowUserGuideTip("Tip", "K", true);
    ShowUserGuideTip("Tip", "", false);
    EXPECT_TRUE(Shown.empty());
    EXPECT_FALSE(PathExists(UserGuideIniPath()));
}

// The setting is preset to "x" so a write of "0" can be told from no write; a ticked Don't-show
// turns tips off whichever way the window is left.
TEST_F(GuideTipTest, DontShowTakesEffectByEitherWayOut) {
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "close box");
        ShowNewUserGuide = true;
        WriteSetting("General", "ShowNewUserGuide", "x");
        Answer(false, true, ok);
        ShowUserGuideTip("Tip", "K", false);
        EXPECT_FALSE(ShowNewUserGuide);
        EXPECT_EQ(ReadSetting("General", "ShowNewUserGuide", ""), "0");
    }
    // Left unticked with tips on: no change, nothing written.
    ShowNewUserGuide = true;
    WriteSetting("General", "ShowNewUserGuide", "x");
    Answer(false, false, true);
    ShowUserGuideTip("Tip", "K", false);
    EXPECT_TRUE(ShowNewUserGuide);
    EXPECT_EQ(ReadSetting("General", "ShowNewUserGuide", ""), "x");
}

// Four acknowledged tips count 1 to 4, and an unticked one starts the count again. After four
// more, K9 is the fifth in a row and the reminder comes as its own window right after it, at index
// 10. With the reminder also ticked the count reads 6, and K10 brings no second reminder.
TEST_F(GuideTipTest, FiveAcknowledgedInARowBringOneReminder) {
    const std::string reminder =
        "If you don't like to see this guide message at all, go to Options through menu and put this off.";
    Answer(true);
    for (int i = 1; i <= 4; ++i) ShowUserGuideTip("Tip", "K" + std::to_string(i), false);
    EXPECT_EQ(Shown.size(), 4u);
    // An unticked tip starts the count again.
    Answer(false);
    ShowUserGuideTip("Tip", "Loose", false);
    Answer(true);
    for (int i = 5; i <= 8; ++i) ShowUserGuideTip("Tip", "K" + std::to_string(i), false);
    EXPECT_EQ(Shown.size(), 9u) << "four after the restart: no reminder yet";
    ShowUserGuideTip("Tip", "K9", false);
    ASSERT_EQ(Shown.size(), 11u);
    EXPECT_EQ(Shown[10].Text, reminder);
    EXPECT_EQ(GuideTipsAckInRow, 6);
    ShowUserGuideTip("Tip", "K10", false);
    EXPECT_EQ(Shown.size(), 12u) << "no further reminder";
}

// hover sends an Enter event straight to a widget and reads the main window's status text. The "-"
// preset shows whether any text was set. Only DontShowChk's text works before start-up ends.
TEST_F(GuideTipTest, MouseOverTextsWaitForTheEndOfStartUp) {
    MotherFrm mother;
    MotherForm = &mother;
    UserGuideFrm f;
    auto hover = [&](QObject* o) {
        mother.SetStatusText("-");
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(o, &enter);
        return mother.StatusText();
    };
    EXPECT_EQ(hover(f.DontShowChk), "Check this ON if you don't want to see any guide message");
    EXPECT_EQ(hover(f.IKnowChk), "-");
    EXPECT_EQ(hover(f.GuideLbl), "-");
    MainWindowLoaded = true;
    EXPECT_EQ(hover(f.IKnowChk), "Check this ON if you don't want to see this particular message again.");
    EXPECT_EQ(hover(f.ShowFrame).rfind("Optional guide text message. If you don't want", 0), 0u);
    // mother is a local; leaving MotherForm pointing at it would dangle after the test.
    MainWindowLoaded = false;
    MotherForm = nullptr;
}

// Trace with these numbers: "-1,-1" puts the window at the main window's inner corner minus its
// size, 8700-6600=2100 and 5000-2610=2390. A position off the screen centres it on the main
// window: 1500+9000/2-6600/2=2700 and 1200+6000/2-2610/2=2895. Negative values and text give 0,
// and a single number sets only the left edge.
TEST(GuidePlacement, StoredPositionDefaultsAndScreenLimits) {
    GuideGeometry g;
    g.MainLeft = 1500, g.MainTop = 1200, g.MainWidth = 9000, g.MainHeight = 6000;
    g.MainInnerWidth = 8700, g.MainInnerHeight = 5000;
    g.ScreenWidth = 12000, g.ScreenHeight = 9000;
    g.Width = 6600, g.Height = 2610;
    struct Case { const char* stored; int32_t left, top; };
    const Case cases[] = {
        {"-1,-1", 8700 - 6600, 5000 - 2610},
        {"0,0", 0, 0},
        {"300,450", 300, 450},
        {"99999,99999", 1500 + 4500 - 3300, 1200 + 3000 - 1305},   // beyond the screen: centred on the main window
        {"-500,-7", 0, 0},
        {"x", 0, 0},
        {"120", 120, 0},
        {"14.5,15.5", 14, 16},   // halves to even
    };
    for (const auto& c : cases) {
        auto [l, t] = PlaceGuideWindow(c.stored, g);
        EXPECT_EQ(l, c.left) << c.stored;
        EXPECT_EQ(t, c.top) << c.stored;
    }
    // A main window narrower than the guide window: its inner corner gives a negative edge.
    g.MainInnerWidth = 3000;
    // 3000-6600 is negative, so the left edge is held at 0.
    EXPECT_EQ(PlaceGuideWindow("-1,0", g).first, 0);
}

// ---- options window --------------------------------------------------------------------

// The server object: only the loop flag matters here.
struct LoopDll : IPlayDll {
    // Each LoopPlayON call is kept as 1 or 0, so a test sees both whether the window called it and
    // with what value.
    std::vector<int> Loop;
    void DxObj(int32_t&) override {}
    int32_t PlayCurrentPosition() override { return 0; }
    void PlayAgain() override {}
    void PlayAgainRev() override {}
    int32_t PlayRunningDx7State() override { return 0; }
    void PlayUTurn() override {}
    void PlayAtPos(int32_t&) override {}
    void PlayAtPosRev(int32_t&) override {}
    void ReleaseFiles() override {}
    void StopPlay() override {}
    void PlayContinue() override {}
    void UpdatePlayPosition() override {}
    void PlayPause() override {}
    void WriteWaveMemo(int32_t&, int32_t&, int32_t&, int32_t&, std::vector<int32_t>&,
                       std::vector<int32_t>&) override {}
    void MemorySizeToUse(int32_t) override {}
    void LoopPlayON(bool v) override { Loop.push_back(v ? 1 : 0); }
    void PlayTempoFor(float) override {}
    void PlayTempoRev(float) override {}
    void AppTmpDir(const std::string&) override {}
    void PlayStateSnapshot(int32_t& s, int32_t& p, bool& l) override { s = p = 0; l = false; }
};

// Scheme 8 and style 3 are written on first start, then the settings file is removed, so any file
// found later was written by the window. Saved keeps the scheme to compare against after Cancel.
class OptionsTest : public zvtest::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        LoadColorScheme();   // first start: scheme 8, style 3, both written
        std::remove(SettingsFilePath().c_str());
        Saved = SchemeColors;
        LoopOn = true;
        QuickPlay = false;
        // 0.855 shows as "85.5" in the forward tempo box.
        TempoFor = 0.855f;
        TempoRev = 1.0f;
        ShowNewUserGuide = false;
        auto dll = std::make_unique<LoopDll>();
        Dll = dll.get();
        // PlayObj takes ownership of the LoopDll; Dll stays a non-owning pointer that is valid
        // until TearDown deletes PlayObj.
        PlayObj = new DsPlayClass(std::move(dll));
        // Emptied after construction so only calls made while a test runs are counted.
        Dll->Loop.clear();
    }
    void TearDown() override {
        SetFormHook({});
        // Deleting PlayObj also frees the LoopDll, so Dll must not be used after this.
        delete PlayObj;
        PlayObj = nullptr;
        ShowNewUserGuide = true;
        AppFixture::TearDown();
    }
    // Opens the window, lets 'edit' work on it, leaves it by OK (or Cancel).
    bool Run(const std::function<void(OptionsFrm&)>& edit, bool ok = true) {
        OptionsFrm f;
        SetFormHook([&](QDialog* d, const std::string& name) {
            if (name != "OptionsFrm") return;
            edit(f);
            (ok ? f.OkBtn : f.CancelBtn)->click();
        });
        f.ShowModal();
        SetFormHook({});
        return f.OkClicked;
    }
    // "-" marks a key the window did not write.
    std::string Set(const char* s, const char* k) { return ReadSetting(s, k, "-"); }
    LoopDll* Dll = nullptr;
    // 17 entries because colour items are numbered 1 to 16; entry 0 is not used.
    std::array<int32_t, 17> Saved{};
};

TEST_F(OptionsTest, LoadsFromTheGlobalsAndTheSettings) {
    WriteSetting("Mp3", "ExeName", "  /opt/lame  ");
    WriteSetting("Record", "HideMainWindow", "1");
    WaveFormDrawStyle = 2;
    OptionsFrm f;
    EXPECT_EQ(f.windowTitle(), " Options");
    EXPECT_TRUE(f.LoopPlay_Chk->isChecked());
    EXPECT_FALSE(f.QuickPlayChk->isChecked());
    EXPECT_EQ(f.TempoTxt[1]->text(), "85.5");
    EXPECT_EQ(f.TempoTxt[2]->text(), "100.0");
    EXPECT_TRUE(f.RecHidMainChk->isChecked());
    EXPECT_EQ(f.DispStylCmb->currentIndex(), 1);
    EXPECT_EQ(f.DispStylCmb->count(), 5);
    EXPECT_TRUE(f.Guide_Option[0]->isChecked());
    EXPECT_EQ(f.TempPathTxt->text().toStdString(), TempRoot);
    EXPECT_EQ(f.Mp3EncoderTxt->text(), "/opt/lame");
    EXPECT_EQ(f.Wm8UtilTxt->text(), "");
    EXPECT_FALSE(f.TempPathChanged || f.Mp3EncoderChanged || f.Wm8UtilChanged);
    EXPECT_EQ(f.TabStrip1->count(), 4);
    EXPECT_TRUE(f.TabFramePic[1]->isVisibleTo(&f));
    EXPECT_FALSE(f.TabFramePic[2]->isVisibleTo(&f));
    f.TabStrip1->setCurrentIndex(2);
    EXPECT_TRUE(f.TabFramePic[3]->isVisibleTo(&f));
    EXPECT_FALSE(f.TabFramePic[1]->isVisibleTo(&f));
    // The colour list in list-position order, item numbers as item data.
    ASSERT_EQ(f.ColorNmLst->count(), 16);
    for (int row = 0; row < 16; ++row) {
        const int item = f.ColorNmLst->item(row)->data(Qt::UserRole).toInt();
        EXPECT_EQ(ColorItemNo[item], row + 1);
        EXPECT_EQ(f.ColorNmLst->item(row)->text().toStdString(), ColorItemName[item]);
    }
    EXPECT_EQ(f.ColorNmLst->currentRow(), 0);
    EXPECT_EQ(f.ColorBtnColor, SchemeColors[1]);
    // Loading picks Guide_Option[1] when tips are on and [0] when they are off.
    ShowNewUserGuide = true;
    OptionsFrm g;
    EXPECT_TRUE(g.Guide_Option[1]->isChecked());
}

// OK with nothing touched writes the four flags and calls LoopPlayON(true) once. Paths, colours,
// draw style and tempo are left unwritten, and no message box comes.
TEST_F(OptionsTest, OkUntouchedRewritesOnlyTheAlwaysWrittenKeys) {
    EXPECT_TRUE(Run([](OptionsFrm&) {}));
    EXPECT_EQ(Set("Setting", "LoopOn"), "1");
    EXPECT_EQ(Dll->Loop, std::vector<int>{1});
    EXPECT_EQ(Set("Setting", "QuickPlay"), "0");
    EXPECT_EQ(Set("General", "ShowNewUserGuide"), "0");
    EXPECT_EQ(Set("Record", "HideMainWindow"), "0");
    for (auto [s, k] : {std::pair{"Color", "ColorList"}, {"Color", "WaveFormDrawStyle"}, {"General", "TmpDir0"},
                        {"Mp3", "ExeName"}, {"Wma", "WM8EUTILExe"}, {"Setting", "TempoFor"}})
        EXPECT_EQ(Set(s, k), "-") << s << "/" << k;
    EXPECT_FLOAT_EQ(TempoFor, 0.855f);
    EXPECT_TRUE(Script.Shown.empty());
    EXPECT_EQ(SchemeColors, Saved);
}

// The percent text is divided by 100 and held to 0.1 to 2.0; text that is not a number, or is
// empty, ends at 0.1. "85.57" gives 0.8557 because the typed text is read as entered.
TEST_F(OptionsTest, TempoTextsAreClampedToTenToTwoHundredPercent) {
    struct Case { const char* text; float want; };
    const Case cases[] = {{"5", 0.1f}, {"300", 2.0f}, {"abc", 0.1f}, {"", 0.1f},
                          {"150", 1.5f}, {"85.57", 0.8557f}, {"10", 0.1f}, {"200", 2.0f}};
    for (const auto& c : cases) {
        Run([&](OptionsFrm& f) {
            f.TempoTxt[1]->setText(c.text);
            f.TempoTxt[2]->setText(c.text);
        });
        EXPECT_FLOAT_EQ(TempoFor, c.want) << c.text;
        EXPECT_FLOAT_EQ(TempoRev, c.want) << c.text;
    }
    // OK untouched re-reads the shown texts: a tenth of a percent survives.
    TempoFor = 0.85571f;
    Run([](OptionsFrm& f) { EXPECT_EQ(f.TempoTxt[1]->text(), "85.6"); });
    EXPECT_FLOAT_EQ(TempoFor, 0.856f);
}

TEST_F(OptionsTest, CancelAndTheCloseBoxStoreNothing) {
    // Pass 0 leaves by Cancel and pass 1 by the close box; the hook changes one control of every
    // kind first.
    for (int way : {0, 1}) {
        SCOPED_TRACE(way ? "close box" : "Cancel");
        OptionsFrm f;
        SetFormHook([&](QDialog*, const std::string&) {
            f.LoopPlay_Chk->setChecked(false);
            f.QuickPlayChk->setChecked(true);
            f.TempoTxt[1]->setText("50");
            f.DispStylCmb->setCurrentIndex(4);
            f.ColorPresetBtn[1]->click();
            f.Guide_Option[2]->setChecked(true);
            f.TempPathTxt->setText(QString::fromStdString(SysTmp));
            if (way) f.close();
            else f.CancelBtn->click();
        });
        // The ini file is rewritten each pass so a test can see that choosing Guide_Option[2] and
        // then cancelling does not delete it.
        zvtest::WriteBytes(UserGuideIniPath(), "[I Know]\nK=Yes\n");
        f.ShowModal();
        SetFormHook({});
        EXPECT_FALSE(f.OkClicked);
        EXPECT_FALSE(PathExists(SettingsFilePath()));
        EXPECT_TRUE(PathExists(UserGuideIniPath()));
        EXPECT_TRUE(LoopOn);
        EXPECT_FALSE(QuickPlay);
        EXPECT_FLOAT_EQ(TempoFor, 0.855f);
        EXPECT_EQ(WaveFormDrawStyle, 3);
        EXPECT_EQ(SchemeColors, Saved);
        EXPECT_TRUE(Dll->Loop.empty());
    }
}

// A missing folder gives a message and stores nothing. Another existing folder is stored without
// its trailing slash, with a restart message. The folder already in use is accepted silently and
// not stored. TempRoot never changes during the run.
TEST_F(OptionsTest, TemporaryFolderIsCheckedAndTakesEffectNextStart) {
    const std::string other = zvtest::FreshFolder("othertmp");
    const std::string before = TempRoot;
    struct Case { std::string text; std::string stored; std::string message; };
    const Case cases[] = {
        {"/no/such/folder", "-", "New path for temporary files\r\n/no/such/folder\r\ndoes not exists"},
        {other + "/", other, "New path for temporary files will be used\r\nafter you restart " + AppTitle},
        {TempRoot + "/", "-", ""},   // the folder in use: accepted silently
    };
    for (const auto& c : cases) {
        // Removed each pass so "-" means this pass stored nothing.
        std::remove(SettingsFilePath().c_str());
        Script.Shown.clear();
        Run([&](OptionsFrm& f) { f.TempPathTxt->setText(QString::fromStdString(c.text)); });
        EXPECT_EQ(Set("General", "TmpDir0"), c.stored) << c.text;
        auto msgs = Script.Messages();
        if (c.message.empty()) EXPECT_TRUE(msgs.empty()) << c.text;
        else ASSERT_EQ(msgs, std::vector<std::string>{c.message}) << c.text;
        EXPECT_EQ(TempRoot, before);
        EXPECT_EQ(Set("Setting", "QuickPlay"), "0") << "the other options are stored all the same";
    }
}

// An emptied path gives a message with an empty line where the path would be, and the old value
// stays. An existing file is stored. A missing WM8 utility gives a message naming the path and is
// not stored.
TEST_F(OptionsTest, EncoderPathsAreStoredOnlyWhenTheFileExists) {
    const std::string lame = zvtest::WriteBytes(Home + "/lame", "x");
    WriteSetting("Mp3", "ExeName", "/old/lame");
    // Emptied: refused, the stored path stays.
    Run([](OptionsFrm& f) { f.Mp3EncoderTxt->setText(""); });
    EXPECT_EQ(Set("Mp3", "ExeName"), "/old/lame");
    EXPECT_EQ(Script.Messages(), std::vector<std::string>{"Mp3 encoder exe file\r\n\r\ndoes not exists"});
    Script.Shown.clear();
    Run([&](OptionsFrm& f) {
        f.Mp3EncoderTxt->setText(QString::fromStdString(lame));
        f.Wm8UtilTxt->setText("/no/WM8EUTIL.exe");
    });
    EXPECT_EQ(Set("Mp3", "ExeName"), lame);
    EXPECT_EQ(Set("Wma", "WM8EUTILExe"), "-");
    EXPECT_EQ(Script.Messages(),
              std::vector<std::string>{"Windows Media 8 Encoding Utility exe file\r\n/no/WM8EUTIL.exe\r\ndoes not exists"});
}

// Option 0 turns tips off, option 1 turns them on, and option 2 turns them on and deletes the ini
// file, forgetting every acknowledged tip.
TEST_F(OptionsTest, GuideLevels) {
    struct Case { int option; bool on; bool iniKept; };
    const Case cases[] = {{0, false, true}, {1, true, true}, {2, true, false}};
    for (const auto& c : cases) {
        zvtest::WriteBytes(UserGuideIniPath(), "[I Know]\nK=Yes\n");
        Run([&](OptionsFrm& f) { f.Guide_Option[c.option]->setChecked(true); });
        EXPECT_EQ(ShowNewUserGuide, c.on) << c.option;
        EXPECT_EQ(Set("General", "ShowNewUserGuide"), c.on ? "1" : "0") << c.option;
        EXPECT_EQ(PathExists(UserGuideIniPath()), c.iniKept) << c.option;
    }
    // Loading knows only on and off.
    OptionsFrm f;
    EXPECT_TRUE(f.Guide_Option[1]->isChecked());
}

// The picture click forces the sample tip even with tips off and leaves them off afterwards.
TEST_F(OptionsTest, GuidePictureShowsTheSampleTipEvenWithTipsOff) {
    std::vector<std::string> tips;
    SetFormHook([&](QDialog* d, const std::string& name) {
        if (name != "UserGuideFrm") return;
        tips.push_back(static_cast<UserGuideFrm*>(d)->GuideLbl->text().toStdString());
        static_cast<UserGuideFrm*>(d)->IKnowChk->setChecked(true);
        static_cast<UserGuideFrm*>(d)->OkBtn->click();
    });
    OptionsFrm f;
    ShowNewUserGuide = false;
    f.GuideImg_Click();
    f.GuideImg_Click();   // acknowledged, shown again because forced
    EXPECT_EQ(tips, (std::vector<std::string>(2, "This kind of yellow boxes will pop up at many places to guide you.")));
    EXPECT_FALSE(ShowNewUserGuide);
}

// ColorPresetBtn[1] restores this item's default and ColorPresetBtn[2] restores the value in use.
// The colour dialog changes only the selected item's work colour. OK copies WorkColors into
// SchemeColors, turns style index 4 into style 5, and stores the sixteen colours as decimal
// numbers joined by commas in item order.
TEST_F(OptionsTest, ColourEditingWorksOnTheCopyUntilOk) {
    SchemeColors[2] = 0x123456;   // differs from its default
    const auto inUse = SchemeColors;
    Run([&](OptionsFrm& f) {
        // The list row of item 2 is its ColorItemNo less one, since rows start at 0 and
        // ColorItemNo at 1.
        f.ColorNmLst->setCurrentRow(ColorItemNo[2] - 1);
        EXPECT_EQ(f.ColorBtnColor, 0x123456);
        f.ColorPresetBtn[1]->click();   // Default: this item only
        EXPECT_EQ(f.WorkColors[2], DefaultSchemeColor(2));
        EXPECT_EQ(f.ColorBtnColor, DefaultSchemeColor(2));
        f.ColorPresetBtn[2]->click();   // Current: back to the value in use
        EXPECT_EQ(f.WorkColors[2], 0x123456);
        // The colour dialog; Cancel changes nothing.
        SetFormHook([](QDialog* d, const std::string&) { d->reject(); });
        f.ColorBtn->click();
        EXPECT_EQ(f.WorkColors[2], 0x123456);
        SetFormHook([](QDialog* d, const std::string& name) {
            EXPECT_EQ(name, "ColorDialog");
            EXPECT_EQ(d->windowTitle(), "Select Color");
            auto* cd = qobject_cast<QColorDialog*>(d);
            // The dialog opens on the selected item's work colour.
            EXPECT_EQ(QColorToWinColor(cd->currentColor()), 0x123456);
            cd->setCurrentColor(QColor(1, 2, 3));
            cd->accept();
        });
        f.ColorBtn->click();
        EXPECT_EQ(f.WorkColors[2], VbRGB(1, 2, 3));
        for (int i = 1; i <= 16; ++i) {
            if (i == 2) continue;
            EXPECT_EQ(f.WorkColors[i], inUse[i]) << i;
        }
        EXPECT_EQ(SchemeColors, inUse) << "nothing in use changes before OK";
        f.DispStylCmb->setCurrentIndex(4);
    });
    EXPECT_EQ(SchemeColors[2], VbRGB(1, 2, 3));
    EXPECT_EQ(WaveFormDrawStyle, 5);
    EXPECT_EQ(Set("Color", "WaveFormDrawStyle"), "5");
    std::string list;
    for (int i = 1; i <= 16; ++i) list += (i > 1 ? "," : "") + std::to_string(SchemeColors[i]);
    EXPECT_EQ(Set("Color", "ColorList"), list);
}

// The first showing starts with scheme 1. Picking 4 and cancelling leaves WorkColors as they were,
// but the scheme window keeps 4 chosen, with its label 7 pixels up and left of picture 4. OK then
// copies all sixteen colours into WorkColors and the colour button.
TEST_F(OptionsTest, ChooseSchemeTakesAllSixteenOnlyAfterTheSchemeWindowsOk) {
    // Cancel after picking 4; the next showing still has 4 chosen and OK takes it.
    std::vector<int> seenChoice;
    Run([&](OptionsFrm& f) {
        SetFormHook([&](QDialog* d, const std::string& name) {
            ASSERT_EQ(name, "ColorSchemeFrm");
            auto& cs = static_cast<ColorSchemeFrm&>(*d);
            EXPECT_EQ(cs.windowTitle(), " Color Scheme (choose one to use)");
            seenChoice.push_back(cs.ChosenSchemeNo);
            if (seenChoice.size() == 1) {
                cs.SchemePic_Click(4);
                cs.CancelBtn->click();
            } else {
                EXPECT_EQ(cs.ChooseLbl->pos(), cs.SchemePic[4]->pos() - QPoint(7, 7));
                cs.OkBtn->click();
            }
        });
        f.ColorPresetBtn[0]->click();
        EXPECT_EQ(f.WorkColors, Saved);
        f.ColorPresetBtn[0]->click();
        const auto want = BuiltInColorScheme(4);
        for (int i = 1; i <= 16; ++i) EXPECT_EQ(f.WorkColors[i], want[i]) << i;
        EXPECT_EQ(f.ColorBtnColor, want[f.SelectedColorItem()]);
    });
    EXPECT_EQ(seenChoice, (std::vector<int>{1, 4}));
    const auto want = BuiltInColorScheme(4);
    for (int i = 1; i <= 16; ++i) EXPECT_EQ(SchemeColors[i], want[i]) << i;
}

// Each pixel is compared with the sixteen key colours of scheme 0, with alpha forced opaque on
// both sides. A match takes the matching slot of scheme 6, and any other pixel takes the fallback
// colour. More than half the picture must match a key.
TEST_F(OptionsTest, SchemeWindowPreviewsAndItsCloseBox) {
    // Every master pixel in a key colour takes the scheme's colour of that slot; others grey.
    const QImage& master = ColorSchemeFrm::MasterPicture();
    const auto keys = BuiltInColorScheme(0);
    const auto scheme = BuiltInColorScheme(6);
    const QImage preview = ColorSchemeFrm::DrawSchemePreview(scheme);
    ASSERT_EQ(preview.size(), QSize(180, 120));
    int keyed = 0;
    for (int x = 0; x < 180; ++x)
        for (int y = 0; y < 120; ++y) {
            int slot = 0;
            for (int i = 1; i <= 16 && !slot; ++i)
                if (WinColorToQRgb(keys[i]) == (master.pixel(x, y) | 0xFF000000u)) slot = i;
            const QRgb want = WinColorToQRgb(slot ? scheme[slot] : 8421504);
            ASSERT_EQ(preview.pixel(x, y) | 0xFF000000u, want) << x << "," << y;
            keyed += slot ? 1 : 0;
        }
    EXPECT_GT(keyed, 180 * 120 / 2);

    ColorSchemeFrm& cs = ColorSchemeForm();
    // Twelve ticks are more than needed: drawing stops at nine previews and the timer switches
    // itself off.
    for (int i = 0; i < 12; ++i) cs.MakPicTimer_Timer();
    EXPECT_EQ(cs.PreviewsDrawn, 9);
    EXPECT_FALSE(cs.MakPicTimer->isActive());
    cs.SchemePic_Click(7);
    // Closing by the close box leaves OkClicked false and resets the window, so the next
    // ColorSchemeForm call returns the same object with choice 1 and no previews drawn.
    SetFormHook([](QDialog* d, const std::string&) { d->close(); });
    cs.OkClicked = false;
    cs.ShowModal();
    SetFormHook({});
    EXPECT_FALSE(cs.OkClicked);
    ColorSchemeFrm& again = ColorSchemeForm();
    EXPECT_EQ(&again, &cs);
    EXPECT_EQ(again.ChosenSchemeNo, 1) << "the close box unloads: the next showing starts afresh";
    EXPECT_EQ(again.PreviewsDrawn, 0);
}

// The Tools Options action opens only OptionsFrm. The hook makes item 2 equal to item 4 before OK,
// and the colour check that runs after the window reports the clash in a message box.
TEST_F(OptionsTest, ToolsOptionsShowsTheWindowThenChecksTheColours) {
    MotherFrm mother;
    std::vector<std::string> order;
    SetFormHook([&](QDialog* d, const std::string& name) {
        order.push_back(name);
        auto& f = static_cast<OptionsFrm&>(*d);
        // Waveform bars and background the same: the check after the window says so.
        f.WorkColors[2] = f.WorkColors[4];
        f.OkBtn->click();
    });
    QAction* options = Commands().Action("Tools Options");
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->text(), "Options");
    EXPECT_TRUE(mother.TopMenu("Tools_Mnu")->actions().contains(options)) << "under Tools";
    options->trigger();
    EXPECT_EQ(order, std::vector<std::string>{"OptionsFrm"});
    EXPECT_EQ(SchemeColors[2], SchemeColors[4]);
    auto msgs = Script.Messages();
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs[0].rfind("Waveform Color and the Back color are the same", 0), 0u);
}

} // namespace
