#pragma once
// The program's application object. Every event handler, timer, queued call
// and painter runs inside its notify, so that is the one place where a fault
// that nothing else caught is trapped: it is shown as the command trap shows
// it (platform/CommandTrap.h) and the program goes on. A fault while painting
// is shown once the paint is over, and only once for the widget that keeps
// failing, so a painter that always fails cannot stack boxes for ever.
#include <QApplication>

namespace zv {

class TrappingApplication : public QApplication {
public:
    TrappingApplication(int& argc, char** argv);
    ~TrappingApplication() override;
    bool notify(QObject* receiver, QEvent* e) override;
};

} // namespace zv
