#include "app/UserInterface.h"
#include "tests/support/TestSupport.h"
#include <gtest/gtest.h>
#include <stdexcept>

using namespace zv;

// Nothing installed: messages reach the message seam in force and every
// question takes its headless answer; an installed interface is the seam, and
// a scoped one puts back what was there.
TEST(UserInterface, HeadlessAnswersAndInstalling) {
    ScopedScript seam;
    ASSERT_EQ(InstalledUserInterface(), nullptr);
    EXPECT_EQ(Ui().MsgBox("Hello", vbOKOnly, "Title"), vbOK);
    EXPECT_EQ(seam.Script.Messages(), std::vector<std::string>{"Hello"});
    EXPECT_FALSE(Ui().AskSelConf({}).OkClicked);
    EXPECT_EQ(Ui().AskBookmarkAddOrReplace("?"), 1) << "loaded bookmarks are added";
    RawFormatChoice raw;
    EXPECT_FALSE(Ui().AskRawFormat(raw));
    int32_t step = 0;
    EXPECT_EQ(Ui().AskUndoClear({{"Cut", 1}}, step), 0);
    EXPECT_EQ(Ui().NewViewObject(1), nullptr);
    EXPECT_EQ(Ui().ProgressBar(), nullptr);
    DiskSpaceFigures f{.DiskSpaceNeeded0 = 3145728, .DiskSpaceNeeded1 = 1048576, .DiskSpaceNeeded2 = 2097152,
                       .DiskSpaceAvailable = 2621440};
    seam.Script.MsgAnswers = {vbOK};
    Ui().AskDiskSpace(f);
    EXPECT_EQ(f.ButtonClicked, 1) << "without its window a message box asks";
    EXPECT_EQ(seam.Script.Shown.back().Buttons, vbOKCancel);

    zvtest::FakeUserInterface fake;
    {
        ScopedUserInterface use(fake);
        EXPECT_EQ(&Ui(), &fake);
        MsgBox("To the fake");
        EXPECT_EQ(fake.Script.Messages(), std::vector<std::string>{"To the fake"});
    }
    EXPECT_EQ(InstalledUserInterface(), nullptr);
    EXPECT_EQ(&Dialogs(), &seam.Script) << "the seam before is back";
}

TEST(UserInterface, TheBusyPointerEndsWithItsOutermostGuardHoweverItEnds) {
    zvtest::FakeUserInterface fake;
    ScopedUserInterface use(fake);
    try {
        BusyPointerShown outer;
        BusyPointerShown inner;
        throw std::runtime_error("read failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(fake.BusyPointers, (std::vector<bool>{true, false}));
}

// Without a window the routines still chain their shares: the headless bar
// keeps its value and visibility, and a joined step starts where the last ended
// and hides again only what it showed.
TEST(UserInterface, WithoutAWindowTheBarKeepsItsValueAndAJoinedStepStartsThere) {
    ASSERT_EQ(Ui().ProgressBar(), nullptr);
    IProgressBar& bar = Progress();
    bar.MakeVisible(false);
    bar.CurrentProgress(0.25f);
    {
        ProgressShown step(ProgressShown::Join);
        EXPECT_FLOAT_EQ(step.From(), 0.25f);
        EXPECT_TRUE(bar.MakeVisible());
        step.Set(0.75);
    }
    EXPECT_FLOAT_EQ(Progress().CurrentProgress(), 0.75f);
    EXPECT_FALSE(Progress().MakeVisible());
    bar.CurrentProgress(0.0f);
}
