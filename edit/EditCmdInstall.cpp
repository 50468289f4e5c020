// The edit commands in the command table: their menu entries, tool buttons
// and pop-up entries run them from now on.
#include "edit/EditCmdMod.h"
#include "mainwin/CommandTable.h"
#include "mainwin/ToolBtnTable.h"
#include "platform/CommandTrap.h"
#include <functional>
#include <string>

namespace zv {

void AddMenuCommands(const std::vector<MenuEntry>& entries, QObject* owner) {
    // A command's conversion or other fault is reported at its entry, never escapes the handler.
    for (const MenuEntry& e : entries)
        AddMenuCommand({.Name = e.Name, .Caption = e.Caption, .Control = e.Control, .Index = e.Index, .Visible = e.Visible},
                       owner, e.Caption, e.Run);
}

void InstallEditCommands(QObject* owner) {
    std::vector<MenuEntry> entries = {
        {"Edit Copy", "Edit_Copy_Mnu", -1, "Copy Selected", [] { EditCopyCommand(); }},
        {"Edit Copy to New", "Edit_CopyNew_Mnu", -1, "Copy To New", [] { EditCopyToNewCommand(); }},
        {"Edit Copy Another File", "Edit_CopyFile_Mnu", -1, "Copy Another file", [] { CopyAnotherFileCommand(); }},
        {"Edit Paste New", "Edit_PasteNew_Mnu", -1, "New", [] { PasteNewFileCommand(); }},
        {"Edit Cut", "Edit_Cut_Mnu", -1, "Cut", [] { EditCutCommand(); }},
        {"Edit Delete", "Edit_Delete_Mnu", -1, "Delete", [] { EditDeleteCommand(); }},
        {"Edit Trim", "Edit_Trim_Mnu", -1, "Trim", [] { EditTrimCommand(); }},
        {"Volume Maximize", "Volume_Maximize_Mnu", -1, "Maximize", [] { MaximizeCompressCommand(3); }},
        {"Volume Fade Out", "Volume_FadeOut_Mnu", -1, "Fade Out", [] { VolumeChangeCommand(4); }},
        {"Volume Fade In", "Volume_FadeIn_Mnu", -1, "Fade In", [] { VolumeChangeCommand(5); }},
        {"Volume Silence", "Volume_Silence_Mnu", -1, "Silence", [] { VolumeChangeCommand(21); }},
        {"File Change Size", "File_ChangeSize_Mnu", -1, "Change Size", [] { ChangeSizeCommand(); }},
    };
    const char* pastes[7] = {"", "Replace", "Insert", "Multi-Insert", "Mix", "Modulate", "Cross Fade"};
    const char* pasteNames[7] = {"", "Edit Paste Replace", "Edit Paste Insert", "Edit Paste Multi Insert",
                                 "Edit Paste Mix", "Edit Paste Modulate", "Edit Paste Cross Fade"};
    for (int16_t m = 1; m <= 6; ++m) entries.push_back({pasteNames[m], "Edit_Paste_Mnu", m, pastes[m], [m] { PasteCommand(m); }});
    const char* percents[8] = {"Enter %", "200%", "160%", "120%", "85%", "70%", "50%", "25%"};
    for (int16_t i = 0; i <= 7; ++i) {
        const int16_t mode = i == 0 ? 0 : static_cast<int16_t>(10 + i);
        entries.push_back({"Volume_Change_Mnu" + std::to_string(mode), "Volume_Change_Mnu", mode, percents[i],
                           [mode] { VolumeChangeCommand(mode); }});
        entries.push_back({"Volume_SimpComp_Mnu" + std::to_string(mode), "Volume_SimpComp_Mnu", mode, percents[i],
                           [mode] { MaximizeCompressCommand(mode); }});
    }
    entries.push_back({"Volume_SimpComp_Mnu21", "Volume_SimpComp_Mnu", 21, "100% = Maximize",
                       [] { MaximizeCompressCommand(21); }});
    AddMenuCommands(entries, owner);
}

} // namespace zv
