#pragma once
// " Lap (Cut and overlap)": how the Lap command overlaps the selection with
// its neighbour and with which transition. The choices are remembered in the
// settings (Lap/SelOpn, Lap/TransOpn) when the window closes, after Cancel too.
#include "platform/qt/EntryForm.h"
#include <array>

class QGroupBox;
class QRadioButton;

namespace zv {

class LapFrm : public EntryForm {
    Q_OBJECT
public:
    explicit LapFrm(QWidget* parent = nullptr);
    ~LapFrm() override;

    QGroupBox* SelcFrame = nullptr;
    QGroupBox* TransFrame = nullptr;
    std::array<QRadioButton*, 3> SelcOpn{};
    std::array<QRadioButton*, 2> TransOpn{};
    QPushButton* OKBtn = nullptr;   // the kit's OkBtn, by the window's own name
    // CancelBtn, HelpBtn (EntryForm).

    // The options chosen: 0-based, -1 when none is.
    int32_t SelcChoice() const;
    int32_t TransChoice() const;

    // Stores both choices (0 where none is chosen); the command calls it when it unloads the window.
    void Form_Unload();
};

} // namespace zv
