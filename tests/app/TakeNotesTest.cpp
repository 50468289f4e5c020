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

// A start over a temporary root where runs that are gone left their folders.
class StaleRuns : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        OldTmp = EnvOr("TMPDIR", "");
        setenv("TMPDIR", SysTmp.c_str(), 1);
        InitAppPaths();
        Root = PrivateTempRoot(TempRootFor(SysTempDir), true);
    }
    void TearDown() override {
        ReleaseInstanceLock();
        if (OldTmp.empty()) unsetenv("TMPDIR");
        else setenv("TMPDIR", OldTmp.c_str(), 1);
        AppFixture::TearDown();
    }
    std::string OldTmp, Root;
};

} // namespace

// A note is read as far as it can be: line ends of either kind, a byte-order
// mark and a key given twice alike are taken. A note that names no capture
// file of its own holding bytes has nothing to open or keep. One whose format
// (or itself) cannot be known is not offered, and its files are kept.
TEST(TakeNotes, ANoteIsReadAsFarAsItCanBeAndItsAudioIsNeverDroppedForItsFaults) {
    const std::string folder = TakeFolder("notes");
    ::symlink((folder + "/l.tmp").c_str(), (folder + "/link.tmp").c_str());
    zvtest::WriteBytes(folder + "/../outside.tmp", std::string(20, '\3'));
    const std::string Mono = "Rate=8000\nChannels=1\nFileBits=16\nSampleBits=16\nStarted=0\n";
    constexpr int64_t Kept = -2, Passed = -1;
    std::string crlf = Note(Good), big = Note(Good) + std::string(5000, '#');
    for (size_t at = 0; (at = crlf.find('\n', at)) != std::string::npos; at += 2) crlf.insert(at, "\r");
    struct Case {
        const char* What;
        std::string Text;
        int64_t Samples;   // Passed: passed over; Kept: not offered, its files kept
        int64_t Started = 1700000000;
    } cases[] = {
        {"both channels, the frames both hold", Note(Good), 7},
        {"one channel", Note("Left=l.tmp\nRate=8000\nChannels=1\nFileBits=8\nSampleBits=8\nStarted=0\n"), 10, 0},
        {"line ends with carriage returns", crlf, 7},
        {"a byte-order mark", "\xEF\xBB\xBF" + Note(Good), 7},
        {"a key given twice alike", Note(Good + "Rate=8000\n"), 7},
        {"a time that is none", Note("Left=l.tmp\nRight=r.tmp\nRate=8000\nChannels=2\nFileBits=16\nSampleBits=16\nStarted=1e400\n"), 7, -1},
        {"a path out of the folder", Note("Left=../outside.tmp\n" + Mono), Passed},
        {"an absolute path", Note("Left=/etc/passwd\n" + Mono), Passed},
        {"a link", Note("Left=link.tmp\n" + Mono), Passed},
        {"a missing file", Note("Left=gone.tmp\n" + Mono), Passed},
        {"itself", Note("Left=tm1.take\n" + Mono), Passed},
        {"an empty note", "", Passed},
        {"three channels", Note("Left=l.tmp\nRight=r.tmp\nRate=8000\nChannels=3\nFileBits=16\nSampleBits=16\nStarted=0\n"), Kept},
        {"a rate too large", Note("Left=l.tmp\nRate=1e400\nChannels=1\nFileBits=16\nSampleBits=16\nStarted=0\n"), Kept},
        {"a rate of 0", Note("Left=l.tmp\nRate=0\nChannels=1\nFileBits=16\nSampleBits=16\nStarted=0\n"), Kept},
        {"twelve bits", Note("Left=l.tmp\nRate=8000\nChannels=1\nFileBits=12\nSampleBits=16\nStarted=0\n"), Kept},
        {"24 bits", Note("Left=l.tmp\nRate=8000\nChannels=1\nFileBits=24\nSampleBits=16\nStarted=0\n"), Kept},
        {"a key given twice apart", Note(Good + "Rate=11025\n"), Kept},
        {"one file for both channels", Note("Left=l.tmp\nRight=l.tmp\nRate=8000\nChannels=2\nFileBits=16\nSampleBits=16\nStarted=0\n"), Kept},
        {"no heading", Good, Kept},
        {"bytes that are no note", std::string("\0\x01\x02take\n", 8), Kept},
        {"a note too long to be one", big, Kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        zvtest::WriteBytes(folder + "/tm1.take", c.Text);
        const std::vector<TakeNote> notes = TakeNotesIn(folder);
        std::vector<std::string> kept = NotedTakeFiles(folder);
        std::sort(kept.begin(), kept.end());
        if (c.Samples == Passed) {
            EXPECT_TRUE(notes.empty());
            EXPECT_TRUE(kept.empty());
            continue;
        }
        if (notes.size() != 1) {
            ADD_FAILURE() << notes.size() << " notes read";
            continue;
        }
        EXPECT_EQ(notes[0].Path, folder + "/tm1.take");
        // Whatever can be known of it, the audio stays with its note.
        EXPECT_TRUE(std::binary_search(kept.begin(), kept.end(), folder + "/tm1.take"));
        EXPECT_TRUE(std::binary_search(kept.begin(), kept.end(), folder + "/l.tmp"));
        if (c.Samples == Kept) {
            EXPECT_FALSE(notes[0].Unknown.empty());
            continue;
        }
        EXPECT_EQ(notes[0].Unknown, "");
        EXPECT_EQ(notes[0].Samples, c.Samples);
        EXPECT_EQ(notes[0].Left, folder + "/l.tmp");
        EXPECT_EQ(notes[0].Rate, 8000);
        EXPECT_EQ(notes[0].Started, c.Started);
    }
}

// A stale run's take (and one it had claimed and not yet offered) comes into
// this run's folder alone; the end of a run keeps what is unsettled, and
// nothing else.
TEST_F(StaleRuns, TakesOfStaleRunsAreClaimedAloneAndUnsettledOnesOutliveTheRun) {
    const std::string stale = Root + "/kv11";
    MakeDirectory(stale);
    MakeDirectory(stale + "/take-kv5");
    for (const std::string& f : {stale, stale + "/take-kv5"}) {
        zvtest::WriteBytes(f + "/l.tmp", std::string(20, '\1'));
        zvtest::WriteBytes(f + "/r.tmp", std::string(20, '\2'));
        zvtest::WriteBytes(f + "/tm9.take", Note(Good));
    }
    zvtest::WriteBytes(stale + "/tm3.tmp", std::string(5000, 'x'));   // the run's other files
    MakeDirectory(Root + "/kv12");
    zvtest::WriteBytes(Root + "/kv12/tm1.take", Note(Good));          // names nothing there: no take
    CreateTempFolders();
    EXPECT_FALSE(PathExists(stale));
    EXPECT_FALSE(PathExists(Root + "/kv12"));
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
}

// A stale run's take whose format cannot be known comes along with its audio,
// is not offered, and is kept where the user is told, past every later start;
// a note that names itself is not offered. Declining one take of a folder
// deletes that take's files alone.
TEST_F(StaleRuns, ADamagedTakeIsKeptAndDecliningATakeDeletesThatTakeAlone) {
    const std::string stale = Root + "/kv21";
    MakeDirectory(stale);
    const std::string Mono = "Rate=8000\nChannels=1\nFileBits=16\nSampleBits=16\nStarted=0\n";
    for (const char* n : {"1", "2", "3"}) zvtest::WriteBytes(stale + "/l" + n + ".tmp", std::string(20, *n));
    zvtest::WriteBytes(stale + "/tm1.take", Note("Left=l1.tmp\n" + Mono));
    zvtest::WriteBytes(stale + "/tm2.take", Note("Left=l2.tmp\n" + Mono));
    zvtest::WriteBytes(stale + "/tm3.take", Note("Left=l3.tmp\nRate=0\nChannels=1\nFileBits=16\nSampleBits=16\n"));
    zvtest::WriteBytes(stale + "/tm4.take", Note("Left=tm4.take\n" + Mono));
    zvtest::WriteBytes(stale + "/tm9.tmp", std::string(5000, 'x'));   // the run's other files
    CreateTempFolders();
    std::vector<TakeNote> offered = TakesToOffer();
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(NamePart(offered[0].Left), "l1.tmp");
    EXPECT_EQ(NamePart(offered[1].Left), "l2.tmp");
    const std::vector<TakeNote> damaged = TakesThatCannotBeOpened();
    ASSERT_EQ(damaged.size(), 1u);
    EXPECT_EQ(damaged[0].Unknown, "its note gives Rate=0");
    const std::string kept = KeepTakeFiles(damaged[0]);
    EXPECT_EQ(FolderPart(kept), Root);
    EXPECT_EQ(zvtest::FilesIn(kept), (std::vector<std::string>{"l3.tmp", "tm3.take"}));
    EXPECT_EQ(zvtest::ReadBytes(kept + "/l3.tmp"), std::string(20, '3'));
    EXPECT_TRUE(TakesThatCannotBeOpened().empty());

    DropClaimedTake(offered[0]);
    EXPECT_FALSE(PathExists(offered[0].Path));
    EXPECT_FALSE(PathExists(offered[0].Left));
    EXPECT_EQ(zvtest::ReadBytes(offered[1].Left), std::string(20, '2')) << "the other take stays";
    ASSERT_EQ(TakesToOffer().size(), 1u);
    // Unanswered, it outlives the run; the kept files outlive the next start too.
    RemoveTempFolders();
    CreateTempFolders();
    offered = TakesToOffer();
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(zvtest::ReadBytes(offered[0].Left), std::string(20, '2'));
    EXPECT_EQ(zvtest::FilesIn(kept), (std::vector<std::string>{"l3.tmp", "tm3.take"}));
    DropClaimedTake(offered[0]);
    RemoveTempFolders();
}
