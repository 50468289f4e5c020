// The parameter windows of Delete Silence, Insert Silence, Stretch, Pitch
// Shift and Time Stretch: what they load from the settings, what they flag
// and refuse while the user types, what they store, and that the close box
// is Cancel.
#include "app/AppGlobals.h"
#include "app/Settings.h"
#include "app/ui/QtUserInterface.h"
#include "dsp/ui/DelSilenFrm.h"
#include "dsp/ui/EntPitchShiftFrm.h"
#include "dsp/ui/EntStrchFrm.h"
#include "dsp/ui/EntTimeStretchFrm.h"
#include "dsp/ui/InstSilenFrm.h"
#include "platform/VbNum.h"
#include "storage/FileRecords.h"
#include "tests/support/TestSupport.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using namespace zv;

namespace {

// Fixture for the effect parameter windows: each test builds windows that read the program's
// settings when constructed and write them back on OK, while Script records every message box
// shown. Settings written in one case stay for the later cases of the same test.
class EffectWindows : public zvtest::AppFixture {
protected:
    // The hook installed by Answered refers to that call's act, which is gone once Answered
    // returns; clearing it here keeps a later window's Ask from running a stale act.
    void TearDown() override {
        SetFormHook({});
        AppFixture::TearDown();
    }
    void Store(const char* section, const char* key, const char* value) { WriteSetting(section, key, value); }
    static std::string Text(const QLineEdit* b) { return b->text().toStdString(); }
    // Shows the window and closes it as act does; the values it left stay readable.
    static bool Answered(EntryForm& f, const std::function<void()>& act) {
        SetFormHook([&](QDialog*, const std::string&) { act(); });
        return f.Ask();
    }
    QtUserInterface Windows{&Script};   // the program's settings reader and writer
};

// selectAll makes the typed text replace the box's contents rather than add to it; no Tab is sent,
// so the focus stays in the box.
void Type(QLineEdit* box, const char* text) {
    box->selectAll();
    QTest::keyClicks(box, text);
}

} // namespace

// ---- Delete Silence -------------------------------------------------------------------------

TEST_F(EffectWindows, DeleteSilenceLoadsStoredValuesOrTheirFallbacks) {
    // box is a pointer to member, so each case names its box on a window built anew for that case.
    struct Case {
        const char* key;
        const char* stored;
        QLineEdit* DelSilenFrm::*box;
        const char* shown;
    } cases[] = {
        {"SilenMaxDur", "0.01", &DelSilenFrm::BalMaxDurTxt, "60.00"},
        {"SilenMaxDur", "150", &DelSilenFrm::BalMaxDurTxt, "60.00"},
        {"SilenceDur", "0.001", &DelSilenFrm::DurTxt, "0.10"},
        {"SilenceDur", "0.005", &DelSilenFrm::DurTxt, "0.005"},
        {"SilenceVol", "abc", &DelSilenFrm::VolTxt, "0.00"},
        {"SilenceVol", "-1", &DelSilenFrm::VolTxt, "1.00"},
        {"SilenBalPer", "100", &DelSilenFrm::BalPerTxt, "100.00"},
        {"SilenBalDur", "2.5", &DelSilenFrm::BalDurTxt, "2.50"},
        {"SilenMinDur", "101", &DelSilenFrm::BalMinDurTxt, "0.00"},
    };
    // Each window reads the settings when constructed, so the value stored just before is the one
    // shown. Out-of-range values show the fallback: "0.01" and "150" for the maximum both give
    // "60.00", and "0.001" gives "0.10", while "0.005", the smallest allowed, is shown as stored.
    for (const Case& c : cases) {
        Store("General", c.key, c.stored);
        DelSilenFrm f;
        EXPECT_EQ(Text(f.*c.box), c.shown) << c.key << "=" << c.stored;
    }
    DelSilenFrm defaults;   // nothing stored for the others
    EXPECT_EQ(Text(defaults.BalPerTxt), "100.00");
    // A later write is seen by the next window built, with two decimals added.
    WriteSetting("General", "SilenBalPer", "30");
    DelSilenFrm f;
    EXPECT_EQ(Text(f.BalPerTxt), "30.00");
}

// Cases show the setting rounded with halves to even ("2.5" and "1.5" both give 2); any result
// other than 2, text included, gives style 1. Style 2 shows the percentage and maximum duration
// boxes with a percentage unit, and style 1 the balance duration in seconds.
TEST_F(EffectWindows, DeleteSilenceStyleFromItsRoundedSetting) {
    struct Case {
        const char* stored;
        int32_t style;
    } cases[] = {{"2.5", 2}, {"1.5", 2}, {"2", 2}, {"2.6", 1}, {"0.5", 1}, {"3", 1}, {"x", 1}};
    for (const Case& c : cases) {
        Store("General", "SilenDelSty", c.stored);
        DelSilenFrm f;
        EXPECT_EQ(f.SilenDelStyl, c.style) << c.stored;
        EXPECT_EQ(f.DetStylOpn[static_cast<size_t>(c.style)]->isChecked(), true);
        const bool two = c.style == 2;
        EXPECT_EQ(f.BalPerTxt->isVisibleTo(&f), two);
        EXPECT_EQ(f.BalDurTxt->isVisibleTo(&f), !two);
        EXPECT_EQ(f.BalMaxDurTxt->isVisibleTo(&f), two);
        EXPECT_EQ(f.MinMaxLbl[2]->isVisibleTo(&f), two);
        EXPECT_EQ(f.BalUnitLbl->text().toStdString(), two ? "(% of original silence duration)" : "(Seconds)");
    }
}

// The red labels follow the text; a box the check refuses keeps the focus
// with its message; the other style's boxes are not checked.
TEST_F(EffectWindows, DeleteSilenceFlagsAndRefuses) {
    // Style 1 is stored first, so the style 1 boxes are the ones checked.
    Store("General", "SilenDelSty", "1");
    DelSilenFrm f;
    struct Case {
        QLineEdit* box;
        const char* text;
        QLabel* label;
        bool flagged;
        const char* refusal;   // nullptr: the focus may leave
    } cases[] = {
        {f.VolTxt, "99.9", f.Err1Lbl, false, nullptr},
        {f.VolTxt, "100", f.Err1Lbl, true, "Volume threshold is not valid"},
        {f.VolTxt, "-0.5", f.Err1Lbl, true, "Volume threshold is not valid"},
        {f.DurTxt, "0.005", f.Err2Lbl, true, nullptr},
        {f.DurTxt, "0.004", f.Err2Lbl, true, "Duration threshold is too small.\r\n(minimum is 0.005)"},
        {f.DurTxt, "0.0051", f.Err2Lbl, false, nullptr},
        {f.BalDurTxt, "-1", f.Err3Lbl, true, "Balance duration invalid"},
        {f.BalDurTxt, "0", f.Err3Lbl, false, nullptr},
        {f.BalPerTxt, "150", f.Err3Lbl, false, nullptr},   // style 2's box: unchecked under style 1
    };
    // Shown is cleared per case, so the count is that case's own. setText alone updates the red
    // label, while Box_Validate decides whether the focus may leave and shows at most one message.
    // A label can be red on an accepted value: DurTxt "0.005" is flagged yet allowed, "0.004" is
    // flagged and refused, and "0.0051" is neither.
    for (const Case& c : cases) {
        Script.Shown.clear();
        c.box->setText(c.text);
        EXPECT_EQ(c.label->isVisibleTo(&f), c.flagged) << c.box->objectName().toStdString() << " " << c.text;
        EXPECT_EQ(f.Box_Validate(c.box), c.refusal == nullptr) << c.text;
        ASSERT_EQ(Script.Shown.size(), c.refusal ? 1u : 0u) << c.text;
        if (c.refusal) {
            EXPECT_EQ(Script.Shown[0].Text, c.refusal);
        }
    }
    // After the switch to style 2 its boxes are checked, and BalDurTxt, now style 1's, accepts
    // even "-5".
    f.DetStylOpn[2]->click();
    struct Case2 {
        QLineEdit* box;
        const char* text;
        QLabel* label;
        bool flagged;
        bool refused;
    } styleTwo[] = {
        {f.BalPerTxt, "100", f.Err3Lbl, true, true},   {f.BalPerTxt, "99", f.Err3Lbl, false, false},
        {f.BalMinDurTxt, "101", f.Err4Lbl, true, true}, {f.BalMaxDurTxt, "0.01", f.Err5Lbl, true, false},
        {f.BalMaxDurTxt, "-1", f.Err5Lbl, true, true},  {f.BalMaxDurTxt, "0.025", f.Err5Lbl, false, false},
        {f.BalDurTxt, "-5", f.Err3Lbl, false, false},   // style 1's box now
    };
    for (const Case2& c : styleTwo) {
        c.box->setText(c.text);
        EXPECT_EQ(c.label->isVisibleTo(&f), c.flagged) << c.box->objectName().toStdString() << " " << c.text;
        EXPECT_EQ(f.Box_Validate(c.box), !c.refused) << c.text;
    }
}

// Leaving a refused box with Tab: its message, and the focus comes back; a
// click on OK meanwhile does not close the window.
TEST_F(EffectWindows, DeleteSilenceKeepsTheFocusInARefusedBox) {
    DelSilenFrm f;
    std::string focused;
    // OK is clicked before processEvents delivers the refusal that the Tab caused, so the window
    // must still be open with the focus back in VolTxt when it is read. Cancel then ends Ask with
    // false.
    const bool ok = Answered(f, [&] {
        f.activateWindow();
        f.VolTxt->setFocus();
        QApplication::processEvents();
        Type(f.VolTxt, "120");
        QTest::keyClick(f.VolTxt, Qt::Key_Tab);
        f.OkBtn->click();   // while the refusal is on its way
        QApplication::processEvents();
        QWidget* w = QApplication::focusWidget();
        focused = w ? w->objectName().toStdString() : "";
        f.CancelBtn->click();
    });
    EXPECT_FALSE(ok);
    ASSERT_FALSE(Script.Shown.empty());
    EXPECT_EQ(Script.Shown.back().Text, "Volume threshold is not valid");
    EXPECT_EQ(focused, "VolTxt");
}

TEST_F(EffectWindows, DeleteSilenceStoresItsValuesOnlyAfterOk) {
    Store("General", "SilenDelSty", "1");
    {
        DelSilenFrm f;
        // Closing by the window's close box counts as Cancel, so Form_Unload writes nothing.
        EXPECT_FALSE(Answered(f, [&] {
            f.VolTxt->setText("5");
            f.windowHandle()->close();
        }));
        f.Form_Unload();
        EXPECT_EQ(ReadSetting("General", "SilenceVol", "none"), "none") << "the close box is Cancel";
    }
    DelSilenFrm f;
    EXPECT_TRUE(Answered(f, [&] {
        f.VolTxt->setText("2.50");
        f.DurTxt->setText("0.10");
        f.BalDurTxt->setText("0.5abc");
        f.BalPerTxt->setText("30.00");
        f.BalMinDurTxt->setText("0.2");
        f.BalMaxDurTxt->setText("1");
        f.DetStylOpn[2]->click();
        f.OkBtn->click();
    }));
    f.Form_Unload();
    // Stored values are short number texts: "2.50" becomes "2.5", "0.10" becomes ".1", and
    // "0.5abc" keeps only its leading number ".5".
    const std::pair<const char*, const char*> stored[] = {
        {"SilenceVol", "2.5"}, {"SilenceDur", ".1"}, {"SilenBalDur", ".5"}, {"SilenBalPer", "30"},
        {"SilenDelSty", "2"},  {"SilenMinDur", ".2"}, {"SilenMaxDur", "1"},
    };
    for (const auto& [key, value] : stored) EXPECT_EQ(ReadSetting("General", key, ""), value) << key;
    // Loaded again, the window shows what was stored.
    f.Form_Load();
    EXPECT_EQ(Text(f.BalMinDurTxt), "0.20");
    EXPECT_EQ(f.SilenDelStyl, 2);
}

// ---- Insert Silence -----------------------------------------------------------------------------

TEST_F(EffectWindows, InsertSilenceBoxesConvertAtTheFileRate) {
    int32_t no = 0;
    // The conversions below run at 44100 samples a second: 88200 samples show as "02".
    CreateFileRecord(no, 44100, 16, 1, 44100);
    CurrentFile = no;
    InstSilenFrm f;
    f.ShowFileSize(88200, 44100);
    EXPECT_EQ(f.CurSizeDurLbl->text().toStdString(), "02");
    // With repeat off, the repeat count box and its label are disabled.
    f.ShowStart(44100, 22050, 2, false, 44100);
    EXPECT_EQ(Text(f.EnterDurTxt), "01");
    EXPECT_EQ(Text(f.RepeatDurTxt), "00.50");
    EXPECT_FALSE(f.RepeatTimesTxt->isEnabled());
    EXPECT_FALSE(f.RptLabel1[3]->isEnabled());

    // "1:30" reads as 90 seconds, and 90 × 44100 = 3969000 samples.
    Type(f.EnterDurTxt, "1:30");
    EXPECT_EQ(Text(f.EnterSmpTxt), "3969000");
    EXPECT_EQ(Text(f.EnterDurTxt), "1:30") << "the box typed in keeps its text";
    Type(f.EnterSmpTxt, "22050");
    EXPECT_EQ(Text(f.EnterDurTxt), "00.50");
    // The first three fields read as hours, minutes and seconds, giving 3723 × 44100 samples; the
    // fourth adds nothing.
    Type(f.EnterDurTxt, "1:2:3:4");
    EXPECT_EQ(Text(f.EnterSmpTxt), NumText((3600 + 120 + 3) * 44100));
    // An empty duration converts to 0 samples.
    f.EnterDurTxt->clear();
    EXPECT_EQ(Text(f.EnterSmpTxt), "0");
    EXPECT_EQ(InstSilenFrm::WholeValue(f.EnterSmpTxt), 0);

    // Past 32 bits: the conversion names its fault and leaves the samples as
    // they were; typing on converts again.
    Script.Shown.clear();
    Type(f.EnterSmpTxt, "100");
    // 72000 seconds × 44100 is 3,175,200,000 samples, above the largest int32_t value
    // 2,147,483,647, so exactly one message is shown. setText alone starts the conversion.
    f.EnterDurTxt->setText("20:00:00");
    ASSERT_EQ(Script.Shown.size(), 1u);
    EXPECT_EQ(Text(f.EnterSmpTxt), "100");
    Type(f.EnterDurTxt, "2");
    EXPECT_EQ(Text(f.EnterSmpTxt), "88200");

    f.RepeatChk->click();
    EXPECT_TRUE(f.RepeatSmpTxt->isEnabled());
    // 1000 / 44100 is about 0.0227 seconds, shown as "00.02".
    Type(f.RepeatSmpTxt, "1000");
    EXPECT_EQ(Text(f.RepeatDurTxt), "00.02");
    f.RepeatChk->click();
    EXPECT_FALSE(f.RepeatSmpTxt->isEnabled());
    EXPECT_EQ(Text(f.RepeatSmpTxt), "1000") << "disabled boxes keep their texts";
    EXPECT_FALSE(Answered(f, [&] { f.windowHandle()->close(); }));
}

// ---- Stretch, pitch shift, time stretch ------------------------------------------------------------

TEST_F(EffectWindows, StretchOneValueServesAsStartAndEnd) {
    // While UseTwoChk is off, the end box is disabled and copies the start box; text set into it
    // is put back to the start's value.
    EntStrchFrm f;
    EXPECT_FALSE(f.EnterValTxt[2]->isEnabled());
    Type(f.EnterValTxt[1], "120");
    EXPECT_EQ(Text(f.EnterValTxt[2]), "120");
    f.EnterValTxt[2]->setText("300");
    EXPECT_EQ(Text(f.EnterValTxt[2]), "120") << "the end follows the start while one value is used";
    f.UseTwoChk->click();
    EXPECT_TRUE(f.EnterValTxt[2]->isEnabled());
    Type(f.EnterValTxt[2], "300");
    Type(f.EnterValTxt[1], "90");
    EXPECT_EQ(Text(f.EnterValTxt[2]), "300");
    // Unchecking copies the start value over the end value.
    f.UseTwoChk->click();
    EXPECT_EQ(Text(f.EnterValTxt[2]), "90");
}

TEST_F(EffectWindows, PitchShiftLoadsItsChoices) {
    // The percentage "250" and "abc" fall back to "120", while "75.5" and "50" are shown. Type,
    // side and key texts round as in Delete Silence: "1.4" gives 1, "6.5" gives 6, "0.6" gives 1,
    // and out-of-range values give 0.
    struct Case {
        const char *type, *side, *keys, *percent;
        int32_t choice, sideIndex, keyIndex;
        const char* shown;
    } cases[] = {
        {"", "", "", "", 0, 0, 0, "120"},
        {"1", "1", "11", "75.5", 1, 1, 11, "75.5"},
        {"0.5", "2", "12", "250", 0, 0, 0, "120"},
        {"1.4", "-1", "-1", "abc", 1, 0, 0, "120"},
        {"2", "0.6", "6.5", "50", 0, 1, 6, "50"},
    };
    for (const Case& c : cases) {
        // Empty texts are skipped, so the first case finds nothing stored and each later case
        // overwrites all four keys.
        for (auto [key, value] : {std::pair{"PitchShiftType", c.type}, {"PitchShiftSide", c.side},
                                  {"PitchShiftKeyNos", c.keys}, {"PitchShiftPercent", c.percent}})
            if (*value) Store("Effects", key, value);
        EntPitchShiftFrm f;
        EXPECT_EQ(f.Choice(), c.choice) << c.type;
        EXPECT_EQ(f.KeySideCmb->currentIndex(), c.sideIndex) << c.side;
        EXPECT_EQ(f.KeyNosCmb->currentIndex(), c.keyIndex) << c.keys;
        EXPECT_EQ(Text(f.EnterPerValTxt), c.shown) << c.percent;
        EXPECT_EQ(f.KeyNosCmb->isVisibleTo(&f), c.choice == 0);
        EXPECT_EQ(f.EnterPerValTxt->isVisibleTo(&f), c.choice == 1);
        EXPECT_EQ(f.PerLbl[0]->isVisibleTo(&f), c.choice == 1);
    }
}

TEST_F(EffectWindows, PitchShiftStoresTheChosenWayAfterOk) {
    EntPitchShiftFrm f;
    f.KeySideCmb->setCurrentIndex(1);
    f.KeyNosCmb->setCurrentIndex(11);
    // Keys is the key index plus one, negative for side 1: index 11 on side 1 gives -12, and index
    // 6 on side 0 gives 7.
    EXPECT_EQ(f.Keys(), -12);
    f.KeySideCmb->setCurrentIndex(0);
    f.KeyNosCmb->setCurrentIndex(6);
    EXPECT_EQ(f.Keys(), 7);
    EXPECT_EQ(f.KeyNosCmb->currentText().toStdString(), "By 7 Key");
    EXPECT_FALSE(Answered(f, [&] { f.windowHandle()->close(); }));
    f.Form_Unload();
    EXPECT_EQ(ReadSetting("Effects", "PitchShiftType", "none"), "none");

    // OK in keys mode stores the type, side and key index, and leaves the percentage unwritten.
    EXPECT_TRUE(Answered(f, [&] { f.OkBtn->click(); }));
    f.Form_Unload();
    EXPECT_EQ(ReadSetting("Effects", "PitchShiftKeyNos", ""), "6");
    EXPECT_EQ(ReadSetting("Effects", "PitchShiftSide", ""), "0");
    EXPECT_EQ(ReadSetting("Effects", "PitchShiftType", ""), "0");
    EXPECT_EQ(ReadSetting("Effects", "PitchShiftPercent", "none"), "none") << "keys mode leaves the percentage";

    // The key index is changed to 2 here, yet percentage mode stores only the type and the typed
    // text, so the stored key index stays "6".
    f.ShiftTypeOpn[1]->click();
    f.KeyNosCmb->setCurrentIndex(2);
    Type(f.EnterPerValTxt, "150.0");
    EXPECT_TRUE(Answered(f, [&] { f.OkBtn->click(); }));
    f.Form_Unload();
    EXPECT_EQ(ReadSetting("Effects", "PitchShiftPercent", ""), "150.0") << "as typed";
    EXPECT_EQ(ReadSetting("Effects", "PitchShiftType", ""), "1");
    EXPECT_EQ(ReadSetting("Effects", "PitchShiftKeyNos", ""), "6") << "percentage mode leaves the keys";
    EXPECT_FLOAT_EQ(f.Percent(), 150.0f);
}

TEST_F(EffectWindows, TimeStretchLoadsItsChoiceAndStartsWithTheAudioInPlace) {
    // The percentage box shows "120" although "210" is stored.
    Store("Effects", "TimeStretchType", "1");
    Store("Effects", "TimeStretchPercent", "210");
    {
        EntTimeStretchFrm f;
        EXPECT_EQ(f.Choice(), 1);
        EXPECT_EQ(Text(f.EnterPerValTxt), "120");
        EXPECT_FALSE(f.EnterTimeValTxt->isVisibleTo(&f));
        EXPECT_FALSE(f.TimeLimitLbl->isVisibleTo(&f));
        EXPECT_TRUE(f.MoveAudioChk->isVisibleTo(&f));
        EXPECT_FALSE(f.MoveAudioChk->isChecked());
        f.StretchTypeOpn[0]->click();
        EXPECT_TRUE(f.CurTimeValLbl->isVisibleTo(&f));
        EXPECT_FALSE(f.PerLbl[2]->isVisibleTo(&f));
        // MoveAudioChk is checked before OK, yet the window built afterwards starts with it
        // unchecked, so the choice is not remembered.
        f.MoveAudioChk->setChecked(true);
        EXPECT_TRUE(Answered(f, [&] { f.OkBtn->click(); }));
        f.Form_Unload();
    }
    EXPECT_EQ(ReadSetting("Effects", "TimeStretchType", ""), "0");
    EXPECT_EQ(ReadSetting("Effects", "TimeStretchPercent", ""), "210") << "time mode leaves the percentage";
    EntTimeStretchFrm again;
    EXPECT_EQ(again.Choice(), 0);
    EXPECT_FALSE(again.MoveAudioChk->isChecked());
}
