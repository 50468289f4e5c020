#include "platform/qt/TrappingApplication.h"
#include "platform/CommandTrap.h"
#include "platform/Dialogs.h"
#include <QEvent>
#include <QPointer>
#include <exception>

namespace zv {

namespace {

// The message of a fault met while painting, after the paint.
void ShowPaintFaultLater(QObject* receiver, std::exception_ptr fault) {
    constexpr const char* shown = "zvPaintFaultShown";
    if (receiver->property(shown).toBool()) return;
    receiver->setProperty(shown, true);
    QMetaObject::invokeMethod(
        qApp, [fault] { TrapCommand(AppTitle, [&] { std::rethrow_exception(fault); }); }, Qt::QueuedConnection);
}

} // namespace

TrappingApplication::TrappingApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // What a command put off reaches the loop as a call of its own.
    SetAfterCommandPost([](std::function<void()> fn) {
        QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
    });
}

TrappingApplication::~TrappingApplication() { SetAfterCommandPost({}); }

bool TrappingApplication::notify(QObject* receiver, QEvent* e) {
    if (e->type() == QEvent::Paint) {
        try {
            return QApplication::notify(receiver, e);
        } catch (const std::exception&) {
            ShowPaintFaultLater(receiver, std::current_exception());
            return true;
        }
    }
    bool handled = false;
    TrapCommand(AppTitle, [&] { handled = QApplication::notify(receiver, e); });
    return handled;
}

} // namespace zv
