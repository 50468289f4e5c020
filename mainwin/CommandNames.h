/*
 * Each of the three X-macro lists is expanded more than once: here into char-array constants in
 * namespace cmd, and in CommandNames.cpp into the string list behind IsCommandName. A constant
 * from ZV_COMMAND_NAMES holds its quoted name, while one from the other two lists holds its own
 * identifier as text, so cmd::Undo_Mnu is "Undo_Mnu". A control array's constant is not a command
 * in the list; only CommandOf of it with a listed element is. Since all three lists become
 * identifiers in the one namespace cmd, one identifier cannot appear in two of them.
 */
#pragma once
// The names of the program's commands, one list. Whoever registers, enables,
// checks, captions or runs a command names it by a constant made from this
// list (cmd::EditUndo, cmd::Exit_Mnu), never by a string typed again, so the
// window that registers a command and the code that asks for it cannot drift
// apart.
//
// Adding a command: one line. A command with a name of its own (a tool button's
// and its menu entry's, a key's) goes into ZV_COMMAND_NAMES; a menu entry that
// no button runs is named after its control, one line of ZV_COMMAND_ENTRIES; a
// menu control array is one line of ZV_COMMAND_CONTROLS with the elements that
// are entries, and element i is the command CommandOf(cmd::Undo_Mnu, 3),
// "Undo_Mnu3". A test fails on any name that a window registers, a key table
// binds or any code asks the command table for, when it is not made here.
#include <string>
#include <vector>

namespace zv {

// Commands with names of their own: (constant, name).
#define ZV_COMMAND_NAMES(X)                                                                         \
    /* the tool buttons, and the menu entries they share */                                         \
    X(FileNew, "File New")                                                                          \
    X(FileOpen, "File Open")                                                                        \
    X(FileClose, "File Close")                                                                      \
    X(FileSave, "File Save")                                                                        \
    X(FileSaveAs, "File Save As")                                                                   \
    X(FileSaveAsMP3, "File Save As MP3")                                                            \
    X(FileSaveSelected, "File Save Selected")                                                       \
    X(FileChangeSize, "File Change Size")                                                           \
    X(FileFormat, "File Format")                                                                    \
    X(FileAutoDump, "File AutoDump")                                                                \
    X(EditUndo, "Edit Undo")                                                                        \
    X(EditCopy, "Edit Copy")                                                                        \
    X(EditCopyToNew, "Edit Copy to New")                                                            \
    X(EditCopyAnotherFile, "Edit Copy Another File")                                                \
    X(EditCut, "Edit Cut")                                                                          \
    X(EditDelete, "Edit Delete")                                                                    \
    X(EditTrim, "Edit Trim")                                                                        \
    X(EditOverlap, "Edit Overlap")                                                                  \
    X(EditPasteReplace, "Edit Paste Replace")                                                       \
    X(EditPasteInsert, "Edit Paste Insert")                                                         \
    X(EditPasteMultiInsert, "Edit Paste Multi Insert")                                              \
    X(EditPasteMix, "Edit Paste Mix")                                                               \
    X(EditPasteModulate, "Edit Paste Modulate")                                                     \
    X(EditPasteCrossFade, "Edit Paste Cross Fade")                                                  \
    X(EditPasteNew, "Edit Paste New")                                                               \
    X(VolumeMaximize, "Volume Maximize")                                                            \
    X(VolumeFadeOut, "Volume Fade Out")                                                             \
    X(VolumeFadeIn, "Volume Fade In")                                                               \
    X(VolumeChange, "Volume Change")                                                                \
    X(VolumeCompressSimple, "Volume Compress Simple")                                               \
    X(VolumeCompressDynamic, "Volume Compress Dynamic")                                             \
    X(VolumeSilence, "Volume Silence")                                                              \
    X(DrawWithPencil, "Draw with Pencil")                                                           \
    X(DrawDone, "Draw Done")                                                                        \
    X(GenerateInsertSilence, "Generate Insert Silence")                                             \
    X(GenerateSineWave, "Generate Sine Wave")                                                       \
    X(GenerateNoise, "Generate Noise")                                                              \
    X(EffectsEqualizer, "Effects Equalizer")                                                        \
    X(EffectsBandPass, "Effects Band pass")                                                         \
    X(EffectsNoiseChoose, "Effects Noise Choose")                                                   \
    X(EffectsNoiseFilter, "Effects Noise Filter")                                                   \
    X(EffectsEcho, "Effects Echo")                                                                  \
    X(EffectsReverb, "Effects Reverb")                                                              \
    X(EffectsModulate, "Effects Modulate")                                                          \
    X(EffectsStrechShrink, "Effects Strech Shrink")                                                 \
    X(EffectsDeleteSilence, "Effects Delete Silence")                                               \
    X(TransformReverse, "Transform Reverse")                                                        \
    X(TransformInvert, "Transform Invert")                                                          \
    X(TransformMoveUpDown, "Transform Move Up Down")                                                \
    X(TransformForwardBack, "Transform Forward Back")                                               \
    X(TransformInterchange, "Transform Interchange")                                                \
    X(TransformChannelMix, "Transform Channel Mix")                                                 \
    X(BookmarkAddSelection, "Bookmark Add Selection")                                               \
    X(BookmarkAddView, "Bookmark Add View")                                                         \
    X(BookmarkAddPlay, "Bookmark Add Play")                                                         \
    X(BookmarkAddEnterValue, "Bookmark Add Enter Value")                                            \
    X(BookmarkDeleteSelected, "Bookmark Delete Selected")                                           \
    X(BookmarkDeleteOne, "Bookmark Delete One")                                                     \
    X(BookmarkGoTo, "Bookmark Go To")                                                               \
    X(BookmarkManage, "Bookmark Manage")                                                            \
    X(ToolsCdRipper, "Tools Cd Ripper")                                                             \
    X(ToolsOptions, "Tools Options")                                                                \
    X(Help, "Help")                                                                                 \
    X(PlayMainSelection, "Play Main Selection")                                                     \
    X(PlayMainSelectionReverse, "Play Main Selection Reverse")                                      \
    X(PlayAll, "Play All")                                                                          \
    X(PlayViewingArea, "Play Viewing Area")                                                         \
    X(PlayReplay, "Play Replay")                                                                    \
    X(PlayReplayReverse, "Play Replay Reverse")                                                     \
    X(PlayPause, "Play Pause")                                                                      \
    X(PlayStop, "Play Stop")                                                                        \
    X(PlayRecord, "Play Record")                                                                    \
    X(PlayUTurn, "Play U - Turn")                                                                   \
    X(PlayLoop, "Play Loop")                                                                        \
    X(PlayGearNormal, "Play Gear Normal")                                                           \
    X(PlayGearChange, "Play Gear Change")                                                           \
    X(PlayGearFineChange, "Play Gear FineChange")                                                   \
    X(PlaySpeed, "Play Speed")                                                                      \
    X(ViewZoomMouse, "View Zoom Mouse")                                                             \
    X(ViewZoomInOut, "View Zoom InOut")                                                             \
    X(ViewZoomIn, "View Zoom In")                                                                   \
    X(ViewZoomOut, "View Zoom Out")                                                                 \
    X(ViewPrevious, "View Previous")                                                                \
    X(View1, "View 1")                                                                              \
    X(ViewAll, "View All")                                                                          \
    X(ViewSelected, "View Selected")                                                                \
    X(ViewPlay, "View Play")                                                                        \
    X(ViewBookmark, "View Bookmark")                                                                \
    X(ViewPan, "View Pan")                                                                          \
    X(SelectReset, "Select Reset")                                                                  \
    X(SelectWithMouse, "Select With Mouse")                                                         \
    X(SelectStartWithMouse, "Select Start With Mouse")                                              \
    X(SelectEndWithMouse, "Select End With Mouse")                                                  \
    X(SelectPrevious, "Select Previous")                                                            \
    X(SelectAll, "Select All")                                                                      \
    X(SelectViewingArea, "Select Viewing Area")                                                     \
    X(SelectPlayingArea, "Select Playing Area")                                                     \
    X(SelectBookmark, "Select Bookmark")                                                            \
    X(SelectQuickTranscript, "Select Quick Transcript")                                             \
    /* the editor's own keys (view/EditorKeys.h) */                                                 \
    X(EditorEscape, "Editor Escape")                                                                \
    X(PlayOrStop, "Play Or Stop")                                                                   \
    X(PlayTurnAround, "Play Turn Around")                                                           \
    X(PlaySelectionNow, "Play Selection Now")                                                       \
    X(ViewShiftLeft, "View Shift Left")                                                             \
    X(ViewShiftRight, "View Shift Right")                                                           \
    X(ViewToStart, "View To Start")                                                                 \
    X(ViewToEnd, "View To End")                                                                     \
    X(ViewAtSelectionStart, "View At Selection Start")                                              \
    X(ViewAtSelectionEnd, "View At Selection End")                                                  \
    X(ViewRedraw, "View Redraw")                                                                    \
    X(HotKeyMark, "Hot Key Mark")                                                                   \
    X(HotKeyPoint, "Hot Key Point")                                                                 \
    X(HotKeyStart, "Hot Key Start")                                                                 \
    X(HotKeyEnd, "Hot Key End")                                                                     \
    X(HotKeyRename, "Hot Key Rename")                                                               \
    X(HotKeyBack, "Hot Key Back")

// Menu entries no tool button runs, named after their control.
#define ZV_COMMAND_ENTRIES(X)                                                                       \
    X(Format_Channel_Mono_Menu)                                                                     \
    X(Format_Channel_Stereo_Menu)                                                                   \
    X(FilePropMnu)                                                                                  \
    X(Save_Bookmark_Mnu)                                                                            \
    X(BatchProcess_FileTypConv_Mnu)                                                                 \
    X(BatchProcess_Stretch_Mnu)                                                                     \
    X(ExportWma_Mnu)                                                                                \
    X(Exit_Mnu)                                                                                     \
    X(SelectEnter_Mnu)                                                                              \
    X(View_ShowGrid_Mnu)                                                                            \
    X(View_FreqScale_Mnu)                                                                           \
    X(Bookmark_ShowRem_Mnu)                                                                         \
    X(Generate_Silence_Mnu)                                                                         \
    X(PitchShift_Mnu)                                                                               \
    X(TimeStretch_Mnu)                                                                              \
    X(MnuZentavoTech)                                                                               \
    X(About_Menu)                                                                                   \
    X(DisplayEnterValMnu)                                                                           \
    X(Pop_ChangeSize_Mnu)

// Menu control arrays with the elements that are entries: (control, elements...).
#define ZV_COMMAND_CONTROLS(X)                                                                      \
    X(Format_Bit_Menu, 0, 1)                                                                        \
    X(Format_FrQ_Menu, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10)                                            \
    X(BatchProcess_Equalize_Mnu, 0, 1)                                                              \
    X(FileLastFilesMnu, 0, 1, 2, 3, 4, 5)                                                           \
    X(Undo_Mnu, 2, 3)                                                                               \
    X(Edit_SelectChannel_Mnu, 0, 1, 2)                                                              \
    X(View_ToolBtnSize_Mnu, 1, 2)                                                                   \
    X(Bookmark_Show_Mnu, 0, 1, 2)                                                                   \
    X(Volume_Change_Mnu, 0, 11, 12, 13, 14, 15, 16, 17)                                             \
    X(Volume_SimpComp_Mnu, 0, 11, 12, 13, 14, 15, 16, 17, 21)                                       \
    X(EffectNoisSampleMnu, 1, 2, 3)                                                                 \
    X(SoundTmpoMnu, 1, 2)                                                                           \
    X(SoundVolMnu, 1)                                                                               \
    X(Help_Mnu, 2, 3)                                                                               \
    X(DisplayToggleMnu, 0, 1)                                                                       \
    X(HeightDisplayToggleMnu, 0, 1, 2)                                                              \
    X(BookmrkHeightPopMnu, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10)                                           \
    X(FileFoldPicClosePopMnu, 0, 1, 2)

namespace cmd {
// Inline constexpr arrays give one object per constant across every file that includes this
// header, and the array's size counts the closing zero: cmd::Help has size 5.
#define ZV_COMMAND_NAME_CONSTANT(id, name) inline constexpr char id[] = name;
// Callers use the identifier, so a name with spaces or punctuation such as "Play U - Turn" is
// spelled only once, in the list above.
ZV_COMMAND_NAMES(ZV_COMMAND_NAME_CONSTANT)
#undef ZV_COMMAND_NAME_CONSTANT
#define ZV_COMMAND_ENTRY_CONSTANT(control) inline constexpr char control[] = #control;
ZV_COMMAND_ENTRIES(ZV_COMMAND_ENTRY_CONSTANT)
#undef ZV_COMMAND_ENTRY_CONSTANT
#define ZV_COMMAND_CONTROL_CONSTANT(control, ...) inline constexpr char control[] = #control;
ZV_COMMAND_CONTROLS(ZV_COMMAND_CONTROL_CONSTANT)
#undef ZV_COMMAND_CONTROL_CONSTANT
} // namespace cmd

// The command of element Index of a menu control array: ("Undo_Mnu", 3) is "Undo_Mnu3".
std::string CommandOf(const std::string& control, int Index);

// Whether the list makes name.
bool IsCommandName(const std::string& name);

// Every name the list makes, control arrays spelled out.
std::vector<std::string> CommandNameList();

} // namespace zv
