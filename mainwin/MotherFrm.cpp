#include "mainwin/MotherFrm.h"
#include "app/AppGlobals.h"
#include "app/DirectXMod.h"
#include "app/RecentFilesMod.h"
#include "app/Settings.h"
#include "app/ui/OptionsFrm.h"
#include "app/ui/DsPlayClass.h"
#include "app/ui/Main.h"
#include "filecmds/FileCmdsMod.h"
#include "platform/qt/PictureBox.h"
#include "view/DisplayMod.h"
#include "view/KvWavBoxClass.h"
#include "view/WaveEditor_Frm.h"
#include "mainwin/CommandTable.h"
#include "mainwin/ProgressBarClass.h"
#include "mainwin/ToolImgClass.h"
#include "mainwin/ToolPanel.h"
#include "platform/CommandTrap.h"
#include "platform/Dialogs.h"
#include "storage/FileMemoClass.h"
#include "storage/FileRecords.h"
#include "platform/VbNum.h"
#include <QApplication>
#include <QCloseEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

namespace zv {

MotherFrm* MotherForm = nullptr;

namespace {
std::string RecentCommand(int index) { return "FileLastFilesMnu" + std::to_string(index); }
} // namespace

MotherFrm::MotherFrm() {
    setObjectName("MotherFrm");
    setWindowTitle(QString::fromStdString(AppTitle));
    MdiArea = new QMdiArea(this);
    RegisterCommands();
    CommandTable& cmd = Commands();
    File_Mnu = menuBar()->addMenu("&File");
    File_Mnu->setObjectName("File_Mnu");
    File_Mnu->addAction(cmd.Action("FileLastFilesMnu0"));
    for (int i = 1; i <= 5; ++i) File_Mnu->addAction(cmd.Action(RecentCommand(i)));
    File_Mnu->addSeparator();
    File_Mnu->addAction(cmd.Action("Exit_Mnu"));
    Edit_Mnu = menuBar()->addMenu("&Edit");
    Edit_Mnu->setObjectName("Edit_Mnu");
    for (const char* name : {"Edit Undo", "Undo_Mnu2", "Undo_Mnu3"})
        Edit_Mnu->addAction(cmd.Action(name));
    Tools_Mnu = menuBar()->addMenu("&Tools");
    Tools_Mnu->setObjectName("Tools_Mnu");
    Tools_Mnu->addAction(cmd.Action("Tools Options"));

    StatusGuidsLbl = new QLabel(this);
    StatusGuidsLbl->setObjectName("StatusGuidsLbl");
    PlayStatusLbl = new QLabel(this);
    PlayStatusLbl->setObjectName("PlayStatusLbl");
    PlayPosLbl = new QLabel(this);
    PlayPosLbl->setObjectName("PlayPosLbl");
    ProgressHost = new QWidget(this);
    ProgressHost->setObjectName("ProgressHost");
    ProgressHost->setFixedSize(160, 16);
    statusBar()->addWidget(StatusGuidsLbl, 1);
    statusBar()->addPermanentWidget(ProgressHost);
    DispFrqVolPic = new PictureBox(this);
    DispFrqVolPic->setObjectName("DispFrqVolPic");
    DispFrqVolPic->setFixedSize(124, 54);
    // The tool-button panels around the child windows carry the play labels and the band display.
    Panels = new ToolPanelArea(this, MdiArea, PlayStatusLbl, PlayPosLbl, DispFrqVolPic);
    setCentralWidget(Panels);
    PlayPosTimer = new QTimer(this);
    PlayPosTimer->setInterval(40);
    connect(PlayPosTimer, &QTimer::timeout, this, &MotherFrm::PlayPosTimer_Timer);
    DispDynEqGrpWaitTimer = new QTimer(this);
    DispDynEqGrpWaitTimer->setInterval(100);
    connect(DispDynEqGrpWaitTimer, &QTimer::timeout, this, &MotherFrm::DispDynEqGrpWaitTimer_Timer);
    resize(1000, 700);
}

MotherFrm::~MotherFrm() {
    if (MotherForm == this) MotherForm = nullptr;
}

// The menus' commands, in menu order; captions as the menus show them.
void MotherFrm::RegisterCommands() {
    CommandTable& cmd = Commands();
    cmd.Add({.Caption = "Open Last File", .Control = "FileLastFilesMnu", .Index = 0}, this, nullptr);
    for (int i = 1; i <= 5; ++i) cmd.Add({.Control = "FileLastFilesMnu", .Index = i, .Visible = false}, this, nullptr);
    cmd.Add({.Caption = "E&xit", .Control = "Exit_Mnu"}, this, [this] { close(); });
    cmd.Add({.Name = "Edit Undo",
             .Caption = "Undo",
             .Control = "Undo_Mnu",
             .Index = 1,
             .Shortcut = QKeySequence::Undo,
             .ToolTip = "Undo",
             .Guide = "Use this button to reverse the last changes to the audio/waveform.",
             .Enabled = false},
            this, [this] { Undo_Mnu_Click(1); });
    cmd.Add({.Caption = "Clear Undo Backup Data", .Control = "Undo_Mnu", .Index = 2, .Enabled = false}, this,
            [this] { Undo_Mnu_Click(2); });
    cmd.Add({.Caption = "Undo On/Off", .Control = "Undo_Mnu", .Index = 3, .Checkable = true}, this,
            [this] { Undo_Mnu_Click(3); });
    cmd.Add({.Name = "Tools Options",
             .Caption = "Options",
             .Control = "Options_Mnu",
             .ToolTip = "Options",
             .Guide = "Use this button to open the options window."},
            this, [this] { Options_Mnu_Click(); });
}

void MotherFrm::Form_Load() {
    MotherForm = this;
    Commands().SetChecked("Undo_Mnu3", UndoOptionON);
    Listening = Subscription(FileEvents(), [](const FileEvent& e) {
        // The Edit menu's entries 1 and 2 and the "Edit Undo" button follow the current file's history.
        if (e.What != FileChange::UndoState || e.FileNo != CurrentFile) return;
        FileRecord* r = FileRecordAt(e.FileNo);
        if (!r || !r->FileMemo) return;
        UndoMenuState st = r->FileMemo->UndoMenu();
        Commands().SetCaption("Edit Undo", st.Caption);
        Commands().SetEnabled("Edit Undo", st.Enabled);
        Commands().SetEnabled("Undo_Mnu2", st.Enabled);
    });
    Panels->Form_Load();
    SetHelpFile(static_cast<intptr_t>(winId()));
    UpdateRecentFiles("");
    SetObjectColors();
}

void MotherFrm::SetObjectColors() { DispFrqVolPic->SetBackColor(SchemeColors[4]); }

void MotherFrm::StartDispDynEqGrpWait() { DispDynEqGrpWaitTimer->start(); }
bool MotherFrm::DispDynEqGrpWaiting() const { return DispDynEqGrpWaitTimer->isActive(); }

void MotherFrm::DispDynEqGrpWaitTimer_Timer() {
    DispDynEqGrpWaitTimer->stop();
    FreqVolBusy = false;
}

void MotherFrm::DisplayToggleMnu_Click(int Index) {
    ShowHhmmss = Index;
    Commands().SetChecked("DisplayToggleMnu0", Index == 0);
    Commands().SetChecked("DisplayToggleMnu1", Index == 1);
    ShowViewSelectionLabels(0);
    WriteSetting("General", "ShowHhmmss", NumText(Index));
}

void MotherFrm::DisplayEnterValMnu_Click() {
    TrapCommand("Enter Value", [] { EnterDisplayBoxValue(); });
}

void MotherFrm::ApplyRecentFiles(const std::array<std::string, 6>& entries) {
    CommandTable& cmd = Commands();
    bool any = false;
    for (int i = 1; i <= 5; ++i) {
        bool used = !Trim(entries[i]).empty();
        if (used) cmd.SetCaption(RecentCommand(i), RecentFileCaption(entries[i]));
        cmd.SetVisible(RecentCommand(i), used);
        any = any || used;
    }
    cmd.SetVisible("FileLastFilesMnu0", !any);
    if (!any) cmd.SetEnabled("FileLastFilesMnu0", false);
}

void MotherFrm::PlayPosTimer_Timer() {
    PlayPosTimer->stop();
    if (PlayPositionTick()) PlayPosTimer->start();
}

void MotherFrm::Undo_Mnu_Click(int index) {
    TrapCommand("Undo", [&] {
        FileRecord* r = FileRecordAt(CurrentFile);
        if (index == 3) {
            SetUndoOption(!UndoOptionON);
            Commands().SetChecked("Undo_Mnu3", UndoOptionON);
            if (r && r->FileMemo) r->FileMemo->UndoInfoUpdateMenu();
            return;
        }
        if (!r || !r->FileMemo) return;
        if (index == 1) {
            r->FileMemo->Undo();
        } else if (index == 2) {
            r->FileMemo->UndoClearFiles_UserAssisted();
        }
    });
}

void MotherFrm::Options_Mnu_Click() {
    {
        OptionsFrm form(this);
        form.ShowModal();
    }
    CheckColorConflicts();
    SetObjectColors();
    if (WaveEditorForm) {
        WaveEditorForm->SetObjectColors();
        WaveEditorForm->ForcedFormResize();
    }
}

bool MotherFrm::QueryUnloadFiles() {
    int32_t state = 0;
    for (int32_t i = 1; i <= FileRecordsMax; ++i) {
        if (state == 0 || state == 1) {
            int32_t changed = 0;
            for (int32_t k = i; k <= FileRecordsMax; ++k)
                if (!FileRecords[k].IsFree && FileRecords[k].FileMemo && FileRecords[k].FileMemo->DataChanged) ++changed;
            state = changed > 1 ? 1 : 0;
        }
        KvWavBoxClass* box = WavBoxOf(i);
        if (FileRecords[i].IsFree || !box) continue;
        int32_t answer = 0;
        if (!box->QueryCanUnload(state, answer)) {
            CurrentFile = i;
            box->MakeVisible();
            FileTabsRebuild();
            return false;
        }
        if (answer == 2) state = 2;
        if (answer == 4) return true;
    }
    return true;
}

void MotherFrm::closeEvent(QCloseEvent* e) {
    if (!ShutdownDone) {
        if (!QueryUnloadFiles()) {
            e->ignore();
            return;
        }
        ShutdownSteps();
        ShutdownDone = true;
    }
    e->accept();
    QApplication::exit(0);
}


void MotherFrm::StartPlayPosTimer() { PlayPosTimer->start(); }
void MotherFrm::StopPlayPosTimer() { PlayPosTimer->stop(); }
bool MotherFrm::PlayPosTimerRunning() const { return PlayPosTimer->isActive(); }

void MotherFrm::SetStatusText(const std::string& text) { StatusGuidsLbl->setText(QString::fromStdString(text)); }
std::string MotherFrm::StatusText() const { return StatusGuidsLbl->text().toStdString(); }
void MotherFrm::SetPlayStatusText(const std::string& text) { PlayStatusLbl->setText(QString::fromStdString(text)); }
std::string MotherFrm::PlayStatusText() const { return PlayStatusLbl->text().toStdString(); }
void MotherFrm::SetPlayPositionText(const std::string& text) { PlayPosLbl->setText(QString::fromStdString(text)); }
std::string MotherFrm::PlayPositionText() const { return PlayPosLbl->text().toStdString(); }

void MotherFrm::AddEditorWindow(QWidget* editor) {
    QMdiSubWindow* sub = MdiArea->addSubWindow(editor);
    sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint);
    sub->showMaximized();
}

QSize MotherFrm::ClientSize() const { return MdiArea->size(); }

ProgressBarClass* MotherFrm::CreateProgressBar() { return new ProgressBarClass(ProgressHost); }

void PlayLoopToggle() {
    if (ToolImg) ToolImg->ChangePictureByName("Play Loop", LoopOn ? "Play Loop On" : "Play Loop Off");
    WriteSetting("Setting", "LoopOn", BoolText(LoopOn));
    try {
        if (PlayObj && PlayObj->Dll) PlayObj->Dll->LoopPlayON(LoopOn);
    } catch (const VbError&) {
        // A server that is gone takes the loop setting when it is started again.
    }
}

void ViewZoomCommand(int16_t Code) {
    FileRecord* r = FileRecordAt(CurrentFile);
    KvWavBoxClass* box = WavBoxOf(CurrentFile);
    if (!r || r->IsFree || !r->FileMemo) return;
    ViewInfo& v = r->View;
    v.ViewIsAll = false;
    const int32_t L = r->FileMemo->WavWaveINos;
    auto N = [](double x) { return CLngClamp(x); };
    auto endLimit = [&] {
        if (int64_t(v.ViewStart) + v.ViewLength <= L) return;
        if (v.ViewStart != 1) {
            v.ViewStart = L - v.ViewLength;
            if (v.ViewStart < 1) {
                v.ViewStart = 1;
                v.ViewLength = L;
            }
        } else {
            v.ViewLength = L;
        }
    };
    auto noteAndRepaint = [&] {
        if (!box) return;
        box->ViewPrevNoteValues();
        box->RefreshView();
    };
    switch (Code) {
    case 1: {
        if (v.ViewLength <= 20) return;
        const double s = v.ViewStart, l = v.ViewLength;
        v.ViewStart = std::max(N(s + 0.2 * l), 1);
        v.ViewLength = N(0.6 * l);
        endLimit();
        noteAndRepaint();
        return;
    }
    case 2: {
        if (v.ViewLength >= L) return;
        const double s = v.ViewStart, l = v.ViewLength;
        v.ViewStart = std::max(N(s - l / 3), 1);
        v.ViewLength = N(l / 0.6);
        endLimit();
        noteAndRepaint();
        return;
    }
    case 3:
        v.ViewLength = WaveEditorForm ? N(WaveEditorForm->Wave_Pic[1]->ScaleWidth()) : v.ViewLength;
        if (v.ViewStart > int64_t(L) - v.ViewLength) v.ViewStart = L - v.ViewLength;
        if (v.ViewStart < 1) v.ViewStart = 1;
        noteAndRepaint();
        return;
    case 4:
        if (v.ViewLength >= L) return;
        v.ViewIsAll = true;
        if (box) {
            box->RefreshView();
            box->ViewPrevNoteValues();
        }
        return;
    case 5:
        if (v.SelStart == 0) {
            MsgBox("No selection found", vbOKOnly);
            return;
        }
        v.ViewStart = v.SelStart;
        v.ViewLength = v.SelStart != v.SelEnd ? v.SelEnd - v.SelStart : L - v.SelStart;
        noteAndRepaint();
        return;
    case 6:
        if (v.PlayFrom != 0 && v.PlayTo != 0 && int64_t(v.PlayTo) - v.PlayFrom >= 1) {
            v.ViewStart = v.PlayFrom;
            v.ViewLength = v.PlayTo - v.PlayFrom;
            noteAndRepaint();
        } else {
            MsgBox("No playing range found", vbOKOnly);
        }
        return;
    default:
        return;
    }
}

void ShowStatusText(const std::string& text) {
    if (MotherForm) MotherForm->SetStatusText(text);
}

} // namespace zv
