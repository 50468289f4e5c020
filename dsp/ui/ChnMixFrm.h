#pragma once
// " Channel Mix": which source feeds the left and which the right channel.
// The command fills the two source lists from ChannelMix/LeftSrc and
// ChannelMix/RightSrc (SetSources) and stores them back only after OK (StoreSources).
#include "dsp/ui/EntDurFrm.h"

class QComboBox;

namespace zv {

class ChnMixFrm : public EntryForm {
    Q_OBJECT
public:
    explicit ChnMixFrm(QWidget* parent = nullptr);

    QComboBox* LeftDescCmb = nullptr;
    QComboBox* RightDescCmb = nullptr;
    QComboBox* LeftSrcCmb = nullptr;
    QComboBox* RightSrcCmb = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

    // Both source lists from the settings (a value out of the list gives "Average").
    void SetSources();
    // The two chosen sources into the settings.
    void StoreSources() const;

    void OkBtn_Click();
    void CancelBtn_Click();
    void HelpBtn_Click();
};

} // namespace zv
