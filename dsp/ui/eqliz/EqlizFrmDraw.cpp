// The equalizer window's pictures and mouse: the band columns with their
// turned frequency labels, the level marks or the stopped bands, the pointer
// read-outs, and editing a band's level or stop flag with a click.
#include "app/ui/GuideTipMod.h"
#include "dsp/ui/eqliz/EqlizFrm.h"
#include "platform/VbNum.h"
#include "platform/qt/FontMap.h"
#include "platform/qt/KeyCodes.h"
#include "platform/qt/PictureBox.h"
#include "platform/qt/WinColor.h"
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <algorithm>

namespace zv {

namespace {

// Colours as 0xBBGGRR values, the order WinColorToQColor is handed, which is why Red is 255 and
// Blue is 0xFF0000.
constexpr int32_t White = 0xFFFFFF, LightGrey = 0xE0E0E0, Grey = 0xC0C0C0, Black = 0, Red = 255, Blue = 0xFF0000;

// Odd bands white and even bands light grey, so neighbouring columns alternate: band 1 white, band
// 2 light grey, band 3 white.
int32_t ColumnColour(int32_t band) { return band % 2 == 1 ? White : LightGrey; }
// A label picture: the text turned by 90 degrees, reading upwards from the
// bottom, in blue, edged in the column's colour and clear elsewhere, so it
// reads whole over a level mark and leaves the mark to be seen around it.
QImage TurnedLabel(const QImage& size, int32_t back, const std::string& text) {
    // A label takes the size of TxtBkPic[0] and starts fully clear, so only the drawn text covers
    // what lies under it.
    QImage img(size.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    QFont f = MakeFont("Arial", 8.25);
    f.setStyleStrategy(QFont::NoAntialias);
    p.setFont(f);
    // Moving the origin to the bottom left and then turning by -90 degrees makes text run upwards;
    // the box's width therefore comes from the image's height and its height from the image's
    // width.
    p.translate(0, img.height());
    p.rotate(-90);
    const QRect box(1, 1, img.height() - 2, img.width() - 2);
    const QString t = QString::fromStdString(text);
    p.setPen(WinColorToQColor(back));
    // The text is drawn four times in the column's colour, shifted one pixel left, right, up and
    // down, to make the edge; the blue text then goes on top.
    for (const QPoint d : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)})
        p.drawText(box.translated(d), Qt::AlignLeft | Qt::AlignTop, t);
    p.setPen(WinColorToQColor(Blue));
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop, t);
    return img;
}

} // namespace

// ---- geometry -----------------------------------------------------------------------------------

int32_t EqlizFrm::ColumnLeft(int32_t i) const { return CLngClamp(static_cast<double>(BandPixelWidth) * (i - 1)); }
// The right edge is the left edge plus one column width, so neighbours share an edge: at width 20,
// band 3 spans 40..60 and band 4 spans 60..80.
int32_t EqlizFrm::ColumnRight(int32_t i) const { return CLngClamp(static_cast<double>(BandPixelWidth) + ColumnLeft(i)); }

int32_t EqlizFrm::BandAt(double X) const {
    // X/width + 0.5 rounds to the column under X: at width 20, X = 5 gives 0.75, so band 1, and X
    // = 35 gives 2.25, so band 2. Points off either end clamp to the first or last band, and with
    // no bands the result is still 1.
    return std::clamp(CLngClamp(X / BandPixelWidth + 0.5), 1, std::max(BandCount(), 1));
}

// Levels and rows are always measured on the equalizer picture, even when band-pass mode shows the
// other picture.
int32_t EqlizFrm::PictureHeight() const { return EqalizPic->ClientHeight(); }

int32_t EqlizFrm::LevelAt(double Y) const {
    // Height + 1 pixels cover 103 level steps, with the top at 51: at height 205, Y = 100 gives 51
    // - 50 = 1. Rows past the ends clamp to 50 or -50.
    return std::clamp(CLngClamp(51.0 - Y / (PictureHeight() + 1) * 103.0), -50, 50);
}

// The inverse of LevelAt: at height 205 a step is 2 rows, so level 7 sits at row 88, level 50 at
// row 2 and level -50 at row 202.
int32_t EqlizFrm::LevelRow(int32_t Level) const { return CLngClamp((PictureHeight() + 1) / 103.0 * (51 - Level)); }

// ---- drawing -------------------------------------------------------------------------------------

void EqlizFrm::MakeBandLabels() {
    // Grows the cache so slot N exists; slot 0 is never replaced and gives every label its size.
    const int32_t N = BandCount();
    while (static_cast<int32_t>(TxtBkPic.size()) <= N) TxtBkPic.emplace_back();
    // Every band's label is rebuilt with its own frequency and its column's colour, so a changed
    // band count or frequency shows on the next draw.
    for (int32_t i = 1; i <= N; ++i)
        TxtBkPic[static_cast<size_t>(i)] = TurnedLabel(TxtBkPic[0], ColumnColour(i), " " + NumText(BandFreq[i]) + " Hz");
}

void EqlizFrm::DrawColumns(PictureBox& pic, int32_t bottom) {
    pic.Cls();
    // This resets BandPixelWidth to this picture's width, so later geometry calls refer to
    // whichever picture was drawn last. DrawPicture returns early when there are no bands, so the
    // divisor is never zero.
    BandPixelWidth = static_cast<float>(pic.ClientWidth()) / static_cast<float>(BandCount());
    for (int32_t i = 1; i <= BandCount(); ++i)
        pic.Line(ColumnLeft(i), 0, ColumnRight(i), bottom, ColumnColour(i), LineBox::BF);
}

void EqlizFrm::DrawBandLabels(PictureBox& pic, int32_t bottom) {
    // Each label's bottom sits on the given bottom line, one template height above it.
    const int32_t th = TxtBkPic[0].height();
    for (int32_t i = 1; i <= BandCount(); ++i) pic.PaintPicture(TxtBkPic[static_cast<size_t>(i)], ColumnLeft(i), bottom - th);
}

void EqlizFrm::DrawPicture() {
    // With no bands there is nothing to draw, and DrawColumns would divide by zero.
    if (BandCount() < 1) return;
    if (InEqualizerMode()) DrawEqualizerPicture();
    else DrawBandPassPicture();
}

void EqlizFrm::DrawEqualizerPicture() {
    PictureBox& pic = *EqalizPic;
    DrawColumns(pic, pic.ClientHeight());
    // A grey line across the whole picture marks level 7, the 100% level.
    const int32_t unity = LevelRow(7);
    pic.Line(0, unity, pic.ClientWidth(), unity, Grey);
    for (int32_t i = 1; i <= BandCount(); ++i) {
        const int32_t y = LevelRow(BandLevels[i]);
        // Each mark is a filled red bar three rows high, centred on its level's row.
        pic.Line(ColumnLeft(i), y - 1, ColumnRight(i), y + 1, Red, LineBox::BF);
    }
    // The labels over the marks: a low level would hide part of its band's label.
    DrawBandLabels(pic, pic.ClientHeight());
    pic.Refresh();
}

void EqlizFrm::DrawBandPassPicture() {
    PictureBox& pic = *BandPassPic;
    // The bottom line is one row above the client height, so the black outlines of stopped bands
    // stay inside the picture.
    const int32_t h = CLngClamp(pic.ClientHeight() - 1);
    DrawColumns(pic, h);
    DrawBandLabels(pic, h);
    for (int32_t i = 1; i <= BandCount(); ++i)
        if (BandStop[static_cast<size_t>(i)]) pic.Line(ColumnLeft(i), 0, ColumnRight(i), h, Black, LineBox::B);
    pic.Refresh();
}

void EqlizFrm::ShowStripText(const char* text) {
    BandPlayPic->Cls();
    // The text goes at the top left of a cleared strip.
    BandPlayPic->CurrentX = BandPlayPic->CurrentY = 0;
    BandPlayPic->Print(text);
    BandPlayPic->Refresh();
}

// ---- the pointer ------------------------------------------------------------------------------------

void EqlizFrm::ShowPointerBand(int32_t band, const std::string& level, bool bold, int32_t colour) {
    // BandAt keeps the band within 1..N, so BandFreq is read inside its range.
    DisplayLbl[0]->setText(QString::fromStdString(NumText(BandFreq[band]) + " Hz"));
    DisplayLbl[1]->setText(QString::fromStdString(level));
    QFont f = DisplayLbl[1]->font();
    f.setBold(bold);
    DisplayLbl[1]->setFont(f);
    QPalette p = DisplayLbl[1]->palette();
    p.setColor(QPalette::WindowText, WinColorToQColor(colour));
    DisplayLbl[1]->setPalette(p);
}

void EqlizFrm::EqalizPic_MouseMove(int, int, float X, float Y) {
    StatusText("Click to set volume value of each band. Right mouse click for menu.");
    if (BandCount() < 1) return;
    const int32_t band = BandAt(X), L = LevelAt(Y);
    // The percent is shown bold when the pointer's row is exactly the band's current level.
    ShowPointerBand(band, NumText(EqLevelPercent(L)) + "%", L == BandLevels[band], Black);
}

void EqlizFrm::EqalizPic_MouseDown(int Button, int, float X, float Y) {
    if (BandCount() < 1) return;
    if (Button == vbLeftButton) {
        const int32_t band = BandAt(X), L = LevelAt(Y);
        // Clicking the current level changes nothing, so no redraw happens and the whole-effect
        // preview stays valid.
        if (L == BandLevels[band]) return;
        BandLevels[band] = L;
        LevelsChanged();
    } else if (Button == vbRightButton) {
        // Filling the menu also marks the whole preview stale, because any curve chosen from the
        // menu rewrites the levels.
        FillPresetMenu();
        WholePrepared = false;
        // The menu opens at the click point, mapped from picture coordinates to the screen.
        EqalizPopUpMnu->popup(EqalizPic->mapToGlobal(QPoint(static_cast<int>(X), static_cast<int>(Y))));
    }
}

void EqlizFrm::BandPassPic_MouseMove(int, int, float X, float) {
    StatusText("Click to stop/pass the band.");
    if (BandCount() < 1) return;
    const int32_t band = BandAt(X);
    const bool stopped = BandStop[static_cast<size_t>(band)];
    ShowPointerBand(band, stopped ? "Stop" : "Pass", true, stopped ? Red : Blue);
}

void EqlizFrm::BandPassPic_MouseDown(int Button, int, float X, float Y) {
    if (BandCount() < 1) return;
    if (Button == vbLeftButton) {
        const size_t band = static_cast<size_t>(BandAt(X));
        // Each click toggles the band between pass and stop; LevelsChanged redraws it and marks
        // the preview stale.
        BandStop[band] = !BandStop[band];
        LevelsChanged();
    } else if (Button == vbRightButton) {
        // The named sets of band-pass mode, the only commands that apply here.
        EqalizPopUpMnu->popup(BandPassPic->mapToGlobal(QPoint(static_cast<int>(X), static_cast<int>(Y))));
    }
}

void EqlizFrm::BandPlayPic_MouseDown(int Button, int, float X, float) {
    // Nothing plays unless an excerpt was taken when the window was set up.
    if (Button != vbLeftButton || BandCount() < 1 || !Excerpt.Taken) return;
    const int32_t band = BandAt(X);
    // The band comes from the column width of the last picture drawn; the strip's own width is set
    // only afterwards, for its outline.
    PlayBandPreview(band);
    PictureBox& strip = *BandPlayPic;
    strip.Cls();
    // From here on, geometry calls use the strip's column width until the next DrawColumns.
    BandPixelWidth = static_cast<float>(strip.ClientWidth()) / static_cast<float>(BandCount());
    // A red outline marks the band being played.
    strip.Line(ColumnLeft(band), 0, ColumnRight(band), CLngClamp(strip.ClientHeight() - 1), Red, LineBox::B);
    strip.Refresh();
}

void EqlizFrm::ToolTipTimer_Timer() {
    // The timer is stopped first so the tip appears only once.
    ToolTipTimer->stop();
    if (InEqualizerMode())
        ShowUserGuideTip("Right mouse click on the white/gray bands to see a popup menu. There are a few additional "
                         "commands to quickly set the Eq values.",
                         "", false);
}

} // namespace zv
