#pragma once
// " Select Wma Compressing Parameters": the bit rate of a WMA encoding, from
// the rates offered for the sampling rate and channel count.
#include "platform/qt/EntryForm.h"
#include <cstdint>

class QLabel;
class QListWidget;
class QPushButton;

namespace zv {

class WmaParamFrm : public EntryForm {
    Q_OBJECT
public:
    explicit WmaParamFrm(QWidget* parent = nullptr);

    int32_t CurrentBitRate = 0;   // bit/s, in and out
    int32_t CurrentChannel = 0;   // in
    int32_t CurrentFreq = 0;      // Hz, in

    QLabel* CurFreqLbl = nullptr;
    QLabel* CurChnLbl = nullptr;
    QListWidget* BitRateList = nullptr;
    // Which rate a file gets where the format offers one the encoder
    // cannot make; hidden for the others.
    QLabel* EncodedRateLbl = nullptr;
    // OkBtn, CancelBtn, HelpBtn (EntryForm).

    void InitilizeForm();
    void OkBtn_Click() override;
};

// The WMA bit-rate question through this window, with the arrow pointer.
bool AskWmaParamsWindow(int32_t Freq, int32_t Channels, int32_t& BitRate);

} // namespace zv
