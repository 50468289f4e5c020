// What every edit command gets from its frame, each run from the command table
// on the shown file as its menu entry runs it: a command that meets a failing
// disk half way changes nothing (samples, length, format, undo history,
// bookmarks), with undo on or off, and says what the user can act on; and a
// command repaints the editor once.
#include "app/FileHelpers.h"
#include "app/Settings.h"
#include "dsp/EchoBuffer.h"
#include "dsp/ui/ChnMixFrm.h"
#include "dsp/ui/CompMonoFrm.h"
#include "dsp/ui/CopiedFrm.h"
#include "dsp/ui/EntDurFrm.h"
#include "dsp/ui/EntPitchShiftFrm.h"
#include "dsp/ui/EntStrchFrm.h"
#include "dsp/ui/EntTimeStretchFrm.h"
#include "dsp/ui/InstSilenFrm.h"
#include "dsp/ui/LapFrm.h"
#include "dsp/ui/effects/EchoFrm.h"
#include "dsp/ui/effects/ReverbFrm.h"
#include "dsp/ui/eqliz/EqlizFrm.h"
#include "edit/EffectCmdMod.h"
#include "edit/FilterCmdMod.h"
#include "filecmds/FileTabsMod.h"
#include "view/DisplayMod.h"
#include "tests/edit/ui/EditWindowsSupport.h"
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <algorithm>
#include <cctype>
#include <iomanip>
#include <iostream>
#include <regex>

using namespace zv;
using namespace zvtest;

namespace {

using Samples = std::vector<int16_t>;

// A command as a user runs it: the selection it acts on, and the answers to
// the windows and boxes it shows.
struct Command {
    const char* Name;
    int32_t From, To, Chn = 0;
    std::function<void()> Answers = [] {};
    int32_t Channels = 2;   // of the document it runs on
};

class CommandFrame : public EditWindows {
protected:
    void SetUp() override {
        EditWindows::SetUp();
        if (IsSkipped()) return;
        InstallEffectCommands(Mother.get());
        InstallFilterCommands(Mother.get());
        WriteSetting("Effects", "Echo", ".1,.06,1,50,0,100");
        EchoParams = EchoParamsType{};
        // The settings file's writes fail quietly by design: only the audio's count.
        Faults.Counts = [](const std::string& path) { return !path.ends_with(".ini"); };
        SetWriteFaults(&Faults);
    }
    void TearDown() override {
        SetWriteFaults(nullptr);
        MemoryBudget = Budget;
        EditWindows::TearDown();
    }

    // Lap's window: the selection is both parts, a smooth transition.
    void LapHalves() {
        Answer<LapFrm>([](LapFrm& f) {
            f.SelcOpn[0]->setChecked(true);
            Click(f.OKBtn);
        });
    }
    // Change Size's window: the new length typed.
    void NewSize(std::string samples) {
        Answer<EntDurFrm>([samples](EntDurFrm& f) {
            Type(f.EnterSmpTxt, samples);
            Click(f.OkBtn);
        });
    }

    // The commands that make more than one edit, or replace the selection
    // with what they made.
    std::vector<Command> MultiStepCommands() {
        return {
            {"Edit Paste Replace", 1001, 1001},
            {"Edit Paste Insert", 1001, 1001},
            {"Edit Paste Multi Insert", 2001, 2001, 0, [&] { Script.InputAnswers = {std::string("3")}; }},
            {"Edit Paste Mix", 3901, 3901},   // the clip runs past the end
            {"Edit Paste Modulate", 1001, 1001},
            {"Edit Paste Cross Fade", 3901, 3901},
            {"Edit Cut", 1001, 1800},
            {"Edit Overlap", 1001, 1401, 0,
             [&] { LapHalves(); }},
            {"Format_Bit_Menu0", 1, 1, 0, [&] { Script.MsgAnswers = {vbYes}; }},
            {"Format_Channel_Mono_Menu", 1, 1, 0,
             [&] {
                 Answer<CompMonoFrm>([](CompMonoFrm& f) {
                     f.MonoOpn[2]->setChecked(true);
                     Click(f.OkBtn);
                 });
             }},
            {"Format_Channel_Stereo_Menu", 1, 1, 0, [&] { Script.MsgAnswers = {vbYes}; }, 1},
            {"Format_FrQ_Menu5", 1, 1, 0, [&] { Script.MsgAnswers = {vbYes}; }},
            {"Effects Strech Shrink", 1001, 2000, 1,
             [&] {
                 Answer<EntStrchFrm>([](EntStrchFrm& f) {
                     f.MoveAudioChk->setChecked(true);
                     Click(f.OkBtn);
                 });
             }},
            {"Effects Echo", 1001, 2000, 0, [&] { Answer<EchoFrm>([](EchoFrm& f) { Click(f.OkBtn); }); }},
            {"Effects Reverb", 1001, 2000, 0, [&] { Answer<ReverbFrm>([](ReverbFrm& f) { Click(f.OkBtn); }); }},
            {"Effects Band pass", 1001, 2000, 0,
             [&] {
                 Answer<EqlizFrm>([](EqlizFrm& f) {
                     for (int32_t band = 1; band <= 8; ++band)
                         if (f.BandStop[size_t(band)] != (band >= 4))
                             Press(f.BandPassPic, {(f.ColumnLeft(band) + 2.0), 30.0});
                     Click(f.OkBtn);
                 });
             }},
            {"PitchShift_Mnu", 1001, 2000, 0,
             [&] {
                 Answer<EntPitchShiftFrm>([](EntPitchShiftFrm& f) {
                     f.ShiftTypeOpn[0]->setChecked(true);
                     f.KeySideCmb->setCurrentIndex(0);
                     f.KeyNosCmb->setCurrentIndex(11);
                     Click(f.OkBtn);
                 });
             }},
            {"TimeStretch_Mnu", 1001, 2000, 0,
             [&] {
                 Answer<EntTimeStretchFrm>([](EntTimeStretchFrm& f) {
                     f.StretchTypeOpn[1]->setChecked(true);
                     Type(f.EnterPerValTxt, "50");
                     f.MoveAudioChk->setChecked(true);
                     Click(f.OkBtn);
                 });
             }},
            {"Effects Modulate", 1001, 2000, 2,
             [&] {
                 Answer<EntFrqFrm>([](EntFrqFrm& f) {
                     Type(f.EnterFrqTxt[1], "50");
                     Type(f.EnterFrqTxt[2], "100");
                     Click(f.OkBtn);
                 });
             }},
            {"Generate Sine Wave", 1001, 2000, 0,
             [&] {
                 Answer<EntFrqFrm>([](EntFrqFrm& f) {
                     Type(f.EnterFrqTxt[1], "1000");
                     Click(f.OkBtn);
                 });
             }},
            {"Transform Channel Mix", 101, 3000, 0,
             [&] { Answer<ChnMixFrm>([](ChnMixFrm& f) { Click(f.OkBtn); }); }},
            {"Transform Reverse", 101, 3000},
            {"Volume Fade Out", 101, 3000, 2},
            {"Transform Forward Back", 1000, 1299, 0,
             [&] {
                 Answer<EntDurFrm>([](EntDurFrm& f) {
                     Type(f.EnterSmpTxt, "100");
                     Click(f.OkBtn);
                 });
             }},
            {"Generate Insert Silence", 1000, 1000, 0,
             [&] {
                 Answer<InstSilenFrm>([](InstSilenFrm& f) {
                     Type(f.EnterSmpTxt, "100");
                     f.RepeatChk->setChecked(true);
                     Type(f.RepeatSmpTxt, "1000");
                     Type(f.RepeatTimesTxt, "2");
                     Click(f.OkBtn);
                 });
             }},
            {"File Change Size", 1, 1, 0,
             [&] { NewSize("3000"); }},
        };
    }

    // The shown file as each trial starts: the tones in memory blocks of 250
    // samples, which fill the memory budget, so each block a command makes
    // writes an older one out; one older edit in its history, a floating
    // bookmark, and a fresh clip.
    void Prepare(int32_t no, int32_t channels) {
        MemoryBudget = Budget;
        RefillDocument(no, channels, Left, channels == 2 ? Right : Samples{}, 250);
        Doc(no).WavFmtBits = 16;
        Doc(no).WavFmtFreq = 8000;
        Rec(no).Bookmarks = {};
        Rec(no).Bookmarks.Items.push_back({.Name = "float", .StartPos = 1500, .EndPos = 2500, .PosMode = 1});
        Rec(no).Bookmarks.Count = 1;
        Doc(no).WaveDataDelete(1, 0, 10, "Before", true);
        Select(no, 101, 300);
        Answer<CopiedFrm>([](CopiedFrm& f) { Click(f.OkBtn); });
        ASSERT_TRUE(zv::Commands().Run("Edit Copy"));
        MemoryBudget = static_cast<int32_t>(MemoryInUse);
    }
    // Blocks alive beside the clip's (which Cut makes anew).
    static int LiveBlocks() {
        int n = 0;
        for (int32_t b = 1; b <= BlocksCount(); ++b) n += Blocks[b].Kind != BlkFree;
        for (const auto* clip : {ClipBufferLeft.get(), ClipBufferRight.get()})
            if (clip) n -= clip->BlockCount();
        return n;
    }

    // Files of the run folder that no block reads.
    std::vector<std::string> UnusedRunFiles() const {
        std::vector<std::string> unused;
        for (const std::string& name : FilesIn(RunDir)) {
            const std::string path = RunDir + "/" + name;
            bool used = false;
            for (int32_t f = 1; f <= BlockFilesCount(); ++f) used = used || (BlockFiles[f].UseCount > 0 && BlockFiles[f].FileName == path);
            for (int32_t f = 1; f <= OrgFilesCount(); ++f) used = used || (OrgFiles[f].UseCount > 0 && OrgFiles[f].FileName == path);
            if (!used) unused.push_back(name);
        }
        return unused;
    }

    // The one message of a fault. A failed write into the run folder names
    // the temporary folder's disk, with the room the command found needed
    // where it checked; a file elsewhere (the clipboard's) is named itself.
    void ExpectOneDiskFullMessage() {
        const std::string head = "The disk of the temporary folder is full:\r\n" + TempRoot;
        const std::string tail = "\r\nYour file is as it was. Free some room on that disk, or choose another "
                                 "temporary folder: Tools > Options, page File/Folder, \"Path for temporary files:\" "
                                 "(used from the next start).";
        static const std::regex room("(\r\nThis command needs about [0-9]+\\.[0-9]+ (MB|GB) free there\\.)?");
        std::vector<std::string> full;
        for (const std::string& m : Script.Messages())
            if (m.starts_with("Disk full: ") || m.starts_with(head)) full.push_back(m);
        ASSERT_EQ(full.size(), 1u) << testing::PrintToString(Script.Messages());
        const std::string& m = full[0];
        if (m.starts_with("Disk full: ")) {
            EXPECT_TRUE(Faults.FailedAt(m.substr(11))) << m << " " << testing::PrintToString(Faults.Failed);
            EXPECT_FALSE(IsRunFolderFile(m.substr(11))) << m;
            return;
        }
        ASSERT_TRUE(m.ends_with(tail)) << m;
        EXPECT_TRUE(std::regex_match(m.substr(head.size(), m.size() - head.size() - tail.size()), room)) << m;
    }
    static int OpenFiles() {
        int n = 0;
        for (int32_t f = 1; f <= FileRecordsMax; ++f) n += !FileRecords[f].IsFree;
        return n;
    }

    // The stereo file the failures are tried on, its channels kept to compare.
    int32_t OpenKept() {
        const int32_t no = OpenStereo();
        Left = Chan(no, 1);
        Right = Chan(no, 2);
        return no;
    }
    // The multi-step command the test's parameter names, or none.
    const Command* Named(const std::string& name) {
        Table = MultiStepCommands();
        const auto it = std::find_if(Table.begin(), Table.end(), [&](const Command& c) { return c.Name == name; });
        return it == Table.end() ? nullptr : &*it;
    }

    FailingWrites Faults;
    Samples Left, Right;
    std::vector<Command> Table;   // the one Named looked in
};

// Each command, with each of its writes failing in turn (as when another
// program fills the disk after the space check): the fault names the
// temporary folder's disk, and the file is exactly as before the command, so
// one Undo still takes back the edit before it. No block of the failed
// command is left. With undo off too.
class FailingCommand : public CommandFrame, public testing::WithParamInterface<const char*> {};

TEST_P(FailingCommand, MeetingAFullDiskHalfWayChangesNothing) {
    const Command* named = Named(GetParam());
    ASSERT_NE(named, nullptr) << GetParam() << " is not in the table";
    const Command& c = *named;
    const int32_t no = OpenKept();
    int trials[2] = {0, 0};   // in which a write of the command failed: undo on, undo off
    for (bool undoOn : {true, false}) {
        SCOPED_TRACE(undoOn ? "undo on" : "undo off");
        UndoOptionON = undoOn;
        int& failed = trials[undoOn ? 0 : 1];
        // A clean run: how many writes the command makes.
        Prepare(no, c.Channels);
        const std::string before = DocumentPicture(no);
        Select(no, c.From, c.To, c.Chn);
        c.Answers();
        const int64_t first = Faults.Seen;
        ASSERT_TRUE(zv::Commands().Run(c.Name));
        const int64_t writes = Faults.Seen - first;
        ASSERT_NE(DocumentPicture(no), before) << "the clean run changed the file";
        EXPECT_GE(writes, 1);
        for (int64_t k = 1; k <= writes; ++k) {
            SCOPED_TRACE("write " + std::to_string(k) + " of " + std::to_string(writes) + " fails");
            Prepare(no, c.Channels);
            const std::string was = DocumentPicture(no);
            const int live = LiveBlocks();
            Select(no, c.From, c.To, c.Chn);
            Script.Clear();
            c.Answers();
            Faults.FailAt(k);
            ASSERT_TRUE(zv::Commands().Run(c.Name));
            Faults.FailAt(0);
            if (Faults.FirstFailed.empty()) continue;   // this run wrote less than the clean one did
            ++failed;
            // One message, naming a file whose write failed (a window's
            // preview taken before the command meets the disk quietly).
            ExpectOneDiskFullMessage();
            if (HasFatalFailure()) return;
            EXPECT_EQ(DocumentPicture(no), was);
            EXPECT_EQ(LiveBlocks(), live) << "blocks of the failed command are left";
            EXPECT_EQ(UnusedRunFiles(), std::vector<std::string>{}) << "files of the failed command are left";
            if (!undoOn) continue;
            ASSERT_TRUE(zv::Commands().Run("Edit Undo"));
            EXPECT_EQ(Chan(no, 1), Left);
            if (c.Channels == 2) {
                EXPECT_EQ(Chan(no, 2), Right);
            }
            EXPECT_EQ(UndoCaption(), "Undo [Nothing]");
        }
        EXPECT_GT(failed, 0) << "no write of the command failed";
    }
    std::cout << "Failed-edit trials: " << c.Name << ": " << trials[0] << " with undo on, " << trials[1]
              << " with undo off\n";
}

// The commands of the table, each a test of its own (they run side by side).
const char* const FailingCommands[] = {
    "Edit Paste Replace", "Edit Paste Insert", "Edit Paste Multi Insert", "Edit Paste Mix", "Edit Paste Modulate",
    "Edit Paste Cross Fade", "Edit Cut", "Edit Overlap", "Format_Bit_Menu0", "Format_Channel_Mono_Menu",
    "Format_Channel_Stereo_Menu", "Format_FrQ_Menu5", "Effects Strech Shrink", "Effects Echo", "Effects Reverb",
    "Effects Band pass", "PitchShift_Mnu", "TimeStretch_Mnu", "Effects Modulate", "Generate Sine Wave",
    "Transform Channel Mix", "Transform Reverse", "Volume Fade Out", "Transform Forward Back",
    "Generate Insert Silence", "File Change Size",
};
std::string CommandTestName(const testing::TestParamInfo<const char*>& info) {
    std::string name;
    for (const char* p = info.param; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    return name;
}
INSTANTIATE_TEST_SUITE_P(Each, FailingCommand, testing::ValuesIn(FailingCommands), CommandTestName);

// The commands that make a new file of the selection or the clip, with each
// of their writes failing in turn: the fault is shown once, the new file goes
// unasked (no save question, no tab left), the file current before is current
// and shown again, unchanged, and no block or run file of the new one is left.
TEST_F(CommandFrame, NewFileCommandsMeetingAFullDiskLeaveNoFile) {
    const int32_t no = OpenKept();
    const std::vector<Command> table = {
        {"Edit Copy to New", 1001, 2000},
        {"Edit Copy to New", 1001, 2000, 2},
        {"Edit Paste New", 1, 1},
    };
    for (const Command& c : table) {
        SCOPED_TRACE(std::string(c.Name) + " channel " + std::to_string(c.Chn));
        int trials[2] = {0, 0};
        for (bool undoOn : {true, false}) {
            SCOPED_TRACE(undoOn ? "undo on" : "undo off");
            UndoOptionON = undoOn;
            Prepare(no, c.Channels);
            Select(no, c.From, c.To, c.Chn);
            const int64_t first = Faults.Seen;
            ASSERT_TRUE(zv::Commands().Run(c.Name));
            const int64_t writes = Faults.Seen - first;
            ASSERT_NE(CurrentFile, no) << "the clean run made no file";
            ASSERT_TRUE(DiscardRecord(CurrentFile));
            CurrentFile = no;
            Box(no).MakeVisible();
            FileTabsRebuild();
            for (int64_t k = 1; k <= writes; ++k) {
                SCOPED_TRACE("write " + std::to_string(k) + " of " + std::to_string(writes) + " fails");
                Prepare(no, c.Channels);
                const std::string was = DocumentPicture(no);
                const int live = LiveBlocks();
                Select(no, c.From, c.To, c.Chn);
                Script.Clear();
                Faults.FailAt(k);
                ASSERT_TRUE(zv::Commands().Run(c.Name));
                Faults.FailAt(0);
                if (Faults.FirstFailed.empty()) {
                    // This run wrote less than the clean one did: its file stays.
                    if (CurrentFile != no) {
                        ASSERT_TRUE(DiscardRecord(CurrentFile));
                    }
                    CurrentFile = no;
                    Box(no).MakeVisible();
                    continue;
                }
                ++trials[undoOn ? 0 : 1];
                ExpectOneDiskFullMessage();
                for (const std::string& m : Script.Messages()) EXPECT_EQ(m.find("Do you want to save"), std::string::npos) << m;
                ASSERT_EQ(CurrentFile, no);
                EXPECT_EQ(DisplayedFileNo(), no);
                EXPECT_EQ(OpenFiles(), 1);
                EXPECT_EQ(FileTabCount, 1);
                EXPECT_EQ(DocumentPicture(no), was);
                EXPECT_EQ(LiveBlocks(), live) << "blocks of the new file are left";
                EXPECT_EQ(UnusedRunFiles(), std::vector<std::string>{}) << "files of the new file are left";
            }
            EXPECT_GT(trials[undoOn ? 0 : 1], 0) << "no write of the command failed";
        }
        std::cout << "Failed-edit trials: " << c.Name << (c.Chn ? " (one channel)" : "") << ": " << trials[0]
                  << " with undo on, " << trials[1] << " with undo off\n";
    }
}

// Undo meeting a failing disk half way, after each command of the table, with
// each of its writes failing in turn: the fault is shown once and the file,
// its history and bookmarks are exactly as before the Undo; with space again
// the same Undo takes back the command, and the next one the edit before it.
class FailingUndo : public CommandFrame, public testing::WithParamInterface<const char*> {};

TEST_P(FailingUndo, MeetingAFullDiskHalfWayChangesNothing) {
    const Command* named = Named(GetParam());
    ASSERT_NE(named, nullptr) << GetParam() << " is not in the table";
    const Command& c = *named;
    const int32_t no = OpenKept();
    UndoOptionON = true;
    // The file after the command: each new block the undo makes writes an older one out.
    auto runCommand = [&] {
        Prepare(no, c.Channels);
        Select(no, c.From, c.To, c.Chn);
        Script.Clear();
        c.Answers();
        ASSERT_TRUE(zv::Commands().Run(c.Name));
        MemoryBudget = static_cast<int32_t>(MemoryInUse);
    };
    Prepare(no, c.Channels);
    const Samples preparedL = Chan(no, 1), preparedR = Chan(no, 2);
    const int32_t preparedChannels = Doc(no).WavFmtChannel, preparedBits = Doc(no).WavFmtBits,
                  preparedRate = Doc(no).WavFmtFreq;
    runCommand();
    if (HasFatalFailure()) return;
    const int64_t first = Faults.Seen;
    ASSERT_TRUE(zv::Commands().Run("Edit Undo"));
    const int64_t writes = Faults.Seen - first;
    int failed = 0;
    for (int64_t k = 1; k <= writes; ++k) {
        SCOPED_TRACE("write " + std::to_string(k) + " of " + std::to_string(writes) + " fails");
        runCommand();
        if (HasFatalFailure()) return;
        const std::string was = DocumentPicture(no);
        const int live = LiveBlocks();
        Script.Clear();
        Faults.FailAt(k);
        ASSERT_TRUE(zv::Commands().Run("Edit Undo"));
        Faults.FailAt(0);
        if (Faults.FirstFailed.empty()) continue;
        ++failed;
        ExpectOneDiskFullMessage();
        EXPECT_EQ(DocumentPicture(no), was);
        EXPECT_EQ(LiveBlocks(), live) << "blocks of the failed undo are left";
        EXPECT_EQ(UnusedRunFiles(), std::vector<std::string>{}) << "files of the failed undo are left";
        ASSERT_TRUE(zv::Commands().Run("Edit Undo"));
        EXPECT_EQ(Chan(no, 1), preparedL);
        EXPECT_EQ(Chan(no, 2), preparedR);
        EXPECT_EQ(Doc(no).WavFmtChannel, preparedChannels);
        EXPECT_EQ(Doc(no).WavFmtBits, preparedBits);
        EXPECT_EQ(Doc(no).WavFmtFreq, preparedRate);
        ASSERT_TRUE(zv::Commands().Run("Edit Undo"));
        EXPECT_EQ(Chan(no, 1), Left);
        if (c.Channels == 2) {
            EXPECT_EQ(Chan(no, 2), Right);
        }
        EXPECT_EQ(UndoCaption(), "Undo [Nothing]");
    }
    // An undo that writes nothing (whole blocks out, none split) cannot meet a full disk.
    if (writes > 0) {
        EXPECT_GT(failed, 0) << "no write of the undo failed";
    }
    std::cout << "Failed-undo trials: " << c.Name << ": " << failed << " of " << writes << " writes\n";
}

INSTANTIATE_TEST_SUITE_P(Each, FailingUndo, testing::ValuesIn(FailingCommands), CommandTestName);

// Every command of the table has its test.
TEST_F(CommandFrame, EveryMultiStepCommandHasItsFailureTest) {
    std::vector<std::string> tested(std::begin(FailingCommands), std::end(FailingCommands)), table;
    for (const Command& c : MultiStepCommands()) table.push_back(c.Name);
    std::sort(tested.begin(), tested.end());
    std::sort(table.begin(), table.end());
    EXPECT_EQ(tested, table);
}

// Each command repaints the editor once: its change is announced once, and
// the view repaints from that alone.
TEST_F(CommandFrame, EachCommandRepaintsTheEditorOnce) {
    const int32_t no = OpenStereo();
    Select(no, 101, 300);
    Answer<CopiedFrm>([](CopiedFrm& f) { Click(f.OkBtn); });
    ASSERT_TRUE(zv::Commands().Run("Edit Copy"));
    const std::vector<Command> cases = {
        {"Edit Paste Replace", 1001, 1001},
        {"Edit Paste Insert", 1001, 1001},
        {"Edit Paste Mix", 1001, 1001},
        {"Edit Paste Modulate", 1001, 1001},
        {"Edit Paste Cross Fade", 1001, 1001},
        {"Edit Paste Multi Insert", 2001, 2001, 0, [&] { Script.InputAnswers = {std::string("2")}; }},
        {"Edit Cut", 1001, 1200},
        {"Edit Undo", 1, 1},
        {"Edit Delete", 1001, 1100},
        {"Edit Trim", 101, 3000},
        {"Effects Echo", 101, 1000, 0, [&] { Answer<EchoFrm>([](EchoFrm& f) { Click(f.OkBtn); }); }},
        {"Volume Fade Out", 101, 1000},
        {"Transform Reverse", 101, 1000},
        {"Edit Overlap", 101, 501, 0,
         [&] { LapHalves(); }},
        {"Format_Bit_Menu0", 1, 1, 0, [&] { Script.MsgAnswers = {vbYes}; }},
        {"Generate Insert Silence", 1000, 1099},
        {"File Change Size", 1, 1, 0,
         [&] { NewSize("6000"); }},
        // These two make a new file: it is drawn once it holds its audio.
        {"Edit Copy to New", 101, 1000},
        {"Edit Paste New", 1, 1},
    };
    std::cout << "Editor redraws per command:\n";
    for (const Command& c : cases) {
        Select(no, c.From, c.To, c.Chn);
        c.Answers();
        const int32_t steps = Doc(no).UndoCount(), shown = CurrentFile;
        const int64_t before = Form->Paint.WaveRepaints;
        ASSERT_TRUE(zv::Commands().Run(c.Name));
        EXPECT_TRUE(Doc(no).UndoCount() != steps || CurrentFile != shown) << c.Name << " did something";
        const int64_t redraws = Form->Paint.WaveRepaints - before;
        EXPECT_EQ(redraws, 1) << c.Name;
        std::cout << "  " << std::left << std::setw(28) << c.Name << std::right << std::setw(3) << redraws << "\n";
    }
}

} // namespace
