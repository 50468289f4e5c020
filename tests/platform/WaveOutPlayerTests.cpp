// The waveOut queue on a simulated device whose clock the test moves.
#include "platform/audio/SimulatedAudioDevice.h"
#include "platform/audio/WaveOutPlayer.h"
#include "tests/support/TestSupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

using namespace zv;

namespace {

// Each test opens a queue on Dev and writes headers built by MakeBlock. It then moves the
// simulated clock and checks three things: the User tags and threads that Recorder logged under M,
// the queue's byte position, and the stereo samples Dev captured. A header points into its Block's
// Bytes, so each Block must outlive the queue's hold on it.
class WaveOutOnSim : public ::testing::Test {
protected:
    // Frames per clock step in PlayOut; Dev is also built with it as its period.
    static constexpr int32_t Period = 128;

    // Tests hold Blocks through unique_ptr, so a header's address and its Data pointer stay put
    // while the queue holds a reference to it, even as the vector of blocks grows.
    struct Block {
        std::vector<uint8_t> Bytes;
        WaveHeader H;
    };

    // The callback runs on the device thread, not the test thread, so it takes M before appending
    // the header's User tag and the calling thread's id.
    WaveDoneCallback Recorder() {
        return [this](WaveHeader& h) {
            std::lock_guard<std::mutex> lk(M);
            DoneOrder.push_back(h.User);
            DoneThreads.push_back(std::this_thread::get_id());
        };
    }
    // Returns a copy taken under M, so a comparison never reads DoneOrder while a callback appends
    // to it.
    std::vector<intptr_t> Done() {
        std::lock_guard<std::mutex> lk(M);
        return DoneOrder;
    }
    // The device thread opens its stream on its own; the clock waits for it.
    bool WaitStreams(int32_t n) {
        return zvtest::WaitUntil([&] { return Dev.OpenStreams() == n; });
    }
    // Moves the clock until the stream has gone (everything played, or paused and drained).
    void PlayOut() {
        // The cap of 100000 steps turns a stream that never closes into failed checks instead of a
        // hung test.
        for (int i = 0; i < 100000 && Dev.OpenStreams() != 0; ++i) Dev.Advance(Period);
    }
    // The header's length is in bytes. User is the tag that Recorder logs, which is how Done()
    // shows the order headers came back in.
    static std::unique_ptr<Block> MakeBlock(const std::vector<uint8_t>& bytes, intptr_t user) {
        auto b = std::make_unique<Block>();
        b->Bytes = bytes;
        b->H.Data = b->Bytes.data();
        b->H.BufferLength = static_cast<int32_t>(bytes.size());
        b->H.User = user;
        return b;
    }
    // Low byte first: -2 is 0xFFFE and becomes FE FF.
    static std::vector<uint8_t> Le16(const std::vector<int16_t>& v) {
        std::vector<uint8_t> out;
        for (int16_t s : v) {
            out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) & 0xFF));
            out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
        }
        return out;
    }
    // Values run from 2 to 30000 and are never zero, so NonZero removes only the silence the
    // device plays. For example, Ramp(3) is 2, 3, 4, and Ramp(500, 20000) is 20001 to 20500.
    static std::vector<int16_t> Ramp(int32_t n, int32_t from = 1) {
        std::vector<int16_t> v(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>((from + i) % 30000 + 1);
        return v;
    }
    // Captured sound is interleaved stereo, so the even indexes are the left channel.
    static std::vector<int16_t> Left(const std::vector<int16_t>& stereo) {
        std::vector<int16_t> out;
        for (size_t i = 0; i < stereo.size(); i += 2) out.push_back(stereo[i]);
        return out;
    }
    static std::vector<int16_t> NonZero(const std::vector<int16_t>& v) {
        std::vector<int16_t> out;
        std::copy_if(v.begin(), v.end(), std::back_inserter(out), [](int16_t s) { return s != 0; });
        return out;
    }

    // The device is shared by every case in a looped test, which is why cases clear its captured
    // sound first.
    SimulatedAudioDevice Dev{DeviceRateHz, Period};
    std::mutex M;
    std::vector<intptr_t> DoneOrder;
    std::vector<std::thread::id> DoneThreads;
};

TEST_F(WaveOutOnSim, HeadersPlayInOrderAndComeBackDoneOnTheDeviceThread) {
    struct Case {
        int16_t Channels, Bits;
        const char* What;
    };
    for (Case c : {Case{2, 16, "16-bit stereo"}, Case{1, 16, "16-bit mono"}, Case{1, 8, "8-bit mono"},
                   Case{2, 8, "8-bit stereo"}}) {
        SCOPED_TRACE(c.What);
        // Dev and the recorder's lists outlive each case, so the previous case's results are wiped
        // here.
        DoneOrder.clear();
        DoneThreads.clear();
        Dev.ClearCaptured();
        PcmFormat f{c.Channels, DeviceRateHz, c.Bits};
        auto q = OpenWaveOutQueue(Dev, f, Recorder());
        ASSERT_TRUE(q);
        // Three headers, one of a single frame, and what the device should play for them.
        std::vector<std::unique_ptr<Block>> blocks;
        std::vector<int16_t> want;
        int64_t bytes = 0;
        int32_t from = 1;
        // The single-frame header checks that a tiny buffer is neither skipped nor merged. `from`
        // carries the ramp on across headers, so order errors would show in the captured samples.
        for (int32_t frames : {1000, 1, 777}) {
            const std::vector<int16_t> values = Ramp(frames * c.Channels, from);
            from += frames * c.Channels;
            std::vector<uint8_t> raw;
            if (c.Bits == 16) {
                raw = Le16(values);
            } else {
                // The 8-bit bytes are v % 255 + 1, which falls in 1..255.
                for (int16_t v : values) raw.push_back(static_cast<uint8_t>(v % 255 + 1));
            }
            for (int32_t i = 0; i < frames; ++i) {
                // This gives the device sample expected for a frame and channel. Mono ignores ch,
                // so the same sample is expected on both outputs. 8-bit is unsigned around 128, so
                // byte 130 should play as 512. In stereo, frame 2 channel 1 is at k = 5.
                auto dev = [&](int ch) -> int16_t {
                    const size_t k = static_cast<size_t>(i) * c.Channels + (c.Channels == 2 ? ch : 0);
                    return c.Bits == 16 ? values[k] : static_cast<int16_t>((raw[k] - 128) * 256);
                };
                want.push_back(dev(0));
                want.push_back(dev(1));
            }
            bytes += static_cast<int64_t>(raw.size());
            blocks.push_back(MakeBlock(raw, static_cast<intptr_t>(blocks.size() + 1)));
        }
        // All three headers are queued before the clock moves, so none can have finished yet.
        for (auto& b : blocks) ASSERT_TRUE(q->Write(b->H));
        EXPECT_FALSE(blocks[0]->H.Done);
        ASSERT_TRUE(WaitStreams(1));
        PlayOut();
        EXPECT_EQ(Done(), (std::vector<intptr_t>{1, 2, 3}));
        for (auto& b : blocks) EXPECT_TRUE(b->H.Done);
        ASSERT_EQ(DoneThreads.size(), 3u);
        EXPECT_NE(DoneThreads[0], std::this_thread::get_id());
        // The position counts bytes in the queue's own format. For 16-bit stereo that is (1000 + 1
        // + 777) * 4 = 7112.
        EXPECT_EQ(q->PositionBytes(), bytes);
        const auto heard = Dev.Captured();
        // Trailing silence may follow, so only the prefix is compared.
        ASSERT_GE(heard.size(), want.size());
        EXPECT_TRUE(std::equal(want.begin(), want.end(), heard.begin()));
    }
}

TEST_F(WaveOutOnSim, PauseKeepsThePlaceAndRestartLosesNothing) {
    const auto src = Ramp(4800);
    auto b = MakeBlock(Le16(src), 7);
    auto q = OpenWaveOutQueue(Dev, PcmFormat{1, DeviceRateHz, 16}, Recorder());
    ASSERT_TRUE(q);
    ASSERT_TRUE(q->Write(b->H));
    ASSERT_TRUE(WaitStreams(1));
    // After 1000 frames the position is at least 2000 bytes. Pausing must keep it below the whole
    // block of 9600.
    Dev.Advance(1000);
    ASSERT_TRUE(q->Pause());
    PlayOut();   // what the device held still plays
    const int64_t at = q->PositionBytes();
    EXPECT_GE(at, 2000);
    EXPECT_LT(at, 2 * 4800);
    Dev.Advance(2000);
    EXPECT_EQ(q->PositionBytes(), at) << "a paused queue stands still";
    EXPECT_FALSE(b->H.Done);
    ASSERT_TRUE(q->Restart());
    ASSERT_TRUE(WaitStreams(1));
    PlayOut();
    EXPECT_EQ(q->PositionBytes(), 2 * 4800);
    EXPECT_EQ(Done(), std::vector<intptr_t>{7});
    // Both output channels carry the mono source, hence twice the count.
    EXPECT_EQ(NonZero(Dev.Captured()).size(), 2 * src.size());
    EXPECT_EQ(NonZero(Left(Dev.Captured())), src) << "every frame once, in order";
}

// Write and Restart return with the device holding what is queued, so the
// clock moved at once plays it: after a first header, after the queue ran dry
// and after a pause. (Engines on a clock the test moves depend on it.)
TEST_F(WaveOutOnSim, WhatIsQueuedPlaysAsSoonAsTheClockMoves) {
    auto q = OpenWaveOutQueue(Dev, PcmFormat{1, DeviceRateHz, 16}, Recorder());
    ASSERT_TRUE(q);
    auto a = MakeBlock(Le16(Ramp(1000)), 1), b = MakeBlock(Le16(Ramp(1000)), 2), c = MakeBlock(Le16(Ramp(4800)), 3);
    // The frames heard while the clock moves on by 'frames' and the device's two periods.
    auto heardAtOnce = [&](int64_t frames) {
        Dev.ClearCaptured();
        // The extra two periods let the frames the device already holds reach the captured sound.
        Dev.Advance(frames + 2 * Period);
        return static_cast<int64_t>(NonZero(Left(Dev.Captured())).size());
    };
    ASSERT_TRUE(q->Write(a->H));
    EXPECT_EQ(heardAtOnce(1000), 1000) << "a first header";
    PlayOut();
    ASSERT_TRUE(q->Write(b->H));
    EXPECT_EQ(heardAtOnce(1000), 1000) << "a header after the queue ran dry";
    PlayOut();
    ASSERT_TRUE(q->Write(c->H));
    Dev.Advance(1000);
    ASSERT_TRUE(q->Pause());
    PlayOut();
    // The position covers a, b and part of c, in bytes of 16-bit mono. At 6000 bytes, 3000 frames
    // are done and 6800 - 3000 = 3800 remain.
    const int64_t left = 1000 + 1000 + 4800 - q->PositionBytes() / 2;   // the position counts from the open
    ASSERT_GT(left, 0);
    ASSERT_TRUE(q->Restart());
    EXPECT_EQ(heardAtOnce(left), left) << "a restart after a pause";
    EXPECT_EQ(Done(), (std::vector<intptr_t>{1, 2, 3}));
}

TEST_F(WaveOutOnSim, ResetReturnsEveryHeaderAndCountsFromZeroAgain) {
    auto a = MakeBlock(Le16(Ramp(4800)), 1), b = MakeBlock(Le16(Ramp(4800)), 2);
    auto q = OpenWaveOutQueue(Dev, PcmFormat{1, DeviceRateHz, 16}, Recorder());
    ASSERT_TRUE(q);
    ASSERT_TRUE(q->Write(a->H));
    ASSERT_TRUE(q->Write(b->H));
    // Queuing a header again while it is still queued is refused.
    EXPECT_FALSE(q->Write(a->H)) << "a header still queued is refused";
    ASSERT_TRUE(WaitStreams(1));
    Dev.Advance(1000);
    EXPECT_GT(q->PositionBytes(), 0);
    // Reset hands back every queued header in order, zeroes the position and closes the stream.
    ASSERT_TRUE(q->Reset());
    EXPECT_EQ(Done(), (std::vector<intptr_t>{1, 2}));
    EXPECT_TRUE(a->H.Done && b->H.Done);
    EXPECT_EQ(q->PositionBytes(), 0);
    EXPECT_EQ(Dev.OpenStreams(), 0);

    // A reset also ends a pause; the next header plays from its first frame.
    ASSERT_TRUE(q->Pause());
    ASSERT_TRUE(q->Reset());
    // These values start at 20001 and none repeats, so replaying old data or starting mid-block
    // would break the equal prefix check. 1000 bytes is 500 frames, which shows counting
    // restarted.
    const auto src = Ramp(500, 20000);
    auto c = MakeBlock(Le16(src), 3);
    Dev.ClearCaptured();
    ASSERT_TRUE(q->Write(c->H));
    ASSERT_TRUE(WaitStreams(1));
    PlayOut();
    EXPECT_EQ(q->PositionBytes(), 1000);
    const auto heard = Left(Dev.Captured());
    ASSERT_GE(heard.size(), src.size());
    EXPECT_TRUE(std::equal(src.begin(), src.end(), heard.begin()));
}

TEST_F(WaveOutOnSim, AnotherRateIsConvertedToTheDeviceRate) {
    struct Case {
        int32_t Rate;
        int32_t Frames;
    };
    // Each case's frame count is a tenth of its rate, so every case is 0.1 s of sound.
    for (Case c : {Case{24000, 2400}, Case{96000, 9600}, Case{8000, 800}}) {
        SCOPED_TRACE(c.Rate);
        DoneOrder.clear();
        Dev.ClearCaptured();
        auto b = MakeBlock(Le16(std::vector<int16_t>(static_cast<size_t>(c.Frames), 9000)), 1);
        auto q = OpenWaveOutQueue(Dev, PcmFormat{1, c.Rate, 16}, Recorder());
        ASSERT_TRUE(q);
        ASSERT_TRUE(q->Write(b->H));
        ASSERT_TRUE(WaitStreams(1));
        PlayOut();
        EXPECT_EQ(q->PositionBytes(), 2 * c.Frames);
        EXPECT_EQ(Done(), std::vector<intptr_t>{1});
        // 0.1 s of sound at whatever rate it came in.
        const auto heard = NonZero(Left(Dev.Captured()));
        // Two frames of slack allow for conversion at the block's edges. A constant input must
        // come out unchanged wherever it is not silent.
        EXPECT_NEAR(static_cast<double>(heard.size()), DeviceRateHz / 10.0, 2.0);
        EXPECT_TRUE(std::all_of(heard.begin(), heard.end(), [](int16_t v) { return v == 9000; }));
    }
}

TEST_F(WaveOutOnSim, BadFormatsAndADeviceThatWillNotOpenAreRefused) {
    // Refused here: three channels, zero channels, 24 bits, and rates of 50 and 300000. Each
    // refusal must come with a message.
    for (PcmFormat f : {PcmFormat{3, DeviceRateHz, 16}, PcmFormat{0, DeviceRateHz, 16}, PcmFormat{2, DeviceRateHz, 24},
                        PcmFormat{2, 50, 16}, PcmFormat{2, 300000, 16}}) {
        std::string err;
        EXPECT_FALSE(OpenWaveOut(Dev, f, {}, &err)) << f.Channels << " " << f.SamplesPerSec << " " << f.BitsPerSample;
        EXPECT_FALSE(err.empty());
    }
    // Only the next open fails, with the given text as its error; the open after it succeeds with
    // a default format.
    Dev.FailNextOpen("unplugged");
    std::string err;
    EXPECT_FALSE(OpenWaveOut(Dev, PcmFormat{}, {}, &err));
    EXPECT_EQ(err, "unplugged");
    auto q = OpenWaveOut(Dev, PcmFormat{}, {}, &err);
    ASSERT_TRUE(q);
    WaveHeader empty;
    EXPECT_FALSE(q->Write(empty)) << "a header without data";
}

// 48000 frames are far more than the 500 played, so the queue is still playing when it goes out of
// scope. Its destruction must return the header and close the stream.
TEST_F(WaveOutOnSim, ClosingWhilePlayingStopsTheThreadAndReturnsTheHeaders) {
    auto a = MakeBlock(Le16(Ramp(48000)), 1);
    {
        auto q = OpenWaveOutQueue(Dev, PcmFormat{1, DeviceRateHz, 16}, Recorder());
        ASSERT_TRUE(q);
        ASSERT_TRUE(q->Write(a->H));
        ASSERT_TRUE(WaitStreams(1));
        Dev.Advance(500);
    }
    EXPECT_TRUE(a->H.Done);
    EXPECT_EQ(Dev.OpenStreams(), 0);
}

} // namespace
