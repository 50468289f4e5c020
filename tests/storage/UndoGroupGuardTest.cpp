#include "platform/VbError.h"
#include "tests/storage/DocTestSupport.h"
#include <functional>
#include <new>

using namespace zv;

namespace {

class UndoGroupGuardTest : public zvtest::DocFixture {
protected:
    // A stereo file with one closed command ("Cut") in its history.
    FileMemoClass& Prepared() {
        FileMemoClass& d = Doc(NewDoc(2, Ramp(600), Ramp(600, 2000), 200));
        d.WaveDataDelete(1, 0, 50, "Cut", true);
        AfterCut[0] = Samples(d, 1);
        AfterCut[1] = Samples(d, 2);
        return d;
    }
    // Runs a command body under the guard, as the edit command frame does.
    static void Command(FileMemoClass& d, const std::function<void()>& body) {
        try {
            FileMemoClass::UndoGroupGuard group(d, "Echo");
            body();
        } catch (...) {
        }
    }
    std::vector<int16_t> AfterCut[2];
};

struct Ending {
    const char* how;
    bool edits;   // the command changed the document before it ended
    std::function<void(FileMemoClass&)> body;
};

// However a command ends, its edits are one undo group of their own, named for
// it, with the channels at one length; one Undo takes back that command alone.
TEST_F(UndoGroupGuardTest, EveryEndingClosesTheCommandsGroup) {
    // One left-channel delete leaves the channels unequal until the group closes.
    auto openEdit = [](FileMemoClass& d) { d.WaveDataDelete(100, 1, 30, "Echo", false); };
    const std::vector<Ending> endings = {
        {"closes it itself", true,
         [&](FileMemoClass& d) {
             openEdit(d);
             d.WaveDataDelete(300, 2, 10, "Echo", true);
         }},
        {"returns half way", true, [&](FileMemoClass& d) { openEdit(d); }},
        {"fails with a trapped error", true,
         [&](FileMemoClass& d) {
             openEdit(d);
             RaiseVbError(vbErrPathFileAccess);
         }},
        {"runs out of memory", true,
         [&](FileMemoClass& d) {
             openEdit(d);
             throw std::bad_alloc();
         }},
        {"a nested guard ends first", true,
         [&](FileMemoClass& d) {
             FileMemoClass::UndoGroupGuard inner(d, "Inner");
             openEdit(d);
         }},
        {"returns before any edit", false, [](FileMemoClass&) {}},
        {"fails before any edit", false, [](FileMemoClass&) { RaiseVbError(vbErrOutOfMemory); }},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.how);
        FileMemoClass& d = Prepared();
        Command(d, [&] { e.body(d); });
        const int32_t n = d.UndoCount();
        if (!e.edits) {
            EXPECT_EQ(n, 1);
            EXPECT_EQ(Menu.back().Caption, "Undo [Cut]");
            zv::FileRecordsReset();
            continue;
        }
        EXPECT_EQ(d.LengthL(), d.LengthR());
        const UndoInfo& newest = d.UndoSteps()[n];
        EXPECT_TRUE(newest.IsLastOperation);
        EXPECT_EQ(newest.UndoName, "Echo");
        EXPECT_EQ(Menu.back().Caption, "Undo [Echo]");
        d.Undo();
        EXPECT_EQ(Samples(d, 1), AfterCut[0]);
        EXPECT_EQ(Samples(d, 2), AfterCut[1]);
        EXPECT_EQ(Menu.back().Caption, "Undo [Cut]");
        // The next command starts a group of its own.
        Command(d, [&] { openEdit(d); });
        d.Undo();
        EXPECT_EQ(Samples(d, 1), AfterCut[0]);
        EXPECT_EQ(d.UndoCount(), 1);
        ExpectOwnership();
        zv::FileRecordsReset();
    }
}

// With undo switched off nothing is recorded, but a command that stopped half
// way still leaves the channels at one length.
TEST_F(UndoGroupGuardTest, UndoOffStillPadsTheChannels) {
    FileMemoClass& d = Prepared();
    UndoOptionON = false;
    Command(d, [&] {
        d.WaveDataDelete(100, 1, 30, "", false);
        RaiseVbError(vbErrPathFileAccess);
    });
    EXPECT_EQ(d.UndoCount(), 1);
    EXPECT_EQ(d.LengthL(), d.LengthR());
    EXPECT_EQ(d.WavWaveINos, 550);
    ExpectOwnership();
}

// A command may outlive its file's document: the file closed while the command
// ran, and its record perhaps made new for another file. The command's guard
// and batch then find no document of theirs and touch nothing; the new file's
// own open group stays open and unnamed.
TEST_F(UndoGroupGuardTest, AGuardOutlivesItsClosedFile) {
    for (const bool reused : {false, true}) {
        SCOPED_TRACE(reused ? "record made new for another file" : "file closed");
        const int32_t no = NewDoc(2, Ramp(600), Ramp(600, 2000), 200);
        int32_t again = 0;
        {
            FileMemoClass::ChangeBatch batch(Doc(no));
            FileMemoClass::UndoGroupGuard group(Doc(no), "Echo");
            Doc(no).WaveDataDelete(100, 1, 30, "Echo", false);
            FileRecords[no].FileMemo->StorageReset();
            FileRecords[no].FileMemo.reset();
            FileRecords[no].IsFree = true;
            if (reused) {
                again = NewDoc(2, Ramp(400), Ramp(400), 100);
                ASSERT_EQ(again, no);
                Doc(again).WaveDataDelete(10, 1, 5, "", false);
            }
        }
        if (reused) {
            FileMemoClass& d = Doc(again);
            ASSERT_EQ(d.UndoCount(), 1);
            EXPECT_FALSE(d.UndoSteps()[1].IsLastOperation);
            EXPECT_EQ(d.UndoSteps()[1].UndoName, "");
            EXPECT_EQ(d.LengthL(), 395);
            // Its own guard still closes its groups: the count of open guards was left alone.
            Command(d, [&] { d.WaveDataDelete(10, 2, 5, "", false); });
            EXPECT_EQ(d.UndoSteps()[d.UndoCount()].UndoName, "Echo");
        }
        zv::FileRecordsReset();
    }
}

} // namespace
