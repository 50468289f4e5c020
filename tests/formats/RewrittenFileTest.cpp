// An opened WAVE file rewritten in place by another program while the
// document reads it: the edits are never lost nor mixed with the other
// program's audio. As the file's owner the writer waits for a copy and the
// document keeps the sound as it was opened; where no lease can be held the
// change is seen, said, and what was still read from the file is silent.
#include "formats/OpenSaveClass.h"
#include "platform/ChildProcess.h"
#include "platform/HeldFile.h"
#include "platform/Paths.h"
#include "storage/ChangedFiles.h"
#include "tests/formats/FormatsTestSupport.h"
#include <algorithm>

using namespace zv;

namespace {

constexpr int32_t Frames = 1000000;   // four blocks a channel at this budget
constexpr int32_t EditFrom = 50001, EditTo = 60000;

std::vector<int16_t> Wave(int32_t frames, int seed) {
    std::vector<int16_t> v(2 * static_cast<size_t>(frames));
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int16_t>((i * 37 + static_cast<size_t>(seed) * 1009) % 60000 - 30000);
    return v;
}

class RewrittenFile : public zvtest::FormatsFixture {
protected:
    void SetUp() override {
        FormatsFixture::SetUp();
        Dir = zvtest::FreshFolder("rewritten");
        Original = Wave(Frames, 1);
        Other = Wave(Frames / 3, 2);
        OtherFile = zvtest::WriteBytes(JoinPath(Dir, "other.wav"), WaveOf(Other));
        HeldFilesCopyIn(RunDir);
    }
    void TearDown() override {
        HeldFilesUseLeases(true);
        FormatsFixture::TearDown();
    }
    std::string WaveOf(const std::vector<int16_t>& frames) {
        return WaveBytes(2, 16, 44100, Chunk("data", Le16(frames)));
    }
    // The file opened in a document of its own record, with an edit in memory
    // (frames EditFrom..EditTo set to 1234); its samples as they should be now.
    std::vector<int16_t> OpenAndEdit(FileMemoClass*& doc, const std::string& song) {
        int32_t no = 0;
        CreateFileRecord(no);
        FileRecords[no].FileName = "song.wav";
        doc = FileRecords[no].FileMemo.get();
        EXPECT_TRUE(OpenSaveClass().FileLoadWave(*doc, song)) << testing::PrintToString(Messages());
        const std::vector<int16_t> patch(EditTo - EditFrom + 1, 1234);
        BlockCarrBuffClass l, r;
        l.BuffBlocksPutFresh({0, MemBlock(patch)});
        r.BuffBlocksPutFresh({0, MemBlock(patch)});
        doc->WaveDataReplace(EditFrom, 0, l, r, "Edit", true);
        std::vector<int16_t> want = Original;
        std::fill(want.begin() + 2 * (EditFrom - 1), want.begin() + 2 * EditTo, int16_t{1234});
        return want;
    }
    // Frames still read from an opened file in place (1 for each frame).
    static std::vector<char> InPlace(const FileMemoClass& doc) {
        std::vector<char> v(static_cast<size_t>(doc.WavWaveINos), 0);
        for (size_t i = 1; i < doc.BlockListL().size(); ++i) {
            const BlockInfo& b = Blocks[doc.BlockListL()[i]];
            if (b.Kind == BlkOrgFile) std::fill_n(v.begin() + b.WavePos - 1, b.Length, char{1});
        }
        return v;
    }
    std::string Dir, OtherFile;
    std::vector<int16_t> Original, Other;
};

struct Rewrite {
    const char* Name;
    std::function<std::vector<std::string>(const std::string& song, const std::string& other)> Args;
};

} // namespace

TEST_F(RewrittenFile, EditsAreNeverLostNorMixedWithTheOtherProgramsAudio) {
    const Rewrite rewrites[] = {
        {"same length, in place",
         [](const std::string& s, const std::string& o) {
             return std::vector<std::string>{"dd", "if=" + o, "of=" + s, "conv=notrunc", "status=none"};
         }},
        {"shorter (cp)", [](const std::string& s, const std::string& o) { return std::vector<std::string>{"cp", o, s}; }},
        {"shorter (sox)",
         [](const std::string& s, const std::string& o) { return std::vector<std::string>{"sox", o, "-t", "wav", s}; }},
        {"truncated to nothing",
         [](const std::string& s, const std::string&) { return std::vector<std::string>{"cp", "/dev/null", s}; }},
    };
    int n = 0;
    for (bool lease : {true, false}) {
        for (const Rewrite& w : rewrites) {
            SCOPED_TRACE(std::string(w.Name) + (lease ? ", as the file's owner" : ", where no lease can be held"));
            HeldFilesUseLeases(lease);
            FileRecordsReset();
            Script.Clear();
            const std::string song = zvtest::WriteBytes(JoinPath(Dir, "song" + std::to_string(++n) + ".wav"), WaveOf(Original));
            const std::string out = JoinPath(Dir, "out" + std::to_string(n) + ".wav");
            FileMemoClass* doc = nullptr;
            std::vector<int16_t> want = OpenAndEdit(doc, song);
            const std::vector<char> inPlace = InPlace(*doc);
            ASSERT_GT(std::count(inPlace.begin(), inPlace.end(), 1), Frames / 2);

            const ProcessResult r = RunProcess(w.Args(song, OtherFile));
            ASSERT_EQ(r.ExitStatus, 0) << r.Output;
            const std::string written = zvtest::ReadBytes(song);
            ASSERT_NE(written, WaveOf(Original)) << "the other program wrote its audio";

            // What the playback server and the clip are handed names the copy,
            // or silence; never the file as the other program left it.
            std::vector<int32_t> blocks{0}, list;
            for (size_t i = 1; i < doc->BlockListL().size(); ++i)
                if (Blocks[doc->BlockListL()[i]].Kind == BlkOrgFile) blocks.push_back(doc->BlockListL()[i]);
            BlocksToFileList(blocks, list);
            int named = 0;
            ForEachFileListEntry(list, [&](const FileListEntryView& e) {
                if (e.Code != FileListEntry::CodeOrgFile) return true;
                ++named;
                const std::string name(e.Name);
                EXPECT_TRUE(PathInside(name, RunDir)) << name;
                const std::string copy = zvtest::ReadBytes(name);
                EXPECT_TRUE(copy.size() > 1000 && WaveOf(Original).compare(0, copy.size(), copy) == 0) << name;
                return true;
            });
            EXPECT_EQ(named, lease ? static_cast<int>(blocks.size()) - 1 : 0);

            if (lease) {
                // The sound as it was opened, edits and all, is what is saved.
                NoticeChangedFiles();
                const std::string told = TakeChangedFilesText();
                EXPECT_NE(told.find(song), std::string::npos) << told;
                EXPECT_NE(told.find("is kept"), std::string::npos) << told;
                EXPECT_TRUE(OpenSaveClass().FileWriteWave(*doc, out)) << testing::PrintToString(Messages());
                EXPECT_EQ(Messages(), std::vector<std::string>{});
                EXPECT_TRUE(SoxSamples({out}) == want);
                EXPECT_TRUE(Both(*doc) == want);
            } else {
                // The first save says what happened and writes nothing.
                EXPECT_FALSE(OpenSaveClass().FileWriteWave(*doc, out));
                ASSERT_EQ(Messages().size(), 1u);
                const std::string said = Messages()[0];
                EXPECT_EQ(said.rfind("Nothing was saved.", 0), 0u) << said;
                for (const char* part : {"could not be kept and is silent now", "song.wav: ", " seconds"})
                    EXPECT_NE(said.find(part), std::string::npos) << part << " in " << said;
                EXPECT_NE(said.find(song), std::string::npos) << said;
                EXPECT_FALSE(PathExists(out));
                // Saved again: what was read or made is there, and silence
                // where the file was still read; nothing of the other program's.
                Script.Clear();
                EXPECT_TRUE(OpenSaveClass().FileWriteWave(*doc, out)) << testing::PrintToString(Messages());
                EXPECT_EQ(Messages(), std::vector<std::string>{});
                for (size_t i = 0; i < inPlace.size(); ++i)
                    if (inPlace[i]) want[2 * i] = want[2 * i + 1] = 0;
                EXPECT_TRUE(SoxSamples({out}) == want);
                EXPECT_TRUE(Both(*doc) == want);
            }
            EXPECT_EQ(zvtest::ReadBytes(song), written) << "the other program's file is left as it wrote it";
        }
    }
}

// Holds go with the blocks that read the file: once the document is closed no
// lease and no lock of the program's is left on it.
TEST_F(RewrittenFile, NothingIsHeldOnceTheDocumentIsClosed) {
    const std::string song = zvtest::WriteBytes(JoinPath(Dir, "song.wav"), WaveOf(Original));
    FileMemoClass* doc = nullptr;
    OpenAndEdit(doc, song);
    EXPECT_TRUE(FileWriteDenied(song));
    FileRecordsReset();
    EXPECT_FALSE(FileWriteDenied(song));
    for (const OrgFileInfo& f : OrgFiles) EXPECT_FALSE(f.Hold) << f.FileName;
}

// Another user's file, in a folder only its owner writes, still opens: no
// lease can be held on it, so it is watched.
TEST_F(RewrittenFile, AnotherUsersFileOpensAndIsWatched) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to be a second user";
    const std::string song = zvtest::WriteBytes(JoinPath(Dir, "theirs.wav"), WaveOf(Original));
    ASSERT_EQ(::chmod(Dir.c_str(), 0755), 0);
    const std::string said = zvtest::RunUnprivileged([&] {
        FileMemoClass doc;
        if (!OpenSaveClass().FileLoadWave(doc, song)) return "not opened: " + testing::PrintToString(Messages());
        const OrgFileInfo& f = OrgFiles[Blocks[doc.BlockListL()[1]].FileIndex];
        std::string out = f.Hold && f.Hold->State() == HoldState::Watched ? "watched" : "not watched";
        return out + (Both(doc) == Original ? ", as it is" : ", other samples");
    });
    EXPECT_EQ(said, "watched, as it is");
}
