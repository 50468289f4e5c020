#pragma once
// "Convert to Mono": how two channels become one. Every showing starts with
// "Trench Right Channel" (the window is made anew each time).
#include "platform/qt/EntryForm.h"
#include <array>

class QRadioButton;

namespace zv {

class CompMonoFrm : public EntryForm {
    Q_OBJECT
public:
    explicit CompMonoFrm(QWidget* parent = nullptr);

    std::array<QRadioButton*, 3> MonoOpn{};
    // OkBtn ("Ok"), CancelBtn (EntryForm).

    // 0 keep the left, 1 keep the right, 2 merge both; -1 none.
    int32_t Choice() const;
};

} // namespace zv
