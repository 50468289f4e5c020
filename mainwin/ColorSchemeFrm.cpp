/*
 * Shows nine built-in colour schemes as small previews, each made by recolouring one master
 * picture painted in scheme 0's key colours. Form_Load resets the choice to scheme 1, clears the
 * previews and starts a 300 ms timer that draws one preview per tick, so the window shows before
 * all nine are ready. A click on a preview moves the frame label ChooseLbl around it and sets
 * ChosenSchemeNo, which GetColorSchemeChosn turns into that built-in scheme. ColorSchemeForm keeps
 * one instance for the run and loads it again only after its close box.
 */
#include "mainwin/ColorSchemeFrm.h"
#include "app/DirectXMod.h"
#include "platform/Dialogs.h"
#include "platform/qt/WinColor.h"
#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <unordered_map>

namespace zv {

namespace {
// Background of the master picture and of every preview pixel whose colour matches no key slot.
constexpr int32_t kGrey = 8421504;
// Preview size; each SchemePic label is 184x124, room for its 2-pixel box frame around the centred
// picture.
constexpr int kPicW = 180, kPicH = 120;

// Slot colour of scheme 0, the key scheme the master is painted in; the picture uses slots 1 to 16
// only.
QColor Key(int slot) { return WinColorToQColor(BuiltInColorScheme(0)[slot]); }
} // namespace

const QImage& ColorSchemeFrm::MasterPicture() {
    // Painted once on the first call and reused for every preview; antialiasing is off so each
    // pixel is exactly one key colour and can be looked up.
    static const QImage master = [] {
        QImage img(kPicW, kPicH, QImage::Format_RGB32);
        img.fill(WinColorToQColor(kGrey));
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, false);
        // Scale strip, wave area with a selected band, bottom scale.
        p.fillRect(0, 0, kPicW, 12, Key(14));
        p.fillRect(0, 12, kPicW, 96, Key(4));
        p.fillRect(70, 12, 50, 96, Key(5));
        p.fillRect(0, 108, kPicW, 12, Key(15));
        for (int x = 10; x < kPicW; x += 40) p.fillRect(x, 2, 14, 6, Key(13));
        for (int y = 30; y < 108; y += 24) p.fillRect(0, y, kPicW, 1, Key(16));
        p.fillRect(0, 60, kPicW, 1, Key(6));
        // Bars every 3 pixels centred on row 60, of half-height h = 6 + (x*37 mod 29), so 6 to 34;
        // for x=4, 148 mod 29 is 3, h is 9, the outer bar covers rows 51 to 68 and the inner one
        // rows 56 to 64.
        for (int x = 4; x < kPicW; x += 3) {
            const int h = 6 + (x * 37 % 29);
            p.fillRect(x, 60 - h, 2, 2 * h, Key(2));
            p.fillRect(x, 60 - h / 2, 1, h, Key(1));
        }
        p.fillRect(130, 70, 30, 10, Key(3));
        // Painted after the waveform, so these one-pixel lines cover it where they cross.
        p.fillRect(70, 12, 1, 96, Key(9));
        p.fillRect(119, 12, 1, 96, Key(9));
        p.fillRect(40, 12, 1, 96, Key(7));
        p.fillRect(150, 12, 1, 96, Key(8));
        p.fillRect(95, 12, 1, 96, Key(10));
        p.fillRect(4, 14, 40, 10, Key(12));
        p.fillRect(8, 17, 30, 4, Key(11));
        return img;
    }();
    return master;
}

QImage ColorSchemeFrm::DrawSchemePreview(const std::array<int32_t, 17>& scheme) {
    const QImage& master = MasterPicture();
    const auto keys = BuiltInColorScheme(0);
    std::unordered_map<QRgb, QRgb> map;
    // If slots 3 and 9 of scheme 0 shared a colour, i=3 is written after i=9, so pixels of that
    // colour take scheme[3].
    for (int i = 16; i >= 1; --i) map[WinColorToQRgb(keys[i])] = WinColorToQRgb(scheme[i]);   // first slot wins
    QImage out(kPicW, kPicH, QImage::Format_RGB32);
    const QRgb grey = WinColorToQRgb(kGrey);
    for (int x = 0; x < kPicW; ++x)
        for (int y = 0; y < kPicH; ++y) {
            // The alpha byte is forced to full before the lookup; a pixel of no key colour comes
            // out grey.
            auto it = map.find(master.pixel(x, y) | 0xFF000000u);
            out.setPixel(x, y, it == map.end() ? grey : it->second);
        }
    return out;
}

ColorSchemeFrm::ColorSchemeFrm(QWidget* parent) : ModalForm(parent) {
    setObjectName("ColorSchemeFrm");
    setFixedSize(584, 460);
    ChooseLbl = new QLabel(this);
    ChooseLbl->setObjectName("ChooseLbl");
    ChooseLbl->setGeometry(0, 0, 198, 138);
    // A 198x138 label made before the pictures, so they stack above it; SchemePic_Click places it
    // 7 pixels up and left of a 184x124 picture, leaving 7 pixels showing on every side as the
    // selection frame.
    ChooseLbl->setStyleSheet("background:" + WinColorToQColor(16711680).name());
    for (int n = 1; n <= 9; ++n) {
        SchemePic[n] = new QLabel(this);
        SchemePic[n]->setObjectName(QString("SchemePic%1").arg(n));
        // Three columns 192 pixels apart and three rows 132 apart from (8,8); picture 5 sits at
        // (200,140).
        SchemePic[n]->setGeometry(8 + 192 * ((n - 1) % 3), 8 + 132 * ((n - 1) / 3), 184, 124);
        SchemePic[n]->setFrameStyle(QFrame::Box);
        SchemePic[n]->setLineWidth(2);
        SchemePic[n]->setAlignment(Qt::AlignCenter);
        SchemePic[n]->setStyleSheet("background:" + WinColorToQColor(kGrey).name());
        // Clicks on the pictures reach SchemePic_Click only through this filter.
        SchemePic[n]->installEventFilter(this);
    }
    Label1 = new QLabel("Click on a picture to choose a color scheme.", this);
    Label1->setGeometry(8, 400, 560, 18);
    OkBtn = new QPushButton("OK", this);
    OkBtn->setObjectName("OkBtn");
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    OkBtn->setGeometry(200, 424, 81, 25);
    CancelBtn->setGeometry(296, 424, 81, 25);
    connect(OkBtn, &QPushButton::clicked, this, &ColorSchemeFrm::OkBtn_Click);
    connect(CancelBtn, &QPushButton::clicked, this, &ColorSchemeFrm::CancelBtn_Click);
    MakPicTimer = new QTimer(this);
    MakPicTimer->setInterval(300);
    connect(MakPicTimer, &QTimer::timeout, this, &ColorSchemeFrm::MakPicTimer_Timer);
}

void ColorSchemeFrm::Form_Load() {
    Unloaded = false;
    // Without Cancel, OK moves to 248, whose 81-pixel width centres it on the span the two buttons
    // covered (200 to 377).
    setWindowTitle(FirstTime ? QString::fromStdString(AppTitle) + " - Please choose a color scheme to use"
                             : " Color Scheme (choose one to use)");
    CancelBtn->setVisible(!FirstTime);
    OkBtn->move(FirstTime ? 248 : 200, 424);
    // Each load starts again at scheme 1 and empty pictures, and PreviewsDrawn goes back to 0
    // before the timer starts, or the timer would begin past the first previews.
    SchemePic_Click(1);
    for (int n = 1; n <= 9; ++n) SchemePic[n]->clear();
    PreviewsDrawn = 0;
    MakPicTimer->start();
}

void ColorSchemeFrm::MakPicTimer_Timer() {
    // Stopped first and restarted only while previews remain, so it stops after the ninth and each
    // 300 ms wait counts from the end of the previous draw.
    MakPicTimer->stop();
    if (PreviewsDrawn >= 9) return;
    ++PreviewsDrawn;
    SchemePic[PreviewsDrawn]->setPixmap(QPixmap::fromImage(DrawSchemePreview(BuiltInColorScheme(PreviewsDrawn))));
    if (PreviewsDrawn < 9) MakPicTimer->start();
}

void ColorSchemeFrm::SchemePic_Click(int index) {
    // Indices outside 1 to 9 leave the earlier choice and the frame where they were.
    if (index < 1 || index > 9) return;
    ChosenSchemeNo = index;
    ChooseLbl->move(SchemePic[index]->x() - 7, SchemePic[index]->y() - 7);
}

void ColorSchemeFrm::OkBtn_Click() { CloseOk(); }
void ColorSchemeFrm::CancelBtn_Click() { CloseCancel(); }

void ColorSchemeFrm::GetColorSchemeChosn(std::array<int32_t, 17>& colSchm) const {
    // The scheme comes from the built-in table by number; nothing of the previews is read.
    colSchm = BuiltInColorScheme(ChosenSchemeNo);
}

void ColorSchemeFrm::closeEvent(QCloseEvent* e) {
    // The close box unloads the window: OkClicked stays as the caller set it.
    if (isVisible()) Unloaded = true;
    ModalForm::closeEvent(e);
}

bool ColorSchemeFrm::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::MouseButtonRelease)
        for (int n = 1; n <= 9; ++n)
            if (o == SchemePic[n]) {
                SchemePic_Click(n);
                // The release is consumed here; other events and other objects go on to ModalForm.
                return true;
            }
    return ModalForm::eventFilter(o, e);
}

ColorSchemeFrm& ColorSchemeForm() {
    // After OK or Cancel a later call returns the same form with its choice and drawn previews as
    // they were.
    static ColorSchemeFrm* form = nullptr;
    if (!form) {
        form = new ColorSchemeFrm;   // kept, hidden, for the run
        form->Form_Load();
    } else if (form->Unloaded) {
        form->Form_Load();
    }
    return *form;
}

} // namespace zv
