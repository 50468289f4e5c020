#pragma once
// "Enter Dynamic Compress / Expand Parameters:": the sampling duration, the
// target volume and the cut-off volume of the dynamic compression, shown as
// stored in Effects/DynamicCE (a stored value out of range shows its
// fallback). Like the reverb's window it checks nothing: its command does,
// and stores the boxes once it accepts them.
#include "platform/qt/EntryForm.h"

class QLineEdit;

namespace zv {

class DynCompFrm : public EntryForm {
    Q_OBJECT
public:
    explicit DynCompFrm(QWidget* parent = nullptr);
    QLineEdit* SampDurTxt = nullptr;     // seconds
    QLineEdit* TargetVolTxt = nullptr;   // percent
    QLineEdit* CutOffVolTxt = nullptr;   // percent
    // OkBtn, CancelBtn, HelpBtn (EntryForm).
};

} // namespace zv
