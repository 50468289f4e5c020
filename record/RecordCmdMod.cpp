#include "record/RecordCmdMod.h"
#include "app/DirectXMod.h"
#include "app/Settings.h"
#include "mainwin/CommandTable.h"
#include "mainwin/MotherFrm.h"
#include "mainwin/ToolBtnTable.h"
#include "mainwin/ToolPanel.h"
#include "platform/CommandTrap.h"
#include "platform/Dialogs.h"
#include "platform/VbNum.h"
#include "record/MixerVolFrm.h"
#include "record/RecdDx9_Frm.h"
#include "storage/FileRecords.h"

namespace zv {

namespace {
std::function<void()> OlderWindowOpener;
} // namespace

RecordWindowKind ChooseRecordWindow() {
    return GetDirectXVersion() >= 9 ? RecordWindowKind::CaptureLibrary : RecordWindowKind::WaveInOrDx7;
}

void SetOlderRecordWindowOpener(std::function<void()> opener) { OlderWindowOpener = std::move(opener); }

void RecordCommand() {
    const bool mainWindowHidden = Val(ReadSetting("Record", "HideMainWindow", "0")) == 1;
    const FileRecord* rec = FileRecordAt(CurrentFile);
    if (!rec || rec->IsFree || !rec->FileMemo) {
        MsgBox("No current window selected to record\r\nMake a new file or open a file to record", vbOKOnly);
        return;
    }
    if (ChooseRecordWindow() == RecordWindowKind::WaveInOrDx7) {
        if (OlderWindowOpener) OlderWindowOpener();
        else MsgBox("The sound device could not be started, so there is nothing to record from.", vbOKOnly, "Record");
        return;
    }
    RecdDx9_Frm& f = RecordWindow();
    if (f.Loaded() && f.isVisible()) {
        f.raise();
        f.activateWindow();
        return;
    }
    if (!f.Loaded()) f.Form_Load();
    if (!f.InitilizeForm() || !f.InitilizeDriver()) {
        f.Unload();
        return;
    }
    // Centred on the main window, before that may hide.
    if (MotherForm) f.move(MotherForm->geometry().center() - QPoint(f.width() / 2, f.height() / 2));
    if (mainWindowHidden && MotherForm) MotherForm->hide();
    else ToolPanelRecordingModeOn();
    f.show();
    f.raise();
}

void InstallRecordCommands(QObject* owner) {
    CommandTable& cmd = Commands();
    CommandDef record{.Name = "Play Record", .Caption = "Record", .Control = "Record_Mnu"};
    if (const ToolButtonSpec* b = FindToolButtonSpec("Play Record")) {
        record.ToolTip = b->ToolTip;
        record.Guide = b->Guide;
    }
    cmd.Add(record, owner, [] { TrapCommand("Record", [] { RecordCommand(); }); });
    cmd.Add({.Name = "SoundVolMnu1", .Caption = "Volume Control", .Control = "SoundVolMnu", .Index = 1}, owner,
            [] { TrapCommand("Volume Control", [] { ShowMixerVolumeWindow(); }); });
}

} // namespace zv
