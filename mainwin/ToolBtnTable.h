#pragma once
// The tool-button table: twelve groups of buttons on the main window's two
// panels, each button known by its command name. The name is at once the key
// of its command in the command table (a click runs that command, so a button
// and its menu entry do the same), of its pictures and of its guide text.
#include "mainwin/CommandTable.h"
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QObject;

namespace zv {

struct ToolBtnInfo {
    std::string BtnName;
    bool Visible = true;
    // Mirrors the command's state: true while the command is disabled or not
    // built yet. A disabled button is drawn grey and ignores clicks.
    bool Disabled = false;
    int32_t RowNo = 0;    // where the last panel paint placed it
    int32_t CellNo = 0;
};

struct ToolBtnGroup {
    bool Visible = true;           // unfolded
    int32_t PanelNo = 1;           // 1 top panel, 2 bottom panel
    std::string PicName;
    std::vector<ToolBtnInfo> Buttons;   // 1..ButtonCount; element 0 unused
    int32_t ButtonCount = 0;
};

constexpr int32_t ToolBtnGroupsMax = 12;
// 1..12; element 0 unused.
extern std::vector<ToolBtnGroup> ToolBtnGroups;

// One button as the program knows it: group, command name, tool tip and the
// status-line guide text.
struct ToolButtonSpec {
    int32_t Group;
    const char* Name;
    const char* ToolTip;
    const char* Guide;
};
// All 99 buttons in panel order.
const std::vector<ToolButtonSpec>& ToolButtonSpecs();
// nullptr for a name no button carries.
const ToolButtonSpec* FindToolButtonSpec(const std::string& name);

void ToolButtonTableInit();
void ToolButtonNameAdd(int32_t BtnGrpNo, const std::string& BtnName);
// The settings key of a group's fold state (section "ToolButton").
std::string GroupVisibleKey(int32_t BtnGrpNo);

// A completed click on (group, index); index 0 folds or unfolds the group.
void ToolButtonClicked(int32_t ClickedBtnGrpNo, int32_t ClickedBtnIndx);
// The status-line text for the button under the pointer.
void ToolButtonShowUserGuide(int32_t BtnGrpNo, int32_t BtnIndx);

// The commands that only the buttons carry (the play groups, the three
// buttons that open a menu of the main window as a pop-up, "Play Speed"),
// registered in the command table for the life of owner.
void RegisterToolButtonCommands(QObject* owner);
// Registers a menu command that a tool button of the same name may also run:
// the button's tip and guide text join the definition, and the handler runs
// inside the command trap, its faults shown titled trapTitle.
void AddMenuCommand(CommandDef def, QObject* owner, const std::string& trapTitle, std::function<void()> run);
// The three pop-up buttons are usable while their menu has an enabled entry.
void UpdatePopupButtonCommands();

} // namespace zv
