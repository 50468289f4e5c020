/*
 * Tests of the play path: PlayCommand, PlayPreviewWave, InitSoundDriver and DsPlayClass's handling
 * of its play server. The fixture replaces PlayObj with a DsPlayClass built around a FakeDll that
 * records each call as a line of text and reports a settable State. It also resets the block store
 * and file records, sets the play globals (sound on, speed factors 1, play state zeroed) and
 * creates a MotherFrm whose status text and play-position timer the tests read. MakeFile makes a
 * silent file current, and ActionCalls drops the two speed-factor lines so expectations start at
 * the action. The later tests use the real server process instead, killing or stopping it to check
 * that the next play starts a new one.
 */
#include "app/AppGlobals.h"
#include "app/BookmarkIni.h"
#include "app/ui/DsPlayClass.h"
#include "mainwin/MotherFrm.h"
#include "platform/Env.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include "platform/qt/EntryForm.h"
#include "storage/FileRecords.h"
#include "storage/WoroFileBlockMod.h"
#include "tests/support/FakePlayDll.h"
#include "tests/support/TestSupport.h"
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>
#include <chrono>
#include <functional>
#include <csignal>

using namespace zv;
using zvtest::FakeDll;

namespace {

// Sum of the block lengths in a block list.
int64_t ListSamples(const std::vector<int32_t>& list) {
    // Layout read from the list: list[1] is the entry count and entries start at index 2. Each
    // entry is a name block followed by six fields, the first being the block length (the list
    // built in FilesAreReleased... ends an entry with 100, code, 1, 45, 1, 16). The function
    // returns -1 if a name cannot be read.
    int64_t total = 0;
    size_t p = 2;
    // A list of fewer than two values, such as the mono right list {0}, counts as zero entries and
    // sums to 0.
    for (int32_t i = 0; i < (list.size() > 1 ? list[1] : 0); ++i) {
        std::string name;
        size_t next = 0;
        if (!ReadStringBlock(list, p, name, next)) return -1;
        total += list[next];
        p = next + 6;
    }
    return total;
}

class PlayCommandTest : public zvtest::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        UseMainStorePolicy();
        BlockStoreReset();
        FileRecordsReset();
        // The DsPlayClass owns the fake. Fake keeps only a raw pointer, which stays valid until
        // TearDown deletes PlayObj and must not be used after that.
        auto fake = std::make_unique<FakeDll>();
        Fake = fake.get();
        PlayObj = new DsPlayClass(std::move(fake));
        // Sound is on by default so that actions reach the fake; the tests that need it off switch
        // it off themselves.
        SoundDriverState = 1;
        TempoFor = TempoRev = GearFactor = 1.0f;
        PlayFileNo = PlayDataFrom = PlayDataTo = PlayWaveNos = PlayChannel = PlayDirection = 0;
        // MotherForm points at the fixture's window so that status texts and the position timer
        // set by the play code can be read through Mother.
        Mother = std::make_unique<MotherFrm>();
        MotherForm = Mother.get();
    }
    void TearDown() override {
        // PlayObj and its fake go first, then the play buffers, and MotherForm is cleared before
        // Mother is destroyed so nothing is left pointing at a freed window.
        delete PlayObj;
        PlayObj = nullptr;
        PlayBufferLeft.reset();
        PlayBufferRight.reset();
        SoundDriverState = 0;
        MotherForm = nullptr;
        Mother.reset();
        FileRecordsReset();
        BlockStoreReset();
        AppFixture::TearDown();
    }
    // A silent file made current.
    FileRecord& MakeFile(int32_t rate, int32_t channels, int32_t length) {
        int32_t no = 0;
        CreateFileRecord(no, rate, 16, channels, length);
        CurrentFile = no;
        return FileRecords[no];
    }
    // The calls after the two speed factors.
    std::vector<std::string> ActionCalls() const {
        std::vector<std::string> out;
        // rfind with position 0 matches only at the start, so both PlayTempoFor and PlayTempoRev
        // are dropped whatever follows.
        for (const auto& c : Fake->Calls)
            if (c.rfind("PlayTempo", 0) != 0) out.push_back(c);
        return out;
    }
    // Until the server killed by the test is seen to have ended.
    static void WaitUntilGone() { ASSERT_TRUE(zvtest::WaitUntil([] { return PlayObj->ServerGone(); })); }
    // Runs the window's loop until done() holds; the limit is only against hanging.
    static bool RunUntil(const std::function<bool()>& done) {
        // Events are pumped on every poll so that the server's queued events reach the window. The
        // result is returned and not asserted, so the caller's own EXPECT reports what did not
        // happen.
        return zvtest::WaitUntil([&] {
            QApplication::processEvents();
            return done();
        });
    }
    FakeDll* Fake = nullptr;
    std::unique_ptr<MotherFrm> Mother;
};

} // namespace

TEST_F(PlayCommandTest, CreationHandsTheServerItsBudgetFolderAndLoop) {
    LoopOn = true;
    auto fake = std::make_unique<FakeDll>();
    FakeDll* f = fake.get();
    DsPlayClass owner(std::move(fake));
    // The order matters: the memory budget, then the run folder, then the loop flag as 1 because
    // LoopOn is set.
    EXPECT_EQ(f->Calls, (std::vector<std::string>{"MemorySizeToUse " + NumText(Budget), "AppTmpDir " + RunDir,
                                                  "LoopPlayON 1"}));
    LoopOn = false;
}

TEST_F(PlayCommandTest, WithSoundOffEveryActionOnlySaysSo) {
    MakeFile(44100, 2, 44100);
    SoundDriverState = 0;
    Fake->Calls.clear();
    // Code 42 is not an action, yet with sound off it too shows only the message and calls
    // nothing.
    for (int32_t action : {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 42}) {
        Script.Clear();
        PlayCommand(static_cast<PlayAction>(action), 0);
        ASSERT_EQ(Script.Shown.size(), 1u) << action;
        EXPECT_EQ(Script.Shown[0].Text, "Put ON the Sound driver in Options box (Tools-Options menu) to play");
        EXPECT_EQ(Script.Shown[0].Title, "Play failed");
    }
    EXPECT_TRUE(Fake->Calls.empty());
    // The left buffer is still there afterwards, so action 6 did not drop it while sound was off.
    EXPECT_TRUE(PlayBufferLeft) << "action 6 did nothing either";
}

TEST_F(PlayCommandTest, EveryActionSendsTempoTimesGearFirstAndUpdatesTheButtons) {
    MakeFile(44100, 2, 44100);
    TempoFor = 0.85f;
    TempoRev = 1.25f;
    GearFactor = 2.0f;
    for (int32_t action : {2, 8, 9, 99}) {
        Fake->Calls.clear();
        PlayCommand(static_cast<PlayAction>(action), 0);
        ASSERT_GE(Fake->Calls.size(), 3u) << action;
        // Each factor is multiplied by GearFactor: 0.85 × 2 gives the forward line and 1.25 × 2 =
        // 2.5 the reverse line.
        EXPECT_EQ(Fake->Calls[0], "PlayTempoFor " + SngText(0.85f * 2.0f));
        EXPECT_EQ(Fake->Calls[1], "PlayTempoRev 2.5");
        EXPECT_EQ(Fake->Calls.back(), "PlayStateSnapshot") << action;
    }
    // The last code looped over is 99, which sends the two factors and the snapshot and nothing
    // else.
    EXPECT_EQ(Fake->Calls.size(), 3u) << "codes without an action only send the factors";
    // With the fake reporting state 2, the snapshot taken after Stop starts the position timer.
    Fake->State = 2;
    PlayCommand(PlayAction::Stop, 0);
    EXPECT_TRUE(Mother->PlayPosTimerRunning()) << "a running play starts the play-position timer";
}

TEST_F(PlayCommandTest, RangesHandedToTheServer) {
    struct Case {
        const char* Name;
        PlayAction Action;
        int32_t SelStart, SelEnd, PlayFrom, PlayTo, Pos;
        bool RightOnly;
        const char* Write;   // the WriteWaveMemo line
        const char* Start;
        int32_t From, To, Direction;
    };
    const int32_t N = 44100;
    // Ranges are inclusive: 100..320 writes 221 samples, and a point at 1000 plays 1000..44100,
    // which is 43101 samples. Reversed, the same point plays 1..1000. A stored play range of
    // 2000..9000 from position 300 writes 7001 samples with PlayAtPos 300, and a reversed point at
    // 2000 plays 2000..44100, which is 42101 samples.
    const Case cases[] = {
        {"no selection plays all", PlayAction::PlaySelection, 0, 0, 0, 0, 0, false, "WriteWaveMemo 16 2 44100 44100",
         "PlayAgain", 1, N, 1},
        {"a point plays to the end", PlayAction::PlaySelection, 1000, 1000, 0, 0, 0, false,
         "WriteWaveMemo 16 2 44100 43101", "PlayAgain", 1000, N, 1},
        {"a point reversed plays back to the start", PlayAction::PlaySelectionReversed, 1000, 1000, 0, 0, 0, false,
         "WriteWaveMemo 16 2 44100 1000", "PlayAgainRev", 1, 1000, -1},
        {"221 samples play", PlayAction::PlaySelection, 100, 320, 0, 0, 0, false, "WriteWaveMemo 16 2 44100 221",
         "PlayAgain", 100, 320, 1},
        {"the right channel alone is one channel", PlayAction::PlaySelection, 100, 5000, 0, 0, 0, true,
         "WriteWaveMemo 16 1 44100 4901", "PlayAgain", 100, 5000, 1},
        {"all", PlayAction::PlayAll, 100, 5000, 0, 0, 0, false, "WriteWaveMemo 16 2 44100 44100", "PlayAgain", 1, N, 1},
        {"replay never played plays all", PlayAction::Replay, 0, 0, 0, 0, 0, false, "WriteWaveMemo 16 2 44100 44100",
         "PlayAgain", 1, N, 1},
        {"replay reversed of a point", PlayAction::ReplayReversed, 0, 0, 500, 500, 0, false,
         "WriteWaveMemo 16 2 44100 500", "PlayAgainRev", 1, 500, -1},
        {"from a position", PlayAction::PlayFromPosition, 0, 0, 2000, 9000, 300, false, "WriteWaveMemo 16 2 44100 7001",
         "PlayAtPos 300", 2000, 9000, 1},
        {"reversed from a position of a point", PlayAction::PlayReversedFromPosition, 0, 0, 2000, 2000, 7, false,
         "WriteWaveMemo 16 2 44100 42101", "PlayAtPosRev 7", 2000, N, -1},
    };
    for (const Case& c : cases) {
        FileRecordsReset();
        FileRecord& rec = MakeFile(44100, 2, N);
        rec.View.SelStart = c.SelStart;
        rec.View.SelEnd = c.SelEnd;
        rec.View.SelBothChannels = !c.RightOnly;
        rec.View.SelChannel = c.RightOnly ? 2 : 1;
        rec.View.PlayFrom = c.PlayFrom;
        rec.View.PlayTo = c.PlayTo;
        // PlayChannel is cleared on every pass; after the loop it is still 0, because none of
        // these actions choose one channel.
        PlayChannel = 0;
        Fake->Calls.clear();
        PlayCommand(c.Action, c.Pos);
        EXPECT_EQ(ActionCalls(), (std::vector<std::string>{c.Write, c.Start, "PlayStateSnapshot"})) << c.Name;
        EXPECT_EQ(PlayDataFrom, c.From) << c.Name;
        EXPECT_EQ(PlayDataTo, c.To) << c.Name;
        EXPECT_EQ(PlayDirection, c.Direction) << c.Name;
        EXPECT_EQ(PlayFileNo, CurrentFile) << c.Name;
        // Both channels' lists must add up to the written sample count; a one-channel play sends
        // the right list as the single value {0}.
        EXPECT_EQ(ListSamples(Fake->ListL), PlayWaveNos) << c.Name << ": the left list holds the range";
        if (PlayFmtChannels == 2) {
            EXPECT_EQ(ListSamples(Fake->ListR), PlayWaveNos) << c.Name;
        } else {
            EXPECT_EQ(Fake->ListR, std::vector<int32_t>{0}) << c.Name;
        }
        EXPECT_TRUE(Script.Shown.empty()) << c.Name;
    }
    // Play actions store their range as the file's play range.
    EXPECT_EQ(PlayChannel, 0);
}

TEST_F(PlayCommandTest, ARangeShorterThanFiveMillisecondsIsTooSmallToPlay) {
    struct Case {
        int32_t Rate, Samples;
        bool Plays;
    };
    // Five milliseconds at 44100 Hz is 220.5 samples, so 221 plays and 220 does not; at 8000 Hz it
    // is exactly 40, so 40 plays and 39 does not. The selection 10..10+n-1 holds n samples.
    for (Case c : {Case{44100, 220, false}, Case{44100, 221, true}, Case{8000, 40, true}, Case{8000, 39, false}}) {
        FileRecordsReset();
        FileRecord& rec = MakeFile(c.Rate, 1, c.Rate);
        rec.View.SelStart = 10;
        rec.View.SelEnd = 10 + c.Samples - 1;
        // 77 is set before the call so that a refused play can be seen to leave PlayDataFrom
        // untouched.
        PlayDataFrom = 77;
        Script.Clear();
        Fake->Calls.clear();
        PlayCommand(PlayAction::PlaySelection, 0);
        if (c.Plays) {
            EXPECT_TRUE(Script.Shown.empty()) << c.Samples;
            // Entry 0 is the WriteWaveMemo line, so entry 1 is the start of play.
            EXPECT_EQ(ActionCalls()[1], "PlayAgain");
        } else {
            EXPECT_EQ(Script.Messages(), std::vector<std::string>{"Too small to play"}) << c.Samples;
            // Play stops (with its own button update) and nothing is handed over.
            EXPECT_EQ(ActionCalls(), (std::vector<std::string>{"StopPlay", "PlayStateSnapshot"}));
            EXPECT_EQ(PlayDataFrom, 77) << "the play state keeps its values";
        }
    }
    // An empty file has nothing to play.
    FileRecordsReset();
    MakeFile(44100, 2, 10);
    // Resetting the storage and zeroing the wave count leaves a file with no samples, which
    // PlayAll refuses like a range that is too short.
    FileRecords[CurrentFile].FileMemo->StorageReset();
    FileRecords[CurrentFile].FileMemo->WavWaveINos = 0;
    Script.Clear();
    PlayCommand(PlayAction::PlayAll, 0);
    EXPECT_EQ(Script.Messages(), std::vector<std::string>{"Too small to play"});
}

TEST_F(PlayCommandTest, TheViewAndTheBookmarkWindowsRange) {
    FileRecord& rec = MakeFile(8000, 2, 8000);
    // A view from 1 over 8000 samples ends at 8001; that end is stored as the play range, but only
    // the file's 8000 samples are written.
    rec.View.ViewStart = 1;
    rec.View.ViewLength = 8000;
    Fake->Calls.clear();
    PlayCommand(PlayAction::PlayView, 0);
    // The whole file in view: what is handed over stays inside the file.
    EXPECT_EQ(ActionCalls()[0], "WriteWaveMemo 16 2 8000 8000");
    EXPECT_EQ(rec.View.PlayTo, 8001) << "the play range is stored as asked";

    // From 500 back to 100 is inverted, so nothing is sent, yet the requested direction is still
    // taken into PlayDirection.
    BmPlayFrom = 500;
    BmPlayTo = 100;
    BmPlayDirection = -1;
    PlayDirection = 1;
    Fake->Calls.clear();
    PlayCommand(PlayAction::PlayRequestedRange, 0);
    EXPECT_TRUE(ActionCalls().empty()) << "an inverted request returns silently";
    EXPECT_EQ(PlayDirection, -1);

    // A request from -5 to 99999 is clamped to 1..8000 of the file and played in reverse, and the
    // clamped ends become the stored play range.
    BmPlayFrom = -5;
    BmPlayTo = 99999;
    BmPlayDirection = -1;
    Fake->Calls.clear();
    PlayCommand(PlayAction::PlayRequestedRange, 0);
    EXPECT_EQ(ActionCalls(), (std::vector<std::string>{"WriteWaveMemo 16 2 8000 8000", "PlayAgainRev", "PlayStateSnapshot"}));
    EXPECT_EQ(rec.View.PlayFrom, 1);
    EXPECT_EQ(rec.View.PlayTo, 8000);
    // The Bm values are globals, so the direction is put back for the tests that follow.
    BmPlayDirection = 1;
}

TEST_F(PlayCommandTest, PauseContinueUTurnStopAndTheBuffersAgain) {
    MakeFile(8000, 1, 8000);
    Fake->Calls.clear();
    PlayCommand(PlayAction::UTurn, 0);
    // With nothing played yet the U-turn sends nothing but the button update.
    EXPECT_EQ(ActionCalls(), std::vector<std::string>{"PlayStateSnapshot"}) << "no U-turn before any play";

    PlayCommand(PlayAction::PlaySelection, 0);
    EXPECT_EQ(PlayDirection, 1);
    struct Case {
        PlayAction Action;
        int32_t State;
        std::vector<std::string> Calls;
    };
    // Fake->State is the state the first snapshot reports. In state 1 the pause also updates the
    // position, in state 3 play continues, and in state 0 only the two snapshots are sent. The
    // U-turn and Stop send no snapshot first, and the last case replays the kept buffers.
    const Case cases[] = {
        {PlayAction::PauseOrContinue, 1,
         {"PlayStateSnapshot", "PlayPause", "UpdatePlayPosition", "PlayStateSnapshot"}},
        {PlayAction::PauseOrContinue, 3, {"PlayStateSnapshot", "PlayContinue", "PlayStateSnapshot"}},
        {PlayAction::PauseOrContinue, 0, {"PlayStateSnapshot", "PlayStateSnapshot"}},
        {PlayAction::UTurn, 1, {"PlayUTurn", "PlayStateSnapshot"}},
        {PlayAction::Stop, 1, {"StopPlay", "PlayStateSnapshot"}},
        {PlayAction::PlayBuffersAgain, 0, {"WriteWaveMemo 16 1 8000 8000", "PlayAgain", "PlayStateSnapshot"}},
    };
    for (const Case& c : cases) {
        Fake->State = c.State;
        Fake->Calls.clear();
        PlayCommand(c.Action, 0);
        EXPECT_EQ(ActionCalls(), c.Calls) << static_cast<int32_t>(c.Action) << " in state " << c.State;
    }
    EXPECT_EQ(PlayDirection, 1) << "the U-turn reversed it, action 5 set it forwards";
    Fake->Calls.clear();
    PlayCommand(PlayAction::StopAndDropBuffers, 0);
    // Beyond the ordinary stop, action 6 drops both play buffers.
    EXPECT_EQ(ActionCalls(), (std::vector<std::string>{"StopPlay", "PlayStateSnapshot"}));
    EXPECT_FALSE(PlayBufferLeft);
    EXPECT_FALSE(PlayBufferRight);
}

// A parameter window's preview: file-resident copies of its buffers reach the
// server as the play buffers (the chosen channel alone when one is chosen, as
// long as the longer buffer), and the window's own buffers stay as they were.
TEST_F(PlayCommandTest, PreviewHandsCopiesOfTheWindowsBuffersToTheServer) {
    MakeFile(8000, 2, 8000);
    // Each carrier is one memory block of n copies of v starting at wave position 1; the block
    // list {0, b} is what BuffBlocksPutFresh is given.
    auto carrier = [](int32_t n, int16_t v) {
        int32_t b = BlockNew(n, BlkMemory);
        Blocks[b].Samples.assign(static_cast<size_t>(n), v);
        Blocks[b].WavePos = 1;
        BlockCarrBuffClass c;
        c.BuffBlocksPutFresh({0, b});
        return c;
    };
    BlockCarrBuffClass left = carrier(1200, 5), right = carrier(1500, 7);   // the right with an echo's tail
    struct Case {
        int32_t channel;
        std::string memo;
        int16_t played;   // the first play channel's samples
        int64_t length;
    };
    // Channel 0 plays both channels, so the memo takes the longer length, 1500, while the left
    // list keeps 1200. Channel 1 plays the left buffer alone at 1200 and channel 2 the right alone
    // at 1500, so the first play channel then holds 7 instead of 5.
    const std::vector<Case> cases = {
        {0, "WriteWaveMemo 16 2 8000 1500", 5, 1200},
        {1, "WriteWaveMemo 16 1 8000 1200", 5, 1200},
        {2, "WriteWaveMemo 16 1 8000 1500", 7, 1500},
    };
    for (const Case& c : cases) {
        Fake->Calls.clear();
        PlayPreviewWave({.Left = &left, .Right = &right, .Channel = c.channel, .Channels = 2, .Bits = 16,
                         .Freq = 8000, .From = 101, .To = 1300});
        EXPECT_EQ(ActionCalls(), (std::vector<std::string>{c.memo, "PlayAgain", "PlayStateSnapshot"})) << c.channel;
        EXPECT_EQ(ListSamples(Fake->ListL), c.length) << c.channel;
        EXPECT_EQ(ListSamples(Fake->ListR), c.channel == 0 ? 1500 : 0) << c.channel;
        ASSERT_TRUE(PlayBufferLeft);
        EXPECT_EQ(PlayBufferLeft->WaveLR(1), c.played) << c.channel;
        // Every block of the play buffer must be the kind that is backed by a file, which shows it
        // is a copy and not the window's own block.
        for (int32_t i = 1; i <= PlayBufferLeft->BlockCount(); ++i)
            EXPECT_EQ(Blocks[PlayBufferLeft->BlockList[i]].Kind, BlkMemAndFile) << c.channel;
        EXPECT_EQ(PlayChannel, c.channel);
        EXPECT_EQ(PlayDataFrom, 101);
        EXPECT_EQ(PlayDataTo, 1300);
        EXPECT_EQ(PlayDirection, 1);
    }
    // The window's buffers still hold their single memory block after three previews.
    for (BlockCarrBuffClass* own : {&left, &right}) {
        ASSERT_EQ(own->BlockCount(), 1);
        EXPECT_EQ(Blocks[own->BlockList[1]].Kind, BlkMemory);
    }
    // Sound off: only the message.
    SoundDriverState = 0;
    Fake->Calls.clear();
    PlayPreviewWave({.Left = &left, .Channel = 1, .Channels = 1, .Freq = 8000});
    EXPECT_TRUE(Fake->Calls.empty());
    ASSERT_FALSE(Script.Shown.empty());
    EXPECT_EQ(Script.Shown.back().Title, "Play failed");
}

TEST_F(PlayCommandTest, FilesAreReleasedOnlyWhenAnOpenedFileIsInPlay) {
    // The WAV file is written so that a code-4 entry names a file that exists; the other codes
    // name a temporary file in the run folder.
    std::string wav = RunDir + "/../talk.wav";
    zvtest::WriteBytes(wav, std::string(1000, '\0'));
    auto list = [&](int code) {
        std::vector<int32_t> l{0, 1}, sb;
        StringToBytes(code == 4 ? wav : RunDir + "/tm1.tmp", sb);
        l.insert(l.end(), sb.begin(), sb.end());
        l.insert(l.end(), {100, code, 1, 45, 1, 16});
        // l[0] is set to the index of the last value, after the name and the six fields are in
        // place.
        l[0] = static_cast<int32_t>(l.size()) - 1;
        std::vector<int32_t> blocks;
        BlocksFromFileList(l, blocks, false);
        auto b = std::make_unique<BlockCarrBuffClass>();
        b->BuffBlocksPutFresh(blocks);
        return b;
    };
    struct Case {
        int LeftCode, RightCode, Channels;
        bool Releases;
    };
    // A release call is expected only when a code-4 entry is in a buffer that plays. Stereo with
    // it on the right releases; mono with it on the right does not, because the right buffer is
    // not played; mono with it on the left releases. Code 5 stands for an empty buffer.
    for (Case c : {Case{3, 5, 2, false}, Case{3, 4, 2, true}, Case{3, 4, 1, false}, Case{4, 3, 1, true}}) {
        PlayBufferLeft = c.LeftCode == 5 ? std::make_unique<BlockCarrBuffClass>() : list(c.LeftCode);
        PlayBufferRight = c.RightCode == 5 ? std::make_unique<BlockCarrBuffClass>() : list(c.RightCode);
        PlayFmtChannels = c.Channels;
        Fake->Calls.clear();
        PlayObj->ReleasePlayingFiles(true);
        EXPECT_EQ(Fake->Calls.size(), c.Releases ? 1u : 0u) << c.LeftCode << c.RightCode << c.Channels;
    }
    PlayBufferLeft.reset();
    Fake->Calls.clear();
    PlayObj->ReleasePlayingFiles(false);
    // With false, ReleaseFiles is sent even when no buffer is loaded.
    EXPECT_EQ(Fake->Calls, std::vector<std::string>{"ReleaseFiles"}) << "always, even with nothing loaded";
}

TEST_F(PlayCommandTest, ServerEventsBecomeStatusTextsOrMessageBoxes) {
    // A first argument of exactly "S2" puts the second into the status text. Any other first
    // argument becomes the text of a message box, with the second as its title.
    PlayObj->Dll_MsgBoxOb("S2", "Playing");
    EXPECT_EQ(Mother->PlayStatusText(), "Playing");
    EXPECT_TRUE(Script.Shown.empty());
    PlayObj->Dll_MsgBoxOb("s2", "Play wave error");
    ASSERT_EQ(Script.Shown.size(), 1u);
    EXPECT_EQ(Script.Shown[0].Text, "s2") << "the comparison is case-sensitive";
    EXPECT_EQ(Script.Shown[0].Title, "Play wave error");
    EXPECT_EQ(Mother->PlayStatusText(), "Playing");
}

TEST_F(PlayCommandTest, SwitchingSoundOnAndOff) {
    struct Case {
        int16_t Mode;
        int32_t Answer;
        bool Throws;
        int32_t State;
        bool Box;
    };
    // With mode -1 the fake's answer becomes the state, and answers -1 and 0 also show the error
    // box. A throwing server leaves sound at 0 with ServerGoneText as the title. Mode 0 sends
    // DxObj 0 and sets 0, and mode 1 calls nothing and keeps the 7 set before.
    for (Case c : {Case{-1, 1, false, 1, false}, Case{-1, 2, false, 2, false}, Case{-1, -1, false, -1, true},
                   Case{-1, 0, false, 0, true}, Case{-1, 1, true, 0, true}, Case{0, 1, false, 0, false},
                   Case{1, 1, false, 7, false}}) {
        SoundDriverState = 7;
        Fake->DxAnswer = c.Answer;
        Fake->DxThrows = c.Throws;
        Fake->Calls.clear();
        Script.Clear();
        InitSoundDriver(c.Mode);
        EXPECT_EQ(SoundDriverState, c.State) << c.Mode << " " << c.Answer;
        EXPECT_EQ(Script.Shown.size(), c.Box ? 1u : 0u) << c.Mode << " " << c.Answer;
        if (c.Box) {
            EXPECT_EQ(Script.Shown[0].Text, "There is an error initializing Sound Driver");
            EXPECT_EQ(Script.Shown[0].Title, c.Throws ? std::string(ServerGoneText) : AppTitle) << "no error: the default title";
        }
        if (c.Mode == 1) {
            EXPECT_TRUE(Fake->Calls.empty());
        }
        if (c.Mode == 0) {
            EXPECT_EQ(Fake->Calls, std::vector<std::string>{"DxObj 0"});
        }
    }
    // DxThrows is cleared so the next test's fake does not throw.
    Fake->DxThrows = false;
}

// The real server behind the owner: events reach the label while no call
// waits; after it dies, what needs no server goes on without a hang and the
// loss is said once, and the next play (or switching sound on) starts a new one.
TEST_F(PlayCommandTest, TheRealServerPlaysAndAfterItDiesTheNextPlayStartsANewOne) {
    // The default constructor starts the real server process, so ServerRunning is checked before
    // any play.
    delete PlayObj;
    PlayObj = new DsPlayClass();
    ASSERT_TRUE(PlayObj->ServerRunning());
    InitSoundDriver(-1);
    ASSERT_EQ(SoundDriverState, 1);
    FileRecord& rec = MakeFile(8000, 2, 2000);
    rec.View.SelStart = 1;
    rec.View.SelEnd = 1600;   // 0.2 s
    PlayCommand(PlayAction::PlaySelectionReversed, 0);
    EXPECT_EQ(Mother->PlayStatusText(), "Playing");
    EXPECT_TRUE(Mother->PlayPosTimerRunning());
    // The end of play is not sent as a reply to a call; it arrives only while the event loop runs,
    // so the loop is pumped until the status changes.
    RunUntil([&] { return Mother->PlayStatusText() == "Play Done"; });
    EXPECT_EQ(Mother->PlayStatusText(), "Play Done") << "the end of play arrives through the event watch";
    RunUntil([&] { return !Mother->PlayPosTimerRunning(); });
    EXPECT_FALSE(Mother->PlayPosTimerRunning()) << "the position display stops with play";

    const pid_t first = PlayObj->ServerPid();
    ::kill(first, SIGKILL);
    WaitUntilGone();
    Script.Clear();
    PlayCommand(PlayAction::Stop, 0);
    // Stop, the position tick and the release must each return without the server, and between
    // them the loss is reported once.
    EXPECT_FALSE(PlayPositionTick());
    PlayObj->ReleasePlayingFiles(false);
    EXPECT_EQ(Script.Messages(), std::vector<std::string>{ServerLostText});

    // The next play starts a new server and plays.
    Mother->SetPlayStatusText("");
    PlayCommand(PlayAction::PlaySelection, 0);
    EXPECT_TRUE(PlayObj->ServerRunning());
    EXPECT_NE(PlayObj->ServerPid(), first);
    EXPECT_EQ(SoundDriverState, 1);
    EXPECT_EQ(Mother->PlayStatusText(), "Playing");
    // So does switching sound on.
    const pid_t second = PlayObj->ServerPid();
    ::kill(second, SIGKILL);
    WaitUntilGone();
    InitSoundDriver(-1);
    EXPECT_EQ(SoundDriverState, 1);
    EXPECT_TRUE(PlayObj->ServerRunning());
    EXPECT_NE(PlayObj->ServerPid(), second);
    EXPECT_EQ(Script.Messages().size(), 1u) << "switching sound on says nothing";
    InitSoundDriver(0);
    EXPECT_EQ(SoundDriverState, 0);
    // A few passes drain the events left by the last server before TearDown deletes the owner.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// A server that stops answering holds the editor up for a few seconds at most,
// once: then it is ended, and the next play starts a new one.
TEST_F(PlayCommandTest, AHungServerIsEndedAndTheNextPlayStartsANewOne) {
    delete PlayObj;
    PlayObj = new DsPlayClass();
    InitSoundDriver(-1);
    ASSERT_EQ(SoundDriverState, 1);
    FileRecord& rec = MakeFile(8000, 1, 8000);
    rec.View.SelStart = 1;
    rec.View.SelEnd = 4000;
    const pid_t hung = PlayObj->ServerPid();
    // SIGSTOP freezes the server without ending it, so calls to it get no answer until the
    // channel's time limit runs out.
    ASSERT_EQ(::kill(hung, SIGSTOP), 0);
    // The play gives up on it and says so (how soon is the server channel's
    // time limit, not something a test on a loaded machine can measure).
    Script.Clear();
    PlayCommand(PlayAction::PlaySelection, 0);
    EXPECT_EQ(Script.Messages(), std::vector<std::string>{ServerLostText});
    EXPECT_FALSE(PlayObj->ServerRunning());
    // Signal 0 only checks that the process exists; failing here shows the stopped server was
    // ended.
    EXPECT_NE(::kill(hung, 0), 0) << "the hung server was ended";

    Mother->SetPlayStatusText("");
    PlayCommand(PlayAction::PlaySelection, 0);
    EXPECT_TRUE(PlayObj->ServerRunning());
    EXPECT_NE(PlayObj->ServerPid(), hung);
    EXPECT_EQ(Mother->PlayStatusText(), "Playing");
    EXPECT_EQ(Script.Messages().size(), 1u) << "said once";
    InitSoundDriver(0);
}

// Without a device that plays, a failed play says which device it tried and
// how to choose another, not only "Play Failed".
TEST_F(PlayCommandTest, APlayThatFailsForWantOfASoundDeviceSaysWhyAndWhatToDo) {
    // The audio variable is saved now and put back at the end. The owner is recreated after the
    // variables change because the server reads them at start.
    const std::string audio = EnvOr("ZENTAVO_AUDIO", "");
    unsetenv("ZENTAVO_AUDIO");
    setenv("ZENTAVO_PCM_OUT", "zv_no_such_pcm", 1);
    delete PlayObj;
    PlayObj = new DsPlayClass();   // the server takes the same device
    InitSoundDriver(-1);
    // Switching sound on does not open the device, so the failure can only show when play starts.
    EXPECT_EQ(SoundDriverState, 1) << "the device is first opened at play";
    FileRecord& rec = MakeFile(8000, 1, 8000);
    rec.View.SelStart = 1;
    rec.View.SelEnd = 4000;
    Script.Clear();
    PlayCommand(PlayAction::PlaySelection, 0);
    EXPECT_EQ(Mother->PlayStatusText(), "Play Failed");
    ASSERT_EQ(Script.Shown.size(), 1u);
    const std::string& text = Script.Shown[0].Text;
    EXPECT_EQ(Script.Shown[0].Title, "Play failed");
    // The message must name the device that was tried, the variable that chooses it and the
    // alternative setting.
    for (const char* part : {"\"zv_no_such_pcm\"", "ZENTAVO_PCM_OUT", "ZENTAVO_AUDIO=sim"})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in: " << text;
    InitSoundDriver(0);
    delete PlayObj;
    PlayObj = nullptr;
    unsetenv("ZENTAVO_PCM_OUT");
    setenv("ZENTAVO_AUDIO", audio.c_str(), 1);

    // A play that fails for another reason, with a device that plays, adds nothing.
    auto fake = std::make_unique<FakeDll>();
    // A failed play from the fake must not add the device advice, since the fake has a device that
    // plays.
    fake->FailPlay = true;
    PlayObj = new DsPlayClass(std::move(fake));
    SoundDriverState = 1;
    Script.Clear();
    PlayCommand(PlayAction::PlaySelection, 0);
    EXPECT_TRUE(Script.Shown.empty());
}

TEST_F(PlayCommandTest, AServerThatCannotStartLeavesSoundOffWithAMessage) {
    delete PlayObj;
    // A server path that does not exist means the process never starts; sound stays off with one
    // message, and later plays give only the sound-off message.
    PlayObj = new DsPlayClass(std::make_unique<PlayDllProxy>(MsgBoxObFn{}, Home + "/no-such-server"));
    EXPECT_FALSE(PlayObj->ServerRunning());
    Script.Clear();
    InitSoundDriver(-1);
    EXPECT_EQ(SoundDriverState, 0);
    ASSERT_EQ(Script.Shown.size(), 1u);
    EXPECT_EQ(Script.Shown[0].Text, "There is an error initializing Sound Driver");
    EXPECT_EQ(Script.Shown[0].Title, ServerGoneText);
    Script.Clear();
    PlayCommand(PlayAction::PlaySelection, 0);
    EXPECT_EQ(Script.Messages(),
              std::vector<std::string>{"Put ON the Sound driver in Options box (Tools-Options menu) to play"});
}
