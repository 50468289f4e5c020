// The play engines, each made as the server makes it, on a simulated device
// whose clock the test moves (at 4 device milliseconds a loop millisecond, as
// at 4 times real time), whose output the tests read back from its capture file.
#include "playserver/PlayApiClass.h"
#include "playserver/PlayDllClass.h"
#include "playserver/PlayDllMod.h"
#include "playserver/ServerLoop.h"
#include "playserver/StreamDx7Class.h"
#include "storage/WoroFileBlockMod.h"
#include "tests/playserver/EngineFixture.h"
#include "tests/playserver/PlayServerTestKit.h"
#include "tests/support/SimCapture.h"
#include "tests/support/TestSupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>

using namespace zv;

namespace {

using zvtest::DevRate;

using zvtest::Ramp;
using zvtest::StartsWith;

class Dx7AndWaveOut : public zvtest::EngineFixture<IPlayEngine>, public ::testing::WithParamInterface<int32_t> {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Every engine plays on a device whose clock only the test moves (the
        // slots built into this process, so that they play on it too): what
        // is heard and when the timers run never depend on the scheduler.
        UseVirtualClock();
        if (GetParam() == EngineSlots) UseInProcessSlots();
        Eng = MakePlayEngine(GetParam(), Host);
        ASSERT_TRUE(Eng);
        ASSERT_TRUE(Eng->PutON(4711));
    }
    bool IsDx7() const { return GetParam() == EngineDx7; }
    bool Load(int32_t rate, const std::vector<int16_t>& l, const std::vector<int16_t>& r = {}) {
        return LoadSamples(rate, l, r);
    }
};

// What every engine does alike, the streaming-slot engine included.
using AllEngines = Dx7AndWaveOut;

std::string EngineName(const ::testing::TestParamInfo<int32_t>& info) {
    return info.param == EngineDx7 ? "Dx7" : info.param == EngineWaveOut ? "WaveOut" : "Slots";
}


TEST_P(Dx7AndWaveOut, StereoPlaysAsTheSourceForwardsAndReversed) {
    // 4.5 s: a full half, then a refill that ends inside half 2.
    const int32_t n = DevRate * 9 / 2;
    std::vector<int16_t> l(n), r(n);
    for (int32_t i = 0; i < n; ++i) {
        l[i] = static_cast<int16_t>(std::lround(12000 * std::sin(i * 0.0131)) | 1);
        r[i] = static_cast<int16_t>((i * 7) % 20000 - 10001);
    }
    std::vector<int16_t> forwards, reversed;
    for (int32_t i = 0; i < n; ++i) forwards.insert(forwards.end(), {l[i], r[i]});
    for (int32_t i = n - 1; i >= 0; --i) reversed.insert(reversed.end(), {l[i], r[i]});

    ASSERT_TRUE(Load(DevRate, l, r));
    EXPECT_EQ(Statuses(), std::vector<std::string>{});
    for (int32_t dir : {1, -1}) {
        SCOPED_TRACE(dir == 1 ? "forwards" : "reversed");
        Events.clear();
        Direction = dir;
        const int64_t mark = zvtest::CapturedFrameCount(Capture);
        ASSERT_TRUE(Eng->PlayMe());
        EXPECT_EQ(RunningState, 1);
        ASSERT_TRUE(RunUntilStatus("Play Done"));
        EXPECT_EQ(Statuses(), (std::vector<std::string>{"Playing", "Play Done"}));
        EXPECT_EQ(RunningState, 0);
        const auto heard = zvtest::CapturedSince(Capture, mark);
        const auto& want = dir == 1 ? forwards : reversed;
        ASSERT_GE(heard.size(), want.size());
        EXPECT_TRUE(StartsWith(heard, want)) << "every frame, left before right, in order";
        // Until the stop only silence follows, never a stale part of the ring.
        EXPECT_TRUE(std::all_of(heard.begin() + static_cast<std::ptrdiff_t>(want.size()), heard.end(),
                                [](int16_t v) { return v == 0; }));
        EXPECT_EQ(Position(), dir == 1 ? n : 1) << "the position ends at the wave's far end";
    }
}

TEST_P(Dx7AndWaveOut, TheTempoSetsTheLengthHeardOnlyWithDirectX) {
    struct Case {
        int32_t Rate, Direction;
        float Forward, Reverse;
    };
    const int level = 12000;
    for (Case c : {Case{24000, 1, 2.0f, 1.0f}, Case{48000, -1, 1.0f, 0.5f}, Case{8000, 1, 3.0f, 1.0f}}) {
        SCOPED_TRACE(std::to_string(c.Rate) + " Hz at tempo " + std::to_string(c.Direction == 1 ? c.Forward : c.Reverse));
        Events.clear();
        const int32_t n = c.Rate / 2;
        ForwardTempo = c.Forward;
        ReverseTempo = c.Reverse;
        ASSERT_TRUE(Load(c.Rate, std::vector<int16_t>(n, level)));
        Direction = c.Direction;
        const int64_t mark = zvtest::CapturedFrameCount(Capture);
        ASSERT_TRUE(Eng->PlayMe());
        ASSERT_TRUE(RunUntilStatus("Play Done"));
        const double tempo = c.Direction == 1 ? c.Forward : c.Reverse;
        // waveOut always plays at the wave's own rate.
        const double hz = IsDx7() ? c.Rate * tempo : c.Rate;
        const double want = static_cast<double>(n) * DevRate / hz;
        EXPECT_NEAR(static_cast<double>(SoundLength(HeardSince(mark), level)), want, want * 0.01 + 64);
    }
}

TEST_P(Dx7AndWaveOut, AShortWaveEndsWithPlayDoneAndNothingPlaysTwice) {
    // Shorter than a half, exactly one half, exactly two halves: 4 s halves at 1000 Hz.
    const int level = 9000;
    for (int32_t n : {300, 4000, 8000}) {
        SCOPED_TRACE(n);
        Events.clear();
        ForwardTempo = 40.0f;
        ASSERT_TRUE(Load(1000, std::vector<int16_t>(n, level)));
        const int64_t mark = zvtest::CapturedFrameCount(Capture);
        ASSERT_TRUE(Eng->PlayMe());
        ASSERT_TRUE(RunUntilStatus("Play Done"));
        EXPECT_EQ(Statuses(), (std::vector<std::string>{"Playing", "Play Done"}));
        EXPECT_EQ(RunningState, 0);
        EXPECT_EQ(Position(), n);
        // A half played again before the stop would make the sound longer.
        const double want = static_cast<double>(n) * DevRate / (IsDx7() ? 40000.0 : 1000.0);
        EXPECT_NEAR(static_cast<double>(SoundLength(HeardSince(mark), level)), want, want * 0.01 + 64);
        Events.clear();
        RunFor(60);
        EXPECT_TRUE(Events.empty()) << "later timers find nothing to report";
    }
}

TEST_P(AllEngines, LoopPlayRestartsAndCountsItsRestarts) {
    LoopFlag = true;
    ASSERT_TRUE(Load(DevRate, Ramp(4800)));
    ASSERT_TRUE(Eng->PlayMe());
    EXPECT_EQ(RunningState, 2);
    ASSERT_TRUE(RunUntilStatus("Playing Loop 3"));
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"Playing Loop", "Playing Loop", "Playing Loop 1", "Playing Loop",
                                                    "Playing Loop 2", "Playing Loop", "Playing Loop 3"}));
    EXPECT_EQ(RunningState, 2);
    // A U-turn keeps counting in its status.
    Events.clear();
    ASSERT_TRUE(Eng->UTurn());
    EXPECT_EQ(Statuses(), std::vector<std::string>{"Playing Loop 3"});
    ASSERT_TRUE(Eng->StopPlay());
    EXPECT_EQ(Statuses().back(), "Stopped");
    EXPECT_EQ(RunningState, 0);
    Events.clear();
    RunFor(100);
    EXPECT_TRUE(Events.empty()) << "no restart after the stop";
}

TEST_P(AllEngines, PauseContinueAndUTurnCarryOnFromThePosition) {
    const int32_t n = DevRate * 2;
    const auto src = Ramp(n);
    ASSERT_TRUE(Load(DevRate, src));
    const int64_t mark = zvtest::CapturedFrameCount(Capture);
    ASSERT_TRUE(Eng->PlayMe());
    ASSERT_TRUE(RunUntil([&] { return Position() > n / 4; }));
    Eng->PlayPause();
    EXPECT_EQ(RunningState, 3);
    RunFor(50);   // what the device still held plays out
    const int32_t p = Position();
    RunFor(50);
    EXPECT_EQ(Position(), p) << "a paused engine keeps its place";
    Eng->PlayContinue();
    EXPECT_EQ(RunningState, 1);
    ASSERT_TRUE(RunUntil([&] { return Position() > p + n / 8; }));
    EXPECT_EQ(Statuses(), std::vector<std::string>{"Playing"}) << "pause and continue say nothing";
    // What played so far is the wave from its start, with no gap at the pause.
    const auto before = HeardSince(mark);
    ASSERT_GT(before.size(), static_cast<size_t>(p));
    EXPECT_TRUE(std::equal(src.begin(), src.begin() + p - 4096, before.begin()));

    const int32_t q = Position();
    ASSERT_TRUE(Eng->UTurn());
    EXPECT_EQ(Direction, -1);
    EXPECT_EQ(Statuses().back(), "Playing");
    const int32_t r = Position();
    EXPECT_LT(std::abs(r - q), 4096) << "reverse play starts where forward play was";
    ASSERT_TRUE(RunUntilStatus("Play Done"));
    EXPECT_EQ(Position(), 1);
    const auto heard = HeardSince(mark);
    std::vector<int16_t> tail(src.begin(), src.begin() + 2000);
    std::reverse(tail.begin(), tail.end());
    EXPECT_NE(std::search(heard.begin(), heard.end(), tail.begin(), tail.end()), heard.end())
        << "the reversal ran down to the wave's first frame";
    // Pause and continue after the end have nothing to act on.
    Eng->PlayPause();
    EXPECT_EQ(RunningState, 0);
    Eng->PlayContinue();
    EXPECT_EQ(RunningState, 0);
}

TEST_P(AllEngines, PlayAtAPositionStartsThereInEitherDirection) {
    const int32_t n = DevRate;
    const auto src = Ramp(n);
    ASSERT_TRUE(Load(DevRate, src));
    const int32_t at = 30000;
    for (int32_t dir : {1, -1}) {
        SCOPED_TRACE(dir);
        Events.clear();
        Direction = dir;
        PlayPosition = at;
        const int64_t mark = zvtest::CapturedFrameCount(Capture);
        ASSERT_TRUE(Eng->PlayAtCurrentPosition());
        EXPECT_EQ(Statuses(), std::vector<std::string>{"Playing"});
        ASSERT_TRUE(RunUntilStatus("Play Done"));
        std::vector<int16_t> want;
        if (dir == 1) want.assign(src.begin() + at - 1, src.end());
        else want.assign(src.rend() - at, src.rend());
        EXPECT_TRUE(StartsWith(HeardSince(mark), want)) << "from frame " << at;
    }
}

TEST_P(AllEngines, ABlockFileThatCannotBeReadStopsPlayWithPlayFailed) {
    // Unreadable before the start: nothing plays.
    ASSERT_TRUE(Load(DevRate, Ramp(4800)));
    std::filesystem::resize_file(BlockPath, 100);
    EXPECT_FALSE(Eng->PlayMe());
    EXPECT_EQ(Statuses(), std::vector<std::string>{"Play Failed"});
    EXPECT_EQ(RunningState, 0);
    Events.clear();
    PlayPosition = 2000;
    EXPECT_FALSE(Eng->PlayAtCurrentPosition());
    EXPECT_EQ(Statuses(), std::vector<std::string>{"Play Failed"});
    Events.clear();
    EXPECT_FALSE(Eng->UTurn());
    EXPECT_EQ(Statuses(), std::vector<std::string>{"Play Failed"});

    // Unreadable at the refill of half 2: play stops there.
    ASSERT_TRUE(Load(DevRate, Ramp(DevRate * 5)));
    Events.clear();
    ASSERT_TRUE(Eng->PlayMe());
    std::filesystem::resize_file(BlockPath, 100);
    ASSERT_TRUE(RunUntilStatus("Play Failed"));
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"Playing", "Play Failed"}));
    EXPECT_EQ(RunningState, 0);
}

TEST_P(Dx7AndWaveOut, NothingLoadedRefusesToStart) {
    // No wave yet: the U-turn and play-at of the engine report failure.
    ASSERT_TRUE(Load(DevRate, Ramp(4800)));
    WaveLength = 0;
    EXPECT_FALSE(Eng->UTurn());
    EXPECT_FALSE(Eng->PlayAtCurrentPosition());
    EXPECT_EQ(RunningState, 0);
    EXPECT_EQ(Statuses(), IsDx7() ? (std::vector<std::string>{"Play Failed", "Play Failed"})
                                  : (std::vector<std::string>{"UTurn failed", "Play at.. failed"}));
}

INSTANTIATE_TEST_SUITE_P(Engines, Dx7AndWaveOut, ::testing::Values(EngineDx7, EngineWaveOut), EngineName);
INSTANTIATE_TEST_SUITE_P(Engines, AllEngines, ::testing::Values(EngineSlots, EngineDx7, EngineWaveOut), EngineName);

// What only the DirectX 7 engine has: the ring-end count and the stop timer.
using Dx7Engine = Dx7AndWaveOut;

TEST_P(Dx7Engine, ThePositionKeepsCountingAcrossWraps) {
    // 1000 Hz at tempo 40: rings of 0.2 s; the wave goes round almost four times.
    const int32_t n = 30000;
    ForwardTempo = 40.0f;
    ASSERT_TRUE(Load(1000, Ramp(n)));
    ASSERT_TRUE(Eng->PlayMe());
    int32_t last = 0, backwards = 0;
    ASSERT_TRUE(RunUntil([&] {
        const int32_t p = Position();
        if (p < last) ++backwards;
        last = std::max(last, p);
        return RunningState == 0;
    }));
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"Playing", "Play Done"}));
    EXPECT_EQ(backwards, 0);
    EXPECT_EQ(last, n);
    // Silence may go round once more before the stop.
    EXPECT_GE(static_cast<StreamDx7Class&>(*Eng).Wraps(), 3);
}

TEST_P(Dx7Engine, APauseHoldsAPendingEndAndContinueLetsItCome) {
    // 0.5 s: the stop timer runs from the start.
    ASSERT_TRUE(Load(DevRate, std::vector<int16_t>(DevRate / 2, 7000)));
    auto& dx = static_cast<StreamDx7Class&>(*Eng);
    ASSERT_TRUE(Eng->PlayMe());
    EXPECT_TRUE(dx.StopTimerEnabled());
    EXPECT_EQ(dx.StopTimerInterval(), 502) << "501 ms of wave and 1 ms";
    Eng->PlayPause();
    EXPECT_FALSE(dx.StopTimerEnabled());
    RunFor(200);
    EXPECT_EQ(Statuses(), std::vector<std::string>{"Playing"}) << "no end while paused";
    Eng->PlayContinue();
    EXPECT_TRUE(dx.StopTimerEnabled());
    EXPECT_LE(dx.StopTimerInterval(), 502);
    ASSERT_TRUE(RunUntilStatus("Play Done"));
    EXPECT_EQ(Position(), DevRate / 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, Dx7Engine, ::testing::Values(EngineDx7), EngineName);

// The server class takes the engine that ZENTAVO_PLAY_ENGINE forces.
TEST(ForcedPlayEngine, TheServerTakesTheForcedEngine) {
    struct Case {
        const char* Forced;
        int32_t Answer, Kind;
    };
    ServerLoop loop;
    for (Case c : {Case{"dx7", 1, EngineDx7}, Case{"waveout", 2, EngineWaveOut}}) {
        setenv("ZENTAVO_PLAY_ENGINE", c.Forced, 1);
        PlayDllClass server(loop, {});
        int32_t h = 99;
        server.DxObj(h);
        EXPECT_EQ(h, c.Answer) << c.Forced;
        EXPECT_EQ(server.EngineKind(), c.Kind) << c.Forced;
    }
    unsetenv("ZENTAVO_PLAY_ENGINE");
}

} // namespace
