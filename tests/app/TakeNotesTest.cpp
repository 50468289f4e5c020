// Notes of takes: what a note may name, the claim of a stale run's takes at
// start, and what the end of a run keeps.
#include "app/AppGlobals.h"
#include "app/FileHelpers.h"
#include "app/StartupMod.h"
#include "app/TakeNotes.h"
#include "platform/Env.h"
#include "platform/Paths.h"
#include "tests/support/TestSupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <unistd.h>

using namespace zv;
using zvtest::AppFixture;

namespace {

std::string Note(const std::string& lines) { return "Zentavo take\n" + lines; }
const std::string Good = "Left=l.tmp\nRight=r.tmp\nRate=8000\nChannels=2\nFileBits=16\nSampleBits=16\nStarted=1700000000\n";

// A folder with a left file of 10 samples and a right one of 7 (a kill cut it short).
std::string TakeFolder(const std::string& tag) {
    const std::string f = zvtest::FreshFolder(tag);
    zvtest::WriteBytes(f + "/l.tmp", std::string(20, '\1'));
    zvtest::WriteBytes(f + "/r.tmp", std::string(15, '\2'));
    return f;
}

} // namespace

TEST(TakeNotes, ANoteNamesOnlyPlainFilesOfItsOwnFolder) {
    const std::string folder = TakeFolder("notes");
    ::symlink((folder + "/l.tmp").c_str(), (folder + "/link.tmp").c_str());
    zvtest::WriteBytes(folder + "/../outside.tmp", std::string(20, '\3'));
    struct Case {
        const char* What;
        std::string Text;
        int64_t Samples;   // -1: passed over
    } cases[] = {
        {"both channels, the frames both hold", Note(Good), 7},
        {"one channel", Note("Left=l.tmp\nRate=8000\nChannels=1\nFileBits=8\nSampleBits=8\nStarted=0\n"), 10},
        {"a path out of the folder", Note("Left=../outside.tmp\nRate=8000\nChannels=1\nFileBits=16\nSampleBits=16\nStarted=0\n"), -1},
        {"an absolute path", Note("Left=/etc/passwd\nRate=8000\nChannels=1\nFileBits=16\nSampleBits=16\nStarted=0\n"), -1},
        {"a link", Note("Left=link.tmp\nRate=8000\nChannels=1\nFileBits=16\nSampleBits=16\nStarted=0\n"), -1},
        {"a missing file", Note("Left=gone.tmp\nRate=8000\nChannels=1\nFileBits=16\nSampleBits=16\nStarted=0\n"), -1},
        {"three channels", Note("Left=l.tmp\nRight=r.tmp\nRate=8000\nChannels=3\nFileBits=16\nSampleBits=16\nStarted=0\n"), -1},
        {"a rate too large", Note("Left=l.tmp\nRate=1e400\nChannels=1\nFileBits=16\nSampleBits=16\nStarted=0\n"), -1},
        {"twelve bits", Note("Left=l.tmp\nRate=8000\nChannels=1\nFileBits=12\nSampleBits=16\nStarted=0\n"), -1},
        {"no heading", Good, -1},
        {"an empty note", "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        zvtest::WriteBytes(folder + "/tm1.take", c.Text);
        const std::vector<TakeNote> notes = TakeNotesIn(folder);
        if (c.Samples < 0) {
            EXPECT_TRUE(notes.empty());
            continue;
        }
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].Samples, c.Samples);
        EXPECT_EQ(notes[0].Left, folder + "/l.tmp");
        EXPECT_EQ(notes[0].Rate, 8000);
    }
}

// A stale run's take (and one it had claimed and not yet offered) comes into
// this run's folder alone; the end of a run keeps what is unsettled, and
// nothing else.
TEST_F(AppFixture, TakesOfStaleRunsAreClaimedAloneAndUnsettledOnesOutliveTheRun) {
    const std::string oldTmp = EnvOr("TMPDIR", "");
    setenv("TMPDIR", SysTmp.c_str(), 1);
    InitAppPaths();
    const std::string root = PrivateTempRoot(TempRootFor(SysTempDir), true);
    const std::string stale = root + "/kv11";
    MakeDirectory(stale);
    MakeDirectory(stale + "/take-kv5");
    for (const std::string& f : {stale, stale + "/take-kv5"}) {
        zvtest::WriteBytes(f + "/l.tmp", std::string(20, '\1'));
        zvtest::WriteBytes(f + "/r.tmp", std::string(20, '\2'));
        zvtest::WriteBytes(f + "/tm9.take", Note(Good));
    }
    zvtest::WriteBytes(stale + "/tm3.tmp", std::string(5000, 'x'));   // the run's other files
    MakeDirectory(root + "/kv12");
    zvtest::WriteBytes(root + "/kv12/tm1.take", Note(Good));          // names nothing there: no take
    CreateTempFolders();
    EXPECT_FALSE(PathExists(stale));
    EXPECT_FALSE(PathExists(root + "/kv12"));
    std::vector<TakeNote> offered = TakesToOffer();
    ASSERT_EQ(offered.size(), 2u);
    for (const TakeNote& t : offered) {
        EXPECT_TRUE(PathInside(t.Path, SessionTempDir));
        EXPECT_EQ(zvtest::FilesIn(FolderPart(t.Path)).size(), 3u) << "only the note and the take";
    }
    // One declined; a take of this run still recording; a file of this run.
    DropClaimedTake(offered[0]);
    TakeNote mine;
    mine.Left = NewTempFileName();
    zvtest::WriteBytes(mine.Left, std::string(8, '\4'));
    mine.Rate = 8000;
    std::string note = NoteTake(mine);
    ASSERT_FALSE(note.empty());
    const std::string junk = zvtest::WriteBytes(NewTempFileName(), "block");
    const std::string run = SessionTempDir;
    RemoveTempFolders();
    EXPECT_TRUE(IsRegularFile(note));
    EXPECT_TRUE(IsRegularFile(mine.Left));
    EXPECT_FALSE(PathExists(junk));
    EXPECT_FALSE(PathExists(FolderPart(offered[0].Path)));
    EXPECT_TRUE(IsRegularFile(offered[1].Path)) << "not answered yet";
    // A settled take leaves nothing behind.
    ForgetTake(note);
    DropClaimedTake(offered[1]);
    RemoveTempFolders();
    EXPECT_FALSE(PathExists(run));
    ReleaseInstanceLock();
    if (oldTmp.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", oldTmp.c_str(), 1);
}
