/*
 * Tests the flat int32 list that records a block sequence for saving, and the raw array files that
 * hold it. BlocksToFileList builds the list and BlocksFromFileList turns it back into blocks,
 * reusing file slots the store already knows. As the cases build it, element 0 counts the elements
 * after it and element 1 counts entries. Each entry is a string block holding a file name, then
 * length, kind code, position and three more values, which are offset, channels and bits for audio
 * files. StringToBytes and BytesToString handle the name blocks, and ReadLongArrayFile and
 * WriteLongArrayFile store the list.
 */
#include "app/BookmarkIni.h"
#include "platform/Paths.h"
#include "platform/VbError.h"
#include "storage/BlockCarrBuffClass.h"
#include "tests/storage/StoreTestSupport.h"
#include <cstring>
#include <filesystem>

using namespace zv;

namespace {

class BlockList : public zvtest::StoreFixture {};

TEST_F(BlockList, OneSilenceBlockAndAnEmptyList) {
    int32_t b = BlockNew(1000, BlkSilence);
    Blocks[b].WavePos = 1;
    std::vector<int32_t> list;
    BlocksToFileList({0, b}, list);
    // Count 10, one entry, a one-byte name block {2, 1, 32}, then length 1000, code 5 for silence,
    // position 1 and three zeros.
    EXPECT_EQ(list, (std::vector<int32_t>{10, 1, 2, 1, 32, 1000, 5, 1, 0, 0, 0}));
    BlocksToFileList({0}, list);
    // An empty block list gives {1, 0}, with or without the placeholder element.
    EXPECT_EQ(list, (std::vector<int32_t>{1, 0}));
    BlocksToFileList({}, list);
    EXPECT_EQ(list, (std::vector<int32_t>{1, 0}));
}

// The file name's string block for names of several lengths.
struct NameCase {
    std::string name;
    std::vector<int32_t> block;
};

TEST_F(BlockList, StringBlocksOfNames) {
    // Packs up to four characters into one int32 in memory order, the way the name block is
    // expected to store them.
    auto pack = [](const char* s) {
        int32_t v = 0;
        std::memcpy(&v, s, std::strlen(s) < 4 ? std::strlen(s) : 4);
        return v;
    };
    // In each block, the first element counts the elements after it and the second is the byte
    // length; the 6- and 14-character names also end in a zero element.
    const NameCase cases[] = {
        {"", {1, 0}},
        {"ab", {2, 2, pack("ab")}},
        {"abcdef", {4, 6, pack("abcd"), pack("ef"), 0}},
        {"abcdefghij", {4, 10, pack("abcd"), pack("efgh"), pack("ij")}},
        {"abcde", {3, 5, pack("abcd"), pack("e")}},
        {"abcdefghijklmn", {6, 14, pack("abcd"), pack("efgh"), pack("ijkl"), pack("mn"), 0}},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> sb;
        StringToBytes(c.name, sb);
        EXPECT_EQ(sb, c.block);
        // The output starts as "x" to show that BytesToString replaces the string instead of
        // appending to it.
        std::string back = "x";
        BytesToString(sb, back);
        EXPECT_EQ(back, c.name);
    }
}

TEST_F(BlockList, EveryKindRoundTripsAndSharesItsFiles) {
    std::vector<int16_t> frames;
    for (int i = 1; i <= 20; ++i) {
        frames.push_back(static_cast<int16_t>(i));
        frames.push_back(static_cast<int16_t>(-i));
    }
    // A non-ASCII folder name: stored as UTF-8 bytes and read back whole.
    MakeDirectory(Home + "/Aufnahmen äöü 録音");
    std::string org = zvtest::WriteBytes(Home + "/Aufnahmen äöü 録音/Stimme ß.raw", Le16(frames));
    int32_t slot = OrgFileAdd(org, 2, 16);
    // Only the right channel is referenced, so the read-back below must see the negative samples
    // alone.
    int32_t right = OrgBlock(slot, 20, 3, 1);
    int32_t mem = MemBlock(Ramp(10), 21);
    BlockWriteToFile(mem);
    int32_t sil = BlockNew(5, BlkSilence);
    Blocks[sil].WavePos = 31;
    std::vector<int32_t> list;
    BlocksToFileList({0, right, mem, sil}, list);
    EXPECT_EQ(list[0], static_cast<int32_t>(list.size()) - 1);
    EXPECT_EQ(list[1], 3);
    std::string name;
    size_t next = 0;
    // ReadStringBlock sets next to the first element after the name block, so next+1 is the code,
    // next+4 the channels and next+5 the bits.
    ASSERT_TRUE(ReadStringBlock(list, 2, name, next));
    EXPECT_EQ(name, org);
    EXPECT_EQ(list[next + 1], 4);
    EXPECT_EQ(list[next + 4], 2);    // channels
    EXPECT_EQ(list[next + 5], 16);   // bits
    // Codes 3 and 5 repeat the channels and bits of the code-4 entry before them.
    EXPECT_EQ(list.back(), 16);
    EXPECT_EQ(list[list.size() - 2], 2);

    int32_t fileSlot = Blocks[mem].FileIndex;
    std::vector<int32_t> got;
    // Without load-now, known files are reused: the original-file slot and the block file each
    // gain one user, taking their use counts to 2.
    BlocksFromFileList(list, got, false);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], 0);
    EXPECT_EQ(Blocks[got[1]].Kind, BlkOrgFile);
    EXPECT_EQ(Blocks[got[1]].FileIndex, slot);    // known file: no new slot
    EXPECT_EQ(OrgFiles[slot].UseCount, 2);
    EXPECT_EQ(Blocks[got[2]].Kind, BlkFile);
    EXPECT_EQ(Blocks[got[2]].FileIndex, fileSlot);
    EXPECT_EQ(BlockFiles[fileSlot].UseCount, 2);
    EXPECT_EQ(Blocks[got[3]].Kind, BlkSilence);
    BlockCarrBuffClass buf;
    buf.BuffBlocksPutFresh(got);
    // 35 is the 20 + 10 + 5 samples of the three entries.
    EXPECT_EQ(buf.WaveINos, 35);
    std::vector<int16_t> all(36, 9);
    buf.QuickBuffGet(1, all);
    for (int i = 1; i <= 20; ++i) EXPECT_EQ(all[i], -i);   // the right channel read alone
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(all[20 + i], i);
    for (int i = 31; i <= 35; ++i) EXPECT_EQ(all[i], 0);
    // Reading the same list again shares the files once more.
    std::vector<int32_t> again;
    BlocksFromFileList(list, again, false);
    EXPECT_EQ(BlockFiles[fileSlot].UseCount, 3);
    EXPECT_EQ(OrgFiles[slot].UseCount, 3);
}

TEST_F(BlockList, LoadNowReadsUnknownFilesAndKeepsNoHoldOnThem) {
    // Another instance's files: a block file and an audio file this store does not know.
    std::string other = zvtest::FreshFolder("otherrun");
    std::string bf = zvtest::WriteBytes(other + "/tm5.tmp", Le16(Ramp(8)));
    std::string af = zvtest::WriteBytes(other + "/take.raw", Le16(Ramp(8, 50)));
    int32_t src1 = BlockNew(8, BlkSilence), src2 = BlockNew(8, BlkSilence);
    // Build the list by hand as the other instance wrote it.
    std::vector<int32_t> list = {0, 2};
    // Each entry gives length 8 and code 3 or 4, then position 1 for the block file and 9 for the
    // audio file, then 1, 1 and 16.
    for (auto [name, code] : {std::pair{bf, 3}, std::pair{af, 4}}) {
        std::vector<int32_t> sb;
        StringToBytes(name, sb);
        list.insert(list.end(), sb.begin(), sb.end());
        list.insert(list.end(), {8, code, code == 3 ? 1 : 9, 1, 1, 16});
    }
    list[0] = static_cast<int32_t>(list.size()) - 1;
    BlockFree(src1);
    BlockFree(src2);
    std::vector<int32_t> got;
    // With load-now, samples from files this store does not know are read into memory blocks, and
    // no file slot keeps their names.
    BlocksFromFileList(list, got, true);
    EXPECT_EQ(Blocks[got[1]].Kind, BlkMemory);
    EXPECT_EQ(Blocks[got[1]].Samples, Ramp(8));
    EXPECT_EQ(Blocks[got[2]].Kind, BlkMemory);
    EXPECT_EQ(Blocks[got[2]].Samples, Ramp(8, 50));
    EXPECT_EQ(Blocks[got[2]].WavePos, 9);
    for (int32_t i = 1; i <= BlockFilesCount(); ++i) EXPECT_EQ(BlockFiles[i].FileName, "");
    for (int32_t i = 1; i <= OrgFilesCount(); ++i) EXPECT_EQ(OrgFiles[i].FileName, "");
    // The file is not write-denied afterwards, so no handle on it was left open.
    EXPECT_FALSE(FileWriteDenied(af));
    BlockFree(got[1]);
    BlockFree(got[2]);
    BlockFilesPurge();
    BlockFilesCloseAll();
    EXPECT_TRUE(IsRegularFile(bf));   // only the instance that made a file deletes it
    EXPECT_TRUE(IsRegularFile(af));
    std::error_code ec;
    std::filesystem::remove_all(other, ec);
}

TEST_F(BlockList, UnknownKindCodeBecomesSilence) {
    // Length 7 with kind code 9, which no kind uses; the reader makes 7 samples of silence and
    // reports an error.
    std::vector<int32_t> list = {10, 1, 2, 1, 32, 7, 9, 1, 0, 0, 0};
    std::vector<int32_t> got;
    BlocksFromFileList(list, got, false);
    EXPECT_EQ(Blocks[got[1]].Kind, BlkSilence);
    EXPECT_EQ(Blocks[got[1]].Length, 7);
    EXPECT_EQ(Script.Messages(), std::vector<std::string>{"Error - Block type can not be converted to Block"});
}

TEST_F(BlockList, MemoryBlockIsNamedAsNotWrittenYet) {
    int32_t s = BlockNew(4, BlkSilence);
    int32_t m = MemBlock(Ramp(3), 5);
    std::vector<int32_t> list;
    // The memory block was never written to a file, so its entry gets the message and borrows the
    // name and code of the silence entry before it.
    BlocksToFileList({0, s, m}, list);
    EXPECT_EQ(Script.Messages(), std::vector<std::string>{"Error - Block should be written to file before converting"});
    // The entry repeats the previous entry's name and code with its own length and position.
    EXPECT_EQ(std::vector<int32_t>(list.end() - 9, list.end()), (std::vector<int32_t>{2, 1, 32, 3, 5, 5, 0, 0, 0}));
}

// Damaged arrays are refused whole: no block is made, nothing is read.
TEST_F(BlockList, DamagedArraysAreRefused) {
    std::string f = UserFile("a.raw", Le16(Ramp(4)));
    std::vector<int32_t> sb;
    StringToBytes(f, sb);
    // Builds a one-entry list for file f with the given six-value tail and a correct element 0.
    auto entry = [&](std::vector<int32_t> tail) {
        std::vector<int32_t> l = {0, 1};
        l.insert(l.end(), sb.begin(), sb.end());
        l.insert(l.end(), tail.begin(), tail.end());
        l[0] = static_cast<int32_t>(l.size()) - 1;
        return l;
    };
    // Length 4, code 4 for an audio file, position 1, offset 1, mono, 16 bits; every damaged case
    // below changes one part of this.
    std::vector<int32_t> good = entry({4, 4, 1, 1, 1, 16});
    std::vector<int32_t> truncated(good.begin(), good.end() - 1);
    std::vector<int32_t> hugeCount = good;
    hugeCount[1] = 100000000;
    std::vector<int32_t> negCount = good;
    negCount[1] = -1;
    std::vector<int32_t> nameTooLong = good;
    nameTooLong[3] = 1000;
    std::vector<int32_t> badN = good;
    // Element 2 is the name block's element count, and element 3 is the name's byte length.
    badN[2] = 1 << 30;
    std::vector<int32_t> zeroN = good;
    zeroN[2] = 0;
    const std::pair<const char*, std::vector<int32_t>> cases[] = {
        {"empty", {}},
        {"one element", {0}},
        {"truncated", truncated},
        {"huge count", hugeCount},
        {"negative count", negCount},
        {"name longer than its block", nameTooLong},
        {"string block past the end", badN},
        {"string block of no elements", zeroN},
        {"negative length", entry({-4, 4, 1, 1, 1, 16})},
        {"offset 0", entry({4, 4, 1, 0, 1, 16})},
        {"three channels", entry({4, 4, 1, 1, 3, 16})},
        {"24 bits", entry({4, 4, 1, 1, 1, 24})},
        {"position past 32 bits", entry({4, 4, 2147483647, 1, 1, 16})},
        {"relative name", [&] {
             std::vector<int32_t> rel;
             StringToBytes("a.raw", rel);
             std::vector<int32_t> l = {0, 1};
             l.insert(l.end(), rel.begin(), rel.end());
             l.insert(l.end(), {4, 3, 1, 1, 0, 0});
             l[0] = static_cast<int32_t>(l.size()) - 1;
             return l;
         }()},
    };
    for (const auto& [what, list] : cases) {
        SCOPED_TRACE(what);
        // got starts as {7} to prove a refused list leaves the output untouched.
        std::vector<int32_t> got = {7};
        EXPECT_THROW(BlocksFromFileList(list, got, false), VbError);
        EXPECT_EQ(got, std::vector<int32_t>{7});
        EXPECT_EQ(BlocksCount(), 0);
        EXPECT_EQ(OrgFilesCount(), 0);
    }
    std::vector<int32_t> got;
    BlocksFromFileList(good, got, false);
    EXPECT_EQ(got.size(), 2u);
}

TEST_F(BlockList, AListWhoseFileCannotBeReadWithLoadNowLeavesNothingBehind) {
    std::string f = UserFile("gone.raw", Le16(Ramp(4)));
    int32_t s = BlockNew(4, BlkSilence);
    std::vector<int32_t> list;
    {
        std::vector<int32_t> sb;
        StringToBytes(f, sb);
        // A silence entry comes first, so a failure in the second entry must also free the silence
        // block the first one made.
        list = {0, 2, 2, 1, 32, 4, 5, 1, 0, 0, 0};
        list.insert(list.end(), sb.begin(), sb.end());
        // The entry asks for 400 samples from position 5 of a 4-sample file, so the load-now read
        // fails.
        list.insert(list.end(), {400, 4, 5, 1, 1, 16});
        list[0] = static_cast<int32_t>(list.size()) - 1;
    }
    BlockFree(s);
    std::vector<int32_t> got;
    EXPECT_THROW(BlocksFromFileList(list, got, true), VbError);
    for (int32_t i = 1; i <= BlocksCount(); ++i) EXPECT_EQ(Blocks[i].Kind, BlkFree);
    EXPECT_EQ(MemoryInUse, 0);
}

// A list from outside names a small file with huge lengths: the lengths are
// checked against the file before they size anything.
TEST_F(BlockList, LengthsAreCheckedAgainstTheFileBeforeTheyAreAllocated) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's own allocator ignores the memory limit this test sets";
#endif
    std::string f = UserFile("small.raw", std::string(600, '\1'));
    struct Case {
        const char* name;
        int32_t code, channels;
    } cases[] = {{"block file", 3, 1}, {"mono audio file", 4, 1}, {"stereo audio file", 4, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> list = {0, 1};
        std::vector<int32_t> sb;
        StringToBytes(f, sb);
        list.insert(list.end(), sb.begin(), sb.end());
        // 1400000000 16-bit samples would take about 2.8 GB against a 600-byte file; inside the
        // 512 MiB limit, allocating first shows up as bad_alloc instead of the past-end error.
        list.insert(list.end(), {1400000000, c.code, 1, 1, c.channels, 16});
        list[0] = static_cast<int32_t>(list.size()) - 1;
        std::string said = zvtest::RunInChild(
            [&]() -> std::string {
                std::vector<int32_t> got;
                try {
                    BlocksFromFileList(list, got, true);
                } catch (const VbError& e) {
                    return e.Description;
                } catch (const std::bad_alloc&) {
                    return "allocated first";
                }
                return "read";
            },
            false, 512LL << 20);
        EXPECT_EQ(said, VbErrorText(vbErrInputPastEnd));
    }
}

TEST_F(BlockList, TheArrayInAFileIsRawLittleEndianFromElementZero) {
    std::vector<int32_t> list = {10, 1, 2, 1, 32, 1000, 5, 1, 0, 0, 0};
    std::string path = Home + "/InfoLeft.dat";
    ASSERT_TRUE(WriteLongArrayFile(path, list));
    std::string bytes = zvtest::ReadBytes(path);
    // Eleven int32 elements make 44 bytes; element 0 (10) opens the file, and element 5 (1000)
    // sits at byte 20.
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x0a\0\0\0\x01\0\0\0", 8));
    EXPECT_EQ(bytes.substr(20, 4), std::string("\xe8\x03\0\0", 4));
    std::vector<int32_t> back;
    ASSERT_TRUE(ReadLongArrayFile(path, back));
    EXPECT_EQ(back, list);
    // Element 0 that disagrees with the file's size is refused.
    zvtest::WriteBytes(path, std::string("\x0b\0\0\0", 4) + bytes.substr(4));
    EXPECT_FALSE(ReadLongArrayFile(path, back));
    EXPECT_TRUE(back.empty());
    zvtest::WriteBytes(path, bytes.substr(0, 43));
    EXPECT_FALSE(ReadLongArrayFile(path, back));
    EXPECT_FALSE(ReadLongArrayFile(Home + "/none.dat", back));
}

} // namespace
