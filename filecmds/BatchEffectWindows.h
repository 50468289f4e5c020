#pragma once
// The stretch and equalizer batches ask their values once, in the windows of
// the single-file Stretch/Shrink and Equalize commands, prepared for a batch.
#include "dsp/DspCommon.h"
#include <cstdint>

namespace zv {


// The stretch window with "150" in both boxes and no "Move the following
// audio": the start and end percentages (the end one the start one unless
// "Use Two Values" is ticked), asked again after "Invalid Entry"; false after
// Cancel.
bool AskBatchStretch(double& P1, double& P2);

// The equalizer window in Mode (0 equalizer, 1 band pass) without its
// preview: the band levels chosen, Count 0 after Cancel.
LongList AskBatchEqualizer(int32_t Mode);

} // namespace zv
