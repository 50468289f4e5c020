#include "mainwin/ProgressBarClass.h"
#include "platform/VbNum.h"
#include "platform/qt/PictureBox.h"
#include <QLabel>

namespace zv {

ProgressBarClass* ProgressBar = nullptr;

ProgressBarClass::ProgressBarClass(PictureBox& bar, QLabel& label)
    : ProgBarPic(bar), ProgressLbl(label), Flush(new QTimer(&bar)) {
    BarWidth = CLngClamp(ProgBarPic.ScaleWidth());
    BarHeight = CLngClamp(ProgBarPic.ScaleHeight());
    ProgBarPic.hide();
    ProgressLbl.hide();
    Flush->setSingleShot(true);
    Flush->callOnTimeout([this] { Repaint(); });
}

ProgressBarClass::~ProgressBarClass() { delete Flush.data(); }

bool ProgressBarClass::MakeVisible() { return !ProgBarPic.isHidden(); }

void ProgressBarClass::MakeVisible(bool v) {
    const bool appears = v && ProgBarPic.isHidden();
    ProgBarPic.setVisible(v);
    ProgressLbl.setVisible(v);
    // A bar that appears shows what it holds at once.
    if (appears) Pace.Reset();
    Repaint();
}

void ProgressBarClass::CurrentProgress(float NewVal) {
    StoredProgress = NewVal;
    ValuePending = true;
    Repaint();
}

void ProgressBarClass::Repaint() {
    // A hidden bar draws when it appears.
    if (!Flush || ProgBarPic.isHidden()) return;
    if (!Pace.Due()) {
        if (!Flush->isActive()) Flush->start(static_cast<int>(Pace.Wait()));
        return;
    }
    Flush->stop();
    if (ValuePending) Draw();
    // The bar and its label in one paint, handed to the display at once: the
    // command that moves them holds the event loop.
    QWidget* frame = ProgBarPic.parentWidget();
    if (frame && frame == ProgressLbl.parentWidget() && !ProgressLbl.isHidden()) {
        ProgBarPic.EndPainting();
        frame->repaint(ProgBarPic.geometry().united(ProgressLbl.geometry()));
    } else {
        ProgBarPic.Refresh();
        ProgressLbl.repaint();
    }
}

void ProgressBarClass::Draw() {
    ValuePending = false;
    ProgBarPic.Cls();
    if (StoredProgress == 0) {
        ProgBarPic.CurrentX = 2;
        ProgBarPic.CurrentY = 2;
        ProgBarPic.Print("Processing... Please wait...");
        PlainCaption = true;
    } else {
        const int32_t x = CLngClamp(double(StoredProgress) * BarWidth);
        ProgBarPic.Line(0, 0, x, BarHeight, Color, LineBox::BF);
        PlainCaption = !PlainCaption;
    }
    ProgressLbl.setText(PlainCaption ? "Progress:" : "Progress: * ");
}

} // namespace zv
