/*
 * Tests of the disk-space check. DiskSpacePending adds up the bytes that blocks not yet in a file
 * would need on disk. DiskSpaceCheck compares free space against that sum plus the bytes the
 * operation asks for; the free space comes from a fixed fake installed in SetUp and removed in
 * TearDown. When there is enough it goes on silently; otherwise it asks through the window hook in
 * Ui or, with no hook, through one scripted message box. The tick-state table and the megabyte
 * text are checked as plain functions of their inputs.
 */
#include "platform/Env.h"
#include "storage/DiskSpaceCheck.h"
#include "tests/storage/StoreTestSupport.h"

using namespace zv;

namespace {

// Every test reads its free space from Free.Bytes, because SetUp installs Free before the test
// body runs. TearDown removes the fake before the store fixture goes, so no later test sees it.
class DiskSpace : public zvtest::StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        SetFreeSpace(&Free);
    }
    void TearDown() override {
        SetFreeSpace(nullptr);
        StoreFixture::TearDown();
    }
    zvtest::FixedFreeSpace Free;
};

// Pending is counted at two bytes per sample and only for blocks with no file copy. The 100-sample
// original-file block gives 200, the 1000-sample silence 2000 and the 10-sample memory block 20.
// The written block and the block-file block add nothing, so the total is 200 + 2000 + 20 = 2220.
TEST_F(DiskSpace, PendingCountsMemoryOnlyOriginalAndSilenceBlocks) {
    std::string f = UserFile("o.raw", Le16(Ramp(100)));
    int32_t slot = OrgFileAdd(f, 1, 16);
    OrgBlock(slot, 100, 1);                   // 200
    BlockNew(1000, BlkSilence);               // 2000
    MemBlock(Ramp(10));                       // 20
    int32_t both = MemBlock(Ramp(30));
    BlockWriteToFile(both);                   // already in a file: 0
    BlockNew(40, BlkFile);                    // 0
    EXPECT_EQ(DiskSpacePending(), 2220);
}

// With nothing pending, 10 MB free against 5 MB asked passes at once: neither the window hook nor
// any message box runs.
TEST_F(DiskSpace, EnoughSpaceGoesOnWithoutAWindow) {
    Free.Bytes = 10 * 1048576;
    bool shown = false;
    Ui.DiskSpace = [&](DiskSpaceFigures&) { shown = true; };
    EXPECT_TRUE(DiskSpaceCheck(5242880));
    EXPECT_FALSE(shown);
    EXPECT_TRUE(Script.Shown.empty());
}

// Here 1000 pending plus 5000000 asked is exactly the 5001000 free, and equality does not pass
// silently. The window gets the pending bytes, the asked bytes and their sum, and it must set
// ButtonClicked to 1 for the check to return true.
TEST_F(DiskSpace, SpaceEqualToTheTotalOpensTheWindowWithItsFigures) {
    BlockNew(500, BlkSilence);   // pending 1000
    Free.Bytes = 5001000;
    DiskSpaceFigures seen;
    Ui.DiskSpace = [&](DiskSpaceFigures& f) {
        seen = f;
        f.ButtonClicked = 1;
    };
    EXPECT_TRUE(DiskSpaceCheck(5000000));
    EXPECT_EQ(seen.DiskSpaceNeeded1, 1000);
    EXPECT_EQ(seen.DiskSpaceNeeded2, 5000000);
    EXPECT_EQ(seen.DiskSpaceNeeded0, 5001000);
    EXPECT_EQ(seen.DiskSpaceAvailable, 5001000);
    EXPECT_EQ(seen.ButtonClicked, 0);   // the window starts at cancel
    Ui.DiskSpace = [](DiskSpaceFigures&) {};
    EXPECT_FALSE(DiskSpaceCheck(5000000));   // closed any other way: false
}

// One row of the tick-state table: the total, needed and free bytes in, and the caption, enabled
// flag, message and colour expected out.
struct StateCase {
    int64_t total, needed, free;
    const char* caption;
    bool enabled;
    const char* message;
    int32_t color;
};

// The rows walk free space down past both thresholds. Above the total it is enough. From the total
// down to just above the needed bytes, trying again is allowed but risky. At the needed bytes or
// below, the button is disabled.
TEST_F(DiskSpace, TickStates) {
    const StateCase cases[] = {
        {100, 50, 101, "Ok, Continue", true, "Free space is enough, try again now.", 65280},
        {100, 50, 100, "Try again", true, "Free space is not enough, trying now is risky.", 255},
        {100, 50, 51, "Try again", true, "Free space is not enough, trying now is risky.", 255},
        {100, 50, 50, "Can not continue", false, "Disk free space available is not sufficient for this operation.", 0},
        {100, 50, 0, "Can not continue", false, "Disk free space available is not sufficient for this operation.", 0},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.free);
        DiskSpaceTickState s = DiskSpaceStateFor(c.total, c.needed, c.free);
        EXPECT_EQ(s.TryAgainCaption, c.caption);
        EXPECT_EQ(s.TryAgainEnabled, c.enabled);
        EXPECT_EQ(s.Message, c.message);
        EXPECT_EQ(s.MessageColor, c.color);
    }
}

// Bytes are shown as megabytes of 1048576 with two decimals, so 1572864 gives 1.50. The 3 << 40
// case checks that a count beyond 32 bits comes through whole.
TEST_F(DiskSpace, MegabyteTexts) {
    EXPECT_EQ(DiskSpaceMbText(5242880), "5.00 mb");
    EXPECT_EQ(DiskSpaceMbText(0), "0.00 mb");
    EXPECT_EQ(DiskSpaceMbText(1572864), "1.50 mb");
    EXPECT_EQ(DiskSpaceMbText(int64_t(3) << 40), "3145728.00 mb");
}

// Without a window installed, one question asks with the same rule.
TEST_F(DiskSpace, HeadlessQuestion) {
    // A 500-sample silence gives 1000 pending. Asking 100 makes a total of 1100 against 600 free,
    // the risky state, so an OK answer goes on and Cancel does not.
    BlockNew(500, BlkSilence);
    Free.Bytes = 600;
    Script.MsgAnswers = {vbOK};
    EXPECT_TRUE(DiskSpaceCheck(100));   // need below free: "Try again" may go on
    Script.MsgAnswers = {vbCancel};
    EXPECT_FALSE(DiskSpaceCheck(100));
    Script.Clear();
    // Asking 1000 is more than the 600 free, so the question offers only an OK button and the
    // check fails whatever the answer.
    EXPECT_FALSE(DiskSpaceCheck(1000));   // need above free: only cancel
    ASSERT_EQ(Script.Shown.size(), 1u);
    EXPECT_EQ(Script.Shown[0].Buttons, vbOKOnly);
}

} // namespace
