// A command's edits, all of them or none: a write that fails anywhere in a
// run of edits leaves the document, its undo history and its bookmarks as they
// were, with undo on or off, and leaves no block or block file behind; a run
// that ends well frees what it took out of the document.
#include "platform/VbError.h"
#include "storage/FileMemoClass.h"
#include "tests/storage/DocTestSupport.h"
#include <optional>

using namespace zv;
using namespace zvtest;

namespace {

class Checkpoints : public DocFixture {
protected:
    void SetUp() override {
        DocFixture::SetUp();
        SetWriteFaults(&Faults);
    }
    void TearDown() override {
        SetWriteFaults(nullptr);
        A.reset();
        B.reset();
        DocFixture::TearDown();
    }

    // A stereo document of 1000 samples in memory blocks of 100, one edit
    // ("Before") already in its history, and a floating bookmark.
    int32_t MadeDoc() {
        A.reset();
        B.reset();
        FileRecordsReset();   // the last trial's documents go, and their files
        BlockStoreReset();
        MemoryBudget = Budget;
        const int32_t n = NewDoc(2, Ramp(1000, 1), Ramp(1000, -2000), 100);
        Original[0] = Samples(Doc(n), 1);
        Original[1] = Samples(Doc(n), 2);
        BookmarkSet& marks = FileRecords[n].Bookmarks;
        marks.Items.push_back({.Name = "float", .StartPos = 600, .EndPos = 700, .PosMode = 1});
        marks.Count = 1;
        Doc(n).WaveDataDelete(1, 0, 10, "Before", true);
        return n;
    }
    // A command of several edits on both channels and one: a replace, a
    // delete (moving the bookmark), a format change and an insert into the
    // left channel that closes the group and pads the right one.
    static void Squeeze(FileMemoClass& d, const BlockCarrBuffClass& a, const BlockCarrBuffClass& b) {
        d.WaveDataReplace(101, 0, a, b, "Squeeze");
        d.WaveDataDelete(301, 0, 50, "Squeeze");
        d.WaveDataChangeFmt(0, 8, 0, "Squeeze");
        d.WaveDataInsert(1, 1, a, b, "Squeeze", true);
    }

    // The run folder holds only files that blocks use.
    void ExpectNoLitter() const {
        for (const std::string& name : FilesIn(RunDir)) {
            bool used = false;
            for (int32_t f = 1; f <= BlockFilesCount(); ++f)
                used = used || (BlockFiles[f].UseCount > 0 && BlockFiles[f].FileName == RunDir + "/" + name);
            EXPECT_TRUE(used) << name << " is left behind";
        }
    }

    FailingWrites Faults;
    std::vector<int16_t> Original[2];
    // What the command puts in, made before it: blocks of 50 in memory, which
    // fill the memory budget: each block the command makes spills older ones.
    std::optional<BlockCarrBuffClass> A, B;
    void MakeClips() {
        A.emplace(Carrier(Ramp(250, 5000), 50));
        B.emplace(Carrier(Ramp(250, -5000), 50));
        MemoryBudget = static_cast<int32_t>(MemoryInUse);
    }
};

// A write failing at each point of the command in turn: each time the
// document is as it was, its one older edit is still the one Undo takes back,
// and nothing of the failed command is left, with undo on and with it off.
TEST_F(Checkpoints, AWriteFailingAnywhereLeavesTheDocumentAsItWas) {
    for (bool undoOn : {true, false}) {
        SCOPED_TRACE(undoOn ? "undo on" : "undo off");
        UndoOptionON = undoOn;
        const int32_t clean = MadeDoc();
        MakeClips();
        Faults.FailAt(0);
        const int64_t first = Faults.Seen;
        {
            FileMemoClass::Checkpoint check(Doc(clean));
            Squeeze(Doc(clean), *A, *B);
        }
        const int64_t writes = Faults.Seen - first;
        ASSERT_GE(writes, 8) << "the command writes at many points";
        ExpectOwnership({&*A, &*B});
        for (int64_t k = 1; k <= writes; ++k) {
            SCOPED_TRACE("write " + std::to_string(k) + " of " + std::to_string(writes) + " fails");
            const int32_t n = MadeDoc();
            MakeClips();
            const std::string before = DocumentPicture(n);
            Faults.FailAt(k);
            bool failed = false;
            {
                FileMemoClass::Checkpoint check(Doc(n));
                try {
                    Squeeze(Doc(n), *A, *B);
                } catch (const VbError& e) {
                    failed = true;
                    EXPECT_EQ(e.Description, "Disk full: " + Faults.FirstFailed);
                    check.Restore();
                }
            }
            Faults.FailAt(0);
            ASSERT_TRUE(failed);
            EXPECT_EQ(DocumentPicture(n), before);
            ExpectOwnership({&*A, &*B});
            ExpectNoLitter();
            if (undoOn) {
                Doc(n).Undo();
                EXPECT_EQ(Samples(Doc(n), 1), Original[0]);
                EXPECT_EQ(Samples(Doc(n), 2), Original[1]);
                EXPECT_EQ(Doc(n).UndoMenu().Caption, "Undo [Nothing]");
            }
        }
    }
}

// A run that ends well keeps its edits and frees, at its end, the blocks it
// took out of the document (with undo off nothing else holds them).
TEST_F(Checkpoints, ARunThatEndsWellKeepsItsEditsAndFreesWhatItTookOut) {
    for (bool undoOn : {true, false}) {
        UndoOptionON = undoOn;
        const int32_t n = MadeDoc(), m = NewDoc(2, Ramp(1000, 1), Ramp(1000, -2000), 100);
        Doc(m).WaveDataDelete(1, 0, 10, "Before", true);
        MakeClips();
        {
            FileMemoClass::Checkpoint check(Doc(n));
            Squeeze(Doc(n), *A, *B);
        }
        Squeeze(Doc(m), *A, *B);   // the same edits with no checkpoint
        EXPECT_EQ(Samples(Doc(n), 1), Samples(Doc(m), 1));
        EXPECT_EQ(Samples(Doc(n), 2), Samples(Doc(m), 2));
        EXPECT_EQ(Doc(n).UndoCount(), Doc(m).UndoCount());
        ExpectOwnership({&*A, &*B});
    }
}

// Undo data the user releases while a command runs (the disk-space window's
// button) stays released when the command fails; the document comes back.
TEST_F(Checkpoints, UndoDataReleasedMeanwhileStaysReleased) {
    const int32_t n = MadeDoc();
    const std::vector<int16_t> l = Samples(Doc(n), 1), r = Samples(Doc(n), 2);
    {
        FileMemoClass::Checkpoint check(Doc(n));
        Doc(n).WaveDataDelete(1, 0, 500, "Gone", false);
        Doc(n).UndoInfoReset();
        Doc(n).WaveDataDelete(1, 1, 100, "Gone", true);
        check.Restore();
    }
    EXPECT_EQ(Samples(Doc(n), 1), l);
    EXPECT_EQ(Samples(Doc(n), 2), r);
    EXPECT_EQ(Doc(n).UndoCount(), 0);
    EXPECT_EQ(Doc(n).UndoMenu().Caption, "Undo [Nothing]");
    ExpectOwnership();
}

} // namespace
