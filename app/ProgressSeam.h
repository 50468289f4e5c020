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

// The bar core code and the routines report to: the user interface's
// (Ui().ProgressBar()), or, when none is installed (the server, benchmarks,
// tests without one), a headless bar that keeps its value, visibility and
// colour, so a routine's share still starts where the last one ended.
IProgressBar& Progress();

// The progress bar for the life of one operation, put back however it ends.
class ProgressShown {
public:
    // The operation's own bar: shown in 'color' from 0, now or at Show(), and
    // hidden at Hide() or the end.
    explicit ProgressShown(int32_t color, bool showNow = true);
    // A step that may run inside an operation already showing the bar: the bar
    // is shown (and hidden at the end) only when it was hidden; with a colour
    // other than 0 it takes that colour from 0, and an operation's colour is
    // put back at the end. From() is where the bar stood.
    struct JoinTag {};
    static constexpr JoinTag Join{};
    explicit ProgressShown(JoinTag, int32_t color = 0);
    ~ProgressShown();
    ProgressShown(const ProgressShown&) = delete;
    ProgressShown& operator=(const ProgressShown&) = delete;

    void Show();
    void Set(double fraction);   // nothing before Show or after Hide
    void Hide();
    float From() const { return From_; }

private:
    IProgressBar* Bar = nullptr;
    int32_t Color;
    bool Joined = false;
    bool Shown = false;       // we showed it and hide it
    bool Recolored = false;   // a joined bar's colour to put back
    int32_t OldColor = 0;
    float From_ = 0.0f;
};

} // namespace zv
