#include "view/WaveEditor_Frm.h"
#include "app/DirectXMod.h"
#include "platform/qt/WinColor.h"
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zv {

WaveEditor_Frm* WaveEditorForm = nullptr;

WaveEditor_Frm::WaveEditor_Frm() {
    setObjectName("WaveEditor_Frm");
    auto* lay = new QVBoxLayout(this);
    CaptionLbl = new QLabel(this);
    lay->addWidget(CaptionLbl);
    lay->addStretch(1);
    setWindowTitle("New");
}

void WaveEditor_Frm::ForcedFormResize() { update(); }

// Until the wave pictures arrive: the empty view in the scheme's background
// with the centre lines of two channels.
void WaveEditor_Frm::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), WinColorToQColor(SchemeColors[4]));
    p.setPen(WinColorToQColor(SchemeColors[6]));
    p.drawLine(0, height() / 4, width(), height() / 4);
    p.drawLine(0, height() * 3 / 4, width(), height() * 3 / 4);
}

void WaveEditor_Frm::SetCaption(const QString& caption) { setWindowTitle(caption); }

} // namespace zv
