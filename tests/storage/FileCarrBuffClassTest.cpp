/*
 * Tests of the file-backed sample buffer. It keeps samples 1..WaveINos in a file in the run folder
 * and reads and writes them through a window of BuffLength samples. FileName1() writes that window
 * out before returning the name. It deletes its run-folder file when destroyed unless FileRelease
 * let go of it first, and out-of-range puts and gets report through message boxes rather than
 * throwing. RecordedFileToBlocks and its split form turn such a file into block-file blocks that
 * point into it without copying, and the block store then deletes the file.
 */
#include "platform/Paths.h"
#include "platform/VbError.h"
#include "storage/FileCarrBuffClass.h"
#include "tests/storage/StoreTestSupport.h"

using namespace zv;
using zvtest::ReadBytes;

namespace {

class FileCarrier : public zvtest::StoreFixture {};

// A fresh buffer holds one zero sample, so its file starts as two zero bytes. The file is gone
// once the buffer is destroyed.
TEST_F(FileCarrier, NewBufferHasOneZeroSampleInTheRunFolder) {
    std::string name;
    {
        FileCarrBuffClass f;
        EXPECT_EQ(f.WaveINos, 1);
        EXPECT_EQ(f.BuffLength(), 500000);   // 10,000,000 / 20
        name = f.FileName1();
        EXPECT_TRUE(PathInside(name, RunDir));
        EXPECT_EQ(ReadBytes(name), std::string(2, '\0'));
    }
    EXPECT_FALSE(IsRegularFile(name));   // deleted with the buffer
}

// The window length follows the memory budget: 64 MB gives 3355440 samples. A tiny budget of 1000
// bytes falls to the floor of 262144, half of the 524288-sample block length seen in the
// recorded-file test below.
TEST_F(FileCarrier, WindowRuleHasHalfTheBlockMinimum) {
    MemoryBudget = 67108864;
    FileCarrBuffClass big;
    EXPECT_EQ(big.BuffLength(), 3355440);
    MemoryBudget = 1000;
    FileCarrBuffClass small;
    EXPECT_EQ(small.BuffLength(), 262144);
}

// With a window of 8, put[1..5] lands at positions 10..14; slot 0 of the vector is not written.
// WaveINos grows from 1 to 14 and the file to 28 bytes, and samples 10..14 start at byte 18 (2 ×
// 9).
TEST_F(FileCarrier, PutGrowsTheFileAndGetReadsBack) {
    FileCarrBuffClass f;
    f.BuffLength(8);
    std::vector<int16_t> put = {0, 1, 2, 3, 4, 5};
    f.BuffPut(10, put);
    EXPECT_EQ(f.WaveINos, 14);
    std::vector<int16_t> got(6, 0);
    f.BuffGet(10, got);
    EXPECT_EQ(got, put);
    std::string name = f.FileName1();   // flushes
    std::string bytes = ReadBytes(name);
    ASSERT_EQ(bytes.size(), 28u);
    EXPECT_EQ(bytes.substr(18), Le16({1, 2, 3, 4, 5}));
    // Reading 12 gives 3, and after writing position 1 the window must move back to read 13 as 4.
    EXPECT_EQ(f.WaveLR(12), 3);
    f.WaveLR(1, -7);
    EXPECT_EQ(f.WaveLR(1), -7);
    EXPECT_EQ(f.WaveLR(13), 4);
}

// With a window of 4, a put at position 0 and a put of five samples are each refused with one
// message naming the figures. Gets past the end leave the target vector as it was, and WaveLR
// gives 0; both give the short message.
TEST_F(FileCarrier, OutOfLimitMessages) {
    FileCarrBuffClass f;
    f.BuffLength(4);
    f.BuffPut(0, {0, 1});
    f.BuffPut(1, {0, 1, 2, 3, 4, 5});
    ASSERT_EQ(Script.Messages().size(), 2u);
    EXPECT_EQ(Script.Messages()[0], "Out of limit - Error\r\n 1 4 0");
    EXPECT_EQ(Script.Messages()[1], "Out of limit - Error\r\n 5 4 1");
    Script.Clear();
    std::vector<int16_t> g = {9, 9, 9};
    f.BuffGet(1, g);   // past the end
    EXPECT_EQ(g, (std::vector<int16_t>{9, 9, 9}));
    EXPECT_EQ(f.WaveLR(5), 0);
    EXPECT_EQ(Script.Messages(), (std::vector<std::string>{"Out of limit - Error", "Out of limit - Error"}));
    // A vector holding only slot 0 carries no samples, so the put neither writes nor reports
    // anything.
    f.BuffPut(1, {0});   // nothing to write, nothing said
    EXPECT_EQ(Script.Messages().size(), 2u);
}

// Position 0 lives outside the file. 42 written there reads back, but the file still holds only
// its first zero sample.
TEST_F(FileCarrier, SampleZeroNeverTouchesTheFile) {
    FileCarrBuffClass f;
    f.WaveLR(0, 42);
    EXPECT_EQ(f.WaveLR(0), 42);
    EXPECT_EQ(ReadBytes(f.FileName1()), std::string(2, '\0'));
}

// With a window of 3, the two puts give 1,2,3,1,2,3. Cutting to 5 keeps exactly 1,2,3,1,2, and
// growing with the zero flag appends zeros after the 9 just written. Growing to 12 without it
// still makes the file 24 bytes, and position 12 reads 0.
TEST_F(FileCarrier, ReDimSizeCutsExactlyAndGrowsWithOrWithoutZeros) {
    FileCarrBuffClass f;
    f.BuffLength(3);
    std::vector<int16_t> put = {0, 1, 2, 3};
    f.BuffPut(1, put);
    f.BuffPut(4, put);
    f.ReDimSize(5);
    EXPECT_EQ(f.WaveINos, 5);
    EXPECT_EQ(ReadBytes(f.FileName1()), Le16({1, 2, 3, 1, 2}));
    f.WaveLR(5, 9);   // the window was placed again: position 6 cannot come back
    f.ReDimSize(8, true);
    EXPECT_EQ(ReadBytes(f.FileName1()), Le16({1, 2, 3, 1, 9, 0, 0, 0}));
    f.ReDimSize(12);
    EXPECT_EQ(FileLength(f.FileName1()), 24);
    EXPECT_EQ(f.WaveLR(12), 0);
}

TEST_F(FileCarrier, AdoptingOrCopyingAFile) {
    // A file of 1000001 bytes adopted in place gives 500000 whole samples, and the odd byte is not
    // counted. The buffer keeps the given name, and because the file lies in the run folder it is
    // deleted with the buffer.
    std::string raw = zvtest::WriteBytes(RunDir + "/cap.raw", std::string(1000001, '\x01'));
    {
        FileCarrBuffClass f;
        f.FileNameUseItNotCopy = true;
        f.FileName1(raw);
        EXPECT_EQ(f.WaveINos, 500000);
        EXPECT_EQ(f.FileName1(), raw);
        EXPECT_EQ(f.WaveLR(500000), 0x0101);
    }
    EXPECT_FALSE(IsRegularFile(raw));   // adopted, so deleted with the buffer
    // A user file given without FileNameUseItNotCopy is copied. The buffer works under another
    // name, so writing a sample leaves the user's 5,6,7 untouched.
    std::string user = UserFile("user.raw", Le16({5, 6, 7}));
    {
        FileCarrBuffClass f;
        f.FileName1(user);
        EXPECT_EQ(f.WaveINos, 3);
        EXPECT_NE(f.FileName1(), user);
        f.WaveLR(1, 0);
    }
    EXPECT_EQ(ReadBytes(user), Le16({5, 6, 7}));
    // A user's file adopted in place is never deleted: it is not a run-folder file.
    {
        FileCarrBuffClass f;
        f.FileNameUseItNotCopy = true;
        f.FileName1(user);
    }
    EXPECT_TRUE(IsRegularFile(user));
    // Adopting a file that does not exist leaves an empty buffer with no name.
    FileCarrBuffClass missing;
    missing.FileNameUseItNotCopy = true;
    missing.FileName1(RunDir + "/none.raw");
    EXPECT_EQ(missing.WaveINos, 0);
    EXPECT_EQ(missing.FileName, "");
}

// FileRelease clears the name but keeps the length, so the destructor deletes nothing and the
// written 3 stays in the file on disk.
TEST_F(FileCarrier, ReleasedBufferHoldsNoNameAndDeletesNothing) {
    std::string name;
    {
        FileCarrBuffClass f;
        f.WaveLR(1, 3);
        f.FileRelease();
        EXPECT_EQ(f.FileName, "");
        EXPECT_EQ(f.WaveINos, 1);
        name = RunDir + "/tm1.tmp";
    }
    EXPECT_EQ(ReadBytes(name), Le16({3}));
}

// The 1200000 samples become three block-file blocks of at most 524288 samples: 524288, 524288 and
// 1200000 − 1048576 = 151424. FileOffset moves two bytes per sample (1, 1 + 2·524288, 1 +
// 4·524288). One file entry with a use count of 3 backs them, and they take no memory. The buffer
// drops its name, so the file now belongs to the store.
TEST_F(FileCarrier, RecordedFileBecomesBlockFileBlocksWithoutCopying) {
    FileCarrBuffClass f;
    f.ReDimSize(1200000);
    f.WaveLR(1048577, 77);
    std::string name = f.FileName1();
    BlockCarrBuffClass out;
    RecordedFileToBlocks(f, out);
    EXPECT_EQ(f.FileName, "");
    ASSERT_EQ(out.BlockCount(), 3);
    const int32_t offs[] = {1, 1048577, 2097153}, lens[] = {524288, 524288, 151424};
    for (int i = 0; i < 3; ++i) {
        const BlockInfo& b = Blocks[out.BlockList[i + 1]];
        EXPECT_EQ(b.Kind, BlkFile);
        EXPECT_EQ(b.FileOffset, offs[i]);
        EXPECT_EQ(b.Length, lens[i]);
        EXPECT_EQ(BlockFiles[b.FileIndex].FileName, name);
    }
    EXPECT_EQ(BlockFiles[Blocks[out.BlockList[1]].FileIndex].UseCount, 3);
    EXPECT_EQ(MemoryInUse, 0);
    EXPECT_EQ(out.WaveINos, 1200000);
    std::vector<int16_t> q(2, 0);
    out.QuickBuffGet(1048577, q);
    EXPECT_EQ(q[1], 77);
    out = BlockCarrBuffClass();   // the store deletes the file once no block uses it
    EXPECT_FALSE(IsRegularFile(name));
}

// Positions 0 and 401 split 1000 samples into 1..400 and 401..1000. The second part's block starts
// at byte 801 (2 × 400 + 1) and is renumbered from WavePos 1, and both parts share one file entry.
TEST_F(FileCarrier, SplitRecordingGivesOneBufferPerPart) {
    FileCarrBuffClass f;
    f.ReDimSize(1000, true);
    f.WaveLR(401, 5);
    std::vector<BlockCarrBuffClass> parts;
    RecordedFileToBlocksSplit(f, parts, 1, {0, 401});
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].WaveINos, 400);
    EXPECT_EQ(parts[1].WaveINos, 600);
    const BlockInfo& b = Blocks[parts[1].BlockList[1]];
    EXPECT_EQ(b.FileOffset, 801);
    EXPECT_EQ(b.WavePos, 1);
    EXPECT_EQ(parts[1].WaveLR(1), 5);
    EXPECT_EQ(Blocks[parts[0].BlockList[1]].FileIndex, b.FileIndex);
}

// A count of n takes n + 1 positions and gives n + 1 parts. A position lower than the one before
// (40 after 50) gives an empty part instead of going back, and one past the end (200) gives an
// empty last part. The parts still cover 49 + 51 = 100 samples. A count of 2 given only two
// positions throws.
TEST_F(FileCarrier, SplitPositionsNotIncreasingGiveEmptyParts) {
    FileCarrBuffClass f;
    f.ReDimSize(100, true);
    std::vector<BlockCarrBuffClass> parts;
    RecordedFileToBlocksSplit(f, parts, 3, {0, 50, 40, 200});
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0].WaveINos, 49);
    EXPECT_EQ(parts[1].WaveINos, 0);
    EXPECT_EQ(parts[2].WaveINos, 51);
    EXPECT_EQ(parts[3].WaveINos, 0);
    EXPECT_THROW(RecordedFileToBlocksSplit(f, parts, 2, {0, 5}), VbError);
}

} // namespace
