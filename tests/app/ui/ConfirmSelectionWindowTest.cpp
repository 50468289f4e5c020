/*
 * Drives ConfirmSelection through its real confirm window, with a form hook standing in for the
 * user. SetUp puts a WindowsAnswer over the fixture's Script and makes a one-channel document of
 * 1000 samples, so 1000 is the file end the cases expect. Answer installs a hook that records the
 * caption and the visible frame, ticks one radio option and clicks OK or Cancel. Each test then
 * checks the returned range, the view's selection, the Selection event and the three Debug
 * settings that Debug() reads back.
 */
#include "app/ConfirmSelection.h"
#include "app/Settings.h"
#include "dsp/ui/SelConfFrm.h"
#include "tests/storage/DocTestSupport.h"
#include "tests/support/WindowsAnswer.h"
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

using namespace zv;

namespace {

// ConfirmSelection through the real window, answered by the form hook.
class ConfirmWindow : public zvtest::DocFixture {
protected:
    // The base fixture comes first because Windows is built over its Script, and the document is
    // made only after both exist.
    void SetUp() override {
        DocFixture::SetUp();
        Windows.emplace(Script);
        File = NewDoc(1, Ramp(1000));
    }
    void TearDown() override {
        // The hook captures this fixture, so it is cleared before Windows and the base fixture go
        // away; a later window can then never run a lambda that points at a destroyed test.
        SetFormHook({});
        Windows.reset();
        DocFixture::TearDown();
    }
    // Answers the window: picks option 'pick' of the shown frame (-1: none), then
    // OK or Cancel; records what the window showed.
    void Answer(int pick, bool ok) {
        SetFormHook([this, pick, ok](QDialog* d, const std::string& name) {
            ++Shown;
            // The cast holds only because ConfirmSelection is the only caller of the hook in these
            // tests; the form name is not used.
            auto& f = static_cast<SelConfFrm&>(*d);
            Caption = f.windowTitle().toStdString();
            Frame.clear();
            // Frame joins the names of every visible group box. The window shows exactly one, so
            // Frame is that box's name and the lookup below finds it; with none or two visible the
            // lookup fails and no option is ticked.
            for (QGroupBox* g : f.findChildren<QGroupBox*>())
                if (g->isVisibleTo(&f)) Frame += g->objectName().toStdString();
            QGroupBox* shown = f.findChild<QGroupBox*>(QString::fromStdString(Frame));
            // A pick of -1, or one past the last option, leaves the window's default choice in
            // place.
            if (shown && pick >= 0 && pick < shown->findChildren<QRadioButton*>().size()) {
                auto opts = shown->findChildren<QRadioButton*>();
                opts[pick]->setChecked(true);
            }
            (ok ? f.OkBtn : f.CancelBtn)->click();
        });
    }
    // "-" marks a setting that was never written, so a question that records nothing cannot pass
    // for one that does.
    std::vector<std::string> Debug() const {
        return {ReadSetting("Debug", "SelStart", "-"), ReadSetting("Debug", "SelEnd", "-"),
                ReadSetting("Debug", "Operation", "-")};
    }
    int32_t File = 0;
    int Shown = 0;
    std::string Caption, Frame;
    std::optional<zvtest::WindowsAnswer> Windows;
};

// Each case gives the mode passed in, the selection before the call, the frame the window must
// show, the option picked and the range expected back.
struct AskCase {
    int32_t mode, selStart, selEnd;
    const char* frame;
    int pick;
    int32_t wantStart, wantEnd;
};

TEST_F(ConfirmWindow, EveryQuestionAndOption) {
    // For example, mode 2 with a point at 300 in the 1000-sample file shows TwoOneFrame: option 0
    // gives 300..1000, option 1 gives 1..300, option 2 the whole file and option 3 keeps the point
    // 300..300.
    const AskCase cases[] = {
        {1, 0, 0, "OneZeroFrame", 0, 1, 1},
        {1, 0, 0, "OneZeroFrame", 1, 1000, 1000},
        {1, 100, 200, "OneTwoFrame", 0, 100, 100},
        {1, 100, 200, "OneTwoFrame", 1, 200, 200},
        {2, 0, 0, "TwoZeroFrame", 0, 1, 1000},
        {2, 300, 300, "TwoOneFrame", 0, 300, 1000},
        {2, 300, 300, "TwoOneFrame", 1, 1, 300},
        {2, 300, 300, "TwoOneFrame", 2, 1, 1000},
        {2, 300, 300, "TwoOneFrame", 3, 300, 300},
        {3, 0, 0, "ThreeZeroFrame", 0, 1, 1},
        {3, 0, 0, "ThreeZeroFrame", 1, 1000, 1000},
        {3, 0, 0, "ThreeZeroFrame", 2, 1, 1000},
    };
    for (const AskCase& c : cases) {
        SCOPED_TRACE(std::string(c.frame) + " option " + std::to_string(c.pick));
        View(File).SelStart = c.selStart;
        View(File).SelEnd = c.selEnd;
        std::vector<FileChange> heard;
        // The subscription lives only for one pass of the loop, so each case hears only its own
        // events.
        Subscription listening(FileEvents(), [&](const FileEvent& e) {
            if (e.FileNo == File) heard.push_back(e.What);
        });
        // Shown is reset on every pass, so the check that it equals 1 proves each call opens
        // exactly one window.
        Shown = 0;
        Answer(c.pick, true);
        int32_t s = 0, e = 0, ch = 0;
        EXPECT_TRUE(ConfirmSelection(s, e, ch, c.mode, "Cut"));
        EXPECT_EQ(Shown, 1);
        EXPECT_EQ(Frame, c.frame);
        EXPECT_EQ(Caption, " Confirm Selection [Cut]");
        EXPECT_EQ(s, c.wantStart);
        EXPECT_EQ(e, c.wantEnd);
        EXPECT_EQ(View(File).SelStart, c.wantStart);
        EXPECT_EQ(View(File).SelEnd, c.wantEnd);
        // The view hears the settled selection and starts its mouse selection over.
        EXPECT_EQ(heard, std::vector<FileChange>{FileChange::Selection});
        EXPECT_EQ(Debug(), (std::vector<std::string>{std::to_string(c.wantStart), std::to_string(c.wantEnd), "Cut"}));
    }
}

TEST_F(ConfirmWindow, CancelLeavesTheSelectionAndRecordsTheIncomingValues) {
    View(File).SelStart = 0;
    Answer(0, false);
    // The values passed in are not the view's selection; they are what gets recorded when the user
    // cancels.
    int32_t s = 77, e = 88, ch = 0;
    EXPECT_FALSE(ConfirmSelection(s, e, ch, 2, ""));
    EXPECT_EQ(Shown, 1);
    // An empty operation name leaves the brackets out of the caption.
    EXPECT_EQ(Caption, " Confirm Selection");
    EXPECT_EQ(View(File).SelStart, 0);
    EXPECT_EQ(Debug(), (std::vector<std::string>{"77", "88", ""}));
}

TEST_F(ConfirmWindow, TheCloseBoxIsCancel) {
    View(File).SelStart = 10;
    View(File).SelEnd = 10;
    // Closing the window with its close box, and no button, must count as Cancel and leave the
    // point selection at 10.
    SetFormHook([](QDialog* d, const std::string&) { d->close(); });
    int32_t s = 0, e = 0, ch = 0;
    EXPECT_FALSE(ConfirmSelection(s, e, ch, 2, "Echo"));
    EXPECT_EQ(View(File).SelEnd, 10);
}

TEST_F(ConfirmWindow, RightChannelOfAStereoFile) {
    FileRecordsReset();
    File = NewDoc(2, Ramp(500), Ramp(500));
    View(File).SelBothChannels = false;
    View(File).SelChannel = 2;
    Answer(0, true);
    int32_t s = 0, e = 0, ch = 0;
    EXPECT_TRUE(ConfirmSelection(s, e, ch, 2, "Fade"));
    // With only the right channel selected, ch reports channel 2, and the end of the range is that
    // channel's 500 samples.
    EXPECT_EQ(ch, 2);
    EXPECT_EQ(e, 500);
}

TEST_F(ConfirmWindow, ASettledQuestionAnnouncesTheNewSelection) {
    std::vector<FileEvent> heard;
    Subscription listen(FileEvents(), [&](const FileEvent& e) { heard.push_back(e); });
    View(File).SelStart = 5;
    View(File).SelEnd = 5;
    Answer(2, true);
    int32_t s = 0, e = 0, ch = 0;
    EXPECT_TRUE(ConfirmSelection(s, e, ch, 2, "Echo"));
    ASSERT_EQ(heard.size(), 1u) << "the view repaints it and notes it in its history";
    EXPECT_EQ(heard[0].FileNo, File);
    EXPECT_EQ(heard[0].What, FileChange::Selection);
    heard.clear();
    // The first answer turned the point into a range, so this call asks nothing and announces
    // nothing.
    EXPECT_TRUE(ConfirmSelection(s, e, ch, 2, "Echo"));   // a range now: no question
    EXPECT_TRUE(heard.empty());
}

} // namespace
