// The capture recorder: its exports run here on a simulated device whose clock
// the tests move, recording a known signal; one test loads the library itself,
// one records through ALSA's null device in real time.
#include "native/capture/CaptureRecorder.h"
#include "platform/DynLib.h"
#include "platform/audio/AlsaAudioDevice.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/SimulatedAudioDevice.h"
#include "tests/support/TestSupport.h"
#include <gtest/gtest.h>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <atomic>
#include <random>
#include <thread>

using namespace zv;
namespace cap = zv::capture;

namespace {

constexpr int32_t CaptureRate = 44100;

// A half of the buffer lasts 0.1 s: 4410 frames, 4800 device frames.
constexpr int32_t HalfFrames = 4410;
// Two halves of 4410 frames, at 4 bytes a frame for two 16-bit channels, make 35280 bytes.
constexpr int32_t Bytes = 2 * HalfFrames * 4;
// The device-clock frames that Halves advances per step. The tests treat each step as delivering
// exactly one captured half.
constexpr int64_t HalfClock = 4800;

// Reads a whole raw file as host-order 16-bit samples. An odd byte count is flagged and its last
// byte dropped. A missing or empty file gives an empty vector without copying.
std::vector<int16_t> ReadSamples(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(raw.size() % 2, 0u) << path << " holds a part of a sample";
    std::vector<int16_t> out(raw.size() / 2);
    if (!out.empty()) std::memcpy(out.data(), raw.data(), out.size() * 2);
    return out;
}

// Service01 fills the last four fields, and -1 marks a field it left unwritten. The state values
// used in the tests are 1 when not recording, 2 when recording and 3 when paused.
struct Status {
    int32_t Result = -1, State = -1, Captured = -1, WhileArmed = -1, Written = -1;
};

class Recorder : public ::testing::Test {
protected:
    // Each test gets a fresh simulated device as the process default. Sim keeps a raw pointer to
    // it for use until TearDown clears the default.
    void SetUp() override {
        auto sim = std::make_unique<SimulatedAudioDevice>(DeviceRateHz, 480);
        Sim = sim.get();
        SetDefaultAudioDevice(std::move(sim));
        Folder = zvtest::FreshFolder("recorder");
        Left = Folder + "/left.raw";
        Right = Folder + "/right.raw";
    }
    void TearDown() override {
        cap::Service03();
        SetDefaultAudioDevice(nullptr);
    }
    // Left i + 1, right -(i + 1), with the loud stretches given.
    void Feed(int32_t frames, const std::function<int16_t(int32_t)>& level = {}) {
        // Samples are interleaved left then right. Without level, the left value is i % 30000 + 1,
        // so 1..30000. The whole signal is kept in Signal before being moved into the device, so
        // Channel can compare against it.
        std::vector<int16_t> s(2 * static_cast<size_t>(frames));
        for (int32_t i = 0; i < frames; ++i) {
            const int16_t v = level ? level(i) : static_cast<int16_t>(i % 30000 + 1);
            s[2 * i] = v;
            s[2 * i + 1] = static_cast<int16_t>(-v);
        }
        Signal = s;
        Sim->SetCaptureInput(std::move(s));
    }
    // Service02 gets 2 channels and 16 bits, matching the 4 bytes per frame in Bytes. Service04
    // then starts capturing. Every later export in a test depends on both succeeding.
    void Begin(int32_t rate = CaptureRate, int32_t bytes = Bytes) {
        ASSERT_EQ(cap::Service02(0, 2, rate, 16, bytes), 1);
        ASSERT_EQ(cap::Service04(), 1);
    }
    // The tests read state right after this returns, so they rely on every half it covers having
    // been captured and written by then.
    void Halves(int n) { Sim->Advance(HalfClock * n); }
    static Status Query() {
        Status s;
        s.Result = cap::Service01(&s.State, &s.Captured, &s.WhileArmed, &s.Written);
        return s;
    }
    // Returns the samples of channel c (0 for left, 1 for right) for frames from..from+n-1 of the
    // fed signal.
    std::vector<int16_t> Channel(int c, int32_t from, int32_t n) const {
        std::vector<int16_t> out;
        for (int32_t i = from; i < from + n; ++i) out.push_back(Signal[2 * static_cast<size_t>(i) + c]);
        return out;
    }

    SimulatedAudioDevice* Sim = nullptr;
    std::string Folder, Left, Right;
    std::vector<int16_t> Signal;
};

} // namespace

TEST_F(Recorder, WritesEachChannelOfTheHalvesInOrderFromTheFirstHalf) {
    Feed(HalfFrames * 10);
    Begin();
    ASSERT_EQ(cap::Service09(Left.c_str(), Right.c_str()), 1);
    // Armed before the first half arrives, so all three halves are both captured and written.
    Halves(3);
    Status s = Query();
    EXPECT_EQ(s.Result, 1);
    EXPECT_EQ(s.State, 2);
    EXPECT_EQ(s.Captured, 3);
    EXPECT_EQ(s.Written, 3);
    ASSERT_EQ(cap::Service10(), 1);
    EXPECT_EQ(Query().State, 1);
    // The offset-0 notice at the start is passed over: the first half written is the first captured.
    EXPECT_EQ(ReadSamples(Left), Channel(0, 0, 3 * HalfFrames));
    EXPECT_EQ(ReadSamples(Right), Channel(1, 0, 3 * HalfFrames));
}

TEST_F(Recorder, PausedStretchesAreMissingAndCountersFollowTheWriting) {
    Feed(HalfFrames * 10);
    Begin();
    Halves(1);   // ready: captured, nothing written
    ASSERT_EQ(cap::Service09(Left.c_str(), Right.c_str()), 1);
    // The second half, frames 4410..8819, is written. It is the only one written before the pause.
    Halves(1);
    ASSERT_EQ(cap::Service10a(), 1);
    int16_t l = 0, r = 0;
    EXPECT_EQ(cap::Service07(&l, &r), 0) << "not writing while paused";
    // Halves 3 and 4 arrive while paused. Captured counts all four, WhileArmed the three since
    // arming, and Written stays at one.
    Halves(2);
    Status s = Query();
    EXPECT_EQ(s.State, 3);
    EXPECT_EQ(s.Captured, 4);
    EXPECT_EQ(s.WhileArmed, 3);
    EXPECT_EQ(s.Written, 1);
    // Service09a resumes recording, and the fifth half, frames 17640..22049, is written after the
    // second.
    ASSERT_EQ(cap::Service09a(), 1);
    Halves(1);
    cap::Service10();
    // The expected left file is half 2 followed by half 5, with the paused halves 3 and 4 absent.
    std::vector<int16_t> want = Channel(0, HalfFrames, HalfFrames);
    const std::vector<int16_t> last = Channel(0, 4 * HalfFrames, HalfFrames);
    want.insert(want.end(), last.begin(), last.end());
    EXPECT_EQ(ReadSamples(Left), want);
}

TEST_F(Recorder, TriggerResumesWithTheFirstLoudHalfAndWritesIt) {
    // Quiet (3277) for two halves, then loud (3278): the trigger is strictly above.
    Feed(HalfFrames * 6, [](int32_t i) { return static_cast<int16_t>(i < 3 * HalfFrames ? 3277 : 3278); });
    Begin();
    ASSERT_EQ(cap::Service09(Left.c_str(), Right.c_str()), 1);
    // Half 1 is written before the pause, so the file ends up holding two halves.
    Halves(1);
    cap::Service10a();
    // With trigger level 3277, a paused recording resumes only on a half whose level lies strictly
    // above it.
    cap::Service11(3277);
    Halves(2);
    EXPECT_EQ(Query().State, 3);
    // The fourth half, at 3278, resumes the recording and is itself written, making two halves.
    Halves(1);
    EXPECT_EQ(Query().State, 2);
    EXPECT_EQ(Query().Written, 2);
    cap::Service10();
    const std::vector<int16_t> left = ReadSamples(Left);
    ASSERT_EQ(left.size(), 2u * HalfFrames);
    EXPECT_EQ(left.back(), 3278);
}

TEST_F(Recorder, NoTriggerLeavesAPausedRecordingPausedAndPeaksCountMinusFullScaleAsFull) {
    // One left sample, frame 5000 in the second half, is -32768. All others are 100.
    Feed(HalfFrames * 4, [](int32_t i) { return static_cast<int16_t>(i == 5000 ? -32768 : 100); });
    Begin();
    ASSERT_EQ(cap::Service09(Left.c_str(), Right.c_str()), 1);
    cap::Service10a();
    // A trigger of 0 means no trigger: halves at level 100 leave the paused recording paused.
    cap::Service11(0);
    Halves(2);
    EXPECT_EQ(Query().State, 3);
    int16_t l = 0, r = 0;
    // The result is ignored here. Only the peaks written are checked, and the -32768 sample reads
    // as full scale, 32767.
    cap::Service07(&l, &r);
    EXPECT_EQ(l, 32767);
    EXPECT_EQ(r, 32767);
}

TEST_F(Recorder, RefusalsWhenNotCapturingOrNotArmedOrAFileCannotBeOpened) {
    // Arming before any setup is refused, and no file is created.
    EXPECT_EQ(cap::Service09(Left.c_str(), Right.c_str()), 0);
    EXPECT_FALSE(zvtest::FilesIn(Folder).size());
    EXPECT_EQ(cap::Service01(nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(cap::Service10(), 0);
    Feed(HalfFrames);
    Begin();
    // The recorder is capturing but not paused, so there is nothing to resume.
    EXPECT_EQ(cap::Service09a(), 0);
    const std::string nowhere = Folder + "/no/such/folder/x.raw";
    // The right file's folder does not exist, so arming fails, and after a half the state is still
    // 1.
    EXPECT_EQ(cap::Service09(Left.c_str(), nowhere.c_str()), 0);
    Halves(1);
    EXPECT_EQ(Query().State, 1);
}

TEST_F(Recorder, HalvesHoldWholeFramesAtOddSizes) {
    // 0.1 s at 11025 Hz asks 8820 bytes: 1102.5 frames a half, taken as 1102.
    Feed(20000);
    Begin(11025, 8820);
    ASSERT_EQ(cap::Service09(Left.c_str(), Right.c_str()), 1);
    // 48000 device frames are ten HalfClock steps. The file must hold a whole number of 1102-frame
    // halves that match the input from its start.
    Sim->Advance(48000);
    cap::Service10();
    const std::vector<int16_t> left = ReadSamples(Left);
    ASSERT_EQ(left.size() % 1102, 0u);
    ASSERT_GT(left.size(), 0u);
    EXPECT_EQ(left, Channel(0, 0, static_cast<int32_t>(left.size())));
}

namespace {
// A disk that fills: a file that refuses every write (/dev/full), or a limit
// on the size of every file the process writes, reached inside a half.
struct FullCase {
    const char* Name;
    // Selects which side's path is replaced by /dev/full.
    bool LeftFull, RightFull;
    int64_t LimitBytes;   // 0: none
    int32_t Written;      // halves both files keep
    // The errno value that Service12 must report once after the stop.
    int Error;
};
// Runs the Recorder fixture once for each FullCase.
class FullDisk : public Recorder, public ::testing::WithParamInterface<FullCase> {};
} // namespace

TEST_P(FullDisk, StopsTheRecordingKeepsWholeHalvesAndSaysWhy) {
    const FullCase c = GetParam();
    Feed(HalfFrames * 8);
    Begin();
    // /dev/full opens but refuses every write with ENOSPC, so arming still succeeds.
    const std::string left = c.LeftFull ? "/dev/full" : Left, right = c.RightFull ? "/dev/full" : Right;
    ASSERT_EQ(cap::Service09(left.c_str(), right.c_str()), 1);
    {
        // The size limit is scoped to the four halves, so it is lifted before the files are read
        // and the next recording starts.
        std::optional<zvtest::FileSizeLimit> full;
        if (c.LimitBytes) { ASSERT_TRUE(full.emplace(c.LimitBytes).Set()); }
        Halves(4);
    }
    const Status s = Query();
    EXPECT_EQ(s.State, 1) << "stopped, not paused";
    EXPECT_EQ(s.Written, c.Written);
    EXPECT_EQ(s.Captured, 4) << "the capture goes on";
    int32_t error = -1;
    // Service12 hands out the reason once, and the next call finds it cleared.
    EXPECT_EQ(cap::Service12(&error), 1);
    EXPECT_EQ(error, c.Error);
    cap::Service12(&error);
    EXPECT_EQ(error, 0) << "told once";
    // Both files hold the same whole halves, exactly as captured.
    if (!c.LeftFull) {
        EXPECT_EQ(ReadSamples(Left), Channel(0, 0, c.Written * HalfFrames));
    }
    if (!c.RightFull) {
        EXPECT_EQ(ReadSamples(Right), Channel(1, 0, c.Written * HalfFrames));
    }
    // A new recording writes again.
    ASSERT_EQ(cap::Service09(Left.c_str(), Right.c_str()), 1);
    Halves(1);
    EXPECT_EQ(Query().Written, 1);
}

// Each file gains 4410 frames × 2 bytes = 8820 bytes a half. The limit of 17640 + 4410 = 22050
// bytes is reached midway through the third half, so both files keep two halves.
INSTANTIATE_TEST_SUITE_P(Recorder, FullDisk,
                         ::testing::Values(FullCase{"LeftRefusesAll", true, false, 0, 0, ENOSPC},
                                           FullCase{"RightRefusesAll", false, true, 0, 0, ENOSPC},
                                           FullCase{"FillsInTheThirdHalf", false, false, 2 * HalfFrames * 2 + 4410, 2,
                                                    EFBIG}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The state is read while the device thread ends a take that met a full
// disk: it reads recording until it reads ended, and then the reason is there
// to read; it never reads paused on the way. A race, so many takes, each
// filled at a random byte, with the state read as fast as it can be.
TEST_F(Recorder, ATakeAFullDiskEndsReadsEndedOnlyWithItsReason) {
    // A fixed seed gives the same 200 limits on every run, so a failing take can be repeated.
    std::mt19937 random(41);
    Feed(HalfFrames);
    Begin();
    for (int take = 0; take < 200; ++take) {
        // The limit is 0, 1 or 2 halves of 8820 bytes plus 0..8819 bytes, so it is at most 26459,
        // below the 26460 bytes that three halves need. Every take therefore fills up within its
        // three halves.
        const int64_t limit = int64_t(random() % 3) * HalfFrames * 2 + int64_t(random() % (HalfFrames * 2));
        SCOPED_TRACE("take " + std::to_string(take) + ": full at byte " + std::to_string(limit));
        ASSERT_EQ(cap::Service09(Left.c_str(), Right.c_str()), 1);
        // reading tells the test the reader is polling, ended that it saw state 1, and stop ends a
        // reader that never sees it.
        std::atomic<bool> reading{false}, ended{false}, stop{false};
        std::vector<int32_t> states;
        int32_t reason = 0;
        std::thread reader([&] {
            // The reader starts from 2 (recording), so only changes from recording are stored.
            // Failed or unchanged reads are skipped to keep polling as fast as possible.
            int32_t last = 2;
            reading = true;
            while (!stop.load()) {
                int32_t state = 0;
                if (cap::Service01(&state, nullptr, nullptr, nullptr) != 1 || state == last) continue;
                states.push_back(last = state);
                if (state == 1) {
                    cap::Service12(&reason);
                    ended = true;
                    return;
                }
            }
        });
        while (!reading.load()) std::this_thread::yield();
        {
            zvtest::FileSizeLimit full(limit);
            Halves(3);
        }
        // It ends by itself once it reads the end; one that never does is stopped.
        zvtest::WaitUntil([&] { return ended.load(); });
        stop = true;
        reader.join();
        // states and reason are read only after join, once the reader has finished writing them.
        EXPECT_EQ(states, std::vector<int32_t>{1}) << "2, then 1 and nothing between";
        EXPECT_EQ(reason, EFBIG) << "the reason is there once the take reads ended";
    }
}

TEST_F(Recorder, SetUpAgainReplacesTheOldOneAndShutdownEndsTheInput) {
    Feed(HalfFrames * 4);
    Begin();
    // A second setup must replace the first rather than open another input stream.
    Begin();
    EXPECT_EQ(Sim->OpenInputStreams(), 1);
    EXPECT_EQ(cap::Service05(), 1);
    EXPECT_EQ(cap::Service05(), 1) << "also when not capturing";
    // Service03 closes the input stream. Called again with nothing set up, it still returns 1.
    EXPECT_EQ(cap::Service03(), 1);
    EXPECT_EQ(Sim->OpenInputStreams(), 0);
    EXPECT_EQ(cap::Service03(), 1) << "nothing set up";
    // The simulated device fails its next open, so setup returns 0.
    Sim->FailNextOpen("no input");
    EXPECT_EQ(cap::Service02(0, 2, CaptureRate, 16, Bytes), 0);
}

TEST_F(Recorder, NotificationFlagsAreTakenOnce) {
    Feed(HalfFrames * 4);
    Begin();
    // After two halves the second-half and end flags are set, and once taken, all four read zero.
    Halves(2);
    int32_t stopped = 0, second = 0, first = 0, end = 0;
    cap::Service08(&stopped, &second, &first, &end);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(end, 1);
    cap::Service08(&stopped, &second, &first, &end);
    EXPECT_EQ(second + end + first + stopped, 0);
    std::vector<int16_t> copy(4);
    // Copies 8 bytes from the buffer's start, which are the first two stereo frames, so copy[0] is
    // the first left sample fed.
    EXPECT_EQ(cap::Service06(copy.data(), 8, 0), 1);
    EXPECT_EQ(copy[0], Signal[0]);
    // A byte count one past the buffer's 35280 bytes is refused.
    EXPECT_EQ(cap::Service06(copy.data(), Bytes + 1, 0), 0);
}

// The library itself: its exports are there and it records on the process's device.
TEST(CaptureLibrary, ExportsRunACaptureAndShutItDown) {
    DynLib lib;
    ASSERT_TRUE(lib.LoadProgramLibrary("KorvantaService3")) << lib.Error();
    // The eighteen exports the library must have, the mixer ones Service21 to Service24 among
    // them.
    for (const char* name : {"Service01", "Service02", "Service03", "Service04", "Service05", "Service06",
                             "Service07", "Service08", "Service09", "Service09a", "Service10", "Service10a",
                             "Service11", "Service12", "Service21", "Service22", "Service23", "Service24"})
        EXPECT_NE(lib.Symbol(name), nullptr) << name;
    auto s02 = lib.Fn<int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t)>("Service02");
    auto s04 = lib.Fn<int32_t (*)()>("Service04");
    auto s03 = lib.Fn<int32_t (*)()>("Service03");
    auto s01 = lib.Fn<int32_t (*)(int32_t*, int32_t*, int32_t*, int32_t*)>("Service01");
    ASSERT_EQ(s02(0, 2, CaptureRate, 16, Bytes), 1);
    ASSERT_EQ(s04(), 1);
    int32_t state = 0, c = 0, a = 0, w = 0;
    EXPECT_EQ(s01(&state, &c, &a, &w), 1);
    // Right after starting, the state reads 1: capturing, not recording. After Service03,
    // Service01 refuses as it does before any setup.
    EXPECT_EQ(state, 1);
    EXPECT_EQ(s03(), 1);
    EXPECT_EQ(s01(&state, &c, &a, &w), 0);
}

// ALSA's null device opens, delivers at the clock's pace and stops cleanly.
TEST(CaptureAlsa, RecordsFromTheNullDevice) {
    SetDefaultAudioDevice(std::make_unique<AlsaAudioDevice>("null", "null"));
    const std::string folder = zvtest::FreshFolder("alsanull");
    const std::string l = folder + "/l.raw", r = folder + "/r.raw";
    // 6400 bytes, divided by 4 bytes a frame and split into two halves, give 800 frames a half.
    ASSERT_EQ(cap::Service02(0, 2, 8000, 16, 2 * 800 * 4), 1);   // halves of 0.1 s
    ASSERT_EQ(cap::Service04(), 1);
    ASSERT_EQ(cap::Service09(l.c_str(), r.c_str()), 1);
    Status s;
    zvtest::WaitUntil([&] {
        s.Result = cap::Service01(&s.State, &s.Captured, &s.WhileArmed, &s.Written);
        return s.Written >= 3;
    });
    EXPECT_GE(s.Written, 3);
    ASSERT_EQ(cap::Service10(), 1);
    // Read again after the stop, so Written counts every half that reached the file.
    s.Result = cap::Service01(&s.State, &s.Captured, &s.WhileArmed, &s.Written);
    const std::vector<int16_t> left = ReadSamples(l);
    EXPECT_EQ(left.size(), static_cast<size_t>(s.Written) * 800);
    // Each written half adds 800 left samples, and the null device yields only zeros.
    EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](int16_t v) { return v == 0; }));
    EXPECT_EQ(cap::Service03(), 1);
    SetDefaultAudioDevice(nullptr);
}

// The recording-mixer exports over a simulated mixer.
class RecordingMixer : public ::testing::Test {
protected:
    void SetUp() override {
        Path = zvtest::FreshFolder("recmixer") + "/card.txt";
        // Each line gives kind, range, level, mute (0, 1 or - for none) and name. Mic is at 30000
        // of 0..65535 and sounding, Line In is at 50 of 0..100 with no mute, and source 1 chooses
        // Line In.
        std::ofstream(Path) << "playback 0 65535 40000 0 Master\n"
                               "capture 0 65535 30000 0 Mic\n"
                               "capture 0 100 50 - Line In\n"
                               "source 1\n";
        // The "sim:" prefix points the recorder's mixer exports at this file. TearDown removes the
        // variable again.
        setenv("ZENTAVO_MIXER", ("sim:" + Path).c_str(), 1);
    }
    void TearDown() override { unsetenv("ZENTAVO_MIXER"); }
    SimulatedMixerState Card() const {
        std::ifstream f(Path);
        std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        SimulatedMixerState s;
        EXPECT_TRUE(ParseSimulatedMixer(text, s));
        return s;
    }
    // Takes n names laid end to end, each ending in a NUL inside buf.
    static std::vector<std::string> Names(const std::vector<char>& buf, int32_t n) {
        std::vector<std::string> out;
        for (size_t at = 0; static_cast<int32_t>(out.size()) < n; ++at) {
            std::string s;
            while (buf[at]) s += buf[at++];
            out.push_back(s);
        }
        return out;
    }
    std::string Path;
};

TEST_F(RecordingMixer, SourcesListAndChoosing) {
    int32_t count = 0, selected = 0;
    std::vector<char> names(3200, 'x');
    ASSERT_EQ(cap::Service21(&count, &selected, 0, names.data()), 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(Names(names, 2), (std::vector<std::string>{"Mic", "Line In"}));
    EXPECT_EQ(cap::Service22(0), 1);
    EXPECT_EQ(Card().Source, 0);
    EXPECT_EQ(cap::Service22(7), 0);
}

TEST_F(RecordingMixer, ControlsListVolumesAndMutesAndSetThem) {
    int32_t count = 0;
    std::vector<int32_t> values(50, -1), ids(50, -1), kinds(50, -1);
    std::vector<char> names(3300, 'x');
    // One entry per control: Mic's volume, Mic's mute, then Line In's volume. Line In has no mute
    // and so no entry.
    ASSERT_EQ(cap::Service23(&count, values.data(), ids.data(), kinds.data(), names.data()), 1);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::vector<int32_t>(ids.begin(), ids.begin() + 3), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(std::vector<int32_t>(kinds.begin(), kinds.begin() + 3), (std::vector<int32_t>{1, 2, 0}));
    // Levels are scaled to 0..65535. Mic stays at 30000, its mute reads 0, and Line In's 50 of
    // 0..100 becomes 32768 (from 32767.5).
    EXPECT_EQ(std::vector<int32_t>(values.begin(), values.begin() + 3), (std::vector<int32_t>{30000, 0, 32768}));
    EXPECT_EQ(Names(names, 3), (std::vector<std::string>{"Mic", "Mic", "Line In"}));
    // Id 2, Mic's mute, is set to 1. Id 3, Line In's volume, is set to full scale, which is stored
    // as its own maximum of 100. Id 4 does not exist.
    EXPECT_EQ(cap::Service24(2, 1), 1);
    EXPECT_EQ(cap::Service24(3, 65535), 1);
    EXPECT_EQ(cap::Service24(4, 1), 0);
    const SimulatedMixerState card = Card();
    EXPECT_TRUE(card.Capture[0].Muted);
    EXPECT_EQ(card.Capture[1].Volume, 100);
}
