#include "mainwin/ProgressBarClass.h"
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace zv {

ProgressBarClass* ProgressBar = nullptr;

ProgressBarClass::ProgressBarClass(QWidget* host) : Host(host) {
    if (Host) Host->setVisible(false);
}

void ProgressBarClass::MakeVisible(bool v) {
    Visible = v;
    if (Host) Host->setVisible(v);
    Draw();
}

void ProgressBarClass::CurrentProgress(float f) {
    Progress = f;
    Draw();
}

void ProgressBarClass::Draw() {
    if (!Host) return;
    QPixmap pm(Host->size());
    pm.fill(Qt::white);
    QPainter p(&pm);
    float f = std::clamp(Progress, 0.0f, 1.0f);
    QColor c(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
    p.fillRect(0, 0, static_cast<int>(std::lround(pm.width() * f)), pm.height(), c);
    p.setPen(Qt::black);
    QString text = Progress == 0 ? QString("Processing... Please wait...")
                                 : QString::number(static_cast<int>(std::lround(f * 100))) + " %";
    p.drawText(pm.rect(), Qt::AlignCenter, text);
    p.end();
    auto* lbl = Host->findChild<QLabel*>("ProgressPic");
    if (!lbl) {
        lbl = new QLabel(Host);
        lbl->setObjectName("ProgressPic");
    }
    lbl->setGeometry(Host->rect());
    lbl->setPixmap(pm);
    Host->repaint();
}

} // namespace zv
