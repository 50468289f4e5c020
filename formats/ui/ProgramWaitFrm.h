#pragma once
// " Please wait": shown while something the user waits for runs for longer
// than a moment (an outside program such as the MP3 decoder or an encoder, a
// copy a command needs whole). The windows stay alive meanwhile; Cancel,
// Escape or the close box stops the wait.
#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

namespace zv {

class RunningProgram;

class ProgramWaitFrm : public QDialog {
    Q_OBJECT
public:
    // 'cancels' says what Cancel does; with 'progress' a bar shows how far it is.
    ProgramWaitFrm(const std::string& what, const std::string& cancels, bool progress, QWidget* parent = nullptr);

    QLabel* WhatLbl = nullptr;
    QProgressBar* DoneBar = nullptr;   // null without progress
    QPushButton* CancelBtn = nullptr;
    bool CancelClicked = false;

    void CancelBtn_Click();

protected:
    void reject() override;   // Escape and the close box are Cancel
};

// Waits until done(ms) (which may wait that long itself) says it is over,
// with the event loop running; the window comes up once it has taken a
// moment, with a bar filled to progress() when that is given. An empty
// 'what' shows no window (and so cannot be cancelled by the user). False
// when the user cancelled, or when the program's close was asked for
// meanwhile (it comes once the command has returned).
bool WaitWithWindowsAlive(const std::string& what, const std::string& cancels, const std::function<bool(int ms)>& done,
                          const std::function<double()>& progress);

// Waits for 'program' so; false when the user cancelled (it is then ended).
bool WaitForProgramWindow(RunningProgram& program, const std::string& what);

} // namespace zv
