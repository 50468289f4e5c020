#pragma once
// Answers the next modal window from inside its own event loop: a timer waits
// for the window to come up and hands it to the test's function.
#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace zvtest {

// Calls fn with the active modal window (or the open pop-up menu when
// popup is true) as soon as one is shown; gives up only against hanging.
inline void AnswerNextModal(std::function<void(QWidget*)> fn, bool popup = false) {
    auto* timer = new QTimer;
    auto until = std::make_shared<QDeadlineTimer>(120000);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, until, fn, popup] {
        QWidget* w = popup ? QApplication::activePopupWidget() : QApplication::activeModalWidget();
        if (!w && !until->hasExpired()) return;
        timer->stop();
        timer->deleteLater();
        if (w) fn(w);
    });
    timer->start();
}

} // namespace zvtest
