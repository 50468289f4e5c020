/*
 * Progress() hands out the user interface's progress bar, or a file-local headless bar that keeps
 * what is written to it. ProgressShown drives that bar for one operation in one of two modes. An
 * owning instance shows the bar in its colour from 0 and hides it again. A joined instance works
 * on a bar that may already be showing: it shows and hides the bar only if it was hidden, and puts
 * back any colour it replaced.
 */
#include "app/ProgressSeam.h"
#include "app/UserInterface.h"

namespace zv {

namespace {
class HeadlessBar final : public IProgressBar {
public:
    bool MakeVisible() override { return Visible; }
    void MakeVisible(bool v) override { Visible = v; }
    int32_t ProgressBarColor() override { return Color; }
    void ProgressBarColor(int32_t c) override { Color = c; }
    void CurrentProgress(float v) override { Value = v; }
    float CurrentProgress() override { return Value; }
private:
    float Value = 0.0f;
    bool Visible = false;
    int32_t Color = 0;
};
} // namespace

IProgressBar& Progress() {
    // One static headless bar serves every caller, so values written while no bar is installed
    // carry over from one operation to the next.
    static HeadlessBar headless;
    // Ui() is asked on every call, so a bar installed later takes over from the headless one.
    IProgressBar* bar = Ui().ProgressBar();
    return bar ? *bar : headless;
}

ProgressShown::ProgressShown(int32_t color, bool showNow) : Color(color) {
    if (showNow) Show();
}

ProgressShown::ProgressShown(JoinTag, int32_t color) : Bar(&Progress()), Color(color), Joined(true) {
    // Reads the bar's position before any reset. For example, a visible bar at 0.4 joined with
    // colour 0 keeps 0.4, and From() returns 0.4.
    From_ = Bar->CurrentProgress();
    const bool wasVisible = Bar->MakeVisible();
    // Shown is set only when this step made the bar visible, so only that case hides it at the
    // end.
    if (!wasVisible) {
        Bar->MakeVisible(true);
        Shown = true;
    }
    if (color != 0) {
        if (wasVisible) {
            OldColor = Bar->ProgressBarColor();
            Recolored = true;
        }
        Bar->ProgressBarColor(color);
        Bar->CurrentProgress(0);
    }
}

ProgressShown::~ProgressShown() {
    // Puts the colour back before Hide, while Bar is still set.
    if (Recolored && Bar) Bar->ProgressBarColor(OldColor);
    Hide();
}

void ProgressShown::Show() {
    if (Joined) return;
    Bar = &Progress();
    Bar->MakeVisible(true);
    Bar->ProgressBarColor(Color);
    Bar->CurrentProgress(0);
    Shown = true;
}

void ProgressShown::Set(double fraction) {
    if (Bar && (Shown || Joined)) Bar->CurrentProgress(static_cast<float>(fraction));
}

void ProgressShown::Hide() {
    if (Bar && Shown) Bar->MakeVisible(false);
    Shown = false;
    // A joined instance keeps Bar, so Set still reaches the bar after Hide.
    if (!Joined) Bar = nullptr;
}

} // namespace zv
