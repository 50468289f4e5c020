#pragma once
// " Channel Mix": which source feeds the left and which the right channel.
// The source lists show ChannelMix/LeftSrc and ChannelMix/RightSrc ("Average"
// for a value outside the list); the command stores them (StoreSettings) only
// after OK.
#include "platform/qt/EntryForm.h"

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
    // OkBtn, CancelBtn, HelpBtn (EntryForm).
};

} // namespace zv
