#pragma once
// The single progress bar in the main window's status strip: the picture
// ProgBarPic fills from the left in ProgressBarColor and the label ProgressLbl
// beside it blinks an asterisk, one change per drawn update. Updates are drawn
// at once but at most about thirty times a second (UpdatePacer): over X every
// repaint is a round trip, and routines report per block. A value not drawn
// yet is drawn with the next update that is due, when the bar appears, or by
// a timer once the window runs its events again; reading CurrentProgress
// always gives the value last written.
#include "app/ProgressSeam.h"
#include "platform/UpdatePacer.h"
#include <QPointer>
#include <QTimer>
#include <cstdint>

class QLabel;

namespace zv {

class PictureBox;

class ProgressBarClass : public IProgressBar {
public:
    // Measures the bar (its width and height stay those of this moment) and
    // hides bar and label.
    ProgressBarClass(PictureBox& bar, QLabel& label);
    ~ProgressBarClass() override;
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
    bool ValuePending = false;        // written, not drawn yet
    UpdatePacer Pace;
    QPointer<QTimer> Flush;           // draws what is pending when the events run; goes with the bar
    void Repaint();
    void Draw();
};

extern ProgressBarClass* ProgressBar;

} // namespace zv
