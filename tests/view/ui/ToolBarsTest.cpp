// The bookmark and selection tool bars, opened from their squares over the
// waveform and clicked, and the status labels of the bottom frame with their
// pop-up menus.
#include "tests/view/ui/EditorInputSupport.h"
#include <QColorDialog>

using namespace zv;
using namespace zvtest;

namespace {

class ToolBars : public EditorInput {
protected:
    void SetUp() override {
        EditorInput::SetUp();
        if (IsSkipped()) return;
        No = OpenTake(2);
        BookmarkSet& set = Rec(No).Bookmarks;
        AddBookmark(set, 1000, 1000, 50);    // a point: runs to the end of the file
        AddBookmark(set, 2000, 3000, 100);
        AddBookmark(set, 9000, 9500, 100);   // beyond the end of this (shortened) file
        BmStyle = 2;
        ShowView(No, 1, 8000);
    }
    BookmarkSet& Set() { return Rec(No).Bookmarks; }
    // Hovers over bookmark k's line on picture p, then onto its square, which
    // opens the bar; clicks button i of the bookmark bars.
    void BookmarkButton(int32_t k, int p, int i) {
        ShowView(No, View(No).ViewStart, View(No).ViewLength);
        const int32_t at = Set().Items[static_cast<size_t>(k)].StartPos;
        Hover(&Pic(p), {XOf(View(No), std::min(at, 8000)) + 1, 40});
        ASSERT_EQ(Set().CurrentItem, k);
        Hover(Form->BookMrkSqrPic[p], {5, 5});
        ASSERT_TRUE(Form->BmToolBarPic[p]->isVisible());
        Click(Form->BmToolBtnPic[static_cast<size_t>(i)], {5, 5});
    }
    // Selects from..to and clicks button i of the selection bars, opened from the flag.
    void FlagButton(int p, int i) {
        RefreshWaveView();
        Hover(Form->SelFlagSqrPic[p], {5, 5});
        ASSERT_TRUE(Form->FlagToolBarPic[p]->isVisible());
        Click(Form->FlagToolBtnPic[static_cast<size_t>(i)], {5, 5});
    }
    std::pair<int32_t, int32_t> Handed() const { return {PlayDataFrom, PlayDataTo}; }
    int32_t No = 0;
};

} // namespace

// Play and reverse play take the bookmark's range (a point's runs to the end of
// the file) as the play range, on the bar's channel when one channel is chosen.
TEST_F(ToolBars, TheBookmarkBarPlaysItsRange) {
    struct Case {
        bool both;
        int p, button;
        int32_t channel;
        std::string call;
    } cases[] = {{true, 1, 0, 0, "PlayAgain"},     {false, 1, 0, 1, "PlayAgain"},     {false, 2, 10, 2, "PlayAgain"},
                 {false, 1, 8, 1, "PlayAgainRev"}, {false, 2, 18, 2, "PlayAgainRev"}, {true, 2, 18, 0, "PlayAgainRev"}};
    for (const Case& c : cases) {
        View(No).SelBothChannels = c.both;
        View(No).SelChannel = 1;
        Fake->Calls.clear();
        BookmarkButton(1, c.p, c.button);
        EXPECT_EQ(std::make_pair(View(No).PlayFrom, View(No).PlayTo), std::make_pair(1000, 8000)) << c.button;
        EXPECT_EQ(Handed(), std::make_pair(1000, 8000));
        EXPECT_EQ(PlayChannel, c.channel) << c.button;
        EXPECT_EQ(LastPlay(), c.call);
    }
    BookmarkButton(2, 1, 9);
    EXPECT_EQ(LastPlay(), "PlayUTurn");
    BookmarkButton(2, 2, 30);
    EXPECT_EQ(LastPlay(), "StopPlay");
}

// Select and view take the range exactly; a bookmark that lies beyond the end
// of the file does nothing.
TEST_F(ToolBars, TheBookmarkBarSelectsAndViews) {
    BookmarkButton(2, 1, 1);
    EXPECT_EQ(std::make_pair(View(No).SelStart, View(No).SelEnd), std::make_pair(2000, 3000));
    EXPECT_EQ(View(No).SelHistStart[static_cast<size_t>(View(No).SelHistPos)], 2000);
    BookmarkButton(2, 2, 12);
    EXPECT_EQ(std::make_pair(View(No).ViewStart, View(No).ViewLength), std::make_pair(2000, 1001));
    EXPECT_EQ(View(No).ViewHistStart[static_cast<size_t>(View(No).ViewHistPos)], 2000);

    // The third bookmark's range lies past the end: play, select and view do nothing.
    ShowView(No, 1, 8000);
    Set().CurrentItem = 3;
    Fake->Calls.clear();
    for (int button : {0, 1, 2, 8}) Form->BmToolBtnPic_Click(button);
    EXPECT_TRUE(PlayCalls().empty());
    EXPECT_EQ(View(No).SelStart, 2000);
    EXPECT_EQ(std::make_pair(View(No).ViewStart, View(No).ViewLength), std::make_pair(1, 8000));
    // No current bookmark: the squares go.
    Set().CurrentItem = 0;
    Form->BookMrkSqrPic[1]->show();
    Form->BmToolBtnPic_Click(1);
    EXPECT_FALSE(Form->BookMrkSqrPic[1]->isVisible());
}

// Edit goes to the bookmark editor (dimmed until there is one), colour to the
// colour dialog, height to its menu; make active makes it the last one, delete
// removes it. Every change is offered for saving.
TEST_F(ToolBars, TheBookmarkBarChangesTheBookmark) {
    BookmarkButton(2, 1, 3);
    EXPECT_TRUE(Form->BmToolBtnPic[3]->property("zvUnavailable").toBool()) << "no editor: dimmed";
    EXPECT_FALSE(Set().Changed);
    SetBookmarkEditor([](BookmarkInfo& b) {
        b.Name = "F1";
        return true;
    });
    BookmarkButton(2, 1, 3);
    EXPECT_FALSE(Form->BmToolBtnPic[3]->property("zvUnavailable").toBool());
    EXPECT_EQ(Set().Items[2].Name, "F1");
    EXPECT_TRUE(Set().Changed);
    EXPECT_FALSE(Form->BookMrkSqrPic[1]->isVisible());

    Set().Changed = false;
    SetFormHook([](QDialog* d, const std::string& name) {
        ASSERT_EQ(name, "ColorDialog");
        EXPECT_EQ(d->windowTitle(), "Select Color for Bookmark");
        auto* c = static_cast<QColorDialog*>(d);
        EXPECT_EQ(c->currentColor(), QColor(255, 0, 0)) << "the bookmark's colour preset";
        c->setCurrentColor(QColor(0, 128, 255));
        c->accept();
    });
    BookmarkButton(2, 1, 4);
    EXPECT_EQ(Set().Items[2].Color, 0xFF8000);
    EXPECT_TRUE(Set().Changed);

    Set().Changed = false;
    Script.MenuAnswers = {2};
    BookmarkButton(1, 2, 15);
    ASSERT_FALSE(Script.Shown.empty());
    EXPECT_EQ(Script.Shown.back().Text, "10%\n20%\n30%\n40%\n50% <---\n60%\n70%\n80%\n90%\n100%\n");
    EXPECT_EQ(Set().Items[1].Height, 30);
    EXPECT_TRUE(Set().Changed);

    Set().Changed = false;
    BookmarkButton(1, 1, 6);
    EXPECT_EQ(Set().Items[3].Name, "B1") << "the active bookmark is the last, for the hot keys";
    EXPECT_EQ(Set().Items[1].Name, "B3");
    EXPECT_TRUE(Set().Changed);

    Set().Changed = false;
    BookmarkButton(2, 2, 17);
    ASSERT_EQ(Set().Count, 2);
    EXPECT_EQ(Set().Items.size(), 3u);
    EXPECT_EQ(Set().Items[2].Name, "B1");
    EXPECT_TRUE(Set().Changed);
}

// The selection bar: play, view, add as a bookmark (by the command's name;
// dimmed while no window carries it), enter both ends, clear, reverse play,
// U-turn and stop.
TEST_F(ToolBars, TheSelectionBar) {
    View(No).SelStart = 3000;
    View(No).SelEnd = 4000;
    std::vector<std::string> added;
    Commands().Add({.Name = "Bookmark Add Selection", .Enabled = false}, Mother.get(), nullptr);
    FlagButton(1, 2);
    EXPECT_TRUE(Form->FlagToolBtnPic[2]->property("zvUnavailable").toBool());
    Entry("Bookmark Add Selection", [&] { added.push_back("add"); });
    struct Case {
        int p, button;
        std::string call;
    } cases[] = {{1, 0, "PlayAgain"}, {2, 15, "PlayAgainRev"}, {1, 6, "PlayUTurn"}, {2, 17, "StopPlay"}};
    for (const Case& c : cases) {
        Fake->Calls.clear();
        FlagButton(c.p, c.button);
        EXPECT_EQ(LastPlay(), c.call) << c.button;
    }
    EXPECT_EQ(Handed(), std::make_pair(3000, 4000));
    FlagButton(2, 12);
    EXPECT_EQ(added.size(), 1u);
    EXPECT_FALSE(Form->FlagToolBtnPic[12]->property("zvUnavailable").toBool());
    FlagButton(1, 3);
    EXPECT_EQ(Forms, std::vector<std::string>{"EntStEndFrm"}) << "both ends by value";
    FlagButton(1, 11);
    EXPECT_EQ(std::make_pair(View(No).ViewStart, View(No).ViewLength), std::make_pair(3000, 1000));
    FlagButton(2, 4);
    EXPECT_EQ(View(No).SelStart, 0);

    // Each button describes itself; a held one keeps its pressed look.
    PictureBox* b = Form->FlagToolBtnPic[5];
    Hover(b, {5, 5});
    EXPECT_EQ(Status(), "This will reverse play the current selection. (You can use 'Spacebar' key to stop)");
    EXPECT_EQ(b->toolTip(), "Reverse Play Selection");
    const QImage highlighted = b->Image();
    Press(b, {5, 5});
    EXPECT_NE(b->Image(), highlighted);
    Drag(b, {50, 5});
    const QImage pressed = b->Image();
    Release(b, {50, 5});
    EXPECT_NE(b->Image(), pressed);
}

// The bottom frame's labels describe themselves; their right button opens
// the change-size menu, the main window's Format menu, or the read-out's
// height menu with the chosen form ticked.
TEST_F(ToolBars, TheStatusLabels) {
    struct Case {
        QLabel* label;
        std::string text;
    } cases[] = {
        {Form->DisplayDurSmpLbl[1], "Shows the number of samples of this file. Right click for menu."},
        {Form->DisplayDurTimLbl[1], "Shows the duration of this file (hh:mm:ss). Right click for menu."},
        {Form->DisplayFmtBitsLbl[1], "Shows the format bits of this file. Right click for menu."},
        {Form->DisplayFmtSmpLbl[1], "Shows the sampling rate of this file. Right click for menu."},
        {Form->DisplayFmtSmpLbl[0], ""},
        {Form->DisplayPosLbl[1], "Current X Position of mouse. hh.mm.ss.ss."},
        {Form->DisplayPosLbl[4], "Current Y Position of mouse. Right mouse click to change display option."},
    };
    for (const Case& c : cases) {
        Mother->SetStatusText("before");
        Hover(c.label, {3, 3});
        EXPECT_EQ(Status(), c.text);
    }
    Form->MouseLine[1]->show();
    Hover(Form->Bottom_Frame, {2, 2});
    EXPECT_EQ(Status(), "");
    EXPECT_FALSE(Form->MouseLine[1]->isVisible());

    std::vector<std::string> ran;
    Entry("File Change Size", [&] { ran.push_back("size"); });
    Entry("File Format", [&] { ran.push_back("format"); });
    Script.MenuAnswers = {0, -1};
    Click(Form->DisplayDurTimLbl[0], {3, 3}, Qt::RightButton);
    Click(Form->DisplayDurSmpLbl[1], {3, 3}, Qt::RightButton);
    Click(Form->DisplayFmtBitsLbl[1], {3, 3}, Qt::RightButton);
    Click(Form->DisplayFmtSmpLbl[0], {3, 3}, Qt::RightButton);
    Click(Form->DisplayFmtSmpLbl[1], {3, 3});
    EXPECT_EQ(ran, (std::vector<std::string>{"size", "format", "format"}));
    EXPECT_EQ(Script.Shown[0].Text, "Change Size\n");

    // The read-out's height menu is this window's own: its entries are ticked by the form shown.
    std::vector<QAction*> ticks;
    for (int i = 0; i <= 2; ++i) ticks.push_back(Commands().Action(HeightDisplayCommand(i)));
    DisplayYHeightOption = 2;
    Script.Clear();
    Script.MenuAnswers = {2};
    Script.InputAnswers = {"150"};
    Click(Form->DisplayPosLbl[2], {3, 3}, Qt::RightButton);
    EXPECT_EQ(Script.Shown[0].Text, "Height\nPercentage\ndB\n");
    EXPECT_TRUE(ticks[2]->isChecked());
    EXPECT_FALSE(ticks[0]->isChecked());
    EXPECT_EQ(DisplayYHeightDbVal, 100) << "a typed value is held within 20 to 100";
    EXPECT_EQ(ReadSetting("General", "DisplayYHeightDbVal", ""), "100");
    Script.MenuAnswers = {1};
    Click(Form->DisplayPosLbl[3], {3, 3}, Qt::RightButton);
    EXPECT_EQ(DisplayYHeightOption, 1);
    EXPECT_TRUE(ticks[1]->isChecked());
    EXPECT_EQ(ReadSetting("General", "DisplayYHeightOption", ""), "1");
}

// The pop-ups of the read-out and of the display box tick the choice in force.
TEST_F(ToolBars, ThePopUpsTickTheChoiceInForce) {
    struct Case {
        QLabel* label;
        int choice;
        std::vector<std::string> ticked;
    } cases[] = {
        {Form->DisplayPosLbl[2], 0, {"Height"}},      {Form->DisplayPosLbl[4], 1, {"Percentage"}},
        {Form->DisplayPosLbl[1], 2, {"dB"}},          {Form->SelectLbl[1], 0, {"Samples"}},
        {Form->ViewLbl[0], 1, {"hh:mm:ss.ss"}},       {Form->ViewLbl[2], 0, {"Samples"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Label(c.label) + " " + std::to_string(c.choice));
        const bool readOut = c.label == Form->DisplayPosLbl[1] || c.label == Form->DisplayPosLbl[2] ||
                             c.label == Form->DisplayPosLbl[4];
        if (readOut) DisplayYHeightOption = c.choice;
        else Mother->DisplayToggleMnu_Click(c.choice);
        Script.Clear();
        Script.MenuAnswers = {-1};
        Click(c.label, {3, 3}, Qt::RightButton);
        ASSERT_EQ(Script.Shown.size(), 1u);
        EXPECT_EQ(Script.Shown[0].Checked, c.ticked);
    }
}
