#pragma once
// " Confirm Selection": shown when a command needs a kind of selection the
// current file does not have. One instance serves the whole run; it is hidden,
// never unloaded, so the options chosen last are preselected next time.
#include "app/UserInterface.h"
#include "platform/qt/EntryForm.h"
#include <array>
#include <cstdint>

class QGroupBox;
class QLabel;
class QRadioButton;

namespace zv {

class SelConfFrm : public EntryForm {
    Q_OBJECT
public:
    explicit SelConfFrm(QWidget* parent = nullptr);

    int32_t SelectNeed = 0;       // 1 one point, 2 a range, 3 one or two points
    int32_t SelectAvailable = 0;  // 0 none, 1 one point, 2 a range
    // OkClicked (ModalForm): true after OK; Cancel and the close box leave it false.

    QLabel* NeedLbl = nullptr;
    QLabel* AvailLbl = nullptr;
    QGroupBox* OneZeroFrame = nullptr;
    QGroupBox* OneTwoFrame = nullptr;
    QGroupBox* TwoZeroFrame = nullptr;
    QGroupBox* TwoOneFrame = nullptr;
    QGroupBox* ThreeZeroFrame = nullptr;
    std::array<QRadioButton*, 2> OneZeroOpn{};
    std::array<QRadioButton*, 2> OneTwoOpn{};
    std::array<QRadioButton*, 1> TwoZeroOpn{};
    std::array<QRadioButton*, 4> TwoOneOpn{};
    std::array<QRadioButton*, 3> ThreeZeroOpn{};
    QLabel* Label1 = nullptr;
    QLabel* HowToSelLbl = nullptr;
    // OkBtn, CancelBtn, HelpBtn (EntryForm).

    void UpdateForm();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
};

// The one window of the run, made on first use.
SelConfFrm& SelConfForm();
// ConfirmSelection's question through the window.
SelConfAnswer AskSelConfWindow(const SelConfRequest& req);

} // namespace zv
