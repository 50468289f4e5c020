#include "view/WaveEditor_Frm.h"
#include "app/DirectXMod.h"
#include "platform/qt/WinColor.h"
#include "app/ui/DsPlayClass.h"
#include "platform/CommandTrap.h"
#include "platform/qt/KeyCodes.h"
#include <QKeyEvent>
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
    setFocusPolicy(Qt::StrongFocus);
}

void WaveEditor_Frm::ForcedFormResize() { update(); }

void WaveEditor_Frm::Form_KeyDown(int KeyCode, int) {
    TrapCommand("Play", [&] {
        if (KeyCode == 32) {
            int32_t state = (PlayObj && PlayObj->Dll) ? PlayObj->Dll->PlayRunningDx7State() : 0;
            if (state == 0) PlayCommand(PlayFileNo != 0 ? PlayAction::Replay : PlayAction::PlaySelection);
            else PlayCommand(PlayAction::Stop);
        } else if (KeyCode == 85) {
            PlayCommand(PlayAction::UTurn);
        }
    });
}

void WaveEditor_Frm::Form_KeyPress(int KeyAscii) {
    if (KeyAscii == 96 || KeyAscii == 126) TrapCommand("Play", [] { PlayCommand(PlayAction::PlaySelection); });
}

void WaveEditor_Frm::keyPressEvent(QKeyEvent* e) {
    Form_KeyDown(VbKeyCodeOf(*e), VbShiftState(e->modifiers()));
    int ascii = VbKeyAsciiOf(*e);
    if (ascii) Form_KeyPress(ascii);
}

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
