#include "platform/qt/FormSeam.h"
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QPointer>
#include <QStyle>
#include <algorithm>

namespace zv {

namespace {

FormHook formHook;
std::function<void()> beforeNextModal;

// The windows under a closed window painted at once where it stood: the
// caller may hold the event loop next (a long command), and the screen would
// show the closed window there until the loop ran again.
void PaintOverClosed(const QRect& stood, const QWidget* closed) {
    if (stood.isEmpty()) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == closed || !w->isVisible() || w->isMinimized()) continue;
        const QRect place = QRect(w->mapFromGlobal(stood.topLeft()), stood.size()) & w->rect();
        if (place.isEmpty()) continue;
        // A window's repaint leaves out the children that paint themselves
        // whole (the pictures): they are marked for it first.
        for (QWidget* c : w->findChildren<QWidget*>()) {
            if (c->window() != w || !c->isVisible()) continue;
            const QRect part = QRect(c->mapFrom(w, place.topLeft()), place.size()) & c->rect();
            if (!part.isEmpty()) c->update(part);
        }
        w->repaint(place);
    }
}

int RunModal(QDialog* dlg) {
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

} // namespace

int TitleBarWidth(const QString& title, const QWidget* window) {
    // The window manager draws the title; Qt's own title bars stand in for
    // its font and button size, with room to spare for a larger theme.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int bar = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return QFontMetrics(font).horizontalAdvance(title) + 5 * bar;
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
    QPointer<QDialog> guard(dlg);
    const int result = RunModal(dlg);
    // A closed window keeps the place it last stood at, wherever the user moved it.
    if (guard) PaintOverClosed(dlg->frameGeometry(), dlg);
    return result;
}

ModalForm::ModalForm(QWidget* parent, Qt::WindowFlags f) : QDialog(parent, f) {}

QSize ModalForm::sizeHint() const {
    QSize size = QDialog::sizeHint();
    size.setWidth(std::max(size.width(), TitleBarWidth(windowTitle(), this)));
    return size;
}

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
