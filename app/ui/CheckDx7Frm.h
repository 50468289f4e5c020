#pragma once
// Tells the user whether the installed sound output is good enough for the
// recording windows.
#include "platform/qt/FormSeam.h"
#include <array>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zv {

class CheckDx7Frm : public ModalForm {
    Q_OBJECT
public:
    explicit CheckDx7Frm(QWidget* parent = nullptr);
    std::array<QLabel*, 2> Msg1Lbl{};   // element 1 used
    QLabel* NoteLbl = nullptr;
    QPlainTextEdit* Dx7LinksTxt = nullptr;
    QPushButton* OkBtn = nullptr;
    void Form_Load();
    void OkBtn_Click();
};

} // namespace zv
