#include "mainwin/ProgressBarClass.h"
#include "platform/VbNum.h"
#include "platform/qt/PictureBox.h"
#include <QLabel>

namespace zv {

ProgressBarClass* ProgressBar = nullptr;

ProgressBarClass::ProgressBarClass(PictureBox& bar, QLabel& label) : ProgBarPic(bar), ProgressLbl(label) {
    BarWidth = CLngClamp(ProgBarPic.ScaleWidth());
    BarHeight = CLngClamp(ProgBarPic.ScaleHeight());
    ProgBarPic.hide();
    ProgressLbl.hide();
}

bool ProgressBarClass::MakeVisible() { return !ProgBarPic.isHidden(); }

void ProgressBarClass::MakeVisible(bool v) {
    ProgBarPic.setVisible(v);
    ProgressLbl.setVisible(v);
    ProgBarPic.Refresh();
    ProgressLbl.repaint();
}

void ProgressBarClass::CurrentProgress(float NewVal) {
    StoredProgress = NewVal;
    ProgBarPic.Cls();
    if (NewVal == 0) {
        ProgBarPic.CurrentX = 2;
        ProgBarPic.CurrentY = 2;
        ProgBarPic.Print("Processing... Please wait...");
        PlainCaption = true;
    } else {
        const int32_t x = CLngClamp(double(NewVal) * BarWidth);
        ProgBarPic.Line(0, 0, x, BarHeight, Color, LineBox::BF);
        PlainCaption = !PlainCaption;
    }
    ProgBarPic.Refresh();
    ProgBarPic.repaint();
    ProgressLbl.setText(PlainCaption ? "Progress:" : "Progress: * ");
    ProgressLbl.repaint();
}

} // namespace zv
