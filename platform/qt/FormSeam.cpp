#include "platform/qt/FormSeam.h"
#include <QCloseEvent>
#include <QPointer>

namespace zv {

namespace {
FormHook formHook;
std::function<void()> beforeNextModal;
}

void SetFormHook(FormHook hook) { formHook = std::move(hook); }

void BeforeNextModal(std::function<void()> fn) { beforeNextModal = std::move(fn); }

int ShowModalForm(QDialog* dlg) {
    if (!dlg) return QDialog::Rejected;
    if (beforeNextModal) {
        const std::function<void()> before = std::move(beforeNextModal);
        beforeNextModal = nullptr;
        before();
    }
    if (!formHook) return dlg->exec();
    QPointer<QDialog> guard(dlg);
    dlg->setResult(QDialog::Rejected);
    dlg->show();
    std::string name = dlg->objectName().toStdString();
    if (name.empty()) name = dlg->metaObject()->className();
    const FormHook hook = formHook;   // the hook may replace itself
    hook(dlg, name);
    if (!guard) return QDialog::Rejected;
    // A hook that left the window open answered nothing: Cancel.
    if (dlg->isVisible()) dlg->reject();
    return dlg->result();
}

ModalForm::ModalForm(QWidget* parent, Qt::WindowFlags f) : QDialog(parent, f) {}

int ModalForm::ShowModal() {
    OkClicked = false;
    return ShowModalForm(this);
}

void ModalForm::CloseOk() {
    OkClicked = true;
    accept();
}

void ModalForm::CloseCancel() { reject(); }

void ModalForm::reject() {
    OkClicked = false;
    QDialog::reject();
}

void ModalForm::Unload() {
    unloading_ = true;
    close();
    unloading_ = false;
}

void ModalForm::closeEvent(QCloseEvent* e) {
    if (!isVisible()) {
        e->accept();
        return;
    }
    if (unloading_) {
        setResult(OkClicked ? QDialog::Accepted : QDialog::Rejected);
        e->accept();
        return;
    }
    // The close box (or any other close) is Cancel. A window whose reject()
    // stays open keeps the close from happening.
    QPointer<ModalForm> self(this);
    reject();
    if (self && isVisible())
        e->ignore();
    else
        e->accept();
}

} // namespace zv
