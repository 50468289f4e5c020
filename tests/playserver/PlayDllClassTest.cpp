/*
 * Tests the server class on a simulated 48000 Hz device whose clock only the test moves, with the
 * engine factory replaced so the slots kind yields the plain play-buffer engine and the waveOut
 * kind a null engine. A test switches sound on with DxObj, loads a wave through WriteWaveMemo,
 * starts, pauses or turns play, advances the device by a number of frames and calls Tick to run
 * the engine's poll once. The poll is where the end of the wave is noticed and halves are
 * refilled, so results show only after a Tick. Each test then checks the statuses, the message
 * boxes, the play state and the captured samples.
 */
#include "tests/playserver/BufferPlayEngine.h"
#include "app/AppGlobals.h"
#include "app/FileHelpers.h"
#include "platform/Paths.h"
#include "playserver/PlayDllClass.h"
#include "playserver/PlayDllMod.h"
#include "platform/audio/SimulatedAudioDevice.h"
#include "storage/WoroFileBlockMod.h"
#include "tests/playserver/PlayServerTestKit.h"
#include "tests/support/TestSupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>

using namespace zv;
using zvtest::ListItem;

namespace {

using Shown = std::pair<std::string, std::string>;

// The server class on a simulated device whose clock the test moves.
class PlayDllClassTest : public zvtest::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // TheEngineChoiceCanBeForced sets this variable; a value left over from a test would
        // otherwise force the engine in the next one.
        unsetenv("ZENTAVO_PLAY_ENGINE");
        // A period of 480 frames, 10 ms at this rate; the device runs at the wave's rate, so no
        // resampling happens.
        auto sim = std::make_unique<SimulatedAudioDevice>(48000, 480);
        Sim = sim.get();
        // The default device owns the simulator; Sim stays valid until TearDown clears the
        // default.
        SetDefaultAudioDevice(std::move(sim));
        BlockStoreReset();
        // These tests drive the plain play-buffer engine whatever the build's choice.
        SetPlayEngineFactory([](int32_t kind, EngineHost& host) -> std::unique_ptr<IPlayEngine> {
            if (kind == EngineSlots) return std::make_unique<BufferPlayEngine>(host);
            if (kind == EngineWaveOut) return std::make_unique<NullPlayEngine>(host);
            return nullptr;
        });
        // Status lines (message "S2") and message boxes both land in Events; Statuses and Boxes
        // split them apart again.
        Obj = std::make_unique<PlayDllClass>(Loop, [this](const std::string& m, const std::string& t) {
            Events.emplace_back(m, t);
        });
        Obj->MemorySizeToUse(Budget);
        Obj->AppTmpDir(RunDir);
    }
    void TearDown() override {
        // The server goes first, while the device and factory it may still call are in place.
        Obj.reset();
        // Cleared so later tests get the build's own engine choice.
        SetPlayEngineFactory({});
        SetDefaultAudioDevice(nullptr);
        UseMainStorePolicy();
        BlockStoreReset();
        AppFixture::TearDown();
    }
    void SwitchOn() {
        int32_t h = 4711;
        Obj->DxObj(h);
        // DxObj answers 1 for the slots kind and 2 for the waveOut kind, as
        // TheEngineChoiceCanBeForced checks.
        ASSERT_EQ(h, 1);
        ASSERT_EQ(Obj->EngineKind(), EngineSlots);
    }
    // A mono wave of n frames in one block file, rate 48000 (the device's own).
    void LoadRamp(int32_t n, int32_t rate = 48000) {
        std::vector<int16_t> s(n);
        // Values run 1 to 30000 and repeat, never 0, so a stretch of silence cannot pass for part
        // of the wave.
        for (int32_t i = 0; i < n; ++i) s[i] = static_cast<int16_t>(i % 30000 + 1);
        BlockPath = zvtest::WriteBlockFile(RunDir + "/tm1.tmp", s);
        auto l = zvtest::MakeBlockList({{BlockPath, n, 3, 1, 1, 0, 0}});
        std::vector<int32_t> r{0};
        int32_t bits = 16, ch = 1, nos = n;
        Obj->WriteWaveMemo(bits, ch, rate, nos, l, r);
    }
    std::vector<std::string> Statuses() const {
        std::vector<std::string> out;
        for (auto& [m, t] : Events)
            if (m == "S2") out.push_back(t);
        return out;
    }
    std::vector<Shown> Boxes() const {
        std::vector<Shown> out;
        for (auto& e : Events)
            if (e.first != "S2") out.push_back(e);
        return out;
    }
    void Tick() {
        // The cast yields null unless the slots engine was switched on.
        auto* e = dynamic_cast<BufferPlayEngine*>(Obj->Engine());
        ASSERT_NE(e, nullptr);
        e->PollTimer_Timer();
    }
    // Left channel of what the device played.
    std::vector<int16_t> Heard() const {
        auto c = Sim->Captured();
        std::vector<int16_t> l;
        // Captured samples are interleaved stereo; even indices are the left channel.
        for (size_t i = 0; i < c.size(); i += 2) l.push_back(c[i]);
        return l;
    }

    ServerLoop Loop;
    SimulatedAudioDevice* Sim = nullptr;
    std::unique_ptr<PlayDllClass> Obj;
    std::vector<Shown> Events;
    std::string BlockPath;
};

// True when run occurs contiguously anywhere in hay; an empty run always matches.
bool ContainsRun(const std::vector<int16_t>& hay, const std::vector<int16_t>& run) {
    return std::search(hay.begin(), hay.end(), run.begin(), run.end()) != hay.end();
}

} // namespace

// The server creates and deletes no file: a folder the editor names, even one
// as shared as the system's temporary folder, never becomes the folder whose
// files this process would delete as its own.
TEST_F(PlayDllClassTest, TheEditorsFolderNeverBecomesOneWhoseFilesAreDeleted) {
    const std::string editors = zvtest::FreshFolder("editors");
    const std::string file = zvtest::WriteBytes(editors + "/tm1.tmp", "samples");
    Obj->AppTmpDir(editors);
    // The server's folder follows the editor's, but the folder whose files may be deleted stays
    // the run folder.
    EXPECT_EQ(ServerTempDir, editors);
    EXPECT_EQ(SessionTempDir, RunDir);
    EXPECT_FALSE(DeleteRunFolderFile(file));
    EXPECT_TRUE(IsRegularFile(file));
}

// Six starts give six statuses but only five boxes: PlayContinue reports "Nothing to Continue"
// without one.
TEST_F(PlayDllClassTest, NothingLoadedFailsLikeReplayForEveryStart) {
    SwitchOn();
    int32_t pos = 5;
    Obj->PlayAgain();
    Obj->PlayAgainRev();
    Obj->PlayUTurn();
    Obj->PlayAtPos(pos);
    Obj->PlayAtPosRev(pos);
    Obj->PlayContinue();
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"Play Again - Failed", "Play Again Rev. - Failed", "U-Turn Failed",
                                                    "Play at.. failed", "Play at.. failed", "Nothing to Continue"}));
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 5u);
    for (auto& b : boxes) EXPECT_EQ(b, Shown("Do \"Play New\" first", "Not ready"));
    // State 0 is stopped; these tests also see 1 for playing, 2 for loop play and 3 for paused.
    EXPECT_EQ(Obj->PlayRunningDx7State(), 0);
}

TEST_F(PlayDllClassTest, WithSoundOffEveryPlayMemberSaysTheDriverIsOff) {
    int32_t off = 0;
    // A handle of 0 switches sound off.
    Obj->DxObj(off);
    EXPECT_EQ(off, 0) << "switching off leaves the argument as it was";
    LoadRamp(4800);
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"Writing to Play Buffer", "Driver is Off", "Driver is Off", "Done"}));
    Events.clear();
    Obj->PlayAgain();
    Obj->PlayUTurn();
    Obj->PlayPause();
    // With the driver off, a U-turn still reports its own failure rather than "Driver is Off".
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"Driver is Off", "Driver is Off", "U-Turn Failed", "Driver is Off"}));
    EXPECT_EQ(Obj->PlayCurrentPosition(), 0);
}

TEST_F(PlayDllClassTest, TheEngineChoiceCanBeForced) {
    struct Case {
        const char* Forced;
        int32_t Answer, Kind;
    };
    // Both "dx7" and "waveout" pick the waveOut kind.
    for (Case c : {Case{"slots", 1, EngineSlots}, Case{"dx7", 2, EngineWaveOut}, Case{"waveout", 2, EngineWaveOut}}) {
        setenv("ZENTAVO_PLAY_ENGINE", c.Forced, 1);
        int32_t h = 99;
        Obj->DxObj(h);
        EXPECT_EQ(h, c.Answer) << c.Forced;
        EXPECT_EQ(Obj->EngineKind(), c.Kind) << c.Forced;
    }
    unsetenv("ZENTAVO_PLAY_ENGINE");
    // An engine this build lacks switches on but refuses honestly to play.
    LoadRamp(4800);
    Events.clear();
    Obj->PlayAgain();
    EXPECT_EQ(Statuses(), std::vector<std::string>{"Play Failed"});
    EXPECT_EQ(Obj->PlayRunningDx7State(), 0);
}

TEST_F(PlayDllClassTest, BadWavesAreRefusedAndTheLoadedOneIsKept) {
    SwitchOn();
    LoadRamp(4800);
    ASSERT_EQ(WaveLength, 4800);
    struct Case {
        int32_t Bits, Channels, Rate, Nos;
        const char* Box;
    };
    // Zero or negative length, 24 bits, three channels, rate 0 and a rate of two billion are each
    // refused.
    for (Case c : {Case{16, 1, 48000, 0, "Zero size wave found"}, Case{16, 1, 48000, -5, "Zero size wave found"},
                   Case{24, 1, 48000, 10, "Format not Known to write wave file"},
                   Case{16, 3, 48000, 10, "Format not Known to write wave file"},
                   Case{16, 1, 0, 10, "Format not Known to write wave file"},
                   Case{16, 1, 2000000000, 10, "Format not Known to write wave file"}}) {
        Events.clear();
        std::vector<int32_t> l{0}, r{0};
        Obj->WriteWaveMemo(c.Bits, c.Channels, c.Rate, c.Nos, l, r);
        EXPECT_EQ(Statuses(), (std::vector<std::string>{"Writing to Play Buffer", "Sound Buffer Failed"})) << c.Box;
        EXPECT_EQ(Boxes(), std::vector<Shown>{Shown(c.Box, "Play wave error")});
        EXPECT_EQ(WaveLength, 4800) << "the wave loaded before stays";
    }
    // A damaged list: reported, and nothing counts as loaded.
    Events.clear();
    // Unlike a refused format, a list the block reader finds damaged unloads the wave, so the next
    // start fails.
    std::vector<int32_t> bad{5, 1000, 1, 2}, r{0};
    int32_t bits = 16, ch = 1, rate = 48000, nos = 10;
    Obj->WriteWaveMemo(bits, ch, rate, nos, bad, r);
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].second, "Play Wave error");
    EXPECT_NE(boxes[0].first.find("block list is damaged"), std::string::npos) << boxes[0].first;
    EXPECT_EQ(Statuses().back(), "Failed to play");
    EXPECT_EQ(WaveLength, 0);
    Events.clear();
    Obj->PlayAgain();
    EXPECT_EQ(Statuses(), std::vector<std::string>{"Play Again - Failed"});
}

TEST_F(PlayDllClassTest, ForwardAndReversePlayReachTheDeviceInOrderAndEnd) {
    SwitchOn();
    const int32_t n = 4800;
    LoadRamp(n);
    // Once switched on, loading reports "Stopped" between writing and done.
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"Writing to Play Buffer", "Stopped", "Done"}));
    std::vector<int16_t> ramp(n);
    // For n up to 30000 this equals LoadRamp's samples, so forward play must contain it exactly.
    for (int32_t i = 0; i < n; ++i) ramp[i] = static_cast<int16_t>(i + 1);

    for (int dir : {1, -1}) {
        Events.clear();
        Sim->ClearCaptured();
        if (dir == 1) Obj->PlayAgain();
        else Obj->PlayAgainRev();
        EXPECT_EQ(Statuses(), std::vector<std::string>{"Playing"});
        EXPECT_EQ(Obj->PlayRunningDx7State(), 1);
        // 14400 frames is three times the 4800-frame wave, so the single Tick below finds play
        // over.
        Sim->Advance(3 * n);
        Tick();
        EXPECT_EQ(Statuses().back(), "Play Done") << dir;
        EXPECT_EQ(Obj->PlayRunningDx7State(), 0);
        // Forward play ends at 4800, reverse at 1.
        EXPECT_EQ(Obj->PlayCurrentPosition(), dir == 1 ? n : 1) << "the position ends at the wave's far end";
        auto want = ramp;
        if (dir == -1) std::reverse(want.begin(), want.end());
        EXPECT_TRUE(ContainsRun(Heard(), want)) << "direction " << dir;
        // Later ticks find nothing to report.
        Events.clear();
        // Play already ended, so this poll must add no status.
        Tick();
        EXPECT_TRUE(Events.empty());
    }
}

TEST_F(PlayDllClassTest, LoopPlayRestartsAndCountsTheRestarts) {
    SwitchOn();
    // Switched on before loading so the first start already loops.
    Obj->LoopPlayON(true);
    LoadRamp(4800);
    Events.clear();
    Obj->PlayAgain();
    EXPECT_EQ(Obj->PlayRunningDx7State(), 2);
    for (int i = 0; i < 2; ++i) {
        // 6000 frames exceed the 4800-frame wave, so each Tick finds one pass completed.
        Sim->Advance(6000);
        Tick();
    }
    // Five statuses: one for the start and two for each of the two Ticks, the loop count rising 1,
    // then 2.
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"Playing Loop", "Playing Loop", "Playing Loop 1", "Playing Loop",
                                                    "Playing Loop 2"}));
    EXPECT_EQ(Obj->PlayRunningDx7State(), 2);
    Obj->StopPlay();
    EXPECT_EQ(Obj->PlayRunningDx7State(), 0);
}

TEST_F(PlayDllClassTest, PauseContinueAndUTurnKeepThePosition) {
    SwitchOn();
    const int32_t n = 48000;
    LoadRamp(n);
    Obj->PlayAgain();
    // A quarter of the 48000-frame wave, so the paused position lies strictly inside it.
    Sim->Advance(12000);
    Obj->PlayPause();
    Obj->UpdatePlayPosition();
    EXPECT_EQ(Obj->PlayRunningDx7State(), 3);
    int32_t p = Obj->PlayCurrentPosition();
    EXPECT_GT(p, 0);
    EXPECT_LT(p, n);
    Sim->Advance(4800);
    EXPECT_EQ(Obj->PlayCurrentPosition(), p) << "a paused play does not move";
    Obj->PlayContinue();
    EXPECT_EQ(Obj->PlayRunningDx7State(), 1);
    Sim->Advance(4800);
    int32_t q = Obj->PlayCurrentPosition();
    EXPECT_GT(q, p);
    Events.clear();
    Obj->PlayUTurn();
    EXPECT_EQ(Statuses(), std::vector<std::string>{"Playing"});
    EXPECT_EQ(Direction, -1);
    int32_t r = Obj->PlayCurrentPosition();
    // The turn may land one frame either side of where forward play was.
    EXPECT_LE(r, q + 1);
    EXPECT_GE(r, q - 1);
    Sim->Advance(4800);
    EXPECT_LT(Obj->PlayCurrentPosition(), r) << "reverse play counts down";
    // More frames than remain in reverse, so the Tick ends play at position 1.
    Sim->Advance(n);
    Tick();
    EXPECT_EQ(Statuses().back(), "Play Done");
    EXPECT_EQ(Obj->PlayCurrentPosition(), 1);
    // Play from a position, reversed: towards the start from there.
    int32_t at = 24000;
    Obj->PlayAtPosRev(at);
    EXPECT_EQ(Obj->PlayRunningDx7State(), 1);
    // Reverse fill from 24000 of 48000 gives a base of 48000 - 24000 = 24000, and the position
    // reads 24001.
    EXPECT_EQ(BufferBase, n - at) << "filled from frame 24000 backwards";
    EXPECT_EQ(Obj->PlayCurrentPosition(), at + 1);
}

TEST_F(PlayDllClassTest, ABlockFileThatCannotBeReadStopsPlayWithPlayFailed) {
    SwitchOn();
    LoadRamp(4800);
    // Cut to 100 bytes, the file holds far fewer samples than the list names, so the first fill
    // fails.
    std::filesystem::resize_file(BlockPath, 100);
    Events.clear();
    Obj->PlayAgain();
    EXPECT_EQ(Statuses(), std::vector<std::string>{"Play Failed"});
    EXPECT_EQ(Obj->PlayRunningDx7State(), 0);

    // The same while playing: the refill finds the file gone.
    LoadRamp(48000 * 9, 48000);
    Obj->PlayAgain();
    ASSERT_EQ(Obj->PlayRunningDx7State(), 1);
    std::filesystem::resize_file(BlockPath, 100);
    Events.clear();
    // 196800 frames, over 4 s of play; the poll's refill then reads the cut file and stops play.
    Sim->Advance(48000 * 4 + 4800);
    Tick();
    EXPECT_EQ(Statuses(), std::vector<std::string>{"Play Failed"});
    EXPECT_EQ(Obj->PlayRunningDx7State(), 0);
}

TEST_F(PlayDllClassTest, AnOpenedAudioFileIsHeldUntilTheFilesAreReleased) {
    if (!zvtest::HaveProgram("sox")) GTEST_SKIP() << "sox not installed";
    SwitchOn();
    std::string wav = RunDir + "/../voice.wav";
    // The helper returns the offset of the sample data, 0 or less on failure.
    int32_t data = zvtest::MakeSoxWave(wav, 48000, 2, "0.1");
    ASSERT_GT(data, 0);
    const int32_t n = 4800;
    auto l = zvtest::MakeBlockList({{wav, n, 4, 1, data, 2, 16}});
    // The right list differs only in starting two bytes later, one 16-bit left sample on in
    // interleaved stereo.
    auto r = zvtest::MakeBlockList({{wav, n, 4, 1, data + 2, 2, 16}});
    int32_t bits = 16, ch = 2, rate = 48000, nos = n;
    Obj->WriteWaveMemo(bits, ch, rate, nos, l, r);
    EXPECT_EQ(Statuses().back(), "Done");
    Sim->ClearCaptured();
    Obj->PlayAgain();
    // While the file plays it is open with writing by others denied.
    EXPECT_TRUE(FileWriteDenied(wav)) << "held for reading with writing denied";
    Sim->Advance(3 * n);
    Tick();
    EXPECT_EQ(Statuses().back(), "Play Done");
    auto right = zvtest::WaveChannel(wav, data, 2, 1, n);
    auto c = Sim->Captured();
    std::vector<int16_t> heardRight;
    for (size_t i = 1; i < c.size(); i += 2) heardRight.push_back(c[i]);
    // Samples 100 to 600 of the right channel, clear of the wave's edges.
    EXPECT_TRUE(ContainsRun(heardRight, std::vector<int16_t>(right.begin() + 100, right.begin() + 600)));
    Obj->ReleaseFiles();
    // Releasing lifts the hold and unloads the wave.
    EXPECT_FALSE(FileWriteDenied(wav));
    EXPECT_EQ(WaveLength, 0);
}

// Another program writes over an opened file while it plays: the writer waits
// for the server's own copy, and play goes on with the sound as it was, to the
// end; releasing the files leaves no lease behind.
TEST_F(PlayDllClassTest, AnOpenedFileRewrittenWhileItPlaysPlaysOnAsItWas) {
    if (!zvtest::HaveProgram("sox")) GTEST_SKIP() << "sox not installed";
    SwitchOn();
    const std::string wav = RunDir + "/../voice.wav";
    const int32_t data = zvtest::MakeSoxWave(wav, 48000, 2, "1");
    ASSERT_GT(data, 0);
    const int32_t n = 48000;
    const std::vector<int16_t> right = zvtest::WaveChannel(wav, data, 2, 1, n);
    auto l = zvtest::MakeBlockList({{wav, n, 4, 1, data, 2, 16}});
    auto r = zvtest::MakeBlockList({{wav, n, 4, 1, data + 2, 2, 16}});
    int32_t bits = 16, ch = 2, rate = 48000, nos = n;
    Obj->WriteWaveMemo(bits, ch, rate, nos, l, r);
    Sim->ClearCaptured();
    Obj->PlayAgain();
    Sim->Advance(4800);
    Tick();
    // One lease on the file while it plays.
    EXPECT_EQ(zvtest::LeasesOn(wav), 1);

    // sox writes its output over the file (truncating it first).
    const zv::ProcessResult w = zv::RunProcess({"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", wav, "synth", "1",
                                                "sine", "1000"});
    ASSERT_EQ(w.ExitStatus, 0) << w.Output;
    const std::vector<int16_t> theirs = zvtest::WaveChannel(wav, data, 2, 1, n);
    ASSERT_NE(theirs, right);
    // After the other program's write the lease is gone, while play goes on.
    EXPECT_EQ(zvtest::LeasesOn(wav), 0);
    // At most 20 Ticks of 4800 frames, 96000 in all, twice the wave, before giving up on "Play
    // Done".
    for (int i = 0; i < 20 && Statuses().back() != "Play Done"; ++i) {
        Sim->Advance(4800);
        Tick();
    }
    EXPECT_EQ(Statuses().back(), "Play Done");
    auto c = Sim->Captured();
    std::vector<int16_t> heardRight;
    for (size_t i = 1; i < c.size(); i += 2) heardRight.push_back(c[i]);
    // The end of the original right channel was heard, and none of the rewritten one.
    EXPECT_TRUE(ContainsRun(heardRight, std::vector<int16_t>(right.end() - 600, right.end() - 100)));
    EXPECT_FALSE(ContainsRun(heardRight, std::vector<int16_t>(theirs.begin() + 30000, theirs.begin() + 30500)));
    Obj->ReleaseFiles();
    EXPECT_EQ(zvtest::LeasesOn(wav), 0);
    EXPECT_FALSE(FileWriteDenied(wav));
    // The copy the server played from left no file in the run folder.
    EXPECT_EQ(zvtest::FilesIn(RunDir), std::vector<std::string>{}) << "the server's copy has no name";
}
