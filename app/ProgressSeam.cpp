#include "app/ProgressSeam.h"
#include "app/UserInterface.h"

namespace zv {

IProgressBar* CoreProgressBar() { return Ui().ProgressBar(); }

ProgressShown::ProgressShown(int32_t color, bool showNow) : Color(color) {
    if (showNow) Show();
}

ProgressShown::ProgressShown(JoinTag, int32_t color) : Bar(CoreProgressBar()), Color(color), Joined(true) {
    if (!Bar) return;
    From_ = Bar->CurrentProgress();
    const bool wasVisible = Bar->MakeVisible();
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
    if (Recolored && Bar) Bar->ProgressBarColor(OldColor);
    Hide();
}

void ProgressShown::Show() {
    if (Joined) return;
    Bar = CoreProgressBar();
    if (!Bar) return;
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
    if (!Joined) Bar = nullptr;
}

} // namespace zv
