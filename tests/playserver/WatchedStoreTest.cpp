// The playback server reads the user's files it is handed in place, watched:
// it copies nothing aside (the editor does), so nothing holds what a file
// held when it was first read. Whatever another program does to it then,
// growth too (which hides what else that program wrote), the server plays
// the file as it was or silence, never that program's sound.
#include "platform/HeldFile.h"
#include "storage/WoroFileBlockMod.h"
#include "tests/playserver/PlayServerTestKit.h"
#include "tests/support/TestSupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace zv;

namespace {

constexpr int32_t BlockFrames = 1 << 20;   // 2 MB of mono 16-bit samples
constexpr int32_t BlockCount = 3;          // 6 MB: too long to copy at once
constexpr int64_t DataAt = 44;

std::vector<int16_t> Samples(size_t n, int seed) {
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<int16_t>((i * 31 + static_cast<size_t>(seed) * 977) % 50000 - 25000 + 1);
    return v;
}

std::string BytesOf(const std::vector<int16_t>& v) {
    return std::string(reinterpret_cast<const char*>(v.data()), v.size() * 2);
}

class WatchedStore : public zvtest::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        BlockStoreReset();
        UseServerStorePolicy(Budget);
        // A FUSE mount: no lease binds its writers.
        HeldFilesFileSystemTypeIs([](int) { return FuseMagic; });
    }
    void TearDown() override {
        BlockStoreReset();
        UseMainStorePolicy();
        HeldFilesFileSystemTypeIs({});
        HeldFilesCopyIn({});
        AppFixture::TearDown();
    }
};

} // namespace

TEST_F(WatchedStore, AnotherProgramsSoundIsNeverPlayedAsTheFiles) {
    std::vector<int16_t> original = Samples(size_t(BlockCount) * BlockFrames, 1);
    // It ends in silence, as a recording often does: cut short and made
    // longer again, it ends in the same zeros.
    std::fill(original.end() - (64 << 10), original.end(), int16_t{0});
    const std::string foreign = BytesOf(Samples(1 << 19, 7));   // 1 MiB
    const std::string dir = zvtest::FreshFolder("watched");
    const std::string file = dir + "/take.wav", other = dir + "/other.wav";
    auto write = [&](const std::string& bytes, int64_t at) {
        const int w = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(w, 0);
        EXPECT_EQ(::pwrite(w, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
        ::close(w);
    };
    const int64_t size = DataAt + static_cast<int64_t>(original.size()) * 2;
    auto append = [&] { write(BytesOf(Samples(1 << 20, 5)), size); };
    const int64_t middle = DataAt + int64_t(BlockFrames) * 2 + (int64_t(1) << 19);   // in the second block
    struct Case {
        const char* Name;
        std::function<void()> Write;
        bool Played;   // the file is still played as it was
    };
    const Case cases[] = {
        {"rewrites the middle and adds to it", [&] { write(foreign, middle), append(); }, false},
        {"cut short and made longer than it was in one go",
         [&] {
             ASSERT_EQ(::truncate(file.c_str(), 1 << 20), 0);
             ASSERT_EQ(::truncate(file.c_str(), size + (1 << 20)), 0);
         },
         false},
        {"only adds to it", append, false},
        {"rewrites the middle, as long as it was", [&] { write(foreign, middle); }, false},
        {"renamed over", [&] { ASSERT_EQ(std::rename(other.c_str(), file.c_str()), 0); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        BlockStoreReset();
        zvtest::WriteBytes(file, std::string(DataAt, 'h') + BytesOf(original));
        zvtest::WriteBytes(other, std::string(DataAt, 'h') + foreign);
        std::vector<zvtest::ListItem> items;
        for (int32_t i = 0; i < BlockCount; ++i)
            items.push_back({file, BlockFrames, FileListEntry::CodeOrgFile, 1 + i * BlockFrames,
                             static_cast<int32_t>(DataAt + 1 + int64_t(i) * BlockFrames * 2), 1, 16});
        std::vector<int32_t> blocks;
        BlocksFromFileList(zvtest::MakeBlockList(items), blocks, false);
        ASSERT_EQ(blocks.size(), size_t(BlockCount) + 1);
        auto play = [&](int32_t i) {
            std::vector<int16_t> got;
            const int32_t b = blocks[static_cast<size_t>(i) + 1];
            BlockReadRange(b, Blocks[b].WavePos, Blocks[b].WavePos + BlockFrames - 1, got);
            return got;
        };
        auto asOpened = [&](int32_t i) {
            const auto from = original.begin() + static_cast<std::ptrdiff_t>(i) * BlockFrames;
            return std::vector<int16_t>(from, from + BlockFrames);
        };
        // The first read holds the file: watched, no copy.
        ASSERT_TRUE(play(0) == asOpened(0));
        const OrgFileInfo& f = OrgFiles[Blocks[blocks[1]].FileIndex];
        ASSERT_TRUE(f.Hold);
        ASSERT_EQ(f.Hold->State(), HoldState::Watched);
        c.Write();
        for (int32_t i = 0; i < BlockCount; ++i) {
            SCOPED_TRACE("block " + std::to_string(i + 1));
            const std::vector<int16_t> got = play(i);
            ASSERT_EQ(got.size(), size_t(BlockFrames));
            if (c.Played) {
                EXPECT_TRUE(got == asOpened(i));
            } else {
                EXPECT_TRUE(std::all_of(got.begin(), got.end(), [](int16_t v) { return v == 0; }))
                    << "silence, never another program's sound";
            }
        }
        EXPECT_EQ(f.Hold->LostSome(), !c.Played);
    }
}
