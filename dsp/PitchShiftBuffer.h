#pragma once
// Pitch shift of one channel through the phase-vocoder library KorvantaService5,
// without changing its length. Each call has a stream of the library's own,
// started by the lead-in, so two channels shift at once.
#include "dsp/PitchShifterWorkers.h"
#include "storage/BlockCarrBuffClass.h"
#include <cstdint>

namespace zv {

// Samples per library block and the frame size the routine asks for.
inline constexpr int32_t PitchShiftBlock = 8192;
inline constexpr int32_t PitchShiftFrame = 2048 / 4;

// The library's block export: factor, rate, frame size, 8192 samples shifted
// in place through the one stream of the process.
using PitchShiftService = int32_t (*)(float, int32_t, int32_t, int16_t*);

// A stream of the caller's own: new (factor, rate, frame size; null when
// refused), run (samples shifted in place, any count; 1 done, 0 refused), free.
struct PitchShifterStreams {
    void* (*New)(float, int32_t, int32_t) = nullptr;
    int32_t (*Run)(void*, int16_t*, int32_t, const PitchShifterWorkers*) = nullptr;
    void (*Free)(void*) = nullptr;
};

// The exports of KorvantaService5, loaded on first use from the program
// folder. Raise error 53 when the library is missing and 453 when it lacks
// the export.
PitchShiftService PitchShifterService();
const PitchShifterStreams& PitchShifterStreamExports();

void PitchShiftBuffer(BlockCarrBuffClass& InBuf, int32_t Bits, float Factor, int32_t Rate,
                      BlockCarrBuffClass& OutBuf, float Share);
// Both channels at once; Share is the whole call's part of the bar.
void PitchShiftBuffer(BlockCarrBuffClass& InLeft, BlockCarrBuffClass& InRight, int32_t Bits, float Factor,
                      int32_t Rate, BlockCarrBuffClass& OutLeft, BlockCarrBuffClass& OutRight, float Share);

// Time stretch: each of 'count' channels (1 or 2) resampled by Percent (as
// ResampleBuffer) and that shifted by Factor (as PitchShiftBuffer), the
// resampler's output going to the shifter as it comes, never stored. The bar
// moves by ResampleShare over the input and ShiftShare over the shifted
// samples, both at once.
void TimeStretchBuffer(BlockCarrBuffClass* const* In, int count, int32_t Bits, double Percent, float Factor,
                       int32_t Rate, BlockCarrBuffClass* const* Out, float ResampleShare, float ShiftShare);

} // namespace zv
