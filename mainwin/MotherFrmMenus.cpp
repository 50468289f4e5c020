// The main window's menu tree, its commands in the command table, and the menu
// handlers that hold logic of their own. Entries without a shortcut or access
// key: the keys in brackets are the editor window's.
#include "app/AppGlobals.h"
#include "app/DirectXMod.h"
#include "app/FileHelpers.h"
#include "app/RecentFilesMod.h"
#include "app/Settings.h"
#include "app/ui/DsPlayClass.h"
#include "app/ui/GuideTipMod.h"
#include "app/ui/OptionsFrm.h"
#include "edit/DrawCommandMod.h"
#include "edit/EditCmdMod.h"
#include "filecmds/FileCmdsMod.h"
#include "formats/ui/ID3Frm.h"
#include "mainwin/About_R_Frm.h"
#include "mainwin/CommandTable.h"
#include "mainwin/CommandNames.h"
#include "mainwin/MotherFrm.h"
#include "platform/CommandTrap.h"
#include "platform/Dialogs.h"
#include "platform/Env.h"
#include "platform/VbNum.h"
#include "platform/qt/HelpOpener.h"
#include "platform/qt/PictureBox.h"
#include "storage/FileRecords.h"
#include "view/DisplayMod.h"
#include "view/KvWavBoxClass.h"
#include "view/WaveEditor_Frm.h"
#include "platform/Text.h"
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <cmath>

namespace zv {

namespace {

// One line of the menu tree: depth 0 a top menu, deeper lines its entries; a
// line followed by deeper ones opens a sub-menu; the caption "-" is a
// separator. Name is the command's name where a tool button runs the entry.
struct MenuLine {
    // Nesting level of the line. BuildMenus hangs each line in the menu opened at the level just
    // above it, so a line can go at most one level deeper than the line before it.
    int Depth;
    // Null only for separators that need no name. For lines that open a sub-menu, this name, with
    // Index appended when there is one, is also the key under which BuildMenus stores the
    // sub-menu.
    const char* Control;
    int Index;   // element of a control array, -1 for none
    const char* Caption;
    // When null, CommandName builds the command's name from Control and Index instead.
    const char* Name = nullptr;
};

// Built once, on the first call, and shared by RegisterCommands, BuildMenus and OpensSubMenu. The
// order of lines carries meaning: whether a line is an entry or opens a sub-menu depends only on
// the depth of the line after it, so moving one line can turn an entry into a sub-menu.
const std::vector<MenuLine>& MenuTree() {
    // For example, "Format_Mnu" at depth 1 is followed by depth-2 lines, so it becomes the
    // "Format" sub-menu, and the tree returns to File's own entries at "FilePropMnu". Indexed
    // separators such as Volume_Change_Mnu 10 keep a name for their separator action.
    static const std::vector<MenuLine> tree = {
        {0, "File_Mnu", -1, "File"},
        {1, "New_Mnu", -1, "New", cmd::FileNew},
        {1, "Open_Mnu", -1, "Open", cmd::FileOpen},
        {1, "Close_Mnu", -1, "Close", cmd::FileClose},
        {1, nullptr, -1, "-"},
        {1, "Save_Mnu", 0, "Save", cmd::FileSave},
        {1, "Save_Mnu", 1, "Save As ..", cmd::FileSaveAs},
        {1, "Save_Mnu", 2, "Save As Mp3", cmd::FileSaveAsMP3},
        {1, "Save_Selected_Mnu", -1, "Save Selected Part", cmd::FileSaveSelected},
        {1, nullptr, -1, "-"},
        {1, "File_ChangeSize_Mnu", -1, "Change Size", cmd::FileChangeSize},
        {1, "Format_Mnu", -1, "Format"},
        {2, "Format_Channel_Mono_Menu", -1, "Mono"},
        {2, "Format_Channel_Stereo_Menu", -1, "Stereo"},
        {2, nullptr, -1, "-"},
        {2, "Format_Bit_Menu", 0, "8 Bit"},
        {2, "Format_Bit_Menu", 1, "16 Bit"},
        {2, nullptr, -1, "-"},
        {2, "Format_FrQ_Menu", 0, "11025 Hz"},
        {2, "Format_FrQ_Menu", 1, "22050 Hz"},
        {2, "Format_FrQ_Menu", 2, "44100 Hz"},
        {2, "Format_FrQ_Menu", 3, "8000 Hz"},
        {2, "Format_FrQ_Menu", 4, "12000 Hz"},
        {2, "Format_FrQ_Menu", 5, "16000 Hz"},
        {2, "Format_FrQ_Menu", 6, "24000 Hz"},
        {2, "Format_FrQ_Menu", 7, "32000 Hz"},
        {2, "Format_FrQ_Menu", 8, "48000 Hz"},
        {2, "Format_FrQ_Menu", 9, "Custom Hz"},
        {2, "Format_FrQ_Menu", 10, "Other Hz"},
        {1, "FilePropMnu", -1, "File Properties (ID3 Tags)"},
        {1, nullptr, -1, "-"},
        {1, "Save_Bookmark_Mnu", -1, "Save Bookmarked Parts"},
        {1, "AutoDumpMnu", -1, "Auto Dump (D)", cmd::FileAutoDump},
        {1, "BatchProcess_Mnu", -1, "Batch Process"},
        {2, "BatchProcess_FileTypConv_Mnu", -1, "Convert File Type"},
        {2, "BatchProcess_Stretch_Mnu", -1, "Stretch / Shrink"},
        {2, "BatchProcess_Equalize_Mnu", 0, "Equalizer"},
        {2, "BatchProcess_Equalize_Mnu", 1, "Band Pass/Stop Filter"},
        {1, "ExportWma_Mnu", -1, "Export to Wma"},
        {1, nullptr, -1, "-"},
        {1, "FileLastFilesMnu", 0, "Open Last File"},
        {1, nullptr, -1, "-"},
        {1, "Exit_Mnu", -1, "Exit"},

        {0, "Edit_Mnu", -1, "Edit"},
        {1, "Undo_Mnu", 1, "Undo", cmd::EditUndo},
        {1, "Undo_Mnu", 2, "Clear Undo Backup Data"},
        {1, "Undo_Mnu", 3, "Undo On/Off"},
        {1, nullptr, -1, "-"},
        {1, "Edit_Copy_Mnu", -1, "Copy Selected", cmd::EditCopy},
        {1, "Edit_CopyNew_Mnu", -1, "Copy To New", cmd::EditCopyToNew},
        {1, "Edit_CopyFile_Mnu", -1, "Copy Another file", cmd::EditCopyAnotherFile},
        {1, nullptr, -1, "-"},
        {1, "Edit_PasteMother_Mnu", -1, "Paste .."},
        {2, "Edit_Paste_Mnu", 1, "Replace", cmd::EditPasteReplace},
        {2, "Edit_Paste_Mnu", 2, "Insert", cmd::EditPasteInsert},
        {2, "Edit_Paste_Mnu", 3, "Multi-Insert", cmd::EditPasteMultiInsert},
        {2, "Edit_Paste_Mnu", 4, "Mix", cmd::EditPasteMix},
        {2, "Edit_Paste_Mnu", 5, "Modulate", cmd::EditPasteModulate},
        {2, "Edit_Paste_Mnu", 6, "Cross Fade", cmd::EditPasteCrossFade},
        {2, "Edit_PasteNew_Mnu", -1, "New", cmd::EditPasteNew},
        {1, nullptr, -1, "-"},
        {1, "Edit_Cut_Mnu", -1, "Cut", cmd::EditCut},
        {1, "Edit_Delete_Mnu", -1, "Delete", cmd::EditDelete},
        {1, "Edit_Trim_Mnu", -1, "Trim", cmd::EditTrim},
        {1, "Edit_Lap_Mnu", -1, "Lap (Overlap / Transition)", cmd::EditOverlap},
        {1, nullptr, -1, "-"},
        {1, "Edit_Channel_Mnu", -1, "Channel"},
        {2, "Edit_SelectChannel_Mnu", 0, "Both"},
        {2, "Edit_SelectChannel_Mnu", 1, "Left"},
        {2, "Edit_SelectChannel_Mnu", 2, "Right"},

        {0, "Select_Mnu", -1, "Select"},
        {1, "SelectReset_Mnu", -1, "Reset", cmd::SelectReset},
        {1, nullptr, -1, "-"},
        {1, "SelectEnter_Mnu", -1, "Enter Start/End Position"},
        {1, "SelectMouse_Mnu", 0, "Select (use mouse)", cmd::SelectWithMouse},
        {1, "SelectMouse_Mnu", 1, "Select Start (use mouse)", cmd::SelectStartWithMouse},
        {1, "SelectMouse_Mnu", 2, "Select End (use mouse)", cmd::SelectEndWithMouse},
        {1, nullptr, -1, "-"},
        {1, "SelectPrev_Mnu", -1, "Select Previous", cmd::SelectPrevious},
        {1, "SelectAll_Mnu", -1, "Select All", cmd::SelectAll},
        {1, "SelectView_Mnu", -1, "Select View", cmd::SelectViewingArea},
        {1, "SelectPlay_Mnu", -1, "Select Play", cmd::SelectPlayingArea},
        {1, "SelectBookmark_Mnu", -1, "Select Bookmark (S)", cmd::SelectBookmark},
        {1, "QTBoxZMnu", -1, "-"},
        {1, "QTBoxMnu", -1, "Quick Transcript    (Q)", cmd::SelectQuickTranscript},

        {0, "View_Mnu", -1, "View"},
        {1, "Zoom_Mnu", 0, "Zoom (mouse select) (Z)", cmd::ViewZoomMouse},
        {1, "Zoom_Mnu", 1, "Zoom In/Out - at mouse click (X)", cmd::ViewZoomInOut},
        {1, "Zoom_Mnu", 2, "Zoom In    (F3)", cmd::ViewZoomIn},
        {1, "Zoom_Mnu", 3, "Zoom Out (F2)", cmd::ViewZoomOut},
        {1, nullptr, -1, "-"},
        {1, "ViewPrev_Mnu", -1, "View Previous", cmd::ViewPrevious},
        {1, "View1to1_Mnu", -1, "View 1 : 1 (F4)", cmd::View1},
        {1, "ViewAll_Mnu", -1, "View All   (F5)", cmd::ViewAll},
        {1, "ViewSelection_Mnu", -1, "View Selection", cmd::ViewSelected},
        {1, "ViewPlay_Mnu", -1, "View Playing", cmd::ViewPlay},
        {1, "ViewBookmark_Mnu", -1, "View Bookmark", cmd::ViewBookmark},
        {1, nullptr, -1, "-"},
        {1, "Pan_Mnu", -1, "Pan (drag with mouse)", cmd::ViewPan},
        {1, nullptr, -1, "-"},
        {1, "View_ShowGrid_Mnu", -1, "Show Grid"},
        {1, "View_FreqScale_Mnu", -1, "Show Frequency Graph"},
        {1, "View_ToolBtnSizeM_Mnu", -1, "Tool Button Size"},
        {2, "View_ToolBtnSize_Mnu", 1, "Small"},
        {2, "View_ToolBtnSize_Mnu", 2, "Large"},

        {0, "Bookmark_Mnu", -1, "Bookmark"},
        {1, "Bookmark_Add_Mnu", 0, "Add Selection (B)", cmd::BookmarkAddSelection},
        {1, "Bookmark_Add_Mnu", 1, "Add View", cmd::BookmarkAddView},
        {1, "Bookmark_Add_Mnu", 2, "Add Played", cmd::BookmarkAddPlay},
        {1, "Bookmark_Add_Mnu", 3, "Add - Enter Value", cmd::BookmarkAddEnterValue},
        {1, nullptr, -1, "-"},
        {1, "Bookmark_Delete_Mnu", 0, "Delete Selected", cmd::BookmarkDeleteSelected},
        {1, "Bookmark_Delete_Mnu", 1, "Delete one from list", cmd::BookmarkDeleteOne},
        {1, nullptr, -1, "-"},
        {1, "Bookmark_Goto_Mnu", -1, "Go to", cmd::BookmarkGoTo},
        {1, "Bookmark_Manage_Mnu", -1, "Manage / Edit (M)", cmd::BookmarkManage},
        {1, nullptr, -1, "-"},
        {1, "Bookmark_ShowMother_Mnu", -1, "Show Bookmarks"},
        {2, "Bookmark_Show_Mnu", 0, "Do not Show"},
        {2, "Bookmark_Show_Mnu", 1, "Show as Mountains"},
        {2, "Bookmark_Show_Mnu", 2, "Show as Dotted Lines"},
        {2, nullptr, -1, "-"},
        {2, "Bookmark_ShowRem_Mnu", -1, "Also Show Bookmark Remarks"},

        {0, "Volume_Mnu", -1, "Volume"},
        {1, "Volume_Maximize_Mnu", -1, "Maximize", cmd::VolumeMaximize},
        {1, nullptr, -1, "-"},
        {1, "Volume_FadeOut_Mnu", -1, "Fade Out", cmd::VolumeFadeOut},
        {1, "Volume_FadeIn_Mnu", -1, "Fade In", cmd::VolumeFadeIn},
        {1, nullptr, -1, "-"},
        {1, "Volume_ChangeMother_Mnu", -1, "Change .."},
        {2, "Volume_Change_Mnu", 0, "Enter %"},
        {2, "Volume_Change_Mnu", 10, "-"},
        {2, "Volume_Change_Mnu", 11, "200%"},
        {2, "Volume_Change_Mnu", 12, "160%"},
        {2, "Volume_Change_Mnu", 13, "120%"},
        {2, "Volume_Change_Mnu", 14, "85%"},
        {2, "Volume_Change_Mnu", 15, "70%"},
        {2, "Volume_Change_Mnu", 16, "50%"},
        {2, "Volume_Change_Mnu", 17, "25%"},
        {1, "Volume_SimpCmpMother_Mnu", -1, "Simple Compress/Expand"},
        {2, "Volume_SimpComp_Mnu", 0, "Enter %"},
        {2, "Volume_SimpComp_Mnu", 10, "-"},
        {2, "Volume_SimpComp_Mnu", 11, "200%"},
        {2, "Volume_SimpComp_Mnu", 12, "160%"},
        {2, "Volume_SimpComp_Mnu", 13, "120%"},
        {2, "Volume_SimpComp_Mnu", 14, "85%"},
        {2, "Volume_SimpComp_Mnu", 15, "70%"},
        {2, "Volume_SimpComp_Mnu", 16, "50%"},
        {2, "Volume_SimpComp_Mnu", 17, "25%"},
        {2, "Volume_SimpComp_Mnu", 20, "-"},
        {2, "Volume_SimpComp_Mnu", 21, "100% = Maximize"},
        {1, "Volume_DynComp_Mnu", -1, "Dynamic Compress/Expand", cmd::VolumeCompressDynamic},
        {1, nullptr, -1, "-"},
        {1, "Volume_Silence_Mnu", -1, "Silence", cmd::VolumeSilence},

        {0, "Generate_Mnu", -1, "Generate"},
        {1, "Draw_Mnu", 1, "Draw (with mouse)", cmd::DrawWithPencil},
        {1, "Draw_Mnu", 2, "Draw Done", cmd::DrawDone},
        {1, nullptr, -1, "-"},
        {1, "Generate_Silence_Mnu", -1, "Silence"},
        {1, "Generate_InstSilen_Mnu", -1, "Insert Silence", cmd::GenerateInsertSilence},
        {1, nullptr, -1, "-"},
        {1, "Generate_Sine_Mnu", -1, "Sine Wave", cmd::GenerateSineWave},
        {1, "Generate_Noise_Mnu", -1, "Noise", cmd::GenerateNoise},

        {0, "Effects_Mnu", -1, "Effects"},
        {1, "Equalize_Mnu", 0, "Equalizer", cmd::EffectsEqualizer},
        {1, "Equalize_Mnu", 1, "Band Pass/Stop Filter", cmd::EffectsBandPass},
        {1, "EffectNoisReduMotherMnu", -1, "Noise Reduction"},
        {2, "EffectNoisReduMnu", 0, "Choose Pure Noise", cmd::EffectsNoiseChoose},
        {2, "EffectNoisReduMnu", 1, "Apply Noise Filter", cmd::EffectsNoiseFilter},
        {2, "EffectNoisReduMnu", 2, "Sample Size"},
        {3, "EffectNoisSampleMnu", 1, "1024"},
        {3, "EffectNoisSampleMnu", 2, "2048"},
        {3, "EffectNoisSampleMnu", 3, "4096"},
        {1, "Echo_Mnu", -1, "Echo", cmd::EffectsEcho},
        {1, "Reverb_Mnu", -1, "Reverb", cmd::EffectsReverb},
        {1, "Modulate_Mnu", -1, "Modulate", cmd::EffectsModulate},
        {1, "PitchShift_Mnu", -1, "Pitch Shift"},
        {1, "TimeStretch_Mnu", -1, "Time Stretch"},
        {1, "Stretch_Mnu", -1, "Stretch", cmd::EffectsStrechShrink},
        {1, nullptr, -1, "-"},
        {1, "DeleteSilence_Mnu", -1, "Delete Silence", cmd::EffectsDeleteSilence},

        {0, "Wave_Mnu", -1, "Transform"},
        {1, "Wave_Reverse_Mnu", -1, "Reverse", cmd::TransformReverse},
        {1, "Wave_Invert_Mnu", -1, "Invert", cmd::TransformInvert},
        {1, "Wave_MoveUpDn_Mnu", -1, "Move Up/Down", cmd::TransformMoveUpDown},
        {1, "Wave_MoveFoBk_Mnu", -1, "Move Forward/Back", cmd::TransformForwardBack},
        {1, nullptr, -1, "-"},
        {1, "Interchange_Mnu", -1, "Interchange Left-Right", cmd::TransformInterchange},
        {1, "ChannelMixMnu", -1, "Channel Mix", cmd::TransformChannelMix},

        {0, "Tools_Mnu", -1, "Tools"},
        {1, "SoundTmpoMnu", 1, "Play Speed/Tempo - Forward"},
        {1, "SoundTmpoMnu", 2, "Play Speed/Tempo - Reverse"},
        {1, "SoundVolMnu", 1, "Volume Control"},
        {1, "Record_Mnu", -1, "Record", cmd::PlayRecord},
        {1, nullptr, -1, "-"},
        {1, "MnuCDRipper", -1, "CD Ripper / Extractor", cmd::ToolsCdRipper},
        {1, nullptr, -1, "-"},
        {1, "Options_Mnu", -1, "Options", cmd::ToolsOptions},

        {0, "Help_Mother_Mnu", -1, "Help"},
        {1, "Help_Mnu", 0, "Main Help Page", cmd::Help},
        {1, "Help_Mnu", 2, "Program Features"},
        {1, "Help_Mnu", 3, "End Users License Agreement"},
        {1, nullptr, -1, "-"},
        {1, "MnuZentavoTech", -1, "Zentavo Technology"},
        {1, nullptr, -1, "-"},
        {1, "About_Menu", -1, "About"},

        {0, "PopMnu", -1, "PopMnu"},
        {1, "DisplayToggleMotherMnu", -1, "DisplayToggleMotherMnu"},
        {2, "DisplayToggleMnu", 0, "Samples"},
        {2, "DisplayToggleMnu", 1, "hh:mm:ss.ss"},
        {2, nullptr, -1, "-"},
        {2, "DisplayEnterValMnu", -1, "Enter Value"},
        {1, "Pop_ChangeSizeMother_Mnu", -1, "Pop_ChangeSizeMother_Mnu"},
        {2, "Pop_ChangeSize_Mnu", -1, "Change Size"},
        {1, "HeightDisplayToggleMotherMnu", -1, "HeightDisplayToggleMotherMnu"},
        {2, "HeightDisplayToggleMnu", 0, "Height"},
        {2, "HeightDisplayToggleMnu", 1, "Percentage"},
        {2, "HeightDisplayToggleMnu", 2, "dB"},
        {1, "BookmrkHeightMotherPopMnu", -1, "BookmrkHeightMotherPopMnu"},
        {2, "BookmrkHeightPopMnu", 1, "10%"},
        {2, "BookmrkHeightPopMnu", 2, "20%"},
        {2, "BookmrkHeightPopMnu", 3, "30%"},
        {2, "BookmrkHeightPopMnu", 4, "40%"},
        {2, "BookmrkHeightPopMnu", 5, "50%"},
        {2, "BookmrkHeightPopMnu", 6, "60%"},
        {2, "BookmrkHeightPopMnu", 7, "70%"},
        {2, "BookmrkHeightPopMnu", 8, "80%"},
        {2, "BookmrkHeightPopMnu", 9, "90%"},
        {2, "BookmrkHeightPopMnu", 10, "100%"},
        {1, "FileFoldPicMotherPopMnu", -1, "FileFoldPicMotherPopMnu"},
        {2, "FileFoldPicClosePopMnu", 0, "Close"},
        {2, "FileFoldPicClosePopMnu", 1, "Save and Close"},
        {2, "FileFoldPicClosePopMnu", 2, "Close but not Save"},
    };
    // Callers hold a reference to this static vector; it is never copied per call.
    return tree;
}

// Decided by the caption alone, so a line that has a control name but the caption "-" (QTBoxZMnu,
// Volume_SimpComp_Mnu 20) is still a separator and gets no command.
bool IsSeparator(const MenuLine& l) { return std::string(l.Caption) == "-"; }
// True when the next line is deeper; the last line never opens one. "Sample Size"
// (EffectNoisReduMnu 2) opens the depth-3 sample sizes even though its two siblings are plain
// entries.
bool OpensSubMenu(size_t i) {
    const auto& t = MenuTree();
    return i + 1 < t.size() && t[i + 1].Depth > t[i].Depth;
}
// An explicit Name wins. Otherwise an indexed control goes through CommandOf(control, index) and
// an unindexed one uses the bare control name: "FilePropMnu" gives "FilePropMnu",
// "Format_Bit_Menu" 1 gives CommandOf("Format_Bit_Menu", 1). RegisterCommands' indexed keys only
// meet these names if CommandOf joins control and index the same way.
std::string CommandName(const MenuLine& l) {
    if (l.Name) return l.Name;
    return l.Index >= 0 ? CommandOf(l.Control, l.Index) : std::string(l.Control);
}

// Entries that run another entry's command.
const std::map<std::string, std::string>& Forwards() {
    // Each key is registered with AddForward, so choosing it runs the target command instead of a
    // handler of its own.
    static const std::map<std::string, std::string> f = {
        {cmd::ViewBookmark, cmd::BookmarkGoTo},             // "View Bookmark" runs the "Go to" entry
        {cmd::Generate_Silence_Mnu, cmd::VolumeSilence},    // both silence the selection
        {cmd::Pop_ChangeSize_Mnu, cmd::FileChangeSize},
    };
    return f;
}

// Entries checked or disabled at design.
bool CheckableAtDesign(const std::string& name) {
    // Built on the first call; the lookup below is a linear search of these 17 names.
    static const std::vector<std::string> names = {
        CommandOf(cmd::Undo_Mnu, 3),          CommandOf(cmd::Edit_SelectChannel_Mnu, 0),
        CommandOf(cmd::Edit_SelectChannel_Mnu, 1), CommandOf(cmd::Edit_SelectChannel_Mnu, 2),
        cmd::View_ShowGrid_Mnu,               cmd::View_FreqScale_Mnu,
        CommandOf(cmd::View_ToolBtnSize_Mnu, 1), CommandOf(cmd::View_ToolBtnSize_Mnu, 2),
        CommandOf(cmd::Bookmark_Show_Mnu, 0), CommandOf(cmd::Bookmark_Show_Mnu, 1),
        CommandOf(cmd::Bookmark_Show_Mnu, 2), cmd::Bookmark_ShowRem_Mnu,
        CommandOf(cmd::EffectNoisSampleMnu, 1), CommandOf(cmd::EffectNoisSampleMnu, 2),
        CommandOf(cmd::EffectNoisSampleMnu, 3), CommandOf(cmd::DisplayToggleMnu, 0),
        CommandOf(cmd::DisplayToggleMnu, 1)};
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Null when no file is current, and also when the current file has no wave box.
KvWavBoxClass* CurrentBox() { return CurrentRecord() ? WavBoxOf(CurrentFile) : nullptr; }

// A selection taken from a view or a play range lies inside the file.
void ClampSelection(FileRecord& r) {
    // The upper bound is at least 1, so the clamp bounds stay ordered even for a file with no
    // samples, where both ends become 1. Example: L = 1000, SelStart 0, SelEnd 1200 gives 1 and
    // 1000.
    const int32_t L = std::max(r.FileMemo->WavWaveINos, 1);
    ViewInfo& v = r.View;
    v.SelStart = std::clamp(v.SelStart, 1, L);
    // The end is never left below the start: SelStart 600 with SelEnd 400 becomes 600 to 600.
    v.SelEnd = std::clamp(v.SelEnd, v.SelStart, L);
}

// The steps after a selection was set by a menu: modes back to normal, the
// pointer, the selection history and a repaint.
void SelectionSetByMenu(FileRecord& r) {
    // Clamping comes first so the mode change and the repaint see a selection inside the file. The
    // box steps use CurrentFile, so r is expected to be the current record.
    ClampSelection(r);
    StateOf(r).PlainSelecting();
    if (KvWavBoxClass* box = WavBoxOf(CurrentFile)) {
        box->ResetMousePtrIcon();
        // The selection is noted before the repaint, once the clamp has settled its final values.
        box->SelectPrevNoteValues();
        box->RefreshView();
    }
}

} // namespace

// ---- the tree -----------------------------------------------------------------------------------

void MotherFrm::RegisterCommands() {
    // Fills the command table from the tree. Every leaf entry is registered one of three ways:
    // with a handler built here, as a forward to another command, or as a placeholder. BuildMenus
    // later fetches each entry's action by the same name.
    CommandTable& table = Commands();
    // Commands built here, by name.
    std::map<std::string, std::function<void()>> run = {
        {cmd::FileNew, [] { TrapCommand("New", [] { FileNewCommand(); }); }},
        {cmd::FileOpen, [] { FileOpenCommand(); }},
        {cmd::FileClose, [] { TrapCommand("Close", [] { int32_t n = 0; CloseCurrentFile(n); }); }},
        {cmd::FileSave, [this] { Save_Mnu_Click(0); }},
        {cmd::FileSaveAs, [this] { Save_Mnu_Click(1); }},
        {cmd::FileSaveAsMP3, [this] { Save_Mnu_Click(2); }},
        {cmd::FileSaveSelected, [] { SaveSelectedCommand(); }},
        {cmd::FilePropMnu, [this] { FilePropMnu_Click(); }},
        {cmd::ExportWma_Mnu, [] { ExportWmaCommand(); }},
        {cmd::Exit_Mnu, [this] { close(); }},
        {cmd::EditUndo, [this] { Undo_Mnu_Click(1); }},
        {CommandOf(cmd::Undo_Mnu, 2), [this] { Undo_Mnu_Click(2); }},
        {CommandOf(cmd::Undo_Mnu, 3), [this] { Undo_Mnu_Click(3); }},
        {cmd::SelectReset, [this] { SelectReset_Mnu_Click(); }},
        {cmd::SelectPrevious, [this] { SelectPrev_Mnu_Click(); }},
        {cmd::SelectAll, [this] { SelectAll_Mnu_Click(); }},
        {cmd::SelectViewingArea, [this] { SelectView_Mnu_Click(); }},
        {cmd::SelectPlayingArea, [this] { SelectPlay_Mnu_Click(); }},
        {cmd::ViewPrevious, [this] { ViewPrev_Mnu_Click(); }},
        {cmd::View1, [] { ViewZoomCommand(3); }},
        {cmd::ViewAll, [] { ViewZoomCommand(4); }},
        {cmd::ViewSelected, [] { ViewZoomCommand(5); }},
        {cmd::ViewPlay, [] { ViewZoomCommand(6); }},
        {cmd::ViewPan, [this] { Pan_Mnu_Click(); }},
        {cmd::View_ShowGrid_Mnu, [this] { View_ShowGrid_Mnu_Click(); }},
        {cmd::View_FreqScale_Mnu, [this] { View_FreqScale_Mnu_Click(); }},
        {cmd::Bookmark_ShowRem_Mnu, [this] { Bookmark_ShowRem_Mnu_Click(); }},
        {cmd::ToolsCdRipper, [] { CdRipperLink(); }},
        {cmd::ToolsOptions, [this] { Options_Mnu_Click(); }},
        {cmd::MnuZentavoTech, [this] { MnuZentavoTech_Click(); }},
        {cmd::About_Menu, [this] { About_Menu_Click(); }},
        {cmd::DisplayEnterValMnu, [this] { DisplayEnterValMnu_Click(); }},
        {cmd::SelectEnter_Mnu, [] { TrapCommand("Selection", [] { EnterSelectionValues(3); }); }},
        {cmd::DrawWithPencil, [] { DrawWithMouseCommand(1); }},
        {cmd::DrawDone, [] { DrawWithMouseCommand(2); }},
    };
    // Registers one handler per index under the key prefix plus the decimal index. Each handler
    // captures the member function pointer and the index by value and calls it on this window.
    auto indexed = [&](const std::string& prefix, std::initializer_list<int> indexes, auto handler) {
        for (int i : indexes) run[prefix + std::to_string(i)] = [this, handler, i] { (this->*handler)(i); };
    };
    // Indexes 0..5 all get a handler. Entry 0 is the tree's "Open Last File" line, and 1..5 are
    // the hidden recent-file entries added at the end.
    for (int i = 0; i <= 5; ++i)
        run[CommandOf(cmd::FileLastFilesMnu, i)] = [i] { OpenRecentFileCommand(static_cast<int16_t>(i)); };
    // The index lists must match the indexes used in the tree; an index missing here leaves that
    // tree entry a placeholder.
    indexed(cmd::Edit_SelectChannel_Mnu, {0, 1, 2}, &MotherFrm::Edit_SelectChannel_Mnu_Click);
    indexed(cmd::Bookmark_Show_Mnu, {0, 1, 2}, &MotherFrm::Bookmark_Show_Mnu_Click);
    indexed(cmd::EffectNoisSampleMnu, {1, 2, 3}, &MotherFrm::EffectNoisSampleMnu_Click);
    indexed(cmd::DisplayToggleMnu, {0, 1}, &MotherFrm::DisplayToggleMnu_Click);
    // Help_Mnu 0 is missing from the list because its tree line carries the name cmd::Help,
    // handled next.
    indexed(cmd::Help_Mnu, {2, 3}, &MotherFrm::Help_Mnu_Click);
    // Keyed by the explicit name, since CommandName returns that name for Help_Mnu 0 rather than
    // its control and index.
    run[cmd::Help] = [this] { Help_Mnu_Click(0); };
    // In the order of SelectMouse_Mnu indexes 0..2, because these tree lines carry explicit names;
    // the same holds for the zoom names below.
    const char* mouse[3] = {cmd::SelectWithMouse, cmd::SelectStartWithMouse, cmd::SelectEndWithMouse};
    for (int i = 0; i <= 2; ++i) run[mouse[i]] = [this, i] { SelectMouse_Mnu_Click(i); };
    const char* zoom[4] = {cmd::ViewZoomMouse, cmd::ViewZoomInOut, cmd::ViewZoomIn, cmd::ViewZoomOut};
    for (int i = 0; i <= 3; ++i) run[zoom[i]] = [this, i] { Zoom_Mnu_Click(i); };
    // The file tab's pop-up close entries 0..2, each passing its index on.
    for (int i = 0; i <= 2; ++i)
        run[CommandOf(cmd::FileFoldPicClosePopMnu, i)] = [i] { FileFoldPicClosePopMnu_Click(static_cast<int16_t>(i)); };

    const auto& tree = MenuTree();
    for (size_t i = 0; i < tree.size(); ++i) {
        const MenuLine& l = tree[i];
        // Only leaf entries become commands. Top menus, unnamed and named separators, and lines
        // that open sub-menus are all skipped.
        if (l.Depth == 0 || !l.Control || IsSeparator(l) || OpensSubMenu(i)) continue;
        const std::string name = CommandName(l);
        CommandDef def{.Name = name, .Caption = l.Caption, .Control = l.Control, .Index = l.Index};
        // Each entry is checkable only if its name is in the design list, for example the three
        // Bookmark_Show_Mnu styles.
        def.Checkable = CheckableAtDesign(name);
        // Only two entries start checked: the "Show as Mountains" bookmark style and the 2048
        // noise sample size.
        def.Checked = name == CommandOf(cmd::Bookmark_Show_Mnu, 1) || name == CommandOf(cmd::EffectNoisSampleMnu, 2);
        // Only "Draw Done" starts disabled.
        def.Enabled = name != cmd::DrawDone;
        // Lookup order: own handler, then forward, then placeholder. "View Bookmark" has no
        // handler in run, so it becomes a forward to "Go to"; "Format_Channel_Mono_Menu" matches
        // neither and becomes a placeholder.
        if (auto h = run.find(name); h != run.end()) table.Add(def, this, h->second);
        else if (auto f = Forwards().find(name); f != Forwards().end()) table.AddForward(def, f->second);
        else table.AddPlaceholder(def);
    }
    // The recent files fill entries 1..5 at run time.
    for (int i = 1; i <= 5; ++i)
        table.Add({.Control = cmd::FileLastFilesMnu, .Index = i, .Visible = false}, this,
                run[CommandOf(cmd::FileLastFilesMnu, i)]);
}

void MotherFrm::BuildMenus() {
    // Walks the tree and builds the menu bar, adding the command table's actions as entries; the
    // table must already hold them.
    CommandTable& table = Commands();
    const auto& tree = MenuTree();
    // open[d - 1] is the menu that receives lines of depth d. After "File" the stack is {File};
    // "Format" pushes to {File, Format}; "FilePropMnu" at depth 1 cuts the stack back to {File}.
    std::vector<QMenu*> open;   // the menu at each depth
    for (size_t i = 0; i < tree.size(); ++i) {
        const MenuLine& l = tree[i];
        if (l.Depth == 0) {
            QMenu* top = menuBar()->addMenu(QString::fromUtf8(l.Caption));
            // The menu and its bar action both carry the control name, so a lookup by object name
            // finds either one.
            top->menuAction()->setObjectName(l.Control);
            top->setObjectName(l.Control);
            // Top menus and sub-menus share the Menus map, which is why TopMenu can simply call
            // SubMenu.
            Menus[l.Control] = top;
            open.assign(1, top);
            continue;
        }
        // Cuts the stack back to the parent level, dropping any sub-menus the previous lines
        // opened deeper than this line.
        open.resize(static_cast<size_t>(l.Depth));
        QMenu* parent = open.back();
        if (IsSeparator(l)) {
            QAction* sep = parent->addSeparator();
            // A separator is named only when its line has a control, for example
            // "Volume_Change_Mnu10"; others stay unnamed.
            if (l.Control) sep->setObjectName(QString(l.Control) + (l.Index >= 0 ? QString::number(l.Index) : ""));
            continue;
        }
        if (OpensSubMenu(i)) {
            QMenu* sub = parent->addMenu(QString::fromUtf8(l.Caption));
            // The index is appended when present, so "Sample Size" is stored as
            // "EffectNoisReduMnu2" and "Format" as plain "Format_Mnu".
            const QString control = QString(l.Control) + (l.Index >= 0 ? QString::number(l.Index) : "");
            sub->setObjectName(control);
            sub->menuAction()->setObjectName(control);
            Menus[control.toStdString()] = sub;
            // Pushed so the following deeper lines land inside this sub-menu.
            open.push_back(sub);
            continue;
        }
        // Qt's addAction adds the action object itself, not a copy, so the menu shares its
        // checked, enabled, visible and caption state with every other holder.
        parent->addAction(table.Action(CommandName(l)));
        // The hidden recent-file entries 1..5 are placed directly after "Open Last File", in index
        // order.
        if (std::string(l.Control) == cmd::FileLastFilesMnu)
            for (int k = 1; k <= 5; ++k) parent->addAction(table.Action(CommandOf(cmd::FileLastFilesMnu, k)));
    }
}

// Top menus are stored in the same map as sub-menus, under their bare control names.
QMenu* MotherFrm::TopMenu(const std::string& control) const { return SubMenu(control); }

QMenu* MotherFrm::SubMenu(const std::string& control) const {
    auto it = Menus.find(control);
    return it == Menus.end() ? nullptr : it->second;
}

// Element 0 of entries is never read. An entry counts as used when it is not blank after Trim. For
// example, if entries 1 and 3 are set, items 1 and 3 show with their captions, 2, 4 and 5 hide,
// and "Open Last File" hides too.
void MotherFrm::ApplyRecentFiles(const std::array<std::string, 6>& entries) {
    CommandTable& table = Commands();
    bool any = false;
    for (int i = 1; i <= 5; ++i) {
        const std::string name = CommandOf(cmd::FileLastFilesMnu, i);
        const bool used = !Trim(entries[static_cast<size_t>(i)]).empty();
        // Only used entries get a new caption; hidden ones keep whatever caption they had.
        if (used) table.SetCaption(name, RecentFileCaption(entries[static_cast<size_t>(i)]));
        table.SetVisible(name, used);
        table.SetEnabled(name, used);
        any = any || used;
    }
    // Entry 0 shows only when no recent file exists, and it is always disabled, so it serves as an
    // inert label.
    table.SetVisible(CommandOf(cmd::FileLastFilesMnu, 0), !any);
    table.SetEnabled(CommandOf(cmd::FileLastFilesMnu, 0), false);
}

void MotherFrm::RefreshViews() {
    // Slots run 1..FileRecordsMax inclusive; free slots and slots without a wave box are skipped.
    for (int32_t i = 1; i <= FileRecordsMax; ++i)
        if (!FileRecords[i].IsFree)
            if (KvWavBoxClass* box = WavBoxOf(i)) box->RefreshView();
}

// ---- File ---------------------------------------------------------------------------------------

void MotherFrm::Save_Mnu_Click(int Index) {
    // Does nothing when no file is current.
    if (!CurrentRecord()) return;
    // An exact float comparison: any tempo other than exactly 1.0 shows the reminder before the
    // save goes ahead.
    if (TempoFor != 1.0f)
        ShowUserGuideTip("You adjusted tempo to play with a different speed, that is not a permanent change. To make "
                         "permanent change of speed in the file being saved you need to use \"Effects - Change "
                         "Speed\" Command.",
                         "", false);
    // Index 0 is Save, 1 Save As and 2 Save As Mp3, passed as the mode. Copies are made because
    // FileSaveCommand takes its arguments by reference.
    int32_t mode = Index, fileNo = CurrentFile;
    FileSaveCommand(mode, fileNo);
    // CurrentFile is read again after the save rather than reusing the number passed in, so the
    // tab highlighted is the one current afterwards.
    fileNo = CurrentFile;
    FileTabHighlight(fileNo);
}

void MotherFrm::FilePropMnu_Click() {
    FileRecord* r = CurrentRecord();
    if (!r) return;
    // Compared with "mp3" exactly as GetFileExtension returns it; any other result stops with the
    // message.
    if (GetFileExtension(r->FilePath) != "mp3") {
        MsgBox(std::string("ID3 tag file properties are added only to mp3 file") + CRLF +
                   "Save the file as mp3 and then try this.",
               vbOKOnly, AppTitle);
        return;
    }
    EditID3V1Tags();
}

// Both run through the command table by name, the same path a tool button takes.
void MotherFrm::AutoDumpMnu_Click() { Commands().Run(cmd::FileAutoDump); }
void MotherFrm::QTBoxMnu_Click() { Commands().Run(cmd::SelectQuickTranscript); }

// ---- Edit -----------------------------------------------------------------------------------------

void MotherFrm::Undo_Mnu_Click(int index) {
    // Index 1 is undo, 2 clears the undo backup data and 3 switches undo on or off, following the
    // tree. Index is captured by reference into the trapped call.
    TrapCommand("Undo", [&] { UndoCommand(static_cast<int16_t>(index)); });
}

void MotherFrm::Edit_SelectChannel_Mnu_Click(int Index) {
    FileRecord* r = CurrentRecord();
    if (!r) return;
    // Index 0 selects both channels. For index 0 SelChannel keeps its earlier value, so switching
    // back to one channel later recalls it.
    r->View.SelBothChannels = Index == 0;
    // Index 1 or 2 selects that single channel and turns SelBothChannels off.
    if (Index != 0) r->View.SelChannel = static_cast<int16_t>(Index);
    if (KvWavBoxClass* box = CurrentBox()) {
        box->MainMenuSetForSelSingleOrBothChan();
        box->RefreshView();
    }
}

// ---- Select -----------------------------------------------------------------------------------------

void MotherFrm::SelectReset_Mnu_Click() {
    KvWavBoxClass* box = CurrentBox();
    if (!box) return;
    box->ClearSelection();
    // The tip appears only when Rnd() falls below 0.05; otherwise the reset is silent.
    if (Random().Rnd() < 0.05f)
        ShowUserGuideTip("Instead of this menu, you can also use \"Esc\" key to clear any previous selection.", "",
                         false);
}

void MotherFrm::SelectMouse_Mnu_Click(int Index) {
    FileRecord* r = CurrentRecord();
    // Indexes outside 0..2 are ignored, as is the call when no file is current.
    if (!r || Index < 0 || Index > 2) return;
    static const SelectMouseMode modes[3] = {SelectMouseMode::Select, SelectMouseMode::NextSetsStart,
                                             SelectMouseMode::NextSetsEnd};
    // The mouse tool mode is cleared first, so the next click selects instead of zooming or
    // panning.
    StateOf(*r).MouseToolMode = MouseToolMode::None;
    StateOf(*r).SelectMouseMode = modes[Index];
}

void MotherFrm::SelectPrev_Mnu_Click() {
    if (KvWavBoxClass* box = CurrentBox()) box->SelectPrevious();
}

void MotherFrm::SelectAll_Mnu_Click() {
    KvWavBoxClass* box = CurrentBox();
    if (!box) return;
    box->SelectAllSub();
    // The same pattern as Reset, with a threshold of 0.1.
    if (Random().Rnd() < 0.1f) ShowUserGuideTip("You can also double click on the waveform screen to select all", "", false);
}

void MotherFrm::SelectView_Mnu_Click() {
    FileRecord* r = CurrentRecord();
    if (!r) return;
    r->View.SelStart = r->View.ViewStart;
    // Computed in 64 bits and capped at INT32_MAX so a large start plus length cannot overflow.
    // ViewStart 1001 with ViewLength 500 gives 1001 to 1500; ClampSelection then trims it to the
    // file.
    r->View.SelEnd = static_cast<int32_t>(std::min<int64_t>(int64_t(r->View.ViewStart) + r->View.ViewLength - 1, INT32_MAX));
    SelectionSetByMenu(*r);
}

void MotherFrm::SelectPlay_Mnu_Click() {
    FileRecord* r = CurrentRecord();
    if (!r) return;
    // A PlayFrom of 0 means no play range exists. PlayTo is not checked here, but ClampSelection
    // keeps the end at or after the start.
    if (r->View.PlayFrom == 0) {
        MsgBox(std::string("No play selection exists") + CRLF + "Make a selection on the scale to play," + CRLF +
                   "that can be transferred to waveform selection with this command",
               vbOKOnly);
        return;
    }
    r->View.SelStart = r->View.PlayFrom;
    r->View.SelEnd = r->View.PlayTo;
    SelectionSetByMenu(*r);
}

// ---- View -------------------------------------------------------------------------------------------

void MotherFrm::Zoom_Mnu_Click(int Index) {
    FileRecord* r = CurrentRecord();
    if (!r) return;
    // Indexes 0 and 1 only arm a mouse tool for the next click on the wave. Indexes 2 and 3 zoom
    // at once through ViewZoomCommand codes 1 and 2.
    switch (Index) {
    case 0: StateOf(*r).MouseToolMode = MouseToolMode::ZoomSelect; break;
    case 1: StateOf(*r).MouseToolMode = MouseToolMode::ZoomInOut; break;
    case 2: ViewZoomCommand(1); break;
    case 3: ViewZoomCommand(2); break;
    default: break;
    }
}

void MotherFrm::ViewPrev_Mnu_Click() {
    // Does nothing when there is no current box.
    if (KvWavBoxClass* box = CurrentBox()) box->ViewPrevious();
}

void MotherFrm::Pan_Mnu_Click() {
    // Sets the pan tool for the next drag, replacing any zoom tool set before.
    if (FileRecord* r = CurrentRecord()) StateOf(*r).MouseToolMode = MouseToolMode::Pan;
}

void MotherFrm::View_ShowGrid_Mnu_Click() {
    // A global switch: every file shares it, though only the current box repaints here.
    GridShowOnScreen = !GridShowOnScreen;
    Commands().SetChecked(cmd::View_ShowGrid_Mnu, GridShowOnScreen);
    if (KvWavBoxClass* box = CurrentBox()) box->RefreshView();
}

void MotherFrm::View_FreqScale_Mnu_Click() {
    FrqScaleVisible = !FrqScaleVisible;
    Commands().SetChecked(cmd::View_FreqScale_Mnu, FrqScaleVisible);
    if (KvWavBoxClass* box = CurrentBox()) box->RefreshView();
}

// ---- Bookmark and Effects display options ---------------------------------------------------------

void MotherFrm::Bookmark_Show_Mnu_Click(int Index) {
    // The three style entries behave like radio buttons, so exactly the chosen one is checked.
    // Remarks are disabled under style 0 ("Do not Show"), and all open files repaint because the
    // style is global.
    BmStyle = Index;
    for (int i = 0; i <= 2; ++i) Commands().SetChecked(CommandOf(cmd::Bookmark_Show_Mnu, i), i == BmStyle);
    Commands().SetEnabled(cmd::Bookmark_ShowRem_Mnu, BmStyle != 0);
    RefreshViews();
}

void MotherFrm::Bookmark_ShowRem_Mnu_Click() {
    // Global like the style, so every open file's view is refreshed.
    BmRemarkVis = !BmRemarkVis;
    Commands().SetChecked(cmd::Bookmark_ShowRem_Mnu, BmRemarkVis);
    RefreshViews();
}

void MotherFrm::EffectNoisSampleMnu_Click(int Index) {
    // Stores the menu index 1..3, not the sample count shown in the caption.
    NoiseSampleSize = Index;
    for (int i = 1; i <= 3; ++i) Commands().SetChecked(CommandOf(cmd::EffectNoisSampleMnu, i), i == Index);
}

// ---- the editor's context menus -------------------------------------------------------------------

void MotherFrm::DisplayToggleMnu_Click(int Index) {
    // 0 shows samples and 1 shows hh:mm:ss.ss. The labels refresh at once and the choice is
    // written to General/ShowHhmmss so it persists.
    ShowHhmmss = Index;
    Commands().SetChecked(CommandOf(cmd::DisplayToggleMnu, 0), Index == 0);
    Commands().SetChecked(CommandOf(cmd::DisplayToggleMnu, 1), Index == 1);
    ShowViewSelectionLabels(0);
    WriteSetting("General", "ShowHhmmss", NumText(Index));
}

void MotherFrm::DisplayEnterValMnu_Click() {
    // Runs inside TrapCommand under the caption "Enter Value".
    TrapCommand("Enter Value", [] { EnterDisplayBoxValue(); });
}

// ---- Tools and Help -------------------------------------------------------------------------------

void MotherFrm::Help_Mnu_Click(int Index) {
    // Maps the Help menu index to a help topic number; an index not in the map, such as 1, opens
    // nothing.
    static const std::map<int, int> topics = {{0, 100}, {2, 1020}, {3, 1040}};
    if (auto t = topics.find(Index); t != topics.end()) ShowHelpTopic(t->second);
}

void MotherFrm::MnuZentavoTech_Click() { ShowHelpTopic(410); }

void MotherFrm::About_Menu_Click() {
    // Modal on the stack; the form is destroyed when the handler returns.
    About_R_Frm form(this);
    form.ShowModal();
}

void MotherFrm::Options_Mnu_Click() {
    {
        // The inner block destroys the options form before the new colours are applied.
        OptionsFrm form(this);
        form.ShowModal();
    }
    // Colours are checked first, then reapplied to this window and to the editor form, which is
    // also re-laid out; finally the current view repaints.
    CheckColorConflicts();
    SetObjectColors();
    if (WaveEditorForm) {
        WaveEditorForm->SetObjectColors();
        WaveEditorForm->ForcedFormResize();
    }
    if (KvWavBoxClass* box = CurrentBox()) box->RefreshView();
}

// ---- view and zoom ----------------------------------------------------------------------------------

void ViewZoomCommand(int16_t Code) {
    // Works on the current file only; it does nothing when no file is current.
    FileRecord* r = CurrentRecord();
    if (!r) return;
    KvWavBoxClass* box = WavBoxOf(CurrentFile);
    ViewInfo& v = r->View;
    // Cleared for every code before the switch, even codes that then return early, such as a zoom
    // that changes nothing or a missing selection. Only code 4 sets it again.
    v.ViewIsAll = false;
    const int32_t L = r->FileMemo->WavWaveINos;
    // Converts a double width to int32 through CLngClamp.
    auto N = [](double x) { return CLngClamp(x); };
    // Shared finish for codes 1, 2, 3, 5 and 6: the length is floored at 1 even without a box,
    // then the view is noted in the history and repainted.
    auto noteAndRepaint = [&] {
        // A view shows at least one sample.
        v.ViewLength = std::max(v.ViewLength, 1);
        if (!box) return;
        box->ViewPrevNoteValues();
        box->RefreshView();
    };
    switch (Code) {
    case 1:
    case 2:
        // ZoomedView updates start and length in place. A false result returns with no note or
        // repaint.
        if (!ZoomedView(Code, v.ViewStart, v.ViewLength, L)) return;
        noteAndRepaint();
        return;
    case 3:
        // One sample per pixel: the length becomes the width of Wave_Pic[1] in its scale units.
        // Without the editor form the length stays as it was.
        if (WaveEditorForm) v.ViewLength = N(WaveEditorForm->Wave_Pic[1]->ScaleWidth());
        // The start is pulled back so the view ends at the file's end, compared in 64 bits. With L
        // 10000, width 800 and start 9500, the start becomes 9200.
        if (v.ViewStart > int64_t(L) - v.ViewLength) v.ViewStart = L - v.ViewLength;
        // When the file is shorter than the width, the step above gives a negative start, which is
        // raised to 1 here.
        if (v.ViewStart < 1) v.ViewStart = 1;
        noteAndRepaint();
        return;
    case 4:
        // When the view already spans the whole file, nothing changes. Otherwise ViewIsAll is set
        // and ViewLength is left alone; the view repaints before it is noted, the reverse of
        // noteAndRepaint.
        if (v.ViewLength >= L) return;
        v.ViewIsAll = true;
        if (box) {
            box->RefreshView();
            box->ViewPrevNoteValues();
        }
        return;
    case 5:
        // A SelStart of 0 means there is no selection.
        if (v.SelStart == 0) {
            MsgBox("No selection found", vbOKOnly);
            return;
        }
        v.ViewStart = v.SelStart;
        // A real selection gives its length, for example 200 to 700 gives 500. A single point
        // views from it to the file's end: at 200 with L 1000 the length is 800.
        v.ViewLength = v.SelStart != v.SelEnd ? v.SelEnd - v.SelStart : L - v.SelStart;
        noteAndRepaint();
        return;
    case 6:
        // Needs both ends set and the end at least one past the start, compared in 64 bits.
        // PlayFrom 100 and PlayTo 400 show 300 samples starting at 100.
        if (v.PlayFrom != 0 && v.PlayTo != 0 && int64_t(v.PlayTo) - v.PlayFrom >= 1) {
            v.ViewStart = v.PlayFrom;
            v.ViewLength = v.PlayTo - v.PlayFrom;
            noteAndRepaint();
        } else {
            MsgBox("No playing range found", vbOKOnly);
        }
        return;
    default: return;
    }
}

} // namespace zv
