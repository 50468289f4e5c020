#pragma once
// The Edit, Volume and File > Change Size commands, the Undo entries and the
// Format menu's check marks. Each command acts on the current file through
// the edit command frame (edit/core/EditFrame.h); InstallEditCommands puts
// them into the command table, which brings their menu entries, tool buttons
// and pop-up entries to life.
#include <QObject>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zv {

// The last accepted entries of the typed-value commands, for this run only.
struct LastEntriesRecord {
    std::string VolumeText;     // Volume > Change .. > Enter %
    std::string MaximizeText;   // Volume > Simple Compress/Expand > Enter %
    // Transform, Effects, Generate and Format (edit/EffectCmdMod.h).
    std::string MoveUpDownText;
    int32_t MoveDistance = 0;           // samples
    double StretchPercent1 = 0, StretchPercent2 = 0;   // 0: offered as 150
    bool StretchUseTwo = false, StretchMoveAudio = false;
    std::string SineFreqText, SineFreqEndText;
    int32_t SineUseTwo = 0;
    std::string ModFreqText, ModFreqEndText;
    int32_t ModUseTwo = 0;
    int32_t SilenceLength = 0, RepeatInterval = 0, RepeatTimes = 0;
    bool RepeatOn = false;
    std::string OtherRateText;
    int32_t MultiPasteCount = 5;        // Multi-Paste Insert's count, offered again next time
};
extern LastEntriesRecord LastEntries;

void EditCopyCommand();
void EditCutCommand();
void EditDeleteCommand();
void EditTrimCommand();
void EditCopyToNewCommand();
void PasteNewFileCommand();
void CopyAnotherFileCommand();
// 1 Replace, 2 Insert, 3 Multi-Insert, 4 Mix, 5 Modulate, 6 Cross Fade.
void PasteCommand(int16_t Mode);
// 1 Undo, 2 Clear Undo Backup Data, 3 Undo On/Off.
void UndoCommand(int16_t Mode);
// 0 typed, 4 fade out, 5 fade in, 11..17 fixed percentages, 20/21 silence.
void VolumeChangeCommand(int16_t Mode);
// 0 typed, 3 maximize, 11..17 fixed percentages, 21 100%.
void MaximizeCompressCommand(int16_t Mode);
void ChangeSizeCommand();
// The Format submenu shows the current file's channels, bits and rate.
void FormatMenuUpdate();
// The rates of the Format submenu's entries 0 to 8.
inline constexpr int32_t StandardRates[9] = {11025, 22050, 44100, 8000, 12000, 16000, 24000, 32000, 48000};

// A path as the notice shows it: whole up to 37 characters, else its first 3,
// " .. " and its last 30.
std::string ShortPathText(const std::string& path);

void InstallEditCommands(QObject* owner);

} // namespace zv
