#include "view/WaveEditor_Frm.h"
#include <QLabel>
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

void WaveEditor_Frm::SetCaption(const QString& caption) { setWindowTitle(caption); }

} // namespace zv
