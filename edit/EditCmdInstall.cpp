// The edit commands in the command table: their menu entries, tool buttons
// and pop-up entries run them from now on.
#include "edit/EditCmdMod.h"
#include "mainwin/CommandTable.h"
#include "mainwin/CommandNames.h"
#include "mainwin/ToolBtnTable.h"
#include "platform/CommandTrap.h"
#include <functional>
#include <string>

namespace zv {

// Every entry pairs a command name, a menu name, an index and a caption with the call it runs;
// AddMenuCommands registers all of them for the owner.
void InstallEditCommands(QObject* owner) {
    std::vector<MenuCommand> entries = {
        {cmd::EditCopy, "Edit_Copy_Mnu", -1, "Copy Selected", [] { EditCopyCommand(); }},
        {cmd::EditCopyToNew, "Edit_CopyNew_Mnu", -1, "Copy To New", [] { EditCopyToNewCommand(); }},
        {cmd::EditCopyAnotherFile, "Edit_CopyFile_Mnu", -1, "Copy Another file", [] { CopyAnotherFileCommand(); }},
        {cmd::EditPasteNew, "Edit_PasteNew_Mnu", -1, "New", [] { PasteNewFileCommand(); }},
        {cmd::EditCut, "Edit_Cut_Mnu", -1, "Cut", [] { EditCutCommand(); }},
        {cmd::EditDelete, "Edit_Delete_Mnu", -1, "Delete", [] { EditDeleteCommand(); }},
        {cmd::EditTrim, "Edit_Trim_Mnu", -1, "Trim", [] { EditTrimCommand(); }},
        {cmd::VolumeMaximize, "Volume_Maximize_Mnu", -1, "Maximize", [] { MaximizeCompressCommand(3); }},
        {cmd::VolumeFadeOut, "Volume_FadeOut_Mnu", -1, "Fade Out", [] { VolumeChangeCommand(4); }},
        {cmd::VolumeFadeIn, "Volume_FadeIn_Mnu", -1, "Fade In", [] { VolumeChangeCommand(5); }},
        {cmd::VolumeSilence, "Volume_Silence_Mnu", -1, "Silence", [] { VolumeChangeCommand(21); }},
        {cmd::FileChangeSize, "File_ChangeSize_Mnu", -1, "Change Size", [] { ChangeSizeCommand(); }},
    };
    // Index 0 is unused, so each array index m is also the mode PasteCommand receives, 1..6.
    const char* pastes[7] = {"", "Replace", "Insert", "Multi-Insert", "Mix", "Modulate", "Cross Fade"};
    const char* pasteNames[7] = {"", cmd::EditPasteReplace, cmd::EditPasteInsert, cmd::EditPasteMultiInsert,
                                 cmd::EditPasteMix, cmd::EditPasteModulate, cmd::EditPasteCrossFade};
    // All six paste modes share one menu name and are told apart by their index m.
    for (int16_t m = 1; m <= 6; ++m) entries.push_back({pasteNames[m], "Edit_Paste_Mnu", m, pastes[m], [m] { PasteCommand(m); }});
    const char* percents[8] = {"Enter %", "200%", "160%", "120%", "85%", "70%", "50%", "25%"};
    for (int16_t i = 0; i <= 7; ++i) {
        // "Enter %" uses mode 0, and the fixed percents use modes 11..17: "200%" is 11 and "25%"
        // is 17.
        const int16_t mode = i == 0 ? 0 : static_cast<int16_t>(10 + i);
        // Volume change and simple compress share the same captions and mode numbers, each under
        // its own menu name.
        entries.push_back({CommandOf(cmd::Volume_Change_Mnu, mode), cmd::Volume_Change_Mnu, mode, percents[i],
                           [mode] { VolumeChangeCommand(mode); }});
        entries.push_back({CommandOf(cmd::Volume_SimpComp_Mnu, mode), cmd::Volume_SimpComp_Mnu, mode, percents[i],
                           [mode] { MaximizeCompressCommand(mode); }});
    }
    // Mode 21 is added for simple compress alone, as "100% = Maximize".
    entries.push_back({CommandOf(cmd::Volume_SimpComp_Mnu, 21), cmd::Volume_SimpComp_Mnu, 21, "100% = Maximize",
                       [] { MaximizeCompressCommand(21); }});

    // A command's conversion or other fault is reported at its entry, never escapes the handler.
    AddMenuCommands(owner, entries);
}

} // namespace zv
