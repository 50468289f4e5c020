/*
 * Builds the tool-button table from one fixed list of button specs in twelve groups, and turns
 * clicks on those buttons into commands. ToolButtonTableInit resets ToolBtnGroups and fills each
 * group in list order through ToolButtonNameAdd, so a button's index is its position among its
 * group's specs. It then sets fold state from the stored settings and each button's disabled flag
 * from the command table. ToolButtonClicked treats index 0 as the group's fold strip and any other
 * index as a button, which RunGroupCommand runs by name through Commands().
 * RegisterToolButtonCommands adds the handlers for the play-group and pop-up-menu buttons, and
 * UpdatePopupButtonCommands keeps the pop-up buttons enabled only while their menus offer
 * something.
 */
#include "mainwin/ToolBtnTable.h"
#include "app/Settings.h"
#include "app/ui/DsPlayClass.h"
#include "app/ui/GuideTipMod.h"
#include "mainwin/CommandTable.h"
#include "mainwin/CommandNames.h"
#include "mainwin/MotherFrm.h"
#include "mainwin/PlayControls.h"
#include "mainwin/ToolPanel.h"
#include "mainwin/UserGuidMod.h"
#include "platform/CommandTrap.h"
#include "platform/Dialogs.h"
#include "platform/Env.h"
#include "platform/VbNum.h"
#include "storage/FileRecords.h"
#include <QAction>
#include <QMenu>
#include <unordered_map>

namespace zv {

// Indexed by group number 1..ToolBtnGroupsMax, with slot 0 unused; each group's Buttons vector is
// also 1-based, so after initialisation Buttons.size() is always ButtonCount + 1.
std::vector<ToolBtnGroup> ToolBtnGroups;

// Each entry holds the group number, the command name, the tool tip and the guide text, in that
// order. Order inside a group fixes the button index: FileNew is button 1 of group 1 and FileOpen
// is button 2.
const std::vector<ToolButtonSpec>& ToolButtonSpecs() {
    // Built once on first call and never changed afterwards, so pointers to its entries stay valid
    // for the whole run, which the name lookup below relies on.
    static const std::vector<ToolButtonSpec> defs = {
        {1, cmd::FileNew, "New", "Use this button to create a new audio file."},
        {1, cmd::FileOpen, "Open", "Use this button to open an audio file."},
        {1, cmd::FileClose, "Close", "Use this button to close the current audio file."},
        {1, cmd::FileSave, "Save", "Use this button to save the current audio file."},
        {1, cmd::FileSaveAs, "Save As..", "Use this button to save the current audio file under a new name."},
        {1, cmd::FileSaveAsMP3, "Save As Mp3", "Use this button to save the current audio file as an mp3 file."},
        {1, cmd::FileSaveSelected, "Save Selected", "Use this button to save the selected part as an audio file."},
        {1, cmd::FileChangeSize, "Change Size",
         "Use this button to change the size/duration of the current audio file."},
        {1, cmd::FileFormat, "Format",
         "Use this button to change the format (channels, bits, sampling rate) of the current audio file."},
        {1, cmd::FileAutoDump, "Auto Dump", "Use this button to dump reversals to file."},

        {2, cmd::EditUndo, "Undo", "Use this button to reverse the last changes to the audio/waveform."},
        {2, cmd::EditCopy, "Copy Selected", "Use this button to copy the selected audio/waveform to the clip board."},
        {2, cmd::EditCopyToNew, "Copy Selected to New",
         "Use this button to copy the selected audio/waveform into a new file."},
        {2, cmd::EditCopyAnotherFile, "Copy a file from disk",
         "Use this button to copy an audio file from the disk to the clip board."},
        {2, cmd::EditCut, "Cut",
         "Use this button to cut the selected audio/waveform (Delete and copy to clip board)."},
        {2, cmd::EditDelete, "Delete", "Use this button to delete the selected audio/waveform."},
        {2, cmd::EditTrim, "Trim (keep selected, delete the rest)",
         "Use this button to keep the audio/waveform only in the selected range and delete the remaining."},
        {2, cmd::EditOverlap, "Lap (Overlap/Transition)",
         "Cut and overlap the audio/waveform in the selected range (used to reduce the duration without losing "
         "audio)."},
        {2, cmd::EditPasteReplace, "Paste - Replace",
         "Paste the copied audio/waveform at the selected location replacing the original audio."},
        {2, cmd::EditPasteInsert, "Paste - Insert",
         "Insert the copied audio/waveform at the selected location moving the original audio."},
        {2, cmd::EditPasteMultiInsert, "Paste - Multi-insert",
         "Insert multiple looping copies of copied audio/waveform at the selected location moving the original "
         "audio."},
        {2, cmd::EditPasteMix, "Paste - Mix", "Mix the copied audio/waveform at the selected location with the original audio."},
        {2, cmd::EditPasteModulate, "Paste - Modulate",
         "Merge the copied audio/waveform at the selected location modulating with the original audio (This will "
         "create special sound)."},
        {2, cmd::EditPasteCrossFade, "Paste - Cross-Fade",
         "Mix the copied audio/waveform at the selected location with the original audio with a gradual volume "
         "change."},
        {2, cmd::EditPasteNew, "Paste - New", "Use this button to paste the copied audio/waveform as a new file."},

        {3, cmd::VolumeMaximize, "Maximize", "Use this button to raise the volume of the selected part to the maximum level."},
        {3, cmd::VolumeFadeOut, "Fade Out", "Use this button to fade out the volume over the selected part."},
        {3, cmd::VolumeFadeIn, "Fade In", "Use this button to fade in the volume over the selected part."},
        {3, cmd::VolumeChange, "Change Volume",
         "Use this to change the volume from the current level, like a local increase or decrease for a selected "
         "part."},
        {3, cmd::VolumeCompressSimple, "Simple Compress/Expand",
         "Adjust the volume to a percentage of normal level. Bringing the highest point within the selected part "
         "to maximum level is 100%."},
        {3, cmd::VolumeCompressDynamic, "Dynamic Compress/Expand",
         "Adjust the volume dynamically at every moment to a percentage of normal level. Audio with varying volume "
         "level can be made to one level."},
        {3, cmd::VolumeSilence, "Silence", "Use this button to silence the selected part."},

        {4, cmd::DrawWithPencil, "Draw with mouse", "Use this button to draw the waveform with the mouse."},
        {4, cmd::DrawDone, "Done - draw with mouse", "Use this button to finish drawing with the mouse."},
        {4, cmd::GenerateInsertSilence, "Insert Silence", "Use this button to insert silence at the selected place."},
        {4, cmd::GenerateSineWave, "Sine wave", "Use this button to generate a sine wave."},
        {4, cmd::GenerateNoise, "Noise", "Use this button to generate noise."},

        {5, cmd::EffectsEqualizer, "Equalizer",
         "Use this button to change the volume of each frequency band (equalizer)."},
        {5, cmd::EffectsBandPass, "Band Pass/Stop Filter", "Use this button to pass or stop a band of frequencies."},
        {5, cmd::EffectsNoiseChoose, "Choose Pure Noise",
         "Before noise filtering, select small part of only noise and use this button to let the program define "
         "noise pattern in your audio."},
        {5, cmd::EffectsNoiseFilter, "Apply Noise Filter",
         "Filter noise keeping only the original audio. You should have done 'Choose Pure Noise' before this "
         "command."},
        {5, cmd::EffectsEcho, "Echo", "Use this button to add an echo to the selected part."},
        {5, cmd::EffectsReverb, "Reverb", "Use this button to add reverb to the selected part."},
        {5, cmd::EffectsModulate, "Modulate", "Use this button to modulate the selected part."},
        {5, cmd::EffectsStrechShrink, "Stretch",
         "This will stretch the sound from female voice to male voice and vice versa."},
        {5, cmd::EffectsDeleteSilence, "Delete Silence", "This will delete the unwanted silence part to save the time."},

        {6, cmd::TransformReverse, "Reverse", "Use this button to reverse the selected part, so that it plays backwards."},
        {6, cmd::TransformInvert, "Invert",
         "Use this button to invert the waveform for the selected part. Positive sample becomes negative and "
         "vice versa, no audible difference."},
        {6, cmd::TransformMoveUpDown, "Move Up/Down",
         "Use this button to move the waveform up or down. Used to avoid the waveform going out of limit while "
         "mixing various frequency sounds."},
        {6, cmd::TransformForwardBack, "Move Forward/Back", "Use this button to move the waveform forward or back in time."},
        {6, cmd::TransformInterchange, "Interchange Left-Right", "Use this button to interchange the left and right channels."},
        {6, cmd::TransformChannelMix, "Channel Mix",
         "Used to add or subtract two (left and right) channels and put the result in one."},

        {7, cmd::BookmarkAddSelection, "Add selection to bookmark", "Use this button to add the selection as a bookmark."},
        {7, cmd::BookmarkAddView, "Add view to bookmark", "Use this button to add the viewing area as a bookmark."},
        {7, cmd::BookmarkAddPlay, "Add played to bookmark", "Use this button to add the last played range as a bookmark."},
        {7, cmd::BookmarkAddEnterValue, "Add bookmark by entering",
         "Use this button to add a bookmark by entering its start and end."},
        {7, cmd::BookmarkDeleteSelected, "Delete selected bookmarks",
         "Deletes all the bookmarks within the current selection."},
        {7, cmd::BookmarkDeleteOne, "Delete a bookmark", "Use this button to choose a bookmark from a list and delete it."},
        {7, cmd::BookmarkGoTo, "Go to bookmark", "Use this button to go to a bookmark."},
        {7, cmd::BookmarkManage, "Manage bookmark",
         "This will open the Manage bookmark window, to edit and view properties of all bookmarks."},

        {8, cmd::ToolsCdRipper, "CD Ripper / Extractor", "Use this button to extract the audio tracks of a CD."},
        {8, cmd::ToolsOptions, "Options", "Use this button to open the options window."},
        {8, cmd::Help, "Help", "Use this button to open the help pages."},

        {9, cmd::PlayMainSelection, "Play Selected", "Use this button to play the selection."},
        {9, cmd::PlayMainSelectionReverse, "Play Selected - Reverse", "Use this button to play the selection in reverse."},
        {9, cmd::PlayAll, "Play All", "Use this button to play all."},
        {9, cmd::PlayViewingArea, "Play View", "Use this button to play the viewing area."},
        {9, cmd::PlayReplay, "Replay", "Use this button to replay the last played (play selection on scale)."},
        {9, cmd::PlayReplayReverse, "Replay - Reverse",
         "Use this button to replay the last played in reverse (play selection on scale)."},
        {9, cmd::PlayPause, "Pause/Continue", "Use this button to pause the play, or to continue a paused play."},
        {9, cmd::PlayStop, "Stop play", "Use this button to stop the play."},
        {9, cmd::PlayRecord, "Record",
         "Use this button to record audio. Record from source like mic, external player etc.."},

        {10, cmd::PlayUTurn, "U-Turn",
         "Use this button to toggle/change the play direction of currently playing sound."},
        {10, cmd::PlayLoop, "Loop (On/Off)",
         "Click to toggle between Loop ON and OFF (toggle between play loop and play once)."},
        {10, cmd::PlayGearNormal, "Normal Gear (Play speed)",
         "Click here to bring back the playing speed gear and play speed slider to normal speed. (Set to 100%)"},
        {10, cmd::PlayGearChange, "Change Gear (Play speed)",
         "Click here to change the playing speed gear. Toggle between 50%, 100%, 200% and 300%"},
        {10, cmd::PlayGearFineChange, "Change Fine Gear (Play speed)",
         "Click here to fine change the playing speed gear. Toggle between 70%, 80%, 90%, 100% and 110%"},
        {10, cmd::PlaySpeed, "Play speed", "Shows the forward and reverse play speed (tempo %)."},

        {11, cmd::ViewZoomMouse, "Zoom (mouse select)",
         "Use this button and then select a range on the waveform with the mouse to zoom into it."},
        {11, cmd::ViewZoomInOut, "Zoom In/Out - at mouse click",
         "Use this button and then click on the waveform to zoom in or out at that place."},
        {11, cmd::ViewZoomIn, "Zoom In", "Use this button to zoom in."},
        {11, cmd::ViewZoomOut, "Zoom Out", "Use this button to zoom out."},
        {11, cmd::ViewPrevious, "View Previous", "Use this button to go back to the previous view."},
        {11, cmd::View1, "View 1 : 1", "Use this button to zoom in 1:1. One Pixel on the screen will show one sample."},
        {11, cmd::ViewAll, "View All", "Use this button to view the whole audio file."},
        {11, cmd::ViewSelected, "View Selection", "Use this button to view the selection."},
        {11, cmd::ViewPlay, "View Playing", "Use this button to view the playing range."},
        {11, cmd::ViewBookmark, "View Bookmark", "Use this button to view a bookmark."},
        {11, cmd::ViewPan, "Pan (drag with mouse)",
         "Use this button and then use the mouse on the waveform to drag the view (panning or shift the view "
         "sideways)."},

        {12, cmd::SelectReset, "Reset", "Use this button to clear the selection."},
        {12, cmd::SelectWithMouse, "Select (use mouse)",
         "Simple mouse select. Use this button and click at two places to make a selection."},
        {12, cmd::SelectStartWithMouse, "Select Start (use mouse)",
         "Use this button and then click on the waveform to set the start of the selection."},
        {12, cmd::SelectEndWithMouse, "Select End (use mouse)",
         "Use this button and then click on the waveform to set the end of the selection."},
        {12, cmd::SelectPrevious, "Select Previous", "Use this button to go back to the previous selection."},
        {12, cmd::SelectAll, "Select All", "Use this button to select the whole audio file."},
        {12, cmd::SelectViewingArea, "Select View", "Use this button to select the viewing area."},
        {12, cmd::SelectPlayingArea, "Select Play", "Selects the current play range (from play scale)."},
        {12, cmd::SelectBookmark, "Select Bookmark", "Use this button to select a bookmark."},
        {12, cmd::SelectQuickTranscript, "Quick Transcript", "Use this button to open Quick Transcript Window."},
    };
    return defs;
}

// Returns the spec whose Name matches, or nullptr for a name that is not a tool button.
const ToolButtonSpec* FindToolButtonSpec(const std::string& name) {
    // Built on the first lookup from the static list; emplace keeps the first spec if two entries
    // ever share a name.
    static const std::unordered_map<std::string, const ToolButtonSpec*> byName = [] {
        std::unordered_map<std::string, const ToolButtonSpec*> m;
        for (const ToolButtonSpec& s : ToolButtonSpecs()) m.emplace(s.Name, &s);
        return m;
    }();
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
}

namespace {

// Per-group layout data: the picture name copied into the group, the panel the group sits on, and
// the default text used for the group's stored visibility setting.
struct GroupDesign {
    const char* PicName;
    int32_t PanelNo;
    const char* FoldDefault;
};
// Indexed by group number like ToolBtnGroups, with entry 0 as a placeholder. Groups 1–8 go on
// panel 1 and groups 9–12 on panel 2; defaults of "0" start Generate, Effect, Transform and
// Bookmark folded.
const GroupDesign Designs[ToolBtnGroupsMax + 1] = {
    {"", 0, ""},
    {"FileBtnPic", 1, "1"},   {"EditBtnPic", 1, "1"},   {"VolumeBtnPic", 1, "1"}, {"GenerateBtnPic", 1, "0"},
    {"EffectBtnPic", 1, "0"}, {"TransBtnPic", 1, "0"},  {"BokmrkBtnPic", 1, "0"}, {"ToolsBtnPic", 1, "1"},
    {"PlayBtnPic", 2, "1"},   {"PlayBtn2Pic", 2, "1"},  {"ViewBtnPic", 2, "1"},   {"SelectBtnPic", 2, "1"},
};

// Also checks the vector's size, so before ToolButtonTableInit has run every group counts as
// invalid and the public calls below return early.
bool ValidGroup(int32_t g) { return g >= 1 && g <= ToolBtnGroupsMax && g < static_cast<int32_t>(ToolBtnGroups.size()); }

// A group's dispatcher knows exactly the names of its own group.
bool GroupKnows(int32_t g, const std::string& name) {
    // A slot passes only if its name has a spec listing the same group; a name added by
    // ToolButtonNameAdd under some other group number fails here.
    const ToolButtonSpec* s = FindToolButtonSpec(name);
    return s && s->Group == g;
}

// The record is looked up before the range test, but it is only trusted once CurrentFile is in
// 1..FileRecordsMax, the pointer is non-null and the record is not free.
bool HasCurrentFile() {
    const FileRecord* r = FileRecordAt(CurrentFile);
    return CurrentFile >= 1 && CurrentFile <= FileRecordsMax && r && !r->IsFree;
}

// Repeats the index check because it can be reached with any index. It then refuses play-group
// clicks without an open file and reports a name that does not belong to the group instead of
// running it.
void RunGroupCommand(int32_t g, int32_t idx) {
    const ToolBtnGroup& grp = ToolBtnGroups[g];
    if (idx < 1 || idx > grp.ButtonCount) return;
    // The play group, Record included, acts only on a file.
    if (g == 9 && !HasCurrentFile()) return;
    const std::string& name = grp.Buttons[idx].BtnName;
    if (!GroupKnows(g, name)) {
        MsgBox("Command Missing.", vbOKOnly, AppTitle);
        return;
    }
    // The command table finds the handler registered under this name; for play and pop-up buttons
    // that is the lambda added in RegisterToolButtonCommands.
    Commands().Run(name);
}

// One in five clicks of the green and blue play buttons offers a tip.
void MaybePlayTip(const char* firstLine) {
    // Rnd below 0.2 shows the tip, so a roll of 0.15 shows it and 0.2 does not. A null tip, as for
    // Play All or Stop, never shows anything.
    if (!firstLine || Random().Rnd() >= 0.2f) return;
    ShowUserGuideTip(std::string(firstLine) + "\r\nSelecting or clicking on the scale will also play.", "", false);
}

// Ties a play-group command name to the PlayAction it sends and to the tip that may be offered on
// a click, or nullptr for no tip.
struct PlayButton {
    const char* Name;
    PlayAction Action;
    const char* Tip;
};
// Eight entries, each registered in a loop in RegisterToolButtonCommands; U-Turn and the loop and
// gear buttons are registered there one by one instead.
const PlayButton PlayButtons[] = {
    {cmd::PlayMainSelection, PlayAction::PlaySelection,
     "This green button will play the current wave-form selection. It will also set the play selection on scale."},
    {cmd::PlayMainSelectionReverse, PlayAction::PlaySelectionReversed,
     "This green button will reverse play the current waveform selection. It will also set the play selection on "
     "scale."},
    {cmd::PlayAll, PlayAction::PlayAll, nullptr},
    {cmd::PlayViewingArea, PlayAction::PlayView, nullptr},
    {cmd::PlayReplay, PlayAction::Replay, "This blue button will replay the last played, as the selection on middle scale."},
    {cmd::PlayReplayReverse, PlayAction::ReplayReversed,
     "This blue button will reverse replay the last played, as the selection on middle scale."},
    {cmd::PlayPause, PlayAction::PauseOrContinue, nullptr},
    {cmd::PlayStop, PlayAction::Stop, nullptr},
};

// The three buttons that open a menu of the main window as a pop-up.
struct PopupButton {
    // The command name of the tool button.
    const char* Name;
    // The name the main window's SubMenu lookup uses to find the menu to show.
    const char* Menu;
};
const PopupButton PopupButtons[] = {
    {cmd::FileFormat, "Format_Mnu"},
    {cmd::VolumeChange, "Volume_ChangeMother_Mnu"},
    {cmd::VolumeCompressSimple, "Volume_SimpCmpMother_Mnu"},
};

// Yields nullptr while there is no main window, and callers treat that the same as a menu that
// cannot be found.
QMenu* MainMenuNamed(const char* name) {
    return MotherForm ? MotherForm->SubMenu(name) : nullptr;
}

// Offers the enabled entries of the menu through the message seam, the checked
// ones ticked, and runs the chosen one.
void ShowMenuAsPopup(const char* menuName) {
    // Nothing is shown when the menu cannot be found.
    QMenu* menu = MainMenuNamed(menuName);
    if (!menu) return;
    // items and actions run in parallel, so the chosen index selects the QAction directly; a
    // separator slot holds nullptr.
    std::vector<PopupItem> items;
    std::vector<QAction*> actions;
    for (QAction* a : menu->actions()) {
        // Hidden entries and sub-menu entries are never offered, and separators are checked before
        // the enabled test so they are kept whatever their state.
        if (!a->isVisible() || a->menu()) continue;
        if (a->isSeparator()) {
            // A separator is added only after a real item and never twice in a row, which drops
            // leading and repeated separators. For example, [sep, A, sep, sep, B disabled, sep]
            // becomes [A, "-"] here.
            if (!items.empty() && items.back().Caption != "-") {
                items.push_back({"-"});
                actions.push_back(nullptr);
            }
            continue;
        }
        if (!a->isEnabled()) continue;
        items.push_back({a->text().toStdString(), a->isChecked()});
        actions.push_back(a);
    }
    // Trims the one trailing separator left over, so the example above ends as just [A].
    if (!items.empty() && items.back().Caption == "-") {
        items.pop_back();
        actions.pop_back();
    }
    // A menu with no enabled entry shows no pop-up at all.
    if (items.empty()) return;
    const int chosen = Dialogs().ShowPopupMenu(items);
    // Any index outside the list, or one that points at a separator, triggers nothing.
    if (chosen >= 0 && chosen < static_cast<int>(actions.size()) && actions[chosen]) actions[chosen]->trigger();
}

// The name must be in the spec list, since the spec is used without a null check; the tool tip
// text serves as both caption and tool tip.
CommandDef ButtonCommand(const char* name) {
    const ToolButtonSpec* s = FindToolButtonSpec(name);
    return {.Name = name, .Caption = s->ToolTip, .ToolTip = s->ToolTip, .Guide = s->Guide};
}

} // namespace

// Settings key for a group's fold state, for example "GroupVisible3" for group 3.
std::string GroupVisibleKey(int32_t BtnGrpNo) { return "GroupVisible" + std::to_string(BtnGrpNo); }

// Names for an invalid group are dropped without a message.
void ToolButtonNameAdd(int32_t BtnGrpNo, const std::string& BtnName) {
    if (!ValidGroup(BtnGrpNo)) return;
    ToolBtnGroup& g = ToolBtnGroups[BtnGrpNo];
    // Grows the vector to ButtonCount + 1 so the new name lands at the new count. Example: a fresh
    // group has count 0 and size 1, and after one call it has count 1, size 2 and the name in
    // Buttons[1].
    g.ButtonCount += 1;
    g.Buttons.resize(static_cast<size_t>(g.ButtonCount) + 1);
    g.Buttons[g.ButtonCount].BtnName = BtnName;
}

void ToolButtonTableInit() {
    // Replaces every group, so calling this again rebuilds the table from scratch rather than
    // adding the specs a second time.
    ToolBtnGroups.assign(ToolBtnGroupsMax + 1, ToolBtnGroup{});
    for (int32_t g = 1; g <= ToolBtnGroupsMax; ++g) {
        ToolBtnGroups[g].PicName = Designs[g].PicName;
        // Creates the unused slot 0 before any name is added, so the first name lands at index 1.
        ToolBtnGroups[g].Buttons.resize(1);
    }
    // Adds names in spec order, which fixes each button's index within its group.
    for (const ToolButtonSpec& s : ToolButtonSpecs()) ToolButtonNameAdd(s.Group, s.Name);
    for (int32_t g = 1; g <= ToolBtnGroupsMax; ++g) {
        ToolBtnGroup& grp = ToolBtnGroups[g];
        grp.PanelNo = Designs[g].PanelNo;
        // Any stored text but the number 1 folds the group.
        grp.Visible = ReadSettingBool("ToolButton", GroupVisibleKey(g), Designs[g].FoldDefault);
        for (int32_t b = 1; b <= grp.ButtonCount; ++b) {
            grp.Buttons[b].Visible = true;
            // The disabled flag reflects the command table only at this moment; it is not kept in
            // step with later changes here.
            grp.Buttons[b].Disabled = !Commands().Enabled(grp.Buttons[b].BtnName);
        }
    }
}

// Group 0 is ignored without a message, while any other group outside the table gets an error box.
void ToolButtonClicked(int32_t ClickedBtnGrpNo, int32_t ClickedBtnIndx) {
    if (ClickedBtnGrpNo == 0) return;
    if (!ValidGroup(ClickedBtnGrpNo)) {
        MsgBox("Tool button command not found", vbOKOnly, AppTitle);
        return;
    }
    ToolBtnGroup& grp = ToolBtnGroups[ClickedBtnGrpNo];
    // Index 0 is the fold strip. It flips the group's visibility, stores it as "1" or "0", which
    // ReadSettingBool reads back at the next init, and re-lays the panel.
    if (ClickedBtnIndx == 0) {
        grp.Visible = !grp.Visible;
        WriteSetting("ToolButton", GroupVisibleKey(ClickedBtnGrpNo), grp.Visible ? "1" : "0");
        ToolPanelRelayout();
        return;
    }
    // Out-of-range and disabled buttons are ignored silently.
    if (ClickedBtnIndx < 1 || ClickedBtnIndx > grp.ButtonCount || grp.Buttons[ClickedBtnIndx].Disabled) return;
    RunGroupCommand(ClickedBtnGrpNo, ClickedBtnIndx);
}

// Index 0 shows the fold-arrow guide rather than a button's guide; invalid groups show nothing.
void ToolButtonShowUserGuide(int32_t BtnGrpNo, int32_t BtnIndx) {
    if (!ValidGroup(BtnGrpNo)) return;
    if (BtnIndx == 0) {
        ShowGuideFoldArrow();
        return;
    }
    ShowGuideToolButton(BtnGrpNo, BtnIndx);
}

// When the name is also a tool button, the spec's tool tip and guide replace the caller's, so menu
// and button show the same texts. The handler always runs inside TrapCommand under trapTitle.
void AddMenuCommand(CommandDef def, QObject* owner, const std::string& trapTitle, std::function<void()> run) {
    if (const ToolButtonSpec* b = FindToolButtonSpec(def.Name)) {
        def.ToolTip = b->ToolTip;
        def.Guide = b->Guide;
    }
    Commands().Add(std::move(def), owner, [run = std::move(run), trapTitle] { TrapCommand(trapTitle, run); });
}

// An empty trapTitle makes each command use its own caption as its trap title.
void AddMenuCommands(QObject* owner, const std::vector<MenuCommand>& commands, const std::string& trapTitle) {
    for (const MenuCommand& c : commands)
        AddMenuCommand({.Name = c.Name, .Caption = c.Caption, .Control = c.Control, .Index = c.Index, .Visible = c.Visible}, owner,
                       trapTitle.empty() ? c.Caption : trapTitle, c.Run);
}

// Registers only the buttons that have no menu command of their own; the other tool-button names
// are expected to be added elsewhere, for example through AddMenuCommand.
void RegisterToolButtonCommands(QObject* owner) {
    CommandTable& table = Commands();
    for (const PlayButton& b : PlayButtons) {
        // b is copied into the handler, so the inner reference capture points at that copy and not
        // at the loop variable. The tip is offered before the play action runs.
        table.Add(ButtonCommand(b.Name), owner, [b] {
            MaybePlayTip(b.Tip);
            TrapCommand("Play", [&] { PlayCommand(b.Action, 0); });
        });
    }
    // U-Turn goes through the same "Play" trap as the looped play buttons but never offers a tip.
    table.Add(ButtonCommand(cmd::PlayUTurn), owner, [] { TrapCommand("Play", [] { PlayCommand(PlayAction::UTurn, 0); }); });
    table.Add(ButtonCommand(cmd::PlayLoop), owner, [] { PlayLoopButton(); });
    table.Add(ButtonCommand(cmd::PlayGearNormal), owner, [] { PlayGearNormal(); });
    table.Add(ButtonCommand(cmd::PlayGearChange), owner, [] { PlayGearChange(); });
    table.Add(ButtonCommand(cmd::PlayGearFineChange), owner, [] { PlayGearFineChange(); });
    // Only shows the speeds; a click on it does nothing.
    table.Add(ButtonCommand(cmd::PlaySpeed), owner, [] {});
    // Each pop-up button opens its main-window menu as a pop-up.
    for (const PopupButton& b : PopupButtons) table.Add(ButtonCommand(b.Name), owner, [b] { ShowMenuAsPopup(b.Menu); });
    // Sets the initial enabled state of the pop-up buttons right after they are registered.
    UpdatePopupButtonCommands();
}

void UpdatePopupButtonCommands() {
    // A button whose menu offers nothing would do nothing: it is enabled only
    // while an entry of its menu is.
    for (const PopupButton& b : PopupButtons) {
        bool offers = false;
        if (QMenu* m = MainMenuNamed(b.Menu))
            for (QAction* a : m->actions()) offers = offers || (!a->isSeparator() && !a->menu() && a->isEnabled());
        Commands().SetEnabled(b.Name, offers);
    }
}

} // namespace zv
