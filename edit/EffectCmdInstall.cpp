// The Transform, Effects, Generate and Format commands in the command table:
// their menu entries and tool buttons run them from now on.
#include "edit/EditCmdMod.h"
#include "edit/EffectCmdMod.h"
#include <functional>
#include <string>
#include <vector>

namespace zv {

void InstallEffectCommands(QObject* owner) {
    std::vector<MenuEntry> entries = {
        {"Transform Channel Mix", "ChannelMixMnu", -1, "Channel Mix", [] { ChannelMixCommand(); }},
        {"Transform Interchange", "Interchange_Mnu", -1, "Interchange Left-Right", [] { InterchangeLeftRightCommand(); }},
        {"Transform Reverse", "Wave_Reverse_Mnu", -1, "Reverse", [] { ReverseCommand(); }},
        {"Transform Invert", "Wave_Invert_Mnu", -1, "Invert", [] { InvertCommand(); }},
        {"Transform Move Up Down", "Wave_MoveUpDn_Mnu", -1, "Move Up/Down", [] { MoveUpDownCommand(); }},
        {"Transform Forward Back", "Wave_MoveFoBk_Mnu", -1, "Move Forward/Back", [] { MoveForwardBackCommand(); }},
        {"Edit Overlap", "Edit_Lap_Mnu", -1, "Lap (Overlap / Transition)", [] { EditLapCommand(); }},
        {"Effects Strech Shrink", "Stretch_Mnu", -1, "Stretch", [] { StretchShrinkCommand(); }},
        {"PitchShift_Mnu", "PitchShift_Mnu", -1, "Pitch Shift", [] { PitchShiftCommand(); }},
        {"TimeStretch_Mnu", "TimeStretch_Mnu", -1, "Time Stretch", [] { TimeStretchCommand(); }},
        {"Effects Delete Silence", "DeleteSilence_Mnu", -1, "Delete Silence", [] { DeleteSilenceCommand(); }},
        {"Effects Modulate", "Modulate_Mnu", -1, "Modulate", [] { ModulateCommand(); }},
        {"Generate Sine Wave", "Generate_Sine_Mnu", -1, "Sine Wave", [] { GenerateSineCommand(); }},
        {"Generate Noise", "Generate_Noise_Mnu", -1, "Noise", [] { GenerateNoiseCommand(); }},
        {"Generate Insert Silence", "Generate_InstSilen_Mnu", -1, "Insert Silence", [] { InsertSilenceCommand(); }},
        {"Format_Channel_Mono_Menu", "Format_Channel_Mono_Menu", -1, "Mono", [] { FormatMonoCommand(); }},
        {"Format_Channel_Stereo_Menu", "Format_Channel_Stereo_Menu", -1, "Stereo", [] { FormatStereoCommand(); }},
    };
    const char* bits[2] = {"8 Bit", "16 Bit"};
    for (int16_t i = 0; i <= 1; ++i)
        entries.push_back({"Format_Bit_Menu" + std::to_string(i), "Format_Bit_Menu", i, bits[i], [i] { FormatBitsCommand(i); }});
    const char* rates[11] = {"11025 Hz", "22050 Hz", "44100 Hz", "8000 Hz",   "12000 Hz", "16000 Hz",
                             "24000 Hz", "32000 Hz", "48000 Hz", "Custom Hz", "Other Hz"};
    for (int16_t i = 0; i <= 10; ++i)
        entries.push_back({"Format_FrQ_Menu" + std::to_string(i), "Format_FrQ_Menu", i, rates[i],
                           [i] { FormatSamplingRateCommand(i); }});
    entries[entries.size() - 2].Visible = false;   // Custom Hz shows only for a file of its own rate
    AddMenuCommands(entries, owner);
    FormatMenuUpdate();   // the channel entries and the rate ticks of the file shown
}

} // namespace zv
