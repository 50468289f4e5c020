// A bookmark played from its editor with the real playback server on the
// simulated sound device: forwards the device plays exactly the bookmark's
// frames, reversed the same frames backwards.
#include "platform/Env.h"
#include "tests/bookmarks/ui/BookmarkTestSupport.h"
#include "tests/support/RealServer.h"
#include "tests/support/SimCapture.h"

using namespace zv;
using namespace zvtest;

namespace {

// Each test opens a 48000 Hz stereo file and starts the real server; the simulated capture device,
// set up once for the whole suite at speed=4, records what is played.
class BookmarkPlay : public BookmarkWindows {
protected:
    static void SetUpTestSuite() { Capture = UseSimCapture("speed=4"); }
    void SetUp() override {
        BookmarkWindows::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(StartRealServer());
        No = Open(Sox("walk.wav", 48000, 2, 16, TwoToneWalk()));
    }
    void TearDown() override {
        // The sound driver is reset only when a player object exists.
        if (PlayObj) InitSoundDriver(0);
        BookmarkWindows::TearDown();
    }
    bool PlayedToTheEnd() { return zvtest::PlayedToTheEnd(*Mother); }
    static inline std::string Capture;
    int32_t No = 0;
};

} // namespace

TEST_F(BookmarkPlay, ForwardAndReversedTheDevicePlaysTheBookmarksFrames) {
    Put(Set(No), {Mark("F1", 6000, 15000)});
    Set(No).CurrentItem = 1;
    bool forward = false, reversed = false;
    Answer<BokMrkEdtFrm>([&](BokMrkEdtFrm& f) {
        Mother->SetPlayStatusText("");
        // The captured frame count is recorded before each play, so that only frames captured
        // after it are compared with the bookmark's frames 6000 to 15000.
        int64_t mark = CapturedFrameCount(Capture);
        Click(f.PlayBtn[0]);
        EXPECT_EQ(Mother->PlayStatusText(), "Playing");
        // If the play does not reach its end, the answer returns early with the flag still false,
        // and the expectations after the click fail.
        if (!PlayedToTheEnd()) return;
        forward = HeardFrames(CapturedSince(Capture, mark), DocFrames(*Rec(No).FileMemo, 6000, 15000, false));
        Mother->SetPlayStatusText("");
        mark = CapturedFrameCount(Capture);
        Click(f.PlayBtn[1]);
        if (!PlayedToTheEnd()) return;
        reversed = HeardFrames(CapturedSince(Capture, mark), DocFrames(*Rec(No).FileMemo, 6000, 15000, true));
        Click(f.CancelBtn);
    });
    // Toolbar button 3 opens the bookmark editor, which the queued answer above then drives.
    Form->BmToolBtnPic_Click(3);
    EXPECT_TRUE(forward) << "every frame of the bookmark, in order";
    EXPECT_TRUE(reversed) << "the same frames backwards";
    EXPECT_EQ(Set(No).Items[1].Name, "F1") << "Cancel stores nothing";
}
