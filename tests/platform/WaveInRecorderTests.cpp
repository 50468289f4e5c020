// The waveIn queue over the simulated device and ALSA's null device: headers
// filled in queue order with the device's frames in the queue's format, done
// flags and callbacks, the position counter, Stop and Reset.
#include "platform/audio/AlsaAudioDevice.h"
#include "platform/audio/SimulatedAudioDevice.h"
#include "platform/audio/WaveInRecorder.h"
#include "tests/support/TestSupport.h"
#include <gtest/gtest.h>
#include <array>

using namespace zv;

namespace {

struct Headers {
    std::array<WaveHeader, 3> H;
    std::array<std::vector<uint8_t>, 3> Data;
    std::vector<WaveHeader*> Done;   // in the order the callbacks came
    std::mutex M;
    Headers(int32_t bytes) {
        for (size_t i = 0; i < H.size(); ++i) {
            Data[i].assign(static_cast<size_t>(bytes), 0xEE);
            H[i].Data = Data[i].data();
            H[i].BufferLength = bytes;
        }
    }
    WaveDoneCallback Callback() {
        return [this](WaveHeader& h) {
            std::lock_guard<std::mutex> lk(M);
            Done.push_back(&h);
        };
    }
    size_t DoneCount() {
        std::lock_guard<std::mutex> lk(M);
        return Done.size();
    }
};

// Left i + 1, right -(i + 1) times 256, so 8 bits keep both.
std::vector<int16_t> Steps(int frames) {
    std::vector<int16_t> s;
    for (int i = 0; i < frames; ++i)
        s.insert(s.end(), {static_cast<int16_t>((i % 100 + 1) * 256), static_cast<int16_t>(-(i % 100 + 1) * 256)});
    return s;
}

} // namespace

TEST(WaveInQueue, FillsTheHeadersInOrderInTheQueuesFormat) {
    struct Case {
        int16_t Channels, Bits;
    };
    for (const Case c : {Case{2, 16}, Case{1, 16}, Case{1, 8}, Case{2, 8}}) {
        SCOPED_TRACE(std::to_string(c.Channels) + " channels, " + std::to_string(c.Bits) + " bits");
        SimulatedAudioDevice dev(48000, 480);
        dev.SetCaptureInput(Steps(1000));
        const PcmFormat fmt{c.Channels, 12000, c.Bits};
        const int32_t frames = 300, bytes = frames * fmt.BlockAlign();
        Headers h(bytes);
        std::string why;
        auto q = OpenWaveIn(dev, fmt, h.Callback(), &why);
        ASSERT_TRUE(q) << why;
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(q->AddBuffer(h.H[static_cast<size_t>(i)]));
        EXPECT_FALSE(q->AddBuffer(h.H[0])) << "a queued header cannot be queued twice";
        ASSERT_TRUE(q->Start());
        dev.Advance(2 * frames * 4);   // two headers' worth at a quarter of the device rate
        ASSERT_EQ(h.DoneCount(), 2u);
        EXPECT_EQ(h.Done[0], &h.H[0]);
        EXPECT_EQ(h.Done[1], &h.H[1]);
        EXPECT_TRUE(h.H[1].Done.load());
        EXPECT_FALSE(h.H[2].Done.load());
        EXPECT_EQ(h.H[1].BytesRecorded, bytes);
        EXPECT_EQ(q->PositionSamples(), 2 * frames);
        // Frame 300 + k of the input is frame k of the second header.
        for (int k : {0, 1, 299}) {
            const int i = frames + k;
            const int left = (i % 100 + 1) * 256, right = -left;
            const uint8_t* p = h.Data[1].data() + k * fmt.BlockAlign();
            for (int ch = 0; ch < c.Channels; ++ch) {
                const int want = ch == 0 ? left : right;
                if (c.Bits == 8) EXPECT_EQ(p[ch], want / 256 + 128);
                else EXPECT_EQ(static_cast<int16_t>(p[2 * ch] | p[2 * ch + 1] << 8), want);
            }
        }
        // Stop returns the header being filled with what it holds; Reset the rest.
        dev.Advance(100 * 4);
        ASSERT_TRUE(q->Stop());
        ASSERT_EQ(h.DoneCount(), 3u);
        EXPECT_EQ(h.H[2].BytesRecorded, 100 * fmt.BlockAlign());
        ASSERT_TRUE(q->AddBuffer(h.H[0]));
        ASSERT_TRUE(q->Reset());
        EXPECT_EQ(h.DoneCount(), 4u);
        EXPECT_EQ(h.H[0].BytesRecorded, 0);
        EXPECT_EQ(q->PositionSamples(), 0);
        EXPECT_EQ(dev.OpenInputStreams(), 0);
    }
}

TEST(WaveInQueue, FramesWithoutAQueuedHeaderWaitForTheNextAndBadFormatsRefused) {
    SimulatedAudioDevice dev(48000, 480);
    dev.SetCaptureInput(Steps(1000));
    const PcmFormat fmt{2, 48000, 16};
    Headers h(400 * 4);
    auto q = OpenWaveIn(dev, fmt, h.Callback(), nullptr);
    ASSERT_TRUE(q);
    ASSERT_TRUE(q->AddBuffer(h.H[0]));
    ASSERT_TRUE(q->Start());
    dev.Advance(500);   // 400 fill the header, 100 find none: the owner is late
    ASSERT_TRUE(q->AddBuffer(h.H[1]));
    dev.Advance(300);
    ASSERT_EQ(h.DoneCount(), 2u);
    // The second header goes on with input frame 400: nothing was lost.
    for (int k : {0, 99, 100, 399}) {
        const uint8_t* p = h.Data[1].data() + 4 * k;
        EXPECT_EQ(static_cast<int16_t>(p[0] | p[1] << 8), ((400 + k) % 100 + 1) * 256) << k;
    }
    EXPECT_EQ(q->PositionSamples(), 800);
    std::string why;
    EXPECT_FALSE(OpenWaveIn(dev, PcmFormat{3, 48000, 16}, {}, &why));
    EXPECT_FALSE(why.empty());
}

// ALSA's null device records silence at the clock's pace and stops cleanly.
TEST(WaveInQueueAlsa, RecordsFromTheNullDevice) {
    AlsaAudioDevice dev("null", "null");
    Headers h(800 * 2);   // 0.1 s of 8000 Hz mono
    std::string why;
    auto q = OpenWaveIn(dev, PcmFormat{1, 8000, 16}, h.Callback(), &why);
    if (!q) GTEST_SKIP() << "ALSA cannot open null for capture: " << why;
    ASSERT_TRUE(q->AddBuffer(h.H[0]));
    ASSERT_TRUE(q->AddBuffer(h.H[1]));
    ASSERT_TRUE(q->Start());
    zvtest::WaitUntil([&] { return h.DoneCount() >= 2; });
    ASSERT_TRUE(q->Reset());
    ASSERT_GE(h.DoneCount(), 2u);
    EXPECT_EQ(h.Done[0], &h.H[0]);
    EXPECT_EQ(h.H[0].BytesRecorded, 1600);
    EXPECT_TRUE(std::all_of(h.Data[0].begin(), h.Data[0].end(), [](uint8_t b) { return b == 0; }));
}
