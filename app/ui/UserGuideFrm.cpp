/*
 * Builds the guide window, places it and keeps its settings. PlaceGuideWindow splits the stored
 * "left,top" text, and PlaceOne resolves each part against the main window and the screen.
 * Form_Load gathers that geometry in twips from the live windows and moves the form there. Leaving
 * stores the position back in the same form, and ApplyDontShow writes ShowNewUserGuide only when
 * the box changes it.
 */
#include "app/ui/UserGuideFrm.h"
#include "app/AppGlobals.h"
#include "app/Settings.h"
#include "mainwin/MotherFrm.h"
#include "platform/VbNum.h"
#include "platform/qt/FontMap.h"
#include "platform/qt/Twips.h"
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace zv {

namespace {

// The leading number of a text, rounded; 0 when there is none, and "place it
// by default" when it is too large to be a place.
int32_t LeadingLong(const std::string& s) { return SettingNumber(s, INT32_MIN, INT32_MAX, -1); }

// -1 becomes inner minus own size, the far edge of the main window's client area; a result past
// screen minus own is replaced by the spot that centres the window on the main window; negatives
// clamp to 0. Example: v=-1, inner 12000, own 6600 gives 5400, kept on a 19200 screen; v=20000
// exceeds 12600, so with mainEdge 0 and mainSize 19200 it becomes 9600-3300 = 6300.
int32_t PlaceOne(int32_t v, int32_t inner, int32_t screen, int32_t mainEdge, int32_t mainSize, int32_t own) {
    if (v == -1) v = inner - own;
    if (v > screen - own) v = mainEdge + mainSize / 2 - own / 2;
    return v < 0 ? 0 : v;
}

// Shown on hovering the form, the frame or the label, once the main window is loaded.
const char* const kWindowHint =
    "Optional guide text message. If you don't want to see any guide message, check \"Don't show this "
    "window\", to see again set that option in options.";

} // namespace

std::pair<int32_t, int32_t> PlaceGuideWindow(const std::string& storedPos, const GuideGeometry& g) {
    // Only the first comma splits; with none, the whole text is the left part and the top is read
    // from an empty text.
    const auto comma = storedPos.find(',');
    const std::string first = storedPos.substr(0, comma);
    const std::string second = comma == std::string::npos ? std::string() : storedPos.substr(comma + 1);
    const int32_t left = PlaceOne(LeadingLong(first), g.MainInnerWidth, g.ScreenWidth, g.MainLeft, g.MainWidth, g.Width);
    const int32_t top = PlaceOne(LeadingLong(second), g.MainInnerHeight, g.ScreenHeight, g.MainTop, g.MainHeight,
                                 g.Height);
    return {left, top};
}

UserGuideFrm::UserGuideFrm(QWidget* parent) : ModalForm(parent) {
    setObjectName("UserGuideFrm");
    setWindowTitle(" Guide");
    // The selector matches the object name given to ShowFrame below, so renaming that frame loses
    // the background.
    setStyleSheet("QFrame#ShowFrame { background: #FFFFC0; }");
    auto* lay = new QVBoxLayout(this);
    ShowFrame = new QFrame(this);
    ShowFrame->setObjectName("ShowFrame");
    auto* inner = new QVBoxLayout(ShowFrame);
    GuideLbl = new QLabel(ShowFrame);
    GuideLbl->setObjectName("GuideLbl");
    GuideLbl->setWordWrap(true);
    GuideLbl->setFont(MakeFont("Fixedsys", 9));
    inner->addWidget(GuideLbl, 1);
    DummeyPic = new QFrame(this);
    DummeyPic->setObjectName("DummeyPic");
    auto* boxes = new QVBoxLayout(DummeyPic);
    boxes->setContentsMargins(0, 0, 0, 0);
    IKnowChk = new QCheckBox("I know this, don't show this message again.", DummeyPic);
    IKnowChk->setObjectName("IKnowChk");
    DontShowChk = new QCheckBox("Don't show this window", DummeyPic);
    DontShowChk->setObjectName("DontShowChk");
    OkBtn = new QPushButton("OK", DummeyPic);
    OkBtn->setObjectName("OkBtn");
    OkBtn->setDefault(true);
    boxes->addWidget(IKnowChk);
    boxes->addWidget(DontShowChk);
    boxes->addWidget(OkBtn, 0, Qt::AlignRight);
    lay->addWidget(ShowFrame, 1);
    lay->addWidget(DummeyPic);
    connect(OkBtn, &QPushButton::clicked, this, &UserGuideFrm::OkBtn_Click);
    for (QObject* o : std::initializer_list<QObject*>{this, GuideLbl, ShowFrame, IKnowChk, DontShowChk})
        o->installEventFilter(this);
    Form_Load();
}

void UserGuideFrm::Form_Load() {
    setFixedSize(TwipsToPixels(WidthTwips), TwipsToPixels(HeightTwips));
    GuideGeometry g;
    g.Width = WidthTwips;
    g.Height = HeightTwips;
    // Without a primary screen both sizes stay 0, so screen minus own is negative and PlaceOne
    // centres on the main window for any value above it.
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        g.ScreenWidth = PixelsToTwips(s->geometry().width());
        g.ScreenHeight = PixelsToTwips(s->geometry().height());
    }
    if (MotherForm) {
        const QRect r = MotherForm->geometry();
        g.MainLeft = PixelsToTwips(r.x());
        g.MainTop = PixelsToTwips(r.y());
        g.MainWidth = PixelsToTwips(r.width());
        g.MainHeight = PixelsToTwips(r.height());
        const QSize client = MotherForm->ClientSize();
        g.MainInnerWidth = PixelsToTwips(client.width());
        g.MainInnerHeight = PixelsToTwips(client.height());
    } else {
        // Without a main window the screen serves as one at 0,0: on a 19200x10800 screen, a
        // 6600x2610 guide at "-1,-1" lands at 12600,8190, the bottom-right corner.
        g.MainWidth = g.MainInnerWidth = g.ScreenWidth;
        g.MainHeight = g.MainInnerHeight = g.ScreenHeight;
    }
    const auto [left, top] = PlaceGuideWindow(ReadSetting("GuideWindow", "Position", "-1,-1"), g);
    move(TwipsToPixels(left), TwipsToPixels(top));
    // Unchecked on each load, so unless the user ticks it, ApplyDontShow leaves ShowNewUserGuide
    // on.
    DontShowChk->setChecked(false);
}

void UserGuideFrm::OkBtn_Click() {
    ApplyDontShow();
    CloseOk();
}

void UserGuideFrm::Form_QueryUnload() {
    // Stored in twips as "left,top", the form PlaceGuideWindow reads back.
    WriteSetting("GuideWindow", "Position",
                 std::to_string(PixelsToTwips(x())) + "," + std::to_string(PixelsToTwips(y())));
    ApplyDontShow();
}

void UserGuideFrm::ApplyDontShow() {
    // A ticked box means don't show, so the flag is its inverse.
    const bool on = !DontShowChk->isChecked();
    // An unchanged value writes nothing, so a repeated call, as from OK and then from leaving,
    // adds no second write.
    if (on == ShowNewUserGuide) return;
    ShowNewUserGuide = on;
    WriteSetting("General", "ShowNewUserGuide", BoolText(on));
}

bool UserGuideFrm::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::Enter) {
        // The DontShowChk hint shows whether or not the main window is loaded; the other two hints
        // need MainWindowLoaded.
        if (o == DontShowChk) ShowStatusText("Check this ON if you don't want to see any guide message");
        else if (MainWindowLoaded && o == IKnowChk)
            ShowStatusText("Check this ON if you don't want to see this particular message again.");
        else if (MainWindowLoaded) ShowStatusText(kWindowHint);
    }
    return ModalForm::eventFilter(o, e);
}

} // namespace zv
