/*
 * Implements a picture box that draws into an off-screen RGB32 image at 96 dpi, which paintEvent
 * copies inside the border. Coordinates pass through the scale (a ScaleMode or a user Scale) to
 * pixels. One-pixel lines, boxes and points are written straight into the image bytes with the old
 * pen mixes; wide pens, fills, text and blits go through one long-lived QPainter on the image.
 * PixelsReady remakes the image lazily when the client size or the keep limits change, and Image
 * and Refresh end the painter first. Changed coalesces repaints, and mouse and key events become
 * the old event arguments.
 */
#include "platform/qt/PictureBox.h"
#include "platform/ScopedFlag.h"
#include "platform/VbError.h"
#include "platform/qt/FontMap.h"
#include "platform/qt/KeyCodes.h"
#include "platform/qt/MousePointer.h"
#include "platform/qt/WinColor.h"
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

namespace zv {

namespace {

// 96 dots per inch (15 twips per pixel): font points map to the same pixels on
// every machine.
constexpr int DotsPerMeter96 = 3780;

// This 1×1 image serves only as the paint device for QFontMetrics. It has the same dots per meter
// as image_, so text is measured as it is drawn. It is built once, on first use.
const QImage& MetricsDevice() {
    static const QImage dev = [] {
        QImage d(1, 1, QImage::Format_RGB32);
        d.setDotsPerMeterX(DotsPerMeter96);
        d.setDotsPerMeterY(DotsPerMeter96);
        return d;
    }();
    return dev;
}

// Whole pixels, halves to even; far-off values are held where the painter can
// still clip them.
int ToPixel(double v) {
    // NaN is the only value unequal to itself, and it gives pixel 0. The clamp keeps the int cast
    // in range, since a value such as 1e300 would not fit.
    if (!(v == v)) return 0;
    v = std::clamp(v, -1.0e7, 1.0e7);
    return static_cast<int>(std::nearbyint(v));
}

// Maps DrawMode to the Qt raster operation used for painter drawing. It returns false only for
// vbNop, which tells the caller to draw nothing. Any value outside the table is treated as copy
// pen.
bool PenMode(int drawMode, QPainter::CompositionMode& m) {
    switch (drawMode) {
    case vbBlackness: m = QPainter::RasterOp_ClearDestination; return true;
    case vbNotMergePen: m = QPainter::RasterOp_NotSourceAndNotDestination; return true;
    case vbMaskNotPen: m = QPainter::RasterOp_NotSourceAndDestination; return true;
    case vbNotCopyPen: m = QPainter::RasterOp_NotSource; return true;
    case vbMaskPenNot: m = QPainter::RasterOp_SourceAndNotDestination; return true;
    case vbInvert: m = QPainter::RasterOp_NotDestination; return true;
    case vbXorPen: m = QPainter::RasterOp_SourceXorDestination; return true;
    case vbNotMaskPen: m = QPainter::RasterOp_NotSourceOrNotDestination; return true;
    case vbMaskPen: m = QPainter::RasterOp_SourceAndDestination; return true;
    case vbNotXorPen: m = QPainter::RasterOp_NotSourceXorDestination; return true;
    case vbNop: return false;
    case vbMergeNotPen: m = QPainter::RasterOp_NotSourceOrDestination; return true;
    case vbMergePenNot: m = QPainter::RasterOp_SourceOrNotDestination; return true;
    case vbMergePen: m = QPainter::RasterOp_SourceOrDestination; return true;
    case vbWhiteness: m = QPainter::RasterOp_SetDestination; return true;
    default: m = QPainter::CompositionMode_SourceOver; return true;   // copy pen
    }
}

// The sixteen pen mixes of the old drawing modes, on 0x00RRGGBB values.
inline QRgb MixPen(int drawMode, QRgb pen, QRgb dst) {
    // The alpha byte is masked off before mixing and full alpha is put back afterwards, so an
    // inverting op such as ~d cannot leave a partly transparent pixel. Example: vbXorPen with pen
    // 0xFF0000 over 0xFFFFFF gives 0x00FFFF.
    const uint32_t p = pen & 0xFFFFFFu, d = dst & 0xFFFFFFu;
    uint32_t r;
    switch (drawMode) {
    case vbBlackness: r = 0; break;
    case vbNotMergePen: r = ~(p | d); break;
    case vbMaskNotPen: r = ~p & d; break;
    case vbNotCopyPen: r = ~p; break;
    case vbMaskPenNot: r = p & ~d; break;
    case vbInvert: r = ~d; break;
    case vbXorPen: r = p ^ d; break;
    case vbNotMaskPen: r = ~(p & d); break;
    case vbMaskPen: r = p & d; break;
    case vbNotXorPen: r = ~(p ^ d); break;
    case vbNop: r = d; break;
    case vbMergeNotPen: r = ~p | d; break;
    case vbMergePenNot: r = p | ~d; break;
    case vbMergePen: r = p | d; break;
    case vbWhiteness: r = 0xFFFFFFu; break;
    default: r = p; break;   // copy pen
    }
    return 0xFF000000u | (r & 0xFFFFFFu);
}

// On/off runs of the one-pixel pen styles, in pixels along the line.
struct DashMask {
    // Length of one on/off cycle. With no runs it stays 0, and At is then always true.
    int period = 0;          // 0: solid
    bool on[24] = {};
    // Pixel i is drawn when its place in the cycle falls in an on-run; the callers count i from 0
    // upward.
    bool At(int64_t i) const { return period == 0 || on[i % period]; }
};

// Runs alternate between on and off, starting with on: {3, 3} gives three pixels on and three off,
// a period of 6. Dash, dash-dot and dash-dot-dot each total 24, which is exactly the size of the
// array.
DashMask MakeDash(std::initializer_list<int> runs) {
    DashMask m;
    bool v = true;
    for (int n : runs) {
        for (int k = 0; k < n; ++k) m.on[m.period++] = v;
        v = !v;
    }
    return m;
}

// Each mask is built once. Any other style, vbSolid included, gets the solid mask.
const DashMask& DashFor(int style) {
    static const DashMask solid;
    static const DashMask dash = MakeDash({18, 6});
    static const DashMask dot = MakeDash({3, 3});
    static const DashMask dashDot = MakeDash({9, 6, 3, 6});
    static const DashMask dashDotDot = MakeDash({9, 3, 3, 3, 3, 3});
    switch (style) {
    case vbDash: return dash;
    case vbDot: return dot;
    case vbDashDot: return dashDot;
    case vbDashDotDot: return dashDotDot;
    default: return solid;
    }
}

// Raster operation of BitBlt / PaintPicture; needsSource false for the ones that
// only touch the destination.
QPainter::CompositionMode RopMode(int32_t rop, bool& needsSource) {
    // needsSource starts true, so codes that read the source and unknown codes both leave it set.
    needsSource = true;
    switch (rop) {
    case vbNotSrcCopy: return QPainter::RasterOp_NotSource;
    case vbSrcInvert: return QPainter::RasterOp_SourceXorDestination;
    case vbSrcAnd: return QPainter::RasterOp_SourceAndDestination;
    case vbSrcPaint: return QPainter::RasterOp_SourceOrDestination;
    case vbSrcErase: return QPainter::RasterOp_SourceAndNotDestination;
    case vbNotSrcErase: return QPainter::RasterOp_NotSourceAndNotDestination;
    case vbMergePaint: return QPainter::RasterOp_NotSourceOrDestination;
    case vbDstInvert: needsSource = false; return QPainter::RasterOp_NotDestination;
    case vbBlacknessRop: needsSource = false; return QPainter::RasterOp_ClearDestination;
    case vbWhitenessRop: needsSource = false; return QPainter::RasterOp_SetDestination;
    default: return QPainter::CompositionMode_SourceOver;   // SRCCOPY; icons keep their mask
    }
}

// Styles not listed here, vbFSTransparent among them, give NoBrush.
Qt::BrushStyle FillPattern(int fillStyle) {
    switch (fillStyle) {
    case vbFSSolid: return Qt::SolidPattern;
    case vbHorizontalLine: return Qt::HorPattern;
    case vbVerticalLine: return Qt::VerPattern;
    case vbUpwardDiagonal: return Qt::BDiagPattern;
    case vbDownwardDiagonal: return Qt::FDiagPattern;
    case vbCross: return Qt::CrossPattern;
    case vbDiagonalCross: return Qt::DiagCrossPattern;
    default: return Qt::NoBrush;
    }
}

// CRLF is replaced first and a lone CR second, so "a\r\nb" is two lines, not three. A trailing
// newline yields a final empty line, so "a\n" counts as two lines.
QStringList SplitLines(const std::string& text) {
    QString t = QString::fromStdString(text);
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.split(QLatin1Char('\n'));
}

// Width of the sunken border of BorderStyle 1.
constexpr int BorderPixels = 2;

} // namespace

PictureBox::PictureBox(QWidget* parent)
    : QWidget(parent),
      foreColor_(static_cast<int32_t>(vbButtonText)),
      backColor_(static_cast<int32_t>(vbButtonFace)),
      fontName_("MS Sans Serif") {
    // paintEvent draws the image and the border itself, so Qt does not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The inner area is the box less its own border; a platform's safe area is
    // not ours to keep clear.
    setAttribute(Qt::WA_ContentsMarginsRespectsSafeArea, false);
    // inset_ holds the margins, and changeEvent refreshes it whenever they change.
    inset_ = contentsMargins();
    // With tracking on, OnMouseMove also receives moves made while no button is held.
    setMouseTracking(true);
    // StrongFocus lets the box take focus by click and by Tab, so key events reach it.
    setFocusPolicy(Qt::StrongFocus);
    // Builds drawFont_ from the default name and fontSize_.
    UpdateFont();
}

// An active painter on image_ is ended explicitly before the members are destroyed.
PictureBox::~PictureBox() {
    if (painter_.isActive()) painter_.end();
}

// --- scale -------------------------------------------------------------------


namespace {
// Units per pixel at 96 dpi: 15 twips or 0.75 points per pixel. Pixels, and any other mode, count
// 1.
double UnitsPerPixel(int mode) {
    switch (mode) {
    case vbTwips: return 15.0;
    case vbPoints: return 0.75;
    default: return 1.0;
    }
}
} // namespace

// Outside vbUser the extent follows the client size, so a 200-pixel client is 200 × 15 = 3000
// twips wide.
double PictureBox::ScaleWidth() const {
    return scaleMode_ == vbUser ? scaleWidth_ : ClientWidth() * UnitsPerPixel(scaleMode_);
}
double PictureBox::ScaleHeight() const {
    return scaleMode_ == vbUser ? scaleHeight_ : ClientHeight() * UnitsPerPixel(scaleMode_);
}
double PictureBox::ScaleLeft() const { return scaleMode_ == vbUser ? scaleLeft_ : 0.0; }
double PictureBox::ScaleTop() const { return scaleMode_ == vbUser ? scaleTop_ : 0.0; }

// Freezes the current extent as a user scale, so setting one of the four values keeps the others.
// In twips with a 200×100 client, SetScaleLeft(10) leaves a width of 3000 and a height of 1500. A
// zero extent from an empty client becomes 1, so later divisions never divide by zero.
void PictureBox::EnterUserScale() {
    if (scaleMode_ == vbUser) return;
    scaleWidth_ = ScaleWidth();
    scaleHeight_ = ScaleHeight();
    if (scaleWidth_ == 0) scaleWidth_ = 1;
    if (scaleHeight_ == 0) scaleHeight_ = 1;
    scaleLeft_ = scaleTop_ = 0;
    scaleMode_ = vbUser;
}

// vbUser freezes the current extent rather than resetting it. Any unknown mode raises error 380
// and leaves the scale unchanged.
void PictureBox::SetScaleMode(int mode) {
    if (mode == vbUser) {
        EnterUserScale();
        return;
    }
    if (mode != vbTwips && mode != vbPoints && mode != vbPixels)
        throw VbError(380, "Invalid property value");
    scaleMode_ = mode;
}

void PictureBox::SetScaleWidth(double w) {
    // Zero and NaN are refused. Negative values are accepted and flip the axis.
    if (w == 0 || !(w == w)) throw VbError(380, "Invalid property value");
    EnterUserScale();
    scaleWidth_ = w;
}
void PictureBox::SetScaleHeight(double h) {
    if (h == 0 || !(h == h)) throw VbError(380, "Invalid property value");
    EnterUserScale();
    scaleHeight_ = h;
}
void PictureBox::SetScaleLeft(double x) {
    EnterUserScale();
    scaleLeft_ = x;
}
void PictureBox::SetScaleTop(double y) {
    EnterUserScale();
    scaleTop_ = y;
}

// Sets both corners at once: Scale(0, 100, 100, 0) gives a height of -100, so y grows upward and
// YToPixel(0) lands on the bottom row.
void PictureBox::Scale(double x1, double y1, double x2, double y2) {
    if (x2 == x1 || y2 == y1) throw VbError(380, "Invalid property value");
    scaleMode_ = vbUser;
    scaleLeft_ = x1;
    scaleTop_ = y1;
    scaleWidth_ = x2 - x1;
    scaleHeight_ = y2 - y1;
}

// With no arguments, Scale goes back to pixels. The user values stay in their fields but go unused
// until the next user scale overwrites them.
void PictureBox::Scale() { scaleMode_ = vbPixels; }

// Returns a fractional pixel, which Px and Py round. With an empty client in a fixed mode the
// division is 0/0, and ToPixel turns the resulting NaN into 0.
double PictureBox::XToPixel(double x) const {
    return (x - ScaleLeft()) * ClientWidth() / ScaleWidth();
}
double PictureBox::YToPixel(double y) const {
    return (y - ScaleTop()) * ClientHeight() / ScaleHeight();
}
// With an empty client there is no pixel ratio, so the mode's units per pixel are used instead.
double PictureBox::PixelToX(double px) const {
    const int cw = ClientWidth();
    return cw > 0 ? ScaleLeft() + px * ScaleWidth() / cw : ScaleLeft() + px * UnitsPerPixel(scaleMode_);
}
double PictureBox::PixelToY(double py) const {
    const int ch = ClientHeight();
    return ch > 0 ? ScaleTop() + py * ScaleHeight() / ch : ScaleTop() + py * UnitsPerPixel(scaleMode_);
}
double PictureBox::WidthToPixels(double w) const { return w * ClientWidth() / ScaleWidth(); }
double PictureBox::HeightToPixels(double h) const { return h * ClientHeight() / ScaleHeight(); }

// Orders the corners, so the rectangle is valid whichever way the scale runs.
QRect PictureBox::BoxPixels(double x1, double y1, double x2, double y2) const {
    return QRect(QPoint(std::min(Px(x1), Px(x2)), std::min(Py(y1), Py(y2))),
                 QPoint(std::max(Px(x1), Px(x2)), std::max(Py(y1), Py(y2))));
}

int PictureBox::Px(double x) const { return ToPixel(XToPixel(x)); }
int PictureBox::Py(double y) const { return ToPixel(YToPixel(y)); }

// --- image and painter -----------------------------------------------------

void PictureBox::ResizeImage(int w, int h, bool keep) {
    // The painter must end before image_ is replaced.
    EndPainting();
    // Only what every size since the last one kept survives, as if each resize had cut it.
    const int kw = std::min(keepW_, image_.width()), kh = std::min(keepH_, image_.height());
    // The limits reset, so the new image becomes the baseline for the next resize.
    keepW_ = keepH_ = std::numeric_limits<int>::max();
    if (w <= 0 || h <= 0) {
        image_ = QImage();
        return;
    }
    QImage n(w, h, QImage::Format_RGB32);
    n.setDotsPerMeterX(DotsPerMeter96);
    n.setDotsPerMeterY(DotsPerMeter96);
    // Cls passes keep false and fills the whole image itself, so both the fill and the copy are
    // skipped.
    if (keep) {
        n.fill(WinColorToQRgb(backColor_));
        if (!picture_.isNull() || (!image_.isNull() && kw > 0 && kh > 0)) {
            QPainter p(&n);
            if (!picture_.isNull()) p.drawImage(0, 0, picture_);
            // The picture goes underneath, then the old drawing is copied over it in Source mode,
            // so its pixels replace what is below instead of blending with it.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            if (!image_.isNull() && kw > 0 && kh > 0) p.drawImage(0, 0, image_, 0, 0, kw, kh);
        }
    }
    image_ = n;
}

// True when image_ does not match the client size, or is null while the client has area. It is
// also true when a resize since the image was made shrank the client below the image's size
// (keepW_/keepH_), even if the size has since come back.
bool PictureBox::ImageStale() const {
    const int w = ClientWidth(), h = ClientHeight();
    return image_.width() != w || image_.height() != h || (image_.isNull() && w > 0 && h > 0) ||
           keepW_ < image_.width() || keepH_ < image_.height();
}

// Begins the long-lived painter on image_ lazily. After a fresh begin the painter's pen is
// unknown, so penValid_ drops. When the image is empty the painter stays inactive, and callers
// check isActive.
QPainter& PictureBox::Painter() {
    PixelsReady();
    if (!painter_.isActive() && !image_.isNull()) {
        painter_.begin(&image_);
        penValid_ = false;
    }
    return painter_;
}

// Each path that replaces image_ or hands it out passes through here. Dropping penValid_ makes the
// next PreparePen set the pen again.
void PictureBox::EndPainting() {
    if (painter_.isActive()) painter_.end();
    penValid_ = false;
}

// Callers receive the current drawing with the painter ended and any pending resize applied.
const QImage& PictureBox::Image() {
    PixelsReady();
    EndPainting();
    return image_;
}

// Asks for at most one repaint until paintEvent clears updatePending_. Drawing done inside OnPaint
// schedules nothing, because that paint is already running.
void PictureBox::Changed() {
    if (!inPaint_ && !updatePending_) {
        updatePending_ = true;
        update();
    }
}

// The composition mode is set only when it differs. Returns false for vbNop.
bool PictureBox::PrepareMode() {
    QPainter::CompositionMode m;
    if (!PenMode(drawMode_, m)) return false;
    if (painter_.compositionMode() != m) painter_.setCompositionMode(m);
    return true;
}

// The key includes forBox because boxes use mitre joins and lines use round ones; a pen cached for
// a line would otherwise give a box rounded corners.
bool PictureBox::PreparePen(int32_t c, bool forBox) {
    if (drawMode_ == vbNop) return false;
    int style = drawStyle_;
    // Dash styles apply only at width 1, so a wider dashed pen draws solid.
    if (drawWidth_ > 1 && style >= vbDash && style <= vbDashDotDot) style = vbSolid;
    if (style == vbInvisible) return false;
    if (!Painter().isActive()) return false;
    const PenKey key{WinColorToQRgb(c), drawWidth_, style, drawMode_, forBox};
    // Wide lines drawn one after another keep the pen they share.
    if (!penValid_ || !(lastPen_ == key)) {
        QPen pen{QColor(key.color)};
        pen.setWidth(drawWidth_);
        pen.setCapStyle(Qt::RoundCap);   // wide pens of the old runtime had round ends
        pen.setJoinStyle(forBox ? Qt::MiterJoin : Qt::RoundJoin);
        painter_.setPen(pen);
        // The brush is cleared, so drawRect and drawEllipse do not fill unless Circle sets a brush
        // afterwards.
        painter_.setBrush(Qt::NoBrush);
        lastPen_ = key;
        penValid_ = true;
    }
    return PrepareMode();
}

// Brings the image to the client size before any direct byte access, and reports whether there is
// any image at all.
bool PictureBox::PixelsReady() {
    const int w = ClientWidth(), h = ClientHeight();
    if (ImageStale()) ResizeImage(w, h);
    // Direct writes go to the memory the painter draws into; a shared image
    // would detach under it.
    if (painter_.isActive() && !image_.isDetached()) EndPainting();
    // False when the client has no area, in which case callers draw nothing.
    return !image_.isNull();
}

// The effective pen style: invisible for vbNop or vbInvisible, dash styles as they are, and solid
// for anything else, odd values included.
int PictureBox::PenStyle() const {
    if (drawMode_ == vbNop || drawStyle_ == vbInvisible) return vbInvisible;
    return drawStyle_ >= vbDash && drawStyle_ <= vbDashDotDot ? drawStyle_ : vbSolid;
}

// Clips the box to the image with both corners inclusive. Copy pen fills whole runs; other modes
// mix each pixel with MixPen.
void PictureBox::FillBox(int l, int t, int r, int b, QRgb c) {
    if (drawMode_ == vbNop || !PixelsReady()) return;
    l = std::max(l, 0);
    t = std::max(t, 0);
    r = std::min(r, image_.width() - 1);
    b = std::min(b, image_.height() - 1);
    if (l > r || t > b) return;
    uchar* bits = image_.bits();
    const qsizetype bpl = image_.bytesPerLine();
    for (int y = t; y <= b; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(bits + y * bpl);
        // Copy pen sets full alpha and ignores what was there before.
        if (drawMode_ == vbCopyPen)
            std::fill(row + l, row + r + 1, c | 0xFF000000u);
        else
            for (int x = l; x <= r; ++x) row[x] = MixPen(drawMode_, c, row[x]);
    }
}

namespace {
// The pixels of ThinLine's loop for a solid line in the copy pen, steps lo..hi,
// without its checks per pixel: a waveform is thousands of such lines. A line
// along an axis is one run of pixels; a steep or flat one is runs along its
// major axis, one step aside after each.
void SolidCopyLine(uchar* bits, qsizetype bpl, bool xMajor, int64_t maj0, int smaj, int64_t min0, int smin,
                   int64_t amin, int64_t den, int64_t lo, int64_t hi, int64_t q, int64_t rem, int64_t minSize,
                   QRgb px) {
    // A line along an axis is a single row fill or a single column walk, skipped when that row or
    // column lies off the image. lo..hi is already clipped along the major axis.
    if (amin == 0) {
        if (min0 < 0 || min0 >= minSize) return;
        const int64_t a = maj0 + smaj * lo, b = maj0 + smaj * hi;
        if (xMajor) {
            QRgb* row = reinterpret_cast<QRgb*>(bits + min0 * bpl);
            std::fill(row + std::min(a, b), row + std::max(a, b) + 1, px);
        } else {
            uchar* at = bits + std::min(a, b) * bpl + min0 * int64_t(sizeof(QRgb));
            for (int64_t i = lo; i <= hi; ++i, at += bpl) *reinterpret_cast<QRgb*>(at) = px;
        }
        return;
    }
    // The step is at most den (the minor side is the shorter), so one carry at most per pixel.
    const int64_t step = 2 * amin;
    // The minor coordinate only grows (or only falls) along the line: with both
    // ends inside, every pixel is, and the loop walks byte offsets.
    const int64_t qEnd = (2 * hi * amin + den / 2) / den;
    const int64_t mnrLo = min0 + smin * q, mnrHi = min0 + smin * qEnd;
    // Fast path: both end pixels lie on the image in the minor direction, and the major direction
    // is already clipped.
    if (mnrLo >= 0 && mnrLo < minSize && mnrHi >= 0 && mnrHi < minSize) {
        const int64_t majStride = xMajor ? smaj * int64_t(sizeof(QRgb)) : smaj * int64_t(bpl);
        const int64_t minStride = xMajor ? smin * int64_t(bpl) : smin * int64_t(sizeof(QRgb));
        const int64_t maj = maj0 + smaj * lo;
        int64_t at = xMajor ? mnrLo * bpl + maj * int64_t(sizeof(QRgb)) : maj * bpl + mnrLo * int64_t(sizeof(QRgb));
        for (int64_t i = lo; i <= hi;) {
            // Pixels up to and with the next carry: the smallest k with rem + k step >= den.
            const int64_t run = std::min((den - rem + step - 1) / step, hi - i + 1);
            for (int64_t k = 0; k < run; ++k, at += majStride) *reinterpret_cast<QRgb*>(bits + at) = px;
            i += run;
            rem += run * step;
            if (rem >= den) {
                rem -= den;
                at += minStride;
            }
        }
        return;
    }
    // Slow path for a line that leaves the image sideways: it goes pixel by pixel and skips those
    // whose minor coordinate falls off the image.
    for (int64_t i = lo; i <= hi; ++i) {
        const int64_t maj = maj0 + smaj * i, mnr = min0 + smin * q;
        if (mnr >= 0 && mnr < minSize) {
            const int64_t x = xMajor ? maj : mnr, y = xMajor ? mnr : maj;
            reinterpret_cast<QRgb*>(bits + y * bpl)[x] = px;
        }
        rem += step;
        if (rem >= den) {
            rem -= den;
            ++q;
        }
    }
}
} // namespace

// One-pixel line from (x1, y1) towards (x2, y2), the end point left out, as the
// old line drawing did. Pixel i lies i steps along the major axis and the minor
// coordinate is rounded from the exact line, so a clipped line puts its pixels
// where the whole line would.
void PictureBox::ThinLine(int x1, int y1, int x2, int y2, QRgb c, int style) {
    // No painter is involved: pixels are written straight into image_'s bytes once PixelsReady has
    // run.
    if (!PixelsReady()) return;
    ThinLineOn(PixelTarget{image_.bits(), image_.bytesPerLine(), image_.width(), image_.height(), drawMode_}, x1, y1,
               x2, y2, c, style);
}

void PictureBox::ThinLineOn(const PixelTarget& t, int x1, int y1, int x2, int y2, QRgb c, int style) {
    // The differences are taken in 64 bits, since the difference of two ints may not fit in an
    // int.
    const int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
    const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const int64_t n = std::max(adx, ady);
    // A zero-length line draws nothing, because its only pixel would be the end point, which is
    // left out.
    if (n == 0) return;
    // A 45° line counts as x-major.
    const bool xMajor = adx >= ady;
    const int64_t maj0 = xMajor ? x1 : y1, min0 = xMajor ? y1 : x1;
    const int smaj = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int smin = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const int64_t amin = xMajor ? ady : adx;
    const int64_t majSize = xMajor ? t.Width : t.Height;
    const int64_t minSize = xMajor ? t.Height : t.Width;
    int64_t lo, hi;
    // Clips the steps to the image along the major axis, so a line that starts off the picture
    // begins its loop at the first visible step: going right from x1 = -50 gives lo = 50.
    if (smaj > 0) {
        lo = std::max<int64_t>(0, -maj0);
        hi = std::min<int64_t>(n - 1, majSize - 1 - maj0);
    } else {
        lo = std::max<int64_t>(0, maj0 - (majSize - 1));
        hi = std::min<int64_t>(n - 1, maj0);
    }
    if (lo > hi) return;
    uchar* bits = t.Bits;
    const qsizetype bpl = t.Bpl;
    // minor offset at step i = floor((2 i amin + n) / 2n), kept as quotient and remainder
    const int64_t den = 2 * n;
    // Example: from (0,0) towards (10,3), n = 10, amin = 3 and den = 20. For lo = 4, num = 2·4·3 +
    // 10 = 34, so q = 1 and the pixel is (4, 1).
    int64_t num = 2 * lo * amin + n;
    int64_t q = num / den, rem = num % den;
    // The common case, a solid line in copy pen, takes the faster path. Other modes and dash
    // styles use the loop below.
    if (style == vbSolid && t.Mode == vbCopyPen) {
        SolidCopyLine(bits, bpl, xMajor, maj0, smaj, min0, smin, amin, den, lo, hi, q, rem, minSize, c | 0xFF000000u);
        return;
    }
    const DashMask& dash = DashFor(style);
    // dash.At(i) counts from the line's own start, not from the clipped start, so the pattern
    // lands where it would on the whole line.
    for (int64_t i = lo; i <= hi; ++i) {
        const int64_t maj = maj0 + smaj * i, mnr = min0 + smin * q;
        if (mnr >= 0 && mnr < minSize && dash.At(i)) {
            const int64_t x = xMajor ? maj : mnr, y = xMajor ? mnr : maj;
            QRgb& px = reinterpret_cast<QRgb*>(bits + y * bpl)[x];
            px = t.Mode == vbCopyPen ? (c | 0xFF000000u) : MixPen(t.Mode, c, px);
        }
        rem += 2 * amin;
        while (rem >= den) {
            rem -= den;
            ++q;
        }
    }
}

// One-pixel box outline, both corners in, every pixel once; the pen style runs
// on around the box.
void PictureBox::ThinBox(int l, int t, int r, int b, QRgb c, int style) {
    if (!PixelsReady()) return;
    const DashMask& dash = DashFor(style);
    // i advances at each position visited, on the image or off it, so the dash pattern carries on
    // past each corner.
    int64_t i = 0;
    const int w = image_.width(), h = image_.height();
    uchar* bits = image_.bits();
    const qsizetype bpl = image_.bytesPerLine();
    auto plot = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < w && y < h && dash.At(i)) {
            QRgb& px = reinterpret_cast<QRgb*>(bits + y * bpl)[x];
            px = drawMode_ == vbCopyPen ? (c | 0xFF000000u) : MixPen(drawMode_, c, px);
        }
        ++i;
    };
    // Keep far-off edges from walking millions of pixels outside the picture.
    auto clampX = [&](int x) { return std::clamp(x, -1, w); };
    auto clampY = [&](int y) { return std::clamp(y, -1, h); };
    // A flat or one-column box is drawn as a single run, so no pixel is plotted twice; a second
    // plot would undo an Xor.
    if (t == b) {
        for (int x = clampX(l); x <= clampX(r); ++x) plot(x, t);
        return;
    }
    if (l == r) {
        for (int y = clampY(t); y <= clampY(b); ++y) plot(l, y);
        return;
    }
    // Top edge left to right, right edge down, bottom edge right to left, left edge up: each
    // corner is plotted once.
    for (int x = clampX(l); x <= clampX(r); ++x) plot(x, t);
    for (int y = clampY(t + 1); y <= clampY(b); ++y) plot(r, y);
    for (int x = clampX(r - 1); x >= clampX(l); --x) plot(x, b);
    for (int y = clampY(b - 1); y >= clampY(t + 1); --y) plot(l, y);
}

// --- drawing ------------------------------------------------------------------

void PictureBox::SetBackColor(int32_t c) {
    // Setting BackColor clears the box as Cls does, but keeps CurrentX and CurrentY.
    backColor_ = c;
    const double x = CurrentX, y = CurrentY;
    Cls();
    CurrentX = x;
    CurrentY = y;
}

// CurrentX and CurrentY go back to 0, and the image is refilled with the back colour and the
// picture.
void PictureBox::Cls() {
    CurrentX = 0;
    CurrentY = 0;
    // The whole image is filled below: a new size needs no copy of the old drawing.
    if (ImageStale()) ResizeImage(ClientWidth(), ClientHeight(), false);
    // A picture without transparency that covers the image is the image:
    // shared, its pixels are copied only when something is drawn over them,
    // and none of the old drawing is copied or painted over.
    if (!picture_.isNull() && !image_.isNull() && picture_.size() == image_.size() &&
        picture_.format() == image_.format() && !picture_.hasAlphaChannel() &&
        picture_.dotsPerMeterX() == image_.dotsPerMeterX() && picture_.dotsPerMeterY() == image_.dotsPerMeterY()) {
        EndPainting();
        image_ = picture_;
        Changed();
        return;
    }
    if (!Painter().isActive()) return;
    penValid_ = false;
    // Source mode makes the back colour replace pixels, whatever mode drawing left on the painter.
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    painter_.fillRect(image_.rect(), QColor(WinColorToQRgb(backColor_)));
    if (!picture_.isNull()) {
        painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter_.drawImage(0, 0, picture_);
    }
    Changed();
}

void PictureBox::Line(double x1, double y1, double x2, double y2, std::optional<int32_t> color,
                      LineBox box) {
    // An omitted colour means ForeColor.
    const int32_t c = color ? *color : foreColor_;
    const QRgb rgb = WinColorToQRgb(c);
    // CurrentX and CurrentY move to the far end even when nothing is drawn.
    CurrentX = x2;
    CurrentY = y2;
    // As Px and Py compute it, with the scale asked for once.
    const double sl = ScaleLeft(), st = ScaleTop(), sw = ScaleWidth(), sh = ScaleHeight();
    const int cw = ClientWidth(), ch = ClientHeight();
    auto px = [&](double x) { return ToPixel((x - sl) * cw / sw); };
    auto py = [&](double y) { return ToPixel((y - st) * ch / sh); };
    const int px1 = px(x1), py1 = py(y1), px2 = px(x2), py2 = py(y2);
    const int l = std::min(px1, px2), r = std::max(px1, px2);
    const int t = std::min(py1, py2), b = std::max(py1, py2);
    // BF fills with the line colour through DrawMode and ignores FillStyle. B fills with FillColor
    // and FillStyle, then draws the outline with the pen.
    if (box == LineBox::BF) {
        FillBox(l, t, r, b, rgb);
    } else if (box == LineBox::B) {
        if (fillStyle_ != vbFSTransparent && drawMode_ != vbNop && Painter().isActive() && PrepareMode()) {
            penValid_ = false;
            painter_.fillRect(QRect(QPoint(l, t), QPoint(r, b)),
                              QBrush(WinColorToQColor(fillColor_), FillPattern(fillStyle_)));
        }
        // With an invisible pen the box keeps only its fill.
        if (PenStyle() == vbInvisible) {
        } else if (drawWidth_ == 1) {
            ThinBox(l, t, r, b, rgb, PenStyle());
        } else if (PreparePen(c, true)) {
            painter_.drawRect(QRect(l, t, r - l, b - t));
        }
    } else {
        if (PenStyle() == vbInvisible) return;
        // Width 1 goes to the byte-level line, which leaves out the end point. Wider lines go
        // through QPainter, and a zero-length one is skipped there.
        if (drawWidth_ == 1)
            ThinLine(px1, py1, px2, py2, rgb, PenStyle());
        else if ((px1 != px2 || py1 != py2) && PreparePen(c, false))
            painter_.drawLine(px1, py1, px2, py2);
    }
    Changed();
}

void PictureBox::Lines(const std::vector<LineEnds>& lines, int32_t color) { DrawLines(lines, &color, false); }

void PictureBox::Lines(const std::vector<LineEnds>& lines, const std::vector<int32_t>& colors) {
    // One colour is needed per line; extra colours are ignored.
    if (colors.size() < lines.size()) throw VbError(380, "Invalid property value");
    DrawLines(lines, colors.data(), true);
}

// Batch path for many one-pixel lines: the scale and the image bytes are read once, and each line
// goes straight to ThinLineOn. A wide or invisible pen, or an empty client, falls back to Line for
// each line, using the single colour or each line's own.
void PictureBox::DrawLines(const std::vector<LineEnds>& lines, const int32_t* colors, bool colorEach) {
    if (lines.empty()) return;
    if (drawWidth_ != 1 || PenStyle() == vbInvisible || !PixelsReady()) {
        for (size_t i = 0; i < lines.size(); ++i)
            Line(lines[i].X1, lines[i].Y1, lines[i].X2, lines[i].Y2, colors[colorEach ? i : 0]);
        return;
    }
    const int style = PenStyle();
    const double sl = ScaleLeft(), st = ScaleTop(), sw = ScaleWidth(), sh = ScaleHeight();
    const int cw = ClientWidth(), ch = ClientHeight();
    // The target is taken once; nothing in the loop replaces image_, so its bytes stay valid.
    const PixelTarget t{image_.bits(), image_.bytesPerLine(), image_.width(), image_.height(), drawMode_};
    QRgb rgb = WinColorToQRgb(colors[0]);
    for (size_t i = 0; i < lines.size(); ++i) {
        const LineEnds& l = lines[i];
        if (colorEach) rgb = WinColorToQRgb(colors[i]);
        ThinLineOn(t, ToPixel((l.X1 - sl) * cw / sw), ToPixel((l.Y1 - st) * ch / sh), ToPixel((l.X2 - sl) * cw / sw),
                   ToPixel((l.Y2 - st) * ch / sh), rgb, style);
    }
    // CurrentX and CurrentY end at the last line's far end, as a run of Line calls would leave
    // them.
    CurrentX = lines.back().X2;
    CurrentY = lines.back().Y2;
    Changed();
}

void PictureBox::LineTo(double x2, double y2, std::optional<int32_t> color, LineBox box) {
    Line(CurrentX, CurrentY, x2, y2, color, box);
}

// The point moves CurrentX and CurrentY even in vbNop.
void PictureBox::PSet(double x, double y, std::optional<int32_t> color) {
    const int32_t c = color ? *color : foreColor_;
    CurrentX = x;
    CurrentY = y;
    if (drawMode_ == vbNop) return;
    const int px = Px(x), py = Py(y);
    // A one-pixel point is a 1×1 FillBox, so it is mixed by DrawMode like every other pixel write.
    if (drawWidth_ == 1) {
        FillBox(px, py, px, py, WinColorToQRgb(c));
    } else {
        // DrawStyle is switched to solid only for PreparePen and then put back, so no style, not
        // even invisible, changes a wide point.
        const int saved = drawStyle_;
        drawStyle_ = vbSolid;
        const bool ok = PreparePen(c, false);
        drawStyle_ = saved;
        if (ok) painter_.drawPoint(px, py);
    }
    Changed();
}

// Returns -1 when there is no image or the position lies off it; otherwise the pixel as a Windows
// colour. PixelsReady runs first, so a pending resize is applied before the read.
int32_t PictureBox::Point(double x, double y) {
    const bool ready = PixelsReady();
    const int px = Px(x), py = Py(y);
    if (!ready || px < 0 || py < 0 || px >= image_.width() || py >= image_.height())
        return -1;
    return QRgbToWinColor(reinterpret_cast<const QRgb*>(image_.constScanLine(py))[px]);
}

void PictureBox::Circle(double x, double y, double radius, std::optional<int32_t> color) {
    const int32_t c = color ? *color : foreColor_;
    CurrentX = x;
    CurrentY = y;
    // The radius is measured along x, so a user scale with different x and y units still gives a
    // round circle.
    const int r = ToPixel(std::abs(WidthToPixels(radius)));
    if (!PreparePen(c, true)) return;
    const QPoint centre(Px(x), Py(y));
    if (fillStyle_ != vbFSTransparent) {
        painter_.setBrush(QBrush(WinColorToQColor(fillColor_), FillPattern(fillStyle_)));
        // PreparePen clears the brush only when it rebuilds the pen, so the cached pen is marked
        // stale here to make the next PreparePen drop this brush.
        penValid_ = false;
    }
    painter_.drawEllipse(centre, r, r);
    Changed();
}

void PictureBox::Print(const std::string& text, bool newLine) { PrintWithin(text, newLine, nullptr); }

void PictureBox::Print(const std::string& text, const QRegion& within, bool newLine) {
    PrintWithin(text, newLine, &within);
}

// Each line is drawn with its top at CurrentX/CurrentY and its baseline one ascent lower. After
// each line except the last, the position moves to ScaleLeft one font height down, and after the
// last as well when newLine is set. Otherwise CurrentX moves right by the text's width.
void PictureBox::PrintWithin(const std::string& text, bool newLine, const QRegion* within) {
    const QStringList lines = SplitLines(text);
    // The text is measured at 96 dpi, the image's own resolution, so the measured and drawn widths
    // agree.
    const QFontMetrics fm(drawFont_, &MetricsDevice());
    const bool canDraw = Painter().isActive();
    if (canDraw) {
        penValid_ = false;
        // SourceOver makes text blend over the image, whatever mode drawing left set.
        painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter_.setFont(drawFont_);
        painter_.setPen(WinColorToQColor(foreColor_));
        if (within) painter_.setClipRegion(*within);
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const int px = Px(CurrentX), py = Py(CurrentY);
        const int w = Advance(fm, line);
        if (canDraw) {
            // With FontTransparent off, each line's box is filled with the back colour first.
            if (!fontTransparent_)
                painter_.fillRect(QRect(px, py, w, fm.height()), WinColorToQColor(backColor_));
            painter_.drawText(px, py + fm.ascent(), line);
        }
        if (i + 1 == lines.size() && !newLine) {
            // Pixels are turned back into scale units: 80 pixels in twips are 80 × 15 = 1200. The
            // max(1, ...) keeps an empty client from causing a division by zero.
            CurrentX += w * ScaleWidth() / std::max(1, ClientWidth());
        } else {
            CurrentX = ScaleLeft();
            CurrentY += fm.height() * ScaleHeight() / std::max(1, ClientHeight());
        }
    }
    if (canDraw) {
        // The clip is dropped, so later drawing is not held to the region.
        if (within) painter_.setClipping(false);
        Changed();
    }
}

// Width of the widest line, in scale units.
double PictureBox::TextWidth(const std::string& text) const {
    const QFontMetrics fm(drawFont_, &MetricsDevice());
    int w = 0;
    for (const QString& line : SplitLines(text)) w = std::max(w, Advance(fm, line));
    return w * ScaleWidth() / std::max(1, ClientWidth());
}

// The number of lines times the font height; "" still counts as one line, because SplitLines
// returns one empty line for it.
double PictureBox::TextHeight(const std::string& text) const {
    const QFontMetrics fm(drawFont_, &MetricsDevice());
    const auto n = SplitLines(text).size();
    return static_cast<double>(n) * fm.height() * ScaleHeight() / std::max(1, ClientHeight());
}

// Without a size, the picture keeps its pixel size, turned into scale units so that the full
// overload turns it back into the same pixels.
void PictureBox::PaintPicture(const QImage& pic, double x, double y, int32_t opcode) {
    PaintPicture(pic, x, y, pic.width() * ScaleWidth() / std::max(1, ClientWidth()),
                 pic.height() * ScaleHeight() / std::max(1, ClientHeight()), 0, 0, pic.width(),
                 pic.height(), opcode);
}

void PictureBox::PaintPicture(const QImage& pic, double x, double y, double w, double h,
                              int32_t opcode) {
    PaintPicture(pic, x, y, w, h, 0, 0, pic.width(), pic.height(), opcode);
}

void PictureBox::PaintPicture(const QImage& pic, double x, double y, double w, double h, int sx,
                              int sy, int sw, int sh, int32_t opcode) {
    bool needsSource = true;
    const QPainter::CompositionMode m = RopMode(opcode, needsSource);
    // Destination in pixels. A flipped scale gives a width or height of zero or less, so nothing
    // is drawn.
    const QRect dst(Px(x), Py(y), ToPixel(WidthToPixels(w)), ToPixel(HeightToPixels(h)));
    if (dst.width() <= 0 || dst.height() <= 0 || !Painter().isActive()) return;
    penValid_ = false;
    painter_.setCompositionMode(m);
    // The destination-only ops ignore the source colour, so fillRect serves only to supply the
    // area.
    if (!needsSource)
        painter_.fillRect(dst, Qt::white);
    else if (!pic.isNull() && sw > 0 && sh > 0)
        painter_.drawImage(dst, pic, QRect(sx, sy, sw, sh));
    Changed();
}

void PictureBox::BlitPixels(const QImage& src, int x, int y, int32_t rop) { BlitPixels(src, src.rect(), x, y, rop); }

// Unlike PaintPicture, x and y are pixels here, not scale units.
void PictureBox::BlitPixels(const QImage& src, const QRect& from, int x, int y, int32_t rop) {
    bool needsSource = true;
    const QPainter::CompositionMode m = RopMode(rop, needsSource);
    if (!Painter().isActive()) return;
    penValid_ = false;
    painter_.setCompositionMode(m);
    if (needsSource)
        painter_.drawImage(QPoint(x, y), src, from);
    else
        painter_.fillRect(QRect(QPoint(x, y), from.size()), Qt::white);
    Changed();
}

void PictureBox::BlitNoSource(const QRect& r, int32_t rop) {
    bool needsSource = true;
    const QPainter::CompositionMode m = RopMode(rop, needsSource);
    // Only the three destination-only ops act; any other rop does nothing here.
    if (needsSource || !Painter().isActive()) return;
    penValid_ = false;
    painter_.setCompositionMode(m);
    painter_.fillRect(r, Qt::white);
    Changed();
}

void PictureBox::SetPicture(const QImage& pic) {
    // Setting Picture redraws the background and the picture through Cls, but keeps the pen
    // position.
    picture_ = pic;
    const double x = CurrentX, y = CurrentY;
    Cls();
    CurrentX = x;
    CurrentY = y;
}

// Makes the current drawing the Picture, so a later Cls brings it back.
void PictureBox::KeepImageAsPicture() { picture_ = Image(); }

void PictureBox::Refresh() {
    // The painter is ended, then the widget is repainted at once instead of on a later event-loop
    // pass.
    EndPainting();
    repaint();
}

// --- font -----------------------------------------------------------------------

void PictureBox::UpdateFont() {
    // MakeFont receives the current styles, so a change of name or size keeps bold, italic and
    // underline. The width cache is emptied, since any width may now differ.
    const bool b = drawFont_.bold(), i = drawFont_.italic(), u = drawFont_.underline();
    drawFont_ = MakeFont(fontName_, fontSize_, b, i, u);
    advances_.clear();
}

int PictureBox::Advance(const QFontMetrics& fm, const QString& line) const {
    // Keyed by the styles that change the width, beside the font's name and size.
    const int styles = (drawFont_.bold() ? 1 : 0) + (drawFont_.italic() ? 2 : 0) + (drawFont_.underline() ? 4 : 0);
    // The key is a digit from 0 to 7 for the style bits, followed by the text: "ab" in bold
    // becomes "1ab".
    const QString key = QChar(char16_t(u'0' + styles)) + line;
    if (auto it = advances_.constFind(key); it != advances_.constEnd()) return *it;
    // The whole cache is cleared at 512 entries, which bounds its size.
    if (advances_.size() >= 512) advances_.clear();
    const int w = fm.horizontalAdvance(line);
    advances_.insert(key, w);
    return w;
}

void PictureBox::SetFontName(const std::string& name) {
    fontName_ = name;
    UpdateFont();
}
void PictureBox::SetFontSize(double points) {
    // A size of zero or less is ignored, but the font is rebuilt all the same.
    if (points > 0) fontSize_ = points;
    UpdateFont();
}
// The style setters change drawFont_ in place. The width cache needs no clearing, because its keys
// include the styles.
void PictureBox::SetFontBold(bool b) { drawFont_.setBold(b); }
void PictureBox::SetFontItalic(bool b) { drawFont_.setItalic(b); }
void PictureBox::SetFontUnderline(bool b) { drawFont_.setUnderline(b); }

// --- border and pointer ---------------------------------------------------------

void PictureBox::SetBorderStyle(int style) {
    borderStyle_ = style;
    // Only style 1 gets a border, 2 pixels on each side. The margins shrink contentsRect, where
    // paintEvent places the image.
    const int m = style == 1 ? BorderPixels : 0;
    setContentsMargins(m, m, m, m);
    Changed();
}

void PictureBox::UpdateCursor() {
    // vbCustom uses the icon from SetMouseIcon. vbDefault drops the widget's own cursor, so the
    // parent's cursor shows.
    if (mousePointer_ == vbCustom)
        setCursor(mouseIcon_);
    else if (mousePointer_ == vbDefault)
        unsetCursor();
    else
        setCursor(VbCursor(mousePointer_));
}

void PictureBox::SetMousePointer(int pointer) {
    mousePointer_ = pointer;
    UpdateCursor();
}

void PictureBox::SetMouseIcon(const QCursor& icon) {
    mouseIcon_ = icon;
    UpdateCursor();
}

// --- events ----------------------------------------------------------------------

void PictureBox::paintEvent(QPaintEvent*) {
    // Cleared first, so a Changed after this paint schedules another one.
    updatePending_ = false;
    // A painter that fails still leaves the picture shown as it stands; its
    // fault goes on to the application's trap once the paint is done.
    std::exception_ptr fault;
    // With AutoRedraw off, the handler redraws on every paint. inPaint_ stops a repaint inside the
    // handler from calling it again, and stops its drawing from scheduling more paints.
    if (!autoRedraw_ && OnPaint && !inPaint_) {
        ScopedFlag painting(inPaint_);
        try {
            OnPaint();
        } catch (const std::exception&) {
            fault = std::current_exception();
        }
    }
    // Applies any resize and ends the painter, so the widget painter reads the image as it now
    // stands.
    PixelsReady();
    EndPainting();
    QPainter wp(this);
    const QRect cr = contentsRect();
    // The image sits at the contents origin, inside the border.
    if (!image_.isNull()) wp.drawImage(cr.topLeft(), image_);
    if (borderStyle_ == 1) {
        // Two sunken bevels, as the old fixed single border looked.
        auto bevel = [&](const QRect& r, QPalette::ColorRole topLeft, QPalette::ColorRole bottomRight) {
            wp.setPen(palette().color(topLeft));
            wp.drawLine(r.topLeft(), r.topRight());
            wp.drawLine(r.topLeft(), r.bottomLeft());
            wp.setPen(palette().color(bottomRight));
            wp.drawLine(r.bottomLeft(), r.bottomRight());
            wp.drawLine(r.topRight(), r.bottomRight());
        };
        // Every pixel outside the image is the border's: one left unpainted
        // would keep whatever the screen held there before.
        const QRect outer = rect();
        bevel(outer, QPalette::Dark, QPalette::Light);
        // The outer ring is dark and light, the inner ring shadow and midlight; together they
        // cover the 2-pixel border.
        bevel(outer.adjusted(1, 1, -1, -1), QPalette::Shadow, QPalette::Midlight);
    }
    if (fault) {
        // The widget painter is ended before the exception leaves paintEvent.
        wp.end();
        std::rethrow_exception(fault);
    }
}

void PictureBox::resizeEvent(QResizeEvent*) {
    // The new image is made on first use: a window laid out several times, or
    // cleared at once, then allocates and copies once or not at all.
    if (!image_.isNull()) {
        // Only shrinking lowers the limits. Shrink to 100 and grow back to 300, and keepW_ stays
        // 100, so ImageStale remakes the image at next use and ResizeImage copies 100 columns.
        keepW_ = std::min(keepW_, ClientWidth());
        keepH_ = std::min(keepH_, ClientHeight());
    }
    if (OnResize) OnResize();
}

void PictureBox::changeEvent(QEvent* e) {
    // Keeps inset_ equal to the margins whenever they change.
    if (e->type() == QEvent::ContentsRectChange) inset_ = contentsMargins();
    QWidget::changeEvent(e);
}

QPointF PictureBox::ClientPos(const QPointF& p) const {
    // The position is taken relative to the contents origin and then turned into scale units, so
    // with a positive scale a press on the left border gives a value below ScaleLeft.
    const QPointF c = p - QPointF(contentsRect().topLeft());
    return QPointF(PixelToX(c.x()), PixelToY(c.y()));
}

namespace {
// Timestamp of the last mouse event seen by any PictureBox; all instances share it.
uint64_t g_mouseEventTime = 0;
}

uint64_t PictureBox::MouseEventTime() { return g_mouseEventTime; }

void PictureBox::mousePressEvent(QMouseEvent* e) {
    g_mouseEventTime = e->timestamp();
    // Without a handler the event goes to QWidget, which ignores it, so the parent gets it.
    if (!OnMouseDown) return QWidget::mousePressEvent(e);
    const QPointF p = ClientPos(e->position());
    OnMouseDown(VbButtonOf(e->button()), VbShiftState(e->modifiers()), static_cast<float>(p.x()),
                static_cast<float>(p.y()));
}

void PictureBox::mouseMoveEvent(QMouseEvent* e) {
    g_mouseEventTime = e->timestamp();
    if (!OnMouseMove) return QWidget::mouseMoveEvent(e);
    const QPointF p = ClientPos(e->position());
    // Move reports every held button, while press and release report only the one that changed.
    OnMouseMove(VbButtonsOf(e->buttons()), VbShiftState(e->modifiers()), static_cast<float>(p.x()),
                static_cast<float>(p.y()));
}

void PictureBox::mouseReleaseEvent(QMouseEvent* e) {
    g_mouseEventTime = e->timestamp();
    if (!OnMouseUp && !OnClick) return QWidget::mouseReleaseEvent(e);
    const QPointF p = ClientPos(e->position());
    if (OnMouseUp)
        OnMouseUp(VbButtonOf(e->button()), VbShiftState(e->modifiers()), static_cast<float>(p.x()),
                  static_cast<float>(p.y()));
    // Click fires only for a left release inside the box, after MouseUp, so dragging out before
    // releasing gives no Click.
    if (OnClick && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        OnClick();
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent* e) {
    // Without a DblClick handler the second press is an ordinary press, so a
    // quick second click is never lost.
    if (OnDblClick && e->button() == Qt::LeftButton)
        OnDblClick();
    else
        mousePressEvent(e);
}

void PictureBox::keyPressEvent(QKeyEvent* e) {
    if (!OnKeyDown && !OnKeyPress) return QWidget::keyPressEvent(e);
    if (OnKeyDown) {
        int kc = VbKeyCodeOf(*e);
        OnKeyDown(kc, VbShiftState(e->modifiers()));
        // A key with no KeyCode stops after KeyDown, so no KeyPress follows for it. This applies
        // only when a KeyDown handler is set.
        if (kc == 0) return;
    }
    if (OnKeyPress) {
        int a = VbKeyAsciiOf(*e);
        // KeyPress fires only for characters that have a KeyAscii.
        if (a != 0) OnKeyPress(a);
    }
}

void PictureBox::keyReleaseEvent(QKeyEvent* e) {
    if (!OnKeyUp) return QWidget::keyReleaseEvent(e);
    int kc = VbKeyCodeOf(*e);
    // KeyUp fires even when the KeyCode is 0.
    OnKeyUp(kc, VbShiftState(e->modifiers()));
}

void BitBlt(PictureBox& dst, int x, int y, int w, int h, PictureBox& src, int sx, int sy,
            int32_t rop) {
    // A size of zero or less does nothing. All positions here are pixels.
    if (w <= 0 || h <= 0) return;
    // The destination-only ops never read src.
    if (rop == vbDstInvert || rop == vbBlacknessRop || rop == vbWhitenessRop) {
        dst.BlitNoSource(QRect(x, y, w, h), rop);
        return;
    }
    const QRect from(sx, sy, w, h);
    // From another picture, and from inside it, the pixels are drawn straight
    // from its image; a copy would cost a picture's worth of fresh memory.
    if (&src != &dst && src.Image().rect().contains(from)) {
        dst.BlitPixels(src.Image(), from, x, y, rop);
        return;
    }
    const QImage part = src.Image().copy(from);
    dst.BlitPixels(part, x, y, rop);
}

} // namespace zv
