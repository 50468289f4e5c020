/*
 * Tests the play module's ring filling on its shared global play state, with no device or engine.
 * Each test loads a wave into the left and right block buffers, sets the length, channels, rate
 * and bits, sizes the ring with ComputeRingSizes and sets ReadPos to 1, in that order, before any
 * FillPlayHalf call. The tests then read each half of StagingBuffer along with the stop, end-delay
 * and fill counters that the fill leaves behind. Tests that load again first reset the play state
 * and the block store.
 */
#include "playserver/PlayDllMod.h"
#include "platform/VbError.h"
#include "storage/WoroFileBlockMod.h"
#include "tests/support/TestSupport.h"
#include <gtest/gtest.h>

using namespace zv;

namespace {

class PlayRingFill : public zvtest::AppFixture {
protected:
    // The block store and play state are globals, so they are reset here to keep one test's wave
    // and counters out of the next.
    void SetUp() override {
        AppFixture::SetUp();
        UseMainStorePolicy();
        BlockStoreReset();
        PlayStateReset();
    }
    void TearDown() override {
        PlayStateReset();
        WaveBuffL.reset();
        WaveBuffR.reset();
        AppFixture::TearDown();
    }
    static void Fill(BlockCarrBuffClass& b, const std::vector<int16_t>& v) {
        // An empty channel leaves its buffer unsized, which is how a mono wave leaves the right
        // buffer alone.
        if (v.empty()) return;
        b.ReDimSize(static_cast<int32_t>(v.size()));
        // WaveLR is indexed from 1, so value i of the vector goes to frame i + 1.
        for (size_t i = 0; i < v.size(); ++i) b.WaveLR(static_cast<int32_t>(i + 1), v[i]);
    }
    // Loads a wave as the server holds it; rate 1 gives halves of 4 frames.
    void Load(const std::vector<int16_t>& l, const std::vector<int16_t>& r, int32_t rate, int32_t bits = 16) {
        Fill(*WaveBuffL, l);
        Fill(*WaveBuffR, r);
        WaveLength = static_cast<int32_t>(l.size());
        PlayChannels = r.empty() ? 1 : 2;
        PlayRate = rate;
        PlayBits = bits;
        ComputeRingSizes();
        ReadPos = 1;
    }
    static std::vector<int16_t> Ramp(int n, int16_t from = 1) {
        std::vector<int16_t> v(n);
        for (int i = 0; i < n; ++i) v[i] = static_cast<int16_t>(from + i);
        return v;
    }
    std::vector<int16_t> Half(int h) const {
        // StagingBuffer is read from index 1, and half 2 starts HalfValues values after half 1.
        auto b = StagingBuffer.begin() + 1 + (h == 2 ? HalfValues : 0);
        return std::vector<int16_t>(b, b + HalfValues);
    }
};

} // namespace

TEST_F(PlayRingFill, ReversePlayRunsFromTheEndTowardsTheStartAndEndsInSilence) {
    Load(Ramp(10), {}, 1);
    ASSERT_EQ(HalfSamples, 4);
    Direction = -1;
    ASSERT_TRUE(FillPlayHalf(1));
    // Ten frames in halves of 4 play in reverse as 10..7, then 6..3, then 2, 1 and two frames of
    // silence.
    EXPECT_EQ(Half(1), (std::vector<int16_t>{10, 9, 8, 7}));
    EXPECT_EQ(StopHalf, 0);
    ASSERT_TRUE(FillPlayHalf(2));
    EXPECT_EQ(Half(2), (std::vector<int16_t>{6, 5, 4, 3}));
    ASSERT_TRUE(FillPlayHalf(1));
    EXPECT_EQ(Half(1), (std::vector<int16_t>{2, 1, 0, 0})) << "the rest of the last half is silence";
    // The fill that ends the wave counts only real frames: 2 mono frames at 16 bits make 4 bytes.
    EXPECT_EQ(FillFrames, 2);
    EXPECT_EQ(FillBytes, 4);
    EXPECT_EQ(StopHalf, 1);
    EXPECT_FALSE(FillPlayHalf(2));
    EXPECT_EQ(Half(2), (std::vector<int16_t>{0, 0, 0, 0}));
    EXPECT_EQ(EndDelayMs, 1);
    EXPECT_EQ(FillFrames, 0);
    EXPECT_EQ(StopMark, 0);
}

TEST_F(PlayRingFill, AWaveOfExactlyOneHalfEndsAtThatHalfsEnd) {
    Load(Ramp(4), {}, 1);
    ASSERT_TRUE(FillPlayHalf(1));
    EXPECT_EQ(Half(1), Ramp(4));
    EXPECT_EQ(StopHalf, 1);
    EXPECT_EQ(StopMark, -1);
    EXPECT_EQ(EndDelayMs, 0);
    EXPECT_FALSE(FillPlayHalf(2));
}

TEST_F(PlayRingFill, StereoReverseKeepsLeftBeforeRightInEachFrame) {
    Load({1, 2, 3}, {-1, -2, -3}, 1);
    Direction = -1;
    ASSERT_TRUE(FillPlayHalf(2));
    // Each of the 3 frames keeps left before right, and 3 frames × 2 channels × 2 bytes make 12
    // bytes.
    EXPECT_EQ(Half(2), (std::vector<int16_t>{3, -3, 2, -2, 1, -1, 0, 0}));
    EXPECT_EQ(Half(1), std::vector<int16_t>(8, 0)) << "the other half is not touched";
    EXPECT_EQ(FillBytes, 12);
}

TEST_F(PlayRingFill, EightBitValuesAreScaledAndOutOfRangeOnesRaise) {
    Load({-128, 0, 127, 5}, {}, 1, 8);
    ASSERT_TRUE(FillPlayHalf(1));
    // An 8-bit value is multiplied by 256: -128 gives -32768, 127 gives 32512 and 5 gives 1280.
    EXPECT_EQ(Half(1), (std::vector<int16_t>{-32768, 0, 32512, 1280}));
    PlayStateReset();
    BlockStoreReset();
    Load({1, 300}, {}, 1, 8);
    // 300 cannot be an 8-bit value, so the fill raises rather than scaling it.
    EXPECT_THROW(FillPlayHalf(1), VbError);
}

TEST_F(PlayRingFill, TheEndMarkCountsHundredMillisecondSteps) {
    struct Case {
        int32_t Frames, Rate, EndDelay, Mark;
    };
    // 0.5 s, one frame, and an exact multiple of 100 ms (one mark less).
    for (Case c : {Case{22050, 44100, 501, 6}, Case{1, 44100, 1, 1}, Case{399, 1000, 400, 4}, Case{7999, 8000, 1001, 11}}) {
        PlayStateReset();
        BlockStoreReset();
        WaveLength = c.Frames;
        PlayRate = c.Rate;
        PlayChannels = 1;
        ComputeRingSizes();
        ReadPos = 1;
        ASSERT_TRUE(FillPlayHalf(1)) << c.Frames;
        EXPECT_EQ(EndDelayMs, c.EndDelay) << c.Frames;
        EXPECT_EQ(StopMark, c.Mark) << c.Frames;
        EXPECT_EQ(StopHalf, 1);
    }
}

TEST_F(PlayRingFill, ReadsBeyondTheBlockListsAreSilence) {
    // The length handed over may be longer than the lists: the rest is silence.
    Load({7, 7}, {}, 1);
    // The lists hold only 2 frames, so frames 3 and 4 of the stated length come out as silence.
    WaveLength = 4;
    ASSERT_TRUE(FillPlayHalf(1));
    EXPECT_EQ(Half(1), (std::vector<int16_t>{7, 7, 0, 0}));
    // A read position past the wave's length gives nothing to fill, so the fill reports false.
    ReadPos = 50;
    EXPECT_FALSE(FillPlayHalf(2));
    EXPECT_EQ(EndDelayMs, 1);
}

// The longest wave a block list can describe: play that reaches its far end,
// either way, steps one past the last frame and stops there.
TEST_F(PlayRingFill, TheLastFrameOfTheLongestWaveEndsPlayInEitherDirection) {
    for (int32_t dir : {-1, 1}) {
        SCOPED_TRACE(dir);
        Load({5, 6, 7}, {}, 1);
        // ReadPos reaches INT32_MAX + 1 after the last frame, so it has to hold more than an
        // int32_t.
        WaveLength = INT32_MAX;
        Direction = dir;
        PlayPosition = dir == -1 ? 1 : INT32_MAX;
        ReadPosFromPosition(dir);
        EXPECT_EQ(ReadPos, INT32_MAX);
        ASSERT_TRUE(FillPlayHalf(1));
        EXPECT_EQ(FillFrames, 1);
        // Reverse play from position 1 reads frame 1, which holds 5. Forward play reads frame
        // INT32_MAX, which lies beyond the lists and is silence.
        EXPECT_EQ(Half(1), (std::vector<int16_t>{dir == -1 ? int16_t{5} : int16_t{0}, 0, 0, 0}));
        EXPECT_EQ(ReadPos, int64_t{INT32_MAX} + 1);
        EXPECT_FALSE(FillPlayHalf(2)) << "nothing is left after the last frame";
        EXPECT_EQ(FillFrames, 0);
    }
}

TEST_F(PlayRingFill, PositionsAndRestartsFollowTheDirection) {
    WaveLength = 100;
    BufferBase = 10;
    Direction = 1;
    PositionFromPlayed(5);
    EXPECT_EQ(PlayPosition, 15);
    Direction = -1;
    // In reverse the position counts from the far end: 100 − (10 + 5) + 1 = 86.
    PositionFromPlayed(5);
    EXPECT_EQ(PlayPosition, 86);
    // Restart positions are held inside the wave, whatever position was given.
    struct Case {
        int32_t Pos, Dir, Read;
    };
    // The position is held to 1..WaveLength before reverse mapping: 30 in reverse reads 71, 0
    // reads 1, 500 reads 100, and INT32_MIN in reverse becomes position 1 and reads 100.
    for (Case c : {Case{30, 1, 30}, Case{30, -1, 71}, Case{0, 1, 1}, Case{500, 1, 100}, Case{INT32_MIN, -1, 100},
                   Case{INT32_MAX, -1, 1}}) {
        PlayPosition = c.Pos;
        ReadPosFromPosition(c.Dir);
        EXPECT_EQ(ReadPos, c.Read) << c.Pos << " " << c.Dir;
        EXPECT_EQ(BufferBase, ReadPos - 1);
    }
}

TEST_F(PlayRingFill, TempoAndFrequencyStayWithinTheDevicesRange) {
    // With PlayRate 0 there is no rate to bound, so the tempo is kept as given.
    EXPECT_FLOAT_EQ(LimitTempo(0.001f), 0.001f) << "nothing loaded: stored unchanged";
    PlayRate = 44100;
    EXPECT_FLOAT_EQ(LimitTempo(0.001f), static_cast<float>(100.0 / 44100));
    EXPECT_FLOAT_EQ(LimitTempo(5.0f), static_cast<float>(100000.0 / 44100));
    EXPECT_FLOAT_EQ(LimitTempo(0.85f), 0.85f);
    // A NaN tempo falls to the lowest factor, 100 / 44100.
    EXPECT_FLOAT_EQ(LimitTempo(std::numeric_limits<float>::quiet_NaN()), static_cast<float>(100.0 / 44100));
    PlayRate = 22050;
    ForwardTempo = 2.0f;
    Direction = 1;
    EXPECT_EQ(ComputePlayFrequency(), 44100);
    // A factor kept for another rate is still held to the device's range.
    ReverseTempo = 10.0f;
    Direction = -1;
    // 22050 Hz × 10 would give 220500 Hz, which is held to the 100000 Hz ceiling.
    EXPECT_EQ(ComputePlayFrequency(), 100000);
    EXPECT_EQ(PlayingLoopText(1), "Playing Loop 1");
}
