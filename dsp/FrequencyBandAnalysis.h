#pragma once
// Band levels of a short block of samples for the band display: the band
// layout and moving-average cascade of the band filters, measured instead of
// rebuilt.
#include "dsp/DspCommon.h"
#include <cstdint>
#include <vector>

namespace zv {

// The edges last computed; recomputed only when another band count is asked.
extern LongList BandEdgeCache;

// Samples[1..N] (element 0 ignored); Levels[b] for b = 1..BandCount receives the
// mean absolute level of band b (added to what it held, as the display passes
// zeros).
void FrequencyBandAnalysis(const std::vector<int16_t>& Samples, int32_t BandCount, int32_t Rate, int32_t Bits,
                           std::vector<int32_t>& Levels);

} // namespace zv
