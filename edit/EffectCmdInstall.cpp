// The Transform, Effects, Generate and Format commands in the command table:
// their menu entries and tool buttons run them from now on.
#include "edit/EditCmdMod.h"
#include "mainwin/CommandNames.h"
#include "edit/EffectCmdMod.h"
#include "mainwin/ToolBtnTable.h"
#include <functional>
#include <string>
#include <vector>

namespace zv {

// Each entry holds a command id, an object name, an index (-1 for a single entry), a caption and
// the action to run. The bit and rate families are appended with their indexes before all entries
// are added at once.
void InstallEffectCommands(QObject* owner) {
    std::vector<MenuCommand> entries = {
        {cmd::TransformChannelMix, "ChannelMixMnu", -1, "Channel Mix", [] { ChannelMixCommand(); }},
        {cmd::TransformInterchange, "Interchange_Mnu", -1, "Interchange Left-Right", [] { InterchangeLeftRightCommand(); }},
        {cmd::TransformReverse, "Wave_Reverse_Mnu", -1, "Reverse", [] { ReverseCommand(); }},
        {cmd::TransformInvert, "Wave_Invert_Mnu", -1, "Invert", [] { InvertCommand(); }},
        {cmd::TransformMoveUpDown, "Wave_MoveUpDn_Mnu", -1, "Move Up/Down", [] { MoveUpDownCommand(); }},
        {cmd::TransformForwardBack, "Wave_MoveFoBk_Mnu", -1, "Move Forward/Back", [] { MoveForwardBackCommand(); }},
        {cmd::EditOverlap, "Edit_Lap_Mnu", -1, "Lap (Overlap / Transition)", [] { EditLapCommand(); }},
        {cmd::EffectsStrechShrink, "Stretch_Mnu", -1, "Stretch", [] { StretchShrinkCommand(); }},
        {cmd::PitchShift_Mnu, "PitchShift_Mnu", -1, "Pitch Shift", [] { PitchShiftCommand(); }},
        {cmd::TimeStretch_Mnu, "TimeStretch_Mnu", -1, "Time Stretch", [] { TimeStretchCommand(); }},
        {cmd::EffectsDeleteSilence, "DeleteSilence_Mnu", -1, "Delete Silence", [] { DeleteSilenceCommand(); }},
        {cmd::EffectsModulate, "Modulate_Mnu", -1, "Modulate", [] { ModulateCommand(); }},
        {cmd::GenerateSineWave, "Generate_Sine_Mnu", -1, "Sine Wave", [] { GenerateSineCommand(); }},
        {cmd::GenerateNoise, "Generate_Noise_Mnu", -1, "Noise", [] { GenerateNoiseCommand(); }},
        {cmd::GenerateInsertSilence, "Generate_InstSilen_Mnu", -1, "Insert Silence", [] { InsertSilenceCommand(); }},
        {cmd::Format_Channel_Mono_Menu, "Format_Channel_Mono_Menu", -1, "Mono", [] { FormatMonoCommand(); }},
        {cmd::Format_Channel_Stereo_Menu, "Format_Channel_Stereo_Menu", -1, "Stereo", [] { FormatStereoCommand(); }},
    };
    const char* bits[2] = {"8 Bit", "16 Bit"};
    for (int16_t i = 0; i <= 1; ++i)
        entries.push_back({CommandOf(cmd::Format_Bit_Menu, i), cmd::Format_Bit_Menu, i, bits[i], [i] { FormatBitsCommand(i); }});
    // Indexes 0 to 8 follow the order of StandardRates; 9 is Custom Hz and 10 is Other Hz.
    const char* rates[11] = {"11025 Hz", "22050 Hz", "44100 Hz", "8000 Hz",   "12000 Hz", "16000 Hz",
                             "24000 Hz", "32000 Hz", "48000 Hz", "Custom Hz", "Other Hz"};
    for (int16_t i = 0; i <= 10; ++i)
        entries.push_back({CommandOf(cmd::Format_FrQ_Menu, i), cmd::Format_FrQ_Menu, i, rates[i],
                           [i] { FormatSamplingRateCommand(i); }});
    // Custom Hz is second from last only because Other Hz is appended after it. Adding entries
    // after the rate loop would hide the wrong one.
    entries[entries.size() - 2].Visible = false;   // Custom Hz shows only for a file of its own rate
    AddMenuCommands(owner, entries);
    // Called after installing, so the new entries carry the shown file's marks from the start.
    FormatMenuUpdate();   // the channel entries and the rate ticks of the file shown
}

} // namespace zv
