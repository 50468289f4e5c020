/*
 * Google Test checks of the application core. They cover reading and range-checking startup
 * settings, the memory budget, and the private per-user temporary root with its fallbacks. They
 * also cover sweeping stale run folders, a full first start, colour schemes, time text and
 * file-name helpers. Further checks cover low disk space, running out of file descriptors, the
 * command line, the recent-files list and the removal of leftovers from killed saves. Small fakes
 * for the clock, free space and memory status are plugged in through SetClock, SetFreeSpace and
 * SetMemoryInfo. Each is reset to nullptr afterwards so later tests see the real sources.
 */
#include "app/AppGlobals.h"
#include "app/DirectXMod.h"
#include "app/FileHelpers.h"
#include "app/RecentFilesMod.h"
#include "app/Settings.h"
#include "app/StartupMod.h"
#include "app/TimeText.h"
#include "platform/CommandTrap.h"
#include "platform/Env.h"
#include "platform/FileReplacer.h"
#include "platform/Paths.h"
#include "platform/RunFolders.h"
#include "platform/VbError.h"
#include "tests/support/TestSupport.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <functional>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zv;
using zvtest::AppFixture;

namespace {
// Time stands still at Now: monotonic time is always 0 and sleeping returns at once.
struct FixedClock : IClock {
    double Now = 0;
    double SecondsSinceMidnight() override { return Now; }
    int64_t MonotonicMs() override { return 0; }
    void SleepMs(int) override {}
};
// Reports the same free byte count for any path asked about.
struct FixedFree : IFreeSpace {
    int64_t Bytes = 0;
    int64_t FreeBytes(const std::string&) override { return Bytes; }
};
// Returns whatever status the test stores in S.
struct FixedMemory : IMemoryInfo {
    MemoryStatus S;
    MemoryStatus Query() override { return S; }
};
} // namespace

// Each case stores one value and reads the startup settings again. It then checks that the value
// was either accepted or replaced by the default, e.g. Channel 3 becomes 1 while 2 stays 2, and
// Bits 12 becomes 16 while 8 stays.
TEST_F(AppFixture, StartupSettingsMirrorsAcceptOrReplace) {
    struct Case { const char* sec; const char* key; const char* stored; std::function<bool()> check; };
    std::vector<Case> cases = {
        {"Format", "Channel", "3", [] { return DefaultChannels == 1; }},
        {"Format", "Channel", "2", [] { return DefaultChannels == 2; }},
        {"Format", "Bits", "12", [] { return DefaultBits == 16; }},
        {"Format", "Bits", "8", [] { return DefaultBits == 8; }},
        {"Format", "SamplingRate", "48000", [] { return DefaultSamplingRate == 44100; }},
        {"Format", "SamplingRate", "22050", [] { return DefaultSamplingRate == 22050; }},
        {"Setting", "TempoFor", "2", [] { return TempoFor == 2.0f; }},
        {"Setting", "TempoFor", "2.5", [] { return TempoFor == 1.0f; }},
        {"Setting", "TempoRev", "0.05", [] { return TempoRev == 1.0f; }},
        {"Setting", "TempoRev", "0.1", [] { return TempoRev == 0.1f; }},
        {"Setting", "QuickPlay", "7", [] { return QuickPlay == false; }},
        {"Setting", "LoopOn", "1", [] { return LoopOn; }},
        {"General", "UndoOptionON", "5", [] { return UndoOptionON; }},
        {"General", "BmStyle", "3", [] { return BmStyle == 2; }},
        {"General", "BmRemarkVis", "2", [] { return !BmRemarkVis; }},
        {"General", "DisplayYHeightDbVal", "19", [] { return DisplayYHeightDbVal == 100; }},
        {"General", "DisplayYHeightDbVal", "40", [] { return DisplayYHeightDbVal == 40 && std::abs(DisplayYHeightFactor - 40 / std::log(10.0)) < 1e-12; }},
        {"General", "NoiseSampleSize", "0", [] { return NoiseSampleSize == 2; }},
        {"General", "ToolButtonsUseSize", "1.4", [] { return ToolButtonsUseSize == 1; }},
        // Numbers too large for any type are out of range too.
        {"General", "ShowHhmmss", "1e400", [] { return ShowHhmmss == 1; }},
        {"General", "NoiseSampleSize", "-1e400", [] { return NoiseSampleSize == 2; }},
        {"Setting", "TempoFor", "1e400", [] { return TempoFor == 1.0f; }},
    };
    // The settings file is removed before each case, so every other key is at its default and only
    // the one written key varies.
    for (auto& c : cases) {
        RemoveFile(SettingsFilePath());
        WriteSetting(c.sec, c.key, c.stored);
        ReadStartupSettings();
        EXPECT_TRUE(c.check()) << c.sec << "/" << c.key << "=" << c.stored;
    }
    // With no settings file at all, the defaults are derived from AppPath and Home, and reading
    // them must not create the file.
    RemoveFile(SettingsFilePath());
    ReadStartupSettings();
    EXPECT_EQ(LastWaveDir, JoinPath(AppPath, "Work"));
    EXPECT_EQ(LastPartSaveDir, LastWaveDir);
    EXPECT_TRUE(QuickPlay);
    EXPECT_EQ(GearFactor, 1.0f);
    EXPECT_EQ(SettingsFilePath(), JoinPath(Home, "Zentavo.ini"));
    EXPECT_FALSE(IsRegularFile(SettingsFilePath())) << "nothing is written back";
}

// An empty section name writes to General, and a 150-character value must come back whole through
// both readers.
TEST_F(AppFixture, SettingsReadWholeWithGeneralForEmptySection) {
    std::string v(150, 'p');
    WriteSetting("", "Long", v);
    EXPECT_EQ(ReadSetting("General", "Long", ""), v);
    EXPECT_EQ(ReadSettingLong("General", "Long", ""), v);
    WriteSetting("General", "END", "end-value");
    // Both the section and the key are empty here, yet the value stored under General/END comes
    // back.
    EXPECT_EQ(ReadSetting("", "", "d"), "end-value") << "an empty key reads END";
}

// The expected budgets work out to 33%, 25%, 16.5% and then 12.5% of the total in successive
// bands, never below 10,000,000 nor above 67,108,864. For example 32,999,999 × 0.33 rounds to
// 10,890,000, while 33,000,000 × 0.25 falls under the floor. A negative total gets the cap.
TEST(MemoryBudget, FollowsTheTable) {
    struct { int64_t total; int32_t budget; } cases[] = {
        {30000000, 10000000},       {32999999, 10890000}, {33000000, 10000000},  {60000000, 15000000},
        {128000000, 21120000},      {156999999, 25905000}, {157000000, 19625000}, {536870912, 67108864},
        {2147483647, 67108864},     {-1, 67108864}};
    for (auto& c : cases) EXPECT_EQ(MemoryBudgetFor(c.total), c.budget) << c.total;
    // Block lengths for the largest and the smallest budget in the table.
    EXPECT_EQ(StandardBlockLength(67108864), 3355440);
    EXPECT_EQ(StandardBlockLength(10000000), 524288);
}

TEST_F(AppFixture, RecordMemoryStatusClampsAndWrites) {
    FixedMemory m;
    // The reported total is 4 GiB, more than an int32 holds.
    m.S = {4ULL << 30, 37, true};
    SetMemoryInfo(&m);
    RecordMemoryStatus();
    SetMemoryInfo(nullptr);
    EXPECT_EQ(MemoryBudget, 67108864);
    // The stored size is clamped to the largest int32 value instead of wrapping.
    EXPECT_EQ(ReadSetting("General", "PhyMemorySz", ""), "2147483647");
    EXPECT_EQ(ReadSetting("General", "PhyMemoryLoad", ""), "37");
}

// Folder names are "kv" plus a number taken from the rounded clock seconds. The first try is one
// past the rounded value, and a name already used by a file or folder moves to the next number.
TEST_F(AppFixture, RunFoldersAreNumberedFromTheClock) {
    FixedClock c;
    c.Now = 100.4;
    SetClock(&c);
    std::string a = MakeSessionTempFolder();
    std::string b = MakeSessionTempFolder();   // same second: the next number
    MakeDirectory(TempRoot + "/kv104");
    zvtest::WriteBytes(TempRoot + "/kv103", "a file of that name");
    c.Now = 101.5;                              // rounds to 102 (half to even), first try 103
    std::string d = MakeSessionTempFolder();
    SetClock(nullptr);
    EXPECT_EQ(a, TempRoot + "/kv101");
    EXPECT_EQ(b, TempRoot + "/kv102");
    // 103 is a file and 104 a folder, so the third call has to pass both and lands on 105.
    EXPECT_EQ(d, TempRoot + "/kv105");
    EXPECT_TRUE(IsDirectory(d));
}

// A base folder that does not exist falls back to the system temporary folder. The per-version
// name carries the effective user id, and a trailing slash on the base is not doubled.
TEST_F(AppFixture, TempRootFallsBackToTheSystemFolder) {
    const std::string mine = "/KvWe2.6-" + std::to_string(geteuid());
    EXPECT_EQ(TempRootFor("/no/such/folder"), SysTempDir + mine);
    std::string other = zvtest::FreshFolder("root");
    EXPECT_EQ(TempRootFor(other + "/"), other + mine);
}

// The per-version folder is this user's alone: made closed to others, closed
// when an older version left it open, and never one someone else planted.
TEST_F(AppFixture, TheTemporaryRootIsTheUsersOwnAndPrivate) {
    std::string base = zvtest::FreshFolder("shared");
    std::string first = TempRootFor(base);
    // lstat reports on a link itself rather than its target; a path that cannot be examined reads
    // as mode 0.
    auto mode = [](const std::string& p) {
        struct stat st;
        return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0u;
    };
    // Creating the root must leave it readable only by its owner.
    EXPECT_EQ(PrivateTempRoot(first, true), first);
    EXPECT_EQ(mode(first), 0700u);
    ::chmod(first.c_str(), 0755);
    // Calling again on a folder left open tightens it in place rather than choosing another name.
    EXPECT_EQ(PrivateTempRoot(first, true), first);
    EXPECT_EQ(mode(first), 0700u) << "an open folder of ours is closed";
    ::rmdir(first.c_str());

    // A link planted under the name is not followed; the next name is taken.
    std::string elsewhere = zvtest::FreshFolder("elsewhere");
    // The folder was removed first so that the link can take exactly its name.
    ASSERT_EQ(::symlink(elsewhere.c_str(), first.c_str()), 0);
    EXPECT_EQ(PrivateTempRoot(first, true), first + "-2");
    EXPECT_EQ(PrivateTempRoot(first, false), first + "-2") << "the exit step finds the same folder";
    // The link's target keeps its mode, which shows the chmod did not follow the link.
    EXPECT_EQ(mode(elsewhere), 0755u);
    // Only root can hand a folder to another user, so this case runs only then.
    if (geteuid() == 0) {
        // A folder another user holds under the name.
        std::string taken = TempRootFor(zvtest::FreshFolder("taken"));
        ASSERT_EQ(::mkdir(taken.c_str(), 0755), 0);
        ASSERT_EQ(::chown(taken.c_str(), 65534, 65534), 0);
        EXPECT_EQ(PrivateTempRoot(taken, true), taken + "-2");
    }
}

// Another user can take every name of the shared root (the first planted as a
// dangling link, -2 to -100 as folders of theirs): the user's own cache folder
// serves then, and when even that fails the message says where both were.
TEST_F(AppFixture, ASharedRootTakenWhollyFallsBackToTheUsersCacheFolder) {
    // Every candidate name is taken before PrivateTempRoot is asked: the first as a dangling link,
    // the rest as another user's folders when root, otherwise as dangling links.
    std::string first = TempRootFor(zvtest::FreshFolder("shared"));
    ASSERT_EQ(::symlink("/no/such/folder", first.c_str()), 0);
    for (int i = 2; i <= 100; ++i) {
        std::string name = first + "-" + std::to_string(i);
        if (geteuid() == 0) {
            ASSERT_EQ(::mkdir(name.c_str(), 0755), 0);
            ASSERT_EQ(::chown(name.c_str(), 65534, 65534), 0);
        } else {
            ASSERT_EQ(::symlink("/no/such/folder", name.c_str()), 0);   // as much someone else's
        }
    }
    // The caller's cache setting is saved here and put back at the end so later tests are
    // unaffected.
    std::string oldCache = EnvOr("XDG_CACHE_HOME", "");
    // The "new" folder does not exist yet, so CacheTempRoot must create the path and make it
    // private.
    std::string cache = zvtest::FreshFolder("cache") + "/new";
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    const std::string own = cache + "/Zentavo/KvWe2.6";
    EXPECT_EQ(CacheTempRoot(), own);
    EXPECT_EQ(PrivateTempRoot(first, true), own);
    EXPECT_TRUE(IsPrivateFolder(own));
    EXPECT_EQ(PrivateTempRoot(first, false), own) << "the exit step finds the same folder";

    // The cache setting now names a regular file, so nothing can be created beneath it and
    // PrivateTempRoot must throw.
    std::string blocked = zvtest::WriteBytes(zvtest::FreshFolder("cache") + "/file", "not a folder");
    setenv("XDG_CACHE_HOME", blocked.c_str(), 1);
    try {
        PrivateTempRoot(first, true);
        ADD_FAILURE() << "no folder, and no error";
    } catch (const VbError& e) {
        // The error must name both failures: the taken shared names and the cache folder that
        // could not be made.
        EXPECT_NE(e.Description.find(first + " and " + first + "-2 to -100 are held by others"), std::string::npos)
            << e.Description;
        EXPECT_NE(e.Description.find(blocked + "/Zentavo/KvWe2.6 could not be made"), std::string::npos)
            << e.Description;
    }
    if (oldCache.empty()) unsetenv("XDG_CACHE_HOME");
    else setenv("XDG_CACHE_HOME", oldCache.c_str(), 1);
}

// Run folders left by runs that are gone go at the next start; a living run's
// folder (its lock held) stays.
TEST_F(AppFixture, RunFoldersOfRunsThatAreGoneAreRemovedAtStart) {
    // TMPDIR is pointed at the test's own folder, and InitAppPaths reads it, so the sweep touches
    // nothing outside the test.
    std::string oldTmp = EnvOr("TMPDIR", "");
    setenv("TMPDIR", SysTmp.c_str(), 1);
    InitAppPaths();
    std::string root = PrivateTempRoot(TempRootFor(SysTempDir), true);
    // kv11 stands for a run that has ended: its folder holds a temporary file and a half-done save
    // but nobody holds its lock.
    MakeDirectory(root + "/kv11");
    zvtest::WriteBytes(root + "/kv11/tm1.tmp", std::string(1000, 'x'));
    zvtest::WriteBytes(root + "/kv11/.take.wav.AbC123", "a named save left half done");
    MakeDirectory(root + "/kv12");
    zvtest::WriteBytes(root + "/kv12/tm1.tmp", "in use");
    // Holding kv12's lock makes it count as a living run's folder, so the sweep must leave it.
    FolderLock alive;
    ASSERT_TRUE(alive.Acquire(root + "/kv12", false));
    // Names not of the form "kv" plus digits, and plain files, are not run folders and stay.
    MakeDirectory(root + "/kvnotes");
    zvtest::WriteBytes(root + "/kv13", "a file, not a run folder");
    CreateTempFolders();
    EXPECT_EQ(TempRoot, root);
    EXPECT_FALSE(PathExists(root + "/kv11")) << "its run is gone";
    EXPECT_TRUE(IsRegularFile(root + "/kv12/tm1.tmp")) << "its run is alive";
    EXPECT_TRUE(IsDirectory(root + "/kvnotes"));
    EXPECT_TRUE(IsRegularFile(root + "/kv13"));
    EXPECT_TRUE(PathInside(SessionTempDir, root));
    // Our own run folder is locked while we live: another start leaves it.
    std::string ours = SessionTempDir;
    alive.Release();
    // The sweep returns the folders it removed. Once kv12's lock is released it is the only one
    // taken, while the session's own locked folder stays.
    EXPECT_EQ(SweepStaleRunFolders(root, "kv"), std::vector<std::string>{root + "/kv12"});
    EXPECT_TRUE(IsDirectory(ours));
    // Removing the session's folders deletes the run folder along with its contents.
    RemoveTempFolders();
    EXPECT_FALSE(PathExists(ours));
    if (oldTmp.empty()) unsetenv("TMPDIR"); else setenv("TMPDIR", oldTmp.c_str(), 1);
}

// Starts against an empty program folder and checks that the start fills in settings, folders,
// colours and tables.
TEST_F(AppFixture, FreshProgramFolderStartsCompletely) {
    std::string home = zvtest::FreshFolder("fresh");
    setenv("ZENTAVO_HOME", home.c_str(), 1);
    std::string oldTmp = EnvOr("TMPDIR", "");
    setenv("TMPDIR", SysTmp.c_str(), 1);
    // The fake free-space source makes the recorded FreeHardDisk value predictable.
    FixedFree f;
    f.Bytes = 123456789;
    SetFreeSpace(&f);
    RunCoreStartupSteps();
    SetFreeSpace(nullptr);
    if (oldTmp.empty()) unsetenv("TMPDIR"); else setenv("TMPDIR", oldTmp.c_str(), 1);
    EXPECT_EQ(SysTempDir, SysTmp);
    EXPECT_EQ(AppPath, home);
    EXPECT_TRUE(IsDirectory(home + "/Work"));
    // Each of these General keys must be written by the start itself.
    for (const char* key : {"InstalledPath", "FreeHardDisk", "PhyMemorySz", "PhyMemoryLoad", "OSVersion", "DirectXInstalled"})
        EXPECT_FALSE(ReadSetting("General", key, "").empty()) << key;
    EXPECT_EQ(ReadSetting("General", "InstalledPath", ""), home);
    EXPECT_EQ(ReadSetting("General", "FreeHardDisk", ""), "123456789");
    EXPECT_EQ(ReadSetting("General", "DirectXInstalled", ""), "DirectX-9-0") << "simulated sound output opens";
    EXPECT_EQ(ReadSetting("Color", "WaveFormDrawStyle", ""), "3");
    EXPECT_EQ(ReadSetting("Color", "ColorList", ""),
              "65535,8388863,16777215,10485760,4227072,9408399,16777215,65280,3323135,16711935,16777215,10485760,0,16760767,15914495,3997817");
    // With TMPDIR set to the test folder, the per-version root is derived from it and carries the
    // user id.
    EXPECT_EQ(TempRoot, SysTempDir + "/KvWe2.6-" + std::to_string(geteuid()));
    EXPECT_TRUE(IsDirectory(SessionTempDir));
    EXPECT_TRUE(PathInside(SessionTempDir, TempRoot));
    EXPECT_GE(MemoryBudget, 10000000);
    // The first and the 36th entries of the scale table, as the start fills them in.
    EXPECT_EQ(ScaleStepTable[0], 5400.0f);
    EXPECT_EQ(ScaleStepTable[35], 0.01f);
    EXPECT_TRUE(ScaleUsed);
    // A second start reads the colours back unchanged.
    auto colours = SchemeColors;
    // Loading the colours again must reproduce them exactly, which shows the written list
    // round-trips.
    LoadColorScheme();
    EXPECT_EQ(SchemeColors, colours);
    std::string run = SessionTempDir;
    // A file is written into the run folder so that removal has to empty the folder, not just
    // delete an empty one.
    zvtest::WriteBytes(NewTempFileName(), "block");
    RemoveTempFolders();
    EXPECT_FALSE(PathExists(run)) << "the run folder is emptied and removed";
    EXPECT_TRUE(IsDirectory(TempRoot)) << "the per-version folder stays";
    // Gives the instance lock back so that later tests can start again.
    ReleaseInstanceLock();
}

TEST_F(AppFixture, ColourListFallsBackEntryByEntry) {
    WriteSetting("Color", "WaveFormDrawStyle", "5");
    // Only the first entry is a valid colour; the empty one, -1, and the value just over 24 bits
    // are all rejected, as are the entries not present at all.
    WriteSetting("Color", "ColorList", "255,,-1,16777216");
    LoadColorScheme();
    // Style 5 is kept as stored, and style 6 falls back to 3.
    EXPECT_EQ(WaveFormDrawStyle, 5) << "every style the options offer survives a restart";
    WriteSetting("Color", "WaveFormDrawStyle", "6");
    LoadColorScheme();
    EXPECT_EQ(WaveFormDrawStyle, 3);
    EXPECT_EQ(SchemeColors[1], 255);
    // Each rejected or absent entry falls back on its own to its default, while entry 1 keeps 255.
    for (int i = 2; i <= 16; ++i) EXPECT_EQ(SchemeColors[i], DefaultSchemeColor(i)) << i;
    // Loading never writes the corrected list back.
    EXPECT_EQ(ReadSetting("Color", "ColorList", ""), "255,,-1,16777216") << "not rewritten";
}

// All sixteen colours are made distinct, then entries 2 and 10 are made equal to entry 4.
TEST_F(AppFixture, EqualColoursAreReportedInOrder) {
    for (int i = 1; i <= 16; ++i) SchemeColors[i] = 1000 + i;
    SchemeColors[2] = SchemeColors[4];
    SchemeColors[10] = SchemeColors[4];
    // Exactly two messages must follow, naming the waveform colour first and then the play
    // position indicator, each against the back colour.
    CheckColorConflicts();
    auto msgs = Script.Messages();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0], "Waveform Color and the Back color are the same\r\nYou may not see the wave correctly\r\n"
                       "Please go to Options and change the colors");
    EXPECT_EQ(msgs[1].rfind("Play position indicator Color and the Back color are the same", 0), 0u);
}

// Entry 0 of a scheme is unused and zero. An unknown scheme number gives scheme 0, and an index
// past 16 still gets a default colour.
TEST(ColorSchemes, BuiltInSchemesAndDefaults) {
    auto s8 = BuiltInColorScheme(8);
    EXPECT_EQ(s8[1], 65535);
    EXPECT_EQ(s8[4], 10485760);
    EXPECT_EQ(s8[12], 10485760);
    EXPECT_EQ(s8[0], 0);
    EXPECT_EQ(BuiltInColorScheme(1)[4], 7890000);
    EXPECT_EQ(BuiltInColorScheme(42), BuiltInColorScheme(0));
    EXPECT_EQ(DefaultSchemeColor(4), 0x786450);
    EXPECT_EQ(DefaultSchemeColor(17), 0x0000FF);
}

TEST(TimeText, SecondsToTextAndBack) {
    struct { float s; const char* t; } out[] = {{0, "00"},       {5.25f, "05.25"},  {59.999f, "01:00"},
                                                {65, "01:05"},   {3725.5f, "1:02:05.50"}, {36000, "10:00:00"},
                                                {-5.5f, "59:54.50"}, {59.995f, "59.99"}};
    // 59.999 rounds to two decimals and carries into the minutes, giving 01:00. A negative time
    // wraps within the hour: 3600 − 5.5 = 3594.5 gives 59:54.50.
    for (auto& c : out) EXPECT_EQ(SecondsToTimeText(c.s), c.t) << c.s;
    EXPECT_EQ(SecondsToTimeText(1e20f), "Error");
    // In a sentence a time under a minute says it is seconds, and none has a leading zero.
    struct { float s; const char* t; } said[] = {{0, "0 seconds"},          {0.5f, "0.50 seconds"},
                                                  {1, "1 second"},           {1.49f, "1.49 seconds"},
                                                  {5.25f, "5.25 seconds"},   {59.999f, "1:00"},
                                                  {65, "1:05"},              {83.45f, "1:23.45"},
                                                  {3725.5f, "1:02:05.50"},   {36000, "10:00:00"}};
    // Whole seconds with no fraction take no decimals, and 1 gives the singular.
    for (auto& c : said) EXPECT_EQ(SecondsInWords(c.s), c.t) << c.s;
    EXPECT_EQ(SecondsInWords(1e20f), "Error");
    // "1:2:3:4" gives 3600 + 120 + 3 = 3723, so fields after the third are ignored. Blanks are
    // ignored too. In "1:1e400" only the overflowing field reads as 0, giving 60. In "1e36:00:00",
    // 1e36 hours overflows a float once converted to seconds, so the whole time reads as 0.
    struct { const char* t; float s; } in[] = {{"", 0}, {"90", 90}, {"1:30", 90}, {"1:02:05.5", 3725.5f},
                                               {"1:2:3:4", 3723}, {"abc", 0}, {" 1 : 3 0", 90},
                                               // a time no single holds (typed, or in a transcript) reads as 0
                                               {"1e400", 0}, {"1e39", 0}, {"1e36:00:00", 0}, {"1:1e400", 60}};
    for (auto& c : in) EXPECT_FLOAT_EQ(TimeTextToSeconds(c.t), c.s) << c.t;
}

TEST(FileHelpers, ExtensionsAndValidNames) {
    struct { const char* in; const char* ext; } ext[] = {{"/Audio/Take.WAV", "wav"}, {"/Audio.d/take", "take"},
                                                         {"take.tar.gz", "gz"},     {"/Audio/", ""},
                                                         {"   ", ""},                {"name.", ""}};
    // Extensions come back lower-cased; a trailing dot and a path ending in a slash give none.
    for (auto& c : ext) EXPECT_EQ(GetFileExtension(c.in), c.ext) << c.in;
    struct { const char* in; const char* out; } names[] = {{"a/b:c?.wav", "abc.wav"}, {"/\\:*?<>|\"", ""},
                                                           {"tab\there", "tabhere"}, {"..", ""},
                                                           {"Caf\xC3\xA9.wav", "Caf\xC3\xA9.wav"}};
    // Path separators, wildcard and quote characters and tabs are dropped, "." and ".." come out
    // empty, and UTF-8 letters are kept.
    for (auto& c : names) EXPECT_EQ(MakeValidFileName(c.in), c.out) << c.in;
}

TEST_F(AppFixture, DiskSpaceTempNamesAndDeletion) {
    FixedFree f;
    f.Bytes = 1000;
    SetFreeSpace(&f);
    // The result is true only when the free space exceeds the need; the single message shown
    // belongs to the equal case.
    EXPECT_TRUE(WarnIfDiskSpaceLow(999));
    EXPECT_FALSE(WarnIfDiskSpaceLow(1000)) << "equal counts as short";
    SetFreeSpace(nullptr);
    ASSERT_EQ(Script.Messages().size(), 1u);
    EXPECT_EQ(Script.Messages()[0], "Free disk space for this is low.\r\nThe temporary folder " + TempRoot +
                                        " has 0.0 MB free, and work on this may need about 0.1 MB there.\r\n"
                                        "Free some room on that disk, or choose another temporary folder: Tools > "
                                        "Options, page File/Folder, \"Path for temporary files:\" (used from the "
                                        "next start).");

    // tm1 already exists, so the next name skips it and the counter ends at 2.
    zvtest::WriteBytes(RunDir + "/tm1.tmp", "old");
    EXPECT_EQ(NewTempFileName(), RunDir + "/tm2.tmp");
    EXPECT_EQ(TempFileCounter, 2);

    std::string outside = Home + "/keep.wav";
    zvtest::WriteBytes(outside, "audio");
    // A file outside the run folder is refused and left in place.
    EXPECT_FALSE(DeleteRunFolderFile(outside)) << "only run-folder files are deleted as such";
    EXPECT_TRUE(FileExists(outside));
    EXPECT_TRUE(DeleteRunFolderFile(RunDir + "/tm1.tmp"));
    // A file that is not there counts as deleted.
    EXPECT_TRUE(DeleteFileIfExists(Home + "/never-there"));

    std::string ro = Home + "/ro.wav";
    zvtest::WriteBytes(ro, "x");
    chmod(ro.c_str(), 0444);
    // The read-only file must stay even when the tests run as root, who could otherwise remove it.
    EXPECT_FALSE(DeleteFileIfExists(ro)) << "read-only files stay, also for root";
    EXPECT_TRUE(FileExists(ro));

    std::string t = Home + "/t.bin";
    zvtest::WriteBytes(t, "abcdef");
    // TruncateFile both shrinks and extends a file, and a negative length leaves it unchanged.
    TruncateFile(t, 2);
    EXPECT_EQ(FileLength(t), 2);
    TruncateFile(t, 10);
    EXPECT_EQ(FileLength(t), 10);
    TruncateFile(t, -1);
    EXPECT_EQ(FileLength(t), 10);
}

// A command that could have no temporary file because no descriptor was
// free says what ran out and what frees some, in the user's terms: not the
// run folder's path, where nothing ran out, nor a disk that is not at fault.
TEST_F(AppFixture, NoDescriptorForATemporaryFileIsToldInTheUsersTerms) {
    // Each case runs as a trapped "Amplify" command, which must turn its failure into exactly one
    // message.
    struct Case {
        const char* Name;
        std::function<void()> Command;
    };
    const Case cases[] = {
        {"no name could be made",
         [] {
             // None free: the lowest free descriptor is the limit.
             const int next = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
             ASSERT_GE(next, 0);
             ::close(next);
             std::string name;
             {
                 // A soft limit equal to that count leaves no descriptor free; leaving the block
                 // puts the old limit back.
                 zvtest::SoftLimit none(RLIMIT_NOFILE, static_cast<uint64_t>(next));
                 ASSERT_TRUE(none.Set());
                 name = NewTempFileName();
             }
             // A name that cannot be made comes back empty rather than as an exception.
             ASSERT_EQ(name, "");
             RaiseNoTempName();
         }},
        {"a temporary file could not be opened",
         [&] { TellTempDiskFaults([&] { RaiseFileError(EMFILE, RunDir + "/tm7.tmp"); }); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Script.Clear();
        TrapCommand("Amplify", c.Command);
        ASSERT_EQ(Script.Messages().size(), 1u);
        const std::string told = Script.Messages()[0];
        for (const char* part : {"Too many files are open: the program may keep ",
                                 " files open at once and has used them all. Close documents you no longer need."})
            EXPECT_NE(told.find(part), std::string::npos) << part << " in " << told;
        // The run folder's path must not appear, since that folder did not run out of anything.
        EXPECT_EQ(told.find(RunDir), std::string::npos) << told;
        // Nor may the word "disk", since the disk is not at fault.
        EXPECT_EQ(told.find("disk"), std::string::npos) << told;
    }
}

TEST_F(AppFixture, CommandLineNamesOneAudioFile) {
    std::string spaced = Home + "/my take.wav";
    std::string plain = Home + "/take.wav";
    zvtest::WriteBytes(spaced, "RIFF");
    zvtest::WriteBytes(plain, "RIFF");
    zvtest::WriteBytes(Home + "/notes.txt", "x");
    struct { std::string in; std::string out; } cases[] = {
        {spaced, spaced},                                  // a blank inside, no quotes
        {"\"" + spaced + "\"", spaced},                    // quoted
        {"\"" + plain + "\" -x", plain},                   // quoted name then more arguments
        {plain + " more words", plain},                    // not found whole: text before the first blank
        {Home + "/notes.txt", ""},                         // not an audio extension
        {Home + "/missing.wav", ""},
        {"\"" + plain, ""},                                // an opening quote with no closing one
    };
    // A case that expects no file must also produce exactly one message, quoting the whole command
    // line.
    for (auto& c : cases) {
        Script.Clear();
        EXPECT_EQ(CommandLineFileToOpen(c.in), c.out) << c.in;
        if (c.out.empty()) {
            ASSERT_EQ(Script.Messages().size(), 1u) << c.in;
            EXPECT_EQ(Script.Messages()[0], "Command line string is not a wave file name to open\r\n" + c.in);
        }
    }
}

// A file name holding line breaks stays out of the recent list: stored, its
// lines would come back as settings of their own at the next start. The
// settings file that holds the list is the user's alone.
TEST_F(AppFixture, ANameWithLineBreaksStaysOutOfTheRecentList) {
    // The list is seeded so that a refused name can be seen leaving it unchanged.
    UpdateRecentFilesList("/a.wav");
    // The three line-break styles each try to smuggle a section header and a setting into the
    // file.
    for (const char* name : {"/song\n[General]\nUndoOptionON=0\nx.wav", "/song\r\n[General]\r\nUndoOptionON=0\r\nx.wav",
                             "/song\r[General]\rUndoOptionON=0\rx.wav"}) {
        SCOPED_TRACE(name);
        auto e = UpdateRecentFilesList(name);
        // The seeded entry stays first and no second entry appears.
        EXPECT_EQ(e[1], "/a.wav");
        EXPECT_EQ(e[2], "");
        FlushSettings();
        // After a flush the settings file must not contain the smuggled key anywhere.
        EXPECT_EQ(zvtest::ReadBytes(SettingsFilePath()).find("UndoOptionON"), std::string::npos);
        ReadStartupSettings();
        // Reading the settings again keeps undo on, so nothing from the name took effect.
        EXPECT_TRUE(UndoOptionON) << "the next start keeps undo on";
    }
    struct stat st;
    ASSERT_EQ(::stat(SettingsFilePath().c_str(), &st), 0);
    // The settings file must be readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// What a save killed at its rename left beside its target goes at the next
// start, because that save noted it in its run's folder; nothing of the user's
// goes for its name. Files named like such leftovers stay, in every folder the
// user saves to (the program folder, the dialogs' folder, a recent file's) and
// beside a target saved, whoever owns them and whatever their mode.
TEST_F(AppFixture, AStartAndASaveRemoveOnlyTheStandInsASaveNoted) {
    // Leftovers that a killed save noted are removed at the next start, while look-alike files of
    // the user's remain untouched.
    const std::string oldTmp = EnvOr("TMPDIR", "");
    setenv("TMPDIR", SysTmp.c_str(), 1);
    const std::string recent = zvtest::FreshFolder("recent"), dialogs = zvtest::FreshFolder("dialogs"),
                      saved = zvtest::FreshFolder("saved"), target = zvtest::WriteBytes(saved + "/b.wav", "old");
    // Records a recent file's folder and the dialogs' folder so that the start knows these places
    // as ones the user saves to.
    WriteSetting("LastFiles", "2", recent + "/take.wav");
    WriteSetting("Path", "Last Wave Dir", dialogs);
    FlushSettings();
    // A run that ended while it saved in each of them: its folder, no one holding it.
    InitAppPaths();
    // kv7 stands for an ended run: it is made under the private root and nobody holds its lock.
    const std::string ended = PrivateTempRoot(TempRootFor(SysTempDir), true) + "/kv7";
    ASSERT_TRUE(MakeDirectory(ended));
    // While noting is on, each killed save records its leftover in kv7.
    NoteStandInsIn(ended);
    std::vector<std::string> killed;
    for (const std::string& f : {recent + "/take.wav", dialogs + "/a.wav", SettingsFilePath(), target}) {
        if (!IsRegularFile(f)) zvtest::WriteBytes(f, "old");
        // LeaveKilledSave returns the path of the leftover it left beside the file; an empty path
        // means none was left.
        killed.push_back(zvtest::LeaveKilledSave(f, "new"));
        ASSERT_FALSE(killed.back().empty()) << f;
    }
    // An empty folder turns noting off again before the look-alikes are planted.
    NoteStandInsIn({});

    // Each planted file records its bytes, mode and owner so they can be compared after the start
    // and the save.
    struct Planted {
        std::string Path, Bytes;
        mode_t Mode;
        uid_t Owner;
    };
    const bool root = ::geteuid() == 0;
    const uid_t me = ::geteuid(), other = 65534;
    std::vector<Planted> planted;
    for (const std::string& f : {Home, dialogs, recent, saved}) {
        planted.push_back({f + "/.song.wav.zv-abc123", "a song", 0644, me});
        planted.push_back({f + "/.my.zv-backup", "a backup", 0600, me});
        planted.push_back({f + "/.take.wav.zv-RdOnly", "read-only", 0444, me});
        // The length is given explicitly because the bytes hold NULs that would otherwise end the
        // string early.
        planted.push_back({f + "/.voice.wav.zv-Wave01", std::string("RIFF\x24\0\0\0WAVEfmt ", 16), 0644, me});
        // Files owned by another user can only be planted when running as root.
        if (root) planted.push_back({f + "/.theirs.wav.zv-other1", "another user's", 0644, other});
    }
    // Beside the target, under the very names its stand-ins take.
    planted.push_back({saved + "/.b.wav.zv-abc123", "named like the target's", 0644, me});
    // A look-alike owned by another user, planted beside the target.
    if (root) planted.push_back({saved + "/.b.wav.zv-xyz789", "another user's", 0600, other});
    if (!root) std::fprintf(stderr, "note: files of another user are planted only when run as root\n");
    for (const Planted& p : planted) {
        zvtest::WriteBytes(p.Path, p.Bytes);
        ASSERT_EQ(::chmod(p.Path.c_str(), p.Mode), 0);
        // chown runs only for the other user's files and needs root.
        if (p.Owner != me) { ASSERT_EQ(::chown(p.Path.c_str(), p.Owner, p.Owner), 0); }
    }

    // The start must remove exactly the leftovers kv7 noted, and a later save of the target must
    // not take the planted files beside it.
    RunCoreStartupSteps();
    ASSERT_EQ(ReplaceFileWith(target, "saved"), 0);
    for (const std::string& f : killed) EXPECT_FALSE(PathExists(f)) << f;
    for (const Planted& p : planted) {
        struct stat st;
        // A planted file that has vanished is reported once and skips the content checks that
        // would fail anyway.
        if (::stat(p.Path.c_str(), &st) != 0) {
            ADD_FAILURE() << p.Path << " is gone";
            continue;
        }
        EXPECT_EQ(zvtest::ReadBytes(p.Path), p.Bytes) << p.Path;
        EXPECT_EQ(st.st_mode & 0777, p.Mode) << p.Path;
        EXPECT_EQ(st.st_uid, p.Owner) << p.Path;
    }
    // The killed save's new bytes never reached the recent file, which still holds its old
    // content.
    EXPECT_EQ(zvtest::ReadBytes(recent + "/take.wav"), "old");
    EXPECT_EQ(zvtest::ReadBytes(target), "saved");
    RemoveTempFolders();
    ReleaseInstanceLock();
    if (oldTmp.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", oldTmp.c_str(), 1);
}

// The list keeps five entries with the newest first. Adding a sixth drops /f1, leaving /f2 last.
TEST_F(AppFixture, RecentFilesListAndCaptions) {
    for (int i = 1; i <= 6; ++i) UpdateRecentFilesList("/f" + std::to_string(i) + ".wav");
    // An empty name changes nothing and just returns the current list.
    auto e = UpdateRecentFilesList("");
    EXPECT_EQ(e[1], "/f6.wav");
    EXPECT_EQ(e[5], "/f2.wav") << "the oldest is dropped";
    e = UpdateRecentFilesList("/F4.WAV");   // entry 3 except for case
    EXPECT_EQ(e[1], "/F4.WAV");
    EXPECT_EQ(e[2], "/f6.wav");
    EXPECT_EQ(e[3], "/f5.wav");
    EXPECT_EQ(e[4], "/f3.wav");
    e = UpdateRecentFilesList("/f4.wav");   // already first: keeps its stored case
    EXPECT_EQ(e[1], "/F4.WAV");
    // A 60-character path: a slash followed by a's, with its last 30 characters made z's.
    std::string p60(60, 'a');
    p60[0] = '/';
    p60.replace(30, 30, std::string(30, 'z'));
    // The caption keeps the first three characters and the last thirty, joined by " .. ": 3 + 4 +
    // 30 = 37 characters.
    EXPECT_EQ(RecentFileCaption(p60), "/aa .. " + std::string(30, 'z'));
    EXPECT_EQ(RecentFileCaption(p60).size(), 37u);
    // A path of exactly 37 characters is shown as it is.
    std::string p37(37, 'b');
    EXPECT_EQ(RecentFileCaption(p37), p37);
}
