/*
 * Draws the editor window's floating controls and its small pictures with QPainter. VbShape fills
 * its whole rectangle with its border colour. VbLine keeps its two end points in container pixels,
 * sizes itself to their bounding box and draws the line in its own coordinates. Each picture is
 * painted on a new ARGB32 image that is either transparent or filled with a solid colour. The
 * cross-hair pointers share one cross and take their sign from a callback, and ToolFaceLook
 * derives the pressed and highlighted looks from a finished face.
 */
#include "view/ViewControls.h"
#include "platform/qt/WinColor.h"
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace zv {

namespace {
// std::nearbyint follows the default round-to-nearest mode, so halves go to the even neighbour:
// 2.5 gives 2 and 3.5 gives 4.
int Round(double v) { return static_cast<int>(std::nearbyint(v)); }
} // namespace

// ---- VbShape -------------------------------------------------------------------------

VbShape::VbShape(QWidget* parent) : QWidget(parent) {
    // Clicks and moves pass through to the widget beneath the shape.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt skips erasing the background before painting, because paintEvent fills every pixel of
    // rect() itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VbShape::SetBorderColor(int32_t c) {
    borderColor_ = c;
    update();
}

// Only one coordinate changes and the other is kept, so SetLeft(10.5) moves the shape to x = 10
// and leaves its y as it was.
void VbShape::SetLeft(double v) { move(Round(v), y()); }
void VbShape::SetTop(double v) { move(x(), Round(v)); }

void VbShape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), WinColorToQColor(borderColor_));
}

// ---- VbLine --------------------------------------------------------------------------

VbLine::VbLine(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The widget's area is not filled before painting, so only the pixels of the line cover what
    // lies beneath.
    setAttribute(Qt::WA_NoSystemBackground);
}

void VbLine::SetBorderColor(int32_t c) {
    borderColor_ = c;
    update();
}

void VbLine::SetPoints(double x1, double y1, double x2, double y2) {
    x1_ = x1;
    y1_ = y1;
    x2_ = x2;
    y2_ = y2;
    // Taking min and max lets the points come in any order. For (10.4, 20) to (3.6, 5): l = 4, t =
    // 5, r = 10, b = 20, which gives geometry (4, 5, 7, 16). The +1 keeps both end pixels inside,
    // and a horizontal line gets a height of 1.
    const int l = Round(std::min(x1, x2)), t = Round(std::min(y1, y2));
    const int r = Round(std::max(x1, x2)), b = Round(std::max(y1, y2));
    setGeometry(l, t, std::max(1, r - l + 1), std::max(1, b - t + 1));
    update();
}

void VbLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(WinColorToQColor(borderColor_));
    // The stored points are in container pixels, so subtracting the widget's position set in
    // SetPoints turns them into local ones.
    const QPoint o = pos();
    p.drawLine(Round(x1_) - o.x(), Round(y1_) - o.y(), Round(x2_) - o.x(), Round(y2_) - o.y());
}

// ---- pictures ------------------------------------------------------------------------

namespace EditorImages {

namespace {

QImage Blank(int w, int h, QColor fill = Qt::transparent) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(fill);
    return img;
}

// A 32 x 32 pointer: a thin cross-hair with a small sign beside it, hot spot in
// the centre of the cross.
QCursor CrossWithSign(const std::function<void(QPainter&)>& sign) {
    // The cross spans 1 to 15 on each axis around (8, 8), which is also the hot spot, and it fills
    // only the upper-left quarter.
    QImage img = Blank(32, 32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    // A 3-pixel white stroke goes under a 1-pixel black one so the cross stays visible on both
    // dark and light waves. Antialiasing is off so the lines stay one pixel sharp.
    QPen outline(Qt::white, 3);
    p.setPen(outline);
    p.drawLine(8, 1, 8, 15);
    p.drawLine(1, 8, 15, 8);
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(8, 1, 8, 15);
    p.drawLine(1, 8, 15, 8);
    p.setRenderHint(QPainter::Antialiasing, true);
    sign(p);
    p.end();
    return QCursor(QPixmap::fromImage(img), 8, 8);
}

// The lens is centred at (21, 21) with radius 6 in the lower-right quarter, its handle runs to the
// corner, and the mark is centred in the lens's 12 x 12 box.
void Magnifier(QPainter& p, const char* mark) {
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(21, 21), 6, 6);
    p.drawLine(QPointF(25.5, 25.5), QPointF(30, 30));
    QFont f;
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(15, 15, 12, 12), Qt::AlignCenter, mark);
}

void Bracket(QPainter& p, bool start) {
    p.setPen(QPen(Qt::black, 2));
    // A start bracket stands at x = 20 with serifs reaching right to 25, like "["; an end bracket
    // stands at x = 26 with serifs reaching left to 21.
    const double x = start ? 20 : 26;
    const double d = start ? 5 : -5;
    p.drawLine(QPointF(x, 16), QPointF(x, 30));
    p.drawLine(QPointF(x, 16), QPointF(x + d, 16));
    p.drawLine(QPointF(x, 30), QPointF(x + d, 30));
}

} // namespace

QCursor PointerIcon(Pointer which) {
    switch (which) {
    case Pointer::ZoomStart: return CrossWithSign([](QPainter& p) { Magnifier(p, "["); });
    case Pointer::ZoomEnd: return CrossWithSign([](QPainter& p) { Magnifier(p, "]"); });
    case Pointer::ZoomIn: return CrossWithSign([](QPainter& p) { Magnifier(p, "±"); });
    case Pointer::Pan: {
        QImage img = Blank(32, 32);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(Qt::white);
        // A four-way arrow.
        QPainterPath path;
        path.moveTo(16, 2); path.lineTo(21, 8); path.lineTo(18, 8); path.lineTo(18, 14);
        path.lineTo(24, 14); path.lineTo(24, 11); path.lineTo(30, 16); path.lineTo(24, 21);
        path.lineTo(24, 18); path.lineTo(18, 18); path.lineTo(18, 24); path.lineTo(21, 24);
        path.lineTo(16, 30); path.lineTo(11, 24); path.lineTo(14, 24); path.lineTo(14, 18);
        path.lineTo(8, 18); path.lineTo(8, 21); path.lineTo(2, 16); path.lineTo(8, 11);
        path.lineTo(8, 14); path.lineTo(14, 14); path.lineTo(14, 8); path.lineTo(11, 8);
        path.closeSubpath();
        p.drawPath(path);
        p.end();
        // The hot spot is the centre of the four-way arrow, whose tips lie at 2 and 30 on each
        // axis.
        return QCursor(QPixmap::fromImage(img), 16, 16);
    }
    case Pointer::SelStart: return CrossWithSign([](QPainter& p) { Bracket(p, true); });
    case Pointer::SelEnd: return CrossWithSign([](QPainter& p) { Bracket(p, false); });
    case Pointer::Draw: {
        QImage img = Blank(32, 32);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(Qt::black, 1.5));
        p.setBrush(QColor(255, 220, 120));
        // A pencil whose tip is the hot spot.
        QPolygonF pencil{{1, 31}, {4, 24}, {24, 4}, {28, 8}, {8, 28}};
        p.drawPolygon(pencil);
        p.setBrush(Qt::black);
        p.drawPolygon(QPolygonF{{1, 31}, {2.5, 27.5}, {4.5, 29.5}});
        p.end();
        // The hot spot (1, 31) is the pencil's black tip in the lower-left corner.
        return QCursor(QPixmap::fromImage(img), 1, 31);
    }
    }
    // Reached only for a value outside the seven enumerators, because every listed case returns.
    return QCursor(Qt::CrossCursor);
}

QCursor ScrollDragIcon() { return QCursor(Qt::OpenHandCursor); }

QImage FlagImage() {
    QImage img = Blank(10, 10, QColor(192, 192, 192));
    QPainter p(&img);
    p.setPen(Qt::black);
    // The pole stands at x = 1, and the red cloth covers x 2 to 8 and y 1 to 5 with a darker
    // outline drawn over it.
    p.drawLine(1, 0, 1, 9);
    p.fillRect(2, 1, 7, 5, QColor(220, 0, 0));
    p.setPen(QColor(120, 0, 0));
    p.drawRect(2, 1, 6, 4);
    return img;
}

QImage BookmarkSquareImage() {
    QImage img = Blank(10, 10, QColor(255, 255, 200));
    QPainter p(&img);
    p.setPen(Qt::black);
    p.drawRect(0, 0, 9, 9);
    p.fillRect(3, 2, 4, 6, QColor(0, 90, 200));
    p.setPen(QColor(255, 255, 200));
    p.drawLine(4, 7, 5, 6);
    return img;
}

QImage ArrowImage(int index) {
    QImage img = Blank(22, 13, QColor(212, 208, 200));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Upper half: a double arrow pointing to the end (0) or the start (1).
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    for (int k = 0; k < 2; ++k) {
        // Index 0 gives tips at x 14 and 20 with bases 4 pixels to their left, two right-pointing
        // heads. Index 1 gives tips at 7 and 1 with bases to their right.
        const int tip = index == 0 ? 14 + 6 * k : 7 - 6 * k + 0;
        const int base = index == 0 ? tip - 4 : tip + 4;
        p.drawPolygon(QPolygon{{tip, 3}, {base, 0}, {base, 6}});
    }
    // Lower half: lines growing towards the inner end, so a click near the
    // outer end moves by the least.
    p.setPen(QColor(60, 60, 60));
    for (int x = 1; x < 21; x += 2) {
        // For index 0, x = 1 gives d = 20 and a length of clamp(6, 1, 5) = 5, while x = 19 gives d
        // = 2 and a length of 1. Index 1 mirrors this, so x = 1 gets 1 and x = 19 gets 5. Each
        // line rises from y = 12.
        const int d = index == 0 ? 21 - x : x;   // distance from the outer end
        const int len = std::clamp(d / 4 + 1, 1, 5);
        p.drawLine(x, 12, x, 12 - len);
    }
    return img;
}

QImage ToolFace(Tool t) {
    QImage img = Blank(24, 20, QColor(212, 208, 200));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor ink(20, 20, 20);
    p.setPen(QPen(ink, 1.5));
    p.setBrush(ink);
    // Each call sets its own font and pen over the ink pen set above and centres the text on the
    // whole 24 x 20 face.
    auto text = [&](const QString& s, QColor c = QColor(20, 20, 20)) {
        QFont f;
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.setPen(c);
        p.drawText(QRectF(0, 0, 24, 20), Qt::AlignCenter, s);
    };
    // There is no default case: a value outside the enumerators leaves only the grey background.
    switch (t) {
    case Tool::Play: p.setBrush(QColor(0, 140, 0)); p.drawPolygon(QPolygonF{{8, 4}, {18, 10}, {8, 16}}); break;
    case Tool::ReversePlay: p.setBrush(QColor(0, 90, 200)); p.drawPolygon(QPolygonF{{16, 4}, {6, 10}, {16, 16}}); break;
    case Tool::UTurn:
        p.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree, so 0 to 180 * 16 is the upper half of the ellipse,
        // the bend of the U.
        p.drawArc(QRectF(6, 4, 12, 10), 0, 180 * 16);
        p.drawLine(QPointF(6, 9), QPointF(6, 16));
        p.setBrush(ink);
        p.drawPolygon(QPolygonF{{15, 9}, {21, 9}, {18, 14}});
        break;
    case Tool::Stop: p.fillRect(QRectF(7, 5, 10, 10), ink); break;
    case Tool::View:
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(10, 9), 5, 5);
        p.drawLine(QPointF(14, 13), QPointF(19, 18));
        break;
    case Tool::Select:
        p.fillRect(QRectF(6, 4, 12, 12), QColor(120, 160, 220));
        p.setPen(QPen(ink, 1));
        p.drawLine(6, 3, 6, 17);
        p.drawLine(18, 3, 18, 17);
        break;
    case Tool::AddBookmark: text("+B"); break;
    case Tool::EnterValue: text("123"); break;
    case Tool::Clear: p.drawLine(QPointF(7, 5), QPointF(17, 15)); p.drawLine(QPointF(17, 5), QPointF(7, 15)); break;
    case Tool::Edit: text("Ed"); break;
    case Tool::Colour:
        p.fillRect(QRectF(4, 5, 5, 10), QColor(220, 0, 0));
        p.fillRect(QRectF(9, 5, 6, 10), QColor(0, 170, 0));
        p.fillRect(QRectF(15, 5, 5, 10), QColor(0, 0, 220));
        break;
    case Tool::Height:
        p.drawLine(QPointF(12, 3), QPointF(12, 17));
        p.drawPolygon(QPolygonF{{12, 2}, {9, 6}, {15, 6}});
        p.drawPolygon(QPolygonF{{12, 18}, {9, 14}, {15, 14}});
        break;
    case Tool::Active: text("A", QColor(200, 0, 0)); break;
    case Tool::Delete: text("Del", QColor(200, 0, 0)); break;
    }
    return img;
}

QImage ChannelButtonImage(const char* key) {
    // "Dn" anywhere in the key selects the pressed colours. The label comes from the first seven
    // characters: "SelBoth" gives LR, "SelLeft" gives L, and any other key, such as "SelRightUp",
    // gives R.
    const bool down = std::strstr(key, "Dn") != nullptr;
    QImage img = Blank(22, 18, down ? QColor(170, 190, 225) : QColor(225, 222, 215));
    QPainter p(&img);
    p.setPen(down ? QColor(40, 40, 90) : QColor(150, 150, 150));
    p.drawRect(0, 0, 21, 17);
    QFont f;
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::black);
    const char* label = std::strncmp(key, "SelBoth", 7) == 0 ? "LR" : std::strncmp(key, "SelLeft", 7) == 0 ? "L" : "R";
    p.drawText(QRectF(0, 0, 22, 18), Qt::AlignCenter, label);
    return img;
}

QImage ZoomStartMark() {
    QImage img = Blank(24, 29);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Each stroke is drawn as white 3 pixels and then black 1 pixel, the same outlining as the
    // cross pointers. The stub from x 4 to 10 at y = 14 meets the bracket's upright at its middle.
    for (const auto& [pen, width] : {std::pair{QColor(Qt::white), 3}, std::pair{QColor(Qt::black), 1}}) {
        p.setPen(QPen(pen, width));
        p.drawLine(10, 1, 10, 27);
        p.drawLine(10, 1, 16, 1);
        p.drawLine(10, 27, 16, 27);
        p.drawLine(4, 14, 10, 14);
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(17, 9), 4, 4);
    p.drawLine(QPointF(20, 12), QPointF(23, 15));
    return img;
}

QImage ToolFaceLook(const QImage& face, Look look) {
    // The conversion yields a separate image, so the caller's face is left unchanged even for
    // Look::Normal.
    QImage img = face.convertToFormat(QImage::Format_ARGB32);
    if (look == Look::Normal) return img;
    QPainter p(&img);
    if (look == Look::Pressed) {
        // Washed out towards the button colour.
        p.fillRect(img.rect(), QColor(212, 208, 200, 150));
        p.setPen(QColor(128, 128, 128));
        p.drawLine(0, 0, img.width() - 1, 0);
        p.drawLine(0, 0, 0, img.height() - 1);
    } else {
        // Every look other than Normal and Pressed gets this frame: dark blue at the border with a
        // white frame one pixel inside it.
        p.setPen(QColor(0, 0, 128));
        p.drawRect(0, 0, img.width() - 1, img.height() - 1);
        p.setPen(QColor(255, 255, 255));
        p.drawRect(1, 1, img.width() - 3, img.height() - 3);
    }
    return img;
}

} // namespace EditorImages

} // namespace zv
