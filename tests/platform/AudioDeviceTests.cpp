#include "platform/audio/AlsaAudioDevice.h"
#include "platform/audio/AudioDevice.h"
#include "platform/LittleEndian.h"
#include "platform/audio/CaptureBuffer.h"
#include "platform/audio/PlayBuffer.h"
#include "platform/audio/SimulatedAudioDevice.h"
#include "platform/audio/WaveQueue.h"
#include "tests/support/TestSupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

using namespace zv;

namespace {

constexpr int32_t Period = 128;

PcmFormat Fmt(int16_t channels, int16_t bits, int32_t rate = DeviceRateHz) {
    PcmFormat f;
    f.Channels = channels;
    f.BitsPerSample = bits;
    f.SamplesPerSec = rate;
    return f;
}

// Bytes of a ramp in the given format, and the stereo 16-bit frames the device
// should play for it.
struct Ramp {
    std::vector<uint8_t> Bytes;
    std::vector<int16_t> Expected;
};

Ramp MakeRamp(const PcmFormat& f, int32_t frames) {
    Ramp r;
    for (int32_t i = 0; i < frames; ++i) {
        int16_t ch[2];
        for (int c = 0; c < f.Channels; ++c) {
            if (f.BitsPerSample == 8) {
                const uint8_t b = static_cast<uint8_t>((i * 3 + c * 101 + 7) % 256);
                r.Bytes.push_back(b);
                ch[c] = static_cast<int16_t>((b - 128) * 256);
            } else {
                const int16_t v = static_cast<int16_t>(c == 0 ? i * 5 + 1 : -(i * 5 + 1));
                const auto u = static_cast<uint16_t>(v);
                r.Bytes.push_back(static_cast<uint8_t>(u & 0xFF));
                r.Bytes.push_back(static_cast<uint8_t>(u >> 8));
                ch[c] = v;
            }
        }
        r.Expected.push_back(ch[0]);
        r.Expected.push_back(f.Channels == 2 ? ch[1] : ch[0]);
    }
    return r;
}

// Records which notifications fired, with the device clock at the time.
struct NotifyLog {
    std::mutex M;
    std::condition_variable Cv;
    std::vector<std::pair<int32_t, int64_t>> Events;

    NotifyCallback Recorder(SimulatedAudioDevice* dev) {
        return [this, dev](int32_t index) {
            std::lock_guard<std::mutex> lk(M);
            Events.emplace_back(index, dev ? dev->Now() : 0);
            Cv.notify_all();
        };
    }
    std::vector<int32_t> Indexes() {
        std::lock_guard<std::mutex> lk(M);
        std::vector<int32_t> out;
        for (auto& e : Events) out.push_back(e.first);
        return out;
    }
    // Waits for a notification; the limit only keeps a broken device from
    // hanging the run.
    bool WaitFor(int32_t index) {
        std::unique_lock<std::mutex> lk(M);
        return Cv.wait_for(lk, std::chrono::seconds(120), [&] {
            for (auto& e : Events)
                if (e.first == index) return true;
            return false;
        });
    }
};

// Sets environment variables for one test and puts them back.
class EnvOverride {
public:
    void Set(const char* name, const char* value) {
        const char* old = getenv(name);
        Saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~EnvOverride() {
        for (auto it = Saved.rbegin(); it != Saved.rend(); ++it) {
            if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
            else unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> Saved;
};

class SimAudio : public ::testing::Test {
protected:
    SimulatedAudioDevice Dev{DeviceRateHz, Period};

    std::unique_ptr<PlayBuffer> Make(const PcmFormat& f, int32_t bytes) {
        std::string err;
        auto b = PlayBuffer::Create(Dev, f, bytes, &err);
        EXPECT_TRUE(b) << err;
        return b;
    }
    std::unique_ptr<PlayBuffer> MakeWithRamp(const PcmFormat& f, int32_t frames, Ramp& ramp) {
        ramp = MakeRamp(f, frames);
        auto b = Make(f, frames * f.BlockAlign());
        if (b) {
            EXPECT_TRUE(b->Write(0, ramp.Bytes.data(), static_cast<int32_t>(ramp.Bytes.size())));
        }
        return b;
    }
    // Advances until the buffer stops; returns the clock frames it took.
    int64_t PlayToStop(PlayBuffer& b, int32_t step, int64_t limit) {
        const int64_t t0 = Dev.Now();
        while (b.IsPlaying() && Dev.Now() - t0 < limit) Dev.Advance(step);
        return Dev.Now() - t0;
    }
    int32_t PlayCursor(PlayBuffer& b) {
        int32_t p = -1, w = -1;
        b.GetCurrentPosition(&p, &w);
        return p;
    }
};

TEST_F(SimAudio, PlayOnceAtTheDeviceRateGivesExactlyTheSamplesAndStops) {
    struct Case { int16_t channels, bits; } cases[] = {{2, 16}, {1, 16}, {2, 8}, {1, 8}};
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.bits << " bits");
        Dev.ClearCaptured();
        const int32_t frames = 1000;
        Ramp ramp;
        auto b = MakeWithRamp(Fmt(c.channels, c.bits), frames, ramp);
        ASSERT_TRUE(b);
        ASSERT_TRUE(b->Play(false));
        EXPECT_TRUE(b->IsPlaying());
        Dev.Advance(frames + 3 * Period);
        EXPECT_FALSE(b->IsPlaying());
        EXPECT_EQ(Dev.OpenStreams(), 0);
        auto got = Dev.Captured();
        ASSERT_EQ(got.size(), 2u * (frames + 3 * Period));
        EXPECT_TRUE(std::equal(ramp.Expected.begin(), ramp.Expected.end(), got.begin()));
        EXPECT_TRUE(std::all_of(got.begin() + 2 * frames, got.end(), [](int16_t v) { return v == 0; }));
        EXPECT_EQ(PlayCursor(*b), 0);
    }
}

TEST_F(SimAudio, LoopingWrapsRoundTheRing) {
    const int32_t frames = 400;
    Ramp ramp;
    auto b = MakeWithRamp(Fmt(2, 16), frames, ramp);
    ASSERT_TRUE(b->Play(true));
    Dev.Advance(1000);
    EXPECT_TRUE(b->IsPlaying());
    auto got = Dev.Captured();
    ASSERT_EQ(got.size(), 2000u);
    for (int32_t i = 0; i < 1000; ++i) {
        ASSERT_EQ(got[2 * i], ramp.Expected[2 * (i % frames)]) << "frame " << i;
        ASSERT_EQ(got[2 * i + 1], ramp.Expected[2 * (i % frames) + 1]) << "frame " << i;
    }
    EXPECT_EQ(PlayCursor(*b), (1000 % frames) * 4);
    // Switching looping off lets the running pass finish and stop at the end.
    ASSERT_TRUE(b->Play(false));
    EXPECT_EQ(PlayToStop(*b, 1, 2000), frames - 1000 % frames);
}

TEST_F(SimAudio, CursorsAdvanceWithTheVirtualClockAndStopResumes) {
    const int32_t frames = 1000;
    Ramp ramp;
    auto b = MakeWithRamp(Fmt(2, 16), frames, ramp);
    int32_t p = -1, w = -1;
    b->GetCurrentPosition(&p, &w);
    EXPECT_EQ(p, 0);
    EXPECT_EQ(w, 0);
    ASSERT_TRUE(b->Play(true));
    int64_t played = 0;
    for (int32_t step : {1, 7, 128, 300, 999, 64}) {
        Dev.Advance(step);
        played += step;
        ASSERT_TRUE(b->GetCurrentPosition(&p, &w));
        EXPECT_EQ(p, (played % frames) * 4) << "after " << played;
        // The write cursor runs ahead by what the device holds, never more.
        const int32_t lead = ((w - p) % b->Bytes() + b->Bytes()) % b->Bytes();
        EXPECT_GT(lead, 0);
        EXPECT_LE(lead, 2 * Period * 4);
    }
    ASSERT_TRUE(b->Stop());
    b->GetCurrentPosition(&p, &w);
    EXPECT_EQ(p, (played % frames) * 4);
    EXPECT_EQ(w, p);
    // Resuming goes on with the next frame of the ring.
    Dev.ClearCaptured();
    ASSERT_TRUE(b->Play(true));
    Dev.Advance(10);
    auto got = Dev.Captured();
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(got[2 * i], ramp.Expected[2 * ((played + i) % frames)]);
    b->Stop();
}

TEST_F(SimAudio, NotificationsFireInOrderWhenThePlayCursorReachesThem) {
    const int32_t frames = 480, A = 4, B = frames * A, H = B / 2;
    NotifyLog log;   // outlives the buffer whose thread calls it
    Ramp ramp;
    auto b = MakeWithRamp(Fmt(2, 16), frames, ramp);
    // The layout of a streaming slot, plus an interval point.
    ASSERT_TRUE(b->SetNotificationPositions({0, H, H - A, B - A, NotifyOffsetStop, 100 * A}, log.Recorder(&Dev)));
    ASSERT_TRUE(b->Play(false));
    PlayToStop(*b, 1, 2 * frames);
    std::vector<std::pair<int32_t, int64_t>> expected = {
        {0, 1}, {5, 101}, {2, H / A}, {1, H / A + 1}, {3, frames}, {4, frames}};
    EXPECT_EQ(log.Events, expected);
    // Each flag is set once and cleared by reading it.
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_TRUE(b->TakeNotification(i)) << i;
        EXPECT_FALSE(b->TakeNotification(i)) << i;
    }
    EXPECT_FALSE(b->TakeNotification(6));

    // Looping: the positions fire again on every pass.
    log.Events.clear();
    ASSERT_TRUE(b->Play(true));
    Dev.Advance(2 * frames + 1);
    EXPECT_EQ(log.Indexes(), (std::vector<int32_t>{0, 5, 2, 1, 3, 0, 5, 2, 1, 3, 0}));
    b->Stop();
    EXPECT_EQ(log.Indexes().back(), 4);
}

TEST_F(SimAudio, NotificationPositionsAreCheckedAndFixedWhilePlaying) {
    auto b = Make(Fmt(2, 16), 4000);
    EXPECT_FALSE(b->SetNotificationPositions({4000}));
    EXPECT_FALSE(b->SetNotificationPositions({-2}));
    EXPECT_TRUE(b->SetNotificationPositions({0, 3999, NotifyOffsetStop}));
    ASSERT_TRUE(b->Play(true));
    EXPECT_FALSE(b->SetNotificationPositions({0}));
    b->Stop();
    EXPECT_TRUE(b->SetNotificationPositions({}));
}

TEST_F(SimAudio, StopFromACallbackStopsAtThatNotification) {
    const int32_t frames = 480, A = 4, H = frames * A / 2;
    NotifyLog log;   // outlives the buffer whose thread calls it
    Ramp ramp;
    auto b = MakeWithRamp(Fmt(2, 16), frames, ramp);
    PlayBuffer* raw = b.get();
    ASSERT_TRUE(b->SetNotificationPositions({H - A, NotifyOffsetStop}, [&](int32_t i) {
        log.Recorder(&Dev)(i);
        if (i == 0) raw->Stop();
    }));
    ASSERT_TRUE(b->Play(true));
    PlayToStop(*b, 1, 2 * frames);
    EXPECT_FALSE(b->IsPlaying());
    EXPECT_EQ(PlayCursor(*b), H - A);
    EXPECT_EQ(log.Indexes(), (std::vector<int32_t>{0, 1}));
    Dev.Advance(500);
    auto got = Dev.Captured();
    const size_t heard = 2 * static_cast<size_t>(H / A);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + heard, ramp.Expected.begin()));
    EXPECT_TRUE(std::all_of(got.begin() + heard, got.end(), [](int16_t v) { return v == 0; }));
    EXPECT_EQ(Dev.OpenStreams(), 0);

    // Resuming there does not fire that notification again until the next pass.
    ASSERT_TRUE(b->Play(true));
    Dev.Advance(1);
    EXPECT_EQ(log.Indexes(), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(PlayToStop(*b, 1, 2 * frames), frames);
    EXPECT_EQ(log.Indexes(), (std::vector<int32_t>{0, 1, 0, 1}));
    EXPECT_EQ(PlayCursor(*b), H - A);
}

TEST_F(SimAudio, StopMidwaySilencesTheOutputAndKeepsThePosition) {
    const int32_t frames = 1000;
    NotifyLog log;   // outlives the buffer whose thread calls it
    Ramp ramp;
    auto b = MakeWithRamp(Fmt(2, 16), frames, ramp);
    ASSERT_TRUE(b->SetNotificationPositions({NotifyOffsetStop}, log.Recorder(&Dev)));
    ASSERT_TRUE(b->Play(true));
    Dev.Advance(300);
    ASSERT_TRUE(b->Stop());
    EXPECT_FALSE(b->IsPlaying());
    EXPECT_EQ(Dev.OpenStreams(), 0);
    EXPECT_EQ(log.Indexes(), std::vector<int32_t>{0});
    EXPECT_EQ(PlayCursor(*b), 300 * 4);
    Dev.Advance(500);
    auto got = Dev.Captured();
    ASSERT_EQ(got.size(), 1600u);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 600, ramp.Expected.begin()));
    EXPECT_TRUE(std::all_of(got.begin() + 600, got.end(), [](int16_t v) { return v == 0; }));
    EXPECT_TRUE(b->Stop());   // stopping a stopped buffer is harmless
    EXPECT_EQ(log.Indexes().size(), 1u);
}

// A steady level played once at another frequency: the device consumes the ring
// at frequency / device rate source frames per frame, so play lasts
// frames x 48000 / frequency device frames. Tolerance: 1 % plus two clock steps.
TEST_F(SimAudio, FrequencyScalesTheConsumedRate) {
    struct Case { int32_t hz, frames; } cases[] = {
        {96000, 4800}, {24000, 4800}, {44100, 4800}, {100000, 4800}, {8000, 4800}, {1000, 480}, {100, 96}};
    for (auto c : cases) {
        SCOPED_TRACE(c.hz);
        const int32_t frames = c.frames;
        Dev.ClearCaptured();
        auto b = Make(Fmt(1, 16), frames * 2);
        std::vector<int16_t> level(frames, 8000);
        b->Write(0, level.data(), frames * 2);
        ASSERT_TRUE(b->SetFrequency(c.hz));
        ASSERT_TRUE(b->Play(false));
        const double expected = static_cast<double>(frames) * DeviceRateHz / c.hz;
        const int64_t took = PlayToStop(*b, 32, static_cast<int64_t>(2 * expected) + 1000);
        EXPECT_NEAR(static_cast<double>(took), expected, expected * 0.01 + 64);
        // The resampled level is there in the middle of the play.
        auto got = Dev.Captured();
        const size_t mid = static_cast<size_t>(expected / 2) * 2;
        ASSERT_LT(mid, got.size());
        EXPECT_NEAR(got[mid], 8000, 400);
        EXPECT_NEAR(got[mid + 1], 8000, 400);
    }
}

// A new frequency is heard once the frames the device already holds (two
// periods here) have played.
TEST_F(SimAudio, FrequencyChangeWhilePlayingChangesTheCursorSpeed) {
    const int32_t frames = 48000, held = 2 * Period;
    auto b = Make(Fmt(2, 16), frames * 4);
    ASSERT_TRUE(b->Play(true));
    Dev.Advance(4800);
    double expected = 4800;
    EXPECT_EQ(PlayCursor(*b), 4800 * 4);
    double rate = 1;
    for (int32_t hz : {96000, 24000, 0}) {
        SCOPED_TRACE(hz);
        b->SetFrequency(hz);
        const double next = (hz == 0 ? DeviceRateHz : hz) / static_cast<double>(DeviceRateHz);
        Dev.Advance(4800);
        expected += held * rate + (4800 - held) * next;
        rate = next;
        EXPECT_NEAR(PlayCursor(*b) / 4, expected, 2);
    }
    EXPECT_EQ(b->Frequency(), DeviceRateHz);   // 0: the format's own rate
    b->Stop();
}

// The resampler is handed only what its output needs: the ring is read no
// further ahead of the play cursor than the device's queue and the resampler's
// look-ahead, however long play runs and however the frequency changes. (It
// once took a little more than it played each period, so after minutes the
// read ran a whole half ahead and the ring played old audio.)
TEST_F(SimAudio, TheRingIsReadJustAheadOfThePlayCursorAtEveryFrequency) {
    // Source frames the device queue (two periods) and the look-ahead may hold.
    auto bound = [](int32_t hz) { return 2.0 * Period * hz / DeviceRateHz + 1024; };
    struct Case { int32_t Rate; std::vector<int32_t> Frequencies; } cases[] = {
        {8000, {8000, 4000, 16000}}, {11025, {11025}}, {22050, {11025, 44100}}, {44100, {44100, 100000, 22050}},
        {96000, {96000, 100000}}, {1000, {100, 1000, 2000}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Rate);
        Dev.SetCapture(false);
        const int32_t ringFrames = 8 * c.Rate;
        auto b = Make(Fmt(1, 16, c.Rate), ringFrames * 2);
        ASSERT_TRUE(b->Play(true));
        int64_t expected = 0;
        double worst = 0;
        for (int32_t hz : c.Frequencies) {
            b->SetFrequency(hz);
            for (int second = 0; second < 12; ++second) {
                Dev.Advance(DeviceRateHz);
                expected += hz;
                int32_t p = -1, w = -1;
                ASSERT_TRUE(b->GetCurrentPosition(&p, &w));
                const double lead = ((w - p) / 2 + ringFrames) % ringFrames;
                worst = std::max(worst, lead);
                ASSERT_LE(lead, bound(hz)) << hz << " Hz after " << second + 1 << " s";
                // The count goes on across the wraps and keeps the cursor's pace.
                EXPECT_EQ(b->PlayedFrames() % ringFrames, p / 2);
                ASSERT_NEAR(static_cast<double>(b->PlayedFrames()), static_cast<double>(expected),
                            2.0 * Period * 100000 / DeviceRateHz + 2);
            }
        }
        b->Stop();
        EXPECT_GT(worst, 0);
    }
    Dev.SetCapture(true);
}

TEST_F(SimAudio, FrequencyIsClampedTo100To100000) {
    auto b = Make(Fmt(2, 16, 22050), 4000);
    EXPECT_EQ(b->Frequency(), 22050);
    struct Case { int32_t in, out; } cases[] = {{50, 100},       {99, 100},         {100, 100},   {-5, 100},
                                               {100000, 100000}, {150000, 100000}, {44100, 44100}, {0, 22050}};
    for (auto c : cases) {
        EXPECT_TRUE(b->SetFrequency(c.in));
        EXPECT_EQ(b->Frequency(), c.out) << c.in;
    }
}

TEST_F(SimAudio, HalvesHoldWholeFramesAndBadFormatsAreRefused) {
    struct Case { PcmFormat f; int32_t bytes, size; } cases[] = {
        {Fmt(2, 16), 1002, 1000}, {Fmt(2, 16), 1000, 1000}, {Fmt(1, 8), 7, 6},  {Fmt(1, 16), 14, 12},
        {Fmt(2, 8), 4, 4},        {Fmt(2, 16), 5, 0},       {Fmt(1, 16), 3, 0}, {Fmt(2, 16), 0, 0},
        {Fmt(3, 16), 1200, 0},    {Fmt(2, 24), 1200, 0},    {Fmt(2, 16, 50), 1200, 0}, {Fmt(2, 16, 200001), 1200, 0},
        {Fmt(2, 16), MaxPlayBufferBytes + 1, 0}, {Fmt(1, 8), INT32_MAX, 0}};
    for (auto& c : cases) {
        std::string err;
        auto b = PlayBuffer::Create(Dev, c.f, c.bytes, &err);
        if (c.size == 0) {
            EXPECT_FALSE(b) << c.bytes;
            EXPECT_FALSE(err.empty());
        } else {
            ASSERT_TRUE(b) << err;
            EXPECT_EQ(b->Bytes(), c.size);
            EXPECT_EQ(b->HalfBytes() % c.f.BlockAlign(), 0);
        }
    }
}

TEST_F(SimAudio, LockGivesTwoRegionsAcrossTheEndAndUnlockPutsThemInPlace) {
    const int32_t frames = 300;
    Ramp ramp;
    auto b = MakeWithRamp(Fmt(2, 16), frames, ramp);
    LockedRegions r;
    ASSERT_TRUE(b->Lock(b->Bytes() - 8, 16, r));
    ASSERT_EQ(r.Bytes1, 8);
    ASSERT_EQ(r.Bytes2, 8);
    ASSERT_NE(r.Ptr2, nullptr);
    // The regions hold what the ring holds.
    EXPECT_EQ(std::memcmp(r.Ptr1, ramp.Bytes.data() + b->Bytes() - 8, 8), 0);
    EXPECT_EQ(std::memcmp(r.Ptr2, ramp.Bytes.data(), 8), 0);
    LockedRegions again;
    EXPECT_FALSE(b->Lock(0, 4, again)) << "one lock at a time";
    const int16_t mark[4] = {1111, -1111, 2222, -2222};
    std::memcpy(r.Ptr1, mark, 8);
    std::memcpy(r.Ptr2, mark, 8);
    ASSERT_TRUE(b->Unlock(r));
    EXPECT_FALSE(b->Unlock(r));

    for (auto bad : {std::pair{-1, 4}, {b->Bytes(), 4}, {0, 0}, {0, b->Bytes() + 1}, {4, -4}})
        EXPECT_FALSE(b->Lock(bad.first, bad.second, again)) << bad.first << " " << bad.second;
    EXPECT_FALSE(b->Write(0, mark, b->Bytes() + 1));

    ASSERT_TRUE(b->Play(false));
    Dev.Advance(frames + Period);
    auto got = Dev.Captured();
    EXPECT_TRUE(std::equal(mark, mark + 4, got.begin()));
    EXPECT_TRUE(std::equal(mark, mark + 4, got.begin() + 2 * (frames - 2)));
    EXPECT_TRUE(std::equal(got.begin() + 4, got.begin() + 2 * (frames - 2), ramp.Expected.begin() + 4));
}

TEST_F(SimAudio, PlayOnceFromAPositionPlaysToTheEnd) {
    const int32_t frames = 600;
    NotifyLog log;
    Ramp ramp;
    auto b = MakeWithRamp(Fmt(2, 16), frames, ramp);
    ASSERT_TRUE(b->SetNotificationPositions({NotifyOffsetStop}, log.Recorder(&Dev)));
    EXPECT_FALSE(b->SetCurrentPosition(b->Bytes()));
    ASSERT_TRUE(b->SetCurrentPosition(b->HalfBytes() + 3));   // inside a frame: its start
    ASSERT_TRUE(b->Play(false));
    EXPECT_EQ(PlayToStop(*b, 1, 2 * frames), frames / 2);
    auto got = Dev.Captured();
    EXPECT_TRUE(std::equal(ramp.Expected.begin() + frames, ramp.Expected.end(), got.begin()));

    // Repositioning a playing buffer goes on from the new place.
    Dev.ClearCaptured();
    ASSERT_TRUE(b->Play(true));
    Dev.Advance(50);
    ASSERT_TRUE(b->SetCurrentPosition(400 * 4));
    EXPECT_TRUE(b->IsPlaying());
    Dev.Advance(10);
    got = Dev.Captured();
    EXPECT_EQ(got[2 * 50], ramp.Expected[2 * 400]);
    EXPECT_EQ(log.Indexes().size(), 1u) << "moving is no stop";
    b->Stop();
    EXPECT_EQ(log.Indexes().size(), 2u);
}

TEST_F(SimAudio, TwoBuffersAreMixed) {
    Ramp r1, r2;
    auto a = MakeWithRamp(Fmt(2, 16), 500, r1);
    auto b = MakeWithRamp(Fmt(1, 8), 500, r2);
    ASSERT_TRUE(a->Play(false));
    ASSERT_TRUE(b->Play(false));
    Dev.Advance(600);
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_FALSE(b->IsPlaying());
    auto got = Dev.Captured();
    for (size_t i = 0; i < 1000; ++i)
        ASSERT_EQ(got[i], std::clamp(r1.Expected[i] + r2.Expected[i], -32768, 32767)) << i;
}

TEST_F(SimAudio, AFailedDeviceIsReportedAndADyingBufferStopsItsThread) {
    auto b = Make(Fmt(2, 16), 4000);
    Dev.FailNextOpen("no sound card");
    EXPECT_FALSE(b->Play(false));
    EXPECT_FALSE(b->IsPlaying());
    EXPECT_NE(b->LastError().find("no sound card"), std::string::npos);
    ASSERT_TRUE(b->Play(true));
    Dev.Advance(100);
    b.reset();   // joins the device thread and closes its stream
    EXPECT_EQ(Dev.OpenStreams(), 0);
    Dev.Advance(100);
}

TEST_F(SimAudio, ADeviceFailingWhilePlayingStopsTheBufferWithItsReason) {
    NotifyLog log;
    auto b = Make(Fmt(2, 16), 4000);
    ASSERT_TRUE(b->SetNotificationPositions({NotifyOffsetStop}, log.Recorder(&Dev)));
    ASSERT_TRUE(b->Play(true));
    Dev.Advance(100);
    Dev.FailOpenStreams("device unplugged");
    Dev.Advance(1);   // returns once the buffer has let its stream go
    EXPECT_FALSE(b->IsPlaying());
    EXPECT_EQ(Dev.OpenStreams(), 0);
    EXPECT_NE(b->LastError().find("device unplugged"), std::string::npos);
    EXPECT_EQ(log.Indexes(), std::vector<int32_t>{0});
    EXPECT_EQ(PlayCursor(*b), 100 * 4);
    // A new stream plays again from there.
    ASSERT_TRUE(b->Play(false));
    EXPECT_EQ(PlayToStop(*b, 1, 2000), 1000 - 100);
}

// The process device under ZENTAVO_AUDIO=sim runs its clock in real time, so a
// whole program plays to the end without a test driving it.
TEST(SimAudioRealTime, TheProcessDevicePlaysToTheEndByItself) {
    EnvOverride env;
    env.Set("ZENTAVO_AUDIO", "sim");
    SetDefaultAudioDevice(nullptr);
    AudioDevice& dev = DefaultAudioDevice();
    EXPECT_NE(dynamic_cast<SimulatedAudioDevice*>(&dev), nullptr);
    {
        NotifyLog log;
        auto b = PlayBuffer::Create(dev, Fmt(2, 16, 22050), 2205 * 4);
        ASSERT_TRUE(b);
        ASSERT_TRUE(b->SetNotificationPositions({0, NotifyOffsetStop}, log.Recorder(nullptr)));
        ASSERT_TRUE(b->Play(false));
        EXPECT_TRUE(log.WaitFor(1));
        EXPECT_EQ(log.Indexes(), (std::vector<int32_t>{0, 1}));
    }
    SetDefaultAudioDevice(nullptr);
}

// Owner stops, stops from a callback and ends of play meeting one another on a
// running clock: every run that starts fires the stop notification once.
TEST(SimAudioRealTime, PlayAndStopInQuickSuccessionStayConsistent) {
    SimulatedAudioDevice dev(DeviceRateHz, 64);
    dev.SetCapture(false);
    dev.SetRealTime(true);
    std::atomic<int> stops{0};
    {
        auto b = PlayBuffer::Create(dev, Fmt(2, 16), 96 * 4);
        ASSERT_TRUE(b);
        PlayBuffer* raw = b.get();
        ASSERT_TRUE(b->SetNotificationPositions({0, b->HalfBytes(), NotifyOffsetStop}, [&](int32_t i) {
            if (i == 2) ++stops;
            if (i == 1 && (stops.load() % 3) == 0) raw->Stop();
        }));
        int started = 0;
        for (int i = 0; i < 150; ++i) {
            if (b->Play(i % 2 == 0)) ++started;
            if (i % 3) std::this_thread::sleep_for(std::chrono::microseconds(500 * (i % 5)));
            EXPECT_TRUE(b->Stop());
            EXPECT_FALSE(b->IsPlaying());
        }
        EXPECT_EQ(started, 150);
        EXPECT_EQ(stops.load(), started);
    }
    EXPECT_EQ(dev.OpenStreams(), 0);
}

// The real ALSA path, through devices that need no sound card.
void PlayThroughAlsa(AudioDevice& dev, const PcmFormat& f, const Ramp& ramp, int32_t frames) {
    NotifyLog log;
    auto b = PlayBuffer::Create(dev, f, frames * f.BlockAlign());
    ASSERT_TRUE(b);
    ASSERT_TRUE(b->Write(0, ramp.Bytes.data(), static_cast<int32_t>(ramp.Bytes.size())));
    const int32_t H = b->HalfBytes();
    ASSERT_TRUE(b->SetNotificationPositions({0, H, b->Bytes() - f.BlockAlign(), NotifyOffsetStop},
                                            log.Recorder(nullptr)));
    if (!b->Play(false)) GTEST_SKIP() << "ALSA cannot open " << dev.Name() << ": " << b->LastError();
    ASSERT_TRUE(log.WaitFor(3)) << "play never ended";
    EXPECT_EQ(log.Indexes(), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_FALSE(b->IsPlaying());
    int32_t p = -1, w = -1;
    b->GetCurrentPosition(&p, &w);
    EXPECT_EQ(p, 0);
}

// The process device chosen from the environment: ALSA on ZENTAVO_PCM_OUT.
TEST(AlsaAudio, NullDevicePlaysAShortBufferToTheEnd) {
    EnvOverride env;
    env.Set("ZENTAVO_AUDIO", nullptr);
    env.Set("ZENTAVO_PCM_OUT", "null");
    SetDefaultAudioDevice(nullptr);
    AudioDevice& dev = DefaultAudioDevice();
    EXPECT_EQ(dev.Name(), "null");
    const PcmFormat f = Fmt(1, 16, 44100);
    const int32_t frames = 44100 / 5;
    PlayThroughAlsa(dev, f, MakeRamp(f, frames), frames);
    SetDefaultAudioDevice(nullptr);
}

TEST(AlsaAudio, FileDeviceReceivesExactlyTheSamples) {
    const std::string path = zvtest::FreshFolder("alsafile") + "/out.raw";
    const PcmFormat f = Fmt(2, 16, DeviceRateHz);
    const int32_t frames = 4800;
    const Ramp ramp = MakeRamp(f, frames);
    {
        AlsaAudioDevice dev("file:FILE=" + path + ",FORMAT=raw");
        PlayThroughAlsa(dev, f, ramp, frames);
    }
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string raw = zvtest::ReadBytes(path);
    ASSERT_GE(raw.size(), ramp.Expected.size() * 2);
    std::vector<int16_t> got(raw.size() / 2);
    std::memcpy(got.data(), raw.data(), got.size() * 2);
    EXPECT_TRUE(std::equal(ramp.Expected.begin(), ramp.Expected.end(), got.begin()));
    EXPECT_TRUE(std::all_of(got.begin() + static_cast<std::ptrdiff_t>(ramp.Expected.size()), got.end(),
                            [](int16_t v) { return v == 0; }));
}

TEST(AlsaAudio, AnUnknownDeviceRefusesToPlayAndSaysWhy) {
    AlsaAudioDevice dev("zv_no_such_pcm");
    auto b = PlayBuffer::Create(dev, Fmt(2, 16), 4000);
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->Play(false));
    EXPECT_FALSE(b->IsPlaying());
    EXPECT_NE(b->LastError().find("zv_no_such_pcm"), std::string::npos) << b->LastError();
}

// ---- capture ------------------------------------------------------------------------

// A mono capture at 24000 Hz: each half holds whole frames, offset 0 is reached
// as capture starts and at each wrap, the middle after the first half, and the
// ring holds what the input delivered in order.
TEST_F(SimAudio, CaptureBufferFiresAtItsOffsetsAndHoldsTheInput) {
    std::vector<int16_t> in;
    for (int i = 0; i < 2000; ++i) in.insert(in.end(), {static_cast<int16_t>(i + 1), static_cast<int16_t>(-i - 1)});
    Dev.SetCaptureInput(in);
    std::string err;
    auto b = CreateCaptureBuffer(Dev, Fmt(1, 16, 24000), 1001, &err);
    ASSERT_TRUE(b) << err;
    EXPECT_EQ(b->Bytes(), 1000);   // 250 frames a half
    std::vector<int32_t> fired;
    ASSERT_TRUE(b->SetNotificationPositions({NotifyOffsetStop, 0, 500}, [&](int32_t i) { fired.push_back(i); }));
    ASSERT_TRUE(b->Start(true));
    Dev.Advance(500);   // 250 frames at half the device rate
    EXPECT_EQ(fired, (std::vector<int32_t>{1, 2}));
    Dev.Advance(500);
    EXPECT_EQ(fired, (std::vector<int32_t>{1, 2, 1}));
    LockedRegions r;
    ASSERT_TRUE(b->Lock(998, 4, r));
    ASSERT_EQ(r.Bytes1, 2);
    EXPECT_EQ(GetSampleLe16(r.Ptr1), 500);   // the last frame of the second half
    EXPECT_EQ(GetSampleLe16(r.Ptr2), 1);     // the first of the ring
    EXPECT_TRUE(b->Unlock(r));
    EXPECT_TRUE(b->Stop());
    EXPECT_EQ(fired.back(), 0);
    EXPECT_EQ(Dev.OpenInputStreams(), 0);
    EXPECT_FALSE(CreateCaptureBuffer(Dev, Fmt(2, 8, 24000), 1000));
    EXPECT_FALSE(CreateCaptureBuffer(Dev, Fmt(2, 16, 24000), 7));
}

// Path options run to the next path option, colons and all; the input file
// loops, as a live source never runs out.
TEST(SimAudioOptions, CapturePathsHoldColonsAndTheInputLoops) {
    const std::string folder = zvtest::FreshFolder("simopts");
    const std::string out = folder + "/a:b.raw", wav = folder + "/c:d.wav";
    // A 2-frame stereo WAVE: 44-byte header and 8 data bytes.
    std::string w = "RIFF";
    auto le = [](uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    w += le(36 + 8, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(2, 2) + le(8000, 4) + le(32000, 4) + le(4, 2) +
         le(16, 2) + "data" + le(8, 4) + le(7, 2) + le(static_cast<uint16_t>(-7), 2) + le(9, 2) + le(9, 2);
    zvtest::WriteBytes(wav, w);
    SimulatedAudioDevice dev(DeviceRateHz, 480);
    ApplySimulatedAudioOptions(dev, "sim:speed=2:capture_in=" + wav + ":capture=" + out);
    auto in = dev.OpenInput(DeviceRateHz, nullptr);
    ASSERT_TRUE(in);
    std::thread reader([&] {
        std::vector<int16_t> got(10);
        int32_t n = 0;
        while (n < 5) {
            if (in->WaitData(1) <= 0) continue;
            n += in->Read(got.data() + 2 * n, 5 - n);
        }
        EXPECT_EQ(got, (std::vector<int16_t>{7, -7, 9, 9, 7, -7, 9, 9, 7, -7}));
        in.reset();   // a stream left open would hold the clock
    });
    dev.Advance(5);
    reader.join();
    EXPECT_TRUE(std::filesystem::exists(out));
}

} // namespace
