// Ten minutes of play on the streaming-slot engine at each rate and tempo, with
// U-turns after 1 s, 60 s and 10 minutes. The slots run in this process on a
// simulated device whose clock the test moves, so the minutes take seconds;
// the wave is noise, so every stretch of what the device played is matched
// against the frames it should be, and the position the engine reports is
// compared with the frame being heard.
#include "native/dsstream/StreamSlots.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioProbe.h"
#include "platform/audio/SimulatedAudioDevice.h"
#include "playserver/Dx9CallBackMod.h"
#include "playserver/PlayDllMod.h"
#include "playserver/ServerLoop.h"
#include "playserver/StreamDx9Class.h"
#include "storage/WoroFileBlockMod.h"
#include "tests/playserver/PlayServerTestKit.h"
#include "tests/support/NoiseMatch.h"
#include "tests/support/TestSupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

using namespace zv;

namespace {

using zvtest::DevRate;
constexpr int32_t Period = 512;   // about 10 ms, a common ALSA period
constexpr int32_t Window = 480;   // output frames matched at a time
// A correlation this high places a stretch within about half a frame.
constexpr double Matches = 0.95;

// From device frame D0 on, device frame D0 + j plays wave position U0 + j x Step
// (frames from 0; Step is negative in reverse).
struct Piece {
    int64_t D0;
    double U0, Step;
    double At(int64_t d) const { return U0 + static_cast<double>(d - D0) * Step; }
};

using Param = std::tuple<int32_t, float>;

class LongPlay : public zvtest::AppFixture, public ::testing::WithParamInterface<Param> {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        if (!UsingSimulatedAudio()) setenv("ZENTAVO_AUDIO", "sim", 1);
        auto dev = std::make_unique<SimulatedAudioDevice>(DevRate, Period);
        Dev = dev.get();
        SetDefaultAudioDevice(std::move(dev));
        UseSlotExports(&zvtest::InProcessSlots);
        BlockStoreReset();
        PlayStateReset();
        UseServerStorePolicy(Budget);
        Host.Loop = &Loop;
        Host.MsgBoxOb = [this](const std::string& m, const std::string& t) {
            if (m == "S2") Statuses.push_back(t);
        };
        Eng = std::make_unique<StreamDx9Class>(Host);
        Eng->PutONDx9Ds(4711);
    }
    void TearDown() override {
        Eng.reset();
        UseSlotExports(nullptr);
        SetDefaultAudioDevice(nullptr);
        PlayStateReset();
        WaveBuffL.reset();
        WaveBuffR.reset();
        UseMainStorePolicy();
        BlockStoreReset();
        AppFixture::TearDown();
    }

    // A mono wave of `frames` frames: the noise block file listed over and over.
    void LoadNoise(int32_t rate, int64_t frames) {
        const int32_t P = rate * 73 / 10;   // 7.3 s: no ring half or pass lines up with it
        Noise = zvtest::BandNoise(P);
        const std::string file = zvtest::WriteBlockFile(RunDir + "/noise.tmp", Noise);
        const int64_t repeats = (frames + P - 1) / P;
        std::vector<zvtest::ListItem> items;
        for (int64_t i = 0; i < repeats; ++i) items.push_back({file, P, 3, static_cast<int32_t>(1 + i * P), 1, 0, 0});
        std::vector<int32_t> blocks;
        BlocksFromFileList(zvtest::MakeBlockList(items), blocks, false);
        WaveBuffL = std::make_unique<BlockCarrBuffClass>();
        WaveBuffR = std::make_unique<BlockCarrBuffClass>();
        WaveBuffL->BuffBlocksPutFresh(blocks);
        WaveLength = static_cast<int32_t>(repeats * P);
        PlayBits = 16;
        PlayChannels = 1;
        PlayRate = rate;
        Direction = 1;
        ReadPos = 1;
        ASSERT_TRUE(Eng->CreateSoundBuffer());
    }

    // One poll's worth of virtual time, the poll, and what played meanwhile,
    // checked against the current piece unless a new one is yet to be found.
    void Poll(bool check = true) {
        Dev->AdvanceMs(Eng->PollIntervalMs());
        Eng->Dx9CallBackTimer_Timer();
        const std::vector<int16_t> got = Dev->Captured();
        Dev->ClearCaptured();
        for (size_t i = 0; i < got.size(); i += 2) Pending.push_back(got[i]);
        if (check)
            while (static_cast<int32_t>(Pending.size()) >= Window) CheckWindow(Window);
    }

    // The oldest unchecked output is the wave where the current piece says.
    void CheckWindow(int32_t n) {
        const double c = zvtest::MatchAt(Pending.data(), 1, n, Noise, Cur.At(Checked) + Delay, Cur.Step);
        if (c < Matches && Failures++ < 3) {
            // Say what played instead: up to 9 s either side.
            const double around = Cur.At(Checked);
            const auto m = zvtest::LocateNoise(Pending.data(), 1, n, Noise, around - 9.0 * PlayRate,
                                               around + 9.0 * PlayRate, Cur.Step);
            ADD_FAILURE() << "at " << Seconds(Checked) << " s the output is not the wave at " << around
                          << " (correlation " << c << "); it matches " << m.At << " (" << m.Corr << "), "
                          << (m.At - around) / PlayRate << " s away";
        }
        Pending.erase(Pending.begin(), Pending.begin() + n);
        Checked += n;
    }

    double Seconds(int64_t d) const { return static_cast<double>(d - Start) / DevRate; }

    // Where the piece starting now plays from, found in its first window.
    void Relocate(double from, double to, double step) {
        while (Pending.size() < static_cast<size_t>(Window)) Poll(false);
        const auto m = zvtest::LocateNoise(Pending.data(), 1, Window, Noise, from, to, step);
        ASSERT_GE(m.Corr, Matches) << "nothing like the wave plays after " << Seconds(Checked) << " s";
        Cur = {Checked, m.At, step};
        Delay = 0;
        while (static_cast<int32_t>(Pending.size()) >= Window) CheckWindow(Window);
    }

    // The reported position against the frame being heard.
    void CheckPosition(double tolerance) {
        Eng->UpdatePlayPosition();
        const double next = Cur.At(Dev->Now()) + Delay;
        // Forward the position counts the frames before the next one; in
        // reverse it names the frame after it.
        const double reported = Cur.Step > 0 ? PlayPosition : PlayPosition - 2.0;
        Worst = std::max(Worst, std::abs(reported - next));
        if (std::abs(reported - next) > tolerance && Failures++ < 3)
            ADD_FAILURE() << "at " << Seconds(Dev->Now()) << " s the position is " << reported << ", the frame heard "
                          << next;
    }

    // Turns round and checks that the new direction starts where the listener is.
    void UTurnAndCheck(double maxDistance) {
        // The rest of the old direction, when there is enough of it to match.
        if (Pending.size() >= 64) CheckWindow(static_cast<int32_t>(Pending.size()));
        Checked += static_cast<int64_t>(Pending.size());
        Pending.clear();
        const double heard = Cur.At(Dev->Now() - 1) + Delay;
        ASSERT_TRUE(Eng->UTurn());
        const double step = -Cur.Step;
        Relocate(heard - 2 * maxDistance, heard + 2 * maxDistance, step);
        const double distance = std::abs(Cur.U0 - heard);
        Distances.push_back(distance);
        EXPECT_LE(distance, maxDistance) << "U-turn after " << Seconds(Cur.D0) << " s: it heard " << heard
                                         << ", the new direction starts at " << Cur.U0;
    }

    SimulatedAudioDevice* Dev = nullptr;
    ServerLoop Loop;
    EngineHost Host;
    std::unique_ptr<StreamDx9Class> Eng;
    std::vector<std::string> Statuses;
    std::vector<int16_t> Noise;
    std::vector<int16_t> Pending;   // played, not yet checked
    int64_t Start = 0;              // device frame where play began
    int64_t Checked = 0;            // device frame of Pending's first sample
    Piece Cur{0, 0, 1};
    double Delay = 0;               // the resampler's delay, found by matching
    double Worst = 0;
    std::vector<double> Distances;
    int Failures = 0;
};

} // namespace

TEST_P(LongPlay, PlaysTheWaveAndReportsAndTurnsAtTheFrameHeard) {
    const auto [rate, tempo] = GetParam();
    const double minutes = 10;
    PlayRate = rate;
    ForwardTempo = ReverseTempo = LimitTempo(tempo);
    const double speed = static_cast<double>(ForwardTempo);
    ASSERT_NO_FATAL_FAILURE(LoadNoise(rate, static_cast<int64_t>((minutes * 60 + 5) * rate * speed) + rate));
    Direction = 1;
    Dev->ClearCaptured();
    Start = Checked = Dev->Now();
    ASSERT_TRUE(Eng->PlayMe());
    const double step = static_cast<double>(PlayFrequency) / DevRate;
    // The resampler's delay, in wave frames: a few device frames at most.
    const double delay = 8 * step + 2;
    ASSERT_NO_FATAL_FAILURE(Relocate(-delay, 2, step));
    Delay = Cur.U0;
    Cur.U0 = 0;
    EXPECT_LE(std::abs(Delay), delay);
    // Within one device period and the resampler's delay of the frame heard.
    const double tolerance = Period * step + delay;
    // A U-turn starts within 10 ms (of the wave) of the frame heard.
    const double maxDistance = rate / 100.0;

    for (double turnAt : {1.0, 60.0, minutes * 60}) {
        while (Seconds(Dev->Now()) < turnAt) {
            Poll();
            CheckPosition(tolerance);
        }
        ASSERT_NO_FATAL_FAILURE(UTurnAndCheck(maxDistance));   // forwards to reverse
        while (Seconds(Dev->Now()) < turnAt + 0.5) {
            Poll();
            CheckPosition(tolerance);
        }
        ASSERT_NO_FATAL_FAILURE(UTurnAndCheck(maxDistance));   // and forwards again
    }
    for (int i = 0; i < 10; ++i) {
        Poll();
        CheckPosition(tolerance);
    }
    EXPECT_EQ(Statuses.back(), "Playing") << "played on without a stop";
    Eng->StopPlay();
    RecordProperty("worst_position_error_frames", std::to_string(Worst));
    EXPECT_EQ(Failures, 0);
}

INSTANTIATE_TEST_SUITE_P(RatesAndTempos, LongPlay,
                         ::testing::Combine(::testing::Values(8000, 11025, 22050, 44100, 48000, 96000),
                                            ::testing::Values(0.5f, 1.0f, 2.0f)),
                         [](const ::testing::TestParamInfo<Param>& p) {
                             const float t = std::get<1>(p.param);
                             return std::to_string(std::get<0>(p.param)) + "Hz_tempo" +
                                    (t == 0.5f ? "0_5" : std::to_string(static_cast<int>(t)));
                         });
