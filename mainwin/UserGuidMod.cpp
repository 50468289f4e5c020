/*
 * Puts hover help into the main window's status text through ShowStatusText, with one function per
 * kind of control. A tool button's help comes from the button table: its name is looked up among
 * the specs, and the spec's guide text is shown.
 */
#include "mainwin/UserGuidMod.h"
#include "mainwin/MotherFrm.h"
#include "mainwin/ToolBtnTable.h"

namespace zv {

void ShowGuideToolButton(int32_t BtnGrpNo, int32_t BtnIndx) {
    std::string text;
    // Groups are numbered from 1 with element 0 unused, so group 0, or one past the table, shows
    // an empty text.
    if (BtnGrpNo >= 1 && BtnGrpNo < static_cast<int32_t>(ToolBtnGroups.size())) {
        const ToolBtnGroup& g = ToolBtnGroups[BtnGrpNo];
        if (BtnIndx >= 1 && BtnIndx <= g.ButtonCount) {
            const ToolButtonSpec* s = FindToolButtonSpec(g.Buttons[BtnIndx].BtnName);
            // A spec is used only when it is filed under this same group; otherwise the status
            // text is cleared.
            if (s && s->Group == BtnGrpNo) text = s->Guide;
        }
    }
    ShowStatusText(text);
}

void ShowGuideFoldArrow() { ShowStatusText("Click on this small arrow to fold or unfold a button group."); }

void ShowGuideFileTab(int32_t Which) {
    if (Which == 1) ShowStatusText("File name tab. Click on this small arrow to fold or unfold this file name tab.");
    else if (Which == 2) ShowStatusText("File name tab. Click on that tab to switch to that file.");
}

void ShowGuideTempoScale(int32_t Index) {
    // Index 0 clears the status text; indices above 2 leave it untouched.
    if (Index == 0) ShowStatusText("");
    else if (Index == 1) ShowStatusText("This is forward play speed slider. Drag the red pointer to change the play speed.");
    else if (Index == 2) ShowStatusText("This is reverse play speed slider. Drag the red pointer to change the play speed.");
}

void ShowGuideFreqVol() { ShowStatusText("Graphical audio volume of different bands at mouse position."); }
void ShowGuidePlayPos() { ShowStatusText("Current playing position is shown there."); }
void ShowGuideStatusFrame() {
    ShowStatusText("Move the mouse over any button or control to see its description/help here.");
}
void ShowGuidePlayStatus() { ShowStatusText("Play status"); }

void ShowGuideDisplayPos(int32_t Index) {
    switch (Index) {
    case 1: ShowStatusText("Current X Position of mouse. hh.mm.ss.ss."); break;
    case 2: ShowStatusText("Current sample height at mouse position. Right mouse click to change display option."); break;
    case 3: ShowStatusText("Current X Position of mouse. Sample number."); break;
    case 4: ShowStatusText("Current Y Position of mouse. Right mouse click to change display option."); break;
    // Indices outside 1..4 leave the status text as it was.
    default: break;
    }
}

} // namespace zv
