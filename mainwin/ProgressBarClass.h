#pragma once
// The single progress bar in the main window's status area.
#include <cstdint>

class QWidget;

namespace zv {

class ProgressBarClass {
public:
    explicit ProgressBarClass(QWidget* host);
    bool MakeVisible() const { return Visible; }
    void SetMakeVisible(bool v);
    int32_t ProgressBarColor = 25600;
    float CurrentProgress() const { return Progress; }
    void SetCurrentProgress(float f);
private:
    void Draw();
    QWidget* Host;
    bool Visible = false;
    float Progress = 0;
};

extern ProgressBarClass* ProgressBar;

class ToolImgClass {
public:
    // Tool-button pictures arrive with the tool panel; unknown names change nothing.
    void ChangePictureToEnabledByName(const char*) {}
    void ChangePictureToDisabledByName(const char*) {}
    void ChangePictureByName(const char*, const char*) {}
};

extern ToolImgClass* ToolImg;

} // namespace zv
