#pragma once
// " Select Mp3 Compressing Parameters": bit rate (from the list that fits the
// sampling rate) and stereo mode of an MP3 encoding.
#include "platform/qt/EntryForm.h"
#include <cstdint>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

namespace zv {

class Mp3ParamFrm : public EntryForm {
    Q_OBJECT
public:
    explicit Mp3ParamFrm(QWidget* parent = nullptr);

    int32_t CurrentBitRate = 0;     // kbit/s, in and out
    int32_t CurrentStereoMode = 0;  // index into the stereo modes, in and out
    int32_t CurrentFreq = 0;        // Hz, in

    QSlider* BitRateSlider = nullptr;
    QLabel* BitRateLbl = nullptr;
    QComboBox* StereoModeCmb = nullptr;
    // OkBtn, CancelBtn, HelpBtn (EntryForm).

    void InitilizeForm();
    void BitRateSlider_Change();
    void StereoModeCmb_Click();

private:
    std::vector<int32_t> list_;
    bool filling_ = false;
};

// The encoder's question through this window, with the arrow pointer.
bool AskMp3ParamsWindow(int32_t Freq, int32_t& BitRate, int32_t& StereoMode);

} // namespace zv
