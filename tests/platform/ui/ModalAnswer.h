#pragma once
// Answers the next modal window from inside its own event loop: a timer waits
// for the window to come up and hands it to the test's function.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace zvtest {

// Calls fn with the active modal window (or the open pop-up menu when
// popup is true) as soon as one is shown; gives up after about two seconds.
inline void AnswerNextModal(std::function<void(QWidget*)> fn, bool popup = false) {
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, fn, popup] {
        QWidget* w = popup ? QApplication::activePopupWidget() : QApplication::activeModalWidget();
        if (!w && ++*tries < 400) return;
        timer->stop();
        timer->deleteLater();
        if (w) fn(w);
    });
    timer->start();
}

} // namespace zvtest
