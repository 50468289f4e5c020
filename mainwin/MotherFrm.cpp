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
#include "mainwin/ProgressBarClass.h"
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
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

namespace zv {

MotherFrm* MotherForm = nullptr;

namespace {
void ApplyRecent(const std::array<std::string, 6>& e) {
    if (MotherForm) MotherForm->ApplyRecentFiles(e);
}
} // namespace

MotherFrm::MotherFrm() {
    setObjectName("MotherFrm");
    setWindowTitle(QString::fromStdString(AppTitle));
    MdiArea = new QMdiArea(this);
    setCentralWidget(MdiArea);
    FileMnu = menuBar()->addMenu("&File");
    FileLastFilesMnu[0] = FileMnu->addAction("Open Last File");
    FileLastFilesMnu[0]->setObjectName("FileLastFilesMnu0");
    FileMnu->addSeparator();
    QAction* exitAct = FileMnu->addAction("E&xit");
    exitAct->setObjectName("FileExitMnu");
    connect(exitAct, &QAction::triggered, this, &QWidget::close);

    EditMnu = menuBar()->addMenu("&Edit");
    const char* undoCaptions[4] = {"", "Undo", "Clear Undo Backup Data", "Undo On/Off"};
    for (int i = 1; i <= 3; ++i) {
        Undo_Mnu[i] = EditMnu->addAction(undoCaptions[i]);
        Undo_Mnu[i]->setObjectName(QString("Undo_Mnu%1").arg(i));
        connect(Undo_Mnu[i], &QAction::triggered, this, [this, i] { Undo_Mnu_Click(i); });
    }
    Undo_Mnu[1]->setShortcut(QKeySequence::Undo);
    Undo_Mnu[1]->setEnabled(false);
    Undo_Mnu[2]->setEnabled(false);
    Undo_Mnu[3]->setCheckable(true);

    ToolsMnu = menuBar()->addMenu("&Tools");
    ToolsOptionsMnu = ToolsMnu->addAction("Options");
    ToolsOptionsMnu->setObjectName("ToolsOptionsMnu");
    connect(ToolsOptionsMnu, &QAction::triggered, this, &MotherFrm::ToolsOptionsMnu_Click);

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
    statusBar()->addPermanentWidget(PlayStatusLbl);
    statusBar()->addPermanentWidget(PlayPosLbl);
    DispFrqVolPic = new PictureBox(this);
    DispFrqVolPic->setObjectName("DispFrqVolPic");
    DispFrqVolPic->setFixedSize(124, 54);
    statusBar()->addPermanentWidget(DispFrqVolPic);
    PlayPosTimer = new QTimer(this);
    PlayPosTimer->setInterval(40);
    connect(PlayPosTimer, &QTimer::timeout, this, &MotherFrm::PlayPosTimer_Timer);
    DispDynEqGrpWaitTimer = new QTimer(this);
    DispDynEqGrpWaitTimer->setInterval(100);
    connect(DispDynEqGrpWaitTimer, &QTimer::timeout, this, &MotherFrm::DispDynEqGrpWaitTimer_Timer);
    resize(1000, 700);
}

void MotherFrm::Form_Load() {
    MotherForm = this;
    Undo_Mnu[3]->setChecked(UndoOptionON);
    SetUndoMenuUpdater([this](const UndoMenuState& st) {
        Undo_Mnu[1]->setText(QString::fromStdString(st.Caption));
        Undo_Mnu[1]->setEnabled(st.Enabled);
        Undo_Mnu[2]->setEnabled(st.Enabled);
        if (ToolImg) {
            if (st.Enabled) ToolImg->ChangePictureToEnabledByName("Edit Undo");
            else ToolImg->ChangePictureToDisabledByName("Edit Undo");
        }
    });
    SetRecentMenuApplier(&ApplyRecent);
    SetHelpFile(static_cast<intptr_t>(winId()));
    UpdateRecentFiles("");
    SetObjectColors();
}

void MotherFrm::SetObjectColors() { DispFrqVolPic->SetBackColor(SchemeColors[4]); }

void MotherFrm::DispDynEqGrpWaitTimer_Timer() {
    DispDynEqGrpWaitTimer->stop();
    FreqVolBusy = false;
}

void MotherFrm::DisplayToggleMnu_Click(int Index) {
    ShowHhmmss = Index;
    CheckCommandByName("DisplayToggleMnu0", Index == 0);
    CheckCommandByName("DisplayToggleMnu1", Index == 1);
    ShowViewSelectionLabels(0);
    WriteSetting("General", "ShowHhmmss", NumText(Index));
}

// The typed selection and view values arrive with their dialog.
void MotherFrm::DisplayEnterValMnu_Click() {}

void MotherFrm::ApplyRecentFiles(const std::array<std::string, 6>& entries) {
    FileLastFilesMnu[0]->setVisible(true);
    for (int i = 1; i <= 5; ++i) {
        delete FileLastFilesMnu[i];
        FileLastFilesMnu[i] = nullptr;
    }
    bool any = false;
    QAction* before = FileLastFilesMnu[0];
    for (int i = 5; i >= 1; --i) {
        if (Trim(entries[i]).empty()) continue;
        auto* a = new QAction(QString::fromStdString(RecentFileCaption(entries[i])), this);
        a->setObjectName(QString("FileLastFilesMnu%1").arg(i));
        a->setEnabled(true);
        FileMnu->insertAction(before, a);
        before = a;
        FileLastFilesMnu[i] = a;
        any = true;
    }
    // Keep the menu order 1..5 after the fixed item.
    for (int i = 1; i <= 5; ++i)
        if (FileLastFilesMnu[i]) {
            FileMnu->removeAction(FileLastFilesMnu[i]);
        }
    QAction* sep = nullptr;
    for (QAction* a : FileMnu->actions())
        if (a->isSeparator()) { sep = a; break; }
    for (int i = 1; i <= 5; ++i)
        if (FileLastFilesMnu[i]) FileMnu->insertAction(sep, FileLastFilesMnu[i]);
    if (any) FileLastFilesMnu[0]->setVisible(false);
    else FileLastFilesMnu[0]->setEnabled(false);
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
            Undo_Mnu[3]->setChecked(UndoOptionON);
            if (r && r->FileMemo) r->FileMemo->UndoInfoUpdateMenu();
            return;
        }
        if (!r || !r->FileMemo) return;
        if (index == 1) {
            r->FileMemo->Undo();
            if (r->WavBox) r->WavBox->RefreshView();
        } else if (index == 2) {
            r->FileMemo->UndoClearFiles_UserAssisted();
        }
    });
}

void MotherFrm::ToolsOptionsMnu_Click() {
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


void PlayLoopToggle() {
    if (ToolImg) ToolImg->ChangePictureByName("Play Loop", LoopOn ? "Play Loop On" : "Play Loop Off");
    WriteSetting("Setting", "LoopOn", BoolText(LoopOn));
    if (PlayObj && PlayObj->Dll) PlayObj->Dll->LoopPlayON(LoopOn);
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
    if (MotherForm) MotherForm->StatusGuidsLbl->setText(QString::fromStdString(text));
}

} // namespace zv
