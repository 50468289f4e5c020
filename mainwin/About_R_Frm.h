#pragma once
// Help > About: the product's title, its version and its logo.
#include "platform/qt/FormSeam.h"

class QLabel;
class QPushButton;

namespace zv {

class About_R_Frm : public ModalForm {
    Q_OBJECT
public:
    explicit About_R_Frm(QWidget* parent = nullptr);
    QLabel* AppTitleLbl = nullptr;
    QLabel* open_lbl = nullptr;   // the version
    QLabel* imgLogo = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* Cancel_Btn = nullptr;

    void Form_Load();
    void OK_Click();
    void Cancel_Btn_Click();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
};

} // namespace zv
