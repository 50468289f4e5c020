// The time scale as a play control (a click sets a play point, a drag a range
// played in the drag's direction, the right button moves the nearer end) and
// the view-shift arrows with their auto-repeat.
#include "tests/view/ui/EditorInputSupport.h"

using namespace zv;
using namespace zvtest;

namespace {

class TimeScale : public EditorInput {
protected:
    void SetUp() override {
        EditorInput::SetUp();
        if (IsSkipped()) return;
        No = OpenTake();
        ShowView(No, 1001, 999);   // x is sample 1001 + x on the scale too
    }
    // A point of the scale's inside (its border is two pixels).
    QPointF On(int32_t sample) const {
        const QPoint inside = Form->ScalePic->contentsRect().topLeft();
        return {double(sample - 1001) + inside.x(), 6.0 + inside.y()};
    }
    QWidget* Scale() const { return Form->ScalePic; }
    std::pair<int32_t, int32_t> Range() const { return {View(No).PlayFrom, View(No).PlayTo}; }
    // The range the last play handed to the server.
    std::pair<int32_t, int32_t> Handed() const { return {PlayDataFrom, PlayDataTo}; }
    void Forget() {
        Fake->Calls.clear();
        PlayDataFrom = PlayDataTo = 0;
    }
    int32_t No = 0;
};

} // namespace

// A click outside the play range makes a play point and plays from it in the
// last direction: to the end forwards, back to the start reversed. A click
// inside the range plays on from the click within it.
TEST_F(TimeScale, AClickPlaysFromThePointInTheLastDirection) {
    struct Case {
        int32_t from, to, direction, at;
        std::pair<int32_t, int32_t> range, handed;
        std::string call;
    } cases[] = {
        {0, 0, 1, 1500, {1500, 1500}, {1500, 8000}, "PlayAgain"},
        {0, 0, -1, 1500, {1500, 1500}, {1, 1500}, "PlayAgainRev"},
        {1100, 1900, 1, 1500, {1100, 1900}, {1100, 1900}, "PlayAtPos 400"},
        {1100, 1900, -1, 1500, {1100, 1900}, {1100, 1900}, "PlayAtPosRev 400"},
        {1100, 1900, 0, 1950, {1950, 1950}, {1950, 8000}, "PlayAgain"},   // before any play: forwards
    };
    for (const Case& c : cases) {
        View(No).PlayFrom = c.from;
        View(No).PlayTo = c.to;
        PlayDirection = c.direction;
        Forget();
        Click(Scale(), On(c.at));
        EXPECT_EQ(Range(), c.range) << c.at << " direction " << c.direction;
        EXPECT_EQ(Handed(), c.handed);
        EXPECT_EQ(LastPlay(), c.call);
        EXPECT_EQ(PlayChannel, 1) << "a mono file plays its one channel";
    }
    EXPECT_TRUE(PlayScaleClicked);
    EXPECT_FALSE(Form->ScalePressed || Form->ScaleDragged);
}

// A drag sets the range as it goes; released to the right it plays forwards,
// to the left reversed from the press; back on its sample it makes a point.
TEST_F(TimeScale, ADragPlaysItsRangeInItsDirection) {
    struct Case {
        int32_t press, release;
        std::pair<int32_t, int32_t> range, handed;
        std::string call;
    } cases[] = {
        {1200, 1700, {1200, 1700}, {1200, 1700}, "PlayAgain"},
        {1700, 1200, {1200, 1700}, {1200, 1700}, "PlayAgainRev"},
        {1400, 1400, {1400, 1400}, {1400, 8000}, "PlayAgain"},
    };
    for (const Case& c : cases) {
        Forget();
        Press(Scale(), On(c.press));
        Waited();
        Drag(Scale(), On(1900));
        EXPECT_EQ(Range(), std::make_pair(c.press, 1900)) << "the range follows the drag";
        EXPECT_TRUE(PlayCalls().empty()) << "nothing plays before the release";
        Drag(Scale(), On(c.release));
        Release(Scale(), On(c.release));
        EXPECT_EQ(Range(), c.range) << c.press << " to " << c.release;
        EXPECT_EQ(Handed(), c.handed);
        EXPECT_EQ(LastPlay(), c.call);
    }
}

// Moves in the first 70 ms are not a drag: the release is a click, its new
// point at the press, the in-range test at the release.
TEST_F(TimeScale, MovesRightAfterThePressAreIgnored) {
    View(No).PlayFrom = 1100;
    View(No).PlayTo = 1900;
    Press(Scale(), On(1000));
    Drag(Scale(), On(1500));
    EXPECT_FALSE(Form->ScaleDragged);
    Release(Scale(), On(1500));
    EXPECT_EQ(Range(), std::make_pair(1100, 1900));
    EXPECT_EQ(LastPlay(), "PlayAtPos 400") << "the release lay in the range";
    Press(Scale(), On(1500));
    Release(Scale(), On(1950));
    EXPECT_EQ(Range(), std::make_pair(1500, 1500)) << "outside: a new point at the press";
}

// The right button moves the nearer end (a tie moves the end) or, without a
// range, sets the press to the end of the file; then plays the range.
TEST_F(TimeScale, TheRightButtonMovesTheNearerEnd) {
    struct Case {
        int32_t from, to, at;
        std::pair<int32_t, int32_t> range;
    } cases[] = {{1100, 1900, 1200, {1200, 1900}}, {1100, 1900, 1500, {1100, 1500}},
                 {1100, 1900, 1950, {1100, 1950}}, {0, 0, 1200, {1200, 8000}}};
    for (const Case& c : cases) {
        View(No).PlayFrom = c.from;
        View(No).PlayTo = c.to;
        PlayDirection = 1;
        Forget();
        Click(Scale(), On(c.at), Qt::RightButton);
        EXPECT_EQ(Range(), c.range) << c.at;
        EXPECT_EQ(Handed(), c.range);
        EXPECT_EQ(LastPlay(), "PlayAgain");
    }
}

// With quick play off the scale only sets the range; now and then a tip says
// where the option is.
TEST_F(TimeScale, WithoutQuickPlayNothingPlays) {
    QuickPlay = false;
    Dice.Value = 0.5f;
    Forget();
    Click(Scale(), On(1500));
    DragAcross(Scale(), {On(1200), On(1700)});
    Click(Scale(), On(1500), Qt::RightButton);
    EXPECT_TRUE(PlayCalls().empty());
    EXPECT_EQ(Range(), std::make_pair(1200, 1500));
    EXPECT_TRUE(Tips.empty());
    Dice.Value = 0.04f;
    Click(Scale(), On(1300));
    Click(Scale(), On(1300), Qt::RightButton);
    EXPECT_EQ(Tips, (std::vector<std::string>{
                        "For \"Quick play\" by clicking or selecting on this scale, set it \"ON\" in options.",
                        "See options for \"Quick play\" when you click or select on this scale."}));
}

// A move over the scale reads the time and the sample, empties the height
// labels and puts the mouse lines there.
TEST_F(TimeScale, AMoveReadsTheTime) {
    Form->DisplayPosLbl[2]->setText("x");
    Drag(Scale(), On(1801), Qt::NoButton);
    EXPECT_EQ(Status(), "Time scale. Click or select on this scale to play");
    EXPECT_EQ(Label(Form->DisplayPosLbl[1]), "00.23");
    EXPECT_EQ(Label(Form->DisplayPosLbl[3]), "1801");
    EXPECT_EQ(Label(Form->DisplayPosLbl[2]), "");
    EXPECT_EQ(CLng(Form->MouseLine[1]->X1()), 800);
}

// The arrows: the upper half moves the view by a tenth, the lower half's line
// scale by one sample at its outer end and more further in; a held arrow
// repeats after 600 ms and then every 300 ms until released or left.
TEST_F(TimeScale, TheViewShiftArrows) {
    PictureBox& later = *Form->ArrowImg[0];
    PictureBox& earlier = *Form->ArrowImg[1];
    struct Case {
        PictureBox* arrow;
        QPointF at;
        int32_t shift;
    } cases[] = {
        {&later, {5, 3}, 100},    {&earlier, {5, 3}, -100},   // a tenth of 999, halves to even
        {&later, {21, 10}, 1},    {&earlier, {0.5, 10}, -1},  // the outer ends
        {&later, {11, 10}, 10},   {&earlier, {11, 10}, -10},
    };
    for (const Case& c : cases) {
        ShowView(No, 3001, 999);
        Press(c.arrow, c.at);
        Release(c.arrow, c.at);
        EXPECT_EQ(View(No).ViewStart, 3001 + c.shift) << c.at.x() << "," << c.at.y();
    }
    Hover(&later, {11, 10});
    EXPECT_EQ(Status(), "Click on vertical lines to shift view for fine adjustment. Smaller line will move smaller "
                        "amount. (10)");
    Hover(&later, {11, 2});
    EXPECT_EQ(Status(), "Click on arrows to shift view or click on vertical lines for fine adjustment.");

    ShowView(No, 3001, 999);
    const int32_t history = View(No).ViewHistPos;
    Press(&later, {5, 3});
    EXPECT_EQ(View(No).ViewStart, 3101);
    EXPECT_TRUE(Form->ScrollingTimer->isActive());
    EXPECT_EQ(Form->ScrollingTimer->interval(), 600);
    Form->ScrollingTimer_Timer();
    EXPECT_EQ(View(No).ViewStart, 3201);
    EXPECT_EQ(Form->ScrollingTimer->interval(), 300);
    Form->ScrollingTimer_Timer();
    EXPECT_EQ(View(No).ViewStart, 3301);
    Drag(&later, {5, 30});
    EXPECT_FALSE(Form->ScrollingTimer->isActive()) << "leaving the arrow ends the repeat";
    Release(&later, {5, 30});
    Press(&later, {5, 3});
    Release(&later, {5, 3});
    EXPECT_FALSE(Form->ScrollingTimer->isActive());
    EXPECT_EQ(View(No).ViewHistPos, history) << "no history entry";

    ShowView(No, 7002, 999);   // the last start
    Press(&later, {5, 3});
    Release(&later, {5, 3});
    EXPECT_EQ(View(No).ViewStart, 7002) << "the repaint keeps the view inside the file";
}
