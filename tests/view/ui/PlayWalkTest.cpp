// The editor with the real playback server on the simulated sound device: a
// selection dragged with the mouse and played with Space is heard exactly, a
// drag to the left on the time scale is heard reversed, and the hot keys mark
// a bookmark while the file plays; the cursor costs one server call a tick,
// and a server that dies is noticed at once and replaced by the next play.
#include "platform/Env.h"
#include "tests/support/RealServer.h"
#include "tests/support/SimCapture.h"
#include "tests/view/ui/EditorInputSupport.h"
#include "mainwin/CommandTable.h"
#include <algorithm>
#include <csignal>

using namespace zv;
using namespace zvtest;

namespace {

class PlayWalk : public EditorInput {
protected:
    static void SetUpTestSuite() { Capture = UseSimCapture("speed=4"); }
    void SetUp() override {
        EditorInput::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(StartRealServer());
        No = Open(Sox("walk.wav", 48000, 2, 16, TwoToneWalk()));
    }
    void TearDown() override {
        if (PlayObj) InitSoundDriver(0);
        EditorInput::TearDown();
    }
    std::string PlayStatus() const { return Mother->PlayStatusText(); }
    bool PlayedToTheEnd() { return zvtest::PlayedToTheEnd(*Mother); }
    QPointF OnScale(int32_t sample) const {
        const QPoint inside = Form->ScalePic->contentsRect().topLeft();
        return {XOf(View(No), sample) + inside.x(), 6.0 + inside.y()};
    }
    static inline std::string Capture;
    int32_t No = 0;
};

} // namespace

TEST_F(PlayWalk, WhatIsSelectedIsWhatIsHeard) {
    const ViewInfo& v = View(No);
    const zv::ViewState& vs = Look(No);
    DragAcross(&Pic(1), {{200, 40}, {600, 40}});
    const int32_t from = v.SelStart, to = v.SelEnd;
    ASSERT_EQ(from, SampleAtX(v, vs, 24000, 200));
    ASSERT_EQ(to, SampleAtX(v, vs, 24000, 600));

    int64_t mark = CapturedFrameCount(Capture);
    QTest::keyClick(Form.get(), Qt::Key_Space);
    EXPECT_EQ(PlayStatus(), "Playing");
    ASSERT_TRUE(PlayedToTheEnd());
    EXPECT_TRUE(HeardFrames(CapturedSince(Capture, mark), DocFrames(*Rec(No).FileMemo, from, to, false)))
        << "the selection, every frame";

    // A drag to the left on the time scale plays its range reversed.
    Mother->SetPlayStatusText("");
    mark = CapturedFrameCount(Capture);
    DragAcross(Form->ScalePic, {OnScale(20000), OnScale(9000)});
    EXPECT_EQ(std::make_pair(v.PlayFrom, v.PlayTo), std::make_pair(9000, 20000));
    ASSERT_TRUE(PlayedToTheEnd());
    EXPECT_TRUE(HeardFrames(CapturedSince(Capture, mark), DocFrames(*Rec(No).FileMemo, 9000, 20000, true)))
        << "reversed, from the press";
    EXPECT_EQ(PlayDirection, -1);
}

TEST_F(PlayWalk, AHotKeyMarksABookmarkWhileThePlayGoesOn) {
    No = Open(Sox("long.wav", 48000, 2, 16, {"synth", "60", "sine", "300", "sine", "470"}));   // 15 s of play
    Mother->SetPlayStatusText("");
    QTest::keyClick(Form.get(), '`');   // with no selection: the whole file
    ASSERT_EQ(PlayStatus(), "Playing");
    QTest::keyClick(Form.get(), '\\');
    // The range closes once the play has moved on.
    const std::string opened = Mother->PlayPositionText();
    EXPECT_TRUE(WaitUntil([&] {
        QApplication::processEvents();
        return Mother->PlayPositionText() != opened;
    }));
    QTest::keyClick(Form.get(), '\\');
    const BookmarkSet& set = Rec(No).Bookmarks;
    ASSERT_EQ(set.Count, 1) << "played to the end before the keys? " << PlayStatus();
    const BookmarkInfo& b = set.Items[1];
    EXPECT_EQ(b.PointKind, PointKind::Range);
    EXPECT_LE(1, b.StartPos);
    EXPECT_LE(b.StartPos, b.EndPos);
    EXPECT_LE(b.EndPos, 48000 * 60);
    EXPECT_TRUE(set.Changed);
    QTest::keyClick(Form.get(), Qt::Key_Space);   // stops
    ASSERT_EQ(PlayObj->Dll->PlayRunningDx7State(), 0) << "stopped";
    QTest::keyClick(Form.get(), '\\');
    EXPECT_EQ(Script.Messages().back(),
              "These hot keys \\ _ - * [  ] (  ) = and backspace work only while playing\r\nfor bookmarking");
}

// The play cursor's road: a dragged selection played with Space; each 40 ms
// tick asks the server once for its state, position and loop flag, and the
// cursor and the play time follow through the dispatcher's announcements.
TEST_F(PlayWalk, EachCursorTickIsOneServerCall) {
    No = Open(Sox("long.wav", 48000, 2, 16, {"synth", "60", "sine", "300", "sine", "470"}));   // 15 s of play
    std::vector<FileEvent> told;
    Subscription listening(FileEvents(), [&](const FileEvent& e) {
        if (e.What == FileChange::SelectionChanged || e.What == FileChange::ViewChanged) told.push_back(e);
    });
    DragAcross(&Pic(1), {{20, 40}, {980, 40}});
    ASSERT_FALSE(told.empty()) << "the mouse selection is announced";
    EXPECT_EQ(told.back().What, FileChange::SelectionChanged);
    EXPECT_EQ(std::make_pair(told.back().From, told.back().To), std::make_pair(View(No).SelStart, View(No).SelEnd));
    EXPECT_TRUE(std::none_of(told.begin(), told.end(), [](const FileEvent& e) { return e.What == FileChange::ViewChanged; }))
        << "the view did not move";
    EXPECT_GT(View(No).SelEnd, View(No).SelStart);
    QTest::keyClick(Form.get(), Qt::Key_Space);
    ASSERT_EQ(PlayStatus(), "Playing");
    ASSERT_TRUE(Mother->PlayPosTimerRunning());
    auto* proxy = dynamic_cast<PlayDllProxy*>(PlayObj->Dll.get());
    ASSERT_NE(proxy, nullptr);
    const int64_t before = proxy->CallsMade();
    std::vector<int> xs;
    // Ticks until the cursor has moved on, however slowly the sound comes.
    WaitUntil([&] {
        Mother->PlayPosTimer_Timer();
        xs.push_back(Form->PlayPosShp[1]->x());
        return xs.back() > xs.front();
    });
    const int64_t ticks = static_cast<int64_t>(xs.size());
    EXPECT_EQ(proxy->CallsMade() - before, ticks) << "one call per tick";
    EXPECT_GT(xs.back(), xs.front()) << "the cursor moved";
    EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end()));
    EXPECT_NE(Mother->PlayPositionText(), "");
    QTest::keyClick(Form.get(), Qt::Key_Space);   // stops
}

// A server killed while it plays: the windows see it at once (stopped, no
// cursor, no play time), and the next play starts a new server, saying so once.
TEST_F(PlayWalk, AServerKilledWhilePlayingIsSeenAtOnceAndTheNextPlayStartsAnother) {
    No = Open(Sox("long.wav", 48000, 2, 16, {"synth", "4", "sine", "300", "sine", "470"}));
    QTest::keyClick(Form.get(), '`');
    ASSERT_EQ(PlayStatus(), "Playing");
    Mother->PlayPosTimer_Timer();
    const pid_t first = PlayObj->ServerPid();
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    WaitUntil([&] {
        QApplication::processEvents();
        return PlayStatus() == "Stopped";
    });
    EXPECT_EQ(PlayStatus(), "Stopped");
    EXPECT_FALSE(Mother->PlayPosTimerRunning());
    EXPECT_EQ(Mother->PlayPositionText(), "");
    EXPECT_EQ(Form->PlayPosShp[1]->x(), -2) << "no cursor";
    EXPECT_FALSE(Commands().Enabled("Play Pause"));
    EXPECT_TRUE(Script.Messages().empty()) << "nothing modal while the user may be away";

    QTest::keyClick(Form.get(), Qt::Key_Space);
    EXPECT_EQ(PlayStatus(), "Playing");
    EXPECT_NE(PlayObj->ServerPid(), first);
    ASSERT_EQ(Script.Messages().size(), 1u);
    EXPECT_EQ(Script.Messages()[0], "The playback server had ended unexpectedly, so sound was restarted.");
    QTest::keyClick(Form.get(), Qt::Key_Space);   // stops
    QTest::keyClick(Form.get(), Qt::Key_Space);   // plays again, without a word
    EXPECT_EQ(PlayStatus(), "Playing");
    EXPECT_EQ(Script.Messages().size(), 1u);
    QTest::keyClick(Form.get(), Qt::Key_Space);
}
