#include "platform/ChildProcess.h"
#include "platform/CommandTrap.h"
#include "platform/Env.h"
#include "platform/Dialogs.h"
#include "platform/DynLib.h"
#include "platform/FileReplacer.h"
#include "platform/IniFile.h"
#include "platform/InstanceLock.h"
#include "platform/Paths.h"
#include "platform/TempNames.h"
#include "platform/Text.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include "platform/WriteBehind.h"
#include "tests/support/TestSupport.h"
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <sstream>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zv;

TEST(VbNum, RoundingHalvesToEven) {
    struct { double in; int32_t out; } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2},
                                                 {-2.5, -2}, {2.4999, 2}, {2147483647.0, 2147483647}};
    for (auto& c : cases) EXPECT_EQ(CLng(c.in), c.out) << c.in;
    EXPECT_EQ(CInt(32767.4), 32767);
    EXPECT_THROW(CLng(2147483647.5 + 1), VbError);
    EXPECT_THROW(CInt(32767.5), VbError);
    EXPECT_EQ(CLngClamp(1e20), INT32_MAX);
    EXPECT_EQ(CLngClamp(std::nan("")), 0);
}

TEST(VbNum, ValReadsTheLeadingNumber) {
    struct { const char* in; double out; } cases[] = {
        {"", 0}, {"abc", 0}, {"42", 42}, {" 1 2 3", 123}, {"1.5e3", 1500}, {"2.5x7", 2.5}, {"-3.25", -3.25},
        {"1,5", 1}, {"\t7\n", 7}, {"&HFF", 255}, {"&HFFFF", -1}, {"&O17", 15}, {".5", 0.5}, {"1e", 1}};
    for (auto& c : cases) EXPECT_DOUBLE_EQ(Val(c.in), c.out) << c.in;
    EXPECT_EQ(ValLng("2.5"), 2);
    EXPECT_EQ(ValLng("3.5"), 4);
    EXPECT_EQ(ValLng("1e300"), INT32_MAX);
    EXPECT_EQ(ValLng("1e400"), INT32_MAX) << "clamped, not an overflow";
    EXPECT_EQ(ValLng("-1e400"), INT32_MIN);
    EXPECT_THROW(Val("1e400"), VbError) << "Val itself overflows, as typed values did";
}

TEST(VbNum, FormatAndStrUseAPoint) {
    struct { double v; const char* pat; const char* out; } cases[] = {
        {5, "00", "05"},          {123, "00", "123"},      {5.25, "00.00", "05.25"}, {0, "00.00", "00.00"},
        {3.14159, "0.000", "3.142"}, {0.125, "0.00", "0.12"}, {1234567, "#,##0", "1,234,567"},
        {-2.5, "0.0", "-2.5"},    {7, "#", "7"},           {0.5, "#.##", ".5"},
        // Large whole numbers are shown as they are, not rounded as halves.
        {2147483647, "0", "2147483647"}, {999999999, "0", "999999999"}, {79380027, "0", "79380027"},
        {2147483.645, "0.00", "2147483.64"}, {2147483.655, "0.00", "2147483.66"}, {1234567.4999999, "0", "1234567"}};
    for (auto& c : cases) EXPECT_EQ(Format(c.v, c.pat), c.out) << c.v << " " << c.pat;
    EXPECT_EQ(Str(5), " 5");
    EXPECT_EQ(Str(-5), "-5");
    EXPECT_EQ(Str(2.5), " 2.5");
    EXPECT_EQ(NumText(static_cast<int64_t>(-12)), "-12");
}

TEST(VbNum, StringHelpers) {
    EXPECT_EQ(Mid("abcdef", 2, 3), "bcd");
    EXPECT_EQ(Mid("abc", 5), "");
    EXPECT_EQ(InStr("a.b.c", "."), 2);
    EXPECT_EQ(InStrRev("a.b.c", "."), 4);
    EXPECT_EQ(Trim("  x y  "), "x y");
    EXPECT_EQ(Right("abc", 5), "abc");
}

class IniTest : public ::testing::Test {
protected:
    std::string Dir = zvtest::FreshFolder("ini");
    std::string File = Dir + "/t.ini";
};

TEST_F(IniTest, SemanticsTheProgramReliesOn) {
    EXPECT_EQ(IniRead(File, "General", "Missing", "def"), "def");   // no file
    ASSERT_TRUE(IniWrite(File, "General", "TmpDir0", "/a/b"));       // creates the file
    EXPECT_EQ(IniRead(File, "general", "tmpdir0", "x"), "/a/b");     // case-blind names
    ASSERT_TRUE(IniWrite(File, "General", "Empty", ""));
    EXPECT_EQ(IniRead(File, "General", "Empty", "def"), "");         // empty value is not the default
    ASSERT_TRUE(IniWrite(File, "Format", "Bits", "16"));             // new section
    ASSERT_TRUE(IniWrite(File, "GENERAL", "TMPDIR0", "/c"));         // replaces in place
    EXPECT_EQ(IniRead(File, "General", "TmpDir0", ""), "/c");
    EXPECT_EQ(IniRead(File, "Format", "Bits", ""), "16");
    std::string text = zvtest::ReadBytes(File);
    EXPECT_EQ(text.find("TmpDir0"), std::string::npos) << "the key takes the writer's spelling";
    EXPECT_EQ(IniRead(File, "Format", "Missing", "d"), "d");
}

TEST_F(IniTest, ValueIsEverythingAfterTheFirstEqualsAndComesBackWhole) {
    std::string longValue(3000, 'x');
    longValue += "=tail";
    ASSERT_TRUE(IniWrite(File, "Path", "Last Wave Dir", longValue));
    EXPECT_EQ(IniRead(File, "Path", "Last Wave Dir", ""), longValue);
    zvtest::WriteBytes(File, "; comment\r\n[A]\r\nk = v=w \r\n[B]\r\nk=other\r\n");
    EXPECT_EQ(IniRead(File, "a", "K", ""), " v=w ");
    EXPECT_EQ(IniRead(File, "B", "k", ""), "other");
    ASSERT_TRUE(IniWrite(File, "A", "new", "1"));
    std::string text = zvtest::ReadBytes(File);
    EXPECT_NE(text.find("; comment"), std::string::npos) << "the rest of the file is kept";
    EXPECT_LT(text.find("new=1"), text.find("[B]")) << "a new key goes into its own section";
}

TEST_F(IniTest, OldFilesInWindows1252AreReadAsText) {
    zvtest::WriteBytes(File, "[General]\r\nName=Caf\xE9\r\n");
    EXPECT_EQ(IniRead(File, "General", "Name", ""), "Caf\xC3\xA9");
    EXPECT_EQ(Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");
    EXPECT_TRUE(IsValidUtf8("Caf\xC3\xA9"));
    EXPECT_FALSE(IsValidUtf8("\xC0\x80"));
}

// A size is told rounded up: the room named is never less than the room needed.
TEST(Text, RoomText) {
    const int64_t MB = 1048576, GB = 1024 * MB;
    struct {
        int64_t bytes;
        const char* text;
    } cases[] = {{1, "0.1 MB"},           {MB, "1.0 MB"},          {MB + 1, "1.1 MB"},
                 {3 * MB + MB / 2, "3.5 MB"}, {1023 * MB + MB / 2, "1023.5 MB"}, {GB - 1, "1.00 GB"},
                 {GB, "1.00 GB"},         {GB + 1, "1.01 GB"},     {25 * GB / 2, "12.50 GB"}};
    for (auto& c : cases) EXPECT_EQ(RoomText(c.bytes), c.text) << c.bytes;
}

// What is there (kept, held, free) is told rounded down: never more than there is,
// even a byte past a tenth or a hundredth.
TEST(Text, KeptText) {
    const int64_t MB = 1048576, GB = 1024 * MB;
    struct {
        int64_t bytes;
        const char* text;
    } cases[] = {{0, "0.0 MB"},
                 {1, "0.0 MB"},
                 {MB / 10, "0.0 MB"},            // 104857 bytes: a fraction short of a tenth
                 {MB / 10 + 1, "0.1 MB"},
                 {MB, "1.0 MB"},
                 {MB + 1, "1.0 MB"},
                 {2 * MB - 1, "1.9 MB"},
                 {231 * MB / 100, "2.3 MB"},     // silence from 2.31 MB on: kept up to 2.3, not 2.4
                 {1181 * MB / 100, "11.8 MB"},   // 11.81 MB copied is not "11.9"
                 {1023 * MB + MB / 2, "1023.5 MB"},
                 {GB - 1, "1023.9 MB"},
                 {GB, "1.00 GB"},
                 {GB + 1, "1.00 GB"},
                 {GB + GB / 100, "1.00 GB"},     // a fraction short of a hundredth
                 {GB + GB / 100 + 1, "1.01 GB"},
                 {25 * GB / 2, "12.50 GB"},
                 {-5, "0.0 MB"}};
    for (auto& c : cases) EXPECT_EQ(KeptText(c.bytes), c.text) << c.bytes;
}

// An entry whose text holds a line break is never written: its lines would be
// read back as sections and keys of their own (a file named with the lines
// "song", "[General]", "UndoOptionON=0" and "x.wav" turned undo off).
TEST_F(IniTest, AnEntryWithALineBreakIsNeverWritten) {
    ASSERT_TRUE(IniWrite(File, "General", "UndoOptionON", "1"));
    const std::string before = zvtest::ReadBytes(File);
    struct Case {
        const char *section, *key, *value;
    } cases[] = {
        {"LastFiles", "1", "song\n[General]\nUndoOptionON=0\nx.wav"},
        {"LastFiles", "1", "song\r\n[General]\r\nUndoOptionON=0\r\nx.wav"},
        {"LastFiles", "1", "song\r[General]\rUndoOptionON=0\rx.wav"},
        {"LastFiles", "1\n[General]\nUndoOptionON", "0"},
        {"LastFiles]\n[General", "UndoOptionON", "0"},
    };
    IniHeld held(File);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key + "=" + c.value);
        EXPECT_FALSE(IniWrite(File, c.section, c.key, c.value));
        EXPECT_FALSE(held.Write(c.section, c.key, c.value));
        EXPECT_TRUE(held.Flush());
        EXPECT_EQ(zvtest::ReadBytes(File), before);
        EXPECT_EQ(IniRead(File, "General", "UndoOptionON", "?"), "1");
    }
}

// A line ends only at a line feed: a value holding lone carriage returns (as
// an older writer stored a name with them) comes back whole, and no piece of
// it is read as a section or a key, by either reader.
TEST_F(IniTest, NoPieceOfAValueIsReadAsAKey) {
    zvtest::WriteBytes(File, "[General]\r\nUndoOptionON=1\r\n[LastFiles]\r\n"
                             "1=song\r[General]\rUndoOptionON=0\rx.wav\r\n");
    IniHeld held(File);
    std::map<std::string, std::string> general;
    ASSERT_TRUE(IniReadSection(File, "General", general));
    EXPECT_EQ(general, (std::map<std::string, std::string>{{"undooptionon", "1"}}));
    EXPECT_EQ(IniRead(File, "General", "UndoOptionON", "?"), "1");
    EXPECT_EQ(held.Read("General", "UndoOptionON", "?"), "1");
    EXPECT_EQ(IniRead(File, "LastFiles", "1", "?"), "song\r[General]\rUndoOptionON=0\rx.wav");
    EXPECT_EQ(held.Read("LastFiles", "1", "?"), "song\r[General]\rUndoOptionON=0\rx.wav");
}

// Settings files list the user's files and folders: only the user may read
// them. One that was open to others is closed at its next write; a private
// one keeps its mode.
TEST_F(IniTest, SettingsFilesAreReadableByTheirOwnerOnly) {
    const mode_t mask = ::umask(022);
    struct Case {
        const char* name;
        int before;   // -1: no file yet
        mode_t after;
    } cases[] = {{"new", -1, 0600}, {"open to all", 0644, 0600}, {"group writes", 0664, 0600},
                 {"private", 0600, 0600}, {"private, executable", 0700, 0700}};
    for (const Case& c : cases) {
        for (bool held : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (held ? ", held" : ""));
            const std::string f = Dir + "/" + c.name + (held ? " held" : "") + ".ini";
            if (c.before >= 0) {
                zvtest::WriteBytes(f, "[A]\r\n");
                ASSERT_EQ(::chmod(f.c_str(), static_cast<mode_t>(c.before)), 0);
            }
            if (held) {
                IniHeld h(f);
                ASSERT_TRUE(h.Write("A", "k", "v"));
                ASSERT_TRUE(h.Flush());
            } else {
                ASSERT_TRUE(IniWrite(f, "A", "k", "v"));
            }
            struct stat st;
            ASSERT_EQ(::stat(f.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, c.after);
            EXPECT_EQ(IniRead(f, "A", "k", ""), "v");
        }
    }
    ::umask(mask);
}

TEST(Paths, SplitJoinAndCompare) {
    EXPECT_EQ(FolderPart("/a/b/c.wav"), "/a/b");
    EXPECT_EQ(NamePart("/a/b/c.wav"), "c.wav");
    EXPECT_EQ(ExtensionPart("/a.d/take"), "");
    EXPECT_EQ(ReplaceExtension("/a/song.wav", "KvBok"), "/a/song.KvBok");
    EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
    std::string d = zvtest::FreshFolder("paths");
    MakeDirectory(d + "/run");
    zvtest::WriteBytes(d + "/run/x.tmp", "x");
    EXPECT_TRUE(SamePath(d + "/run/../run/x.tmp", d + "/run/x.tmp"));
    EXPECT_FALSE(SamePath(d + "/run/X.tmp", d + "/run/x.tmp")) << "case-sensitive";
    EXPECT_TRUE(PathInside(d + "/run/x.tmp", d + "/run"));
    EXPECT_FALSE(PathInside(d + "/run/../x.tmp", d + "/run"));
    EXPECT_FALSE(PathInside(d + "/runaway/x", d + "/run")) << "prefix of a name is not inside";
    EXPECT_TRUE(WriteFileAtomic(d + "/f.txt", "abc"));
    EXPECT_EQ(zvtest::ReadBytes(d + "/f.txt"), "abc");
    EXPECT_EQ(ListFiles(d).size(), 1u) << "no temporary left behind";
}

// A save killed half way leaves the old file whole, and nothing beside it
// once the next start has tidied up: the new file has no name until it is
// complete, or, where the file system makes no unnamed file (FUSE), a hidden
// name noted in the run's folder before a byte is written.
TEST(FileReplacer, AKillHalfWayLeavesTheOldFileAndNoLitter) {
    std::string d = zvtest::FreshFolder("kill"), run = zvtest::FreshFolder("killrun");
    std::string target = zvtest::WriteBytes(d + "/take.wav", "old contents");
    struct NotesOff {
        ~NotesOff() { NoteStandInsIn({}); }
    } notesOff;
    NoteStandInsIn(run);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        FileReplacer out(target);
        std::string block(1 << 20, 'n');
        if (out.Open() != 0 || out.Write(block.data(), block.size()) != 0) ::_exit(1);
        char c = 1;
        if (::write(ready[1], &c, 1) != 1) ::_exit(1);
        for (;;) ::pause();
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    std::vector<std::string> named = zvtest::FilesIn(d);
    std::erase(named, "take.wav");
    ASSERT_LE(named.size(), 1u) << "one new file at most";
    for (const std::string& n : named) {
        EXPECT_EQ(n.rfind(".take.wav.zv-", 0), 0u) << n << ": a hidden stand-in's name";
        EXPECT_EQ(zvtest::FilesIn(run).size(), 1u) << n << " was noted";
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    EXPECT_EQ(zvtest::ReadBytes(target), "old contents");
    EXPECT_EQ(RemoveNotedStandIns(run), static_cast<int>(named.size()));
    EXPECT_EQ(zvtest::FilesIn(d), std::vector<std::string>{"take.wav"});

    // Committed, it takes the name, with the old file's permissions.
    ::chmod(target.c_str(), 0640);
    EXPECT_EQ(ReplaceFileWith(target, "new"), 0);
    EXPECT_EQ(zvtest::ReadBytes(target), "new");
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(zvtest::FilesIn(d), std::vector<std::string>{"take.wav"});
}

// A link is followed only where the kernel would follow it: in a sticky
// folder everyone may write (a shared /tmp), a link that another user planted
// is neither written through nor replaced, and the save is refused as for a
// read-only file. Elsewhere a link keeps pointing at the saved file.
TEST(FileReplacer, ALinkAnotherUserPlantedInASharedFolderIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to a second user";
    const uid_t other = 65534;
    const std::string d = zvtest::FreshFolder("links");
    ASSERT_TRUE(MakeDirectory(d + "/mine"));
    const std::string victim = d + "/mine/notes.txt";
    struct Case {
        const char* name;
        mode_t folderMode;
        uid_t folderOwner, linkOwner;
        bool followed;
    } cases[] = {
        {"planted in a shared folder", 01777, 0, other, false},
        {"our own link there", 01777, 0, 0, true},
        {"the shared folder's owner's link", 01777, other, other, true},
        {"a folder that is not sticky", 0777, 0, other, true},
        {"a sticky folder only its owner writes", 01755, 0, other, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shared = d + "/shared" + std::to_string(++n), link = shared + "/x.wav";
        ASSERT_TRUE(MakeDirectory(shared));
        ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
        ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        zvtest::WriteBytes(victim, "mine");
        EXPECT_EQ(IsReadOnlyFile(link), !c.followed);
        EXPECT_EQ(ReplaceFileWith(link, "saved"), c.followed ? 0 : EACCES);
        EXPECT_EQ(zvtest::ReadBytes(victim), c.followed ? "saved" : "mine");
        struct stat st;
        ASSERT_EQ(::lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link itself stays as it was";
        EXPECT_EQ(zvtest::FilesIn(shared), std::vector<std::string>{"x.wav"});
    }
}

// A save killed at its rename leaves its new version under a hidden name
// beside the target. Once the run that made it has ended, the tidy-up removes
// it by the note the save made of it in that run's folder, and nothing else:
// not a file that only has such a name, not a noted name that now holds
// another file or has a second name, not one whose save is still under way
// (it holds its lock), not one no run noted. A later save removes nothing.
TEST(FileReplacer, OnlyTheStandInsARunNotedAreRemovedOnceItHasEnded) {
    const std::string d = zvtest::FreshFolder("leftovers"), run = zvtest::FreshFolder("endedrun");
    struct NotesOff {
        ~NotesOff() { NoteStandInsIn({}); }
    } notesOff;
    const std::string take = zvtest::WriteBytes(d + "/take.wav", "old"), song = zvtest::WriteBytes(d + "/song.wav", "old");
    NoteStandInsIn(run);
    const std::string left = zvtest::LeaveKilledSave(take, "new of take");
    ASSERT_FALSE(left.empty());
    EXPECT_EQ(NamePart(left)[0], '.') << "hidden";
    EXPECT_EQ(zvtest::ReadBytes(left), "new of take");
    EXPECT_EQ(zvtest::ReadBytes(take), "old");
    const std::string other = zvtest::LeaveKilledSave(song, "new of song");
    // A result file of the run adopted as the new version keeps its name there too.
    const std::string adopted = zvtest::LeaveKilledSave(song, "adopted", zvtest::WriteBytes(run + "/tm1.tmp", "1234567"));
    const std::string living = zvtest::LeaveKilledSave(take, "under way");
    const std::string twoNames = zvtest::LeaveKilledSave(take, "linked");
    ASSERT_EQ(::link(twoNames.c_str(), (d + "/kept by the user").c_str()), 0);
    const std::string replaced = zvtest::LeaveKilledSave(take, "replaced");
    ASSERT_EQ(::rename(zvtest::WriteBytes(d + "/mine", "the user's").c_str(), replaced.c_str()), 0);
    NoteStandInsIn({});
    const std::string unnoted = zvtest::LeaveKilledSave(take, "no run noted it");
    for (const std::string& f : {other, adopted, living, twoNames, replaced, unnoted}) ASSERT_FALSE(f.empty());
    const std::string users = zvtest::WriteBytes(d + "/.take.wav.zv-abc123", "the user's");
    const std::string backup = zvtest::WriteBytes(d + "/.take.wav.bak", "the user's");
    // A save under way holds the lock on its new version while it has the name.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t holder = ::fork();
    if (holder == 0) {
        int fd = ::open(living.c_str(), O_RDONLY);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(ready[1], "x", 1) != 1) ::_exit(1);
        for (;;) ::pause();
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);

    ASSERT_EQ(ReplaceFileWith(take, "saved"), 0);
    // A save that ends keeps no note.
    const std::vector<std::string> notes = zvtest::FilesIn(run);
    NoteStandInsIn(run);
    ASSERT_EQ(ReplaceFileWith(song, "saved"), 0);
    NoteStandInsIn({});
    EXPECT_EQ(zvtest::FilesIn(run), notes);
    struct Case {
        const char* What;
        std::string Path;
        bool Removed;
    } cases[] = {
        {"a killed save's", left, true},
        {"another target's", other, true},
        {"an adopted file's", adopted, true},
        {"a save's under way", living, false},
        {"one with a second name", twoNames, false},
        {"a noted name now holding the user's file", replaced, false},
        {"one no run noted", unnoted, false},
        {"the user's of that form", users, false},
        {"the user's backup", backup, false},
    };
    for (const Case& k : cases) EXPECT_TRUE(PathExists(k.Path)) << k.What << ": a save removes nothing";
    EXPECT_EQ(RemoveNotedStandIns(run), 3);
    for (const Case& k : cases) EXPECT_NE(PathExists(k.Path), k.Removed) << k.What;
    EXPECT_EQ(zvtest::ReadBytes(replaced), "the user's");
    EXPECT_EQ(zvtest::ReadBytes(run + "/tm1.tmp"), "adopted") << "the run's own name is its folder's to remove";
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(RemoveNotedStandIns(run), 1) << "a save that is gone has left it";
    EXPECT_FALSE(PathExists(living));
    EXPECT_EQ(zvtest::ReadBytes(take), "saved");
    EXPECT_EQ(zvtest::ReadBytes(song), "saved");
    for (const std::string& f : {take, song})
        EXPECT_LT(::getxattr(f.c_str(), "user.zentavo.standin", nullptr, 0), 0) << f << " keeps no mark of a stand-in";
}

// A noted stand-in that is gone, its name and file number then taken by a new
// file (a file system gives a freed number out again at once): the new file
// is the user's and stays. So does the very file noted, where the note says
// only its device and number (as older notes did), which prove nothing.
TEST(FileReplacer, ANewFileWithAGoneStandInsNameAndNumberIsKept) {
    const std::string d = zvtest::FreshFolder("reused"), run = zvtest::FreshFolder("reusedrun");
    struct NotesOff {
        ~NotesOff() { NoteStandInsIn({}); }
    } notesOff;
    const std::string take = zvtest::WriteBytes(d + "/take.wav", "old");
    NoteStandInsIn(run);
    const std::string gone = zvtest::LeaveKilledSave(take, "new of take");
    const std::string old = zvtest::LeaveKilledSave(take, "noted the old way");
    NoteStandInsIn({});
    ASSERT_FALSE(gone.empty());
    ASSERT_FALSE(old.empty());
    auto idsOf = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return std::to_string(static_cast<unsigned long long>(st.st_dev)) + " " +
               std::to_string(static_cast<unsigned long long>(st.st_ino));
    };
    // Each note's second line begins with the device and number it noted.
    auto rewriteNote = [&](const std::string& standIn, const std::function<std::string(std::string)>& line) {
        for (const std::string& n : zvtest::FilesIn(run)) {
            std::string text = zvtest::ReadBytes(run + "/" + n);
            const size_t a = text.find('\n') + 1, b = text.find('\n', a);
            if (text.substr(b + 1) != standIn) continue;
            zvtest::WriteBytes(run + "/" + n, text.substr(0, a) + line(text.substr(a, b - a)) + text.substr(b));
            return true;
        }
        return false;
    };
    // The stand-in goes; a new file of the user's takes its name, and its number.
    const std::string goneIds = idsOf(gone);
    ASSERT_EQ(::unlink(gone.c_str()), 0);
    zvtest::WriteBytes(gone, "the user's new file");
    const std::string newIds = idsOf(gone);
    if (newIds != goneIds) {
        // This file system gave another number: the note is made to name the new one.
        ASSERT_TRUE(rewriteNote(gone, [&](std::string l) { return newIds + l.substr(goneIds.size()); }));
    }
    ASSERT_TRUE(rewriteNote(old, [&](std::string l) { return idsOf(old); }));

    EXPECT_EQ(RemoveNotedStandIns(run), 0);
    EXPECT_EQ(zvtest::ReadBytes(gone), "the user's new file");
    EXPECT_EQ(zvtest::ReadBytes(old), "noted the old way");
    EXPECT_EQ(zvtest::ReadBytes(take), "old");
}

// Each long run is flushed by a helper while the writing goes on. A failure
// it met is the writer's at Finish: the closing fsync would no longer see it.
TEST(WriteBehind, AFlushFailureIsHandedToTheWriterAtFinish) {
    const std::string d = zvtest::FreshFolder("behind");
    const int file = ::open((d + "/f").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    int pipeEnds[2];
    ASSERT_GE(file, 0);
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ASSERT_EQ(::write(file, "abc", 3), 3);
    struct Case {
        const char* What;
        int Fd;
        int64_t Bytes;
        int Failure;
    } cases[] = {
        {"a file", file, 40 << 20, 0},
        {"a pipe, which cannot be flushed", pipeEnds[1], 40 << 20, EINVAL},
        {"a short write, which asks for no flush", pipeEnds[1], 1 << 20, 0},
    };
    for (const Case& c : cases) {
        WriteBehind w;
        w.Written(c.Fd, c.Bytes);
        EXPECT_EQ(w.Finish(), c.Failure) << c.What;
        EXPECT_EQ(w.Finish(), 0) << c.What << ": handed over once";
    }
    ::close(file);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

TEST(TempNames, NamesAreUniqueAndSkipExistingFiles) {
    std::string d = zvtest::FreshFolder("tmpn");
    zvtest::WriteBytes(d + "/tm1.tmp", "left by an earlier run");
    int32_t counter = 0;
    std::string a = AllocateTempName(d, counter);
    EXPECT_EQ(a, d + "/tm2.tmp");
    EXPECT_TRUE(IsRegularFile(a)) << "created exclusively";
    RemoveFile(a);
    std::string b = AllocateTempName(d, counter, "wav");
    EXPECT_EQ(b, d + "/tm3.wav") << "a deleted name is not handed out again";
    EXPECT_EQ(AllocateTempName(d + "/missing", counter), "");
}

TEST(ChildProcess, ArgumentsAreNotInterpretedByAShell) {
    auto r = RunProcess({"/bin/echo", "a;b", "$HOME", "c d"});
    ASSERT_TRUE(r.Started);
    EXPECT_EQ(r.ExitStatus, 0);
    EXPECT_EQ(r.Output, "a;b $HOME c d\n");
    auto f = RunProcess({"/bin/false"});
    EXPECT_TRUE(f.Started);
    EXPECT_EQ(f.ExitStatus, 1);
    auto m = RunProcess({"/no/such/program"});
    EXPECT_FALSE(m.Started);
    EXPECT_FALSE(m.Error.empty());
}

// What a /proc descriptor link points to, or "" when it is not there.
static std::string LinkTarget(const std::string& link) {
    char buf[512];
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// A program started with a channel has the channel as its descriptor 3 and
// nothing else of ours: not a descriptor left inheritable, not one far up.
TEST(ChildProcess, AChannelIsTheOnlyDescriptorAChildInherits) {
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    const std::string decoy = zvtest::WriteBytes(zvtest::FreshFolder("fds") + "/decoy", "x");
    const int low = ::open(decoy.c_str(), O_RDONLY);   // inheritable
    const int high = ::fcntl(low, F_DUPFD, 900);
    ASSERT_GE(low, 0);
    ASSERT_GE(high, 900);
    const pid_t pid = SpawnWithChannel({"/bin/sleep", "30"}, sv[1]);
    ASSERT_GT(pid, 0);
    const std::string fdDir = "/proc/" + std::to_string(pid) + "/fd";
    // What the child holds of ours once its exec has closed what it closes.
    auto ours = [&] {
        std::vector<std::string> held;
        for (const std::string& fd : zvtest::FilesIn(fdDir))
            if (LinkTarget(fdDir + "/" + fd) == decoy) held.push_back(fd);
        return held;
    };
    zvtest::WaitUntil([&] { return ours().empty(); });
    EXPECT_EQ(ours(), std::vector<std::string>{});
    EXPECT_EQ(LinkTarget(fdDir + "/3"), LinkTarget("/proc/self/fd/" + std::to_string(sv[1])));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    for (int fd : {sv[0], sv[1], low, high}) ::close(fd);
}

// A program that cannot start gives no process; a channel that already is
// descriptor 3 reaches the child as its descriptor 3.
TEST(ChildProcess, ASpawnFailsCleanlyAndTakesAChannelAlreadyAtThree) {
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    EXPECT_EQ(SpawnWithChannel({"/no/such/program"}, sv[1]), -1);
    EXPECT_EQ(SpawnWithChannel({}, sv[1]), -1);
    // Descriptor 3 lent to the channel for the spawn, and given back after.
    const int saved = ::fcntl(3, F_DUPFD_CLOEXEC, 100);
    ASSERT_EQ(::dup3(sv[1], 3, O_CLOEXEC), 3);
    const pid_t pid = SpawnWithChannel({"/bin/sleep", "30"}, 3);
    const std::string channel = LinkTarget("/proc/self/fd/3");
    if (saved >= 0) {
        ::dup3(saved, 3, O_CLOEXEC);
        ::close(saved);
    } else {
        ::close(3);
    }
    ASSERT_GT(pid, 0);
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/3";
    std::string held;
    zvtest::WaitUntil([&] { return (held = LinkTarget(link)) == channel; });
    EXPECT_EQ(held, channel);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(sv[0]);
    ::close(sv[1]);
}

TEST(InstanceLock, ASecondHolderSeesTheFirst) {
    std::string d = zvtest::FreshFolder("lock");
    InstanceLock first, second;
    EXPECT_FALSE(first.Acquire(d + "/z.lock"));
    EXPECT_TRUE(second.Acquire(d + "/z.lock"));
    second.Release();
    first.Release();
    InstanceLock third;
    EXPECT_FALSE(third.Acquire(d + "/z.lock"));
}

TEST(DynLib, MissingLibraryOrSymbolIsAFailedLoad) {
    DynLib lib;
    EXPECT_FALSE(lib.LoadProgramLibrary("KorvantaService0"));
    EXPECT_EQ(lib.Symbol("Service01"), nullptr);
    EXPECT_FALSE(lib.Load("relative/lib.so"));
}

TEST(Dialogs, ScriptAnswersAndRecords) {
    ScopedScript s;
    s.Script.MsgAnswers = {vbNo};
    EXPECT_EQ(MsgBox("Save?", vbYesNoCancel, "T"), vbNo);
    EXPECT_EQ(MsgBox("Plain"), vbOK);
    ASSERT_EQ(s.Script.Shown.size(), 2u);
    EXPECT_EQ(s.Script.Shown[1].Title, AppTitle) << "no title shows the program's";
    EXPECT_FALSE(InputBox("Value?").has_value());
}

TEST(CommandTrap, FaultsBecomeAMessageTitledWithTheOperation) {
    ScopedScript s;
    EXPECT_TRUE(TrapCommand("Cut", [] {}));
    EXPECT_FALSE(TrapCommand("Paste", [] { RaiseVbError(vbErrDiskFull); }));
    EXPECT_FALSE(TrapCommand("Echo", [] { throw std::runtime_error("bad echo"); }));
    ASSERT_EQ(s.Script.Shown.size(), 2u);
    EXPECT_EQ(s.Script.Shown[0].Text, "Disk full");
    EXPECT_EQ(s.Script.Shown[0].Title, "Paste");
    EXPECT_EQ(s.Script.Shown[1].Text, "bad echo");
}

TEST(Env, TheDefaultGeneratorIsReproducible) {
    VbRandom a, b;
    std::vector<float> first;
    for (int i = 0; i < 5; ++i) first.push_back(a.Rnd());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(b.Rnd(), first[i]);
    for (float f : first) {
        EXPECT_GE(f, 0.0f);
        EXPECT_LT(f, 1.0f);
    }
    a.Randomize(12345.0);
    b.Randomize(12345.0);
    EXPECT_EQ(a.Rnd(), b.Rnd());
}

// A session raises its own descriptor limit as far as it may, and the programs
// it starts get the limit back as it found it.
TEST(DescriptorLimit, RaisedForTheSessionAndGivenBackToItsPrograms) {
    zvtest::SoftLimit low(RLIMIT_NOFILE, 200);
    if (low.Hard() <= 200) GTEST_SKIP() << "the hard limit is too low to tell";
    ASSERT_TRUE(low.Set());
    RaiseDescriptorLimit();
    struct rlimit now {};
    ::getrlimit(RLIMIT_NOFILE, &now);
    EXPECT_EQ(now.rlim_cur, low.Hard());
    EXPECT_EQ(DescriptorLimitAtStart(), 200u);
    const ProcessResult cat = RunProcess({"cat", "/proc/self/limits"});
    low.End();
    EXPECT_EQ(zvtest::MaxOpenFiles(cat.Output).first, "200") << cat.Output;
}

// The descriptors still to be had are counted under the soft limit, without
// opening one: a gap among those open counts, one open above the limit (from
// before the limit came down) does not; far more than one poll's worth too.
TEST(DescriptorLimit, FreeOnesAreCountedUnderTheSoftLimit) {
    // Six of the lowest free numbers, the third let go again.
    int fd[6];
    for (int& f : fd) {
        f = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(f, 0);
    }
    ::close(fd[2]);
    // The numbers under 'limit' no descriptor has, asked one by one.
    const auto freeUnder = [](int limit) {
        int n = 0;
        for (int k = 0; k < limit; ++k) n += ::fcntl(k, F_GETFD) == -1 && errno == EBADF;
        return n;
    };
    struct Case {
        int Limit;
        int Free;   // -1: as many as are not open
    };
    for (const Case c : {Case{fd[0], 0}, Case{fd[2] + 1, 1}, Case{fd[5] + 1, 1}, Case{fd[5] + 700, -1}}) {
        SCOPED_TRACE("limit " + std::to_string(c.Limit));
        zvtest::SoftLimit low(RLIMIT_NOFILE, static_cast<uint64_t>(c.Limit));
        if (!low.Set()) continue;   // above the hard limit
        const int free = c.Free >= 0 ? c.Free : freeUnder(c.Limit);
        EXPECT_TRUE(DescriptorsFree(free));
        EXPECT_FALSE(DescriptorsFree(free + 1));
    }
    for (int f : fd)
        if (f != fd[2]) ::close(f);
}

// With every descriptor taken, no temporary name is tried a million times:
// the allocator stops at once and says why, and the text says what ran out
// and the way out.
TEST(DescriptorLimit, RunningOutIsToldAsSuch) {
    const std::string dir = zvtest::FreshFolder("names");
    int32_t counter = 0;
    // The lowest free descriptor is the next one opened: none is free once
    // the limit is that number.
    const int next = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(next, 0);
    ::close(next);
    zvtest::SoftLimit none(RLIMIT_NOFILE, static_cast<uint64_t>(next));
    ASSERT_TRUE(none.Set());
    const std::string name = AllocateTempName(dir, counter);
    const int why = TempNameError();
    none.End();
    EXPECT_EQ(name, "");
    EXPECT_EQ(why, EMFILE);
    EXPECT_EQ(counter, 1) << "one name tried";
    const std::string text = FileErrorText(EMFILE, dir);
    EXPECT_EQ(text.rfind("Too many files are open: " + dir, 0), 0u) << text;
    EXPECT_NE(text.find("Close documents you no longer need"), std::string::npos) << text;
}
