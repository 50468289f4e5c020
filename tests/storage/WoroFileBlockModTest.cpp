/*
 * Exercises the block store. The Blocks table holds sample blocks of six kinds: memory, block
 * file, memory plus file, original file read in place, silence and free. Spill files are tracked
 * in BlockFiles inside the run folder, and user or intermediate originals in OrgFiles, each with a
 * use count. MemoryInUse counts two bytes per sample of every memory-backed block and is held
 * against MemoryBudget by spilling the least recently used blocks. Tests build blocks directly
 * with OrgBlock and MemBlock, which set kind, file slot, 1-based byte offset and wave position.
 * They then check copies, splits, loads, batched sample reads, files held while read, originals
 * moved off their names, purges and the server policy.
 */
#include "app/ProgressSeam.h"
#include "platform/HeldFile.h"
#include "platform/Paths.h"
#include "platform/VbError.h"
#include "storage/BlockCarrBuffClass.h"
#include "storage/StoreFileIO.h"
#include "tests/storage/StoreTestSupport.h"
#include <cstdio>
#include <unistd.h>

using namespace zv;
using zvtest::ReadBytes;

namespace {

class BlockStore : public zvtest::StoreFixture {};

// ---- creation ------------------------------------------------------------------

struct NewCase {
    BlockKind kind;
    BlockKind wantKind;
    int64_t wantMemory;
    int32_t wantBlockFiles;
    const char* message;
};

TEST_F(BlockStore, BlockNewMakesEachKindOrRefusesIt) {
    // Free and mixed kinds are refused with a message. Even then the call returns slot 1, left as
    // a free block.
    const NewCase cases[] = {
        {BlkMemory, BlkMemory, 200, 0, nullptr},
        {BlkFile, BlkFile, 0, 1, nullptr},
        {BlkSilence, BlkSilence, 0, 0, nullptr},
        {BlkFree, BlkFree, 0, 0, "Error - can not make free block"},
        {BlkMemAndFile, BlkFree, 0, 0, "Error - Can not create buffer block in both (memory and file) or in Orgfile"},
        {BlkOrgFile, BlkFree, 0, 0, "Error - Can not create buffer block in both (memory and file) or in Orgfile"},
    };
    for (const NewCase& c : cases) {
        SCOPED_TRACE(static_cast<int32_t>(c.kind));
        BlockStoreReset();
        Script.Clear();
        int32_t b = BlockNew(100, c.kind);
        EXPECT_EQ(b, 1);
        EXPECT_EQ(Blocks[b].Kind, c.wantKind);
        // A new block has wave position 0, so callers set the position themselves.
        EXPECT_EQ(Blocks[b].WavePos, 0);
        EXPECT_EQ(MemoryInUse, c.wantMemory);
        EXPECT_EQ(BlockFilesCount(), c.wantBlockFiles);
        if (c.message) {
            ASSERT_EQ(Script.Messages().size(), 1u);
            EXPECT_EQ(Script.Messages()[0], c.message);
        } else {
            EXPECT_TRUE(Script.Messages().empty());
            EXPECT_EQ(Read(b), std::vector<int16_t>(100, 0));
        }
        if (c.kind == BlkFile) {
            // Block file offsets are 1-based bytes. The file holds 200 zero bytes for the 100
            // samples.
            EXPECT_EQ(Blocks[b].FileOffset, 1);
            EXPECT_EQ(BlockFiles[1].UseCount, 1);
            EXPECT_EQ(ReadBytes(BlockFiles[1].FileName), std::string(200, '\0'));
            EXPECT_TRUE(PathInside(BlockFiles[1].FileName, RunDir));
        }
    }
}

TEST_F(BlockStore, FreeSlotsAreTakenAgainLowestFirst) {
    int32_t a = BlockNew(10, BlkSilence), b = BlockNew(10, BlkSilence), c = BlockNew(10, BlkSilence);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(c, 3);
    // With a and b freed while c stays, the next three blocks get 1, 2 and then 4.
    BlockFree(a);
    BlockFree(b);
    EXPECT_EQ(BlockNew(5, BlkSilence), 1);
    EXPECT_EQ(BlockNew(5, BlkSilence), 2);
    EXPECT_EQ(BlockNew(5, BlkSilence), 4);
}

// ---- copies -----------------------------------------------------------------------

TEST_F(BlockStore, DuplicateSharesFilesAndCopiesMemory) {
    std::string org = UserFile("mono16.raw", Le16(Ramp(100)));
    int32_t slot = OrgFileAdd(org, 1, 16);
    struct Case {
        const char* name;
        int32_t block;
        BlockKind wantKind;
    };
    int32_t mem = MemBlock(Ramp(100));
    int32_t both = MemBlock(Ramp(100));
    // Writing a memory block out keeps its samples, so it becomes memory plus file.
    BlockWriteToFile(both);
    int32_t file = MemBlock(Ramp(100));
    BlockWriteToFile(file);
    // Spilling after the write drops the memory copy and leaves a block file only.
    BlockSpillToFile(file);
    int32_t orgb = OrgBlock(slot, 100, 1);
    int32_t sil = BlockNew(100, BlkSilence);
    const Case cases[] = {{"memory", mem, BlkMemory},   {"memory+file", both, BlkMemAndFile}, {"file", file, BlkFile},
                          {"original", orgb, BlkOrgFile}, {"silence", sil, BlkSilence}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int64_t mem0 = MemoryInUse;
        // Only kinds that use a block file have a use count to compare.
        int32_t fileUse0 = Blocks[c.block].Kind == BlkFile || Blocks[c.block].Kind == BlkMemAndFile
                               ? BlockFiles[Blocks[c.block].FileIndex].UseCount : 0;
        int32_t orgUse0 = OrgFiles[slot].UseCount;
        int32_t d = BlockDuplicate(c.block);
        EXPECT_EQ(Blocks[d].Kind, c.wantKind);
        EXPECT_EQ(Read(d), Read(c.block));
        bool inMemory = c.wantKind == BlkMemory || c.wantKind == BlkMemAndFile;
        // Only copies held in memory add bytes. File copies share the file and raise its use count
        // by one, and original copies raise the original's use count.
        EXPECT_EQ(MemoryInUse - mem0, inMemory ? 200 : 0);
        if (c.wantKind == BlkFile || c.wantKind == BlkMemAndFile) {
            EXPECT_EQ(Blocks[d].FileIndex, Blocks[c.block].FileIndex);
            EXPECT_EQ(BlockFiles[Blocks[d].FileIndex].UseCount, fileUse0 + 1);
        }
        EXPECT_EQ(OrgFiles[slot].UseCount, orgUse0 + (c.wantKind == BlkOrgFile ? 1 : 0));
        if (inMemory) {
            // A memory copy gets its own sample buffer and does not alias the source.
            EXPECT_NE(Blocks[d].Samples.data(), Blocks[c.block].Samples.data());
        }
    }
    EXPECT_EQ(OrgBlockPairsCount(), 0);   // a copy of an original block is never paired
}

TEST_F(BlockStore, DuplicateOfFreeBlockIsRefused) {
    int32_t b = BlockNew(10, BlkSilence);
    BlockFree(b);
    // The refusal still returns a slot, and that slot reads as free.
    int32_t d = BlockDuplicate(b);
    EXPECT_EQ(Blocks[d].Kind, BlkFree);
    EXPECT_EQ(Script.Messages(), std::vector<std::string>{"Error - free block can not be copied"});
}

TEST_F(BlockStore, DuplicatedFileBlockKeepsItsFileUntilPurge) {
    int32_t b = BlockNew(50, BlkFile);
    // The copy shares block file 1 with no samples in memory, so the file has two users.
    int32_t d = BlockDuplicate(b);
    std::string name = BlockFiles[1].FileName;
    EXPECT_EQ(BlockFiles[1].UseCount, 2);
    EXPECT_TRUE(Blocks[d].Samples.empty());
    BlockFree(b);
    BlockFree(d);
    EXPECT_EQ(BlockFiles[1].UseCount, 0);
    // The last user going does not delete the file. Only BlockFilesPurge does, and it also clears
    // the slot's name.
    EXPECT_TRUE(IsRegularFile(name));
    BlockFilesPurge();
    EXPECT_FALSE(IsRegularFile(name));
    EXPECT_EQ(BlockFiles[1].FileName, "");
}

// A block covering 101..200 of every kind: 150..300 gives 51 samples from 49 in;
// 201..300 gives nothing.
TEST_F(BlockStore, CopyPartTakesTheOverlapOfEveryKind) {
    std::vector<int16_t> frames;   // stereo 16-bit: left = i, right = -i
    for (int i = 0; i < 100; ++i) {
        frames.push_back(static_cast<int16_t>(i + 1));
        frames.push_back(static_cast<int16_t>(-(i + 1)));
    }
    std::string stereo = UserFile("st16.raw", Le16(frames));
    std::string mono = UserFile("m16.raw", Le16(Ramp(100)));
    std::string mono8;
    // The 8-bit values are stored offset by 128, so this file holds 1 to 100 as Ramp does.
    for (int i = 0; i < 100; ++i) mono8 += static_cast<char>(128 + i + 1);
    std::string m8 = UserFile("m8.raw", mono8);
    // Each file gets its blocks before the next is added: a slot without users is taken again.
    int32_t bSt = OrgBlock(OrgFileAdd(stereo, 2, 16), 100, 3, 101);
    int32_t bMo = OrgBlock(OrgFileAdd(mono, 1, 16), 100, 1, 101);
    int32_t b8 = OrgBlock(OrgFileAdd(m8, 1, 8), 100, 1, 101);

    struct Case {
        const char* name;
        int32_t block;
        std::vector<int16_t> want;   // samples 150..200 of the source
        BlockKind wantKind;
        int32_t wantOffset;          // 0: not checked
    };
    int32_t mem = MemBlock(Ramp(100), 101);
    int32_t both = MemBlock(Ramp(100), 101);
    BlockWriteToFile(both);
    int32_t file = MemBlock(Ramp(100), 101);
    BlockWriteToFile(file);
    BlockSpillToFile(file);
    // The source blocks hold 1 to 100 at positions 101 to 200. Position 150 is the 50th sample, so
    // the overlap 150..200 reads 50 to 100.
    std::vector<int16_t> ramp51 = Ramp(51, 50), neg51(51);
    for (int i = 0; i < 51; ++i) neg51[i] = static_cast<int16_t>(-(50 + i));
    // wantOffset is the byte of position 150, 49 samples into the block. That is 2 bytes per
    // sample for 16-bit mono, 1 for 8-bit mono, and 4 per frame for stereo, starting from the
    // block's own offset.
    const Case cases[] = {
        {"memory", mem, ramp51, BlkMemory, 0},
        {"memory+file", both, ramp51, BlkMemAndFile, 1 + 2 * 49},
        {"file", file, ramp51, BlkFile, 1 + 2 * 49},
        {"mono 16", bMo, ramp51, BlkOrgFile, 1 + 2 * 49},
        {"mono 8", b8, ramp51, BlkOrgFile, 1 + 49},
        {"stereo right", bSt, neg51, BlkOrgFile, 3 + 4 * 49},
        {"silence", [] { int32_t b = BlockNew(100, BlkSilence); Blocks[b].WavePos = 101; return b; }(),
         std::vector<int16_t>(51, 0), BlkSilence, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The partial copy is renumbered to start at wave position 1.
        int32_t p = BlockCopyPart(c.block, 150, 300);
        ASSERT_NE(p, 0);
        EXPECT_EQ(Blocks[p].Length, 51);
        EXPECT_EQ(Blocks[p].WavePos, 1);
        EXPECT_EQ(Blocks[p].Kind, c.wantKind);
        if (c.wantOffset) {
            EXPECT_EQ(Blocks[p].FileOffset, c.wantOffset);
        }
        EXPECT_EQ(Read(p), c.want);
        // A range that only touches positions past the block yields 0, meaning no block.
        EXPECT_EQ(BlockCopyPart(c.block, 201, 300), 0);
        // Range inside the block and block inside the range.
        int32_t q = BlockCopyPart(c.block, 120, 121);
        EXPECT_EQ(Blocks[q].Length, 2);
        int32_t r = BlockCopyPart(c.block, 1, 1000);
        EXPECT_EQ(Blocks[r].Length, 100);
        // A range covering the whole block gives a copy that keeps the source's position 101,
        // unlike a partial copy.
        EXPECT_EQ(Blocks[r].WavePos, 101);
    }
}

// ---- split --------------------------------------------------------------------------

TEST_F(BlockStore, SplitAtEitherEdgeIsRefused) {
    int32_t b = MemBlock(Ramp(10), 11);
    // The block covers 11 to 20. Splitting at its first position or one past its last would leave
    // an empty part, so both outputs come back 0 with a message.
    for (int32_t at : {11, 21}) {
        Script.Clear();
        int32_t f = -1, s = -1;
        BlockSplit(b, at, f, s);
        EXPECT_EQ(f, 0);
        EXPECT_EQ(s, 0);
        EXPECT_EQ(Script.Messages(), std::vector<std::string>{"Error - Could not break a block"});
    }
}

TEST_F(BlockStore, SplitKeepsTheSamplesOfEveryKind) {
    std::string mono = UserFile("m16.raw", Le16(Ramp(10)));
    int32_t slot = OrgFileAdd(mono, 1, 16);
    int32_t file = MemBlock(Ramp(10));
    BlockWriteToFile(file);
    BlockSpillToFile(file);
    int32_t both = MemBlock(Ramp(10));
    BlockWriteToFile(both);
    struct Case {
        const char* name;
        int32_t block;
        BlockKind wantKind;
        int32_t wantFileUseAdded;
    };
    // Original and silence blocks come out of a split as memory blocks. Block-file kinds keep
    // pointing into their file, which gains two users.
    const Case cases[] = {
        {"memory", MemBlock(Ramp(10)), BlkMemory, 0},
        {"memory+file", both, BlkMemAndFile, 2},
        {"file", file, BlkFile, 2},
        {"original", OrgBlock(slot, 10, 1), BlkMemory, 0},
        {"silence", BlockNew(10, BlkSilence), BlkMemory, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Blocks[c.block].WavePos = 1;
        std::vector<int16_t> whole = Read(c.block);
        int32_t fileIdx = Blocks[c.block].FileIndex;
        int32_t use0 = c.wantFileUseAdded ? BlockFiles[fileIdx].UseCount : 0;
        int32_t f = 0, s = 0;
        // Splitting at 4 gives parts 1..3 and 4..10, and the two read back together as the whole.
        BlockSplit(c.block, 4, f, s);
        EXPECT_EQ(Blocks[f].Kind, c.wantKind);
        EXPECT_EQ(Blocks[s].Kind, c.wantKind);
        EXPECT_EQ(Blocks[f].WavePos, 1);
        EXPECT_EQ(Blocks[s].WavePos, 4);
        EXPECT_EQ(Blocks[f].Length, 3);
        EXPECT_EQ(Blocks[s].Length, 7);
        std::vector<int16_t> joined = Read(f), second = Read(s);
        joined.insert(joined.end(), second.begin(), second.end());
        EXPECT_EQ(joined, whole);
        if (c.wantFileUseAdded) {
            EXPECT_EQ(BlockFiles[fileIdx].UseCount, use0 + 2);
            // The second part starts 3 samples, or 6 bytes, further into the same file.
            EXPECT_EQ(Blocks[s].FileOffset, Blocks[f].FileOffset + 6);
        }
        BlockFree(f);
        BlockFree(s);
    }
}

// ---- free ----------------------------------------------------------------------------

TEST_F(BlockStore, FreeingTheLastBlockOfAnOriginalFile) {
    std::string user = UserFile("take.raw", Le16(Ramp(10)));
    std::string decoded = zvtest::WriteBytes(RunDir + "/decoded.wav", Le16(Ramp(10)));
    int32_t su = OrgFileAdd(user, 1, 16);
    int32_t bu = OrgBlock(su, 10, 1);
    int32_t sd = OrgFileAdd(decoded, 1, 16);
    int32_t bd1 = OrgBlock(sd, 5, 1), bd2 = OrgBlock(sd, 5, 11);
    // The last block of a user's original going only forgets the file. The slot name is cleared
    // and the file stays.
    BlockFree(bu);
    EXPECT_TRUE(IsRegularFile(user));      // the user's file is only forgotten
    EXPECT_EQ(OrgFiles[su].FileName, "");
    BlockFree(bd1);
    EXPECT_TRUE(IsRegularFile(decoded));   // still used
    BlockFree(bd2);
    // The last block of an original inside the run folder going deletes that file. The freed block
    // is left with length 0.
    EXPECT_FALSE(IsRegularFile(decoded));  // an intermediate of the run folder goes
    EXPECT_EQ(OrgFiles[sd].UseCount, 0);
    EXPECT_EQ(Blocks[bd2].Kind, BlkFree);
    EXPECT_EQ(Blocks[bd2].Length, 0);
}

TEST_F(BlockStore, FreeReleasesMemoryAndFileUse) {
    int32_t m = MemBlock(Ramp(100));
    BlockWriteToFile(m);
    EXPECT_EQ(MemoryInUse, 200);
    BlockFree(m);
    EXPECT_EQ(MemoryInUse, 0);
    EXPECT_EQ(BlockFiles[1].UseCount, 0);
    EXPECT_TRUE(IsRegularFile(BlockFiles[1].FileName));   // deleted when reused, purged or closed
    // The freed block file slot, now with no users, is the one BlockFileNew takes again.
    int32_t again = BlockFileNew();
    EXPECT_EQ(again, 1);
}

// ---- load ------------------------------------------------------------------------------

TEST_F(BlockStore, StereoPairOfThreeFramesLoadsBothBlocksFromOneRead) {
    std::string f = UserFile("st.raw", Le16({10, -10, 20, -20, 30, -30}));
    int32_t slot = OrgFileAdd(f, 2, 16);
    int32_t l = OrgBlock(slot, 3, 1), r = OrgBlock(slot, 3, 3);
    // Pairing the left and right blocks of one stereo file lets a load of one fill both from a
    // single read. The pair is dropped afterwards.
    OrgBlockPairAdd(l, r);
    int32_t stampR = Blocks[r].UseStamp;
    BlockLoadToMemory(l);
    EXPECT_EQ(Blocks[l].Samples, (std::vector<int16_t>{10, 20, 30}));
    EXPECT_EQ(Blocks[r].Samples, (std::vector<int16_t>{-10, -20, -30}));
    EXPECT_EQ(Blocks[l].Kind, BlkMemory);
    EXPECT_EQ(Blocks[r].Kind, BlkMemory);
    EXPECT_EQ(OrgBlockPairsCount(), 0);
    // Both blocks left the original, so its use count falls to 0. Memory is 2 blocks of 3 samples
    // at 2 bytes, which is 12.
    EXPECT_EQ(OrgFiles[slot].UseCount, 0);
    EXPECT_EQ(MemoryInUse, 12);
    EXPECT_EQ(Blocks[r].UseStamp, stampR);   // only the block asked for is stamped
    EXPECT_GT(Blocks[l].UseStamp, stampR);
}

TEST_F(BlockStore, UnpairedRightBlockReadsEverySecondValue) {
    std::string f = UserFile("st.raw", Le16({10, -10, 20, -20, 30, -30}));
    int32_t slot = OrgFileAdd(f, 2, 16);
    int32_t r = OrgBlock(slot, 3, 3);
    // A plain read takes the samples from the file without loading or changing the block.
    EXPECT_EQ(Read(r), (std::vector<int16_t>{-10, -20, -30}));   // reading leaves it in place
    EXPECT_EQ(Blocks[r].Kind, BlkOrgFile);
    BlockLoadToMemory(r);
    EXPECT_EQ(Blocks[r].Samples, (std::vector<int16_t>{-10, -20, -30}));
    EXPECT_EQ(OrgFiles[slot].UseCount, 0);
    EXPECT_EQ(OrgFiles[slot].FileName, f);   // name kept until the slot is reused or released
}

TEST_F(BlockStore, EightBitSamplesReadAsSignedValues) {
    std::string mono = UserFile("m8.raw", std::string("\x00\x80\xff\x7f", 4));
    std::string stereo = UserFile("s8.raw", std::string("\x00\xff\x80\x01\xff\x00", 6));
    int32_t m = OrgBlock(OrgFileAdd(mono, 1, 8), 4, 1);
    int32_t ss = OrgFileAdd(stereo, 2, 8);
    // In the stereo 8-bit file a frame is 2 bytes, so the right block starts at byte 2.
    int32_t l = OrgBlock(ss, 3, 1), r = OrgBlock(ss, 3, 2);
    EXPECT_EQ(Read(m), (std::vector<int16_t>{-128, 0, 127, -1}));
    EXPECT_EQ(BlockReadSample(m, 3), 127);
    EXPECT_EQ(Read(l), (std::vector<int16_t>{-128, 0, 127}));
    EXPECT_EQ(Read(r), (std::vector<int16_t>{127, -127, -128}));
    OrgBlockPairAdd(l, r);
    BlockLoadToMemory(r);
    EXPECT_EQ(Blocks[l].Samples, (std::vector<int16_t>{-128, 0, 127}));
    EXPECT_EQ(Blocks[r].Samples, (std::vector<int16_t>{127, -127, -128}));
    BlockLoadToMemory(m);
    EXPECT_EQ(Blocks[m].Samples, (std::vector<int16_t>{-128, 0, 127, -1}));
}

// A batch of single samples reads as BlockReadSample does, from every kind
// and layout at once (two original files, a block file, memory, silence,
// positions outside a block), the requests in any order, and moves no block.
TEST_F(BlockStore, ABatchOfSamplesReadsAsOneAtATime) {
    std::vector<int16_t> frames;
    for (int16_t i = 1; i <= 3000; ++i) {
        frames.push_back(static_cast<int16_t>(i * 7));
        frames.push_back(static_cast<int16_t>(-i * 5));
    }
    const int32_t st = OrgFileAdd(UserFile("st.raw", Le16(frames)), 2, 16);
    const int32_t l = OrgBlock(st, 3000, 1), r = OrgBlock(st, 3000, 3);
    const int32_t m8 = OrgBlock(OrgFileAdd(UserFile("m8.raw", std::string("\x00\x80\xff\x7f", 4)), 1, 8), 4, 1);
    const int32_t file = MemBlock(Ramp(9000));
    BlockWriteToFile(file);
    BlockSpillToFile(file);
    const int32_t mem = MemBlock(Ramp(20));
    const int32_t sil = BlockNew(50, BlkSilence);
    struct Case {
        int32_t Block, Pos;
    };
    // The requests mix both channels of one file, an 8-bit original, a block file, memory and
    // silence. They include positions outside their block (0, 3001, 9001) and out-of-order
    // repeats.
    const Case cases[] = {{l, 1},    {r, 1},     {l, 2999},  {r, 3000}, {l, 1500}, {r, 1501}, {m8, 1},
                          {m8, 4},   {m8, 3},    {file, 1},  {file, 8999}, {file, 4100}, {mem, 20}, {sil, 7},
                          {l, 0},    {r, 3001},  {file, 9001}, {r, 2},  {l, 2}};
    std::vector<BlockSampleAt> at;
    for (const Case& c : cases) at.push_back({c.Block, c.Pos});
    // Prefilling with 99 makes any entry the batch leaves unwritten show up.
    std::vector<int16_t> out(at.size(), 99);
    BlockReadSamples(at, out.data());
    for (size_t i = 0; i < at.size(); ++i)
        EXPECT_EQ(out[i], BlockReadSample(cases[i].Block, cases[i].Pos)) << "block " << cases[i].Block << " at " << cases[i].Pos;
    // Frame p holds 7p on the left and -5p on the right, so frame 1 gives 7 and -5.
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], -5);
    EXPECT_EQ(out[6], -128);
    // The batch leaves every block in its kind: nothing is loaded or spilled.
    EXPECT_EQ(Blocks[l].Kind, BlkOrgFile);
    EXPECT_EQ(Blocks[file].Kind, BlkFile);
}

// Hundreds of samples pages apart, more than the reads handed to the kernel at
// once, in the orders callers ask for them: a repaint's (channel after
// channel, each in order), backwards, both channels in turn, and no order.
TEST_F(BlockStore, ManyFarApartSamplesReadAsOneAtATime) {
    constexpr int16_t Frames = 30000;
    std::vector<int16_t> frames;
    for (int32_t i = 1; i <= 10 * Frames; ++i) {
        frames.push_back(static_cast<int16_t>(i * 3));
        frames.push_back(static_cast<int16_t>(-i));
    }
    const int32_t st = OrgFileAdd(UserFile("far.raw", Le16(frames)), 2, 16);
    const int32_t l = OrgBlock(st, 10 * Frames, 1), r = OrgBlock(st, 10 * Frames, 3);
    std::vector<int32_t> positions;
    // Positions 5, 1026, ... up to 300000 give 294 requests per channel.
    for (int32_t p = 5; p <= 10 * Frames; p += 1021) positions.push_back(p);
    ASSERT_GT(positions.size(), 290u);
    struct Order {
        const char* Name;
        std::vector<BlockSampleAt> At;
    };
    std::vector<Order> orders(4);
    orders[0].Name = "channel after channel";
    orders[1].Name = "backwards";
    orders[2].Name = "channels in turn";
    orders[3].Name = "no order";
    for (int32_t b : {l, r})
        for (int32_t p : positions) orders[0].At.push_back({b, p});
    orders[1].At.assign(orders[0].At.rbegin(), orders[0].At.rend());
    for (int32_t p : positions)
        for (int32_t b : {l, r}) orders[2].At.push_back({b, p});
    orders[3].At = orders[0].At;
    // A fixed shuffle that swaps entry i with entry i*7919 modulo the size, so every run uses the
    // same order.
    for (size_t i = 0; i < orders[3].At.size(); ++i) std::swap(orders[3].At[i], orders[3].At[(i * 7919) % orders[3].At.size()]);
    for (const Order& o : orders) {
        SCOPED_TRACE(o.Name);
        std::vector<int16_t> out(o.At.size(), 99);
        BlockReadSamples(o.At, out.data());
        for (size_t i = 0; i < o.At.size(); ++i)
            ASSERT_EQ(out[i], o.At[i].Block == l ? static_cast<int16_t>(o.At[i].Pos * 3) : static_cast<int16_t>(-o.At[i].Pos))
                << "at " << o.At[i].Pos;
    }
}

// Samples whose pages are in memory are read without waiting for the disk on
// any file system, also where none reads so (tmpfs and FUSE refuse a read
// that may not wait): an opened file's and a block file's, once read.
TEST_F(BlockStore, SamplesInMemoryAreReadWithoutTheDiskOnAnyFileSystem) {
    std::vector<int16_t> frames;
    for (int32_t i = 1; i <= 40000; ++i) {
        frames.push_back(static_cast<int16_t>(i * 3));
        frames.push_back(static_cast<int16_t>(-i));
    }
    const int32_t l = OrgBlock(OrgFileAdd(UserFile("inmem.raw", Le16(frames)), 2, 16), 40000, 1);
    const int32_t file = MemBlock(Ramp(9000));
    BlockWriteToFile(file);
    BlockSpillToFile(file);
    std::vector<BlockSampleAt> at;
    for (int32_t p = 3; p <= 40000; p += 1021) at.push_back({l, p});
    for (int32_t p = 2; p <= 9000; p += 997) at.push_back({file, p});
    // Read once through the descriptors that read them: in memory now.
    std::vector<int16_t> want(at.size());
    // This first read brings the pages into memory. Frame 3 on the left is 9.
    BlockReadSamples(at, want.data());
    ASSERT_EQ(want[0], 9);
    std::vector<int16_t> out(at.size(), 99);
    std::vector<char> got(at.size(), 0);
    // got marks, entry by entry, whether the sample could be read from memory without the disk.
    // Every entry must be marked here.
    BlockReadSamplesInMemory(at, out.data(), got.data());
    for (size_t i = 0; i < at.size(); ++i) {
        EXPECT_TRUE(got[i]) << "block " << at[i].Block << " at " << at[i].Pos;
        EXPECT_EQ(out[i], want[i]) << "block " << at[i].Block << " at " << at[i].Pos;
    }
}

// A file cut short after it was opened, however its samples are read: as
// the file's owner the cut waits for a copy, and where no lease binds the
// file was copied on its first read, so the samples read as they were; where
// not even a copy could be made, or the cut's wait ran out before the copy
// began, the cut is seen and they read as silence, never as an error. Only
// asking for them (a hint) reads nothing.
TEST_F(BlockStore, ABatchFromAFileCutShortReadsAsItWasOrAsSilence) {
    // FileSystem is the type the held-file code is told it sees. NoRoom makes the disk full while
    // the copy would be made. RunsOut makes the lease look gone. Reads is the value every sample
    // must give after the cut: 5 for the old data, 0 for silence.
    const struct {
        const char* Name;
        long FileSystem;
        bool NoRoom, RunsOut;
        int16_t Reads;
    } cases[] = {
        {"leased", Ext4Magic, false, false, 5},
        {"copied on FUSE", FuseMagic, false, false, 5},
        {"watched, no room to copy", FuseMagic, true, false, 0},
        {"the wait ran out", Ext4Magic, false, true, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The reported file system type is replaced for the whole case.
        HeldFilesFileSystemTypeIs([&](int) { return c.FileSystem; });
        std::vector<int16_t> frames(2 * 20000, 5);
        const std::string path = UserFile("cut" + std::to_string(++n) + ".raw", Le16(frames));
        const int32_t st = OrgFileAdd(path, 2, 16);
        const int32_t l = OrgBlock(st, 20000, 1);
        std::vector<BlockSampleAt> at;
        for (int32_t p = 1; p <= 20000; p += 1500) at.push_back({l, p});
        std::vector<int16_t> out(at.size());
        {
            // The full disk lasts only for the first read, where a copy would be made.
            zvtest::DiskFull full(c.NoRoom);
            BlockReadSamples(at, out.data());
        }
        EXPECT_EQ(out, std::vector<int16_t>(at.size(), 5));
        if (c.RunsOut) HeldFilesLeaseStillHeldIs([](int64_t) { return false; });
        // The file is cut to 20000 bytes, which is 5000 frames of the 20000 the block covers.
        ASSERT_EQ(::truncate(path.c_str(), 4 * 5000), 0);
        // Waiting until the hold leaves the leased state means the cut has been noticed before the
        // reads.
        zvtest::WaitUntil([&] { return OrgFiles[st].Hold->State() != HoldState::Leased; });
        // An empty function restores the real lease check for the next case.
        HeldFilesLeaseStillHeldIs({});
        EXPECT_NO_THROW(BlockAskForSamples(at));
        EXPECT_NO_THROW(BlockReadSamples(at, out.data()));
        EXPECT_EQ(out, std::vector<int16_t>(at.size(), c.Reads));
        EXPECT_EQ(Read(l), std::vector<int16_t>(20000, c.Reads));
        // Freeing the block releases the original before the next case opens another file.
        BlockFree(l);
    }
}

TEST_F(BlockStore, LoadingEachKind) {
    int32_t file = MemBlock(Ramp(8));
    BlockWriteToFile(file);
    BlockSpillToFile(file);
    EXPECT_EQ(MemoryInUse, 0);
    // Loading a spilled file block keeps its file, so it becomes memory plus file with 16 bytes in
    // use.
    BlockLoadToMemory(file);
    EXPECT_EQ(Blocks[file].Kind, BlkMemAndFile);
    EXPECT_EQ(Blocks[file].Samples, Ramp(8));
    EXPECT_EQ(MemoryInUse, 16);
    int32_t sil = BlockNew(4, BlkSilence);
    // Silence loads as a memory block of zeros, adding 8 bytes for a total of 24.
    BlockLoadToMemory(sil);
    EXPECT_EQ(Blocks[sil].Kind, BlkMemory);
    EXPECT_EQ(Blocks[sil].Samples, std::vector<int16_t>(4, 0));
    EXPECT_EQ(MemoryInUse, 24);
    int32_t fr = BlockNew(4, BlkSilence);
    BlockFree(fr);
    BlockLoadToMemory(fr);
    EXPECT_EQ(Script.Messages().back(), "Error - Free block can not be copied to buffer");
    // Making it memory only drops the block's use of block file 1.
    BlockMakeMemoryOnly(file);
    EXPECT_EQ(Blocks[file].Kind, BlkMemory);
    EXPECT_EQ(BlockFiles[1].UseCount, 0);
}

TEST_F(BlockStore, AShortFileRaisesBeforeMemoryIsTaken) {
    std::string f = UserFile("short.raw", Le16(Ramp(5)));
    int32_t slot = OrgFileAdd(f, 1, 16);
    // The block claims a million samples of a 5-sample file. The load must fail with input past
    // end before taking memory, leaving the block in place.
    int32_t b = OrgBlock(slot, 1000000, 1);
    try {
        BlockLoadToMemory(b);
        FAIL() << "no error";
    } catch (const VbError& e) {
        EXPECT_EQ(e.Number, vbErrInputPastEnd);
    }
    EXPECT_EQ(Blocks[b].Kind, BlkOrgFile);
    EXPECT_EQ(MemoryInUse, 0);
    // A single sample beyond the file's end raises as well.
    EXPECT_THROW(BlockReadSample(b, 500000), VbError);
}

TEST_F(BlockStore, MissingBlockFileRaisesFileNotFound) {
    int32_t b = MemBlock(Ramp(8));
    BlockWriteToFile(b);
    BlockSpillToFile(b);
    // Deleting the spill file under a file-only block makes its next load report file not found.
    RemoveFile(BlockFiles[1].FileName);
    try {
        BlockLoadToMemory(b);
        FAIL();
    } catch (const VbError& e) {
        EXPECT_EQ(e.Number, vbErrFileNotFound);
    }
}

TEST_F(BlockStore, ReadRangeOfAFreeBlockSaysSoAndGivesZeros) {
    int32_t b = BlockNew(4, BlkSilence);
    BlockFree(b);
    std::vector<int16_t> out;
    // Reading positions 1 to 3 of a free block gives three zeros and a message.
    BlockReadRange(b, 1, 3, out);
    EXPECT_EQ(out, std::vector<int16_t>(3, 0));
    EXPECT_EQ(Script.Messages(), std::vector<std::string>{"Error - A block can not be read for quick buffer"});
}

// ---- writing out ------------------------------------------------------------------------

TEST_F(BlockStore, WriteToFileOfEachKind) {
    int32_t mem = MemBlock({1, -2, 3});
    BlockWriteToFile(mem);
    EXPECT_EQ(Blocks[mem].Kind, BlkMemAndFile);
    EXPECT_EQ(Blocks[mem].FileOffset, 1);
    EXPECT_EQ(ReadBytes(BlockFiles[Blocks[mem].FileIndex].FileName), Le16({1, -2, 3}));
    int32_t sil = BlockNew(3, BlkSilence);
    // Silence written out becomes memory plus file with zero bytes. Two blocks of 3 samples now
    // use 12 bytes.
    BlockWriteToFile(sil);
    EXPECT_EQ(Blocks[sil].Kind, BlkMemAndFile);
    EXPECT_EQ(ReadBytes(BlockFiles[Blocks[sil].FileIndex].FileName), std::string(6, '\0'));
    EXPECT_EQ(MemoryInUse, 12);
    int32_t files = BlockFilesCount();
    BlockWriteToFile(mem);   // already file-resident: nothing new
    EXPECT_EQ(BlockFilesCount(), files);
    BlockFree(sil);
    // A freed block cannot be written out, and the refusal is only a message.
    BlockWriteToFile(sil);
    EXPECT_EQ(Script.Messages().back(), "Error - Free block can not be written to file");
}

// Held from the first read for as long as a block reads it; our own writer
// is refused without even opening it for writing (which would break the lease).
TEST_F(BlockStore, OurWritersHonourAReaderThatDeniesWriting) {
    std::string f = UserFile("held.raw", Le16(Ramp(4)));
    int32_t slot = OrgFileAdd(f, 1, 16);
    const int32_t b = OrgBlock(slot, 4, 1);
    // Nothing holds the file before a block first reads it.
    EXPECT_FALSE(FileWriteDenied(f));
    EXPECT_EQ(Read(b), Ramp(4));
    EXPECT_TRUE(FileWriteDenied(f));
    int16_t v = 0;
    try {
        // While the hold is leased, the store's own writer refuses with permission denied.
        StoreWriteAt(f, 1, &v, 2);
        FAIL();
    } catch (const VbError& e) {
        EXPECT_EQ(e.Number, vbErrPermissionDenied);
    }
    EXPECT_EQ(OrgFiles[slot].Hold->State(), HoldState::Leased);
    // Freeing the only block using the file releases the hold, and the same write then goes
    // through.
    BlockFree(b);
    EXPECT_FALSE(FileWriteDenied(f));
    StoreWriteAt(f, 1, &v, 2);
}

// Asking whether a file's readers deny writing never waits and never starts
// anything: what is no file (a pipe no one writes would hold a plain open for
// ever) has no such readers, and stays as it was.
TEST_F(BlockStore, AskingAboutWhatIsNoFileNeverWaits) {
    using zvtest::NotAFile;
    const std::string dir = zvtest::FreshFolder("notfiles");
    for (NotAFile::Kind k : NotAFile::Kinds()) {
        SCOPED_TRACE(NotAFile::Name(k));
        const std::string path = dir + "/held.raw";
        NotAFile thing(k, path);
        // A kind that could not be made is skipped. Without root that should only be a device.
        if (!thing.Made()) {
            EXPECT_NE(::geteuid(), 0u) << "only a device needs privilege";
            continue;
        }
        EXPECT_FALSE(FileWriteDenied(path));
        // Asking must leave the thing exactly as it was.
        EXPECT_TRUE(thing.Unchanged());
    }
}

// ---- the spill policy ---------------------------------------------------------------------

TEST_F(BlockStore, FourMemoryBlocksAreNeverSpilled) {
    // Four blocks of 800 bytes, 3200 in all, stay in memory under a 1000-byte budget, because
    // nothing is spilled with only four memory blocks.
    MemoryBudget = 1000;
    for (int i = 0; i < 4; ++i) MemBlock(std::vector<int16_t>(400, 1));
    EXPECT_EQ(MemoryInUse, 3200);
    EXPECT_EQ(MemoryBlockCount(), 4);
    EXPECT_EQ(BlockFilesCount(), 0);
}

TEST_F(BlockStore, SpillTakesTheOldestFirstAndStopsUnderBudget) {
    MemoryBudget = 1000000;
    std::vector<int32_t> b;
    for (int i = 0; i < 6; ++i) b.push_back(MemBlock(std::vector<int16_t>(100, static_cast<int16_t>(i))));
    // Use them in another order: 3 and 0 become the oldest.
    for (int i : {1, 2, 4, 5}) BlockLoadToMemory(b[i]);
    MemoryBudget = 1000;   // 6 x 200 bytes over a 1000-byte budget
    // Spilling goes oldest first. 1200 bytes minus block 3 gives 1000, which is not under the
    // budget, so block 0 goes too, leaving 800.
    MemoryBudgetEnforce();
    EXPECT_EQ(Blocks[b[3]].Kind, BlkFile);
    EXPECT_EQ(Blocks[b[0]].Kind, BlkFile);
    for (int i : {1, 2, 4, 5}) EXPECT_EQ(Blocks[b[i]].Kind, BlkMemory);
    EXPECT_EQ(MemoryInUse, 800);
    EXPECT_EQ(Read(b[3]), std::vector<int16_t>(100, 3));   // spilled data kept in its file
}

TEST_F(BlockStore, ACopyWhoseSpillFailsIsNotLeaked) {
    MemoryBudget = 1000000;
    std::vector<int32_t> b;
    for (int i = 0; i < 5; ++i) b.push_back(MemBlock(std::vector<int16_t>(100, 7)));
    int64_t before = MemoryInUse;
    MemoryBudget = 1000;
    std::string run = SessionTempDir;
    // Pointing the session folder at a missing directory makes every new block file fail.
    SessionTempDir = run + "/gone";   // no block file can be made now
    // Each copy adds a sixth memory block over the budget, so a spill is tried and throws. The
    // copy must then be freed again.
    EXPECT_ANY_THROW(BlockDuplicate(b[0]));
    EXPECT_ANY_THROW(BlockCopyPart(b[1], 1, 50));
    SessionTempDir = run;
    EXPECT_EQ(MemoryInUse, before) << "the copies were freed again";
    int live = 0;
    for (int i = 1; i <= BlocksCount(); ++i) live += Blocks[i].Kind != BlkFree;
    EXPECT_EQ(live, 5);
}

TEST_F(BlockStore, SpilledMemoryAndFileBlockOnlyDropsItsCopy) {
    MemoryBudget = 1000000;
    std::vector<int32_t> b;
    for (int i = 0; i < 5; ++i) b.push_back(MemBlock(std::vector<int16_t>(100, 7)));
    // Block 0 has a file already, and loading the other four stamps them newer, so block 0 is the
    // first to spill.
    BlockWriteToFile(b[0]);
    int32_t files = BlockFilesCount();
    for (int i = 1; i < 5; ++i) BlockLoadToMemory(b[i]);
    MemoryBudget = 900;
    // From 1000 bytes down to a 900 budget, block 0 only drops its memory copy and reaches 800
    // without making a new file.
    MemoryBudgetEnforce();
    EXPECT_EQ(Blocks[b[0]].Kind, BlkFile);
    EXPECT_EQ(BlockFilesCount(), files);
    EXPECT_EQ(MemoryInUse, 800);
}

// Whatever the order of operations, with 5 or more memory blocks the store is
// never left above its budget.
TEST_F(BlockStore, MemoryInUseStaysUnderBudgetWithFiveOrMoreBlocks) {
    MemoryBudget = 5000;
    std::string f = UserFile("long.raw", Le16(std::vector<int16_t>(20000, 3)));
    int32_t slot = OrgFileAdd(f, 1, 16);
    std::vector<int32_t> all;
    // After every step, five or more memory blocks mean use strictly below budget. MemoryInUse
    // must also equal 2 bytes per sample over all memory-backed blocks.
    auto check = [&] {
        if (MemoryBlockCount() >= 5) {
            EXPECT_LT(MemoryInUse, MemoryBudget);
        }
        int64_t sum = 0;
        for (int32_t i = 1; i <= BlocksCount(); ++i)
            if (Blocks[i].Kind == BlkMemory || Blocks[i].Kind == BlkMemAndFile) sum += 2 * Blocks[i].Length;
        EXPECT_EQ(MemoryInUse, sum);
    };
    for (int i = 0; i < 40; ++i) {
        switch (i % 4) {
        case 0: all.push_back(BlockNew(300, BlkMemory)); break;
        // Each original block takes 500 samples at byte 1+1000i, all inside the 40000-byte file.
        case 1: all.push_back(OrgBlock(slot, 500, 1 + 1000 * i)); BlockLoadToMemory(all.back()); break;
        // This copies the memory block made two steps earlier.
        case 2: all.push_back(BlockDuplicate(all[all.size() - 2])); break;
        case 3: all.push_back(BlockNew(200, BlkSilence)); BlockLoadToMemory(all.back()); break;
        }
        check();
    }
    // Reloading every third block brings spilled blocks back and makes the store spill others.
    for (size_t i = 0; i < all.size(); i += 3) {
        BlockLoadToMemory(all[i]);
        check();
    }
}

// ---- original files moved off ------------------------------------------------------------------

class RecordingBar : public IProgressBar {
public:
    // The bar records every progress value and colour it is given. The colour starts at 123 so the
    // test can see it restored.
    bool Visible = false;
    int32_t Color = 123;
    std::vector<float> Progress;
    std::vector<int32_t> Colors;
    bool MakeVisible() override { return Visible; }
    void MakeVisible(bool v) override { Visible = v; }
    int32_t ProgressBarColor() override { return Color; }
    void ProgressBarColor(int32_t c) override {
        Color = c;
        Colors.push_back(c);
    }
    void CurrentProgress(float f) override { Progress.push_back(f); }
    float CurrentProgress() override { return Progress.empty() ? 0.0f : Progress.back(); }
};

// Where the file cannot be linked into the run folder (another file system),
// its blocks are read into memory.
TEST_F(BlockStore, OrgFileBlocksToTempMovesEveryBlockOffTheFile) {
    // A separate small disk is another file system, so the file there cannot be linked into the
    // run folder.
    zvtest::SmallDisk other(64);
    if (other.Path().empty()) GTEST_SKIP() << "no file system of our own can be mounted here";
    std::vector<int16_t> frames;
    for (int i = 0; i < 40; ++i) frames.push_back(static_cast<int16_t>(i));
    std::string f = zvtest::WriteBytes(other.Path() + "/open.raw", Le16(frames));
    int32_t slot = OrgFileAdd(f, 2, 16);
    int32_t l1 = OrgBlock(slot, 10, 1), r1 = OrgBlock(slot, 10, 3);
    OrgBlockPairAdd(l1, r1);
    // l2 reads left frames 11 to 20 from byte 41, and copy is a second block on the same original.
    int32_t l2 = OrgBlock(slot, 10, 41), copy = BlockDuplicate(l2);
    std::vector<int16_t> want = Read(copy);
    RecordingBar bar;
    bar.Visible = true;
    Ui.Progress = &bar;
    OrgFileBlocksToTemp(f);
    Ui.Progress = nullptr;
    for (int32_t b : {l1, r1, l2, copy}) EXPECT_EQ(Blocks[b].Kind, BlkMemory);
    EXPECT_EQ(Blocks[copy].Samples, want);
    EXPECT_EQ(OrgFiles[slot].UseCount, 0);
    EXPECT_EQ(OrgFiles[slot].FileName, "");
    EXPECT_TRUE(IsRegularFile(f));
    EXPECT_FALSE(FileWriteDenied(f));
    // While blocks are read the bar is given another colour, and the old one is set back
    // afterwards.
    EXPECT_EQ(bar.Colors.front(), 16711680);
    EXPECT_EQ(bar.Color, 123);   // given back
    EXPECT_TRUE(bar.Visible);
    EXPECT_EQ(bar.Progress.front(), 0.0f);
    EXPECT_EQ(bar.Progress.back(), 0.75f);   // the pair partner is not counted again
}

TEST_F(BlockStore, OrgFileBlocksToTempDeletesARunFolderIntermediate) {
    // The file lies in the run folder. Once its block is in memory the file is deleted, no
    // progress is shown, and the block still reads its samples.
    std::string f = zvtest::WriteBytes(RunDir + "/tm9.wav", Le16(Ramp(8)));
    int32_t slot = OrgFileAdd(f, 1, 16);
    int32_t b = OrgBlock(slot, 8, 1);
    RecordingBar bar;
    Ui.Progress = &bar;
    OrgFileBlocksToTemp(f);
    Ui.Progress = nullptr;
    EXPECT_FALSE(bar.Visible);
    EXPECT_FALSE(IsRegularFile(f));
    EXPECT_EQ(Read(b), Ramp(8));
}

// On the run folder's file system the blocks keep reading the file's data
// under a name of their own there, with nothing read or copied: the file can
// then be replaced (a new file renamed into place) or deleted under its name.
// The run-folder name goes with the last block.
TEST_F(BlockStore, OrgFileBlocksToTempLinksTheFileIntoTheRunFolder) {
    std::vector<int16_t> frames;
    for (int i = 0; i < 40; ++i) frames.push_back(static_cast<int16_t>(i * 3 - 50));
    std::string f = UserFile("open.raw", Le16(frames));
    int32_t slot = OrgFileAdd(f, 2, 16);
    int32_t l1 = OrgBlock(slot, 10, 1), r1 = OrgBlock(slot, 10, 3);
    OrgBlockPairAdd(l1, r1);
    int32_t l2 = OrgBlock(slot, 10, 41);
    const std::vector<int16_t> wantL1 = Read(l1), wantR1 = Read(r1), wantL2 = Read(l2);
    const int64_t memory = MemoryInUse;
    RecordingBar bar;
    Ui.Progress = &bar;
    OrgFileBlocksToTemp(f);
    Ui.Progress = nullptr;
    // The slot now names a new link in the run folder, and the three blocks still count as its
    // users and still read in place.
    const std::string link = OrgFiles[slot].FileName;
    EXPECT_EQ(link.rfind(RunDir + "/", 0), 0u) << link;
    EXPECT_EQ(OrgFiles[slot].UseCount, 3);
    for (int32_t b : {l1, r1, l2}) EXPECT_EQ(Blocks[b].Kind, BlkOrgFile);
    EXPECT_EQ(MemoryInUse, memory) << "nothing read into memory";
    EXPECT_TRUE(bar.Progress.empty());
    EXPECT_FALSE(FileWriteDenied(f));
    zvtest::WriteBytes(f + ".new", Le16(std::vector<int16_t>(40, 7)));
    // Replacing and then deleting the file under its old name leaves the blocks reading the old
    // data through the link.
    ASSERT_EQ(::rename((f + ".new").c_str(), f.c_str()), 0);
    EXPECT_EQ(Read(l1), wantL1);
    EXPECT_EQ(Read(r1), wantR1);
    EXPECT_EQ(Read(l2), wantL2);
    ASSERT_EQ(::unlink(f.c_str()), 0);
    EXPECT_EQ(Read(l2), wantL2);
    for (int32_t b : {l1, r1, l2}) BlockFree(b);
    BlockFilesPurge();
    // With the last block freed, the purge deletes the link.
    EXPECT_FALSE(IsRegularFile(link));
}

TEST_F(BlockStore, AddingAFileWhoseFreeSlotStillNamesItKeepsTheFile) {
    std::string f = zvtest::WriteBytes(RunDir + "/tm7.wav", Le16(Ramp(8)));
    int32_t slot = OrgFileAdd(f, 1, 16);
    int32_t b = OrgBlock(slot, 8, 1);
    // Loading leaves the slot with no users but still naming the file. Adding the same file again
    // must not delete it, although it sits in the run folder.
    BlockLoadToMemory(b);   // use count 0, name kept
    int32_t again = OrgFileAdd(f, 1, 16);
    EXPECT_TRUE(IsRegularFile(f));
    EXPECT_EQ(Read(OrgBlock(again, 8, 1)), Ramp(8));
}

// ---- purge and close at exit ---------------------------------------------------------------------

TEST_F(BlockStore, PurgeAndCloseAllDeleteOnlyRunFolderFiles) {
    std::string user = UserFile("user.raw", Le16(Ramp(4)));
    int32_t su = OrgFileAdd(user, 1, 16);
    int32_t ub = OrgBlock(su, 4, 1);
    int32_t kept = MemBlock(Ramp(4));
    BlockWriteToFile(kept);
    int32_t gone = MemBlock(Ramp(4));
    BlockWriteToFile(gone);
    std::string keptName = BlockFiles[Blocks[kept].FileIndex].FileName;
    std::string goneName = BlockFiles[Blocks[gone].FileIndex].FileName;
    BlockFree(gone);
    BlockFilesPurge();
    EXPECT_FALSE(IsRegularFile(goneName));
    EXPECT_TRUE(IsRegularFile(keptName));
    Read(ub);   // opens the cached original handle
    // Closing all deletes block files in the run folder, releases the user's file without deleting
    // it, and leaves the run folder empty.
    BlockFilesCloseAll();
    EXPECT_FALSE(IsRegularFile(keptName));
    EXPECT_TRUE(IsRegularFile(user));
    EXPECT_FALSE(FileWriteDenied(user));
    EXPECT_TRUE(ListFiles(RunDir).empty());
}

TEST_F(BlockStore, ABlockFileNameOutsideTheRunFolderIsNeverDeleted) {
    std::string outside = UserFile("tm1.tmp", Le16(Ramp(4)));
    // The outside file is adopted as a block file slot with no users, so a purge looks at it, yet
    // it is kept because it lies outside the run folder.
    int32_t slot = BlockFileSlotForName(outside);
    BlockFiles[slot].UseCount = 0;
    BlockFilesPurge();
    EXPECT_TRUE(IsRegularFile(outside));
}

// A recorded take's file, adopted as a block file, while its owner holds it:
// no purge and no new block file deletes it even when no block uses it; let
// go with giveBack the store forgets it and it stays, let go without it is
// the store's and goes with the next purge.
TEST_F(BlockStore, AHeldTakeFileOutlivesPurgesAndNewBlockFiles) {
    for (const bool giveBack : {true, false}) {
        SCOPED_TRACE(giveBack ? "given back" : "kept by the store");
        BlockStoreReset();
        const std::string take = zvtest::WriteBytes(RunDir + "/tm9.tmp", Le16(Ramp(8)));
        // Holding the take keeps its slot from being purged, and from being taken again by the
        // three new block files.
        BlockFileHold(take);
        const int32_t slot = BlockFileSlotForName(take);
        BlockFiles[slot].UseCount = 0;   // its blocks are gone for a moment
        BlockFilesPurge();
        for (int i = 0; i < 3; ++i) BlockFileNew();
        EXPECT_TRUE(IsRegularFile(take));
        EXPECT_EQ(BlockFiles[slot].FileName, take);
        // Letting go with giveBack, the store forgets the file and it survives the purge. Without
        // it, the purge deletes the file.
        BlockFileLetGo(take, giveBack);
        BlockFilesPurge();
        EXPECT_EQ(IsRegularFile(take), giveBack);
        if (giveBack) {
            EXPECT_EQ(ReadBytes(take), Le16(Ramp(8)));
            RemoveFile(take);
        }
    }
}

// ---- the playback server's build ---------------------------------------------------------------

TEST_F(BlockStore, ServerBuildDeletesNothingAndWritesNothing) {
    int32_t b = MemBlock(Ramp(6));
    BlockWriteToFile(b);
    std::string name = BlockFiles[1].FileName;
    std::vector<int32_t> list;
    // The list describes block b by its file, so it can be rebuilt after the store is reset.
    BlocksToFileList({0, b}, list);
    BlockStoreReset();
    // The server policy sets its own memory budget of 1000.
    UseServerStorePolicy(1000);
    EXPECT_EQ(MemoryBudget, 1000);
    std::vector<int32_t> got;
    // Blocks rebuilt from the list read the same six samples from the same file.
    BlocksFromFileList(list, got, false);
    std::vector<int16_t> out;
    BlockReadRange(got[1], 1, 6, out);
    EXPECT_EQ(out, Ramp(6));
    EXPECT_EQ(BlockFileNew() > 0, true);
    // A block file made under the server policy gets no temporary name.
    EXPECT_EQ(BlockFiles[BlockFilesCount()].FileName, "");   // no temporary names
    BlockFree(got[1]);
    BlockFilesPurge();
    EXPECT_TRUE(IsRegularFile(name));
    // Under the server policy the calls that would write, move or delete files throw VbError.
    EXPECT_THROW(BlockCopyPart(got[1], 1, 2), VbError);
    EXPECT_THROW(BlockWriteToFile(got[1]), VbError);
    EXPECT_THROW(OrgFileBlocksToTemp(name), VbError);
    EXPECT_THROW(BlockFilesCloseAll(), VbError);
    // Memory blocks over the budget stay in memory: nothing is written out.
    size_t files = ListFiles(RunDir).size();
    for (int i = 0; i < 6; ++i) BlockNew(200, BlkMemory);
    EXPECT_EQ(ListFiles(RunDir).size(), files);
    EXPECT_EQ(MemoryInUse, 2400);
}

} // namespace
