#pragma once
// " Advanced Recording Options:": which hot keys insert silence and how long,
// and the bookmark keys "B" and "N". The recording windows' "More Options"
// button fills it from their options and takes the result back on OK.
#include "platform/qt/EntryForm.h"
#include "record/RecordOptions.h"
#include <array>

class QCheckBox;
class QLineEdit;

namespace zv {

class RecdOpnFrm : public EntryForm {
    Q_OBJECT
public:
    explicit RecdOpnFrm(QWidget* parent = nullptr);
    // OkClicked (ModalForm): true after OK; the close box is Cancel.
    std::array<QCheckBox*, 6> InstSilenChk{};   // 1..5
    std::array<QLineEdit*, 6> InstSilenTxt{};   // 1..5
    std::array<QCheckBox*, 3> InstBkMrkChk{};   // 1 "B", 2 "N"
    // OkBtn, CancelBtn, HelpBtn: the kit's.

    void InstBkMrkChk_Click();
    // The length check when the focus leaves a box: out of range is corrected
    // and the focus stays. False when it corrected the text.
    bool InstSilenTxt_Validate(int Index);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
};

// MoreOpnsBtn_Click: fills the window from options, shows it and, on OK,
// takes the values back. True when OK was pressed.
bool EditHotKeyOptions(RecordOptions& options);

} // namespace zv
