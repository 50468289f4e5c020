/*
 * Holds the global play state of the one loaded wave and fills the two halves of the play ring
 * from the wave's block buffers. ComputeRingSizes must run before FillPlayHalf, which raises a
 * subscript error when the staging buffer is smaller than the sizes need. Each fill advances
 * ReadPos and records where the wave ends (StopHalf, StopMark, EndDelayMs) for the engine's stop
 * timer. The position helpers convert between ReadPos or BufferBase and the forward-numbered
 * PlayPosition for either direction.
 */
#include "playserver/PlayDllMod.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include <algorithm>
#include <cmath>

namespace zv {

int32_t WaveLength = 0;
int32_t PlayBits = 16;
int32_t PlayChannels = 1;
int32_t PlayRate = 0;
std::unique_ptr<BlockCarrBuffClass> WaveBuffL;
std::unique_ptr<BlockCarrBuffClass> WaveBuffR;

int32_t Direction = 1;
int64_t ReadPos = 1;
int32_t BufferBase = 0;
int32_t PlayPosition = 0;
float ForwardTempo = 1.0f;
float ReverseTempo = 1.0f;
int32_t PlayFrequency = 0;
int32_t RunningState = 0;
bool LoopFlag = false;
int32_t ServerMemorySize = 0;
std::string ServerTempDir;

int32_t HalfSamples = 0;
int32_t RingFrames = 0;
int32_t HalfValues = 0;
int32_t HalfBytes = 0;
int32_t RingBytes = 0;
std::vector<int16_t> StagingBuffer;

int32_t FillFrames = 0;
int32_t FillBytes = 0;
int32_t EndDelayMs = 0;
bool EndReached = false;
int32_t StopHalf = 0;
int32_t StopMark = 0;

namespace {
// Staging for one channel's chunk, reused from fill to fill.
std::vector<int16_t> ChunkL, ChunkR;
// The single-precision 0.1 that the 100 ms marks are counted with.
const double MarkSeconds = static_cast<double>(0.1f);
} // namespace

void PlayStateReset() {
    WaveLength = 0;
    PlayBits = 16;
    PlayChannels = 1;
    PlayRate = 0;
    WaveBuffL = std::make_unique<BlockCarrBuffClass>();
    WaveBuffR = std::make_unique<BlockCarrBuffClass>();
    Direction = 1;
    ReadPos = 1;
    BufferBase = 0;
    PlayPosition = 0;
    ForwardTempo = ReverseTempo = 1.0f;
    PlayFrequency = 0;
    RunningState = 0;
    LoopFlag = false;
    HalfSamples = RingFrames = HalfValues = HalfBytes = RingBytes = 0;
    StagingBuffer.assign(1, 0);
    FillFrames = FillBytes = EndDelayMs = 0;
    EndReached = false;
    StopHalf = StopMark = 0;
}

void ComputeRingSizes() {
    // The rate and channel count were checked when the wave was loaded, so a
    // ring of 4 s halves stays far inside 32 bits.
    int32_t ch = PlayChannels == 2 ? 2 : 1;
    // A PlayRate of 0 counts as 1. At 44100 Hz stereo: HalfSamples 176400, RingFrames 352800,
    // HalfValues 352800, HalfBytes 705600, RingBytes 1411200.
    HalfSamples = std::max<int32_t>(PlayRate, 1) * 4;
    RingFrames = 2 * HalfSamples;
    HalfValues = ch * HalfSamples;
    HalfBytes = 2 * HalfValues;
    RingBytes = 2 * HalfBytes;
    StagingBuffer.assign(static_cast<size_t>(2) * HalfValues + 1, 0);
}

bool FillPlayHalf(int32_t HalfNo) {
    if (StagingBuffer.size() < static_cast<size_t>(2) * HalfValues + 1 || HalfValues <= 0)
        RaiseVbError(vbErrSubscript);
    const int32_t Base = HalfNo == 2 ? HalfValues : 0;
    // The half is cleared first, so a short fill or an early return leaves silence after the
    // frames written.
    std::fill_n(StagingBuffer.begin() + Base + 1, HalfValues, int16_t{0});
    if (Direction != 1 && Direction != -1) return false;

    // The last frame this half would take. With WaveLength 10, ReadPos 1 and HalfSamples 4, need
    // is 4 and the half is full; when need equals WaveLength, the wave ends exactly at the half's
    // end (StopMark -1).
    const int64_t need = ReadPos + HalfSamples - 1;
    if (WaveLength >= need) {
        FillFrames = HalfSamples;
        EndDelayMs = 0;
        if (WaveLength == need) {
            StopHalf = HalfNo;
            StopMark = -1;
        } else {
            StopHalf = 0;
            StopMark = 0;
        }
    } else {
        // With WaveLength 10, ReadPos 9 and HalfSamples 4, need is 12, so rest is 2 frames.
        int64_t rest = int64_t(WaveLength) - ReadPos + 1;
        FillFrames = static_cast<int32_t>(std::clamp<int64_t>(rest, INT32_MIN, INT32_MAX));
        if (FillFrames > 0) {
            // For 4000 frames at 8000 Hz this is 501 ms. StopMark is then floor(0.501 /
            // MarkSeconds) + 1 = 6.
            EndDelayMs = CLng(static_cast<double>(FillFrames) * 1000.0 / PlayRate + 1.0);
            StopHalf = HalfNo;
            StopMark = static_cast<int32_t>(std::floor(EndDelayMs / 1000.0 / MarkSeconds)) + 1;
        }
    }
    // ReadPos is already past the end, so nothing is read.
    if (FillFrames <= 0) {
        FillFrames = 0;
        EndDelayMs = 1;
        StopHalf = 0;
        StopMark = 0;
        FillBytes = 0;
        return false;
    }

    const int32_t n = FillFrames;
    // Reverse reads the mirrored block. With WaveLength 10, ReadPos 1 and n 4, fromPos is 7,
    // covering frames 7..10; the copy below hands them over from 10 down.
    const int64_t fromPos = Direction == 1 ? ReadPos : int64_t(WaveLength) - ReadPos - n + 2;
    const bool stereo = PlayChannels == 2;
    // Parts of the range no block covers read as silence.
    ChunkL.assign(static_cast<size_t>(n) + 1, 0);
    // ChunkL is indexed 1..n like the staging buffer, so element 0 stays unused.
    WaveBuffL->QuickBuffGet(static_cast<int32_t>(fromPos), ChunkL);
    if (stereo) {
        ChunkR.assign(static_cast<size_t>(n) + 1, 0);
        WaveBuffR->QuickBuffGet(static_cast<int32_t>(fromPos), ChunkR);
    }
    const bool eight = PlayBits == 8;
    // 8-bit values must lie in -128..127 and are scaled by 256 to 16 bits; anything outside raises
    // an overflow error.
    auto value = [eight](int16_t v) -> int16_t {
        if (!eight) return v;
        if (v < -128 || v > 127) RaiseVbError(vbErrOverflow);
        return static_cast<int16_t>(v * 256);
    };
    int16_t* out = StagingBuffer.data() + Base;
    // Stereo interleaves left at 2k-1 and right at 2k; mono writes value k.
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t src = Direction == 1 ? k : n - k + 1;
        if (stereo) {
            out[2 * k - 1] = value(ChunkL[src]);
            out[2 * k] = value(ChunkR[src]);
        } else {
            out[k] = value(ChunkL[src]);
        }
    }
    FillBytes = n * (stereo ? 4 : 2);
    ReadPos += n;
    return true;
}

void PlayFromStartState() {
    ReadPos = 1;
    EndDelayMs = 0;
    BufferBase = 0;
    StopHalf = 0;
    StopMark = 0;
}

int32_t ComputePlayFrequency() {
    // The check !(hz >= 100) also turns a NaN into 100 Hz. CLng then rounds halves to even.
    double tempo = Direction == -1 ? static_cast<double>(ReverseTempo) : static_cast<double>(ForwardTempo);
    // A factor stored while another rate (or none) was loaded is held to the
    // device's range here as well.
    double hz = static_cast<double>(PlayRate) * tempo;
    if (!(hz >= 100.0)) hz = 100.0;
    if (hz > 100000.0) hz = 100000.0;
    PlayFrequency = CLng(hz);
    return PlayFrequency;
}

void PositionFromPlayed(int64_t played) {
    // Reverse maps back to forward numbering: with WaveLength 10, BufferBase 0 and 3 frames
    // played, the position is 8.
    int64_t pos = Direction == -1 ? int64_t(WaveLength) - (int64_t(BufferBase) + played) + 1
                                  : int64_t(BufferBase) + played;
    PlayPosition = static_cast<int32_t>(std::clamp<int64_t>(pos, INT32_MIN, INT32_MAX));
}

void ReadPosFromPosition(int32_t direction) {
    // The inverse of PositionFromPlayed, clamped to 1..WaveLength. An empty wave still gives
    // ReadPos 1.
    int64_t r = direction == 1 ? int64_t(PlayPosition) : int64_t(WaveLength) - PlayPosition + 1;
    if (r > WaveLength) r = WaveLength;
    if (r < 1) r = 1;
    ReadPos = r;
    BufferBase = static_cast<int32_t>(r - 1);
}

std::string PlayingLoopText(int32_t loopCount) { return "Playing Loop" + Str(loopCount); }

float LimitTempo(float factor) {
    // With no rate there is nothing to check the factor against, so it is kept unchanged.
    if (PlayRate == 0) return factor;
    double f = factor;
    // A factor too low for the rate becomes the one giving exactly 100 Hz. At 8000 Hz, 0.01 (80
    // Hz) becomes 0.0125.
    if (!(f * PlayRate >= 100.0)) return static_cast<float>(100.0 / PlayRate);
    if (f * PlayRate > 100000.0) return static_cast<float>(100000.0 / PlayRate);
    return factor;
}

} // namespace zv
