/*
 * Tests a sample buffer whose samples live in a 1-based list of blocks from the global store.
 * Blocks can be memory, memory-and-file, file, original-file or silence. The fixture's Filled
 * helper cuts a vector into blocks of one kind and hands them over with BuffBlocksPutFresh. Layout
 * reads each block's position and length back so cases can compare whole layouts. The tests check
 * resizing, reads and writes outside the buffer, reads that agree for every kind, which writes
 * turn a block into memory, ownership on hand-over, and freeing on destruction.
 */
#include "platform/Paths.h"
#include "platform/VbError.h"
#include "storage/BlockCarrBuffClass.h"
#include "tests/storage/StoreTestSupport.h"

using namespace zv;

namespace {

class CarrierBuffer : public zvtest::StoreFixture {
protected:
    // Walks BlockList from 1 to BlockCount, since the list is 1-based, and returns each block's
    // (WavePos, Length) from the store table.
    static std::vector<std::pair<int32_t, int32_t>> Layout(const BlockCarrBuffClass& b) {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (int32_t i = 1; i <= b.BlockCount(); ++i) out.emplace_back(Blocks[b.BlockList[i]].WavePos, Blocks[b.BlockList[i]].Length);
        return out;
    }
    // A buffer of the given samples in blocks of 'per' samples, each of 'kind'.
    BlockCarrBuffClass Filled(const std::vector<int16_t>& v, int32_t per, BlockKind kind) {
        // Element 0 is a placeholder, because BuffBlocksPutFresh reads a 1-based list; the real
        // block numbers start at index 1.
        std::vector<int32_t> list(1, 0);
        for (size_t p = 0; p < v.size(); p += per) {
            std::vector<int16_t> part(v.begin() + p, v.begin() + std::min(v.size(), p + per));
            // Buffer positions are 1-based, so the part starting at vector index p begins at
            // position p+1; with per=4 the second block gets WavePos 5.
            int32_t b = MemBlock(part, static_cast<int32_t>(p) + 1);
            // Memory-and-file blocks are written out but keep their samples; file blocks are also
            // spilled, so the write must come before the spill.
            if (kind != BlkMemory) BlockWriteToFile(b);
            if (kind == BlkFile) BlockSpillToFile(b);
            list.push_back(b);
        }
        BlockCarrBuffClass buf;
        buf.BuffBlocksPutFresh(list);
        return buf;
    }
};

// 524288 is the standard block length that ReDimSize cuts new buffers into; an empty buffer still
// answers WaveLR(1) with 0.
TEST_F(CarrierBuffer, NewBufferIsEmptyWithTheStandardBlockLength) {
    BlockCarrBuffClass b;
    EXPECT_EQ(b.WaveINos, 0);
    EXPECT_EQ(b.BlockCount(), 0);
    EXPECT_TRUE(b.BlockList.Empty());
    EXPECT_EQ(b.BlockLength, 524288);
    EXPECT_EQ(b.WaveLR(1), 0);
}

struct SizeCase {
    int32_t cutTo;
    std::vector<std::pair<int32_t, int32_t>> want;
};

TEST_F(CarrierBuffer, GrowingAddsSilenceAndCuttingSplitsOrDrops) {
    // Growing to 1200000 gives 524288 + 524288 + 151424 silence; cutting to 600000 leaves 524288 +
    // 75712; cutting to exactly 524288 drops blocks without splitting one.
    const SizeCase cases[] = {
        {1200000, {{1, 524288}, {524289, 524288}, {1048577, 151424}}},
        {600000, {{1, 524288}, {524289, 75712}}},
        {524288, {{1, 524288}}},
        {1, {{1, 1}}},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.cutTo);
        // Resetting the store per case lets the used-block count at the end see only this case's
        // blocks.
        BlockStoreReset();
        {
            BlockCarrBuffClass b;
            b.ReDimSize(1200000);
            EXPECT_EQ(b.WaveINos, 1200000);
            for (int32_t i = 1; i <= b.BlockCount(); ++i) EXPECT_EQ(Blocks[b.BlockList[i]].Kind, BlkSilence);
            b.ReDimSize(c.cutTo);
            EXPECT_EQ(b.WaveINos, c.cutTo);
            EXPECT_EQ(Layout(b), c.want);
            // After a resize, the cached current block points back at the first block.
            EXPECT_EQ(b.CurrentBlock, b.BlockList[1]);
            int used = 0;
            for (int32_t i = 1; i <= BlocksCount(); ++i) used += Blocks[i].Kind != BlkFree;
            EXPECT_EQ(used, b.BlockCount());   // the rest were freed
        }
        // The buffer has gone out of scope here, so every block it held must be free and no sample
        // memory may remain.
        for (int32_t i = 1; i <= BlocksCount(); ++i) EXPECT_EQ(Blocks[i].Kind, BlkFree);
        EXPECT_EQ(MemoryInUse, 0);
    }
}

TEST_F(CarrierBuffer, ZeroSizeIsRefused) {
    BlockCarrBuffClass b;
    b.ReDimSize(10);
    // A zero size is refused with a script error, and the earlier size of 10 stays.
    b.ReDimSize(0);
    EXPECT_EQ(b.WaveINos, 10);
    EXPECT_EQ(Script.Messages(), std::vector<std::string>{"Error:\r\nCan not create buffer with zero size"});
}

TEST_F(CarrierBuffer, CuttingThroughABlockFileBlockSharesTheFile) {
    BlockCarrBuffClass b = Filled(Ramp(100), 60, BlkFile);
    int32_t files = BlockFilesCount();
    // Cutting to 30 splits the first 60-sample file block, and the shortened block keeps using the
    // same block file instead of making a new one.
    b.ReDimSize(30);
    EXPECT_EQ(Blocks[b.BlockList[1]].Kind, BlkFile);
    EXPECT_EQ(BlockFilesCount(), files);
    // Index 0 of q is unused; QuickBuffGet(1, q) fills q[1] onward from position 1.
    std::vector<int16_t> q(31, -1);
    b.QuickBuffGet(1, q);
    EXPECT_EQ(std::vector<int16_t>(q.begin() + 1, q.end()), Ramp(30));
}

TEST_F(CarrierBuffer, OutsideTheBufferReadsZeroAndIgnoresWrites) {
    BlockCarrBuffClass b = Filled(Ramp(10), 4, BlkMemory);
    // Position 0, negatives, one past the end and a far position all read 0, and writes there
    // leave the samples unchanged, as the range read below shows.
    for (int32_t p : {0, -5, 11, 1 << 30}) {
        EXPECT_EQ(b.WaveLR(p), 0);
        b.WaveLR(p, 99);
    }
    std::vector<int16_t> all(11);
    b.ReadRange(1, 10, all.data() + 1);
    EXPECT_EQ(std::vector<int16_t>(all.begin() + 1, all.end()), Ramp(10));
}

// Every kind reads the same through WaveLR, ReadRange and QuickBuffGet.
TEST_F(CarrierBuffer, ReadsAgreeForEveryKind) {
    std::vector<int16_t> v(1000);
    // The values run from -18000 to 18963, fit in int16 and differ from each other; blocks of 333
    // give three full blocks plus one of a single sample.
    for (int i = 0; i < 1000; ++i) v[i] = static_cast<int16_t>(i * 37 - 18000);
    for (BlockKind kind : {BlkMemory, BlkMemAndFile, BlkFile}) {
        SCOPED_TRACE(static_cast<int32_t>(kind));
        BlockCarrBuffClass b = Filled(v, 333, kind);
        std::vector<int16_t> q(1001, 0);
        b.QuickBuffGet(1, q);
        for (int i = 1; i <= 1000; ++i) ASSERT_EQ(q[i], v[i - 1]);
        // r is pre-filled with 5 so that zeros prove the reader fills outside positions: -4..0
        // land in r[0..4], 1..1000 in r[5..1004], 1001..1005 in r[1005..1009].
        std::vector<int16_t> r(1010, 5);
        b.ReadRange(-4, 1010, r.data());   // positions -4..1005
        for (int i = 0; i < 5; ++i) EXPECT_EQ(r[i], 0);
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(r[i + 5], v[i]);
        for (int i = 1005; i < 1010; ++i) EXPECT_EQ(r[i], 0);
        // Reading backwards in steps of 7 crosses block edges in reverse, so the cached block must
        // switch each time.
        for (int i = 1000; i >= 1; i -= 7) ASSERT_EQ(b.WaveLR(i), v[i - 1]);
    }
}

TEST_F(CarrierBuffer, QuickBuffGetLoadsNothingAndLeavesTheTailAlone) {
    std::string f = UserFile("m.raw", Le16(Ramp(50)));
    int32_t slot = OrgFileAdd(f, 1, 16);
    BlockCarrBuffClass b;
    b.BuffBlocksPutFresh({0, OrgBlock(slot, 50, 1)});
    std::vector<int16_t> q(21, 7);
    // Positions 41..50 fill q[1..10]; q[11..20] lie past the end and keep their 7s, and q[0] is
    // never touched.
    b.QuickBuffGet(41, q);
    EXPECT_EQ(q[0], 7);
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(q[i], 40 + i);
    for (int i = 11; i <= 20; ++i) EXPECT_EQ(q[i], 7);
    EXPECT_EQ(Blocks[b.BlockList[1]].Kind, BlkOrgFile);
    EXPECT_EQ(MemoryInUse, 0);
}

TEST_F(CarrierBuffer, WritingIntoAnOriginalFileBlockLoadsAndDetachesIt) {
    std::string f = UserFile("m.raw", Le16(Ramp(50)));
    int32_t slot = OrgFileAdd(f, 1, 16);
    BlockCarrBuffClass b;
    b.BuffBlocksPutFresh({0, OrgBlock(slot, 50, 1)});
    // Writing one sample loads the original-file block into memory and releases its hold on the
    // file; the file on disk keeps its old bytes.
    b.WaveLR(10, -1);
    EXPECT_EQ(Blocks[b.BlockList[1]].Kind, BlkMemory);
    EXPECT_EQ(OrgFiles[slot].UseCount, 0);
    EXPECT_EQ(b.WaveLR(10), -1);
    EXPECT_EQ(b.WaveLR(11), 11);
    EXPECT_EQ(zvtest::ReadBytes(f), Le16(Ramp(50)));
}

TEST_F(CarrierBuffer, WritingIntoAMemoryAndFileBlockDetachesItFromTheFile) {
    BlockCarrBuffClass b = Filled(Ramp(10), 10, BlkMemAndFile);
    int32_t file = Blocks[b.BlockList[1]].FileIndex;
    EXPECT_EQ(b.WaveLR(3), 3);   // reading keeps it kind 1
    EXPECT_EQ(Blocks[b.BlockList[1]].Kind, BlkMemAndFile);
    // Reading leaves the block memory-and-file, but a write detaches it and drops the block file's
    // use count to 0; the file keeps the old samples.
    b.WaveLR(3, 300);
    EXPECT_EQ(Blocks[b.BlockList[1]].Kind, BlkMemory);
    EXPECT_EQ(BlockFiles[file].UseCount, 0);
    EXPECT_EQ(b.WaveLR(3), 300);
    EXPECT_EQ(zvtest::ReadBytes(BlockFiles[file].FileName), Le16(Ramp(10)));
}

TEST_F(CarrierBuffer, WritingSilenceMakesOnlyThatBlockMemory) {
    BlockCarrBuffClass b;
    b.ReDimSize(1200000);
    // Position 600000 is past 524288, so only the second silence block becomes memory.
    b.WaveLR(600000, 5);
    EXPECT_EQ(Blocks[b.BlockList[1]].Kind, BlkSilence);
    EXPECT_EQ(Blocks[b.BlockList[2]].Kind, BlkMemory);
    EXPECT_EQ(b.WaveLR(600000), 5);
    EXPECT_EQ(b.WaveLR(1), 0);
    EXPECT_EQ(Blocks[b.BlockList[1]].Kind, BlkSilence);   // reading silence loads nothing
}

TEST_F(CarrierBuffer, WriteRangeAcrossBlocksAndPastTheEnd) {
    // Twenty zeros in blocks of 6 give file blocks of 6, 6, 6 and 2, so the first write crosses
    // from the third block into the fourth.
    BlockCarrBuffClass b = Filled(std::vector<int16_t>(20, 0), 6, BlkFile);
    std::vector<int16_t> in = Ramp(10, 100);
    b.WriteRange(15, 10, in.data());   // 15..24: the last four fall outside
    b.WriteRange(-2, 4, in.data());    // -2..1: only position 1
    std::vector<int16_t> out(20);
    b.ReadRange(1, 20, out.data());
    std::vector<int16_t> want(20, 0);
    // Position 1 gets in[3] (103), the only element of the second write that lands inside;
    // positions 15..20 get 100..105 from the first write.
    want[0] = 103;
    for (int i = 14; i < 20; ++i) want[i] = static_cast<int16_t>(100 + i - 14);
    EXPECT_EQ(out, want);
    EXPECT_EQ(b.WaveINos, 20);
}

// The sample cache must notice when the store spills the block under it.
TEST_F(CarrierBuffer, CachedBlockIsNotUsedAfterTheStoreSpillsIt) {
    // Filling six more buffers and writing into each pushes the store past this budget, and the
    // store spills a's block, which a's sample cache still refers to.
    MemoryBudget = 1000;
    BlockCarrBuffClass a = Filled(Ramp(100), 100, BlkMemory);
    EXPECT_EQ(a.WaveLR(50), 50);
    std::vector<BlockCarrBuffClass> others;
    for (int i = 0; i < 6; ++i) {
        others.push_back(Filled(Ramp(100, 1000 * (i + 1)), 100, BlkMemory));
        others.back().WaveLR(1, 1);
    }
    EXPECT_EQ(Blocks[a.BlockList[1]].Kind, BlkFile);
    EXPECT_EQ(a.WaveLR(51), 51);
    a.WaveLR(52, -52);
    EXPECT_EQ(Blocks[a.BlockList[1]].Kind, BlkMemory);
    EXPECT_EQ(a.WaveLR(52), -52);
}

TEST_F(CarrierBuffer, PutFreshTakesOwnershipAndAnEmptyListEmptiesTheBuffer) {
    BlockCarrBuffClass b = Filled(Ramp(10), 5, BlkMemory);
    std::vector<int32_t> mine;
    // BuffBlocksGet returns the buffer's own block numbers; BuffBlocksGetCopy returns new blocks
    // with the same samples, so the numbers differ.
    b.BuffBlocksGet(mine);
    ASSERT_EQ(mine.size(), 3u);
    std::vector<int32_t> copies;
    b.BuffBlocksGetCopy(copies);
    EXPECT_NE(copies[1], mine[1]);
    // Handing back one of its own blocks keeps it; the other is freed.
    Blocks[mine[2]].WavePos = 1;
    b.BuffBlocksPutFresh({0, mine[2]});
    EXPECT_EQ(b.WaveINos, 5);
    EXPECT_EQ(Blocks[mine[1]].Kind, BlkFree);
    EXPECT_EQ(b.WaveLR(1), 6);
    // A list naming one block twice throws, and the buffer keeps its previous 5 samples.
    EXPECT_THROW(b.BuffBlocksPutFresh({0, copies[1], copies[1]}), VbError);
    EXPECT_EQ(b.WaveINos, 5);
    b.BuffBlocksPutFresh({0});
    EXPECT_EQ(b.WaveINos, 0);
    EXPECT_EQ(b.BlockCount(), 0);
    EXPECT_EQ(b.CurrentBlock, 0);
    // A list with no placeholder at all also leaves the buffer empty.
    b.BuffBlocksPutFresh({});
    EXPECT_EQ(b.WaveINos, 0);
    BlockCarrBuffClass c;
    c.BuffBlocksPutFresh(copies);
    EXPECT_EQ(c.WaveLR(2), 2);
}

TEST_F(CarrierBuffer, DestroyingFreesTheBlocksAndPurgesTheirFiles) {
    std::string name;
    {
        BlockCarrBuffClass b = Filled(Ramp(10), 10, BlkFile);
        name = BlockFiles[Blocks[b.BlockList[1]].FileIndex].FileName;
        // Moving leaves the source empty; only the moved-to buffer owns the blocks, and its
        // destruction frees them and deletes their block file.
        BlockCarrBuffClass moved = std::move(b);
        EXPECT_EQ(b.WaveINos, 0);
        EXPECT_EQ(moved.WaveLR(10), 10);
    }
    EXPECT_FALSE(IsRegularFile(name));
    for (int32_t i = 1; i <= BlocksCount(); ++i) EXPECT_EQ(Blocks[i].Kind, BlkFree);
}

// A stereo pair read through two buffers, channel by channel.
TEST_F(CarrierBuffer, StereoChannelsThroughTwoBuffers) {
    std::vector<int16_t> frames;
    for (int i = 1; i <= 30; ++i) {
        frames.push_back(static_cast<int16_t>(i));
        frames.push_back(static_cast<int16_t>(-i));
    }
    std::string f = UserFile("st.raw", Le16(frames));
    int32_t slot = OrgFileAdd(f, 2, 16);
    // The third arguments, 1 and 3, make the blocks read the left and right sample of each
    // interleaved frame, as the loop below checks.
    int32_t l = OrgBlock(slot, 30, 1), r = OrgBlock(slot, 30, 3);
    OrgBlockPairAdd(l, r);
    BlockCarrBuffClass L, R;
    L.BuffBlocksPutFresh({0, l});
    R.BuffBlocksPutFresh({0, r});
    for (int i = 1; i <= 30; ++i) {
        ASSERT_EQ(L.WaveLR(i), i);
        ASSERT_EQ(R.WaveLR(i), -i);
    }
    // Reading loads nothing: both blocks still read the file in place.
    EXPECT_EQ(OrgFiles[slot].UseCount, 2);
    EXPECT_EQ(Blocks[l].Kind, BlkOrgFile);
    EXPECT_EQ(MemoryInUse, 0);
    // Writing a sample detaches the block (its pair partner is loaded with it),
    // and reads see the new value.
    L.WaveLR(5, 500);
    EXPECT_EQ(Blocks[L.BlockList[1]].Kind, BlkMemory);
    EXPECT_EQ(OrgFiles[slot].UseCount, 0);
    EXPECT_EQ(L.WaveLR(5), 500);
    EXPECT_EQ(L.WaveLR(6), 6);
    EXPECT_EQ(R.WaveLR(5), -5);
}

} // namespace
