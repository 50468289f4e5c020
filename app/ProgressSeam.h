#pragma once
// The main window's progress bar as core code reaches it: the user interface
// gives the real bar (ProgressBarClass); headless code and tests run with none
// or a recorder. Members mirror ProgressBarClass: MakeVisible,
// ProgressBarColor, CurrentProgress.
#include <cstdint>

namespace zv {

class IProgressBar {
public:
    virtual ~IProgressBar() = default;
    virtual bool MakeVisible() = 0;
    virtual void MakeVisible(bool visible) = 0;
    virtual int32_t ProgressBarColor() = 0;
    virtual void ProgressBarColor(int32_t color) = 0;
    virtual void CurrentProgress(float fraction) = 0;
    // The value last written (the routines start their share from it).
    virtual float CurrentProgress() = 0;
};

// The user interface's bar (Ui().ProgressBar()), or nullptr when there is none.
IProgressBar* CoreProgressBar();

} // namespace zv
