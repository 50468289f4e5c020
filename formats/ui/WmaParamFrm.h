#pragma once
// " Select Wma Compressing Parameters": the bit rate of a WMA encoding, from
// the rates offered for the sampling rate and channel count.
#include "platform/qt/FormSeam.h"
#include <cstdint>

class QLabel;
class QListWidget;
class QPushButton;

namespace zv {

class WmaParamFrm : public ModalForm {
    Q_OBJECT
public:
    explicit WmaParamFrm(QWidget* parent = nullptr);
    static constexpr int HelpContextID = 680;

    int32_t CurrentBitRate = 0;   // bit/s, in and out
    int32_t CurrentChannel = 0;   // in
    int32_t CurrentFreq = 0;      // Hz, in

    QLabel* CurFreqLbl = nullptr;
    QLabel* CurChnLbl = nullptr;
    QListWidget* BitRateList = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

    void InitilizeForm();
    void OkBtn_Click();
};

// The WMA bit-rate question through this window, with the arrow pointer.
bool AskWmaParamsWindow(int32_t Freq, int32_t Channels, int32_t& BitRate);

} // namespace zv
