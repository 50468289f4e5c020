#pragma once
// " Disk Free Space:": shown by DiskSpaceCheck when the temporary drive is short.
// Re-measures the free space every 800 ms, lets the user clear undo data, and
// leaves ButtonClicked 1 (go on) or 0 (cancel).
#include "app/UserInterface.h"
#include "platform/qt/EntryForm.h"
#include <cstdint>

class QLabel;
class QPushButton;
class QTimer;

namespace zv {

class ChkDskSpcFrm : public EntryForm {
    Q_OBJECT
public:
    explicit ChkDskSpcFrm(QWidget* parent = nullptr);

    int32_t ButtonClicked = 0;
    int64_t DiskSpaceNeeded0 = 0;   // total
    int64_t DiskSpaceNeeded1 = 0;   // what the store may still write out
    int64_t DiskSpaceNeeded2 = 0;   // the operation's own need
    int64_t DiskSpaceAvailable = 0;

    QPushButton* TryAgainBtn = nullptr;
    QPushButton* ClearUndoDataBtn = nullptr;   // and CancelBtn (EntryForm)
    QLabel* DskSpcNeedLbl0 = nullptr;
    QLabel* DskSpcNeedLbl1 = nullptr;
    QLabel* DskSpcNeedLbl2 = nullptr;
    QLabel* DskSpcAvalLbl = nullptr;
    QLabel* Msg1Lbl = nullptr;
    QTimer* ChkTimer1 = nullptr;

    void ChkTimer1_Timer();
    void TryAgainBtn_Click();
    void CancelBtn_Click() override;
    void ClearUndoDataBtn_Click();
};

// The disk-space question through this window, with the arrow pointer.
void AskDiskSpaceWindow(DiskSpaceFigures& f);

} // namespace zv
