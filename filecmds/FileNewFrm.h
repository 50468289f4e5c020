#pragma once
// File > New: the duration, resolution, channels and sampling rate of a new
// file of silence. OK and Cancel set OkClicked and close; the caller reads the
// controls.
#include "platform/qt/FormSeam.h"
#include <cstdint>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace zv {

class FileNewFrm : public ModalForm {
    Q_OBJECT
public:
    explicit FileNewFrm(QWidget* parent = nullptr);
    static constexpr int HelpContextID = 270;

    QLineEdit* DurationTxt = nullptr;
    QLabel* Label1 = nullptr;
    QRadioButton* Bits8Opn = nullptr;
    QRadioButton* Bits16Opn = nullptr;
    QRadioButton* MonoOpn = nullptr;
    QRadioButton* StereoOpn = nullptr;
    // Entries 0..9; each item's data is its rate, -1 for "Other Hz".
    QListWidget* SampleRateLst = nullptr;
    QLineEdit* UserSampleRateTxt = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

    // The rate of entry Index (its item data), and setting it.
    int32_t ItemData(int Index) const;
    void SetItemData(int Index, int32_t Rate);
    void SampleRateLst_Click();
    void OkBtn_Click();
    void CancelBtn_Click();
    void HelpBtn_Click();
};

} // namespace zv
