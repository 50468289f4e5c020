#pragma once
// " Enter Start/End Positions": both ends of the selection, each as a time or
// a sample number, the two boxes of a row kept in step. Only the sample boxes
// are read; the caller checks them and may show the window again.
#include "dsp/ui/EntDurFrm.h"

class QLabel;
class QLineEdit;

namespace zv {

// The help page about selecting, and typing a selection or a view.
constexpr int SelectingHelpTopic = 240;

class EntStEndFrm : public DurationEntryForm {
    Q_OBJECT
public:
    explicit EntStEndFrm(QWidget* parent = nullptr);

    QLabel* Promptlbl = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Durationlbl = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* EnterSampleslbl = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* RefSizelbl = nullptr;
    QLabel* CurSizeDurLbl = nullptr;
    QLabel* CurSizeSmpLbl = nullptr;
    QLineEdit* EnterDur1Txt = nullptr;
    QLineEdit* EnterSmp1Txt = nullptr;
    QLineEdit* EnterDur2Txt = nullptr;
    QLineEdit* EnterSmp2Txt = nullptr;
    // OkBtn, CancelBtn, HelpBtn (EntryForm).
};

// The one window of the run, made on first use and kept hidden between uses.
EntStEndFrm& EntStEndForm();

} // namespace zv
