#pragma once
// "Batch process - File type convert": the type every listed file is written
// in again. The list position chosen is stored when the command accepts it;
// after Cancel the window is kept, with the user's choice, for the next use.
#include "platform/qt/EntryForm.h"
#include <array>
#include <string>

class QComboBox;
class QLabel;

namespace zv {

class BatchConvFrm : public EntryForm {
    Q_OBJECT
public:
    explicit BatchConvFrm(QWidget* parent = nullptr);

    // OkClicked (ModalForm): true after "Ok".
    std::string ExtName;   // the target extension without a dot; empty after "Cancel"

    std::array<QLabel*, 2> Label1{};   // "Convert To:", "Convert From:"
    QComboBox* FileTypCmb = nullptr;
    QLabel* FileTypFromLbl = nullptr;
    // OkBtn "Ok", CancelBtn, HelpBtn (EntryForm).

    // The source type shown: the lower-case extension shared by every path, or "Various".
    void ShowSourceType(const std::vector<std::string>& paths);

    void OkBtn_Click() override;
    // Cancel, Escape and the close box.
    void reject() override;
};

} // namespace zv
