// The edit command frame and the sample arithmetic of the volume family and
// the mixing paste modes, against plain-array models.
#include "app/FileHelpers.h"
#include "edit/core/EditFrame.h"
#include "edit/core/EditSampleOps.h"
#include "formats/OpenSaveClass.h"
#include "platform/FileReplacer.h"
#include "platform/HeldFile.h"
#include <sys/resource.h>
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include "tests/edit/EditTestSupport.h"
#include <cerrno>
#include <cmath>
#include <cstring>

using namespace zv;
using namespace zvtest;

namespace {

class Frame : public EditCoreFixture {};

TEST(EditSampleOps, PercentEntries) {
    struct Case {
        const char* Text;
        bool Ok;
        float Start, End;
    } cases[] = {
        {"150", true, 1.5f, 1.5f}, {"120~10", true, 1.2f, 0.1f}, {"0", true, 0, 0},
        {"2000", true, 20, 20},    {"50~60~70", true, 0.5f, 0.6f},
        {"2000.5", false, 0, 0},   {"-1", false, 0, 0},         {"10~2001", false, 0, 0},
    };
    for (const Case& c : cases) {
        float s = -9, e = -9;
        EXPECT_EQ(ParsePercentEntry(c.Text, s, e), c.Ok) << c.Text;
        if (c.Ok) {
            EXPECT_EQ(s, c.Start) << c.Text;
            EXPECT_EQ(e, c.End) << c.Text;
        }
    }
    for (const char* t : {"abc", "~50", "50~", ""}) {
        float s = 0, e = 0;
        EXPECT_THROW(ParsePercentEntry(t, s, e), VbError) << t;
    }
}

TEST(EditSampleOps, MixingPasteValues) {
    EXPECT_EQ(PasteMixValue(PasteMix::Mix, 30000, 10000, 1, 1, 32767), 32767);
    EXPECT_EQ(PasteMixValue(PasteMix::Mix, -30000, -10000, 1, 1, 32767), -32767);
    EXPECT_EQ(PasteMixValue(PasteMix::Mix, 100, 30, 1, 1, 127), 127);
    EXPECT_EQ(PasteMixValue(PasteMix::Modulate, 32767, 10000, 1, 1, 32767), 9500);
    EXPECT_EQ(PasteMixValue(PasteMix::Modulate, 0, 10000, 1, 1, 32767), 0);
    EXPECT_EQ(PasteMixValue(PasteMix::Modulate, -32767, -10000, 1, 1, 32767), -9500);
    // Cross fade over four samples: clip weights 0.25, 0.5, 0.75, 1.
    const int16_t want[4] = {250, 500, 750, 1000};
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(PasteMixValue(PasteMix::CrossFade, 1000, 0, i, 4, 32767), want[i - 1]);
}

TEST(EditSampleOps, GainRampMatchesTheModel) {
    // Fade out over 4 samples: gains 1, 0.75, 0.5, 0.25; 1.5 rounds halves to even.
    auto run = [](std::unique_ptr<ChannelStream> s, const std::vector<int16_t>& x) {
        return StreamOverArray(*s, x, 3);
    };
    EXPECT_EQ(run(GainRampStream(1.0f, 0.0f, 4, 16), {100, 100, 100, 100}), (std::vector<int16_t>{100, 75, 50, 25}));
    EXPECT_EQ(run(GainRampStream(0.0f, 1.0f, 4, 16), {100, 100, 100, 100}), (std::vector<int16_t>{0, 25, 50, 75}));
    EXPECT_EQ(run(GainRampStream(1.5f, 1.5f, 4, 16), {3, 5, 30000, -30000}), (std::vector<int16_t>{4, 8, 32767, -32768}));
    EXPECT_EQ(run(GainRampStream(2.0f, 2.0f, 2, 8), {100, -100}), (std::vector<int16_t>{127, -128}));
}

TEST_F(Frame, NoFileRunsNothing) {
    CurrentFile = 0;
    bool ran = false;
    EXPECT_FALSE(RunChannelCommand({.Name = "X", .Step = [&](EditFrame&, int32_t) {
                                        ran = true;
                                        return GainRampStream(1.0f, 1.0f, 1, 16);
                                    }}));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(Script.Shown.empty());
}

TEST_F(Frame, ChannelCommandReplacesTheChosenChannelAsOneUndoStep) {
    std::vector<int16_t> l(250000), r(250000);
    for (size_t i = 0; i < l.size(); ++i) {
        l[i] = static_cast<int16_t>(i % 2000 - 1000);
        r[i] = static_cast<int16_t>(7);
    }
    const int32_t n = NewDoc(2, l, r, 70000);
    View(n).SelStart = 1001;
    View(n).SelEnd = 201000;
    View(n).SelBothChannels = false;
    View(n).SelChannel = 1;
    ASSERT_TRUE(RunChannelCommand({.Name = "Half", .Step = [](EditFrame&, int32_t) {
                                       return GainRampStream(0.5f, 0.5f, 1, 16);
                                   }}));
    std::vector<int16_t> want = l;
    for (size_t i = 1000; i < 201000; ++i) want[i] = static_cast<int16_t>(RoundHalfEven(0.5 * l[i]));
    EXPECT_EQ(Samples(Doc(n), 1), want);
    EXPECT_EQ(Samples(Doc(n), 2), r);
    EXPECT_EQ(Doc(n).UndoMenu().Caption, "Undo [Half]");
    // One announcement of the undo state, the bar in the frame's colour up to 1 and hidden.
    EXPECT_EQ(Menu.size(), 1u);
    EXPECT_EQ(Ui.Bar.Color, FrameProgressColor);
    EXPECT_FALSE(Ui.Bar.Visible);
    EXPECT_FLOAT_EQ(Ui.Bar.Writes.back(), 1.0f);
    Doc(n).Undo();
    EXPECT_EQ(Samples(Doc(n), 1), l);
    ExpectOwnership();
}

TEST_F(Frame, FaultIsShownWithTheCommandsTitleAndPutsTheGuardsBack) {
    const int32_t n = NewDoc(1, {1, 2, 3, 4});
    View(n).SelStart = 1;
    View(n).SelEnd = 4;
    EXPECT_FALSE(RunChannelCommand({.Name = "Boom",
                                    .Step = [](EditFrame&, int32_t) -> std::unique_ptr<ChannelStream> {
                                        RaiseVbError(vbErrOverflow);
                                    },
                                    .Options = {.ErrorTitle = "Boom Error"}}));
    ASSERT_EQ(Script.Shown.size(), 1u);
    EXPECT_EQ(Script.Shown[0].Title, "Boom Error");
    EXPECT_EQ(Ui.BusyPointers, (std::vector<bool>{true, false}));
    EXPECT_FALSE(Ui.Bar.Visible);
    EXPECT_EQ(Samples(Doc(n), 1), (std::vector<int16_t>{1, 2, 3, 4}));
    EXPECT_EQ(Doc(n).UndoCount(), 0);
}

TEST_F(Frame, CancelledParametersLeaveTheDocument) {
    const int32_t n = NewDoc(1, {1, 2, 3, 4});
    View(n).SelStart = 2;
    View(n).SelEnd = 3;
    EXPECT_FALSE(RunChannelCommand({.Name = "Ask", .Ask = [](EditFrame&) { return false; },
                                    .Step = [](EditFrame&, int32_t) { return GainRampStream(0.0f, 0.0f, 1, 16); }}));
    EXPECT_EQ(Doc(n).UndoCount(), 0);
    EXPECT_EQ(Samples(Doc(n), 1), (std::vector<int16_t>{1, 2, 3, 4}));
}

// The frame holds the command's undo group: however the body ends, its edits
// are one group named for the command, and a file made current half way (a
// new file) gets a group of its own. A file closed while the command runs is
// left alone. (A body that fails changes nothing at all: below.)
TEST_F(Frame, EditsAreOneGroupHoweverTheCommandEnds) {
    const std::vector<int16_t> l = {1, 2, 3, 4, 5, 6, 7, 8}, r = {8, 7, 6, 5, 4, 3, 2, 1};
    struct Case {
        const char* How;
        std::function<bool(EditFrame&)> After;   // after one left-channel delete left the group open
    } cases[] = {
        {"returns", [](EditFrame&) { return true; }},
        {"stops before its last edit", [](EditFrame&) { return false; }},
        {"makes a new file current",
         [](EditFrame& f) {
             int32_t made = 0;
             CreateFileRecord(made, 8000, 16, 1, 4);
             CurrentFile = made;
             f.UseCurrentFile("Made");
             f.Doc->WaveDataDelete(1, 1, 1, "", false);
             return true;
         }},
        {"closes its file",
         [](EditFrame&) {
             FileRecords[CurrentFile].FileMemo.reset();
             FileRecords[CurrentFile].IsFree = true;
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.How);
        const int32_t n = NewDoc(2, l, r);
        EditFrame frame("Squeeze");
        bool ended = false;
        EXPECT_EQ(frame.Run([&](EditFrame& f) {
            f.Doc->WaveDataDelete(2, 1, 3, "", false);
            ended = c.After(f);
            return ended;
        }), ended);
        if (FileRecord* made = FileRecordAt(CurrentFile); made && CurrentFile != n) {
            EXPECT_EQ(made->FileMemo->UndoMenu().Caption, "Undo [Made]");
            EXPECT_EQ(made->FileMemo->UndoCount(), 1);
        }
        if (FileRecords[n].IsFree) {
            zv::FileRecordsReset();
            continue;
        }
        EXPECT_EQ(Doc(n).UndoMenu().Caption, "Undo [Squeeze]");
        EXPECT_EQ(Doc(n).LengthL(), Doc(n).LengthR());
        Doc(n).Undo();
        EXPECT_EQ(Samples(Doc(n), 1), l);
        EXPECT_EQ(Samples(Doc(n), 2), r);
        zv::FileRecordsReset();
    }
}

// What the user can act on when a write into the run folder fails: the
// temporary folder's disk, the room the command found needed, and where
// another folder is chosen.
std::string TempDiskFull(const std::string& room) {
    return "The disk of the temporary folder is full:\r\n" + TempRoot + "\r\nThis command needs about " + room +
           " free there.\r\nYour file is as it was. Free some room on that disk, or choose another temporary "
           "folder: Tools > Options, page File/Folder, \"Path for temporary files:\" (used from the next start).";
}
std::string TempDiskFailed(const std::string& room) {
    return "The disk of the temporary folder failed (Input/output error):\r\n" + TempRoot +
           "\r\nThis command needs about " + room +
           " free there.\r\nYour file is as it was. Check that disk, or choose another temporary folder: Tools > "
           "Options, page File/Folder, \"Path for temporary files:\" (used from the next start).";
}

// A write that fails half way through a command's edits (a disk filled by
// another program after the space check, or failing): the fault names the
// temporary folder's disk and the room the command needs, not a file of the
// run folder, and the document, its undo history and its view are as
// before: nothing is announced, with undo on and off. Each write of the
// command fails in turn.
TEST_F(Frame, ACommandFailingHalfWayChangesNothingAndAnnouncesNothing) {
    FailingWrites faults;
    SetWriteFaults(&faults);
    const std::vector<int16_t> l = Ramp(800, 1), r = Ramp(800, -900);
    int32_t clip = 0;   // a file holding what the command puts in
    auto fresh = [&] {
        zv::FileRecordsReset();
        BlockStoreReset();
        MemoryBudget = Budget;
        clip = NewDoc(2, Ramp(300, 4000), Ramp(300, -4000), 60);
        const int32_t n = NewDoc(2, l, r, 100);
        Doc(n).WaveDataDelete(1, 0, 5, "Before", true);
        MemoryBudget = static_cast<int32_t>(MemoryInUse);   // each block made now spills others
        return n;
    };
    auto command = [&](EditFrame& f) {
        if (!f.CheckDisk(3 * 1048576 + 2000)) return false;   // 3.1 MB, rounded up
        BlockCarrBuffClass a, b;
        Doc(clip).WaveCollectData(1, 300, 0, a, b);
        f.Start = 101;
        f.Channel = 0;
        f.Doc->WaveDataReplace(101, 0, a, b, f.Name, false);
        f.Doc->WaveDataDelete(401, 2, 100, f.Name, false);
        f.Doc->WaveDataInsert(601, 1, a, b, f.Name, true);
        return true;
    };
    struct Trial {
        int Error;
        bool UndoOn;
        std::string Says;
    } trials[] = {
        {ENOSPC, true, TempDiskFull("3.1 MB")},
        {ENOSPC, false, TempDiskFull("3.1 MB")},
        {EIO, true, TempDiskFailed("3.1 MB")},
        {EIO, false, TempDiskFailed("3.1 MB")},
    };
    for (const Trial& t : trials) {
        const bool undoOn = t.UndoOn;
        SCOPED_TRACE(std::string(undoOn ? "undo on, " : "undo off, ") + std::strerror(t.Error));
        faults.Error = t.Error;
        UndoOptionON = undoOn;
        int32_t n = fresh();
        faults.FailAt(0);
        const int64_t first = faults.Seen;
        ASSERT_TRUE(EditFrame("Squeeze").Run(command));
        const int64_t writes = faults.Seen - first;
        ASSERT_GE(writes, 5);
        for (int64_t k = 1; k <= writes; ++k) {
            SCOPED_TRACE("write " + std::to_string(k) + " fails");
            n = fresh();
            const std::vector<int16_t> left = Samples(Doc(n), 1), right = Samples(Doc(n), 2);
            const int32_t steps = Doc(n).UndoCount();
            Script.Clear();
            Menu.clear();
            int told = 0;
            Subscription counting(FileEvents(), [&](const FileEvent& e) { told += e.FileNo == n; });
            faults.FailAt(k);
            EXPECT_FALSE(EditFrame("Squeeze", {.ErrorTitle = "Squeeze Error"}).Run(command));
            faults.FailAt(0);
            ASSERT_EQ(Script.Shown.size(), 1u);
            EXPECT_EQ(Script.Shown[0].Title, "Squeeze Error");
            EXPECT_TRUE(IsRunFolderFile(faults.FirstFailed)) << faults.FirstFailed;
            EXPECT_EQ(Script.Shown[0].Text, t.Says);
            EXPECT_EQ(told, 0) << "a failed command announces nothing";
            EXPECT_EQ(Samples(Doc(n), 1), left);
            EXPECT_EQ(Samples(Doc(n), 2), right);
            EXPECT_EQ(Doc(n).UndoCount(), steps);
            EXPECT_EQ(Doc(n).UndoMenu().Caption, undoOn ? "Undo [Before]" : "Undo [Off]");
            EXPECT_FALSE(Ui.Bar.Visible);
            ExpectOwnership();
        }
    }
    SetWriteFaults(nullptr);
}

// Only the run folder's files are told as the temporary disk: a file of the
// user's is named as every writer names it, and a command that checked no
// room says none.
TEST_F(Frame, AFileOutsideTheRunFolderIsNamed) {
    NewDoc(1, Ramp(100, 1), {}, 100);
    const std::string mine = Home + "/mine.wav", block = RunDir + "/tm9.tmp";
    struct Case {
        std::string Failed, Says;
    } cases[] = {
        {mine, "Disk full: " + mine},
        {block, "The disk of the temporary folder is full:\r\n" + TempRoot +
                    "\r\nYour file is as it was. Free some room on that disk, or choose another temporary folder: "
                    "Tools > Options, page File/Folder, \"Path for temporary files:\" (used from the next start)."},
    };
    for (const Case& c : cases) {
        Script.Clear();
        EXPECT_FALSE(EditFrame("Squeeze").Run([&](EditFrame&) -> bool { RaiseFileError(ENOSPC, c.Failed); }));
        EXPECT_EQ(Script.Messages(), std::vector<std::string>{c.Says});
    }
}

// Each effect's result is a file of the run folder that Undo keeps; none holds
// a descriptor of its own: 150 of them with only 128 descriptors to be had,
// and the document still saves.
TEST_F(Frame, ManyEffectsKeepNoDescriptorEach) {
    const std::vector<int16_t> l = Ramp(30000, 1), r = Ramp(30000, 7);
    const std::string out = Home + "/after.wav";
    zvtest::SoftLimit low(RLIMIT_NOFILE, 128);
    ASSERT_TRUE(low.Set());
    const int32_t n = NewDoc(2, l, r, 30000);
    View(n).SelStart = 1;
    View(n).SelEnd = 30000;
    View(n).SelBothChannels = true;
    int done = 0;
    for (int i = 0; i < 150; ++i)
        done += RunChannelCommand({.Name = "Invert", .Step = [](EditFrame& f, int32_t) {
                                       return GainRampStream(-1.0f, -1.0f, f.SelectionLength(), 16);
                                   }});
    int results = 0;
    for (const OrgFileInfo& f : OrgFiles) results += f.UseCount > 0 && f.Result;
    const int held = HeldFilesDescriptors();
    const bool saved = OpenSaveClass().FileWriteWave(Doc(n), out);
    low.End();
    EXPECT_EQ(done, 150);
    EXPECT_EQ(results, 150);
    EXPECT_EQ(held, 0);
    EXPECT_TRUE(saved) << testing::PrintToString(Script.Messages());
    // An even number of inversions: the sound as it was.
    EXPECT_EQ(zvtest::ReadBytes(out).size(), 44u + 4 * 30000);
}

} // namespace
