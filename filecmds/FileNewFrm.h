#pragma once
// File > New: the duration, resolution, channels and sampling rate of a new
// file of silence. OK and Cancel set OkClicked and close; the caller reads the
// controls.
#include "platform/qt/EntryForm.h"
#include <cstdint>

class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;

namespace zv {

class FileNewFrm : public EntryForm {
    Q_OBJECT
public:
    explicit FileNewFrm(QWidget* parent = nullptr);

    QLineEdit* DurationTxt = nullptr;
    QLabel* Label1 = nullptr;
    QRadioButton* Bits8Opn = nullptr;
    QRadioButton* Bits16Opn = nullptr;
    QRadioButton* MonoOpn = nullptr;
    QRadioButton* StereoOpn = nullptr;
    // Entries 0..9; each item's data is its rate, -1 for "Other Hz".
    QListWidget* SampleRateLst = nullptr;
    QLineEdit* UserSampleRateTxt = nullptr;
    // OkBtn, CancelBtn, HelpBtn (EntryForm).

    // The rate of entry Index (its item data), and setting it.
    int32_t ItemData(int Index) const;
    void SetItemData(int Index, int32_t Rate);
    void SampleRateLst_Click();
};

} // namespace zv
