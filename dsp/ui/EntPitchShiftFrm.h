#pragma once
// " Choose the Pitch Shift value": the shift as a number of keys (semitones)
// up or down, or as a percentage. The choices come from the settings (section
// Effects) and go back there when the window is unloaded after OK.
#include "dsp/ui/PercentChoiceForm.h"

class QComboBox;

namespace zv {

class EntPitchShiftFrm : public PercentChoiceForm {
    Q_OBJECT
public:
    explicit EntPitchShiftFrm(QWidget* parent = nullptr);

    std::array<QRadioButton*, 2>& ShiftTypeOpn = TypeOpn;   // "Shift by Keys", "Shift by Percentage"
    QComboBox* KeySideCmb = nullptr;   // "Shift Right" (up), "Shift Left" (down)
    QComboBox* KeyNosCmb = nullptr;    // "By 1 Key" .. "By 12 Keys", item data 1..12
    // EnterPerValTxt, PerLbl (PercentChoiceForm); OkBtn, CancelBtn (EntryForm).

    void ShiftTypeOpn_Click(int Index) { TypeOpn_Click(Index); }
    // The keys chosen: the item data, negative for "Shift Left".
    int32_t Keys() const;

protected:
    void StoreFirstWay() override;
};

} // namespace zv
