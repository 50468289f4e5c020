#include "formats/ui/ProgramWaitFrm.h"
#include "platform/ChildProcess.h"
#include "platform/qt/MousePointer.h"
#include "platform/qt/Named.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace zv {

namespace {
// A program that ends this soon never shows the window.
constexpr int ShowAfterMs = 400;
constexpr int PollEveryMs = 20;
} // namespace

ProgramWaitFrm::ProgramWaitFrm(const std::string& what, QWidget* parent) : QDialog(parent) {
    setObjectName("ProgramWaitFrm");
    setWindowTitle(" Please wait");
    setWindowModality(Qt::ApplicationModal);
    WhatLbl = Named<QLabel>("WhatLbl", QString::fromStdString(what + " ..."));
    auto* note = Named<QLabel>("NoteLbl", "Cancel stops it; nothing is saved or opened then.");
    CancelBtn = Named<QPushButton>("CancelBtn", "Cancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CancelBtn);
    auto* all = new QVBoxLayout(this);
    all->addWidget(WhatLbl);
    all->addWidget(note);
    all->addLayout(buttons);
    connect(CancelBtn, &QPushButton::clicked, this, &ProgramWaitFrm::CancelBtn_Click);
}

void ProgramWaitFrm::CancelBtn_Click() {
    CancelClicked = true;
    hide();
}

void ProgramWaitFrm::reject() { CancelBtn_Click(); }

bool WaitForProgramWindow(RunningProgram& program, const std::string& what) {
    QElapsedTimer since;
    since.start();
    std::unique_ptr<ProgramWaitFrm> window;
    int pointer = vbDefault;
    bool cancelled = false;
    while (!program.Poll(PollEveryMs)) {
        if (!window && since.elapsed() >= ShowAfterMs) {
            window = std::make_unique<ProgramWaitFrm>(what);
            // The window is used with the arrow, not the busy pointer.
            pointer = ScreenMousePointer();
            SetScreenMousePointer(vbDefault);
            window->show();
        }
        // The windows repaint and their timers run throughout; until the
        // window (modal) is up they take no clicks or keys, as a command is
        // under way.
        QCoreApplication::processEvents(window ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        if (window && window->CancelClicked) {
            cancelled = true;
            break;
        }
    }
    if (window) {
        window.reset();
        SetScreenMousePointer(pointer);
    }
    if (cancelled) program.Kill();
    return !cancelled;
}

} // namespace zv
