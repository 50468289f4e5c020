/*
 * Runs Generate > Draw for the current file. Index 1 puts that file's view into pencil mode, and
 * clears any mouse tool, only when the view spans at most one second; index 2 puts it back into
 * selection. Both ask the editor window, if it exists, to set its menu for drawing.
 */
#include "edit/DrawCommandMod.h"
#include "app/ui/GuideTipMod.h"
#include "platform/Dialogs.h"
#include "storage/FileRecords.h"
#include "view/ViewState.h"
#include "view/WaveEditor_Frm.h"

namespace zv {

void DrawWithMouseCommand(int16_t Index) {
    FileRecord* r = FileRecordAt(CurrentFile);
    // Nothing happens for a missing or freed file record, or one without file data.
    if (!r || r->IsFree || !r->FileMemo) return;
    ViewInfo& v = r->View;
    ViewState& vs = StateOf(*r);
    if (Index == 1) {
        // Every sample must be wide enough for the mouse to reach it.
        const double seconds = r->FileMemo->WavFmtFreq > 0 ? double(v.ViewLength) / r->FileMemo->WavFmtFreq : 0;
        if (seconds > 1.0) {
            MsgBox("Zoom in (+) to draw with mouse.\r\nView less than one second duration\r\n"
                   "on screen and try again to draw\r\n\r\nIt is better to draw viewing 1:1",
                   vbOKOnly, "Draw with mouse failed");
            return;
        }
        vs.SelectMouseMode = SelectMouseMode::Pencil;
        vs.MouseToolMode = MouseToolMode::None;
        if (WaveEditorForm) WaveEditorForm->MainMenuSetForDraw();
        ShowUserGuideTip("With this command scratch with mouse to draw. Use draw done after finishing drawing.", "",
                         false);
    } else if (Index == 2) {
        vs.SelectMouseMode = SelectMouseMode::Select;
        if (WaveEditorForm) WaveEditorForm->MainMenuSetForDraw();
    }
}

} // namespace zv
