#pragma once
// " Clear Undo Data": lists a document's undo groups, oldest first, and lets the
// user release the first, everything up to a chosen one, or all of them.
#include "platform/qt/FormSeam.h"
#include "storage/FileMemoClass.h"
#include <array>
#include <cstdint>
#include <vector>

class QListWidget;
class QPushButton;

namespace zv {

class UndoClearFrm : public ModalForm {
    Q_OBJECT
public:
    explicit UndoClearFrm(QWidget* parent = nullptr);

    // 1..3 the ClearBtn pressed, 0 Close (and the close box).
    int32_t ButtonClicked = 0;

    QListWidget* AvailList = nullptr;       // item data: the step index
    std::array<QPushButton*, 4> ClearBtn{}; // 1 "Clear first one", 2 "Clear up to selected item", 3 "Clear all"
    QPushButton* CloseBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

    void Fill(const std::vector<UndoClearItem>& items);
    // The step index of the selected item; 0 when none is selected.
    int32_t SelectedStep() const;
    void ClearBtn_Click(int32_t Index);
    void CloseBtn_Click();
    void HelpBtn_Click();

    void reject() override;
};

// The documents' undo-clearing question through this window.
int32_t AskUndoClearWindow(const std::vector<UndoClearItem>& items, int32_t& SelectedStep);

} // namespace zv
