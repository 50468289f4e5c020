#include "platform/VbError.h"
#include "storage/BlockCarrBuffClass.h"
#include "storage/ResultFile.h"
#include "app/AppGlobals.h"
#include "tests/storage/StoreTestSupport.h"
#include <cstdlib>
#include <cstring>
#include <functional>

using namespace zv;

namespace {

class ResultFiles : public zvtest::StoreFixture {
protected:
    static std::vector<int16_t> Wave(size_t n, int seed) {
        std::vector<int16_t> v(n);
        for (size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>((i * 7919 + seed * 104729) % 65536 - 32768);
        return v;
    }
    static std::vector<int16_t> All(BlockCarrBuffClass& b) {
        std::vector<int16_t> v(static_cast<size_t>(b.WaveINos));
        if (!v.empty()) b.ReadRange(1, b.WaveINos, v.data());
        return v;
    }
    // Appends v in pieces of changing size, as a stream hands over its runs.
    static void AppendInPieces(ResultFile& f, int channel, const std::vector<int16_t>& v) {
        size_t at = 0, piece = 1;
        while (at < v.size()) {
            const size_t n = std::min(piece, v.size() - at);
            f.Append(channel, v.data() + at, static_cast<int32_t>(n));
            at += n;
            piece = piece * 3 + 7;
        }
    }
};

// A routine's result meeting a full disk says so as a save does, naming the
// file it was writing, and so does a block spilled to its file.
TEST_F(ResultFiles, AFullDiskReadsDiskFullWithTheFileItMet) {
    zvtest::SmallDisk disk(64);
    if (disk.Path().empty()) GTEST_SKIP() << "cannot mount a small disk here";
    const std::string runFolder = SessionTempDir;
    SessionTempDir = disk.Path();
    const auto wave = Wave(100000, 3);   // 200 KB, more than the disk holds
    struct Case {
        const char* Writer;
        std::function<void()> Write;
    } cases[] = {
        {"a routine's result",
         [&] {
             ResultFile f(1, 16);
             f.Append(0, wave.data(), static_cast<int32_t>(wave.size()));
             BlockCarrBuffClass out;
             f.Finish(out, nullptr);
         }},
        {"a long result, its runs written while the routine goes on",
         [&] {
             const auto longWave = Wave(1500000, 4);   // 3 MB: runs handed to the writer
             ResultFile f(1, 16);
             for (int i = 0; i < 4; ++i) f.Append(0, longWave.data(), static_cast<int32_t>(longWave.size()));
             BlockCarrBuffClass out;
             f.Finish(out, nullptr);
         }},
        {"a block written to its file",
         [&] {
             BlockCarrBuffClass held;
             held.BuffBlocksPutFresh({0, MemBlock(wave)});
             BlockWriteToFile(held.BlockList[1]);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Writer);
        try {
            c.Write();
            ADD_FAILURE() << "the write went through";
        } catch (const VbError& e) {
            EXPECT_EQ(e.Number, vbErrDiskFull);
            EXPECT_EQ(e.Description.substr(0, 11 + disk.Path().size() + 1), "Disk full: " + disk.Path() + "/")
                << e.Description;
        }
    }
    SessionTempDir = runFolder;
}

// Both channels in pieces of changing size, now both at once, now one of them
// (so either may run ahead of the other).
void AppendMixed(ResultFile& f, const std::vector<int16_t>& l, const std::vector<int16_t>& r) {
    const std::vector<int16_t>* v[2] = {&l, &r};
    size_t at[2] = {0, 0}, piece = 1;
    for (int step = 0; at[0] < l.size() || at[1] < r.size(); ++step, piece = piece * 3 + 7) {
        const int c = step % 3 - 1;   // -1: both
        if (c < 0) {
            const size_t n = std::min({piece, l.size() - at[0], r.size() - at[1]});
            f.AppendFrames(l.data() + at[0], r.data() + at[1], static_cast<int32_t>(n));
            at[0] += n;
            at[1] += n;
            if (n > 0) continue;
        }
        const int one = c < 0 ? (at[0] < l.size() ? 0 : 1) : c;
        const size_t n = std::min(piece % 5000, v[one]->size() - at[one]);
        f.Append(one, v[one]->data() + at[one], static_cast<int32_t>(n));
        at[one] += n;
    }
}

TEST_F(ResultFiles, TwoChannelsReadBackInPlaceAndTheFileGoesWithTheLastBlock) {
    const auto left = Wave(1200000, 1), right = Wave(1100000, 2);   // several blocks, unequal lengths
    for (bool mixed : {false, true}) {
        SCOPED_TRACE(mixed);
        {
            BlockCarrBuffClass l, r;
            {
                ResultFile f(2, 16);
                if (mixed) {
                    AppendMixed(f, left, right);
                } else {
                    AppendInPieces(f, 0, left);
                    AppendInPieces(f, 1, right);
                }
                f.Finish(l, &r);
            }
            EXPECT_EQ(l.WaveINos, 1200000);
            EXPECT_EQ(r.WaveINos, 1100000);
            for (BlockCarrBuffClass* b : {&l, &r})
                for (int32_t i = 1; i <= b->BlockCount(); ++i) EXPECT_EQ(Blocks[b->BlockList[i]].Kind, BlkOrgFile);
            EXPECT_EQ(MemoryInUse, 0) << "nothing of the result sits in memory";
            EXPECT_TRUE(All(l) == left);
            EXPECT_TRUE(All(r) == right);
            EXPECT_EQ(zvtest::FilesIn(RunDir).size(), 1u);
        }
        BlockFilesPurge();
        EXPECT_TRUE(zvtest::FilesIn(RunDir).empty());
    }
}

// A long result is handed to its file in whole pages, the rest kept for the
// next run: what is read back is what was written, in each way of appending.
TEST_F(ResultFiles, ALongResultReadsBackAsWrittenInEveryWayOfAppending) {
    const auto left = Wave(1500001, 7), right = Wave(1500001, 8);   // 6 MB of frames, no whole number of blocks
    std::vector<unsigned char> coded(2 * left.size() * 2);
    for (size_t i = 0; i < left.size(); ++i) {
        std::memcpy(&coded[4 * i], &left[i], 2);
        std::memcpy(&coded[4 * i + 2], &right[i], 2);
    }
    struct Case {
        const char* Way;
        std::function<void(ResultFile&)> Append;
    } cases[] = {
        {"as frames", [&](ResultFile& f) { f.AppendFrames(left.data(), right.data(), static_cast<int32_t>(left.size())); }},
        {"channel by channel, in pieces",
         [&](ResultFile& f) {
             AppendInPieces(f, 0, left);
             AppendInPieces(f, 1, right);
         }},
        {"coded already",
         [&](ResultFile& f) {
             f.AppendCoded(coded.data(), 1000);   // a piece off the block boundaries first
             f.AppendCoded(coded.data() + 4000, static_cast<int64_t>(left.size()) - 1000);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Way);
        {
            BlockCarrBuffClass l, r;
            {
                ResultFile f(2, 16);
                c.Append(f);
                f.Finish(l, &r);
            }
            ASSERT_GE(l.BlockCount(), 1);
            EXPECT_TRUE(All(l) == left);
            EXPECT_TRUE(All(r) == right);
        }
        BlockFilesPurge();
    }
}

// A result is a buffer like any other: writing into it takes its pair into
// memory and leaves the other channel as it was.
TEST_F(ResultFiles, WritingIntoAResultLoadsItsPair) {
    const auto left = Wave(3000, 5), right = Wave(3000, 6);
    BlockCarrBuffClass l, r;
    {
        ResultFile f(2, 16);
        f.Append(0, left.data(), 3000);
        f.Append(1, right.data(), 3000);
        f.Finish(l, &r);
    }
    l.WaveLR(1000, 1234);
    const int16_t more[3] = {7, 8, 9};
    r.WriteRange(2999, 3, more);
    auto expectL = left, expectR = right;
    expectL[999] = 1234;
    expectR[2998] = 7;
    expectR[2999] = 8;
    EXPECT_EQ(All(l), expectL);
    EXPECT_EQ(All(r), expectR);
    EXPECT_EQ(Blocks[l.BlockList[1]].Kind, BlkMemory);
}

TEST_F(ResultFiles, EightBitResultsAreStoredAsBytesAndAValueOutsideTheirRangeLeavesNothing) {
    std::vector<int16_t> v;
    for (int x = -128; x <= 127; ++x) v.push_back(static_cast<int16_t>(x));
    {
        BlockCarrBuffClass b;
        ResultFile f(1, 8);
        f.Append(0, v.data(), static_cast<int32_t>(v.size()));
        f.Finish(b, nullptr);
        EXPECT_EQ(OrgFiles[Blocks[b.BlockList[1]].FileIndex].Bits, 8);
        EXPECT_EQ(All(b), v);
    }
    BlockFilesPurge();
    {
        ResultFile f(1, 8);
        const int16_t bad[2] = {5, 128};
        EXPECT_THROW(f.Append(0, bad, 2), VbError);
    }
    EXPECT_TRUE(zvtest::FilesIn(RunDir).empty());
}

TEST_F(ResultFiles, AnEmptyResultMakesNoFile) {
    BlockCarrBuffClass l, r;
    ResultFile f(2, 16);
    f.Finish(l, &r);
    EXPECT_EQ(l.WaveINos, 0);
    EXPECT_EQ(r.WaveINos, 0);
    EXPECT_TRUE(zvtest::FilesIn(RunDir).empty());
}

// Two channels read together give what each reads alone, over every mix of
// blocks: frames of one opened file in place (read once for both), ranges of
// it that do not line up, memory, silence and past the end.
TEST_F(ResultFiles, ChannelsReadTogetherAsEachReadsAlone) {
    const int32_t frames = 3000;
    std::vector<int16_t> l = Wave(frames, 3), r = Wave(frames, 4), inter;
    for (int32_t i = 0; i < frames; ++i) {
        inter.push_back(l[i]);
        inter.push_back(r[i]);
    }
    const std::string path = UserFile("pair.raw", "HEAD" + Le16(inter));
    const int32_t slot = OrgFileAdd(path, 2, 16);
    // Left: in place 1..1000, memory 1001..1500, in place 1501..3000.
    // Right: in place 1..700, silence 701..1200, in place 1201..2600 (shorter).
    auto frame = [](int32_t pos, int c) { return 5 + 4 * (pos - 1) + 2 * c; };
    std::vector<int32_t> listL{0, OrgBlock(slot, 1000, frame(1, 0), 1),
                               MemBlock(std::vector<int16_t>(l.begin() + 1000, l.begin() + 1500), 1001),
                               OrgBlock(slot, 1500, frame(1501, 0), 1501)};
    int32_t silence = BlockNew(500, BlkSilence);
    Blocks[silence].WavePos = 701;
    std::vector<int32_t> listR{0, OrgBlock(slot, 1400, frame(1201, 1), 1201), OrgBlock(slot, 700, frame(1, 1), 1), silence};
    BlockCarrBuffClass bl, br;
    bl.BuffBlocksPutFresh(listL);
    br.BuffBlocksPutFresh(listR);
    BlockListView views[2] = {{bl.BlockList.WithSlotZero().data(), bl.BlockCount()},
                              {br.BlockList.WithSlotZero().data(), br.BlockCount()}};
    std::vector<ChannelStretch> st;
    ChannelStretches(views, 2, 1, frames, st);
    std::vector<std::pair<int64_t, bool>> layout;
    for (const ChannelStretch& s : st) layout.emplace_back(s.From, s.InPlaceFile != 0);
    EXPECT_EQ(layout, (std::vector<std::pair<int64_t, bool>>{
                          {1, true}, {701, false}, {1001, false}, {1201, false}, {1501, true}, {2601, false}}));
    for (auto [start, count] : {std::pair{1, 3000}, std::pair{650, 900}, std::pair{-5, 20}, std::pair{2590, 50}}) {
        SCOPED_TRACE(start);
        std::vector<int16_t> a(count), b(count), ea(count), eb(count);
        BlockCarrBuffClass* bufs[2] = {&bl, &br};
        int16_t* out[2] = {a.data(), b.data()};
        ReadRanges(bufs, 2, start, count, out);
        bl.ReadRange(start, count, ea.data());
        br.ReadRange(start, count, eb.data());
        EXPECT_EQ(a, ea);
        EXPECT_EQ(b, eb);
    }
}

} // namespace
