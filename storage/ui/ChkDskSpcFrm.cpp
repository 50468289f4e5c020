/*
 * Shows the disk space an operation needs against the space free, and keeps the free figure
 * current while the window is open. A timer re-measures free space every 800 ms. It passes the
 * total need and the operation's own need to DiskSpaceStateFor, which sets the go-on button's
 * caption and enabled state and the message text and colour. AskDiskSpaceWindow must set the
 * figures before the modal loop. Afterwards it copies back the pressed button and the last
 * measured free space. Clearing undo data pauses the timer while the data goes.
 */
#include "storage/ui/ChkDskSpcFrm.h"
#include "app/FileHelpers.h"
#include "platform/qt/WinColor.h"
#include "storage/DiskSpaceCheck.h"
#include "storage/FileRecords.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zv {

namespace {
// Builds a static text label that wraps; it has no parent here and is owned by the layout it is
// added to.
QLabel* Fixed(const char* text) {
    auto* l = new QLabel(QString::fromUtf8(text));
    l->setWordWrap(true);
    return l;
}
// Every byte figure on the form goes through DiskSpaceMbText, so all of them share one format.
void SetMb(QLabel* l, int64_t bytes) { l->setText(QString::fromStdString(DiskSpaceMbText(bytes))); }
} // namespace

ChkDskSpcFrm::ChkDskSpcFrm(QWidget* parent) : EntryForm(parent) {
    setObjectName("ChkDskSpcFrm");
    setWindowTitle(" Disk Free Space:");
    // The caption is provisional: the first timer tick replaces it with the caption
    // DiskSpaceStateFor chooses.
    TryAgainBtn = new QPushButton("Can not continue");
    TryAgainBtn->setObjectName("TryAgainBtn");
    // CancelBtn comes from EntryForm and must exist before it is placed in the button row below.
    MakeButtons(nullptr, "Cancel", nullptr);
    ClearUndoDataBtn = new QPushButton("Clear undo backup data");
    ClearUndoDataBtn->setObjectName("ClearUndoDataBtn");
    // Placeholder texts; AskDiskSpaceWindow overwrites all four labels before the form is shown.
    DskSpcNeedLbl0 = new QLabel("100 mb");
    DskSpcNeedLbl1 = new QLabel("100 mb");
    DskSpcNeedLbl2 = new QLabel("100 mb");
    DskSpcAvalLbl = new QLabel("100 mb");
    Msg1Lbl = new QLabel("Disk free space available is not sufficient for this operation.");
    Msg1Lbl->setObjectName("Msg1Lbl");
    Msg1Lbl->setWordWrap(true);

    auto* grid = new QGridLayout;
    // Rows run need for memory and originals (Lbl1), the operation's own need (Lbl2), the total
    // (Lbl0), then what is free, so Lbl0 sits in the third row.
    grid->addWidget(Fixed("Required for transferring memory and original files:"), 0, 0);
    grid->addWidget(DskSpcNeedLbl1, 0, 1);
    grid->addWidget(Fixed("Additional requirement for this operation:"), 1, 0);
    grid->addWidget(DskSpcNeedLbl2, 1, 1);
    grid->addWidget(Fixed("Total Needed:"), 2, 0);
    grid->addWidget(DskSpcNeedLbl0, 2, 1);
    grid->addWidget(Fixed("Actual available:"), 3, 0);
    grid->addWidget(DskSpcAvalLbl, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(TryAgainBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(ClearUndoDataBtn);
    auto* box = new QVBoxLayout(this);
    box->addWidget(Msg1Lbl);
    box->addLayout(grid);
    box->addWidget(Fixed("If you have more than one hard disk, you can change the temp. folder location to a bigger "
                         "hard disk. (See menu Tools - Options - Disk Usage.)"));
    box->addWidget(Fixed("If you are editing a large file, you can reduce the disk space requirement by keeping the "
                         "Undo \"Off\". (See menu Edit ...)"));
    box->addWidget(Fixed("You can clear undo backup data and try again."));
    box->addLayout(buttons);

    // The timer is a child of the form, so it stops and goes with it.
    ChkTimer1 = new QTimer(this);
    ChkTimer1->setInterval(800);
    connect(ChkTimer1, &QTimer::timeout, this, &ChkDskSpcFrm::ChkTimer1_Timer);
    connect(TryAgainBtn, &QPushButton::clicked, this, &ChkDskSpcFrm::TryAgainBtn_Click);
    connect(ClearUndoDataBtn, &QPushButton::clicked, this, &ChkDskSpcFrm::ClearUndoDataBtn_Click);
    // Started in the constructor, so the first re-measurement comes about 800 ms after
    // construction. Until then the figures are the ones the caller supplied.
    ChkTimer1->start();
}

// Only DiskSpaceNeeded0 and DiskSpaceNeeded2 take part in the decision; DiskSpaceNeeded1 is shown
// but never consulted here.
void ChkDskSpcFrm::ChkTimer1_Timer() {
    DiskSpaceAvailable = GetFreeDiskSpace();
    SetMb(DskSpcAvalLbl, DiskSpaceAvailable);
    DiskSpaceTickState s = DiskSpaceStateFor(DiskSpaceNeeded0, DiskSpaceNeeded2, DiskSpaceAvailable);
    TryAgainBtn->setText(QString::fromStdString(s.TryAgainCaption));
    TryAgainBtn->setEnabled(s.TryAgainEnabled);
    Msg1Lbl->setText(QString::fromStdString(s.Message));
    // The label's palette is copied, changed in its WindowText role (the role that colours label
    // text) and set back; changing the copy alone would not recolour the label.
    QPalette p = Msg1Lbl->palette();
    p.setColor(QPalette::WindowText, WinColorToQColor(s.MessageColor));
    Msg1Lbl->setPalette(p);
}

void ChkDskSpcFrm::TryAgainBtn_Click() {
    // Goes on as the button says; the space is not measured again here.
    ButtonClicked = 1;
    CloseOk();
}

// Overrides EntryForm's cancel handling so that a cancel always leaves 0 for the caller.
void ChkDskSpcFrm::CancelBtn_Click() {
    ButtonClicked = 0;
    CloseCancel();
}

// No tick runs while the undo data is cleared. Restarting the timer begins a fresh 800 ms
// interval, so the freed space shows at the next tick.
void ChkDskSpcFrm::ClearUndoDataBtn_Click() {
    ChkTimer1->stop();
    ClearCurrentFileUndoData();
    ChkTimer1->start();
}

// The form lives on the stack, so it is destroyed when this function returns, after its results
// have been copied back.
void AskDiskSpaceWindow(DiskSpaceFigures& f) {
    ChkDskSpcFrm frm;
    SetMb(frm.DskSpcNeedLbl1, f.DiskSpaceNeeded1);
    SetMb(frm.DskSpcNeedLbl2, f.DiskSpaceNeeded2);
    SetMb(frm.DskSpcNeedLbl0, f.DiskSpaceNeeded0);
    SetMb(frm.DskSpcAvalLbl, f.DiskSpaceAvailable);
    frm.DiskSpaceNeeded1 = f.DiskSpaceNeeded1;
    frm.DiskSpaceNeeded2 = f.DiskSpaceNeeded2;
    frm.DiskSpaceNeeded0 = f.DiskSpaceNeeded0;
    frm.DiskSpaceAvailable = f.DiskSpaceAvailable;
    // The go-on button stays disabled until the first tick has decided whether the space now
    // suffices.
    frm.TryAgainBtn->setEnabled(false);
    frm.ButtonClicked = 0;
    // Blocks until the form closes through CloseOk or CloseCancel.
    frm.ShowModal();
    f.ButtonClicked = frm.ButtonClicked;
    // This is the last value a tick measured. It differs from the caller's figure whenever at
    // least one tick ran.
    f.DiskSpaceAvailable = frm.DiskSpaceAvailable;
}

} // namespace zv
