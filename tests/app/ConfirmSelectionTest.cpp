/*
 * Checks ConfirmSelection, which takes the current document's view selection and returns start,
 * end and channel through its three reference arguments for an operation that needs a point (mode
 * 1), a range (2), either (3) or no particular kind (0). It writes the outcome under the "Debug"
 * settings section. When the selection does not suit the mode, it asks through the Ui.SelConf
 * callback. The fixture reads back the three Debug keys and builds documents of 1000 ramp samples,
 * so clamping and channel choice can be traced with exact numbers.
 */
#include "app/ConfirmSelection.h"
#include "app/Settings.h"
#include "tests/storage/DocTestSupport.h"

using namespace zv;

namespace {

class Confirm : public zvtest::DocFixture {
protected:
    // "-" marks a key that was never written.
    std::vector<std::string> Debug() const {
        return {ReadSetting("Debug", "SelStart", "-"), ReadSetting("Debug", "SelEnd", "-"),
                ReadSetting("Debug", "Operation", "-")};
    }
    // Each file is 1000 samples long, so any end past 1000 gets clamped; the second channel's ramp
    // is given only when there are two channels.
    int32_t File(int32_t channels = 1) { return NewDoc(channels, Ramp(1000), channels == 2 ? Ramp(1000) : std::vector<int16_t>{}); }
};

TEST_F(Confirm, NoFileOrNoAudioRefusesAndWritesNothing) {
    // With no file open, the call fails and all three outputs are zeroed.
    int32_t s = 5, e = 6, c = 7;
    EXPECT_FALSE(ConfirmSelection(s, e, c, 2, "Cut"));
    EXPECT_EQ((std::vector<int32_t>{s, e, c}), (std::vector<int32_t>{0, 0, 0}));
    int32_t f = File();
    // StorageReset leaves the file without audio, so even a set selection is refused.
    Doc(f).StorageReset();
    View(f).SelStart = 1;
    View(f).SelEnd = 10;
    s = 5;
    EXPECT_FALSE(ConfirmSelection(s, e, c, 2, "Cut"));
    EXPECT_EQ((std::vector<int32_t>{s, e, c}), (std::vector<int32_t>{0, 0, 0}));
    // A refusal writes nothing to the Debug keys.
    EXPECT_EQ(Debug(), (std::vector<std::string>{"-", "-", "-"}));
}

// The cases that need no window.
struct QuietCase {
    // The mode passed, the view's selection, then the expected result and outputs.
    int32_t mode, selStart, selEnd;
    bool result;
    int32_t wantStart, wantEnd;
};

TEST_F(Confirm, MatchingSelectionsPassWithoutAWindow) {
    // Mode 0 with nothing selected fails, leaving the outputs at their -1 and -2 while Debug still
    // records them; 900..5000 ends at the file's 1000; 300..200 is swapped.
    const QuietCase cases[] = {
        {2, 100, 200, true, 100, 200},   // a range where a range is needed
        {1, 300, 300, true, 300, 300},   // a point where a point is needed
        {3, 40, 40, true, 40, 40},       // either, a point
        {3, 40, 90, true, 40, 90},       // either, a range
        {0, 0, 0, false, -1, -2},        // no particular kind, nothing selected
        {0, 70, 70, true, 70, 70},
        {0, 70, 80, true, 70, 80},
        {2, 900, 5000, true, 900, 1000}, // kept inside the file
        {2, 300, 200, true, 200, 300},   // start before end
    };
    int asked = 0;
    // Counts calls, proving no case here opens a window.
    Ui.SelConf = [&](const SelConfRequest&) {
        ++asked;
        return SelConfAnswer{};
    };
    int32_t f = File();
    for (const QuietCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + ": " + std::to_string(c.selStart) + ".." + std::to_string(c.selEnd));
        View(f).SelStart = c.selStart;
        View(f).SelEnd = c.selEnd;
        int32_t s = -1, e = -2, ch = -3;
        EXPECT_EQ(ConfirmSelection(s, e, ch, c.mode, "Op"), c.result);
        EXPECT_EQ(s, c.wantStart);
        EXPECT_EQ(e, c.wantEnd);
        // A one-channel file always gives channel 1.
        EXPECT_EQ(ch, 1);
        EXPECT_EQ(Debug(), (std::vector<std::string>{std::to_string(c.wantStart), std::to_string(c.wantEnd), "Op"}));
    }
    EXPECT_EQ(asked, 0);
}

TEST_F(Confirm, ChannelFollowsTheViewsChannelChoice) {
    // On stereo, a selection of both channels gives 0; otherwise SelChannel 2 gives 2, and 1 or 0
    // give 1; on mono, 1 always.
    struct Case {
        int32_t channels;
        bool both;
        int16_t selChannel;
        int32_t want;
    } cases[] = {{2, true, 2, 0}, {2, false, 2, 2}, {2, false, 1, 1}, {2, false, 0, 1}, {1, false, 2, 1}};
    for (const Case& c : cases) {
        // Clears earlier files so each case's new file is the one the view refers to.
        FileRecordsReset();
        int32_t f = File(c.channels);
        View(f).SelStart = 10;
        View(f).SelEnd = 20;
        View(f).SelBothChannels = c.both;
        View(f).SelChannel = c.selChannel;
        int32_t s = 0, e = 0, ch = -1;
        EXPECT_TRUE(ConfirmSelection(s, e, ch, 2, "Echo"));
        EXPECT_EQ(ch, c.want);
    }
}

// Mode 2 with a point needs a question; with no SelConf set, it is cancelled.
TEST_F(Confirm, WithoutAWindowAQuestionIsCancelled) {
    int32_t f = File();
    View(f).SelStart = 50;
    View(f).SelEnd = 50;
    int32_t s = 11, e = 12, ch = 0;
    EXPECT_FALSE(ConfirmSelection(s, e, ch, 2, "Reverse"));
    EXPECT_EQ(View(f).SelStart, 50);
    // Debug is written even on cancel, with the outputs as they came in, 11 and 12.
    EXPECT_EQ(Debug(), (std::vector<std::string>{"11", "12", "Reverse"}));
}

TEST_F(Confirm, AnAnswerThatChoosesNothingGivesNoSelection) {
    int32_t f = File();
    // OK is clicked, yet the answer picks no selection, so the call still fails.
    Ui.SelConf = [](const SelConfRequest& r) {
        SelConfAnswer a;
        a.OkClicked = true;   // OK with every option of the frame cleared
        return a;
    };
    int32_t s = 0, e = 0, ch = 0;
    EXPECT_FALSE(ConfirmSelection(s, e, ch, 1, "Insert"));
    // A failed answer leaves the view's selection as it was.
    EXPECT_EQ(View(f).SelStart, 0);
}

} // namespace
