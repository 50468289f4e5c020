#pragma once
// " Choose the Time Stretch value": the selection's new duration, or its new
// length as a percentage, and whether the audio after it moves. The choice
// and the percentage come from the settings (section Effects) and go back
// there when the window is unloaded after OK; the durations are the caller's.
#include "dsp/ui/PercentChoiceForm.h"

class QCheckBox;

namespace zv {

class EntTimeStretchFrm : public PercentChoiceForm {
    Q_OBJECT
public:
    explicit EntTimeStretchFrm(QWidget* parent = nullptr);

    std::array<QRadioButton*, 2>& StretchTypeOpn = TypeOpn;   // "Stretch by Time", "Stretch by Percentage"
    std::array<QLabel*, 2> TimeLbl{};   // "Current Duration:", "Enter new Duration:"
    QLabel* CurTimeValLbl = nullptr;
    QLineEdit* EnterTimeValTxt = nullptr;
    QLabel* TimeLimitLbl = nullptr;
    QCheckBox* MoveAudioChk = nullptr;   // unticked at every load
    // EnterPerValTxt, PerLbl (PercentChoiceForm); OkBtn, CancelBtn (EntryForm).

    void StretchTypeOpn_Click(int Index) { TypeOpn_Click(Index); }
};

} // namespace zv
