#pragma once
// " Insert Silence": how much silence to insert at the chosen point, as a
// duration or as a number of samples (each box writes the other as the user
// types, at the current file's rate), and whether to insert it again at a
// fixed interval a number of times. The caller fills the boxes and reads the
// sample boxes; the window stores nothing.
#include "dsp/ui/EntDurFrm.h"
#include <array>
#include <cstdint>

class QCheckBox;
class QGroupBox;

namespace zv {

class InstSilenFrm : public DurationEntryForm {
    Q_OBJECT
public:
    explicit InstSilenFrm(QWidget* parent = nullptr);

    // WaiteForUpdateDur, WaiteForUpdateSamp (DurationEntryForm), OkClicked (ModalForm).
    std::array<QGroupBox*, 3> SilenFrame{};
    QLineEdit* EnterDurTxt = nullptr;
    QLineEdit* EnterSmpTxt = nullptr;
    QCheckBox* RepeatChk = nullptr;
    std::array<QLabel*, 4> RptLabel1{};
    QLineEdit* RepeatDurTxt = nullptr;
    QLineEdit* RepeatSmpTxt = nullptr;
    QLineEdit* RepeatTimesTxt = nullptr;
    QLabel* CurSizeDurLbl = nullptr;
    QLabel* CurSizeSmpLbl = nullptr;
    // OkBtn, CancelBtn, HelpBtn (EntryForm).

    // The repeat boxes and their labels usable only while RepeatChk is ticked.
    void RepeatChk_Click();

    // The caller's steps: the file's size, then the boxes (with both flags up,
    // so that no box writes its pair).
    void ShowFileSize(int32_t samples, int32_t rate);
    void ShowStart(int32_t length, int32_t interval, int32_t times, bool repeat, int32_t rate);
    // A sample box's value: its leading number, halves to even.
    static int32_t WholeValue(const QLineEdit* box);
};

} // namespace zv
