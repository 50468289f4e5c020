#pragma once
// The save reply window: "Yes", "Yes to All", "No", "No to all", "Cancel" for
// one changed file while several are being closed together; each answers to
// a letter of its own (Y, A, N, O, C), with Alt or alone.
#include "platform/qt/FormSeam.h"
#include <array>
#include <cstdint>
#include <string>

class QKeyEvent;
class QLabel;
class QPushButton;

namespace zv {

class SaveDialogFrm : public ModalForm {
    Q_OBJECT
public:
    explicit SaveDialogFrm(QWidget* parent = nullptr);
    QLabel* FileRemLbl = nullptr;
    QLabel* Label1 = nullptr;
    std::array<QPushButton*, 6> ReplyBtn{};   // 1..5
    // The button pressed, 1..5; 0 when the window closed without one.
    int32_t ButtonNoClicked = 0;
    void Form_Load();
    void ReplyBtn_Click(int Index);

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

// Fills the window with the file's line, shows it and returns the button
// pressed (0 for the close box).
int32_t AskSaveReply(const std::string& fileLine);

} // namespace zv
