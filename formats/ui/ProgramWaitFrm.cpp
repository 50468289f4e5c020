#include "formats/ui/ProgramWaitFrm.h"
#include "platform/ChildProcess.h"
#include "platform/CommandTrap.h"
#include "platform/qt/MousePointer.h"
#include "platform/qt/Named.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

namespace zv {

namespace {
// A wait that ends this soon never shows the window.
constexpr int ShowAfterMs = 400;
constexpr int PollEveryMs = 20;
} // namespace

ProgramWaitFrm::ProgramWaitFrm(const std::string& what, const std::string& cancels, bool progress, QWidget* parent)
    : QDialog(parent) {
    setObjectName("ProgramWaitFrm");
    setWindowTitle(" Please wait");
    setWindowModality(Qt::ApplicationModal);
    WhatLbl = Named<QLabel>("WhatLbl", QString::fromStdString(what + " ..."));
    auto* note = Named<QLabel>("NoteLbl", QString::fromStdString(cancels));
    CancelBtn = Named<QPushButton>("CancelBtn", "Cancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CancelBtn);
    auto* all = new QVBoxLayout(this);
    all->addWidget(WhatLbl);
    if (progress) {
        DoneBar = Named<QProgressBar>("DoneBar");
        DoneBar->setRange(0, 1000);
        DoneBar->setTextVisible(true);
        all->addWidget(DoneBar);
    }
    all->addWidget(note);
    all->addLayout(buttons);
    connect(CancelBtn, &QPushButton::clicked, this, &ProgramWaitFrm::CancelBtn_Click);
}

void ProgramWaitFrm::CancelBtn_Click() {
    CancelClicked = true;
    hide();
}

void ProgramWaitFrm::reject() { CancelBtn_Click(); }

bool WaitWithWindowsAlive(const std::string& what, const std::string& cancels, const std::function<bool(int ms)>& done,
                          const std::function<double()>& progress) {
    // The program's close, asked for meanwhile, ends the wait as Cancel does
    // and comes once the command has returned.
    LoopInCommand loop;
    QElapsedTimer since;
    since.start();
    std::unique_ptr<ProgramWaitFrm> window;
    int pointer = vbDefault;
    bool cancelled = false;
    while (!done(PollEveryMs)) {
        if (!window && !what.empty() && since.elapsed() >= ShowAfterMs) {
            window = std::make_unique<ProgramWaitFrm>(what, cancels, static_cast<bool>(progress));
            // The window is used with the arrow, not the busy pointer.
            pointer = ScreenMousePointer();
            SetScreenMousePointer(vbDefault);
            window->show();
        }
        if (window && window->DoneBar)
            window->DoneBar->setValue(static_cast<int>(std::lround(std::clamp(progress(), 0.0, 1.0) * 1000)));
        // The windows repaint and their timers run throughout; until the
        // window (modal) is up they take no clicks or keys, as a command is
        // under way.
        QCoreApplication::processEvents(window ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        if ((window && window->CancelClicked) || CloseAskedDuringCommand()) {
            cancelled = true;
            break;
        }
    }
    if (window) {
        window.reset();
        SetScreenMousePointer(pointer);
    }
    return !cancelled;
}

bool WaitForProgramWindow(RunningProgram& program, const std::string& what) {
    const bool ended = WaitWithWindowsAlive(what, "Cancel stops it; nothing is saved or opened then.",
                                            [&](int ms) { return program.Poll(ms); }, {});
    if (!ended) program.Kill();
    return ended;
}

} // namespace zv
