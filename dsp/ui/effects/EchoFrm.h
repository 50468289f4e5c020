#pragma once
// "Enter Echo Parameters:": the six values of the echo effect (EchoParams),
// each box checked as the user leaves it (a value out of range shows the last
// accepted one again, without a message), and a short preview: the first
// seconds of the selection with their echoes, tail included, played through
// the playback server. The Echo command shows it, reads OkClicked and then
// EchoParams, and stores the boxes (StoreSettings) after OK.
#include "dsp/EchoBuffer.h"
#include "dsp/ui/effects/PreviewExcerpt.h"
#include "platform/qt/EntryForm.h"
#include <array>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zv {

class EchoFrm : public EntryForm {
    Q_OBJECT
public:
    explicit EchoFrm(QWidget* parent = nullptr);
    ~EchoFrm() override;

    // Boxes 1..6 in the order of EchoParams and of the setting Effects/Echo.
    std::array<QLineEdit*, 7> EcoTxt{};
    QPushButton* PreviewBtn = nullptr;
    // OkBtn ("Ok"), CancelBtn, HelpBtn (EntryForm).

    // The box's validate step, run when the focus leaves it.
    void EcoTxt_Validate(int Index);
    void PreviewBtn_Click() { PlayPreview(); }
    void OkBtn_Click() override;

    // The preview: worked out when the values changed since the last one,
    // then played from its start. Nothing plays while no excerpt was taken.
    void PlayPreview();
    bool PreparePreview();
    bool PreviewPrepared = false;
    PreviewExcerpt Excerpt;
    // The excerpt with its echoes: element 0 the left (or only) channel, 1 the right.
    std::unique_ptr<BlockCarrBuffClass> Preview[2];
};

} // namespace zv
