#pragma once
// " Wave samples placed in private ClipBoard": the notice after a copy, with
// what was copied (SamplesLbl 0 and 1, filled by the command) and a note that
// the clip pastes anywhere in this file or in another running instance.
#include "platform/qt/EntryForm.h"
#include <array>

class QLabel;

namespace zv {

class CopiedFrm : public EntryForm {
    Q_OBJECT
public:
    explicit CopiedFrm(QWidget* parent = nullptr);

    std::array<QLabel*, 3> SamplesLbl{};
    // OkBtn (EntryForm).
};

// Shows the notice with its two lines, modally.
void ShowCopiedNotice(const std::string& line0, const std::string& line1);

} // namespace zv
