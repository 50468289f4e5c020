#pragma once
// " Delete Silence / Low volume": what counts as silence (a volume and a
// duration threshold) and how each silence is shortened (a fixed length, or a
// percentage of its own length within a minimum and a maximum). The values
// come from the settings (section General) when the window loads; red labels
// flag invalid entries while the user types, and the focus cannot leave a box
// holding a value its check refuses. Unloaded after OK, the window stores
// what the boxes hold.
#include "platform/qt/EntryForm.h"
#include <array>
#include <cstdint>
#include <vector>

class QGroupBox;
class QRadioButton;

namespace zv {

class DelSilenFrm : public EntryForm {
    Q_OBJECT
public:
    explicit DelSilenFrm(QWidget* parent = nullptr);

    // OkClicked (ModalForm): true after OK.
    int32_t SilenDelStyl = 1;   // 1 a fixed kept length, 2 a percentage of each silence

    QGroupBox* ThresholdFrame = nullptr;
    QGroupBox* StyleFrame = nullptr;
    QGroupBox* BalFrame = nullptr;
    QLineEdit* VolTxt = nullptr;
    QLineEdit* DurTxt = nullptr;
    std::array<QRadioButton*, 3> DetStylOpn{};   // elements 1 and 2
    QLineEdit* BalDurTxt = nullptr;
    QLineEdit* BalPerTxt = nullptr;
    QLabel* BalUnitLbl = nullptr;
    std::array<QLabel*, 3> MinMaxLbl{};
    QLineEdit* BalMinDurTxt = nullptr;
    QLineEdit* BalMaxDurTxt = nullptr;
    QLabel* Err1Lbl = nullptr;
    QLabel* Err2Lbl = nullptr;
    QLabel* Err3Lbl = nullptr;
    QLabel* Err4Lbl = nullptr;
    QLabel* Err5Lbl = nullptr;
    // OkBtn, CancelBtn, HelpBtn (EntryForm).

    // Loading: the boxes and the style from the settings, stored values out of
    // range replaced by their fallbacks; the red labels hidden first.
    void Form_Load();
    // Unloading: after OK the seven values go to the settings.
    void Form_Unload();
    void DetStylOpn_Click(int Index);
    // A box's value: the leading number of its text.
    static double Value(const QLineEdit* box);
    // The box's check on leaving it: true when the focus may go; otherwise
    // its message is shown. Boxes of the other style always let it go.
    bool Box_Validate(QLineEdit* box);

    void OkBtn_Click() override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // What a box checks: its red label while the user types, and whether the
    // focus may leave it; style 0 always, 1 or 2 only while that style is current.
    struct BoxCheck {
        QLineEdit* Box;
        QLabel* Label;
        int32_t Style;
        bool (*Flagged)(double);
        bool (*Refused)(double);
        const char* Message;
    };
    std::vector<BoxCheck> Checks;
    const BoxCheck* CheckOf(const QLineEdit* box) const;
    void Box_Change(QLineEdit* box);
    void Refocus(QLineEdit* box);
    bool Refusing = false;   // a refusal's message is up: a click on OK meanwhile does nothing
};

} // namespace zv
