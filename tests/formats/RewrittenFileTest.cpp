// An opened WAVE file written by another program while the document reads it:
// the edits are never lost nor mixed with the other program's audio, and only
// what really could not be kept is lost. As the file's owner on a local disk
// the writer waits for a copy; where no lease binds every writer the file is
// copied when it is opened; where not even that copy can be made, or the
// writer's wait ran out, the change is seen, said, and what was still read
// from the file is silent.
#include "app/TimeText.h"
#include "formats/OpenSaveClass.h"
#include "platform/ChildProcess.h"
#include "platform/HeldFile.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "storage/ChangedFiles.h"
#include "tests/formats/FormatsTestSupport.h"
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zv;

namespace {

constexpr int32_t Frames = 1000000;   // four blocks a channel at this budget
// 6 MB: too long to be copied at once, so copied aside, and more than one
// piece of any copy (a writer's break copies 1 MB first).
constexpr int32_t LongFrames = 1500000;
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
        HeldFilesWatchedLooked([this] { ++WatchedLooks; });
    }
    void TearDown() override {
        HeldFilesLeaseStillHeldIs({});
        HeldFilesAfterPiece({});
        HeldFilesUnnamedFileIs({});
        HeldFilesWatchedLooked({});
        SetWriteFaults(nullptr);
        FormatsFixture::TearDown();
    }
    // The run folder's file system makes no unnamed file (as FUSE and network ones).
    static void NoUnnamedFiles() {
        HeldFilesUnnamedFileIs([](const std::string&) {
            errno = EOPNOTSUPP;
            return -1;
        });
    }
    // The hold of the file the document reads.
    static HeldFile& HoldOf(const FileMemoClass& doc) { return *OrgFiles[doc.OrgRoFileInUse].Hold; }
    // The next case of a table starts with no document and no message.
    void FreshCase() {
        FileRecordsReset();
        Script.Clear();
    }
    static void FileSystem(long magic) {
        HeldFilesFileSystemTypeIs([magic](int) { return magic; });
    }
    std::string WaveOf(const std::vector<int16_t>& frames) {
        return WaveBytes(2, 16, 44100, Chunk("data", Le16(frames)));
    }
    // The file opened in a document of its own record, with an edit in memory
    // (frames EditFrom..EditTo set to 1234); its samples as they should be now.
    std::vector<int16_t> OpenAndEdit(FileMemoClass*& doc, const std::string& song,
                                     const std::vector<int16_t>& original) {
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
        std::vector<int16_t> want = original;
        std::fill(want.begin() + 2 * (EditFrom - 1), want.begin() + 2 * EditTo, int16_t{1234});
        return want;
    }
    std::vector<int16_t> OpenAndEdit(FileMemoClass*& doc, const std::string& song) {
        return OpenAndEdit(doc, song, Original);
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
    // What the playback server and the clip are handed: files of the run
    // folder holding the original's bytes, or silence; never the user's file.
    void ExpectListsNameOnlyCopies(const FileMemoClass& doc, const std::string& originalBytes) {
        std::vector<int32_t> blocks{0}, list;
        for (size_t i = 1; i < doc.BlockListL().size(); ++i)
            if (Blocks[doc.BlockListL()[i]].Kind == BlkOrgFile) blocks.push_back(doc.BlockListL()[i]);
        BlocksToFileList(blocks, list);
        ForEachFileListEntry(list, [&](const FileListEntryView& e) {
            if (e.Code != FileListEntry::CodeOrgFile) return true;
            const std::string name(e.Name);
            EXPECT_TRUE(PathInside(name, RunDir)) << name;
            const std::string copy = zvtest::ReadBytes(name);
            EXPECT_TRUE(copy.size() > 1000 && originalBytes.compare(0, copy.size(), copy) == 0) << name;
            return true;
        });
    }
    std::string Dir, OtherFile;
    std::vector<int16_t> Original, Other;
    std::atomic<int> WatchedLooks{0};   // the watcher's looks at watched files
};

struct Rewrite {
    const char* Name;
    std::function<std::vector<std::string>(const std::string& song, const std::string& other)> Args;
};

const Rewrite Rewrites[] = {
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

} // namespace

// However the file is held, what the other program writes never reaches the
// document, its lists or a save, and nothing is lost: as the owner on a local
// disk the writer waits for a copy (and the user is told it was kept); on
// FUSE, or with another program's writer already there, the file was copied
// when it was opened.
TEST_F(RewrittenFile, EditsAreNeverLostNorMixedWithTheOtherProgramsAudio) {
    enum class Way { Lease, Fuse, WriterAlreadyThere, NoUnnamedFiles };
    int n = 0;
    for (Way way : {Way::Lease, Way::Fuse, Way::WriterAlreadyThere, Way::NoUnnamedFiles}) {
        FileSystem(way == Way::Fuse || way == Way::NoUnnamedFiles ? FuseMagic : Ext4Magic);
        if (way == Way::NoUnnamedFiles) NoUnnamedFiles();
        for (const Rewrite& w : Rewrites) {
            SCOPED_TRACE(std::string(w.Name) + (way == Way::Lease                ? ", as the file's owner"
                                                : way == Way::Fuse               ? ", on FUSE"
                                                : way == Way::WriterAlreadyThere ? ", a writer open before"
                                                                                 : ", copied into a named file"));
            FreshCase();
            const std::string song = zvtest::WriteBytes(JoinPath(Dir, "song" + std::to_string(++n) + ".wav"), WaveOf(Original));
            const std::string out = JoinPath(Dir, "out" + std::to_string(n) + ".wav");
            const int writer = way == Way::WriterAlreadyThere ? ::open(song.c_str(), O_WRONLY | O_CLOEXEC) : -1;
            FileMemoClass* doc = nullptr;
            const std::vector<int16_t> want = OpenAndEdit(doc, song);
            EXPECT_EQ(Messages(), std::vector<std::string>{});
            if (writer >= 0) ::close(writer);
            if (way == Way::NoUnnamedFiles) {
                const OrgFileInfo& f = OrgFiles[doc->OrgRoFileInUse];
                EXPECT_TRUE(PathInside(f.FileName, RunDir)) << "the slot reads the named copy: " << f.FileName;
                EXPECT_EQ(f.OpenedAs(), song);
            }

            const ProcessResult r = RunProcess(w.Args(song, OtherFile));
            ASSERT_EQ(r.ExitStatus, 0) << r.Output;
            const std::string written = zvtest::ReadBytes(song);
            ASSERT_NE(written, WaveOf(Original)) << "the other program wrote its audio";
            ExpectListsNameOnlyCopies(*doc, WaveOf(Original));

            NoticeChangedFiles();
            const std::string told = TakeChangedFilesText();
            if (way == Way::Lease) {
                EXPECT_NE(told.find(song), std::string::npos) << told;
                for (const char* part : {"opened this file for writing", "is kept", "a Save over it asks first"})
                    EXPECT_NE(told.find(part), std::string::npos) << part << " in " << told;
            } else {
                EXPECT_EQ(told, "") << "a copy made when the file was opened is no news";
            }
            EXPECT_TRUE(OpenSaveClass().FileWriteWave(*doc, out)) << testing::PrintToString(Messages());
            EXPECT_EQ(Messages(), std::vector<std::string>{});
            EXPECT_TRUE(SoxSamples({out}) == want);
            EXPECT_TRUE(Both(*doc) == want);
            EXPECT_EQ(LostSecondsIn(*doc), 0);
            EXPECT_EQ(zvtest::ReadBytes(song), written) << "the other program's file is left as it wrote it";
        }
    }
}

// A change of times alone costs no sample, whether by itself (touch) or
// before a real writer; nor does a rewrite whose time is put back (as tag
// editors do), on a file system where it was copied when opened.
TEST_F(RewrittenFile, ATimeChangedOrPutBackCostsNothing) {
    struct Case {
        const char* Name;
        long FileSystem;
        std::function<void(const std::string& song)> Do;
    };
    const Case cases[] = {
        {"touch", Ext4Magic, [](const std::string& s) { ASSERT_EQ(RunProcess({"touch", s}).ExitStatus, 0); }},
        {"touch -d", Ext4Magic,
         [](const std::string& s) { ASSERT_EQ(RunProcess({"touch", "-d", "2020-01-01", s}).ExitStatus, 0); }},
        {"times set, later cp", Ext4Magic,
         [&](const std::string& s) {
             const struct timespec t[2] = {{1000000000, 0}, {1000000000, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, s.c_str(), t, 0), 0);
             ASSERT_EQ(RunProcess({"cp", OtherFile, s}).ExitStatus, 0);
         }},
        {"in place, time put back (FUSE)", FuseMagic,
         [&](const std::string& s) {
             const std::string ref = s + ".ref";
             ASSERT_EQ(RunProcess({"touch", "-r", s, ref}).ExitStatus, 0);
             ASSERT_EQ(RunProcess({"dd", "if=" + OtherFile, "of=" + s, "conv=notrunc", "status=none"}).ExitStatus, 0);
             ASSERT_EQ(RunProcess({"touch", "-r", ref, s}).ExitStatus, 0);
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FileSystem(c.FileSystem);
        FreshCase();
        const std::string song = zvtest::WriteBytes(JoinPath(Dir, "t" + std::to_string(++n) + ".wav"), WaveOf(Original));
        FileMemoClass* doc = nullptr;
        const std::vector<int16_t> want = OpenAndEdit(doc, song);
        const uint64_t lost = HeldFilesChanged();
        c.Do(song);
        for (int i = 0; i < 500 && OrgFiles[doc->OrgRoFileInUse].Hold &&
                        OrgFiles[doc->OrgRoFileInUse].Hold->State() == HoldState::Leased;
             ++i)
            ::usleep(5000);
        const std::string out = JoinPath(Dir, "t" + std::to_string(n) + "out.wav");
        EXPECT_TRUE(OpenSaveClass().FileWriteWave(*doc, out)) << testing::PrintToString(Messages());
        NoticeChangedFiles();
        const std::string told = TakeChangedFilesText();
        EXPECT_EQ(told.find("silent"), std::string::npos) << told;
        EXPECT_EQ(HeldFilesChanged(), lost);
        EXPECT_TRUE(SoxSamples({out}) == want);
        EXPECT_EQ(LostSecondsIn(*doc), 0);
    }
}

// What could not be kept (no room for the copy at open, so the file is only
// watched; the writer's wait ran out before the copy began, or part way):
// the first save writes nothing and says so; the next writes what was read
// or made, and silence where the file was still read; never the other
// program's audio. The one with no room was told when it was opened.
TEST_F(RewrittenFile, WhatCouldNotBeKeptIsSilentAndSaidBeforeAnySave) {
    struct Case {
        const char* Name;
        long FileSystem;
        bool NoRoom;
        std::function<bool(int64_t)> Held;
        int32_t Frames;
        int64_t KeptBytes;   // of the file, from its start; -1 none
        bool WrittenWhileCopied = false;
    };
    const Case cases[] = {
        {"no room for a copy, watched", FuseMagic, true, nullptr, Frames, -1},
        {"written while it was being copied", FuseMagic, false, nullptr, LongFrames, int64_t(2) << 20, true},
        {"the wait ran out before the copy", Ext4Magic, false, [](int64_t) { return false; }, Frames, -1},
        {"the wait ran out part way", Ext4Magic, false, [](int64_t c) { return c >= 0 && c <= (int64_t(3) << 20); },
         LongFrames, int64_t(3) << 20},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FileSystem(c.FileSystem);
        FreshCase();
        const std::vector<int16_t> original = c.Frames == Frames ? Original : Wave(c.Frames, 3);
        const std::string song = zvtest::WriteBytes(JoinPath(Dir, "l" + std::to_string(++n) + ".wav"), WaveOf(original));
        const std::string out = JoinPath(Dir, "l" + std::to_string(n) + "out.wav");
        FileMemoClass* doc = nullptr;
        std::vector<int16_t> want;
        // The other program writes once 2 MB are copied: its 1.3 MB go over
        // what the copy holds already.
        int64_t wroteAt = -1;
        if (c.WrittenWhileCopied)
            HeldFilesAfterPiece([&](int64_t copied) {
                if (wroteAt >= 0 || copied < c.KeptBytes) return;
                wroteAt = copied;
                EXPECT_EQ(RunProcess({"dd", "if=" + OtherFile, "of=" + song, "conv=notrunc", "status=none"}).ExitStatus, 0);
            });
        {
            zvtest::DiskFull full(c.NoRoom);
            want = OpenAndEdit(doc, song, original);
        }
        if (c.WrittenWhileCopied) {
            HoldOf(*doc).WaitForCopy();
            HeldFilesAfterPiece({});
            EXPECT_EQ(HoldOf(*doc).GoodUpTo(), wroteAt) << "kept up to where the change was seen";
        }
        if (c.NoRoom) {
            ASSERT_EQ(Messages().size(), 1u);
            for (const char* part : {"cannot be kept from writing", "no room for it in", "it needs", "open the file again"})
                EXPECT_NE(Messages()[0].find(part), std::string::npos) << part << " in " << Messages()[0];
            Script.Clear();
        }
        const std::vector<char> inPlace = InPlace(*doc);
        // The last piece of the copy after which the lease was still seen
        // held (shared: the break's thread may still ask once the case is left).
        const auto lastHeld = std::make_shared<std::atomic<int64_t>>(0);
        if (c.Held)
            HeldFilesLeaseStillHeldIs([held = c.Held, lastHeld](int64_t copied) {
                const bool still = held(copied);
                if (still && copied > *lastHeld) *lastHeld = copied;
                return still;
            });
        ASSERT_EQ(RunProcess({"dd", "if=" + OtherFile, "of=" + song, "conv=notrunc", "status=none"}).ExitStatus, 0);
        zvtest::WaitUntil([&] { return OrgFiles[doc->OrgRoFileInUse].Hold->State() != HoldState::Leased; });
        HeldFilesLeaseStillHeldIs({});
        // Kept to within a piece of the copy: up to the last one the lease
        // was seen held after.
        const int64_t kept = c.KeptBytes < 0 ? -1 : OrgFiles[doc->OrgRoFileInUse].Hold->GoodUpTo();
        if (c.KeptBytes >= 0 && !c.WrittenWhileCopied) {
            EXPECT_LE(kept, c.KeptBytes);
            EXPECT_GT(kept, 0);
            EXPECT_EQ(kept, lastHeld->load());
        }
        ExpectListsNameOnlyCopies(*doc, WaveOf(original));

        // The first save says what happened and writes nothing.
        EXPECT_FALSE(OpenSaveClass().FileWriteWave(*doc, out));
        ASSERT_EQ(Messages().size(), 1u);
        const std::string said = Messages()[0];
        EXPECT_EQ(said.rfind("Nothing was saved.", 0), 0u) << said;
        for (const char* part : {"could not be kept. It is silent now in these documents", "song.wav: ", " seconds",
                                 "Saving again writes"})
            EXPECT_NE(said.find(part), std::string::npos) << part << " in " << said;
        EXPECT_NE(said.find(song), std::string::npos) << said;
        EXPECT_FALSE(PathExists(out));
        // Saved again: what was read or made is there, silence where the file
        // was still read and could not be kept.
        Script.Clear();
        EXPECT_TRUE(OpenSaveClass().FileWriteWave(*doc, out)) << testing::PrintToString(Messages());
        EXPECT_EQ(Messages(), std::vector<std::string>{});
        const int64_t dataStart = 44;
        int64_t silent = 0;
        for (size_t i = 0; i < inPlace.size(); ++i) {
            if (!inPlace[i]) continue;
            if (kept >= 0 && dataStart + int64_t(i + 1) * 4 <= kept) continue;
            want[2 * i] = want[2 * i + 1] = 0;
            ++silent;
        }
        EXPECT_GT(silent, 0);
        EXPECT_TRUE(SoxSamples({out}) == want);
        EXPECT_TRUE(Both(*doc) == want);
        EXPECT_NEAR(LostSecondsIn(*doc), static_cast<double>(silent) / 44100, 0.5);
    }
}

// The box that tells the news is titled for what it tells: a copy from the
// open that a full disk stopped part way is no change (nothing touched the
// file, nothing is lost), a change that cost sound is one, and a box that
// tells of both says both.
TEST_F(RewrittenFile, TheNewsBoxIsTitledForWhatItTells) {
    struct Case {
        const char* Name;
        bool CopyStopped, Changed;
        const char* Title;
    };
    const Case cases[] = {
        {"a copy stopped by a full disk", true, false, CopyStoppedTitle},
        {"a change that cost sound", false, true, ChangedFilesTitle},
        {"both", true, true, ChangedAndCopyStoppedTitle},
    };
    FileSystem(FuseMagic);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FreshCase();
        FileMemoClass* doc = nullptr;
        if (c.CopyStopped) {
            // Copied aside; the disk is full once a piece is made.
            const std::string song =
                zvtest::WriteBytes(JoinPath(Dir, "t" + std::to_string(++n) + ".wav"), WaveOf(Wave(LongFrames, 4)));
            std::optional<zvtest::FileSizeLimit> full;
            HeldFilesAfterPiece([&](int64_t copied) {
                if (!full) full.emplace(copied);
            });
            OpenAndEdit(doc, song, Wave(LongFrames, 4));
            HoldOf(*doc).WaitForCopy();
            HeldFilesAfterPiece({});
            full.reset();
            ASSERT_EQ(HoldOf(*doc).State(), HoldState::Watched);
            EXPECT_FALSE(HoldOf(*doc).LostSome());
        }
        if (c.Changed) {
            const std::string song =
                zvtest::WriteBytes(JoinPath(Dir, "t" + std::to_string(++n) + ".wav"), WaveOf(Original));
            {
                zvtest::DiskFull full;
                OpenAndEdit(doc, song);
            }
            ASSERT_EQ(RunProcess({"dd", "if=" + OtherFile, "of=" + song, "conv=notrunc", "status=none"}).ExitStatus, 0);
        }
        Script.Clear();
        TellChangedFiles();
        ASSERT_EQ(Script.Shown.size(), 1u) << testing::PrintToString(Messages());
        EXPECT_EQ(Script.Shown[0].Title, c.Title);
        const std::string& told = Script.Shown[0].Text;
        EXPECT_EQ(told.find("was copying it") != std::string::npos, c.CopyStopped) << told;
        EXPECT_EQ(told.find("Another program changed this file") != std::string::npos, c.Changed) << told;
    }
}

// With no descriptor free, or under a file-size limit, a copy cannot be
// made, and the box says so in the user's terms: which file was not copied
// (named), what ran out (the program's own limit, or the computer's, or the
// size the program may write) and what helps. The folder the copy would have
// gone to is not where anything ran out: it is not named. At the open of a
// file that must be copied to be kept (on FUSE), and when a writer's break (a
// leased file) finds no copy can be made.
TEST_F(RewrittenFile, ACopyThatCannotBeMadeIsToldInTheUsersTerms) {
    struct Case {
        const char* Name;
        long FileSystem;
        int Err;
        std::vector<std::string> Says;
    };
    const Case cases[] = {
        {"at the open, the program's own limit", FuseMagic, EMFILE,
         {"reads its own copy of it instead, but too many files are open: the program may keep ",
          " files open at once and has used them all.",
          "To have it copied, close documents you no longer need and open the file again."}},
        {"at the open, the computer's", FuseMagic, ENFILE,
         {"reads its own copy of it instead, but too many files are open on this computer.",
          "To have it copied, close programs or documents you no longer need and open the file again."}},
        {"under way, a file-size limit", FuseMagic, EFBIG,
         {"was copying it, to read its own copy instead, but no copy of it could be made: it is larger than the "
          "files the program may write (a file-size limit is set for it).",
          "To have it copied, start the program without that limit and open the file again."}},
        {"at a writer's break", Ext4Magic, EMFILE,
         {"Another program changed this file while it was open here:",
          "No copy of it could be made: Too many files are open: the program may keep ",
          " files open at once and has used them all. Close documents you no longer need."}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FreshCase();
        FileSystem(c.FileSystem);
        const std::string song = JoinPath(Dir, "d" + std::to_string(++n) + ".wav");
        FileMemoClass* doc = nullptr;
        if (c.Err == EFBIG) {
            // Copied aside; a write past the first piece meets the limit.
            zvtest::WriteBytes(song, WaveOf(Wave(LongFrames, 4)));
            std::optional<zvtest::FileSizeLimit> limit;
            HeldFilesAfterPiece([&](int64_t copied) {
                if (!limit) limit.emplace(copied);
            });
            OpenAndEdit(doc, song, Wave(LongFrames, 4));
            HoldOf(*doc).WaitForCopy();
            HeldFilesAfterPiece({});
            limit.reset();
            TellChangedFiles();
        } else {
            const int err = c.Err;
            HeldFilesUnnamedFileIs([err](const std::string&) {
                errno = err;
                return -1;
            });
            zvtest::WriteBytes(song, WaveOf(Original));
            OpenAndEdit(doc, song);
        }
        if (c.FileSystem == Ext4Magic) {
            ASSERT_EQ(HoldOf(*doc).State(), HoldState::Leased);
            ASSERT_EQ(RunProcess({"dd", "if=" + OtherFile, "of=" + song, "conv=notrunc", "status=none"}).ExitStatus, 0);
            zvtest::WaitUntil([&] { return HoldOf(*doc).State() != HoldState::Leased; });
            TellChangedFiles();
        }
        HeldFilesUnnamedFileIs({});
        ASSERT_EQ(Script.Shown.size(), 1u) << testing::PrintToString(Messages());
        const std::string& told = Script.Shown[0].Text;
        EXPECT_NE(told.find(song), std::string::npos) << told;
        for (const std::string& part : c.Says) EXPECT_NE(told.find(part), std::string::npos) << part << " in " << told;
        EXPECT_EQ(told.find(RunDir), std::string::npos) << told;
        EXPECT_EQ(told.find("make room"), std::string::npos) << told;
    }
}

// A save over the opened file itself costs no sample however the file is
// held: the save's own link to it and its rename over its name change no
// byte of it, which a watched file or a copy under way must not take for
// another program's change.
TEST_F(RewrittenFile, ASaveOverTheFileItselfKeepsItsSound) {
    enum class Way { Lease, Watched, Copying };
    int n = 0;
    for (Way way : {Way::Lease, Way::Watched, Way::Copying}) {
        SCOPED_TRACE(way == Way::Lease ? "leased" : way == Way::Watched ? "watched (no room for a copy)" : "being copied");
        FreshCase();
        FileSystem(way == Way::Lease ? Ext4Magic : FuseMagic);
        const std::vector<int16_t> original = way == Way::Copying ? Wave(LongFrames, 5) : Original;
        const std::string song = zvtest::WriteBytes(JoinPath(Dir, "self" + std::to_string(++n) + ".wav"), WaveOf(original));
        // The copy waits after its first piece until the save begins.
        std::atomic<bool> saving{false};
        if (way == Way::Copying)
            HeldFilesAfterPiece([&](int64_t) {
                while (!saving) ::usleep(1000);
            });
        FileMemoClass* doc = nullptr;
        std::vector<int16_t> want;
        {
            zvtest::DiskFull full(way == Way::Watched);
            want = OpenAndEdit(doc, song, original);
        }
        Script.Clear();
        EXPECT_EQ(HoldOf(*doc).State(), way == Way::Lease     ? HoldState::Leased
                                        : way == Way::Watched ? HoldState::Watched
                                                              : HoldState::Copying);
        saving = true;
        EXPECT_TRUE(OpenSaveClass().FileWriteWave(*doc, song)) << testing::PrintToString(Messages());
        HeldFilesAfterPiece({});
        EXPECT_EQ(Messages(), std::vector<std::string>{});
        // The watcher's look, once a second, finds nothing changed either:
        // one begun after the save (the one under way may have begun before).
        // A copy under way ended with the save, which waits for it, and a
        // lease hears of a writer at once: no other look comes later.
        if (way == Way::Watched) {
            ASSERT_EQ(HoldOf(*doc).State(), HoldState::Watched);
            const int at = WatchedLooks;
            ASSERT_TRUE(zvtest::WaitUntil([&] { return WatchedLooks >= at + 2; })) << "the watcher never looked";
        }
        NoticeChangedFiles();
        EXPECT_EQ(TakeChangedFilesText(), "");
        EXPECT_EQ(LostSecondsIn(*doc), 0);
        EXPECT_TRUE(Both(*doc) == want);
        EXPECT_TRUE(SoxSamples({song}) == want);
    }
}

// Holds go with the blocks that read the file: once the document is closed no
// lease, lock or descriptor of the program's is left on it.
TEST_F(RewrittenFile, NothingIsHeldOnceTheDocumentIsClosed) {
    const std::string song = zvtest::WriteBytes(JoinPath(Dir, "song.wav"), WaveOf(Original));
    FileMemoClass* doc = nullptr;
    OpenAndEdit(doc, song);
    EXPECT_TRUE(FileWriteDenied(song));
    EXPECT_EQ(zvtest::LeasesOn(song), 1);
    FileRecordsReset();
    EXPECT_FALSE(FileWriteDenied(song));
    EXPECT_EQ(zvtest::LeasesOn(song), 0);
    EXPECT_EQ(HeldFilesDescriptors(), 0);
    for (const OrgFileInfo& f : OrgFiles) EXPECT_FALSE(f.Hold) << f.FileName;
}

// Another user's file, in a folder only its owner writes, still opens: no
// lease can be held on it, so it is copied, and keeps its sound.
TEST_F(RewrittenFile, AnotherUsersFileOpensAndIsCopied) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to be a second user";
    if (std::string why = zvtest::SecondUserCannotEnterTestFolders(); !why.empty()) GTEST_SKIP() << why;
    const std::string song = zvtest::WriteBytes(JoinPath(Dir, "theirs.wav"), WaveOf(Original));
    ASSERT_EQ(::chmod(song.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(Dir.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(RunDir.c_str(), 0777), 0);
    const std::string said = zvtest::RunUnprivileged([&] {
        FileMemoClass doc;
        if (!OpenSaveClass().FileLoadWave(doc, song)) return "not opened: " + testing::PrintToString(Messages());
        const OrgFileInfo& f = OrgFiles[Blocks[doc.BlockListL()[1]].FileIndex];
        std::string out = PathInside(f.FileName, RunDir) && f.FormerName == song ? "copied" : "not copied";
        const int fd = ::open(song.c_str(), O_WRONLY);
        if (fd >= 0 && ::pwrite(fd, std::string(100000, 'x').data(), 100000, 1000) == 100000) out += ", written";
        if (fd >= 0) ::close(fd);
        return out + (Both(doc) == Original ? ", as it was" : ", other samples");
    });
    EXPECT_EQ(said, "copied, written, as it was");
}

// A long session holds a descriptor only for a user's file a lease keeps,
// and never more than the limit leaves room for: with 128 descriptors to be
// had, 150 documents open (those past the room are copied instead) and every
// one saves.
TEST_F(RewrittenFile, ManyDocumentsOpenAndSaveAtALowDescriptorLimit) {
    const std::vector<int16_t> small = Wave(2000, 4);
    std::vector<std::string> songs;
    for (int i = 0; i < 150; ++i)
        songs.push_back(zvtest::WriteBytes(JoinPath(Dir, "m" + std::to_string(i) + ".wav"), WaveOf(small)));
    zvtest::SoftLimit low(RLIMIT_NOFILE, 128);
    ASSERT_TRUE(low.Set());
    int leased = 0, copied = 0, saved = 0;
    for (int i = 0; i < 150; ++i) {
        int32_t no = 0;
        CreateFileRecord(no);
        if (!OpenSaveClass().FileLoadWave(*FileRecords[no].FileMemo, songs[size_t(i)])) break;
        const int32_t slot = FileRecords[no].FileMemo->OrgRoFileInUse;
        (OrgFiles[slot].Hold ? leased : copied) += 1;
    }
    for (int32_t no = 1; no <= FileRecordsMax; ++no) {
        const FileRecord* r = OpenFileRecord(no);
        if (!r) continue;
        const std::string out = JoinPath(Dir, "saved" + std::to_string(no) + ".wav");
        if (OpenSaveClass().FileWriteWave(*r->FileMemo, out) && zvtest::ReadBytes(out) == WaveOf(small)) ++saved;
    }
    const int held = HeldFilesDescriptors();
    low.End();
    EXPECT_EQ(Messages(), std::vector<std::string>{});
    EXPECT_EQ(leased + copied, 150);
    EXPECT_GT(leased, 0);
    EXPECT_GT(copied, 0);
    EXPECT_EQ(held, leased);
    EXPECT_EQ(saved, 150);
}

// A long file copied as it opens (on FUSE here): what the copy holds already
// is read from the copy, block by block and sample by sample, so such a read
// never waits behind the file's own disk, however busy the copy keeps it;
// only what the copy does not hold yet is read from the file.
TEST_F(RewrittenFile, WhatTheCopyHoldsAlreadyIsReadFromIt) {
    const std::vector<int16_t> longer = Wave(3 * Frames, 3);   // 12 MB: copied aside
    const std::string song = zvtest::WriteBytes(JoinPath(Dir, "long.wav"), WaveOf(longer));
    FileSystem(FuseMagic);
    // The copy is held once it holds 4 MB; while 'busy', every read of the
    // file itself waits (a disk the copy keeps busy), a minute at most.
    std::atomic<bool> copyGoes{false}, busy{false};
    std::atomic<int64_t> heldAt{0};
    std::atomic<int> fileReads{0};
    struct Gates {
        std::atomic<bool>& A;
        std::atomic<bool>& B;
        ~Gates() {
            A = true;
            B = false;
            HeldFilesAfterPiece({});
            HeldFilesOriginalReadIs({});
        }
    } gates{copyGoes, busy};
    HeldFilesAfterPiece([&](int64_t copied) {
        if (copied < (int64_t(4) << 20) || heldAt > 0) return;
        heldAt = copied;
        while (!copyGoes) ::usleep(1000);
    });
    HeldFilesOriginalReadIs([&] {
        if (!busy) return;
        ++fileReads;
        for (int i = 0; i < 60000 && busy; ++i) ::usleep(1000);
    });
    FileMemoClass doc;
    ASSERT_TRUE(OpenSaveClass().FileLoadWave(doc, song)) << testing::PrintToString(Messages());
    for (int i = 0; i < 60000 && heldAt == 0; ++i) ::usleep(1000);
    ASSERT_GT(heldAt.load(), 0) << "the copy came as far as the gate";
    ASSERT_EQ(HoldOf(doc).State(), HoldState::Copying);

    busy = true;
    // The first block (1 MB of a stereo file), as an edit or a save reads it.
    const int32_t first = doc.BlockListL()[1];
    std::vector<int16_t> got;
    BlockReadRange(first, Blocks[first].WavePos, Blocks[first].WavePos + Blocks[first].Length - 1, got);
    std::vector<int16_t> want;
    for (int32_t i = 0; i < Blocks[first].Length; ++i) want.push_back(longer[2 * static_cast<size_t>(i)]);
    EXPECT_TRUE(got == want) << "the block reads as the file was opened";
    // Single samples, as the painter reads them, all inside what is copied.
    std::vector<BlockSampleAt> at;
    for (int32_t pos = 1; pos < 200000; pos += 997) at.push_back({doc.BlockListR()[1], pos});
    std::vector<int16_t> samples(at.size());
    BlockReadSamples(at, samples.data());
    for (size_t i = 0; i < at.size(); ++i) {
        EXPECT_EQ(samples[i], longer[2 * static_cast<size_t>(at[i].Pos - 1) + 1]) << at[i].Pos;
    }
    EXPECT_EQ(fileReads.load(), 0) << "a read of what the copy holds waited for the file";
    EXPECT_EQ(HoldOf(doc).State(), HoldState::Copying) << "and the copy is still held";

    // What the copy does not hold yet is read from the file.
    busy = false;
    HeldFilesOriginalReadIs([&] { ++fileReads; });
    EXPECT_EQ(Both(doc), longer);
    EXPECT_GT(fileReads.load(), 0);
    copyGoes = true;
    HoldOf(doc).WaitForCopy();
    EXPECT_EQ(HoldOf(doc).State(), HoldState::Copied);
    EXPECT_FALSE(HoldOf(doc).LostSome());
}

// What the copy does not hold yet is read from the file's own disk, which the
// copy keeps busy, while the copy waits (held here at its first piece): a
// paint's samples there ask the disk for their own sectors only, and for none
// that are in memory already (a recording just written, a file read before).
// Where another read of the file (a player reading it in order) left pages
// marked for the kernel's read-ahead, reads through the page cache would set
// it going, a window at a time ahead of them, every window queued on that
// disk before the next page the window waits for.
TEST_F(RewrittenFile, WhatTheCopyDoesNotHoldYetIsReadExactly) {
    if (const std::string why = zvtest::DiskReadsUncountedWhy(Dir); !why.empty()) GTEST_SKIP() << why;
    const std::vector<int16_t> longer = Wave(6 * Frames, 8);   // 24 MB: copied aside
    const int64_t from = int64_t(8) << 20, stretch = int64_t(4) << 20, page = 4096;
    FileSystem(FuseMagic);
    int n = 0;
    for (const bool inMemory : {false, true}) {
        SCOPED_TRACE(inMemory ? "all in memory, just written" : "none in memory, a stretch marked for read-ahead");
        FreshCase();
        const std::string song = zvtest::WriteBytes(JoinPath(Dir, "far" + std::to_string(++n) + ".wav"), WaveOf(longer));
        if (!inMemory) {
            ASSERT_TRUE(zvtest::DropFromMemory(song));
        }
        // Just written, it stays in memory, however busy the machine.
        const zvtest::KeptInMemory kept(song, 0, inMemory ? static_cast<int64_t>(WaveOf(longer).size()) : 0);
        // The copy is held at its first piece; the gate opens however the
        // case ends, before the document (which waits for the copy) goes.
        std::atomic<bool> copyGoes{false};
        std::atomic<int64_t> heldAt{0};
        HeldFilesAfterPiece([&](int64_t copied) {
            if (heldAt > 0) return;
            heldAt = copied;
            while (!copyGoes) ::usleep(1000);
        });
        FileMemoClass doc;
        struct Gate {
            std::atomic<bool>& Goes;
            ~Gate() {
                Goes = true;
                HeldFilesAfterPiece({});
            }
        } gate{copyGoes};
        ASSERT_TRUE(OpenSaveClass().FileLoadWave(doc, song)) << testing::PrintToString(Messages());
        ASSERT_TRUE(zvtest::WaitUntil([&] { return heldAt > 0; })) << "the copy came as far as the gate";
        ASSERT_EQ(HoldOf(doc).State(), HoldState::Copying);
        if (!inMemory) {
            // A player reads a stretch in order through a description of its own.
            const int player = ::open(song.c_str(), O_RDONLY | O_CLOEXEC);
            std::string chunk(65536, '\0');
            for (int64_t at = from; at < from + 3 * 65536; at += 65536)
                ASSERT_EQ(::pread(player, chunk.data(), chunk.size(), static_cast<off_t>(at)), 65536);
            ::close(player);
        }
        // A sample of each page of the stretch (44 bytes of header, four a frame).
        auto blockOf = [&](int32_t frame) {
            for (size_t i = 1; i < doc.BlockListL().size(); ++i) {
                const BlockInfo& b = Blocks[doc.BlockListL()[i]];
                if (b.WavePos <= frame && frame < b.WavePos + b.Length) return doc.BlockListL()[i];
            }
            return 0;
        };
        std::vector<BlockSampleAt> at;
        for (int64_t p = from; p < from + stretch; p += page) {
            const auto frame = static_cast<int32_t>((p + 100 - 44) / 4 + 1);
            at.push_back({blockOf(frame), frame});
        }
        // The whole process's reads (the kernel's threads read for a batch
        // that could not be read at once); the copy's thread is held.
        std::vector<int16_t> samples(at.size());
        // The same sectors read straight once beforehand: a file system's own
        // records of where they lie (btrfs reads checksums and extents beside
        // them) are then in memory, and the count below is of the file alone.
        const int64_t unit = std::min(page, zvtest::DirectReadUnitOf(song));
        if (!inMemory) {
            const int direct = ::open(song.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
            std::unique_ptr<char, decltype(&std::free)> sector(static_cast<char*>(std::aligned_alloc(4096, 4096)), &std::free);
            for (size_t i = 0; direct >= 0 && i < at.size(); ++i)
                ::pread(direct, sector.get(), static_cast<size_t>(unit), (44 + 4 * (at[i].Pos - 1)) / unit * unit);
            if (direct >= 0) ::close(direct);
        }
        const int64_t before = zvtest::DiskBytesReadByProcess();
        BlockReadSamples(at, samples.data());
        const int64_t read = zvtest::DiskBytesReadByProcess() - before;
        for (size_t i = 0; i < at.size(); ++i)
            ASSERT_EQ(samples[i], longer[2 * static_cast<size_t>(at[i].Pos - 1)]) << at[i].Pos;
        if (inMemory) {
            EXPECT_EQ(read, 0) << "what was in memory was read from the disk again";
        } else {
            // A sector a sample where the file system reads so, else a page.
            EXPECT_LE(read, static_cast<int64_t>(at.size()) * unit) << "more was read from the disk than the samples' sectors";
        }
        EXPECT_EQ(HoldOf(doc).State(), HoldState::Copying) << "and the copy is still held";

        copyGoes = true;
        HoldOf(doc).WaitForCopy();
        EXPECT_EQ(HoldOf(doc).State(), HoldState::Copied);
        EXPECT_EQ(Both(doc), longer);
    }
}

// A file another program is still writing (a recorder adds to it and writes
// its header again now and then) keeps what it held when it was opened, and
// the user is told it is still being written. A file only seemingly grown
// (replaced by a longer one, or changed where it was last read as it grew)
// keeps only what was copied before, never the other program's sound.
TEST_F(RewrittenFile, AFileStillBeingRecordedKeepsWhatItHeldWhenOpened) {
    const std::vector<int16_t> opened = Wave(2 * Frames, 5);   // 8 MB: copied aside
    const std::vector<int16_t> more = Wave(Frames / 4, 6);
    const std::string moreBytes = Le16(more);
    struct Case {
        const char* Name;
        std::function<void(int writer, const std::string& song)> Write;
        bool Kept;
    };
    auto append = [&](int writer, const std::string& song) {
        // Samples added, then the header's sizes written again, three times over.
        for (int round = 1; round <= 3; ++round) {
            const int64_t end = static_cast<int64_t>(zvtest::ReadBytes(song).size());
            ASSERT_EQ(::pwrite(writer, moreBytes.data(), moreBytes.size(), end), static_cast<ssize_t>(moreBytes.size()));
            const uint32_t data = static_cast<uint32_t>(end + static_cast<int64_t>(moreBytes.size()) - 44);
            const uint32_t riff = data + 36;
            ASSERT_EQ(::pwrite(writer, &riff, 4, 4), 4);
            ASSERT_EQ(::pwrite(writer, &data, 4, 40), 4);
        }
    };
    const Case cases[] = {
        {"adds to it and writes its header again", append, true},
        {"replaced by a longer file",
         [&](int, const std::string& song) {
             const std::string longerFile =
                 zvtest::WriteBytes(JoinPath(Dir, "longer.wav"), WaveOf(Wave(2 * Frames + Frames / 2, 7)));
             EXPECT_EQ(RunProcess({"cp", longerFile, song}).ExitStatus, 0);
         },
         false},
        {"adds to it, and changes the last bytes it held",
         [&](int writer, const std::string& song) {
             append(writer, song);
             const int64_t lastRead = 44 + 4 * int64_t(2 * Frames) - 1000;
             ASSERT_EQ(::pwrite(writer, moreBytes.data(), 500, lastRead), 500);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FreshCase();
        const std::string song = zvtest::WriteBytes(JoinPath(Dir, "take.wav"), WaveOf(opened));
        // The recorder has it open: no lease can be had, so it is copied aside.
        const int writer = ::open(song.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        std::atomic<bool> written{false};
        std::atomic<int64_t> heldAt{-1};
        HeldFilesAfterPiece([&](int64_t copied) {
            if (heldAt >= 0) return;
            heldAt = copied;
            for (int i = 0; i < 60000 && !written; ++i) ::usleep(1000);
        });
        FileMemoClass doc;
        ASSERT_TRUE(OpenSaveClass().FileLoadWave(doc, song)) << testing::PrintToString(Messages());
        for (int i = 0; i < 60000 && heldAt < 0; ++i) ::usleep(1000);
        const std::shared_ptr<HeldFile> hold = OrgFiles[doc.OrgRoFileInUse].Hold;
        ASSERT_EQ(hold->State(), HoldState::Copying);
        c.Write(writer, song);
        written = true;
        ::close(writer);
        hold->WaitForCopy();
        HeldFilesAfterPiece({});
        NoticeChangedFiles();
        const std::string told = TakeChangedFilesText();
        const std::vector<int16_t> now = Both(doc);
        if (c.Kept) {
            EXPECT_FALSE(hold->LostSome()) << hold->Why();
            EXPECT_TRUE(now == opened) << "what it held when it was opened";
            EXPECT_NE(told.find("still writing this file"), std::string::npos) << told;
        } else {
            EXPECT_TRUE(hold->LostSome());
            const size_t kept = static_cast<size_t>(hold->GoodUpTo() - 44) / 2;
            EXPECT_GE(hold->GoodUpTo(), heldAt.load()) << "kept what was copied before";
            ASSERT_LE(kept, now.size());
            EXPECT_TRUE(std::equal(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(kept), opened.begin()));
            EXPECT_TRUE(std::all_of(now.begin() + static_cast<std::ptrdiff_t>(kept), now.end(), [](int16_t v) { return v == 0; }))
                << "never the other program's sound";
            EXPECT_NE(told.find("while it was being copied"), std::string::npos) << told;
        }
    }
}

// Writers at work on a file as it opens and is copied slowly (a file of a
// FUSE mount: no lease binds them), each of their writes between two looks
// of the copy. A recorder adds to its file and writes its header's sizes
// again: right after each append, a look or a few later, or on a timer of its
// own, so that the header comes before any growth is seen. Each recording
// keeps its sound, and the box titled for a file still being written says
// from where on the document holds what the file held when copied. Another
// program's rewrite of what is not copied yet is either seen (a change: none
// of it is saved, what could not be kept is silent and said) or, where growth
// hides it, told the same way as a recording's; what was copied before is
// never another program's. A Save As runs while the copy is held right after
// the last write.
TEST_F(RewrittenFile, WritersAtWorkOnAFileCopiedAsItOpens) {
    constexpr int32_t Opened = 2 * Frames;   // 8 MB: copied aside
    const std::vector<int16_t> recording = Wave(Opened + Frames, 5);
    const std::vector<int16_t> theirs = Wave(1 << 18, 9);   // 1 MiB of another program's
    const std::string theirBytes = Le16(theirs);
    FileSystem(FuseMagic);
    constexpr int64_t Header = 44, NotCopiedYet = int64_t(6) << 20, CopiedAlready = int64_t(1) << 20;
    // The recording as written so far, from the writer's end of it.
    struct Writer {
        const std::vector<int16_t>& Rec;
        std::string Song;
        int Fd = -1;
        int32_t Written = 0;
        int64_t End() const { return Header + 4 * int64_t(Written); }
        void Append(int32_t frames) {
            const std::string more = Le16(std::vector<int16_t>(Rec.begin() + 2 * Written, Rec.begin() + 2 * (Written + frames)));
            ASSERT_EQ(::pwrite(Fd, more.data(), more.size(), End()), static_cast<ssize_t>(more.size()));
            Written += frames;
        }
        void WriteHeader() {
            const uint32_t data = static_cast<uint32_t>(End() - Header), riff = data + 36;
            ASSERT_EQ(::pwrite(Fd, &riff, 4, 4), 4);
            ASSERT_EQ(::pwrite(Fd, &data, 4, 40), 4);
        }
        void Write(const std::string& bytes, int64_t at) const {
            ASSERT_EQ(::pwrite(Fd, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
        }
    };
    using Step = std::function<void(Writer&)>;
    const Step append = [](Writer& w) { w.Append(Frames / 8); };
    const Step header = [](Writer& w) { w.WriteHeader(); };
    const Step appendAndHeader = [](Writer& w) { w.Append(Frames / 8), w.WriteHeader(); };
    const Step look = [](Writer&) {};
    const Step rewrite = [&](Writer& w) { w.Write(theirBytes, NotCopiedYet); };
    enum class Then { Kept, Told, Seen };
    struct Case {
        const char* Name;
        int32_t AheadOfHeader;   // frames written before the open that its header does not count yet
        std::vector<Step> Steps;
        Then Is;
    };
    const Case cases[] = {
        {"a recorder, its header right after each append", 0, {appendAndHeader, appendAndHeader, appendAndHeader}, Then::Kept},
        {"a recorder, its header a look after each append", 0, {append, header, append, header}, Then::Kept},
        {"a recorder, its header a few looks after an append", 0, {append, look, look, header, append, look, header}, Then::Kept},
        {"a recorder, its header on a timer of its own, before growth is seen", Frames / 8, {header, look, append, header},
         Then::Kept},
        {"a rewrite of the middle not copied yet, then an append", 0, {[&](Writer& w) { rewrite(w), append(w); }}, Then::Told},
        {"an append, then a rewrite of the middle not copied yet", 0, {append, rewrite}, Then::Told},
        {"a rewrite of what was copied, then an append", 0,
         {[&](Writer& w) { w.Write(theirBytes, CopiedAlready), append(w); }}, Then::Kept},
        {"a rewrite of the middle not copied yet, as long as it was", 0, {rewrite}, Then::Seen},
        {"an append, then its header with its rate changed", 0,
         {append,
          [](Writer& w) {
              w.WriteHeader();
              const uint32_t rate = 22050;
              w.Write(std::string(reinterpret_cast<const char*>(&rate), 4), 24);
          }},
         Then::Seen},
        {"cut short, then grown again with other sound", 0,
         {[&](Writer& w) {
             ASSERT_EQ(::ftruncate(w.Fd, NotCopiedYet), 0);
             for (int64_t at = NotCopiedYet; at < w.End() + (int64_t(1) << 20); at += static_cast<int64_t>(theirBytes.size()))
                 w.Write(theirBytes, at);
         }},
         Then::Seen},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FreshCase();
        const std::vector<int16_t> opened(recording.begin(), recording.begin() + 2 * Opened);
        Writer w{recording, JoinPath(Dir, "take" + std::to_string(++n) + ".wav")};
        zvtest::WriteBytes(w.Song, WaveOf(opened));
        w.Fd = ::open(w.Song.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(w.Fd, 0);
        w.Written = Opened;
        if (c.AheadOfHeader > 0) w.Append(c.AheadOfHeader);
        std::atomic<size_t> step{0};
        std::atomic<int64_t> heldAt{-1};
        std::atomic<bool> written{false}, saved{false};
        // From 2 MB on, a write after each piece of the copy (the look after
        // the next piece sees it); after the last the copy is held until the
        // Save As is done, or, where it is to see a change (which waits for
        // the copy), until the test has seen the writes done.
        HeldFilesAfterPiece([&](int64_t copied) {
            if (copied < (int64_t(2) << 20) || step >= c.Steps.size()) return;
            if (heldAt < 0) heldAt = copied;
            c.Steps[step++](w);
            if (step < c.Steps.size()) return;
            written = true;
            if (!zvtest::WaitUntil([&] { return saved.load(); })) ADD_FAILURE() << "never saved";
        });
        // However the case ends, the copy goes on and ends (it writes
        // through w) before w goes.
        struct Gate {
            std::atomic<bool>& Saved;
            int Fd;
            ~Gate() {
                Saved = true;
                HeldFilesAfterPiece({});
                FileRecordsReset();
                ::close(Fd);
            }
        };
        int32_t no = 0;
        CreateFileRecord(no);
        FileRecords[no].FileName = "take.wav";
        FileMemoClass& doc = *FileRecords[no].FileMemo;
        const Gate gate{saved, w.Fd};
        ASSERT_TRUE(OpenSaveClass().FileLoadWave(doc, w.Song)) << testing::PrintToString(Messages());
        const std::shared_ptr<HeldFile> hold = OrgFiles[doc.OrgRoFileInUse].Hold;
        ASSERT_TRUE(hold);
        // A copy that took a write before the last for a change ends there.
        zvtest::WaitUntil([&] { return written.load() || hold->State() != HoldState::Copying; });
        if (!written) {
            ADD_FAILURE() << "the copy ended after write " << step << " of " << c.Steps.size() << ": " << hold->Why();
            continue;
        }
        const std::string out = JoinPath(Dir, "saved" + std::to_string(n) + ".wav");
        if (c.Is == Then::Seen) saved = true;
        bool wrote = OpenSaveClass().FileWriteWave(doc, out);
        saved = true;
        hold->WaitForCopy();
        HeldFilesAfterPiece({});
        const std::string toldBySave = Script.Shown.empty() ? std::string() : Script.Shown.back().Text;
        // A save the change stopped tells it; saving again writes the sound as it is now.
        if (!wrote) {
            EXPECT_EQ(c.Is, Then::Seen) << toldBySave;
            EXPECT_NE(toldBySave.find("Nothing was saved"), std::string::npos) << toldBySave;
            wrote = OpenSaveClass().FileWriteWave(doc, out);
        }
        ASSERT_TRUE(wrote) << testing::PrintToString(Messages());
        const std::vector<int16_t> got = SoxSamples({out});
        ASSERT_EQ(got.size(), opened.size());
        // Frames wholly in what is sure are as opened, sample by sample.
        const int64_t sureBytes = c.Is == Then::Seen ? hold->GoodUpTo() : hold->AsOpenedUpTo();
        ASSERT_GE(sureBytes, heldAt.load()) << "what was copied before the first write is sure";
        const size_t sure = std::min(opened.size() / 2, static_cast<size_t>((sureBytes - Header) / 4));
        size_t foreign = 0;
        for (size_t i = 0; i < sure; ++i) foreign += got[2 * i] != opened[2 * i] || got[2 * i + 1] != opened[2 * i + 1];
        EXPECT_EQ(foreign, 0u) << "of " << sure << " frames sure";
        Script.Clear();
        TellChangedFiles();
        std::string told = Script.Shown.empty() ? std::string() : Script.Shown[0].Text;
        if (told.empty()) told = toldBySave;
        const std::string title = Script.Shown.empty() ? std::string() : Script.Shown[0].Title;
        switch (c.Is) {
        case Then::Kept:
            EXPECT_FALSE(hold->LostSome()) << hold->Why();
            EXPECT_TRUE(got == opened) << "the recording as it was opened";
            EXPECT_EQ(title, std::string(StillWrittenTitle)) << told;
            break;
        case Then::Told: {
            EXPECT_FALSE(hold->LostSome()) << hold->Why();
            EXPECT_EQ(title, std::string(StillWrittenTitle)) << told;
            // From where on it is not sure, in the file and in each document.
            EXPECT_NE(told.find("as it was opened up to " + KeptText(sureBytes) + " "), std::string::npos) << told;
            const std::string from = SecondsInWords(static_cast<float>(static_cast<double>(sure) / 44100));
            EXPECT_NE(told.find("take.wav: from " + from + " on"), std::string::npos) << told;
            break;
        }
        case Then::Seen: {
            EXPECT_TRUE(hold->LostSome()) << "the change was never seen";
            size_t fromThem = 0;
            const size_t at = static_cast<size_t>(NotCopiedYet - Header) / 2;
            // (Silence is not theirs, where their sample happens to be 0.)
            for (size_t i = 0; i < theirs.size() && at + i < got.size(); ++i)
                fromThem += got[at + i] == theirs[i] && theirs[i] != 0 && got[at + i] != opened[at + i];
            EXPECT_EQ(fromThem, 0u) << "samples of the other program's saved";
            EXPECT_NE(told.find("Another program changed it"), std::string::npos) << told;
            break;
        }
        }
    }
}

// On a file system that keeps whole seconds (FAT, ext2 with small inodes),
// a file written a moment before it is opened cannot be vouched for until
// the clock is past that second: the open waits for it (up to two seconds
// there) with the windows alive, never with the window's thread held.
TEST_F(RewrittenFile, AnOpenInTheSecondOfTheFilesLastChangeWaitsWithTheWindowsAlive) {
    constexpr int64_t Sec = 1000000000;
    FileSystem(Ext4Magic);
    const std::string song = zvtest::WriteBytes(JoinPath(Dir, "stick.wav"), WaveOf(Original));
    const int64_t changed = FileStamp::OfPath(song).CtimeNs / Sec * Sec;
    // The clock 50 ms into the second of the change.
    std::atomic<int64_t> now{changed + Sec / 20};
    std::atomic<int> held{0}, alive{0};
    FileTimesAre([](FileStamp& f) {
        f.MtimeNs = f.MtimeNs / Sec * Sec;
        f.CtimeNs = f.CtimeNs / Sec * Sec;
    });
    FileTimesClockIs([&] { return now.load(); },
                     [&](int64_t ns) {
                         ++(Ui.WaitingNow > 0 ? alive : held);
                         for (int64_t was = now.load(); was < ns && !now.compare_exchange_weak(was, ns);) {
                         }
                     });
    struct Times {
        ~Times() {
            FileTimesClockIs({}, {});
            FileTimesAre({});
        }
    } times;
    FileMemoClass* doc = nullptr;
    const std::vector<int16_t> want = OpenAndEdit(doc, song);
    EXPECT_GT(alive.load(), 0) << "the open waited for the clock";
    EXPECT_EQ(held.load(), 0) << "with the window's thread held";
    EXPECT_GE(now.load(), changed + Sec) << "past the file's second";
    EXPECT_EQ(Messages(), std::vector<std::string>{});
    EXPECT_TRUE(Both(*doc) == want);
}

// Files that must be copied aside, opened in one go (a drop of many) with few
// descriptors to be had, all open: before one more is held, the copies whole
// by then get their names (their descriptors go), and while none is left to
// spare the open waits for the copies under way. Here the copies go on only
// once an open waits for them, as a slow disk would keep them.
TEST_F(RewrittenFile, ManyFilesCopiedAsideOpenInOneGoWithFewDescriptors) {
    FileSystem(FuseMagic);
    constexpr int Files = 24;
    const int64_t data = (int64_t(9) << 19);   // 4.5 MB each, too long to copy at once
    std::vector<std::string> songs;
    for (int i = 0; i < Files; ++i) {
        // Sparse: the header, then the file made as long as it says.
        std::string head = WaveBytes(2, 16, 44100, Chunk("data", std::string(4, '\0'))).substr(0, 44);
        const uint32_t d = static_cast<uint32_t>(data), riff = d + 36;
        head.replace(4, 4, reinterpret_cast<const char*>(&riff), 4);
        head.replace(40, 4, reinterpret_cast<const char*>(&d), 4);
        const std::string song = zvtest::WriteBytes(JoinPath(Dir, "d" + std::to_string(i) + ".wav"), head);
        ASSERT_EQ(::truncate(song.c_str(), 44 + data), 0);
        songs.push_back(song);
    }
    std::atomic<bool> flow{false};
    Ui.WaitBegins = [&](const std::string& what) {
        if (!what.empty()) flow = true;
    };
    HeldFilesAfterPiece([&](int64_t) {
        for (int i = 0; i < 60000 && !flow; ++i) ::usleep(1000);
    });
    struct Flow {
        std::atomic<bool>& F;
        zvtest::FakeUserInterface& U;
        ~Flow() {
            F = true;
            HeldFilesAfterPiece({});
            U.WaitBegins = {};
        }
    } letGo{flow, Ui};
    const int open = static_cast<int>(zvtest::FilesIn("/proc/self/fd").size());
    zvtest::SoftLimit low(RLIMIT_NOFILE, static_cast<uint64_t>(open + Files / 2));
    ASSERT_TRUE(low.Set());
    int opened = 0;
    for (const std::string& song : songs) {
        int32_t no = 0;
        CreateFileRecord(no);
        if (!OpenSaveClass().FileLoadWave(*FileRecords[no].FileMemo, song)) break;
        ++opened;
    }
    flow = true;
    low.End();
    EXPECT_EQ(opened, Files) << testing::PrintToString(Messages());
    EXPECT_TRUE(std::any_of(Ui.Waits.begin(), Ui.Waits.end(), [](const std::string& w) { return !w.empty(); }))
        << "the opens waited for the copies";
    for (int32_t no = 1; no <= FileRecordsMax; ++no)
        if (const FileRecord* r = OpenFileRecord(no)) {
            EXPECT_EQ(r->FileMemo->WavWaveINos, data / 4);
        }
}

// What the playback server is handed while the editor copies a file names the
// file itself: the server reads it in place, watched, and makes no copy of its
// own (a second copy would only slow the disk the document is read from).
TEST_F(RewrittenFile, TheServerMakesNoCopyOfAFileTheEditorCopies) {
    const std::vector<int16_t> longer = Wave(3 * Frames, 8);   // 12 MB: copied aside
    const std::string song = zvtest::WriteBytes(JoinPath(Dir, "played.wav"), WaveOf(longer));
    FileSystem(FuseMagic);
    std::atomic<bool> go{false};
    HeldFilesAfterPiece([&](int64_t) {
        for (int i = 0; i < 60000 && !go; ++i) ::usleep(1000);
    });
    std::vector<int32_t> list;
    {
        FileMemoClass doc;
        ASSERT_TRUE(OpenSaveClass().FileLoadWave(doc, song));
        ASSERT_EQ(HoldOf(doc).State(), HoldState::Copying);
        BlocksToFileList(doc.BlockListL(), list);
        go = true;
    }
    HeldFilesAfterPiece({});
    BlockStoreReset();
    UseServerStorePolicy(Budget);
    std::vector<int32_t> blocks;
    BlocksFromFileList(list, blocks, false);
    ASSERT_GT(blocks.size(), 1u);
    (void)Read(blocks[1]);   // the server's first read holds the file
    const OrgFileInfo& f = OrgFiles[Blocks[blocks[1]].FileIndex];
    ASSERT_TRUE(f.Hold);
    EXPECT_EQ(f.Hold->State(), HoldState::Watched);
    EXPECT_EQ(HeldFilesDescriptors(), 1) << "the file itself, and no copy";
    std::vector<int16_t> left;
    for (size_t i = 0; i < longer.size(); i += 2) left.push_back(longer[i]);
    std::vector<int16_t> got;
    for (size_t i = 1; i < blocks.size(); ++i) {
        const std::vector<int16_t> part = Read(blocks[i]);
        got.insert(got.end(), part.begin(), part.end());
    }
    EXPECT_TRUE(got == left);
}
