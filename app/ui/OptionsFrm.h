#pragma once
// The options window (Tools, Options). It works on copies: nothing changes
// until OK runs UpdateEditings; Cancel and the close box store nothing.
#include "platform/qt/FormSeam.h"
#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabBar;

namespace zv {

class OptionsFrm : public ModalForm {
    Q_OBJECT
public:
    explicit OptionsFrm(QWidget* parent = nullptr);

    QTabBar* TabStrip1 = nullptr;
    std::array<QWidget*, 5> TabFramePic{};   // pages 1..4
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
    // Page 1 "Play Sound"
    std::array<QGroupBox*, 2> Frame1{};
    std::array<QPushButton*, 3> SoundDriverBtn{};   // 1 "Put On", 0 "Put Off", 2 "Check DirectX7"
    std::array<QLabel*, 3> DSoundOnImg{};
    QCheckBox* RecHidMainChk = nullptr;
    QCheckBox* LoopPlay_Chk = nullptr;
    QCheckBox* QuickPlayChk = nullptr;
    std::array<QLineEdit*, 3> TempoTxt{};           // 1 forward, 2 reverse
    // Page 2 "Screen Color"
    QListWidget* ColorNmLst = nullptr;
    QPushButton* ColorBtn = nullptr;
    std::array<QPushButton*, 3> ColorPresetBtn{};   // 0 "Choose  Scheme", 1 "Default", 2 "Current"
    QComboBox* DispStylCmb = nullptr;
    // Page 3 "File/Folder"
    QLineEdit* TempPathTxt = nullptr;
    QLineEdit* Mp3EncoderTxt = nullptr;
    QLineEdit* Wm8UtilTxt = nullptr;
    // Page 4 "User Guide"
    QGroupBox* GuidOpnFrame = nullptr;
    std::array<QRadioButton*, 3> Guide_Option{};   // 0 no guides, 1 normal, 2 new user
    QLabel* GuideImg = nullptr;

    // The working copy of the display colours (1..16).
    std::array<int32_t, 17> WorkColors{};
    // The colour ColorBtn shows.
    int32_t ColorBtnColor = 0;
    bool TempPathChanged = false;
    bool Mp3EncoderChanged = false;
    bool Wm8UtilChanged = false;

    void Form_Load();
    // Checks and stores every edit.
    void UpdateEditings();
    void DirectX7CheckAndInfo() {}
    void OkBtn_Click();
    void CancelBtn_Click();
    void HelpBtn_Click();
    void TabStrip1_Click();
    void ColorNmLst_Click();
    void ColorBtn_Click();
    void ColorPresetBtn_Click(int index);
    void GuideImg_Click();
    // The colour item of the selected line of ColorNmLst (0: none).
    int32_t SelectedColorItem() const;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void ShowColorBtn();
    void StoreUpdates();
};

} // namespace zv
