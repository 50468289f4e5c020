#pragma once
// " Please wait": shown while an outside program (the MP3 decoder or an
// encoder) runs for longer than a moment. The windows stay alive meanwhile;
// Cancel, Escape or the close box ends the program.
#include <QDialog>
#include <string>

class QLabel;
class QPushButton;

namespace zv {

class RunningProgram;

class ProgramWaitFrm : public QDialog {
    Q_OBJECT
public:
    explicit ProgramWaitFrm(const std::string& what, QWidget* parent = nullptr);

    QLabel* WhatLbl = nullptr;
    QPushButton* CancelBtn = nullptr;
    bool CancelClicked = false;

    void CancelBtn_Click();

protected:
    void reject() override;   // Escape and the close box are Cancel
};

// Waits for 'program' with the event loop running; the window comes up once
// it has run for a moment. False when the user cancelled (it is then ended).
bool WaitForProgramWindow(RunningProgram& program, const std::string& what);

} // namespace zv
