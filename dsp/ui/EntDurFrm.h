#pragma once
// Small windows that ask one value. EntDurFrm: a length or position of the
// current file as a time or as a number of samples, the two boxes kept in step
// as the user types. EntFrqFrm: a frequency, or a start and an end frequency.
// Both only collect the text and say OK or Cancel; their callers check it.
#include "platform/qt/EntryForm.h"
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zv {

// The current file's sampling rate for the conversions; 0 when there is none.
int32_t CurrentFileRate();
// A time text ("1:02:05.5", "65.5") as the nearest whole sample at rate.
int32_t DurationTextToSamples(const std::string& text, int32_t rate);
// The time text of a sample count at rate (single-precision seconds).
std::string SamplesToDurationText(double samples, int32_t rate);
// Keeps a duration box and a sample box in step: typing in one writes the
// other, with the other's flag up meanwhile so that it does not write back.
// The boxes convert at the current file's rate; only the sample box is read.
void LinkDurationAndSamples(QLineEdit* dur, QLineEdit* smp, bool& WaiteForUpdateDur, bool& WaiteForUpdateSamp);

// One value or two: while useTwo is not ticked the end box is disabled and
// follows the start box (every change of either box copies the start's text
// into it); ticking it enables the end box. Run EndFollowsStart after a box
// changes and UseTwoClicked after useTwo does.
void EndFollowsStart(QLineEdit* start, QLineEdit* end, const QCheckBox* useTwo);
void UseTwoClicked(QLineEdit* start, QLineEdit* end, const QCheckBox* useTwo);

// An entry window whose duration and sample boxes keep in step.
class DurationEntryForm : public EntryForm {
    Q_OBJECT
public:
    using EntryForm::EntryForm;
    bool WaiteForUpdateDur = false;    // a duration box is being written by code
    bool WaiteForUpdateSamp = false;   // a sample box is being written by code
};

class EntDurFrm : public DurationEntryForm {
    Q_OBJECT
public:
    explicit EntDurFrm(QWidget* parent = nullptr);

    QLabel* PromptLbl = nullptr;
    QLabel* RefSizeLbl = nullptr;
    QLabel* CurSizeDurLbl = nullptr;
    QLabel* CurSizeSmpLbl = nullptr;
    std::array<QLabel*, 4> Label1{};
    QLineEdit* EnterDurTxt = nullptr;
    QLineEdit* EnterSmpTxt = nullptr;
    // OkBtn, CancelBtn (EntryForm).

    // Caller's steps: the reference value in both labels, the starting value in
    // both boxes (with the flags up, so neither box writes the other).
    void ShowReference(int32_t samples, int32_t rate);
    void ShowStart(int32_t samples, int32_t rate);
    // The sample box's value: its leading number, halves to even.
    int32_t EnteredSamples() const;
};

// The one window of the run, made on first use and kept hidden between uses.
EntDurFrm& EntDurForm();

class EntFrqFrm : public EntryForm {
    Q_OBJECT
public:
    explicit EntFrqFrm(QWidget* parent = nullptr);

    // HelpContextID (EntryForm): the help topic the caller sets.
    // Element 1 the start (or only) frequency, 2 the end.
    std::array<QLineEdit*, 3> EnterFrqTxt{};
    QCheckBox* UseTwoChk = nullptr;
    std::array<QLabel*, 2> StaEndLbl{};
    // OkBtn, CancelBtn, HelpBtn (EntryForm).

    void EnterFrqTxt_Change(int Index);
    void UseTwoChk_Click();
};

EntFrqFrm& EntFrqForm();

} // namespace zv
