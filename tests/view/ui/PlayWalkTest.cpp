// The editor with the real playback server on the simulated sound device: a
// selection dragged with the mouse and played with Space is heard exactly, a
// drag to the left on the time scale is heard reversed, and the hot keys mark
// a bookmark while the file plays.
#include "platform/Env.h"
#include "tests/support/RealServer.h"
#include "tests/support/SimCapture.h"
#include "tests/view/ui/EditorInputSupport.h"
#include <algorithm>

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
    DragAcross(&Pic(1), {{200, 40}, {600, 40}});
    const int32_t from = v.SelStart, to = v.SelEnd;
    ASSERT_EQ(from, SampleAtX(v, 24000, 200));
    ASSERT_EQ(to, SampleAtX(v, 24000, 600));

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
    No = Open(Sox("long.wav", 48000, 2, 16, {"synth", "4", "sine", "300", "sine", "470"}));   // 1 s of play
    Mother->SetPlayStatusText("");
    QTest::keyClick(Form.get(), '`');   // with no selection: the whole file
    ASSERT_EQ(PlayStatus(), "Playing");
    QTest::keyClick(Form.get(), '\\');
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        Clock().SleepMs(2);
    }
    QTest::keyClick(Form.get(), '\\');
    const BookmarkSet& set = Rec(No).Bookmarks;
    ASSERT_EQ(set.Count, 1) << "played to the end before the keys? " << PlayStatus();
    const BookmarkInfo& b = set.Items[1];
    EXPECT_EQ(b.PointKind, 2);
    EXPECT_LE(1, b.StartPos);
    EXPECT_LE(b.StartPos, b.EndPos);
    EXPECT_LE(b.EndPos, 192000);
    EXPECT_TRUE(set.Changed);
    ASSERT_TRUE(PlayedToTheEnd());
    QTest::keyClick(Form.get(), '\\');
    EXPECT_EQ(Script.Messages().back(),
              "These hot keys \\ _ - * [  ] (  ) = and backspace work only while playing\r\nfor bookmarking");
}
