/*
 * Tests the entry-form kit through a sample window, ParamFrm, which binds five controls to
 * settings keys and gets OK, Cancel and Help buttons from the base class. Each test answers the
 * window through the form hook, so Ask returns without a real modal loop. The fixture points help
 * at a temporary page named after the window's help number and records each address it is asked to
 * open. TearDown clears the hook, the opener, the help roots and the screen pointer, so no case
 * carries its state into the next.
 */
#include "app/Settings.h"
#include "app/ui/QtUserInterface.h"
#include "platform/qt/EntryForm.h"
#include "platform/qt/HelpOpener.h"
#include "platform/qt/MousePointer.h"
#include "storage/BlockCarrBuffClass.h"
#include "tests/support/TestSupport.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <filesystem>
#include <gtest/gtest.h>

using namespace zv;

namespace {

// A parameter window as the kit's header shows one.
class ParamFrm : public EntryForm {
public:
    // The bound controls already show their stored or fallback values when the constructor
    // returns, because the settings test reads them straight after constructing the window.
    ParamFrm() {
        setObjectName("ParamFrm");
        // Matches the 580.html page the fixture writes, so Help and F1 lead to that page.
        HelpContextID = 580;
        DurTxt = NamedBox("", "DurTxt");
        DensTxt = NamedBox("", "DensTxt");
        VolTxt = NamedBox("", "VolTxt");
        ModeCmb = new QComboBox;
        ModeCmb->addItems({"one", "two", "three"});
        LoudChk = new QCheckBox("Loud");
        // Creates OkBtn, CancelBtn and HelpBtn, which the tests press; it runs before ButtonRow
        // lays them out.
        MakeButtons();
        auto* box = new QVBoxLayout(this);
        for (QWidget* w : std::initializer_list<QWidget*>{DurTxt, DensTxt, VolTxt, ModeCmb, LoudChk}) box->addWidget(w);
        box->addLayout(ButtonRow(true));
        // DurTxt and DensTxt share one key and take pieces 1 and 2 of its comma list. LoOpen
        // excludes Lo itself, so a stored 0.005 falls back to "0.3". Whole values are rounded:
        // 45.5 shows 46. VolTxt has no Fallback, so a bad value shows the default "1" in its
        // format, "1.00", and AsNumber stores "0.10" as ".1". The combo keeps an item index: "3"
        // names no item among three and falls back to 0, although Hi is 99.
        BindSettings({
            {.Control = DurTxt, .Section = "Effects", .Key = "Reverb", .Default = "0.3,30", .Piece = 1,
             .Kind = SettingKind::Single, .Lo = 0.005, .LoOpen = true, .Hi = 2.0, .Fallback = "0.3"},
            {.Control = DensTxt, .Section = "Effects", .Key = "Reverb", .Default = "0.3,30", .Piece = 2,
             .Kind = SettingKind::Whole, .Lo = 1, .Hi = 100, .Fallback = "30"},
            {.Control = VolTxt, .Section = "General", .Key = "SilenceVol", .Default = "1", .Kind = SettingKind::Double,
             .Lo = 0, .Hi = 100, .Format = "0.00", .Store = SettingStore::AsNumber},
            {.Control = ModeCmb, .Section = "Effects", .Key = "Mode", .Default = "1", .Kind = SettingKind::Whole,
             .Lo = 0, .Hi = 99, .Fallback = "0"},
            {.Control = LoudChk, .Section = "Effects", .Key = "Loud", .Default = "0"},
        });
    }
    // The layout in the constructor hands each of these widgets to the window, which owns them
    // from then on.
    QLineEdit* DurTxt = nullptr;
    QLineEdit* DensTxt = nullptr;
    QLineEdit* VolTxt = nullptr;
    QComboBox* ModeCmb = nullptr;
    QCheckBox* LoudChk = nullptr;
};

// The play dispatcher as the kit sees it.
struct RecordingHost : IEntryFormHost {
    // Returns the default whatever is stored, so a window built while this host is set sees only
    // defaults, and writes are dropped.
    std::string ReadSetting(const std::string&, const std::string&, const std::string& def) override { return def; }
    void WriteSetting(const std::string&, const std::string&, const std::string&) override {}
    // Keeps each status text and preview in order, for the test to check afterwards.
    void ShowStatusText(const std::string& text) override { Status.push_back(text); }
    void PlayPreview(const PreviewWave& wave) override { Played.push_back(wave); }
    std::vector<std::string> Status;
    std::vector<PreviewWave> Played;
};

class EntryFormTest : public zvtest::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // Records each address instead of launching a program, and reports success, so no message
        // about a failed opener appears.
        SetUrlOpener([this](const std::string& url) {
            Opened.push_back(url);
            return true;
        });
        SetHelpRoots({Home});
        // The page must exist under the help root, or Help would show a message in place of
        // opening it.
        std::filesystem::create_directories(Home + "/help");
        zvtest::WriteBytes(Home + "/help/580.html", "<html></html>");
    }
    void TearDown() override {
        // The hooks are cleared before the base fixture tears down, so nothing left over from this
        // fixture reaches the next test.
        SetFormHook({});
        SetUrlOpener({});
        SetHelpRoots({});
        SetScreenMousePointer(vbDefault);
        AppFixture::TearDown();
    }
    // Shows the window and answers it with act.
    static bool Answered(ParamFrm& f, const std::function<void(ParamFrm&)>& act) {
        // The hook runs act on the window once it is shown, so Ask returns with whatever answer
        // act left behind.
        SetFormHook([&](QDialog*, const std::string&) { act(f); });
        return f.Ask();
    }
    QtUserInterface Windows{&Script};   // the program's settings reader, status line and dispatcher
    std::vector<std::string> Opened;
};

} // namespace

TEST_F(EntryFormTest, OkCancelCloseBoxAndHelp) {
    struct Case {
        const char* what;
        std::function<void(ParamFrm&)> act;
        bool ok;
        size_t helpPages;
    };
    // Each case gives one way of answering, the answer Ask should return, and the number of help
    // pages opened; Help and F1 leave the window up, so the window still has to be answered after
    // them.
    const std::vector<Case> cases = {
        {"OK", [](ParamFrm& f) { f.OkBtn->click(); }, true, 0},
        {"Cancel", [](ParamFrm& f) { f.CancelBtn->click(); }, false, 0},
        {"Escape", [](ParamFrm& f) { QTest::keyClick(&f, Qt::Key_Escape); }, false, 0},
        {"close box", [](ParamFrm& f) { f.windowHandle()->close(); }, false, 0},
        {"Help, then OK", [](ParamFrm& f) { f.HelpBtn->click(); f.OkBtn->click(); }, true, 1},
        {"F1, then the close box",
         [](ParamFrm& f) {
             QTest::keyClick(&f, Qt::Key_F1);
             f.windowHandle()->close();
         },
         false, 1},
    };
    for (const Case& c : cases) {
        ParamFrm f;
        f.OkClicked = !c.ok;   // whatever it was before
        Opened.clear();
        EXPECT_EQ(Answered(f, c.act), c.ok) << c.what;
        EXPECT_EQ(f.OkClicked, c.ok) << c.what;
        // Every way of answering, cancel included, leaves the window hidden.
        EXPECT_FALSE(f.isVisible()) << c.what;
        // This is an ASSERT, so Opened[0] is never read when no page was opened.
        ASSERT_EQ(Opened.size(), c.helpPages) << c.what;
        if (c.helpPages) {
            EXPECT_EQ(Opened[0], "file://" + Home + "/help/580.html") << c.what;
        }
    }
}

// The window is answered with the arrow; the pointer the command showed comes back.
TEST_F(EntryFormTest, PointerIsTheArrowWhileOpenAndRestoredAfter) {
    // One pass starts from the hourglass a busy command shows and one from the default, so both
    // the switch to the arrow and the restore can be seen.
    for (int before : {int(vbHourglass), int(vbDefault)}) {
        SetScreenMousePointer(before);
        ParamFrm f;
        // The -1 stays only if act never ran.
        int inside = -1;
        Answered(f, [&](ParamFrm& w) {
            inside = ScreenMousePointer();
            w.CancelBtn->click();
        });
        EXPECT_EQ(inside, vbDefault);
        EXPECT_EQ(ScreenMousePointer(), before);
    }
}

// Settings go through the program's settings file: stored values show, bad
// ones show their fallbacks, and what the window is left with is stored back.
TEST_F(EntryFormTest, SettingsRoundTripWithBadValuesFallingBack) {
    struct Case {
        const char* reverb;   // nullptr: the key is missing
        const char* vol;
        const char* mode;
        const char* loud;
        std::vector<std::string> shown;   // DurTxt, DensTxt, VolTxt, mode index, checked
    };
    // Row 1 has no keys at all: the defaults show, ".3" and mode index 1. Row 2: a blank after the
    // comma is trimmed and 45.5 rounds to 46. Row 3: every value is at an open bound or past a
    // bound, and "2" does not check the box. Row 4: text and negatives fall back. Row 5: a third
    // piece "7" is ignored, and 2, 100 and 0 are accepted because those bounds are inclusive.
    const std::vector<Case> cases = {
        {nullptr, nullptr, nullptr, nullptr, {".3", "30", "1.00", "1", "0"}},
        {"1.25, 45.5", "99.5", "2", "1", {"1.25", "46", "99.50", "2", "1"}},
        {"0.005,250", "150", "3", "2", {"0.3", "30", "1.00", "0", "0"}},
        {"abc", "-1", "-1", "yes", {"0.3", "30", "1.00", "0", "0"}},
        {"2,100,7", "0", "0", "1", {"2", "100", "0.00", "0", "1"}},
    };
    // A null value leaves the key absent instead of writing an empty string.
    auto put = [](const char* section, const char* key, const char* value) {
        if (value) WriteSetting(section, key, value);
    };
    for (const Case& c : cases) {
        // Removing the file each time keeps earlier rows' values from showing through.
        std::filesystem::remove(SettingsFilePath());
        put("Effects", "Reverb", c.reverb);
        put("General", "SilenceVol", c.vol);
        put("Effects", "Mode", c.mode);
        put("Effects", "Loud", c.loud);
        ParamFrm f;
        const std::vector<std::string> shown = {f.DurTxt->text().toStdString(), f.DensTxt->text().toStdString(),
                                                f.VolTxt->text().toStdString(), std::to_string(f.ModeCmb->currentIndex()),
                                                f.LoudChk->isChecked() ? "1" : "0"};
        EXPECT_EQ(shown, c.shown) << (c.reverb ? c.reverb : "(missing)");
    }

    // Reverb is stored as piece 1 and piece 2 joined by a comma, with DurTxt's blanks kept as
    // typed. VolTxt goes back as the number ".1", the combo as its index and the check box as "1".
    ParamFrm f;
    f.DurTxt->setText(" 1.5 ");
    f.DensTxt->setText("40");
    f.VolTxt->setText("0.10");
    f.ModeCmb->setCurrentIndex(2);
    f.LoudChk->setChecked(true);
    f.StoreSettings();
    EXPECT_EQ(ReadSetting("Effects", "Reverb", ""), " 1.5 ,40");
    EXPECT_EQ(ReadSetting("General", "SilenceVol", ""), ".1");
    EXPECT_EQ(ReadSetting("Effects", "Mode", ""), "2");
    EXPECT_EQ(ReadSetting("Effects", "Loud", ""), "1");
    // Reading back trims the stored " 1.5 " and formats ".1" as "0.10".
    ParamFrm again;
    EXPECT_EQ(again.DurTxt->text(), "1.5");
    EXPECT_EQ(again.VolTxt->text(), "0.10");
}

// A preview reaches the play dispatcher with the window's own buffers, which
// stay the window's.
TEST_F(EntryFormTest, PreviewReachesThePlayDispatcher) {
    // The recorder stands in for the program's dispatcher only while the preview is sent; the host
    // is set back before any ASSERT, so no early return leaves a destroyed local object as the
    // host.
    RecordingHost host;
    SetEntryFormHost(&host);
    // A derived window owns the two buffers and calls PlayPreview as a Preview button's handler
    // would.
    struct PreviewFrm : ParamFrm {
        BlockCarrBuffClass Left, Right;
        void PreviewBtn_Click() {
            PlayPreview({.Left = &Left, .Right = &Right, .Channel = 2, .Channels = 2, .Bits = 16, .Freq = 8000,
                         .From = 101, .To = 400});
        }
    } f;
    f.PreviewBtn_Click();
    SetEntryFormHost(&Windows);
    ASSERT_EQ(host.Played.size(), 1u);
    const PreviewWave& w = host.Played[0];
    // The wave carries the addresses of the window's own buffers, so the dispatcher plays from
    // them in place.
    EXPECT_EQ(w.Left, &f.Left);
    EXPECT_EQ(w.Right, &f.Right);
    EXPECT_EQ(w.Channel, 2);
    EXPECT_EQ(w.Freq, 8000);
    EXPECT_EQ(w.From, 101);
    EXPECT_EQ(w.To, 400);
}
