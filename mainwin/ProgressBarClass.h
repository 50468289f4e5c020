#pragma once
// The single progress bar in the main window's status area.
#include "app/ProgressSeam.h"
#include <cstdint>

class QWidget;

namespace zv {

class ProgressBarClass : public IProgressBar {
public:
    explicit ProgressBarClass(QWidget* host);
    bool MakeVisible() override { return Visible; }
    void MakeVisible(bool v) override;
    int32_t ProgressBarColor() override { return Color; }
    void ProgressBarColor(int32_t c) override { Color = c; }
    float CurrentProgress() override { return Progress; }
    void CurrentProgress(float f) override;
private:
    void Draw();
    QWidget* Host;
    bool Visible = false;
    float Progress = 0;
    int32_t Color = 25600;
};

extern ProgressBarClass* ProgressBar;

} // namespace zv
