/*
 * Tests the selection-confirmation dialog. UpdateForm reads SelectNeed and SelectAvailable, shows
 * the option frame for that pair and sets the two labels. ShowModal runs the dialog with a form
 * hook standing in for the user, and the hook's OK or Cancel press decides OkClicked.
 */
#include "dsp/ui/SelConfFrm.h"
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace zv;

namespace {

// Joins the object names of all visible frames. Two visible frames would give a joined name that
// matches no case, and an empty string means none is shown. isVisibleTo is judged against the
// dialog, so it works while the dialog itself is hidden.
std::string VisibleFrame(SelConfFrm& f) {
    std::string out;
    for (QGroupBox* g : {f.OneZeroFrame, f.OneTwoFrame, f.TwoZeroFrame, f.TwoOneFrame, f.ThreeZeroFrame})
        if (g->isVisibleTo(&f)) out += g->objectName().toStdString();
    return out;
}

TEST(SelConfFrmTest, UpdateFormShowsTheFrameAndTextsForThePair) {
    struct Case {
        int32_t need, have;
        const char* frame;
        const char* needText;
        const char* haveText;
    } cases[] = {
        {1, 0, "OneZeroFrame", "This needs One Point", "Currently you have not selected any Point/Range"},
        {1, 2, "OneTwoFrame", "This needs One Point", "Currently you selected Two Points/Range"},
        {2, 0, "TwoZeroFrame", "This needs Two Points/Range Selection", "Currently you have not selected any Point/Range"},
        {2, 1, "TwoOneFrame", "This needs Two Points/Range Selection", "Currently you selected One Point"},
        {3, 0, "ThreeZeroFrame", "This needs One or Two Points Selection", "Currently you have not selected any Point/Range"},
        {3, 2, "ThreeZeroFrame", "This needs One or Two Points Selection", "Currently you selected Two Points/Range"},
        {1, 1, "", "This needs One Point", "Currently you selected One Point"},
    };
    SelConfFrm f;
    // One dialog serves every case, so each UpdateForm must hide the frame the previous case
    // showed. The (1,1) pair shows no frame but still sets both labels.
    for (const Case& c : cases) {
        f.SelectNeed = c.need;
        f.SelectAvailable = c.have;
        f.UpdateForm();
        EXPECT_EQ(VisibleFrame(f), c.frame);
        EXPECT_EQ(f.NeedLbl->text().toStdString(), c.needText);
        EXPECT_EQ(f.AvailLbl->text().toStdString(), c.haveText);
    }
    // Values outside leave the labels as they were.
    f.SelectNeed = 9;
    // The pair 9/9 matches no case, so no frame is visible and NeedLbl keeps the text the last
    // case, (1,1), set.
    f.SelectAvailable = 9;
    f.UpdateForm();
    EXPECT_EQ(VisibleFrame(f), "");
    EXPECT_EQ(f.NeedLbl->text().toStdString(), "This needs One Point");
}

TEST(SelConfFrmTest, OptionsStartAtTheFirstAndKeepTheLastChoice) {
    SelConfFrm& f = SelConfForm();
    // SelConfForm hands back the same dialog on every call, so a choice made in one ShowModal is
    // still checked in the next.
    EXPECT_EQ(&f, &SelConfForm()) << "one window for the run";
    for (QRadioButton* b : {f.OneZeroOpn[0], f.OneTwoOpn[0], f.TwoZeroOpn[0], f.TwoOneOpn[0], f.ThreeZeroOpn[0]})
        EXPECT_TRUE(b->isChecked());
    EXPECT_EQ(f.TwoOneOpn[3]->text().toStdString(), "Force to select just one point as Range");
    // The hook plays the user while the dialog is shown: it picks the second OneZero option and
    // presses OK.
    SetFormHook([](QDialog* d, const std::string&) {
        auto& w = static_cast<SelConfFrm&>(*d);
        w.OneZeroOpn[1]->setChecked(true);
        w.OkBtn->click();
    });
    f.SelectNeed = 1;
    f.SelectAvailable = 0;
    f.UpdateForm();
    f.ShowModal();
    EXPECT_TRUE(f.OkClicked);
    EXPECT_FALSE(f.isVisible());
    bool preselected = false;
    SetFormHook([&](QDialog* d, const std::string&) {
        auto& w = static_cast<SelConfFrm&>(*d);
        // Reads whether the first run's choice survived, then cancels, which must leave OkClicked
        // false.
        preselected = w.OneZeroOpn[1]->isChecked();
        w.CancelBtn->click();
    });
    f.ShowModal();
    // Clearing the hook stops it from driving dialogs in later tests.
    SetFormHook({});
    EXPECT_TRUE(preselected);
    EXPECT_FALSE(f.OkClicked);
}

} // namespace
