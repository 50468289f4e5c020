/*
 * Routes the Record command to one of two recording windows by the DirectX version and registers
 * the Record and Volume Control entries. Record first requires a current file record that exists,
 * is not free and has a memo. Below version 9 it hands over to OpenRecdWindow. Otherwise it brings
 * the capture-library window forward, or loads it and then sets up form, driver and display in
 * that order.
 */
#include "record/RecordCmdMod.h"
#include "app/DirectXMod.h"
#include "app/Settings.h"
#include "mainwin/CommandTable.h"
#include "mainwin/CommandNames.h"
#include "mainwin/MotherFrm.h"
#include "mainwin/ToolBtnTable.h"
#include "mainwin/ToolPanel.h"
#include "platform/CommandTrap.h"
#include "platform/Dialogs.h"
#include "platform/VbNum.h"
#include "record/MixerVolFrm.h"
#include "record/RecdDx9_Frm.h"
#include "record/Recd_Frm.h"
#include "storage/FileRecords.h"

namespace zv {

RecordWindowKind ChooseRecordWindow() {
    return GetDirectXVersion() >= 9 ? RecordWindowKind::CaptureLibrary : RecordWindowKind::WaveInOrDx7;
}

void RecordCommand() {
    const FileRecord* rec = FileRecordAt(CurrentFile);
    if (!rec || rec->IsFree || !rec->FileMemo) {
        MsgBox("No current window selected to record\r\nMake a new file or open a file to record", vbOKOnly);
        return;
    }
    if (ChooseRecordWindow() == RecordWindowKind::WaveInOrDx7) {
        OpenRecdWindow();
        return;
    }
    RecdDx9_Frm& f = RecordWindow();
    // A loaded, visible window is raised and the command ends here; a hidden one is set up again
    // below.
    if (f.FrontOrLoad()) return;
    // The driver is set up only after the form succeeds; a failure of either unloads the window
    // instead of showing it half prepared.
    if (!f.InitilizeForm() || !f.InitilizeDriver()) {
        f.Unload();
        return;
    }
    f.ShowForRecording();
}

void EndRecordingForExit(bool mainWindowBack) {
    // Each window is asked only if it was ever made, so an exit with no recording window does
    // nothing.
    if (RecdDx9_Frm* w = RecordWindowIfMade()) w->EndForExit(mainWindowBack);
    if (Recd_Frm* w = RecdWindowIfMade()) w->EndForExit(mainWindowBack);
}

void InstallRecordCommands(QObject* owner) {
    CommandTable& table = Commands();
    CommandDef record{.Name = cmd::PlayRecord, .Caption = "Record", .Control = "Record_Mnu"};
    if (const ToolButtonSpec* b = FindToolButtonSpec("Play Record")) {
        record.ToolTip = b->ToolTip;
        record.Guide = b->Guide;
    }
    // Each entry runs inside TrapCommand under its caption.
    table.Add(record, owner, [] { TrapCommand("Record", [] { RecordCommand(); }); });
    table.Add({.Name = CommandOf(cmd::SoundVolMnu, 1), .Caption = "Volume Control", .Control = cmd::SoundVolMnu, .Index = 1}, owner,
            [] { TrapCommand("Volume Control", [] { ShowMixerVolumeWindow(); }); });
}

} // namespace zv
