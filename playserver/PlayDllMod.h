#pragma once
// The state of the one wave the playback server plays, shared by the server
// class and its engines, and the filler of the two-half play ring. The devices
// always play forwards; reverse play exists only here, in the order the filler
// hands the frames over.
#include "storage/BlockCarrBuffClass.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zv {

// Wave and format.
extern int32_t WaveLength;      // frames of the loaded wave; 0 = nothing loaded
extern int32_t PlayBits;        // 8 or 16
extern int32_t PlayChannels;    // 1 or 2
extern int32_t PlayRate;        // Hz; 0 before the first load
extern std::unique_ptr<BlockCarrBuffClass> WaveBuffL;   // never null after PlayStateReset
extern std::unique_ptr<BlockCarrBuffClass> WaveBuffR;   // empty for mono

// Play control.
extern int32_t Direction;       // 1 forward, -1 reverse
// Next frame to fetch, from 1 in the direction of play; one past the last
// frame once the wave is used up, which for a wave of 2^31 - 1 frames needs
// more than 32 bits.
extern int64_t ReadPos;
extern int32_t BufferBase;      // frames fetched before the device was last started
extern int32_t PlayPosition;    // frames, forward numbering
extern float ForwardTempo;
extern float ReverseTempo;
extern int32_t PlayFrequency;   // device rate of the current direction
extern int32_t RunningState;    // 0 stopped, 1 playing, 2 playing with loop on, 3 paused
extern bool LoopFlag;
extern int32_t ServerMemorySize;
extern std::string ServerTempDir;

// The ring, computed from the loaded format by every engine's CreateSoundBuffer.
extern int32_t HalfSamples;     // frames per half: 4 s at the wave's own rate
extern int32_t RingFrames;
extern int32_t HalfValues;      // 16-bit values per half
extern int32_t HalfBytes;
extern int32_t RingBytes;
// Values 1..HalfValues are half 1, HalfValues+1..2*HalfValues half 2; element 0
// unused. Stays in place while play runs.
extern std::vector<int16_t> StagingBuffer;
// The first value of half 1 or 2.
inline const int16_t* HalfStart(int32_t HalfNo) { return StagingBuffer.data() + (HalfNo == 2 ? HalfValues : 0) + 1; }

// Results of the last fill.
extern int32_t FillFrames;
extern int32_t FillBytes;
extern int32_t EndDelayMs;      // partial half: its length in ms plus 1; 0 full; 1 nothing left
extern bool EndReached;
extern int32_t StopHalf;        // half in which the wave ends: 1 or 2, 0 none
extern int32_t StopMark;        // 100 ms mark of StopHalf where it ends; -1 the half's end; 0 none

// Fresh state: nothing loaded, tempo 1, empty wave buffers.
void PlayStateReset();
// Sizes the ring and the staging buffer from PlayRate and PlayChannels.
void ComputeRingSizes();
// Fills half HalfNo (1 or 2) with the next frames in the direction of play and
// advances ReadPos; false when nothing was left. Reads of the block store that
// fail raise VbError.
bool FillPlayHalf(int32_t HalfNo);

// The start of every PlayMe: ReadPos 1, BufferBase 0, no end mark pending.
void PlayFromStartState();
// PlayRate times the tempo of the current direction, halves to even.
int32_t ComputePlayFrequency();
// PlayPosition from the frames played since the device was last started.
void PositionFromPlayed(int64_t played);
// ReadPos for a restart at PlayPosition in the given direction, clamped to the
// wave; BufferBase follows it.
void ReadPosFromPosition(int32_t direction);
// "Playing Loop" followed by the count with its leading blank.
std::string PlayingLoopText(int32_t loopCount);
// The factor kept so that factor x PlayRate stays within 100..100000 Hz.
float LimitTempo(float factor);

} // namespace zv
