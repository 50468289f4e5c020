#pragma once
// The equalizer, filter, echo, reverb and dynamics commands of the Effects
// and Volume menus. Each asks its values in its window (dsp/ui/effects,
// dsp/ui/eqliz), runs its routine over the chosen channels of the confirmed
// selection inside the edit command frame and writes the result back as one
// undo step; InstallFilterCommands puts them into the command table.
#include "dsp/EchoBuffer.h"
#include <QObject>
#include <cstdint>

namespace zv {

void EchoCommand();
void ReverbCommand();
void DynamicCompressCommand();
// 0 Equalizer, 1 Band Pass/Stop Filter.
void EqualizeCommand(int16_t Mode);
// 0 Choose Pure Noise, 1 Apply Noise Filter.
void NoiseFilterCommand(int16_t Mode);

// The samples one channel of the echo command writes back at most: the
// selection's length plus the longest delay an echo can draw.
int64_t EchoOutputLength(const EchoParamsType& params, int32_t rate, int32_t length);
// The noise routines' block size for the sample-size menu's choice (1..3).
int32_t NoiseBlockSize(int32_t sampleSize);

void InstallFilterCommands(QObject* owner);

} // namespace zv
