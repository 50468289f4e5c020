#pragma once
// The Transform, Effects, Generate and File > Format commands that change the
// audio of the current file: channel mix and interchange, invert, reverse and
// the moves, lap, stretch, pitch shift and time stretch, delete silence, the
// generators, insert silence and the format changes. Each runs through the
// edit command frame (edit/core/EditFrame.h); their typed entries are kept in
// LastEntries (edit/EditCmdMod.h). InstallEffectCommands puts them into the
// command table, which brings their menu entries and tool buttons to life.
#include <QObject>
#include <cstdint>

namespace zv {

void ChannelMixCommand();
void InterchangeLeftRightCommand();
void InvertCommand();
void ReverseCommand();
void MoveUpDownCommand();
void MoveForwardBackCommand();
void EditLapCommand();

void StretchShrinkCommand();
void PitchShiftCommand();
void TimeStretchCommand();
void DeleteSilenceCommand();
void GenerateSineCommand();
void GenerateNoiseCommand();
void ModulateCommand();
void InsertSilenceCommand();

// 0 8 bits, 1 16 bits.
void FormatBitsCommand(int16_t Index);
void FormatMonoCommand();
void FormatStereoCommand();
// 0..8 the standard rates, 9 the file's own rate, 10 a typed one.
void FormatSamplingRateCommand(int16_t Index);

void InstallEffectCommands(QObject* owner);

} // namespace zv
