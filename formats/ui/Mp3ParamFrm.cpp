/*
 * Asks the bit rate and stereo mode of an MP3 encoding. AskMp3ParamsWindow puts the caller's
 * values into the Current fields, and InitilizeForm sets the controls from them. The slider and
 * combo handlers write the user's changes back into those fields. On OK the caller gets them; on
 * Cancel its values stay as passed.
 */
#include "formats/ui/Mp3ParamFrm.h"
#include "formats/EncoderProgramMod.h"
#include "platform/qt/Named.h"
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

namespace zv {

Mp3ParamFrm::Mp3ParamFrm(QWidget* parent) : EntryForm(parent) {
    HelpContextID = 670;
    setObjectName("Mp3ParamFrm");
    setWindowTitle(" Select Mp3 Compressing Parameters");

    auto* rate = new QGroupBox("Bit Rate");
    auto* rateBox = new QVBoxLayout(rate);
    BitRateSlider = Named<QSlider>("BitRateSlider", Qt::Horizontal);
    BitRateSlider->setTickPosition(QSlider::TicksBelow);
    BitRateLbl = Named<QLabel>("BitRateLbl");
    BitRateLbl->setAlignment(Qt::AlignCenter);
    auto* ends = new QHBoxLayout;
    ends->addWidget(new QLabel("Poor Quality Smaller Size   "));
    ends->addStretch();
    ends->addWidget(new QLabel("Best Quality Larger Size   "));
    rateBox->addWidget(BitRateSlider);
    rateBox->addLayout(ends);
    rateBox->addWidget(BitRateLbl);

    auto* stereo = new QGroupBox("Stereo Mode:");
    auto* stereoBox = new QVBoxLayout(stereo);
    StereoModeCmb = Named<QComboBox>("StereoModeCmb");
    for (const char* m : Mp3StereoModes) StereoModeCmb->addItem(m);
    stereoBox->addWidget(StereoModeCmb);

    MakeButtons("Ok");

    auto* all = new QVBoxLayout(this);
    all->addWidget(rate);
    all->addWidget(stereo);
    all->addLayout(ButtonRow(true));

    connect(BitRateSlider, &QSlider::valueChanged, this, &Mp3ParamFrm::BitRateSlider_Change);
    // activated fires only on a user choice, not on setCurrentIndex.
    connect(StereoModeCmb, qOverload<int>(&QComboBox::activated), this, &Mp3ParamFrm::StereoModeCmb_Click);
}

void Mp3ParamFrm::InitilizeForm() {
    list_ = Mp3BitRateList(CurrentFreq);
    auto it = std::find(list_.begin(), list_.end(), CurrentBitRate);
    // A rate not offered for this sampling rate is replaced by the one Mp3FallbackBitRate gives.
    if (it == list_.end()) {
        CurrentBitRate = Mp3FallbackBitRate(CurrentFreq);
        it = std::find(list_.begin(), list_.end(), CurrentBitRate);
    }
    // filling_ keeps the handlers from writing the Current fields while the range and position are
    // set. The explicit BitRateSlider_Change below then sets the label and rate once.
    filling_ = true;
    BitRateSlider->setRange(0, static_cast<int>(list_.size()) - 1);
    // The slider runs over list positions, not rates: with five rates and the current one third,
    // the range is 0 to 4 and the value is 2.
    BitRateSlider->setValue(static_cast<int>(it - list_.begin()));
    // A stereo mode outside 0 to 4 falls back to 0.
    if (CurrentStereoMode < 0 || CurrentStereoMode > 4) CurrentStereoMode = 0;
    StereoModeCmb->setCurrentIndex(CurrentStereoMode);
    filling_ = false;
    BitRateSlider_Change();
}

void Mp3ParamFrm::BitRateSlider_Change() {
    if (filling_ || list_.empty()) return;
    // The clamp keeps the position inside the list whatever value the slider reports.
    int32_t v = list_[static_cast<size_t>(std::clamp(BitRateSlider->value(), 0, static_cast<int>(list_.size()) - 1))];
    BitRateLbl->setText(QString::number(v) + "kbs");
    CurrentBitRate = v;
}

void Mp3ParamFrm::StereoModeCmb_Click() {
    if (filling_) return;
    CurrentStereoMode = StereoModeCmb->currentIndex();
}

bool AskMp3ParamsWindow(int32_t Freq, int32_t& BitRate, int32_t& StereoMode) {
    Mp3ParamFrm f;
    f.CurrentBitRate = BitRate;
    f.CurrentFreq = Freq;
    f.CurrentStereoMode = StereoMode;
    f.InitilizeForm();
    if (!f.Ask()) return false;
    BitRate = f.CurrentBitRate;
    StereoMode = f.CurrentStereoMode;
    return true;
}

} // namespace zv
