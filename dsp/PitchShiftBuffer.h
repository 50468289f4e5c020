#pragma once
// Pitch shift of one channel through the phase-vocoder library KorvantaService5,
// in blocks of 8192 samples, without changing its length.
#include "storage/BlockCarrBuffClass.h"
#include <cstdint>

namespace zv {

// Samples per library call and the frame size the routine asks for.
inline constexpr int32_t PitchShiftBlock = 8192;
inline constexpr int32_t PitchShiftFrame = 2048 / 4;

// The library's export: factor, rate, frame size, 8192 samples shifted in place.
using PitchShiftService = int32_t (*)(float, int32_t, int32_t, int16_t*);

// Service01 of KorvantaService5, loaded on first use from the program folder.
// Raises error 53 when the library is missing and 453 when it lacks the export.
PitchShiftService PitchShifterService();

void PitchShiftBuffer(BlockCarrBuffClass& InBuf, int32_t Bits, float Factor, int32_t Rate,
                      BlockCarrBuffClass& OutBuf, float Share);

} // namespace zv
