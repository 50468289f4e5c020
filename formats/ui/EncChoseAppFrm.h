#pragma once
// " Need a command line Mp3 encoder" / "... Wma encoder": the user names the
// outside encoder program; OK stores it in the settings, Cancel changes nothing.
#include "platform/qt/FormSeam.h"
#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zv {

class EncChoseAppFrm : public ModalForm {
    Q_OBJECT
public:
    explicit EncChoseAppFrm(QWidget* parent = nullptr);

    int32_t WhichEncoder = 0;   // 1 MP3, 2 WMA; set before InitilizeForm
    int HelpContextID = 0;

    QLineEdit* FileNameTxt = nullptr;
    QPushButton* BrowseBtn = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
    QLabel* RemLbl = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Rem2Lbl = nullptr;
    QLabel* WebSiteLbl = nullptr;

    void InitilizeForm();
    void BrowseBtn_Click();
    void OkBtn_Click();
    void HelpBtn_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;   // the clickable label
};

// Shows the window for a kind, with the arrow pointer (the encoder question).
void ShowEncChoseAppFrm(int32_t WhichEncoder);

} // namespace zv
