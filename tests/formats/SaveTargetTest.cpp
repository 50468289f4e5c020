// What every writer does with the file it replaces: a read-only file stays, a
// link is written through, a full disk says so, the new file is on the disk
// before it takes the name, and nothing is left beside the target.
#include "app/FileHelpers.h"
#include "app/Settings.h"
#include "formats/EncoderProgramMod.h"
#include "formats/ID3Module.h"
#include "formats/OpenSaveBookClass.h"
#include "formats/OpenSaveClass.h"
#include "formats/WmaWriteMod.h"
#include "dsp/ConvertBitFormat.h"
#include "platform/FileReplacer.h"
#include "platform/Paths.h"
#include "storage/ChangedFiles.h"
#include "tests/formats/FormatsTestSupport.h"
#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zv;

// The order of flushes and renames, recorded while a test asks for it; a
// rename refused while a test asks for that.
namespace {
bool g_recording = false;
bool g_refuseRename = false;
std::vector<std::string> g_events;
// A folder watched at every flush, and what lay there besides the targets then:
// a kill while the bytes go to the disk would leave it behind.
std::string g_watched;
std::vector<std::string> g_besideAtFlush;
} // namespace

// A call made to fail with an errno while a test asks for it ("copy",
// "fdatasync", "fsync", "rename"); the write-behind helper thread reads it too.
namespace {
std::atomic<const char*> g_failCall{nullptr};
std::atomic<int> g_failErr{0};
// Where set, only a rename onto this name fails.
std::string g_failRenameOnto;
bool Failing(const char* call) {
    const char* c = g_failCall.load();
    if (!c || std::strcmp(c, call) != 0) return false;
    errno = g_failErr.load();
    return true;
}
} // namespace

extern "C" int fsync(int fd) {
    static auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    if (g_recording) g_events.push_back("fsync");
    if (!g_watched.empty())
        for (const std::string& f : zvtest::FilesIn(g_watched))
            if (f[0] == '.') g_besideAtFlush.push_back(f);
    if (Failing("fsync")) return -1;
    return real(fd);
}

extern "C" int fdatasync(int fd) {
    static auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fdatasync"));
    if (Failing("fdatasync")) return -1;
    return real(fd);
}

extern "C" ssize_t copy_file_range(int in, off64_t* inOff, int out, off64_t* outOff, size_t n, unsigned flags) {
    using Fn = ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned);
    static auto real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "copy_file_range"));
    // The first run is copied; the fault comes once the copy is under way.
    if (inOff && *inOff > 1000000 && Failing("copy")) return -1;
    return real(in, inOff, out, outOff, std::min<size_t>(n, 1 << 20), flags);
}

extern "C" int rename(const char* from, const char* to) {
    static auto real = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "rename"));
    if (g_recording) g_events.push_back(std::string("rename ") + to);
    if (g_refuseRename) {
        errno = EIO;
        return -1;
    }
    if ((g_failRenameOnto.empty() || g_failRenameOnto == to) && Failing("rename")) return -1;
    return real(from, to);
}

namespace {

struct Writer {
    const char* Name;
    std::string Title;   // of the box that says why a save failed
    std::function<bool(const std::string& target)> Write;
};

class SaveTarget : public zvtest::FormatsFixture {
protected:
    void SetUp() override {
        FormatsFixture::SetUp();
        Dir = zvtest::FreshFolder("targets");
        // 100,000 samples: more than the small disk below can take.
        std::vector<int16_t> v(100000);
        for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int16_t>(i * 7);
        Fill(Doc, 22050, 16, v);
        No = 0;
        CreateFileRecord(No, 22050, 16, 1, 100000);
        BookmarkInfo b;
        b.Name = "F1";
        b.Remark = std::string(60000, 'r');
        b.StartPos = 10;
        b.EndPos = 20;
        FileRecords[No].Bookmarks.Items.push_back(b);
        FileRecords[No].Bookmarks.Count = 1;
        Part.Bits = 16;
        Part.Length = 50000;
        Part.Left.assign(50001, 5);
        InstallMp3Module();
        Ui.Mp3Params = [](int32_t, int32_t& rate, int32_t& mode) {
            rate = 128;
            mode = 0;
            return true;
        };
        Ui.WmaBitRate = [](int32_t, int32_t, int32_t& rate) {
            rate = 128000;
            return true;
        };
        Ui.EncoderProgram = [](int32_t) {};
        WriteSetting("Mp3", "ExeName", "/usr/bin/lame");
        WriteSetting("Wma", "WM8EUTILExe", JoinPath(ExecutableFolder(), "WM8EUTIL"));
    }
    void TearDown() override {
        g_recording = false;
        g_failCall = nullptr;
        FormatDecoders.LoadMp3 = {};
        FormatsFixture::TearDown();
    }

    std::vector<Writer> Writers() {
        std::vector<Writer> w = {
            {"wave", "Wave file write error", [this](const std::string& t) { return Os.FileWriteWave(Doc, t); }},
            {"wave part", "Wave file write error",
             [this](const std::string& t) { return Os.FileWriteWavePart(Doc, 2, 99000, 0, t); }},
            {"raw", "Wave file write error", [this](const std::string& t) { return Os.FileWriteRaw(Doc, t); }},
            {"au", "Sound Clip (.au) file write error",
             [this](const std::string& t) {
                 AuSndEncoding = 3;
                 return Os.FileWriteAuSnd(Doc, t);
             }},
            {"wave from arrays", "Wav file Write error", [this](const std::string& t) { return WriteWaveFile(Part, t); }},
            {"bookmark file", "Error Saving Bookmark File",
             [this](const std::string& t) { return OpenSaveBookClass().SaveTimeLine(t, No); }},
            {"ID3 tag", AppTitle, [](const std::string& t) { return WriteID3V1Tag(t, ID3V1Tag{}); }},
        };
        if (zvtest::HaveProgram("lame"))
            w.push_back({"mp3", "Mp3 file write error", [this](const std::string& t) { return Os.FileWriteMp3(Doc, t, true); }});
        if (zvtest::HaveProgram("ffmpeg") && FileExists(JoinPath(ExecutableFolder(), "WM8EUTIL")))
            w.push_back({"wma", "Wma file write error", [this](const std::string& t) { return Os.FileWriteWma(Doc, t); }});
        return w;
    }
    std::string Target(const Writer& w, const std::string& folder, const std::string& bytes) {
        return zvtest::WriteBytes(JoinPath(folder, std::string(w.Name) + ".target"), bytes);
    }

    FileMemoClass Doc;
    OpenSaveClass Os;
    AudioPart Part;
    std::string Dir;
    int32_t No = 0;
};

TEST_F(SaveTarget, AReadOnlyFileIsKeptAndTheUserTold) {
    for (const Writer& w : Writers()) {
        SCOPED_TRACE(w.Name);
        Script.Clear();
        std::string t = Target(w, Dir, "old contents");
        ::chmod(t.c_str(), 0444);
        EXPECT_FALSE(w.Write(t));
        EXPECT_EQ(zvtest::ReadBytes(t), "old contents");
        if (std::string(w.Name) == "wma") {
            // Its own message, before anything is encoded.
            EXPECT_EQ(Messages(), std::vector<std::string>{"There is a problem in deleting the existing file\r\n" + t +
                                                           "\r\nPlease delete this file manually and try again"});
        } else {
            EXPECT_EQ(Messages(), std::vector<std::string>{"Permission denied: " + t});
            EXPECT_EQ(Titles(), std::vector<std::string>{w.Title});
        }
        ::chmod(t.c_str(), 0644);
    }
    EXPECT_EQ(zvtest::FilesIn(RunDir), std::vector<std::string>{}) << "no encoder output is left";
}

// A folder in which no new file can be made (as a user: root writes anywhere)
// is said as every writer says it, naming the file, before anything is asked
// or encoded: the encoders never start, and nothing says a file is in the way.
// The tag writer only follows a save of a file that is there.
TEST_F(SaveTarget, AFolderThatTakesNoFileIsSaidBeforeAnythingIsEncoded) {
    const std::string ro = zvtest::FreshFolder("readonly");
    ::chmod(ro.c_str(), 0555);
    // The encoders could run: the run folder and the settings are the user's too.
    const std::string ini = JoinPath(Home, "Zentavo.ini");
    struct stat runWas {}, iniWas {};
    ASSERT_EQ(::stat(RunDir.c_str(), &runWas), 0);
    ASSERT_EQ(::stat(ini.c_str(), &iniWas), 0);
    ::chmod(RunDir.c_str(), 0777);
    ::chmod(ini.c_str(), 0644);
    for (const Writer& w : Writers()) {
        if (std::string(w.Name) == "ID3 tag") continue;
        SCOPED_TRACE(w.Name);
        const std::string t = JoinPath(ro, std::string(w.Name) + ".target");
        const std::string said = zvtest::RunUnprivileged([&] {
            Script.Clear();
            Ui.ProgramsRun.clear();
            const bool ok = w.Write(t);
            std::string out = ok ? "saved" : "failed";
            for (const ShownDialog& d : Script.Shown) out += "\n" + d.Title + ": " + d.Text;
            for (const std::string& p : Ui.ProgramsRun) out += "\nran: " + p;
            return out;
        });
        EXPECT_EQ(said, "failed\n" + w.Title + ": Permission denied: " + t);
    }
    ::chmod(RunDir.c_str(), runWas.st_mode & 07777);
    ::chmod(ini.c_str(), iniWas.st_mode & 07777);
    ::chmod(ro.c_str(), 0755);
    EXPECT_EQ(zvtest::FilesIn(ro), std::vector<std::string>{});
}

// An encoding that cannot take the target's place once it is made says that a
// file is in the way only when one is there; else what the system said.
TEST_F(SaveTarget, OnlyAFileThereIsSaidToBeInTheWay) {
    const std::vector<Writer> writers = Writers();
    const auto wma =
        std::find_if(writers.begin(), writers.end(), [](const Writer& w) { return w.Name == std::string("wma"); });
    if (wma == writers.end()) GTEST_SKIP() << "ffmpeg or WM8EUTIL missing";
    const std::string t = JoinPath(Dir, "late.wma");
    for (bool there : {false, true}) {
        SCOPED_TRACE(there ? "a file there" : "no file there");
        if (there) zvtest::WriteBytes(t, "old");
        Script.Clear();
        g_failRenameOnto = t;
        g_failErr = EACCES;
        g_failCall = "rename";
        EXPECT_FALSE(wma->Write(t));
        g_failCall = nullptr;
        g_failRenameOnto.clear();
        EXPECT_EQ(Messages(), std::vector<std::string>{there ? "There is a problem in deleting the existing file\r\n" + t +
                                                                   "\r\nPlease delete this file manually and try again"
                                                             : "Permission denied: " + t});
        EXPECT_EQ(zvtest::FilesIn(Dir), there ? std::vector<std::string>{"late.wma"} : std::vector<std::string>{});
        if (there) {
            EXPECT_EQ(zvtest::ReadBytes(t), "old");
        }
    }
}

// A bookmark set emptied while its old file cannot go is a failed save: the
// bookmarks would come back at the next open.
TEST_F(SaveTarget, EmptyingBookmarksWhoseFileCannotGoFails) {
    std::string t = zvtest::WriteBytes(JoinPath(Dir, "take.KvBok"), "old bookmarks");
    ::chmod(t.c_str(), 0444);
    FileRecords[No].Bookmarks = BookmarkSet{};
    EXPECT_FALSE(OpenSaveBookClass().SaveTimeLine(t, No));
    EXPECT_EQ(Messages(), std::vector<std::string>{"Permission denied: " + t});
    EXPECT_EQ(Titles(), std::vector<std::string>{"Error Saving Bookmark File"});
    EXPECT_TRUE(FileExists(t));
    ::chmod(t.c_str(), 0644);
    Script.Clear();
    EXPECT_TRUE(OpenSaveBookClass().SaveTimeLine(t, No));
    EXPECT_FALSE(FileExists(t));
}

TEST_F(SaveTarget, ALinkIsWrittenThroughToTheFileItNames) {
    std::string real = zvtest::FreshFolder("real"), links = zvtest::FreshFolder("links");
    for (const Writer& w : Writers()) {
        SCOPED_TRACE(w.Name);
        Script.Clear();
        std::string file = Target(w, real, "old contents");
        std::string link = JoinPath(links, NamePart(file));
        // A relative link, as users make them.
        ASSERT_EQ(::symlink(("../" + NamePart(real) + "/" + NamePart(file)).c_str(), link.c_str()), 0);
        EXPECT_TRUE(w.Write(link)) << testing::PrintToString(Messages());
        struct stat st;
        ASSERT_EQ(::lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
        EXPECT_NE(zvtest::ReadBytes(file), "old contents") << "the file it names has the new contents";
    }
    // Nothing but the targets beside either.
    for (const auto& f : zvtest::FilesIn(real)) EXPECT_NE(f[0], '.') << f;
    for (const auto& f : zvtest::FilesIn(links)) EXPECT_NE(f[0], '.') << f;
}

TEST_F(SaveTarget, AFullDiskSaysSoAndKeepsTheOldFile) {
    zvtest::SmallDisk disk(128);
    if (disk.Path().empty()) GTEST_SKIP() << "cannot mount a small disk here";
    // The old file fills most of the disk: no new version fits beside it.
    const std::string old(100 * 1024, 'o');
    for (const Writer& w : Writers()) {
        SCOPED_TRACE(w.Name);
        Script.Clear();
        std::string t = Target(w, disk.Path(), old);
        EXPECT_FALSE(w.Write(t));
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0], "Disk full: " + t);
        EXPECT_TRUE(zvtest::ReadBytes(t) == old) << "the old file is whole";
        EXPECT_EQ(zvtest::FilesIn(disk.Path()), std::vector<std::string>{NamePart(t)}) << "nothing left beside it";
        ::unlink(t.c_str());
    }
}

// What is no file (a pipe, a device, a socket, a folder) is never replaced,
// nor opened to look: every writer refuses it with a message naming it, before
// anything is encoded, and leaves nothing beside it. The tag writer, which
// only follows a save of the same file, has nothing to say.
TEST_F(SaveTarget, WhatIsNoFileIsRefusedUnopened) {
    using zvtest::NotAFile;
    for (NotAFile::Kind k : NotAFile::Kinds()) {
        for (const Writer& w : Writers()) {
            SCOPED_TRACE(std::string(w.Name) + " onto " + NotAFile::Name(k));
            const std::string t = JoinPath(Dir, std::string(w.Name) + ".target");
            NotAFile thing(k, t);
            if (!thing.Made()) {
                EXPECT_NE(::geteuid(), 0u) << "only a device needs privilege";
                continue;
            }
            Script.Clear();
            EXPECT_FALSE(w.Write(t));
            EXPECT_TRUE(thing.Unchanged());
            if (std::string(w.Name) == "ID3 tag") {
                EXPECT_EQ(Messages(), std::vector<std::string>{});
            } else {
                EXPECT_EQ(Messages(), std::vector<std::string>{NotAFileText(t)});
                EXPECT_EQ(Titles(), std::vector<std::string>{w.Title});
            }
            EXPECT_EQ(zvtest::FilesIn(Dir), std::vector<std::string>{NamePart(t)}) << "nothing beside it";
        }
    }
    EXPECT_EQ(zvtest::FilesIn(RunDir), std::vector<std::string>{}) << "nothing was encoded";
}

TEST_F(SaveTarget, TheNewFileIsOnTheDiskBeforeItTakesTheName) {
    for (const Writer& w : Writers()) {
        SCOPED_TRACE(w.Name);
        std::string t = Target(w, Dir, "old contents");
        g_events.clear();
        g_recording = true;
        EXPECT_TRUE(w.Write(t)) << testing::PrintToString(Messages());
        g_recording = false;
        auto renamed = std::find(g_events.begin(), g_events.end(), "rename " + t);
        ASSERT_NE(renamed, g_events.end()) << testing::PrintToString(g_events);
        EXPECT_NE(std::find(g_events.begin(), renamed, "fsync"), renamed) << testing::PrintToString(g_events);
    }
}

// A new file gets the mode the umask leaves of 0666; a replaced file keeps its
// own. Nothing is named beside the target while the new bytes are flushed.
TEST_F(SaveTarget, NewFilesFollowTheUmaskAndReplacedOnesKeepTheirMode) {
    struct Case {
        mode_t umask, created;
    } cases[] = {{027, 0640}, {002, 0664}};
    for (const Case& c : cases) {
        const mode_t was = ::umask(c.umask);
        for (const Writer& w : Writers()) {
            SCOPED_TRACE(std::string(w.Name) + " umask " + std::to_string(c.umask));
            const std::string fresh = JoinPath(Dir, std::string(w.Name) + ".new");
            ::unlink(fresh.c_str());
            g_watched = Dir;
            if (w.Write(fresh)) {
                struct stat st {};
                ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 07777, c.created);
            }
            const std::string old = Target(w, Dir, "old contents");
            ::chmod(old.c_str(), 0604);
            EXPECT_TRUE(w.Write(old)) << testing::PrintToString(Messages());
            g_watched.clear();
            struct stat st {};
            ASSERT_EQ(::stat(old.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0604u);
            ::unlink(fresh.c_str());
        }
        ::umask(was);
    }
    if (zvtest::MakesUnnamedFiles(Dir)) {
        EXPECT_EQ(g_besideAtFlush, std::vector<std::string>{});
    } else {
        // Where no file without a name can be made, only the hidden new
        // versions are there, as the kill test leaves them.
        for (const std::string& name : g_besideAtFlush)
            EXPECT_TRUE(name.rfind(".fuse_hidden", 0) == 0 || (name[0] == '.' && name.find(".zv-") != std::string::npos)) << name;
    }
}

// Readers say why a file cannot be read, not that it is missing.
TEST_F(SaveTarget, AnUnreadableFileIsReportedAsSuch) {
    std::string wav = zvtest::WriteBytes(JoinPath(Dir, "locked.wav"), WaveBytes(1, 16, 8000, Chunk("data", Le16({1, 2, 3, 4, 5}))));
    std::string au = zvtest::WriteBytes(JoinPath(Dir, "locked.au"), ".snd" + Be32(24) + Be32(100) + Be32(3) + Be32(8000) +
                                                                       Be32(1) + std::string(100, '\1'));
    std::string raw = zvtest::WriteBytes(JoinPath(Dir, "locked.raw"), std::string(100, '\1'));
    std::string bok = JoinPath(Dir, "locked.KvBok");
    ASSERT_TRUE(OpenSaveBookClass().SaveTimeLine(bok, No));
    for (const std::string& f : {wav, au, raw, bok}) ::chmod(f.c_str(), 0);
    std::string said = zvtest::RunUnprivileged([&] {
        std::string out;
        FileMemoClass doc;
        OpenSaveClass os;
        for (auto read : {std::function<void()>([&] { os.FileLoadWave(doc, wav); }),
                          std::function<void()>([&] { os.FileLoadAuSnd(doc, au); }),
                          std::function<void()>([&] { os.FileLoadRaw(doc, raw); }),
                          std::function<void()>([&] { OpenSaveBookClass().LoadTimeLine(bok, No); })}) {
            Script.Clear();
            read();
            out += (Script.Shown.empty() ? std::string("nothing") : Script.Shown[0].Title + ": " + Script.Shown[0].Text) + "\n";
        }
        return out;
    });
    EXPECT_EQ(said, "Wave file load error: Permission denied: " + wav + "\n" +
                        "Sound Clip (Au) file load error: Permission denied: " + au + "\n" +
                        "Raw file load error: Permission denied: " + raw + "\n" +
                        "Error Opening Bookmark File: Permission denied: " + bok + "\n");
}

// ---- a save that failed, then one that succeeds ----------------------------------------

// A document read in place from its file, saved over that file. A save that
// fails once the copy is under way (the disk full or failing in the copy, a
// flush or the rename) keeps the file as it was; once the cause is gone the
// next save to the same name goes through whole: the program's own hold on the
// file, which the failed save left, is never taken for another program's.
TEST_F(SaveTarget, AfterAFailedSaveTheNextSaveToTheSameNameSucceeds) {
    if (!zvtest::HaveProgram("sox")) GTEST_SKIP() << "sox missing";
    // Long enough for the write-behind helper's flush (every 32 MB).
    const std::string song = JoinPath(Dir, "song.wav");
    Sox({"-n", "-r", "44100", "-c", "2", "-b", "16", song, "synth", "200", "sine", "300", "sine", "440", "vol", "0.5"});
    const uint32_t dataBytes = 200u * 44100u * 4u;
    const std::string original = zvtest::ReadBytes(song);
    auto header = [&](int rate) {
        return "RIFF" + Le32(36 + dataBytes) + "WAVEfmt " + Le32(16) + Le16u(1) + Le16u(2) + Le32(rate) +
               Le32(rate * 4) + Le16u(4) + Le16u(16) + "data" + Le32(dataBytes);
    };
    ASSERT_EQ(original.size(), 44u + dataBytes);
    ASSERT_TRUE(original.compare(0, 44, header(44100)) == 0);
    FileMemoClass doc;
    ASSERT_TRUE(Os.FileLoadWave(doc, song)) << testing::PrintToString(Messages());
    struct Case {
        const char* Call;
        int Err;
        const char* Said;
    } cases[] = {
        {"copy", ENOSPC, "Disk full"},       {"copy", EIO, "Device I/O error"},
        {"fdatasync", ENOSPC, "Disk full"},  {"fdatasync", EIO, "Device I/O error"},
        {"fsync", ENOSPC, "Disk full"},      {"fsync", EIO, "Device I/O error"},
        {"rename", EIO, "Device I/O error"},
    };
    int rate = 44100;
    // The file holds the samples it had, under the header of 'rate'.
    // Read a piece at a time into one buffer: the file is large and read often.
    std::vector<char> piece(1 << 20);
    auto holds = [&](int rate) {
        const std::string head = header(rate);
        const int fd = ::open(song.c_str(), O_RDONLY | O_CLOEXEC);
        bool same = fd >= 0 && FileLength(song) == static_cast<int64_t>(original.size());
        for (size_t at = 0; same && at < original.size(); at += piece.size()) {
            const size_t n = std::min(piece.size(), original.size() - at), skip = at == 0 ? 44 : 0;
            same = ::pread(fd, piece.data(), n, static_cast<off_t>(at)) == static_cast<ssize_t>(n) &&
                   std::memcmp(piece.data(), head.data(), skip) == 0 &&
                   std::memcmp(piece.data() + skip, original.data() + at + skip, n - skip) == 0;
        }
        if (fd >= 0) ::close(fd);
        return same;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Call) + " " + std::strerror(c.Err));
        // The rate field alone changes: every sample is copied from the file.
        doc.WaveDataChangeFmt(0, 0, rate + 1, "Rate");
        Script.Clear();
        g_failCall = c.Call;
        g_failErr = c.Err;
        EXPECT_FALSE(Os.FileWriteWave(doc, song));
        g_failCall = nullptr;
        EXPECT_EQ(Messages(), std::vector<std::string>{std::string(c.Said) + ": " + song});
        EXPECT_TRUE(holds(rate)) << "the file stays as it was";

        Script.Clear();
        EXPECT_TRUE(Os.FileWriteWave(doc, song));
        EXPECT_EQ(Messages(), std::vector<std::string>{});
        EXPECT_TRUE(holds(++rate)) << "the saved file is whole";
        EXPECT_EQ(zvtest::FilesIn(Dir), std::vector<std::string>{"song.wav"});
    }
}

// ---- a routine's result saved as the file itself --------------------------------------

// A document opened from a WAVE file sox made, turned to 8 bits as the Bit
// Format command does: its audio is a result file of the run folder.
class SavedResult : public zvtest::FormatsFixture {
protected:
    void SetUp() override {
        FormatsFixture::SetUp();
        if (!zvtest::HaveProgram("sox")) GTEST_SKIP() << "sox missing";
        Dir = zvtest::FreshFolder("saved");
        const std::string in = Home + "/in.wav";
        Sox({"-n", "-r", "8000", "-c", "2", "-b", "16", in, "synth", "3", "sine", "300", "sine", "440", "vol", "0.7"});
        ASSERT_TRUE(Os.FileLoadWave(Doc, in));
        Original = Both(Doc);
        BlockCarrBuffClass l, r;
        Doc.WaveCollectData(1, Doc.WavWaveINos, 0, l, r);
        std::unique_ptr<BlockCarrBuffClass> ol, orr;
        int32_t to = 8;
        ConvertBitFormat(l, r, 16, ol, orr, to, 1.0f);
        Doc.WaveDataReplace(1, 0, *ol, *orr, "Bit Format", true);
        Doc.WaveDataChangeFmt(0, 8, 0, "Bit Format");
        Samples = Both(Doc);
        ASSERT_EQ(Samples.size(), 48000u);
        std::vector<int16_t> narrowed = Original;
        for (int16_t& v : narrowed) v = Sample16To8(v);
        ASSERT_EQ(Samples, narrowed);
        ASSERT_NE(ResultName(), "");
    }
    void TearDown() override {
        g_refuseRename = false;
        FormatsFixture::TearDown();
    }
    // The run-folder file the document's audio lies in.
    std::string ResultName() const {
        const BlockInfo& b = Blocks[Doc.BlockListL()[1]];
        return b.Kind == BlkOrgFile && OrgFiles[b.FileIndex].Result ? OrgFiles[b.FileIndex].FileName : "";
    }
    static struct stat Stat(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st;
    }
    static bool SameFile(const std::string& a, const std::string& b) {
        const struct stat x = Stat(a), y = Stat(b);
        return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
    }
    // What a WAVE file of the document holds, made here from its samples.
    std::string Expected(int rate) const {
        std::string data;
        for (int16_t v : Samples) data += static_cast<char>(v + 128);
        return WaveBytes(2, 8, rate, Chunk("data", data));
    }

    FileMemoClass Doc;
    OpenSaveClass Os;
    std::vector<int16_t> Samples, Original;   // frames after and before the change
    std::string Dir;
};

TEST_F(SavedResult, TheResultFileBecomesTheSavedFile) {
    const std::string t = zvtest::WriteBytes(JoinPath(Dir, "saved.wav"), "old");
    ::chmod(t.c_str(), 0640);
    ASSERT_TRUE(Os.FileWriteWave(Doc, t)) << testing::PrintToString(Messages());
    EXPECT_TRUE(SameFile(t, ResultName())) << "taken, not copied";
    EXPECT_EQ(Stat(t).st_mode & 07777, 0640u) << "the target's permissions";
    EXPECT_TRUE(zvtest::ReadBytes(t) == Expected(8000));
    EXPECT_EQ(SoxInfo(t, "-c") + " " + SoxInfo(t, "-r") + " " + SoxInfo(t, "-b") + " " + SoxInfo(t, "-s"), "2 8000 8 24000");
    EXPECT_EQ(Both(Doc), Samples) << "the document reads what it did";

    // A second save of the shared file copies it, to the same bytes.
    const std::string copy = JoinPath(Dir, "copy.wav");
    ASSERT_TRUE(Os.FileWriteWave(Doc, copy));
    EXPECT_FALSE(SameFile(copy, ResultName()));
    EXPECT_TRUE(zvtest::ReadBytes(copy) == Expected(8000));
    EXPECT_EQ(zvtest::FilesIn(Dir), (std::vector<std::string>{"copy.wav", "saved.wav"})) << "nothing left beside";
}

// The saved file is the document's own audio too: another program writing
// over it waits for the program's copy, and the document reads what it did.
TEST_F(SavedResult, AnotherProgramWritingOverTheTakenFileNeverReachesTheDocument) {
    // The fixture takes every folder for a local disk, which leases.
    if (const std::string why = zvtest::LeasesDoNotBindWhy(Dir); !why.empty()) GTEST_SKIP() << why;
    const std::string t = JoinPath(Dir, "saved.wav");
    ASSERT_TRUE(Os.FileWriteWave(Doc, t)) << testing::PrintToString(Messages());
    ASSERT_TRUE(SameFile(t, ResultName()));
    const std::string noise = zvtest::WriteBytes(JoinPath(Dir, "noise.raw"), std::string(20000, '\x55'));
    const ProcessResult w = RunProcess({"dd", "if=" + noise, "of=" + t, "conv=notrunc", "oflag=seek_bytes", "seek=44",
                                        "status=none"});
    ASSERT_EQ(w.ExitStatus, 0) << w.Output;
    EXPECT_EQ(Both(Doc), Samples);
    NoticeChangedFiles();
    const std::string told = TakeChangedFilesText();
    EXPECT_NE(told.find(t), std::string::npos) << told;
    const std::string copy = JoinPath(Dir, "copy.wav");
    ASSERT_TRUE(Os.FileWriteWave(Doc, copy));
    EXPECT_TRUE(zvtest::ReadBytes(copy) == Expected(8000));
}

// Undoing the change after the save brings the 16-bit audio back exactly; the
// saved file, once the document's own audio, stays as it was saved.
TEST_F(SavedResult, UndoAfterTheSaveBringsBackTheSixteenBitAudio) {
    const std::string t = JoinPath(Dir, "saved.wav");
    ASSERT_TRUE(Os.FileWriteWave(Doc, t)) << testing::PrintToString(Messages());
    ASSERT_TRUE(SameFile(t, ResultName()));
    while (Doc.UndoCount() > Doc.UndoReleasedUpTo()) Doc.Undo();
    EXPECT_EQ(Doc.WavFmtBits, 16);
    EXPECT_EQ(Both(Doc), Original);
    EXPECT_TRUE(zvtest::ReadBytes(t) == Expected(8000));
}

// While the taken-over file goes to the disk it has no name beside the target:
// a kill then leaves the target old and nothing next to it.
TEST_F(SavedResult, NothingIsBesideTheTargetWhileTheResultIsFlushed) {
    const std::string t = zvtest::WriteBytes(JoinPath(Dir, "saved.wav"), "old");
    g_besideAtFlush.clear();
    g_watched = Dir;
    ASSERT_TRUE(Os.FileWriteWave(Doc, t)) << testing::PrintToString(Messages());
    g_watched.clear();
    EXPECT_TRUE(SameFile(t, ResultName())) << "taken, not copied";
    EXPECT_EQ(g_besideAtFlush, std::vector<std::string>{});
}

// Once given out, the file is never written again: later saves of the same
// document, to another name or over the first, leave what was saved alone.
TEST_F(SavedResult, LaterSavesLeaveAnEarlierOneAsItWas) {
    const std::string a = JoinPath(Dir, "a.wav"), b = JoinPath(Dir, "b.wav"), c = JoinPath(Dir, "c.wav");
    ASSERT_TRUE(Os.FileWriteWave(Doc, a));
    Doc.WaveDataChangeFmt(0, 0, 11025, "Rate");   // the rate field alone
    ASSERT_TRUE(Os.FileWriteWave(Doc, b));
    EXPECT_TRUE(zvtest::ReadBytes(a) == Expected(8000));
    EXPECT_TRUE(zvtest::ReadBytes(b) == Expected(11025));
    // Over the first: the document's own hold on the shared file does not stop it.
    ASSERT_TRUE(Os.FileWriteWave(Doc, a)) << testing::PrintToString(Messages());
    EXPECT_TRUE(zvtest::ReadBytes(a) == Expected(11025));
    EXPECT_TRUE(zvtest::ReadBytes(b) == Expected(11025));
    EXPECT_FALSE(SameFile(a, ResultName()));
    // Now no saved file shares the result: it may be taken again. Not on
    // FUSE, which keeps the replaced first save under a hidden name while
    // the document holds it.
    ASSERT_TRUE(Os.FileWriteWave(Doc, c)) << testing::PrintToString(Messages());
    if (zvtest::LeasesDoNotBindWhy(Dir).empty()) {
        EXPECT_TRUE(SameFile(c, ResultName()));
    }
    EXPECT_TRUE(zvtest::ReadBytes(a) == Expected(11025));
    EXPECT_TRUE(zvtest::ReadBytes(c) == Expected(11025));
    EXPECT_EQ(Both(Doc), Samples);
}

TEST_F(SavedResult, AnotherFileSystemGetsACopy) {
    zvtest::SmallDisk disk(1024);
    std::string folder = disk.Path();
    if (folder.empty()) folder = "/dev/shm/zv-saved-" + std::to_string(::getpid());
    ASSERT_TRUE(IsDirectory(folder) || ::mkdir(folder.c_str(), 0755) == 0);
    const bool own = disk.Path().empty();
    if (Stat(folder).st_dev == Stat(RunDir).st_dev) {
        if (own) ::rmdir(folder.c_str());
        GTEST_SKIP() << "the run folder and " << folder << " share a file system";
    }
    const std::string t = JoinPath(folder, "saved.wav");
    EXPECT_TRUE(Os.FileWriteWave(Doc, t)) << testing::PrintToString(Messages());
    EXPECT_TRUE(zvtest::ReadBytes(t) == Expected(8000));
    EXPECT_EQ(zvtest::FilesIn(folder), std::vector<std::string>{"saved.wav"});
    EXPECT_EQ(Stat(ResultName()).st_nlink, 1u);
    ::unlink(t.c_str());
    if (own) ::rmdir(folder.c_str());
}

// A save that fails, before or after the result file got a name beside the
// target, leaves nothing there, the old file as it was and the result whole.
TEST_F(SavedResult, AFailedSaveLeavesNothingBehind) {
    const std::string result = ResultName();
    const std::string before = zvtest::ReadBytes(result).substr(ResultHeaderRoom);

    const std::string t = zvtest::WriteBytes(JoinPath(Dir, "t.wav"), "old");
    g_refuseRename = true;
    EXPECT_FALSE(Os.FileWriteWave(Doc, t));
    g_refuseRename = false;
    EXPECT_EQ(Messages(), std::vector<std::string>{"Device I/O error: " + t});
    EXPECT_EQ(zvtest::ReadBytes(t), "old");
    EXPECT_EQ(zvtest::FilesIn(Dir), std::vector<std::string>{"t.wav"});

    // A folder we may not write in (as a user: root writes anywhere).
    const std::string ro = zvtest::FreshFolder("readonly");
    ::chmod(ro.c_str(), 0555);
    const std::string said = zvtest::RunUnprivileged([&] {
        Script.Clear();
        const bool ok = Os.FileWriteWave(Doc, JoinPath(ro, "x.wav"));
        return std::string(ok ? "saved" : "failed") + ": " + testing::PrintToString(Messages());
    });
    ::chmod(ro.c_str(), 0755);
    EXPECT_EQ(said, "failed: { \"Permission denied: " + JoinPath(ro, "x.wav") + "\" }");
    EXPECT_EQ(zvtest::FilesIn(ro), std::vector<std::string>{});

    EXPECT_EQ(Stat(result).st_nlink, 1u);
    EXPECT_TRUE(zvtest::ReadBytes(result).substr(ResultHeaderRoom) == before);
    EXPECT_EQ(Both(Doc), Samples);
}

} // namespace
