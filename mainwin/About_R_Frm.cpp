/*
 * Builds the About dialog in its constructor from labels, a painted logo and OK and Cancel buttons
 * in nested box layouts, then Form_Load puts the version text into open_lbl. Both buttons only
 * call Unload. Mouse moves over the logo, the buttons and the version label come through this
 * form's event filter, so the status line reads "Version" only over the version label and is
 * cleared everywhere else.
 */
#include "mainwin/About_R_Frm.h"
#include "app/AppGlobals.h"
#include "mainwin/MotherFrm.h"
#include "platform/qt/FontMap.h"
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace zv {

namespace {
// The logo: a passage drawn forwards in green and, mirrored, backwards in blue.
QPixmap Logo() {
    // Premultiplied ARGB filled transparent, so the corners outside the rounded rectangle stay
    // see-through in the label.
    QImage img(96, 96, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(16, 32, 80));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(2, 2, 92, 92, 14, 14);
    // Draws one trace of 77 points at x+10, from 10 to 86 inside the 92-wide box; the envelope
    // sin(t/76*pi) is zero at both ends and peaks mid-way, scaled by a slow swell between 0 and 1,
    // and sin(t/2.3) gives the fast wiggle of up to 12 pixels around top; with backwards set, t
    // runs 76 down to 0, so the same curve comes out mirrored.
    auto wave = [&](int top, bool backwards, const QColor& c) {
        QPainterPath path;
        for (int x = 0; x <= 76; ++x) {
            const double t = backwards ? 76 - x : x;
            const double env = std::sin(t / 76.0 * 3.14159) * (0.5 + 0.5 * std::sin(t / 9.0));
            const double y = top + 12 * env * std::sin(t / 2.3);
            if (x == 0) path.moveTo(10 + x, y);
            else path.lineTo(10 + x, y);
        }
        // The background's dark brush is still set, and drawPath would fill the trace with it, so
        // each trace clears the brush and draws only a 2-pixel line.
        p.setPen(QPen(c, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    };
    wave(32, false, QColor(80, 230, 120));
    wave(64, true, QColor(90, 170, 255));
    return QPixmap::fromImage(img);
}
} // namespace

About_R_Frm::About_R_Frm(QWidget* parent) : ModalForm(parent) {
    setObjectName("About_R_Frm");
    setWindowTitle(" About Zentavo Professional");
    setMouseTracking(true);
    AppTitleLbl = new QLabel("Zentavo Professional", this);
    AppTitleLbl->setObjectName("AppTitleLbl");
    AppTitleLbl->setFont(MakeFont("Arial", 14, true));
    open_lbl = new QLabel("Ver.", this);
    open_lbl->setObjectName("open_lbl");
    open_lbl->setFont(MakeFont("Arial", 10));
    imgLogo = new QLabel(this);
    imgLogo->setObjectName("imgLogo");
    imgLogo->setPixmap(Logo());
    auto* note = new QLabel("An audio editor for studying spoken recordings\nplayed forwards and backwards.", this);
    OK = new QPushButton("OK", this);
    OK->setObjectName("OK");
    Cancel_Btn = new QPushButton("Cancel", this);
    Cancel_Btn->setObjectName("Cancel_Btn");
    connect(OK, &QPushButton::clicked, this, &About_R_Frm::OK_Click);
    connect(Cancel_Btn, &QPushButton::clicked, this, &About_R_Frm::Cancel_Btn_Click);

    auto* texts = new QVBoxLayout;
    texts->addWidget(AppTitleLbl);
    texts->addWidget(open_lbl);
    texts->addSpacing(8);
    texts->addWidget(note);
    texts->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(imgLogo, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OK);
    buttons->addWidget(Cancel_Btn);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(buttons);
    // Tracking plus this form as the filter lets moves over these children reach eventFilter
    // without a button held.
    for (QWidget* w : std::initializer_list<QWidget*>{imgLogo, OK, Cancel_Btn, open_lbl}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    Form_Load();
}

void About_R_Frm::Form_Load() { open_lbl->setText(VersionText); }

void About_R_Frm::OK_Click() { Unload(); }
void About_R_Frm::Cancel_Btn_Click() { Unload(); }

bool About_R_Frm::eventFilter(QObject* o, QEvent* e) {
    // The event is only looked at, never consumed: it goes on to ModalForm in every case.
    if (e->type() == QEvent::MouseMove) ShowStatusText(o == open_lbl ? "Version" : "");
    return ModalForm::eventFilter(o, e);
}

// Moves over the form's own background do not pass the filter, so they clear the status line here.
void About_R_Frm::mouseMoveEvent(QMouseEvent* e) {
    ShowStatusText("");
    ModalForm::mouseMoveEvent(e);
}

} // namespace zv
