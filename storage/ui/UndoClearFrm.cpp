/*
 * Offers a document's undo items by name, each carrying its step index as item data, with three
 * clearing buttons and Close. Pressing Clear button 1, 2 or 3 closes the form with that number in
 * ButtonClicked. Close, the close box and Escape all leave 0. Button 2 needs a selected item and
 * otherwise keeps the form open with a message. AskUndoClearWindow fills the list, runs the modal
 * loop and returns the button together with the selected step.
 */
#include "storage/ui/UndoClearFrm.h"
#include "platform/Dialogs.h"
#include "platform/qt/HelpOpener.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace zv {

namespace {
// The topic number passed to ShowHelpTopic by the Help button.
constexpr int UndoClearHelpTopic = 130;
}

UndoClearFrm::UndoClearFrm(QWidget* parent) : ModalForm(parent) {
    setObjectName("UndoClearFrm");
    setWindowTitle(" Clear Undo Data");
    AvailList = new QListWidget;
    AvailList->setObjectName("AvailList");
    // Index 0 is empty so that each caption's index equals its button number; ClearBtn[0] is never
    // created and stays null.
    const char* captions[4] = {"", "Clear first one", "Clear up to selected item", "Clear all"};
    auto* buttons = new QHBoxLayout;
    for (int i = 1; i <= 3; ++i) {
        ClearBtn[i] = new QPushButton(captions[i]);
        ClearBtn[i]->setObjectName(QString("ClearBtn%1").arg(i));
        // The lambda captures i by value, so each button reports its own number rather than the
        // loop's final value.
        connect(ClearBtn[i], &QPushButton::clicked, this, [this, i] { ClearBtn_Click(i); });
        buttons->addWidget(ClearBtn[i]);
    }
    CloseBtn = new QPushButton("Close");
    CloseBtn->setObjectName("CloseBtn");
    HelpBtn = new QPushButton("Help");
    HelpBtn->setObjectName("HelpBtn");
    connect(CloseBtn, &QPushButton::clicked, this, &UndoClearFrm::CloseBtn_Click);
    connect(HelpBtn, &QPushButton::clicked, this, &UndoClearFrm::HelpBtn_Click);
    auto* lower = new QHBoxLayout;
    lower->addStretch(1);
    lower->addWidget(CloseBtn);
    lower->addWidget(HelpBtn);
    auto* box = new QVBoxLayout(this);
    box->addWidget(new QLabel("Undo backup data items:"));
    box->addWidget(AvailList);
    box->addLayout(buttons);
    box->addLayout(lower);
}

// Clearing first makes a repeated call replace the list rather than append to it; each StepNo is
// stored under Qt::UserRole for SelectedStep.
void UndoClearFrm::Fill(const std::vector<UndoClearItem>& items) {
    AvailList->clear();
    for (const UndoClearItem& it : items) {
        auto* item = new QListWidgetItem(QString::fromStdString(it.Name), AvailList);
        item->setData(Qt::UserRole, it.StepNo);
    }
}

// A list can have a current item that is not selected, so both checks are needed. An item whose
// StepNo is 0 reads the same as no selection.
int32_t UndoClearFrm::SelectedStep() const {
    QListWidgetItem* item = AvailList->currentItem();
    if (!item || !item->isSelected()) return 0;
    return item->data(Qt::UserRole).toInt();
}

void UndoClearFrm::ClearBtn_Click(int32_t Index) {
    // Only "Clear up to selected item" needs a selection. The message box leaves the form open and
    // ButtonClicked unchanged.
    if (Index == 2 && SelectedStep() == 0) {
        MsgBox("Please select an item in the list and\r\nclick \"Clear up to selected item\"", vbOKOnly);
        return;
    }
    ButtonClicked = Index;
    CloseOk();
}

void UndoClearFrm::CloseBtn_Click() {
    ButtonClicked = 0;
    CloseCancel();
}

void UndoClearFrm::HelpBtn_Click() { ShowHelpTopic(UndoClearHelpTopic); }

// The close box and Escape are Close.
void UndoClearFrm::reject() {
    // Escape and the close box reach reject without passing through CloseBtn_Click, so 0 is set
    // here as well.
    ButtonClicked = 0;
    ModalForm::reject();
}

// The selected step is read after the form closes, whichever button closed it, so callers should
// use it only when the result is 2.
int32_t AskUndoClearWindow(const std::vector<UndoClearItem>& items, int32_t& SelectedStep) {
    UndoClearFrm frm;
    frm.Fill(items);
    frm.ButtonClicked = 0;
    frm.ShowModal();
    SelectedStep = frm.SelectedStep();
    return frm.ButtonClicked;
}

} // namespace zv
