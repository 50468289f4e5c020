#pragma once
// " Need a command line Mp3 encoder" / "... Wma encoder": the user names the
// outside encoder program; OK stores it in the settings, Cancel changes nothing.
#include "platform/qt/EntryForm.h"
#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zv {

class EncChoseAppFrm : public EntryForm {
    Q_OBJECT
public:
    explicit EncChoseAppFrm(QWidget* parent = nullptr);

    int32_t WhichEncoder = 0;   // 1 MP3, 2 WMA; set before InitilizeForm

    QLineEdit* FileNameTxt = nullptr;
    QPushButton* BrowseBtn = nullptr;
    // OkBtn, CancelBtn, HelpBtn (EntryForm); HelpContextID set by InitilizeForm.
    QLabel* RemLbl = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Rem2Lbl = nullptr;
    QLabel* WebSiteLbl = nullptr;

    void InitilizeForm();
    void BrowseBtn_Click();
    // Writes the setting only for a file that exists.
    void OkBtn_Click() override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;   // the clickable label
};

// Shows the window for a kind, with the arrow pointer (the encoder question).
void ShowEncChoseAppFrm(int32_t WhichEncoder);

} // namespace zv
