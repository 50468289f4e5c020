// The streaming-slot engine over the real slot library, on the simulated
// device of this process (clock at 4 times real time), whose output the tests
// read back from its capture file.
#include "platform/ChildProcess.h"
#include "platform/DynLib.h"
#include "platform/audio/AudioProbe.h"
#include "app/PlayDllProxy.h"
#include "playserver/Dx9CallBackMod.h"
#include "playserver/PlayDllMod.h"
#include "playserver/ServerLoop.h"
#include "playserver/StreamDx9Class.h"
#include "storage/WoroFileBlockMod.h"
#include "tests/playserver/EngineFixture.h"
#include "tests/playserver/PlayServerTestKit.h"
#include "tests/support/SimCapture.h"
#include "tests/support/TestSupport.h"
#include <gtest/gtest.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

using namespace zv;
using zvtest::ListItem;

namespace {

using zvtest::DevRate;

// A canonical 16-bit PCM WAVE of interleaved samples; its data starts at byte 45.
void WriteWave(const std::string& path, int32_t rate, int16_t channels, const std::vector<int16_t>& interleaved) {
    // Size of the data chunk in bytes: two per sample across all channels.
    const uint32_t data = static_cast<uint32_t>(interleaved.size() * 2);
    auto u32 = [](std::ofstream& f, uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](std::ofstream& f, uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write("RIFF", 4);
    // RIFF size is the file size minus the eight bytes of "RIFF" and this field. With a 44-byte
    // header, that is 36 plus the data.
    u32(f, 36 + data);
    f.write("WAVEfmt ", 8);
    u32(f, 16);
    u16(f, 1);
    u16(f, static_cast<uint16_t>(channels));
    u32(f, static_cast<uint32_t>(rate));
    // Byte rate and then block align follow, both for 16-bit samples.
    u32(f, static_cast<uint32_t>(rate * channels * 2));
    u16(f, static_cast<uint16_t>(channels * 2));
    u16(f, 16);
    f.write("data", 4);
    u32(f, data);
    f.write(reinterpret_cast<const char*>(interleaved.data()), data);
}

// The samples of a WAVE's data chunk, whatever chunks come before it.
std::vector<int16_t> WaveData(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<char> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Walks the chunks from byte 12, after "RIFF", its size and "WAVE". Each chunk is an 8-byte
    // header plus its length, padded to an even size.
    for (size_t p = 12; p + 8 <= b.size();) {
        uint32_t len;
        std::memcpy(&len, &b[p + 4], 4);
        if (std::memcmp(&b[p], "data", 4) == 0) {
            // The declared data length is capped at the bytes the file actually holds, and an odd
            // final byte is dropped by len / 2.
            len = static_cast<uint32_t>(std::min<size_t>(len, b.size() - p - 8));
            std::vector<int16_t> out(len / 2);
            std::memcpy(out.data(), &b[p + 8], out.size() * 2);
            return out;
        }
        p += 8 + len + (len & 1);
    }
    return {};
}

// Expects r to be at least as long as l; output is l[0], r[0], l[1], r[1] and so on.
std::vector<int16_t> Interleave(const std::vector<int16_t>& l, const std::vector<int16_t>& r) {
    std::vector<int16_t> out;
    for (size_t i = 0; i < l.size(); ++i) {
        out.push_back(l[i]);
        out.push_back(r[i]);
    }
    return out;
}

using zvtest::Ramp;
using zvtest::StartsWith;

class StreamSlotEngine : public zvtest::EngineFixture<StreamDx9Class> {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Eng = std::make_unique<StreamDx9Class>(Host);
        // The engine must be switched on before any buffer or play call.
        ASSERT_TRUE(Eng->PutONDx9Ds(4711));
    }
    // A mono wave in one block file.
    bool LoadMono(const std::vector<int16_t>& s, int32_t rate, int32_t nos = 0) { return LoadSamples(rate, s, {}, nos); }
    // A stereo WAVE played in place from the opened file.
    bool LoadStereoWave(const std::string& wav, int32_t rate, int32_t n) {
        // Both lists point into the same file, whose canonical 44-byte header puts the first left
        // sample at byte 45. The first right sample sits two bytes later, at 47.
        return LoadLists(2, rate, n, zvtest::MakeBlockList({{wav, n, 4, 1, 45, 2, 16}}),
                         zvtest::MakeBlockList({{wav, n, 4, 1, 47, 2, 16}}));
    }
};

} // namespace

TEST_F(StreamSlotEngine, StereoPlaysAsTheSourceForwardsAndAsSoxReversesIt) {
    if (!zvtest::HaveProgram("sox")) GTEST_SKIP() << "sox not installed";
    // 4.5 s at the device's rate: a full half, then a refill that ends inside
    // half 2, so the halves, the refill and the end mark all play a part.
    const int32_t n = DevRate * 9 / 2;
    std::vector<int16_t> l(n), r(n);
    for (int32_t i = 0; i < n; ++i) {
        // A sine on the left and a sawtooth on the right, so swapped channels or misordered frames
        // cannot match.
        l[i] = static_cast<int16_t>(std::lround(12000 * std::sin(i * 0.0131)));
        r[i] = static_cast<int16_t>((i * 7) % 20000 - 10000);
    }
    const std::string wav = Home + "/speech.wav", rev = Home + "/speech-rev.wav";
    WriteWave(wav, DevRate, 2, Interleave(l, r));
    auto made = RunProcess({"sox", wav, rev, "reverse"});
    ASSERT_TRUE(made.Started && made.ExitStatus == 0) << made.Output;
    const std::vector<int16_t> reversed = WaveData(rev);
    // sox's reversed file must keep every sample, 2n in all.
    ASSERT_EQ(reversed.size(), 2u * n);

    ASSERT_TRUE(LoadStereoWave(wav, DevRate, n));
    EXPECT_EQ(Statuses(), std::vector<std::string>{});
    for (int32_t dir : {1, -1}) {
        SCOPED_TRACE(dir == 1 ? "forwards" : "reversed");
        Events.clear();
        Direction = dir;
        // Only capture written after this mark belongs to this play.
        const int64_t mark = zvtest::CapturedFrameCount(Capture);
        ASSERT_TRUE(Eng->PlayMe());
        EXPECT_EQ(RunningState, 1);
        ASSERT_TRUE(RunUntilStatus("Play Done"));
        EXPECT_EQ(Statuses(), (std::vector<std::string>{"Playing", "Play Done"}));
        EXPECT_EQ(RunningState, 0);
        const auto heard = zvtest::CapturedSince(Capture, mark);
        const std::vector<int16_t> want = dir == 1 ? Interleave(l, r) : reversed;
        ASSERT_GE(heard.size(), want.size());
        EXPECT_TRUE(StartsWith(heard, want)) << "every frame, left before right, in order";
        // After the end the slot stopped at the next 100 ms mark: silence only.
        EXPECT_TRUE(std::all_of(heard.begin() + static_cast<std::ptrdiff_t>(want.size()), heard.end(),
                                [](int16_t v) { return v == 0; }));
        // After the wave, at most one 100 ms stretch plus 1024 frames of trailing silence, counted
        // in stereo samples: 2 × (4800 + 1024) = 11648.
        EXPECT_LE(heard.size(), want.size() + 2 * (DevRate / 10 + 1024));
        EXPECT_EQ(Position(), dir == 1 ? n : 1) << "the position ends at the wave's far end";
    }
}

TEST_F(StreamSlotEngine, TheTempoSetsTheFrequencyThePollAndTheLengthHeard) {
    struct Case {
        int32_t Rate, Direction;
        float Forward, Reverse;
        int32_t Frequency, PollAtLoad, PollAtPlay;
    };
    // A steady level, so the sound's length shows in what the device played.
    const int level = 12000;
    // The expected frequency is the rate times the tempo of the direction played, e.g. 8000 × 3 =
    // 24000 or 12000 × 4 = 48000. The poll is 100 ms divided by the tempo: 50 at 2, 33 at 3, 200
    // at 0.5, 25 at 4.
    for (Case c : {Case{24000, 1, 2.0f, 1.0f, 48000, 50, 50}, Case{22050, 1, 2.0f, 1.0f, 44100, 50, 50},
                   Case{8000, 1, 3.0f, 1.0f, 24000, 33, 33}, Case{48000, -1, 0.5f, 0.5f, 24000, 200, 200},
                   // The poll follows the wave's loading tempo, but never lags the one playing.
                   Case{12000, -1, 0.5f, 4.0f, 48000, 200, 25}}) {
        SCOPED_TRACE(std::to_string(c.Rate) + " Hz at tempo " + std::to_string(c.Direction == 1 ? c.Forward : c.Reverse));
        Events.clear();
        // Half a second of source frames at each case's rate.
        const int32_t n = c.Rate / 2;
        ForwardTempo = c.Forward;
        ReverseTempo = c.Reverse;
        ASSERT_TRUE(LoadMono(std::vector<int16_t>(n, level), c.Rate));
        EXPECT_EQ(Eng->PollIntervalMs(), c.PollAtLoad);
        Direction = c.Direction;
        const int64_t mark = zvtest::CapturedFrameCount(Capture);
        ASSERT_TRUE(Eng->PlayMe());
        EXPECT_EQ(PlayFrequency, c.Frequency);
        EXPECT_EQ(Eng->PollIntervalMs(), c.PollAtPlay);
        ASSERT_TRUE(RunUntilStatus("Play Done"));
        // Device frames that n source frames take at the play frequency. For example, 24000 frames
        // at 24000 Hz give 48000 frames, one second at 48000 Hz.
        const double want = static_cast<double>(n) * DevRate / c.Frequency;
        // Within 1 % and the resampler's edges.
        EXPECT_NEAR(static_cast<double>(SoundLength(HeardSince(mark), level)), want, want * 0.01 + 64);
    }
}

TEST_F(StreamSlotEngine, TheSlotStopsAtTheMarkWhereTheWaveEnds) {
    struct Case {
        int32_t Rate, Frames;
        float Tempo;
        int32_t StopHalfAfterStart, StopMarkAfterStart;
        int32_t DeviceFrames;   // played until the slot stopped itself
        const char* What;
    };
    // 22050 frames at 44100 Hz end at 0.5 s, and the slot stops at the next 100 ms mark, 0.6 s.
    // That is 26460 source frames, or 28800 device frames.
    for (Case c : {Case{44100, 22050, 1.0f, 1, 6, 28800, "0.5 s: the sixth 100 ms mark of half 1"},
                   // Tempo 10 leaves each half 100 ms of real time at the test clock's
                   // speed, so a poll that comes late on a busy machine still finds it.
                   Case{1000, 4000, 10.0f, 1, -1, 19200, "exactly one half: its end"},
                   Case{1000, 8000, 10.0f, 0, 0, 38400, "exactly two halves: the end of half 2"},
                   Case{1000, 10100, 10.0f, 0, 0, 48960, "two halves and 2.1 s: mark 22 of half 1"}}) {
        SCOPED_TRACE(c.What);
        Events.clear();
        ForwardTempo = c.Tempo;
        ASSERT_TRUE(LoadMono(std::vector<int16_t>(c.Frames, 9000), c.Rate));
        const int64_t mark = zvtest::CapturedFrameCount(Capture);
        ASSERT_TRUE(Eng->PlayMe());
        EXPECT_EQ(StopHalf, c.StopHalfAfterStart);
        EXPECT_EQ(StopMark, c.StopMarkAfterStart);
        ASSERT_TRUE(RunUntilStatus("Play Done"));
        EXPECT_EQ(Statuses(), (std::vector<std::string>{"Playing", "Play Done"}));
        const int64_t played = zvtest::CapturedFrameCount(Capture) - mark;
        // Allows 1 % plus 300 frames for when the poll noticed the stop.
        EXPECT_NEAR(static_cast<double>(played), c.DeviceFrames, c.DeviceFrames * 0.01 + 300);
        // The cursor rests on the last frame of a half or on a mark past the end.
        const int32_t at = Position();
        EXPECT_GE(at, c.Frames - 1);
        EXPECT_LE(at, c.Frames);
        // Later polls find nothing to report.
        Events.clear();
        // Further polls after the end must produce no status events.
        RunFor(60);
        EXPECT_TRUE(Events.empty());
    }
}

TEST_F(StreamSlotEngine, ThePositionNeverRunsBackAsTheRingWraps) {
    // 1000 Hz at tempo 40: rings of 0.2 s, the wave goes round almost four times.
    const int32_t n = 30000;
    ForwardTempo = 40.0f;
    ASSERT_TRUE(LoadMono(Ramp(n), 1000));
    ASSERT_TRUE(Eng->PlayMe());
    int32_t last = 0, readings = 0, backwards = 0;
    ASSERT_TRUE(RunUntil([&] {
        const int32_t p = Position();
        ++readings;
        // Each reading below the highest seen so far counts as a step back.
        if (p < last) ++backwards;
        last = std::max(last, p);
        return RunningState == 0;
    }));
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"Playing", "Play Done"}));
    EXPECT_EQ(backwards, 0) << "of " << readings << " readings";
    EXPECT_EQ(last, n);
}

TEST_F(StreamSlotEngine, ReadsPastTheBlockListsPlaySilence) {
    const auto src = Ramp(4800);
    // The block list holds 4800 frames, but the wave is declared as 9600 long.
    ASSERT_TRUE(LoadMono(src, DevRate, 9600));
    const int64_t mark = zvtest::CapturedFrameCount(Capture);
    ASSERT_TRUE(Eng->PlayMe());
    ASSERT_TRUE(RunUntilStatus("Play Done"));
    auto want = src;
    // The 4800 frames with no blocks must come out as zeros.
    want.resize(9600, 0);
    EXPECT_TRUE(StartsWith(HeardSince(mark), want));
}

TEST_F(StreamSlotEngine, NoFreeSlotFailsTheBufferAndThePlay) {
    // The engine's library is this process's one: take every slot it has.
    DynLib lib;
    ASSERT_TRUE(lib.LoadProgramLibrary("KorvantaService2")) << lib.Error();
    auto s02 = lib.Fn<int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)>("Service02");
    auto s03 = lib.Fn<int32_t (*)(int32_t)>("Service03");
    ASSERT_TRUE(s02 && s03);
    std::vector<int32_t> taken;
    // Takes slots until Service02 returns 0. The test expects exactly ten.
    for (int32_t s; (s = s02(0, 1, 1, DevRate, 9600, 960)) != 0;) taken.push_back(s);
    ASSERT_EQ(taken.size(), 10u);

    // Loading fails, reports "Play Buffer - Failed" and leaves the slot number at 0. A play
    // afterwards fails with its own status.
    EXPECT_FALSE(LoadMono(Ramp(4800), DevRate));
    EXPECT_EQ(Statuses(), std::vector<std::string>{"Play Buffer - Failed"});
    EXPECT_EQ(Dx9Slot, 0);
    Events.clear();
    EXPECT_FALSE(Eng->PlayMe());
    EXPECT_EQ(Statuses(), std::vector<std::string>{"Play Failed"});

    // With a slot free again the next load asks for it.
    ASSERT_EQ(s03(taken[4]), 1);
    EXPECT_TRUE(Eng->CreateSoundBuffer());
    EXPECT_EQ(Dx9Slot, taken[4]);
    // The remaining slots are released so later tests in this process can get them.
    for (int32_t s : taken)
        if (s != taken[4]) s03(s);
}

// Once through ALSA's null device, in a fresh process of its own, since the
// slot library makes its device once per process.
TEST(StreamSlotEngineOnAlsa, PlaysAndEndsThroughTheNullDevice) {
    // The parent runs this same binary again, filtered to this test, with ALSA and its null output
    // set in the environment. It then restores the environment and judges the child by its output.
    if (!std::getenv("ZV_SLOTS_ALSA_CHILD")) {
        char self[4096] = {};
        const ssize_t len = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
        ASSERT_GT(len, 0);
        const char* keep = std::getenv("ZENTAVO_AUDIO");
        const std::string was = keep ? keep : "";
        setenv("ZENTAVO_AUDIO", "alsa", 1);
        setenv("ZENTAVO_PCM_OUT", "null", 1);
        setenv("ZV_SLOTS_ALSA_CHILD", "1", 1);
        auto run = RunProcess({self, "--gtest_filter=StreamSlotEngineOnAlsa.*"});
        unsetenv("ZV_SLOTS_ALSA_CHILD");
        unsetenv("ZENTAVO_PCM_OUT");
        if (keep) setenv("ZENTAVO_AUDIO", was.c_str(), 1);
        else unsetenv("ZENTAVO_AUDIO");
        ASSERT_TRUE(run.Started) << run.Error;
        // The child's skip shows only in its printed output, so it is detected by text.
        if (run.Output.find("[  SKIPPED ]") != std::string::npos) GTEST_SKIP() << "ALSA null cannot be opened";
        EXPECT_EQ(run.ExitStatus, 0) << run.Output;
        EXPECT_NE(run.Output.find("[  PASSED  ] 1 test"), std::string::npos) << run.Output;
        return;
    }
    // From here the code runs only in the child process.
    if (!SoundOutputAvailable()) GTEST_SKIP() << "ALSA null cannot be opened";
    // Clears the global block store and play state, since no fixture does this for this test.
    BlockStoreReset();
    PlayStateReset();
    const std::string dir = zvtest::FreshFolder("alsa");
    const int32_t n = 9600;   // 0.2 s
    const std::string blk = zvtest::WriteBlockFile(dir + "/tm1.tmp", Ramp(n));
    std::vector<int32_t> blocks;
    // Turns the one-item list into block numbers that fill the global left buffer, sized by the
    // wave length, rate and channel count set next.
    BlocksFromFileList(zvtest::MakeBlockList({{blk, n, 3, 1, 1, 0, 0}}), blocks, false);
    WaveBuffL->BuffBlocksPutFresh(blocks);
    WaveLength = n;
    PlayRate = DevRate;
    PlayChannels = 1;
    ServerLoop loop;
    std::vector<std::string> statuses;
    EngineHost host;
    host.Loop = &loop;
    host.MsgBoxOb = [&](const std::string&, const std::string& t) { statuses.push_back(t); };
    {
        StreamDx9Class eng(host);
        eng.PutONDx9Ds(1);
        ASSERT_TRUE(eng.CreateSoundBuffer()) << (statuses.empty() ? "" : statuses.back());
        ASSERT_TRUE(eng.PlayMe()) << (statuses.empty() ? "" : statuses.back());
        // Nothing else drives this loop, so the wait fires its due timers itself until "Play Done"
        // is reported.
        zvtest::WaitUntil([&] {
            loop.FireDueTimers();
            return statuses.back() == "Play Done";
        });
        EXPECT_EQ(statuses, (std::vector<std::string>{"Playing", "Play Done"}));
        eng.UpdatePlayPosition();
        // At the end the play position equals the wave length.
        EXPECT_EQ(PlayPosition, n);
    }
    // Clears the globals and buffers again before the engine's process goes on.
    PlayStateReset();
    WaveBuffL.reset();
    WaveBuffR.reset();
    BlockStoreReset();
}

// The real server, started as the editor starts it, heard through the capture
// file its simulated device writes.
TEST(PlayServerCapture, TheServerPlaysTheSourceForwardsAndReversed) {
    if (!zvtest::HaveProgram("sox")) GTEST_SKIP() << "sox not installed";
    const std::string dir = zvtest::FreshFolder("servercapture");
    const std::string wav = dir + "/talk.wav", rev = dir + "/talk-rev.wav", raw = dir + "/heard.raw";
    // 24000 frames, half a second at the device rate.
    const int32_t n = DevRate / 2;
    std::vector<int16_t> l(n), r(n);
    for (int32_t i = 0; i < n; ++i) {
        l[i] = static_cast<int16_t>(i % 5000 * 3 - 7500);
        r[i] = static_cast<int16_t>(std::lround(9000 * std::cos(i * 0.02)));
    }
    WriteWave(wav, DevRate, 2, Interleave(l, r));
    auto made = RunProcess({"sox", wav, rev, "reverse"});
    ASSERT_TRUE(made.Started && made.ExitStatus == 0) << made.Output;

    std::vector<std::pair<std::string, std::string>> events;
    const char* keep = std::getenv("ZENTAVO_AUDIO");
    const std::string was = keep ? keep : "";
    // The capture device is set only while the server is started, and the previous value is put
    // back right after.
    setenv("ZENTAVO_AUDIO", ("sim:speed=4:capture=" + raw).c_str(), 1);
    PlayDllProxy dll([&](const std::string& m, const std::string& t) { events.emplace_back(m, t); });
    if (keep) setenv("ZENTAVO_AUDIO", was.c_str(), 1);
    else unsetenv("ZENTAVO_AUDIO");
    ASSERT_TRUE(dll.Running()) << "ZentavoDll beside the tests";
    dll.MemorySizeToUse(67108864);
    dll.AppTmpDir(dir);
    int32_t h = 4711;
    // DxObj reports back through h, and 1 is expected.
    dll.DxObj(h);
    ASSERT_EQ(h, 1);
    auto lists = std::make_pair(zvtest::MakeBlockList({{wav, n, 4, 1, 45, 2, 16}}),
                                zvtest::MakeBlockList({{wav, n, 4, 1, 47, 2, 16}}));
    int32_t bits = 16, ch = 2, rate = DevRate, nos = n;
    dll.PlayTempoFor(1.0f);
    dll.PlayTempoRev(1.0f);
    // The server reports each status as an event; after loading, the last one must be "Done" from
    // "S2".
    dll.WriteWaveMemo(bits, ch, rate, nos, lists.first, lists.second);
    ASSERT_FALSE(events.empty());
    ASSERT_EQ(events.back(), std::make_pair(std::string("S2"), std::string("Done")));

    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "reversed" : "forwards");
        events.clear();
        const int64_t mark = zvtest::CapturedFrameCount(raw);
        if (reverse) dll.PlayAgainRev();
        else dll.PlayAgain();
        ASSERT_TRUE(zvtest::WaitUntil([&] {
            dll.PumpEvents();
            // Events are pumped until any of them is "Play Done", because others may come before
            // it.
            return std::any_of(events.begin(), events.end(), [](auto& e) { return e.second == "Play Done"; });
        }));
        const std::vector<int16_t> want = reverse ? WaveData(rev) : Interleave(l, r);
        ASSERT_EQ(want.size(), 2u * n);
        // What was captured after the mark must begin with every frame of the source, or of sox's
        // reversal, in order.
        EXPECT_TRUE(StartsWith(zvtest::CapturedSince(raw, mark), want));
    }
}
