#pragma once
// Echoes of one channel: delayed copies of the input, each louder or quieter
// than the one before by a fixed ratio, their spacing optionally varied at
// random and, in hi-fi mode, each filtered once more than the one before.
#include "dsp/DspCommon.h"
#include <cstdint>
#include <memory>
#include <vector>

namespace zv {

class BlockCarrBuffClass;
class IRandom;
class SampleSource;
class SampleSink;
struct ProgressSpan;
struct SampleLimits;

// The echo effect's values, in the order of the setting Effects/Echo.
struct EchoParamsType {
    float FirstDelay = 0.08f;     // seconds from the sound to the first echo
    float NextDelay = 0.06f;      // seconds from one echo to the next
    int32_t Repeats = 5;          // number of echoes
    int32_t VolumePercent = 80;   // level of each echo relative to the one before
    int32_t DelayVariation = 10;  // random variation of each spacing, % of NextDelay
    int32_t HiFiPercent = 100;    // 100 unfiltered; below duller, above brighter
};
extern EchoParamsType EchoParams;

// Result: a new buffer holding the echoes alone, longer than the source by the
// largest delay. Raises Overflow (6) with a message when that length would not
// fit 32 bits.
void EchoBuffer(BlockCarrBuffClass& source, int32_t rate, int32_t bits, const EchoParamsType& params,
                std::unique_ptr<BlockCarrBuffClass>& result, float share);
// Both channels at once; share is the whole call's part of the bar.
void EchoBuffer(BlockCarrBuffClass& left, BlockCarrBuffClass& right, int32_t rate, int32_t bits,
                const EchoParamsType& params, std::unique_ptr<BlockCarrBuffClass>& resultLeft,
                std::unique_ptr<BlockCarrBuffClass>& resultRight, float share);

// The unprocessed audio under the echoes, as the Echo command and the echo
// window's preview add it: echo(i) becomes dry(i) + echo(i), clipped to the
// limits of the bits, for i up to the dry audio's length (an echo shorter
// than that is first lengthened with silence); beyond it the echo stays
// alone. One or two channels (echo[c] with dry[c]).
void EchoAddDry(BlockCarrBuffClass* const* echo, BlockCarrBuffClass* const* dry, int count, int32_t bits);

// Delays in samples and gains of echoes 1..Repeats (element 0 unused).
struct EchoTable {
    std::vector<int32_t> Delay;
    std::vector<float> Gain;
    int32_t MaxDelay = 0;
    int32_t Count() const { return static_cast<int32_t>(Delay.size()) - 1; }
};
// Draws two random numbers for every echo after the first.
EchoTable EchoTableMake(const EchoParamsType& params, int32_t rate, IRandom& rnd);

// The four band levels of hi-fi mode, lowest band first.
LongList EchoBandLevels(int32_t hiFiPercent);

// acc[j] = clip(round(gain * s[j] + acc[j])) for j < n: one echo added.
void EchoAddRun(int16_t* acc, const int16_t* s, int32_t n, float gain, SampleLimits lim);

// All echoes of src mixed into dst positions 1..outLength in one pass; each
// position takes the echoes in order, clipped after each.
void EchoMixRun(SampleSource& src, SampleSink& dst, int32_t outLength, const EchoTable& table, int32_t bits,
                const ProgressSpan& prog);

} // namespace zv
