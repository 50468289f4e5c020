// The selection and the view typed as values: the one-value window and the
// two-ends window with their boxes kept in step, every limit, and the
// frequency window of the generators.
#include "dsp/ui/EntDurFrm.h"
#include "tests/view/ui/EditorInputSupport.h"
#include "view/EntStEndFrm.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace zv;
using namespace zvtest;

namespace {

class TypedValues : public EditorInput {
protected:
    void SetUp() override {
        EditorInput::SetUp();
        if (IsSkipped()) return;
        No = Open(Sox("long.wav", 44100, 1, 16, {"synth", "2", "sine", "300"}));   // 88200 samples
        ShowView(No, 1001, 20000);
    }
    // Answers the next windows: types into a box (by its name) and presses a button.
    struct Answer {
        std::vector<std::pair<std::string, std::string>> boxes;   // box name, text typed into it
        std::string button;
    };
    void Answer(std::vector<struct Answer> answers) {
        Shown.clear();
        Pending = std::move(answers);
        SetFormHook([this](QDialog* d, const std::string& name) {
            Shown.push_back(name + ":" + d->windowTitle().toStdString());
            if (Pending.empty()) return d->reject();
            const struct Answer a = Pending.front();
            Pending.erase(Pending.begin());
            for (const auto& [name, text] : a.boxes) {
                auto* box = d->findChild<QLineEdit*>(QString::fromStdString(name));
                ASSERT_TRUE(box) << name;
                QTest::keyClick(box, 'a', Qt::ControlModifier);
                QTest::keyClicks(box, QString::fromStdString(text));
            }
            d->findChild<QPushButton*>(QString::fromStdString(a.button))->click();
        });
    }
    std::pair<int32_t, int32_t> Sel() const { return {View(No).SelStart, View(No).SelEnd}; }
    std::pair<int32_t, int32_t> ViewOf() const { return {View(No).ViewStart, View(No).ViewLength}; }
    int32_t No = 0;
    std::vector<std::string> Shown;
    std::vector<struct Answer> Pending;
};

const char* const OutOfLimit = "Out of limit.\r\nEnter value within the duration of the file.";

} // namespace

// Typing a time writes its samples at the file's rate; typing samples writes
// their time, which does not write back.
TEST_F(TypedValues, TheBoxesKeepInStep) {
    EntDurFrm& f = EntDurForm();
    f.ShowStart(0, 44100);
    f.EnterDurTxt->setText("1:00");
    EXPECT_EQ(f.EnterSmpTxt->text(), "2646000");
    f.EnterSmpTxt->setText("22050");
    EXPECT_EQ(f.EnterDurTxt->text(), "00.50");
    EXPECT_EQ(f.EnterSmpTxt->text(), "22050") << "the time does not feed back";
    f.EnterSmpTxt->setText("12abc");
    EXPECT_EQ(f.EnteredSamples(), 12);
    f.EnterSmpTxt->setText("abc");
    EXPECT_EQ(f.EnteredSamples(), 0);
    f.EnterDurTxt->setText("99999:00:00");
    EXPECT_EQ(Script.Messages(), std::vector<std::string>{"Overflow"}) << "too many samples to count";
    EXPECT_FALSE(f.WaiteForUpdateSamp);

    EntStEndFrm& g = EntStEndForm();
    g.EnterDur2Txt->setText("1.5");
    EXPECT_EQ(g.EnterSmp2Txt->text(), "66150");
    g.EnterSmp1Txt->setText("441");
    EXPECT_EQ(g.EnterDur1Txt->text(), "00.01");
}

// One value of the selection: Total from the start (a missing start is 1), From
// and To exchanging the ends when they cross; values outside the file, and a
// Total below one sample, are refused and change nothing.
TEST_F(TypedValues, OneValueOfTheSelection) {
    struct Case {
        int16_t index;
        std::pair<int32_t, int32_t> before;
        std::string typed;
        std::pair<int32_t, int32_t> after;
        bool refused;
    } cases[] = {
        {0, {0, 0}, "500", {1, 500}, false},
        {0, {1000, 2000}, "88200", {}, true},
        {0, {1000, 2000}, "0", {1000, 2000}, true},
        {0, {1000, 2000}, "-5", {1000, 2000}, true},
        {0, {1000, 2000}, "101", {1000, 1100}, false},
        {1, {1000, 2000}, "3000", {2000, 3000}, false},   // beyond the end: the old end becomes the start
        {1, {0, 0}, "0", {1, 1}, false},                  // 0 reads as 1
        {1, {1000, 2000}, "88201", {1000, 2000}, true},
        {2, {0, 0}, "700", {1, 700}, false},
        {2, {1000, 2000}, "500", {500, 1000}, false},
        {2, {1000, 2000}, "-1", {1000, 2000}, true},
    };
    for (const Case& c : cases) {
        View(No).SelStart = c.before.first;
        View(No).SelEnd = c.before.second;
        Script.Clear();
        Answer({{{{"EnterSmpTxt", c.typed}}, "OkBtn"}});
        Form->SelectLbl_Click(c.index);
        const std::string what = std::to_string(c.index) + " " + c.typed;
        ASSERT_EQ(Shown.size(), 1u) << what;
        const char* captions[3] = {" Change Selection (Total)", " Change Selection (From)", " Change Selection (To)"};
        EXPECT_EQ(Shown[0], std::string("EntDurFrm:") + captions[c.index]);
        if (c.refused) {
            EXPECT_EQ(Script.Messages(), std::vector<std::string>{OutOfLimit}) << what;
            EXPECT_EQ(Sel().second, c.before.second) << what;
        } else {
            EXPECT_TRUE(Script.Messages().empty()) << what;
            EXPECT_EQ(Sel(), c.after) << what;
        }
    }
    // The window shows the value being changed; Cancel changes nothing.
    View(No).SelStart = 44101;
    View(No).SelEnd = 66150;
    Answer({{{}, "CancelBtn"}});
    Form->SelectLbl_Click(1);
    EntDurFrm& f = EntDurForm();
    EXPECT_EQ(f.CurSizeSmpLbl->text(), "44101");
    EXPECT_EQ(f.CurSizeDurLbl->text(), "01");
    EXPECT_EQ(f.EnterSmpTxt->text(), "44101");
    EXPECT_EQ(f.RefSizeLbl->text(), "Previous value");
    EXPECT_EQ(f.PromptLbl->text(), "Enter new value:");
    EXPECT_EQ(Sel(), std::make_pair(44101, 66150));
    EXPECT_FALSE(f.isVisible());

    // Its Help opens the selecting page while it shows; the window is shared,
    // so the next command that shows it is not left with that page.
    f.HelpContextID = 0;
    int topicShown = -1;
    SetFormHook([&](QDialog* d, const std::string&) {
        topicShown = f.HelpContextID;
        d->reject();
    });
    Form->SelectLbl_Click(1);
    EXPECT_EQ(topicShown, SelectingHelpTopic);
    EXPECT_EQ(f.HelpContextID, 0);
}

// Both ends at once: a value outside the file names the end and shows the
// window again with what was typed, until both pass or the user cancels.
TEST_F(TypedValues, BothEndsOfTheSelection) {
    View(No).SelStart = 1000;
    View(No).SelEnd = 2000;
    Answer({{{{"EnterSmp1Txt", "88201"}}, "OkBtn"},
            {{{"EnterSmp1Txt", "9000"}, {"EnterSmp2Txt", "-4"}}, "OkBtn"},
            {{{"EnterSmp2Txt", "1"}}, "OkBtn"}});
    Form->FlagToolBtnPic_Click(3);
    EXPECT_EQ(Shown.size(), 3u);
    EXPECT_EQ(Shown[0], "EntStEndFrm: Enter Start/End Positions");
    EXPECT_EQ(Script.Messages(),
              (std::vector<std::string>{"Start value is out of limit.\r\nEnter value within the duration of the file.",
                                        "End value is out of limit.\r\nEnter value within the duration of the file."}));
    EXPECT_EQ(Sel(), std::make_pair(1, 9000)) << "the ends in order";
    EntStEndFrm& g = EntStEndForm();
    EXPECT_EQ(g.CurSizeSmpLbl->text(), "88200");
    EXPECT_EQ(g.CurSizeDurLbl->text(), "02");

    Answer({{{{"EnterSmp1Txt", "5"}}, "CancelBtn"}});
    Form->FlagToolBtnPic_Click(3);
    EXPECT_EQ(g.EnterSmp1Txt->text(), "5") << "the window is filled afresh and then typed in";
    EXPECT_EQ(Sel(), std::make_pair(1, 9000));
}

// The view's values: Total from the view's start, From keeping the length, To
// from the start; a value outside is refused with "Out of limit".
TEST_F(TypedValues, TheView) {
    struct Case {
        int16_t index;
        std::string typed;
        std::pair<int32_t, int32_t> after;   // {0, 0}: refused
    } cases[] = {
        {0, "5000", {1001, 5000}},  {0, "0", {}},          {0, "87201", {}},
        {1, "2000", {2000, 20000}}, {1, "88200", {68201, 20000}},   // the repaint brings it back
        {1, "88201", {}},           {2, "21000", {1001, 20000}},    // the view's last sample: unchanged
        {2, "1000", {}},
    };
    for (const Case& c : cases) {
        ShowView(No, 1001, 20000);
        Script.Clear();
        Answer({{{{"EnterSmpTxt", c.typed}}, "OkBtn"}});
        const int32_t history = View(No).ViewHistPos;
        Form->ViewLbl_Click(c.index);
        const std::string what = std::to_string(c.index) + " " + c.typed;
        if (c.after.first == 0) {
            EXPECT_EQ(Script.Messages(), std::vector<std::string>{"Out of limit"}) << what;
            EXPECT_EQ(ViewOf(), std::make_pair(1001, 20000)) << what;
        } else {
            EXPECT_TRUE(Script.Messages().empty()) << what;
            EXPECT_EQ(ViewOf(), c.after) << what;
            if (c.after != std::make_pair(1001, 20000)) {
                EXPECT_NE(View(No).ViewHistPos, history) << what;
            }
        }
    }
    EXPECT_EQ(Shown[0], "EntDurFrm: Change View (To)");
    EXPECT_EQ(EntDurForm().CurSizeSmpLbl->text(), "21000");
}

// The display box's menu opens the value it was opened on.
TEST_F(TypedValues, TheDisplayBoxMenu) {
    Script.MenuAnswers = {3, 3};
    Answer({{{{"EnterSmpTxt", "300"}}, "OkBtn"}, {{{"EnterSmpTxt", "300"}}, "OkBtn"}});
    Click(Form->ViewLbl[1], {3, 3}, Qt::RightButton);
    EXPECT_EQ(View(No).ViewStart, 300);
    Click(Form->SelectLbl[0], {3, 3}, Qt::RightButton);
    EXPECT_EQ(Sel(), std::make_pair(1, 300));
    EXPECT_EQ(Shown, (std::vector<std::string>{"EntDurFrm: Change View (From)", "EntDurFrm: Change Selection (Total)"}));
    Answer({{{{"EnterSmpTxt", "400"}}, "OkBtn"}});
    Click(Form->SelectLbl[2], {3, 3});
    EXPECT_EQ(Sel(), std::make_pair(1, 400)) << "a click opens it too";
}

// The frequency window: one value serves as start and end until "Use Two
// Values" frees the end box.
TEST_F(TypedValues, TheFrequencyWindow) {
    EntFrqFrm& f = EntFrqForm();
    f.UseTwoChk->setChecked(false);
    f.UseTwoChk_Click();
    EXPECT_FALSE(f.EnterFrqTxt[2]->isEnabled());
    f.EnterFrqTxt[1]->setText("440");
    EXPECT_EQ(f.EnterFrqTxt[2]->text(), "440");
    f.UseTwoChk->click();
    EXPECT_TRUE(f.EnterFrqTxt[2]->isEnabled());
    f.EnterFrqTxt[2]->setText("1000");
    f.EnterFrqTxt[1]->setText("200");
    EXPECT_EQ(f.EnterFrqTxt[2]->text(), "1000");
    f.UseTwoChk->click();
    EXPECT_EQ(f.EnterFrqTxt[2]->text(), "200") << "one value again";
    Answer({{{}, "OkBtn"}});
    f.ShowModal();
    EXPECT_TRUE(f.OkClicked);
}
