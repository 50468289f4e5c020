#pragma once
// The sample arithmetic of the edit commands, apart from their windows: the
// gain ramp of the volume family, the peak of a selection, the typed
// percentage entry, and the three mixing paste modes.
#include "dsp/ChannelStreams.h"
#include "dsp/SampleRuns.h"
#include <cstdint>
#include <memory>
#include <string>

namespace zv {

class BlockCarrBuffClass;

// Sample i (from 0) becomes (startGain + step * i) * x in double precision,
// rounded halves to even and clipped to the limits.
std::unique_ptr<ChannelStream> GainRampStream(double startGain, double step, SampleLimits limits);
// The volume ramp over n samples: start at the first, start + (end - start) * (n - 1) / n at the last.
std::unique_ptr<ChannelStream> GainRampStream(float startFactor, float endFactor, int32_t n, int32_t bits);

// The largest magnitude in the buffer (-32768 counts 32768), read in runs.
int32_t PeakOf(BlockCarrBuffClass& buf);

// A whole text as a number ("150", " 12.5 "), or a type-mismatch fault: the
// typed entries read their parts this strictly.
double StrictNumber(const std::string& text);

// A typed percentage entry: "150" or "120~10" (start~end; more parts are
// ignored), each part a number / 100 in single precision. False when a factor
// lies outside 0..20; a part that is no number raises.
bool ParsePercentEntry(const std::string& text, float& startFactor, float& endFactor);

// The mixing paste modes' value of clip sample c over document sample d at
// position i of m, limited to -fs..fs.
enum class PasteMix : int32_t { Mix = 4, Modulate = 5, CrossFade = 6 };
int16_t PasteMixValue(PasteMix mode, int32_t c, int32_t d, int64_t i, int64_t m, int32_t fs);
// Full scale of a depth: 127 or 32767.
int32_t FullScale(int32_t bits);
// Mixes the document part into the clip buffer's first m samples in place,
// m the shorter of the two; the bar moves every 100000 samples within share.
void PasteMixChannel(PasteMix mode, BlockCarrBuffClass& clip, BlockCarrBuffClass& doc, int32_t fs,
                     const ProgressSpan& bar);

} // namespace zv
