#pragma once
// What the pitch-shift and time-stretch windows share: two options, the
// second of which is "by percentage" with its box (50 to 200 %) and three
// labels, each option showing its own controls; the option and the
// percentage kept in the settings (section Effects), stored when the window
// is unloaded after OK.
#include "platform/qt/EntryForm.h"
#include <array>
#include <string>
#include <vector>

class QRadioButton;

namespace zv {

class PercentChoiceForm : public EntryForm {
    Q_OBJECT
public:
    // OkClicked (ModalForm).
    QLineEdit* EnterPerValTxt = nullptr;
    std::array<QLabel*, 3> PerLbl{};   // "(50.00 to 200.00 %)", "Enter Percentage:", "%"

    // 0 the window's own way, 1 by percentage.
    int32_t Choice() const;
    // The percentage box's number, in single precision.
    float Percent() const;
    // After OK: the settings of the chosen way, then the choice.
    void Form_Unload();

protected:
    PercentChoiceForm(QWidget* parent, const char* optionName, const char* first, const char* second,
                      const char* typeKey, const char* percentKey);
    // The two option buttons (made by the constructor) and the controls the first one shows.
    std::array<QRadioButton*, 2> TypeOpn{};
    std::vector<QWidget*> FirstWay;
    // The layout of the percentage controls, for the window to place.
    QLayout* PercentRow();
    // The percentage's row of the settings table: shown as stored when its
    // number lies within 50..200, else "120".
    SettingField PercentField() const;
    // Selects the stored choice, which shows its controls; last of the load.
    void LoadChoice();
    void TypeOpn_Click(int Index);
    // What the first way stores after OK (nothing by default).
    virtual void StoreFirstWay() {}
    void Store(const char* key, const std::string& value) const;

private:
    std::string TypeKey, PercentKey;
};

} // namespace zv
