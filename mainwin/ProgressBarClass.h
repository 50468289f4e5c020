#pragma once
// The single progress bar in the main window's status strip: the picture
// ProgBarPic fills from the left in ProgressBarColor and the label ProgressLbl
// beside it blinks an asterisk, one change per update. Every write repaints at
// once, so the bar moves inside a long loop.
#include "app/ProgressSeam.h"
#include <cstdint>

class QLabel;

namespace zv {

class PictureBox;

class ProgressBarClass : public IProgressBar {
public:
    // Measures the bar (its width and height stay those of this moment) and
    // hides bar and label.
    ProgressBarClass(PictureBox& bar, QLabel& label);
    bool MakeVisible() override;
    void MakeVisible(bool v) override;
    int32_t ProgressBarColor() override { return Color; }
    void ProgressBarColor(int32_t c) override { Color = c; }
    float CurrentProgress() override { return StoredProgress; }
    // 0 prints the waiting text; otherwise the share of the measured width
    // is filled.
    void CurrentProgress(float NewVal) override;
    int32_t BarWidth = 0;
    int32_t BarHeight = 0;

private:
    PictureBox& ProgBarPic;
    QLabel& ProgressLbl;
    int32_t Color = 0;
    float StoredProgress = 0;
    bool PlainCaption = false;
};

extern ProgressBarClass* ProgressBar;

} // namespace zv
