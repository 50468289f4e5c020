#pragma once
// The percentage (or a start and an end percentage) by which Stretch/Shrink
// changes the length of the selection, and whether the audio after it moves.
// The window stores nothing: its caller fills it and reads it back.
#include "platform/qt/EntryForm.h"
#include <array>

class QCheckBox;

namespace zv {

class EntStrchFrm : public EntryForm {
    Q_OBJECT
public:
    explicit EntStrchFrm(QWidget* parent = nullptr);

    // OkClicked (ModalForm); HelpContextID (EntryForm), which F1 opens, set by the caller.
    std::array<QLineEdit*, 3> EnterValTxt{};   // 1 the start (or only) percentage, 2 the end
    std::array<QLabel*, 3> StaEndLbl{};        // 1 "Start:", 2 "End:"
    std::array<QLabel*, 2> Label1{};
    QCheckBox* UseTwoChk = nullptr;
    QCheckBox* MoveAudioChk = nullptr;
    // OkBtn, CancelBtn (EntryForm).

    void EnterValTxt_Change(int Index);
    void UseTwoChk_Click();
};

} // namespace zv
