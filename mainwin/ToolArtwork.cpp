/*
 * Paints the main window's toolbar pictures as opaque QImages at whatever size a button asks for.
 * Art owns an image and a painter scaled so that every drawing is written on one fixed design
 * grid; its helpers set pen and brush and then draw primitives, badges and small objects. Two
 * name-to-lambda maps, Pictures and Switches, are built once on first use. Drawn paints the shared
 * face, runs the lambda for the name if one exists and ends the painter before handing the image
 * back. The other public functions paint the fold strip, tempo scale, tempo pointer and pause
 * picture directly, in plain pixel units.
 */
#include "mainwin/ToolArtwork.h"
#include "mainwin/PlayControls.h"
#include "platform/VbNum.h"
#include "platform/qt/FontMap.h"
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <functional>
#include <map>

namespace zv::ToolArtwork {

namespace {

// Every button is drawn on a 32 x 24 design grid and scaled to its size, so
// both sizes show the same picture.
constexpr double GridW = 32, GridH = 24;

namespace ink {
// Named colors shared by all pictures so that related buttons agree. They are namespace-scope
// constants, so they exist before any picture lambda runs and the lambdas use them by name without
// capturing anything.
const QColor Dark(34, 38, 46), Grey(110, 116, 126), Light(250, 250, 252), Blue(28, 92, 200), Sky(150, 190, 240),
    Green(22, 150, 48), DarkGreen(10, 110, 30), Red(212, 34, 34), DarkRed(150, 20, 20), Orange(232, 128, 20),
    Yellow(246, 206, 62), Brown(150, 104, 40), Purple(136, 60, 184), Teal(0, 136, 150), Wave(26, 104, 196),
    Band(170, 204, 246), Paper(255, 255, 255);
}

// One picture being painted. Img is declared before P, so Img is already constructed when the
// constructor binds P to it; swapping the two member lines would hand the painter an unbuilt
// image. Call Done once, after all drawing.
class Art {
public:
    // Format_RGB32 has no alpha channel, and a new QImage's pixels are not cleared, so the picture
    // relies on Face covering the whole grid; Drawn always calls Face first.
    Art(int w, int h) : Img(w, h, QImage::Format_RGB32), P(&Img) {
        P.setRenderHint(QPainter::Antialiasing, true);
        P.setRenderHint(QPainter::TextAntialiasing, true);
        // Grid units map to pixels by separate x and y factors: 32 x 24 draws one to one, 48 x 36
        // scales both axes by 1.5, and 40 x 24 stretches only the width. Pen widths and font sizes
        // scale with it.
        P.scale(w / GridW, h / GridH);
    }
    // Ending the painter before returning flushes every stroke into Img; after this the Art must
    // not draw again.
    QImage Done() {
        P.end();
        return Img;
    }

    // The face every button shares: a light gradient with a thin bevel.
    void Face() {
        // The gradient runs from the top to the bottom of the grid in logical units, so it spans
        // the whole image at any size.
        QLinearGradient g(0, 0, 0, GridH);
        g.setColorAt(0, QColor(238, 240, 244));
        g.setColorAt(1, QColor(204, 210, 220));
        P.fillRect(QRectF(0, 0, GridW, GridH), g);
        // The half-unit offsets put each 1-unit bevel line on the centre of a grid cell, so at
        // one-to-one scale it covers exactly one pixel row or column instead of being smeared over
        // two by antialiasing. The top and left edges are light and the bottom and right edges
        // dark.
        P.setPen(QPen(QColor(255, 255, 255), 1.0));
        P.drawLine(QPointF(0.5, 0.5), QPointF(GridW - 0.5, 0.5));
        P.drawLine(QPointF(0.5, 0.5), QPointF(0.5, GridH - 0.5));
        P.setPen(QPen(QColor(168, 174, 186), 1.0));
        P.drawLine(QPointF(0.5, GridH - 0.5), QPointF(GridW - 0.5, GridH - 0.5));
        P.drawLine(QPointF(GridW - 0.5, 0.5), QPointF(GridW - 0.5, GridH - 0.5));
    }

    // Every outline helper calls this first, so a width or style left behind by the previous
    // helper never leaks into the next shape. Widths are in grid units, and round caps and joins
    // keep short strokes soft at small sizes.
    void Pen(const QColor& c, double w = 1.4) {
        QPen pen(c, w);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        P.setPen(pen);
    }
    // NoPen and NoFill only change painter state; they matter to callers that then use P directly,
    // such as Band and the pictures that call drawPolyline.
    void NoPen() { P.setPen(Qt::NoPen); }
    void Fill(const QColor& c) { P.setBrush(c); }
    void NoFill() { P.setBrush(Qt::NoBrush); }

    // Only the pen changes; the brush stays as the last helper left it, which lines ignore.
    void Line(double x1, double y1, double x2, double y2, const QColor& c, double w = 1.4) {
        Pen(c, w);
        P.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    }
    // The initializer list lets callers write the vertices inline in braces; the polygon is closed
    // and filled with the current fill.
    void Poly(std::initializer_list<QPointF> pts, const QColor& fill, const QColor& edge, double w = 1.0) {
        Pen(edge, w);
        Fill(fill);
        P.drawPolygon(QPolygonF(pts));
    }
    // The edge is centred on the rectangle's border, so half the pen width lies outside x, y, w,
    // h.
    void Box(double x, double y, double w, double h, const QColor& fill, const QColor& edge, double pw = 1.0) {
        Pen(edge, pw);
        Fill(fill);
        P.drawRect(QRectF(x, y, w, h));
    }
    // r is used for both corner radii and is measured in grid units, so corners scale with the
    // image like everything else.
    void Round(double x, double y, double w, double h, double r, const QColor& fill, const QColor& edge, double pw = 1.0) {
        Pen(edge, pw);
        Fill(fill);
        P.drawRoundedRect(QRectF(x, y, w, h), r, r);
    }
    // The disc is placed by its centre, unlike Box and Round, which take a top-left corner.
    void Disc(double cx, double cy, double r, const QColor& fill, const QColor& edge, double pw = 1.0) {
        Pen(edge, pw);
        Fill(fill);
        P.drawEllipse(QPointF(cx, cy), r, r);
    }
    // px is a size in grid units: the painter's scale turns it into the right pixel size. Rounding
    // first means 9.5 becomes 10. setPixelSize replaces the size given to MakeFont. Strings longer
    // than two characters are narrowed to 88 percent, so "1:1" and "100" fit while "12" and "Hz"
    // keep their normal width.
    void Text(const QString& s, const QRectF& r, const QColor& c, double px, bool bold = true,
              int align = Qt::AlignCenter) {
        QFont f = MakeFont("Arial", 8, bold);
        f.setPixelSize(static_cast<int>(std::lround(px)));
        f.setStretch(s.size() > 2 ? 88 : 100);
        P.setFont(f);
        // Passing only a colour gives a 1-unit solid pen, which is all text drawing needs.
        P.setPen(c);
        P.drawText(r, align, s);
    }

    // y = cy + amp(x) * sin: a waveform between x0 and x1.
    void Wave(double x0, double x1, double cy, const std::function<double(double)>& amp, double cycles,
              const QColor& c, double w = 1.3) {
        // The curve is 61 straight segments: i runs from 0 to 60 inclusive, so both ends x0 and x1
        // are sampled exactly.
        QPainterPath path;
        const int steps = 60;
        for (int i = 0; i <= steps; ++i) {
            const double t = double(i) / steps, x = x0 + t * (x1 - x0);
            // amp receives t in 0 to 1, not x, so an envelope reads the same at any span.
            // Subtracting makes a positive amplitude rise on screen. With x0 2, x1 30 and cycles
            // 2, sample i 8 has t about 0.133 and x about 5.7, and sin(t times 4 pi) is about
            // 0.99, so the point sits near the top of the first peak.
            const double y = cy - amp(t) * std::sin(t * cycles * 2 * M_PI);
            if (i == 0) path.moveTo(x, y);
            else path.lineTo(x, y);
        }
        // NoFill keeps drawPath from filling the open curve into a closed shape with a leftover
        // brush.
        Pen(c, w);
        NoFill();
        P.drawPath(path);
    }
    void SpeechWave(double x0, double x1, double cy, double amp, const QColor& c, double w = 1.3) {
        // The envelope 0.55 plus 0.45 times a slow sine ranges from 0.1 to 1.0 times amp across
        // the span, so peaks rise and fall unevenly. The cycle count is the span divided by 4.2,
        // which keeps each period about 4.2 grid units long: a span of 28 gives about 6.7 cycles.
        Wave(x0, x1, cy, [amp](double t) { return amp * (0.55 + 0.45 * std::sin(t * 7.3 + 0.6)) ; }, (x1 - x0) / 4.2, c, w);
    }
    // Deterministic noise.
    void Noise(double x0, double x1, double cy, double amp, const QColor& c, double w = 1.0) {
        // The seed is reset on every call, so the same arguments always draw the same trace and
        // the button looks identical at every size and repaint. Each step is a linear congruential
        // update on unsigned 32-bit arithmetic, whose wrap-around is defined.
        uint32_t s = 12345;
        QPainterPath path;
        // Samples fall every 1.1 units. The tiny epsilon keeps a sample that lands exactly on x1
        // from being dropped by rounding in the repeated addition.
        for (double x = x0; x <= x1 + 1e-9; x += 1.1) {
            s = s * 1103515245u + 12345u;
            // Bits 16 to 30 give 0 to 32767, mapped to -1 to 1: a value of 0 gives -1, 32767 gives
            // +1, and the midpoint gives about 0.
            const double r = ((s >> 16) & 0x7fff) / 32767.0 * 2 - 1;
            const double y = cy + r * amp;
            // The exact comparison holds on the first pass only, because x starts equal to x0 and
            // only grows.
            if (x == x0) path.moveTo(x, y);
            else path.lineTo(x, y);
        }
        Pen(c, w);
        NoFill();
        P.drawPath(path);
    }
    // A level line marks a silent stretch between the two wave pieces around it.
    void Flat(double x0, double x1, double cy, const QColor& c) { Line(x0, cy, x1, cy, c, 1.3); }

    // A light selection band with dark edges.
    void Band(double x0, double x1, double y0 = 3, double y1 = 21) {
        // The fill has no outline; only the two vertical edges are drawn, in blue, and the top and
        // bottom stay open. The default y range 3 to 21 leaves a 3-unit margin inside the 24-unit
        // grid.
        NoPen();
        Fill(ink::Band);
        P.drawRect(QRectF(x0, y0, x1 - x0, y1 - y0));
        Line(x0, y0, x0, y1, ink::Blue, 1.2);
        Line(x1, y0, x1, y1, ink::Blue, 1.2);
    }

    void Triangle(double x, double y, double w, double h, bool right, const QColor& c) {
        // The edge is a darker shade of the fill, so one colour argument gives a two-tone
        // triangle.
        const QColor edge = c.darker(150);
        // right true points the tip to the right at half height; false mirrors the triangle
        // horizontally inside the same box.
        if (right) Poly({{x, y}, {x + w, y + h / 2}, {x, y + h}}, c, edge, 1.0);
        else Poly({{x + w, y}, {x, y + h / 2}, {x + w, y + h}}, c, edge, 1.0);
    }

    // A straight arrow with a filled head.
    void Arrow(double x1, double y1, double x2, double y2, const QColor& c, double w = 1.8, double head = 4.2) {
        // The shaft stops at the head's base, 0.8 of head short of the tip, so its round cap does
        // not poke through the point. For (2,12) to (17,12) with head 5, the angle is 0 and the
        // base is at x 13, and the head's corners are (17,12), (13,15) and (13,9).
        const double a = std::atan2(y2 - y1, x2 - x1);
        const double bx = x2 - head * 0.8 * std::cos(a), by = y2 - head * 0.8 * std::sin(a);
        Line(x1, y1, bx, by, c, w);
        const double s = head * 0.6;
        Poly({{x2, y2},
              {bx + s * std::cos(a + M_PI / 2), by + s * std::sin(a + M_PI / 2)},
              {bx + s * std::cos(a - M_PI / 2), by + s * std::sin(a - M_PI / 2)}},
             c, c, 0.6);
    }
    // Both arrows start at the midpoint and point outward, with a fixed head of 4, so the two
    // halves meet without a gap.
    void DoubleArrow(double x1, double y, double x2, const QColor& c, double w = 1.6) {
        const double mid = (x1 + x2) / 2;
        Arrow(mid, y, x1, y, c, w, 4);
        Arrow(mid, y, x2, y, c, w, 4);
    }
    // A circular arrow from angle a0 sweeping sweep degrees (counter-clockwise positive).
    void ArcArrow(double cx, double cy, double r, double a0, double sweep, const QColor& c, double w = 1.8) {
        // drawArc takes angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // Casting after multiplying keeps fractional degrees, so a0 of 20.5 becomes 328.
        Pen(c, w);
        NoFill();
        P.drawArc(QRectF(cx - r, cy - r, 2 * r, 2 * r), static_cast<int>(a0 * 16), static_cast<int>(sweep * 16));
        const double end = (a0 + sweep) * M_PI / 180;
        // The sine is subtracted because screen y grows downward while the arc's angles grow
        // counter-clockwise.
        const double ex = cx + r * std::cos(end), ey = cy - r * std::sin(end);
        // The head points along the arc's direction at its end.
        const double dir = sweep > 0 ? end + M_PI / 2 : end - M_PI / 2;
        // The tangent is also flipped in y for the screen. The tip lies 0.9 of h ahead of the
        // arc's end and the two base corners 0.65 of h either side of it. For Edit Undo, a0 -30
        // and sweep 230 end at 200 degrees, on the left just below the centre line.
        const double tx = std::cos(dir), ty = -std::sin(dir);
        const double h = 3.8;
        Poly({{ex + tx * h * 0.9, ey + ty * h * 0.9},
              {ex - ty * h * 0.65, ey + tx * h * 0.65},
              {ex + ty * h * 0.65, ey - tx * h * 0.65}},
             c, c, 0.6);
    }

    // Badges in the bottom-right corner.
    void BadgeDisc(const QColor& c, double cx = 25.5, double cy = 16.5, double r = 5.6) { Disc(cx, cy, r, c, c.darker(160), 0.9); }
    // The default centre (25.5, 16.5) and radius 5.6 put the badge at x 19.9 to 31.1 and y 10.9 to
    // 22.1, inside the grid's bottom-right corner.
    void PlusBadge(const QColor& c = ink::Green, double cx = 25.5, double cy = 16.5) {
        BadgeDisc(c, cx, cy);
        Line(cx - 3, cy, cx + 3, cy, Qt::white, 1.8);
        Line(cx, cy - 3, cx, cy + 3, Qt::white, 1.8);
    }
    // The arms reach 2.4 units along both diagonals, so they stay inside the badge's radius of
    // 5.6.
    void CrossBadge(double cx = 25.5, double cy = 16.5) {
        BadgeDisc(ink::Red, cx, cy);
        Line(cx - 2.4, cy - 2.4, cx + 2.4, cy + 2.4, Qt::white, 1.8);
        Line(cx + 2.4, cy - 2.4, cx - 2.4, cy + 2.4, Qt::white, 1.8);
    }
    void CheckBadge(double cx = 25.5, double cy = 16.5) {
        BadgeDisc(ink::Green, cx, cy);
        Pen(Qt::white, 1.8);
        NoFill();
        // A polyline stays open; NoFill keeps the tick from being filled into a triangle.
        P.drawPolyline(QPolygonF({{cx - 3, cy}, {cx - 0.8, cy + 2.4}, {cx + 3, cy - 2.6}}));
    }
    // Two diagonal strokes reach r from the centre in each direction, so the cross spans 2r on
    // each side.
    void Cross(double cx, double cy, double r, const QColor& c = ink::Red, double w = 2.2) {
        Line(cx - r, cy - r, cx + r, cy + r, c, w);
        Line(cx + r, cy - r, cx - r, cy + r, c, w);
    }
    // Ten vertices, 36 degrees apart, alternate between r and 0.45 r. The first is at minus 90
    // degrees, so a point faces straight up and the star has five points.
    void Star(double cx, double cy, double r) {
        QPolygonF pts;
        for (int i = 0; i < 10; ++i) {
            const double a = -M_PI / 2 + i * M_PI / 5, rr = i % 2 ? r * 0.45 : r;
            pts << QPointF(cx + rr * std::cos(a), cy + rr * std::sin(a));
        }
        Pen(ink::Orange.darker(130), 0.8);
        Fill(ink::Yellow);
        P.drawPolygon(pts);
    }
    // A small down-pointing mark: the button opens a menu.
    void MenuMark() { Poly({{26, 19.5}, {31, 19.5}, {28.5, 22.5}}, ink::Dark, ink::Dark, 0.5); }

    // ---- things -------------------------------------------------------------------
    void Page(double x, double y, double w, double h) {
        // The folded corner is 0.32 of the shorter side: Page(8,2,15,20) gives 4.8. The outline
        // cuts that corner off and the second polygon draws the fold over it.
        const double f = std::min(w, h) * 0.32;
        Poly({{x, y}, {x + w - f, y}, {x + w, y + f}, {x + w, y + h}, {x, y + h}}, ink::Paper, ink::Grey, 1.0);
        Poly({{x + w - f, y}, {x + w - f, y + f}, {x + w, y + f}}, QColor(220, 224, 232), ink::Grey, 0.8);
    }
    void TextLines(double x, double y, double w, int n, double pitch = 3.2) {
        // Each third line (i%3 equal to 2) is cut to 60 percent, so three lines end with a short
        // one, as in File Close.
        for (int i = 0; i < n; ++i) Line(x, y + i * pitch, x + w * (i % 3 == 2 ? 0.6 : 1.0), y + i * pitch, ink::Grey, 1.0);
    }
    void Folder(double x, double y, double w, double h, bool open) {
        // The tab rises 2 units over the left part of the back panel. With open true the front
        // panel is a slanted quad shifted 2.5 to the right and starting 5 down; otherwise it is a
        // plain box from y plus 4.
        Poly({{x, y + 2}, {x + w * 0.4, y + 2}, {x + w * 0.48, y}, {x + w, y}, {x + w, y + h}, {x, y + h}},
             QColor(214, 166, 40), ink::Brown, 1.0);
        if (open)
            Poly({{x + 2.5, y + 5}, {x + w + 2.5, y + 5}, {x + w, y + h}, {x, y + h}}, ink::Yellow, ink::Brown, 1.0);
        else
            Box(x, y + 4, w, h - 4, ink::Yellow, ink::Brown, 1.0);
    }
    void Floppy(double x, double y, double s) {
        // Every part is a fixed fraction of s, so the disk keeps its proportions at sizes 13, 17
        // and 19.
        Round(x, y, s, s, 1.2, ink::Blue, ink::Blue.darker(160), 1.0);
        Box(x + s * 0.25, y, s * 0.5, s * 0.32, QColor(200, 206, 214), QColor(120, 126, 136), 0.8);
        Box(x + s * 0.52, y + s * 0.05, s * 0.12, s * 0.2, ink::Blue.darker(140), ink::Blue.darker(140), 0.5);
        Box(x + s * 0.16, y + s * 0.52, s * 0.68, s * 0.44, ink::Paper, QColor(200, 206, 214), 0.6);
    }
    void Clipboard(double x, double y, double w, double h) {
        // The board starts 1.5 lower than y, so the clip drawn last, from y to y plus 3.6, stands
        // above its top edge and covers the join.
        Round(x, y + 1.5, w, h - 1.5, 1.2, QColor(186, 132, 60), ink::Brown, 1.0);
        Box(x + 2, y + 4, w - 4, h - 6, ink::Paper, QColor(200, 200, 200), 0.6);
        Round(x + w * 0.3, y, w * 0.4, 3.6, 1, QColor(170, 176, 186), ink::Dark, 0.8);
    }
    void Magnifier(double cx, double cy, double r) {
        // The handle is drawn first and runs from 0.7 r to 1.75 r along the down-right diagonal;
        // the lens disc drawn next covers its inner end.
        Line(cx + r * 0.7, cy + r * 0.7, cx + r * 1.75, cy + r * 1.75, ink::Dark, 3.0);
        Disc(cx, cy, r, QColor(226, 240, 255), ink::Dark, 1.6);
    }
    void Ribbon(double x, double y, double w, double h, const QColor& c = ink::Red) {
        // The bottom midpoint is raised by 0.55 of the width, cutting a notch into the ribbon's
        // tail.
        Poly({{x, y}, {x + w, y}, {x + w, y + h}, {x + w / 2, y + h - w * 0.55}, {x, y + h}}, c, c.darker(150), 0.9);
    }
    void Speaker(double x, double y, double s) {
        // A box on the left third joined to a wider flare reaching the full height s at 0.65 of s.
        Poly({{x, y + s * 0.35}, {x + s * 0.3, y + s * 0.35}, {x + s * 0.65, y}, {x + s * 0.65, y + s},
              {x + s * 0.3, y + s * 0.65}, {x, y + s * 0.65}},
             ink::Dark, ink::Dark, 0.8);
    }
    void Pencil(double x1, double y1, double x2, double y2) {
        // From the tip (x1, y1) to the end (x2, y2).
        const double a = std::atan2(y2 - y1, x2 - x1), nx = -std::sin(a) * 2.1, ny = std::cos(a) * 2.1;
        const double tx = x1 + std::cos(a) * 4, ty = y1 + std::sin(a) * 4;
        Poly({{tx + nx, ty + ny}, {x2 + nx, y2 + ny}, {x2 - nx, y2 - ny}, {tx - nx, ty - ny}}, ink::Yellow, ink::Brown, 0.9);
        Poly({{x1, y1}, {tx + nx, ty + ny}, {tx - nx, ty - ny}}, QColor(236, 200, 160), ink::Brown, 0.8);
        // A dark dot 0.8 units in from the tip marks the lead.
        Disc(x1 + std::cos(a) * 0.8, y1 + std::sin(a) * 0.8, 0.8, ink::Dark, ink::Dark, 0.5);
    }
    void Cursor(double x, double y, double s = 1.0) {
        // The pointer's tip is (x, y); s scales its 8 by 12.4 outline, so 0.85 gives a smaller
        // pointer over the Noise Choose band.
        Poly({{x, y}, {x, y + 11 * s}, {x + 2.8 * s, y + 8.4 * s}, {x + 4.8 * s, y + 12.4 * s}, {x + 6.4 * s, y + 11.6 * s},
              {x + 4.4 * s, y + 7.8 * s}, {x + 8 * s, y + 7.8 * s}},
             ink::Paper, ink::Dark, 1.0);
    }
    void Viewport(double x, double y, double w, double h) {
        // The pen is set directly, so it stays dashed afterwards; the helpers that follow reset it
        // through Pen, and the one raw drawLine in Move Up Down sets its own.
        QPen pen(ink::Dark, 1.1, Qt::DashLine);
        P.setPen(pen);
        NoFill();
        P.drawRect(QRectF(x, y, w, h));
    }
    void Cog(double cx, double cy, double r, const QColor& c) {
        QPolygonF pts;
        const int teeth = 8;
        // Thirty-two vertices, four per tooth: the first two of each four lie on r and the next
        // two on 0.76 r, which gives eight square teeth.
        for (int i = 0; i < teeth * 4; ++i) {
            const double a = i * M_PI * 2 / (teeth * 4);
            const double rr = (i % 4 < 2) ? r : r * 0.76;
            pts << QPointF(cx + rr * std::cos(a), cy + rr * std::sin(a));
        }
        Pen(c.darker(150), 0.9);
        Fill(c);
        P.drawPolygon(pts);
        // The hub is a disc of 0.32 r in the face colour, covering the polygon's centre.
        Disc(cx, cy, r * 0.32, QColor(238, 240, 244), c.darker(150), 0.9);
    }
    void Dial(double cx, double cy, double r, double needleDeg, const QColor& c) {
        Pen(ink::Dark, 1.2);
        Fill(ink::Paper);
        // The pie spans 0 to 180 degrees, which is the upper half of the circle, with its flat
        // side through cy.
        P.drawPie(QRectF(cx - r, cy - r, 2 * r, 2 * r), 0, 180 * 16);
        // Five ticks at 180, 135, 90, 45 and 0 degrees, each from 0.72 r to 0.95 r.
        for (int i = 0; i <= 4; ++i) {
            const double a = M_PI - i * M_PI / 4;
            Line(cx + std::cos(a) * r * 0.72, cy - std::sin(a) * r * 0.72, cx + std::cos(a) * r * 0.95,
                 cy - std::sin(a) * r * 0.95, ink::Grey, 1.0);
        }
        // needleDeg is counter-clockwise from three o'clock, so 90, as in Gear Normal, points
        // straight up.
        const double a = needleDeg * M_PI / 180;
        Line(cx, cy, cx + std::cos(a) * r * 0.85, cy - std::sin(a) * r * 0.85, c, 1.8);
        Disc(cx, cy, 1.4, c, c, 0.5);
    }
    void Loop(double cx, double cy, double r, const QColor& c) {
        // Two 140-degree arcs, starting 180 degrees apart at 200 and 20, leave 40-degree gaps
        // where each arrowhead sits before the next arc begins.
        ArcArrow(cx, cy, r, 200, 140, c, 2.0);
        ArcArrow(cx, cy, r, 20, 140, c, 2.0);
    }

    // Construction order is declaration order: Img here must stay before P.
    QImage Img;
    QPainter P;
};

using Draw = std::function<void(Art&)>;

// Slightly faded wave for the parts of a picture that are not the point.
const QColor Faded(160, 176, 198);

// A function-local static, so the map is built on the first call, and C++ guarantees that happens
// once even if two threads get there together. Keys must match the button name exactly, spaces and
// case included. Each lambda draws on an Art that already holds the face, and later calls cover
// earlier ones.
const std::map<std::string, Draw>& Pictures() {
    static const std::map<std::string, Draw> m = {
        // ---- File ------------------------------------------------------------------
        {"File New", [](Art& a) { a.Page(8, 2, 15, 20); a.Star(23, 6, 5); }},
        {"File Open", [](Art& a) { a.Folder(3, 4, 22, 16, true); a.Arrow(22, 12, 27, 4, ink::Green, 1.8, 4); }},
        {"File Close", [](Art& a) { a.Page(5, 2, 15, 20); a.TextLines(7.5, 8, 9, 3); a.CrossBadge(); }},
        {"File Save", [](Art& a) { a.Floppy(7, 2, 19); }},
        {"File Save As", [](Art& a) { a.Floppy(3, 2, 17); a.Pencil(18, 21, 29, 8); }},
        {"File Save As MP3", [](Art& a) {
             // The disk sits on the left; a stem, a slanted flag and a filled disc at the stem's
             // foot are drawn in orange to its right.
             a.Floppy(2, 2, 17);
             a.Line(25, 5, 25, 17, ink::Orange, 1.6);
             a.Line(25, 5, 29.5, 7.5, ink::Orange, 1.6);
             a.Disc(22.8, 17.4, 2.6, ink::Orange, ink::Orange.darker(150), 0.8);
         }},
        {"File Save Selected", [](Art& a) {
             // The band is drawn before the wave so the wave shows through it, and the disk goes
             // last so it covers the right end of both.
             a.Band(5, 14, 3, 15);
             a.SpeechWave(2, 18, 9, 4.5, ink::Wave, 1.2);
             a.Floppy(17, 9, 13);
         }},
        {"File Change Size", [](Art& a) {
             // The wave sits in the upper half and the end markers and double arrow in the lower
             // half, so they never overlap.
             a.SpeechWave(3, 29, 8, 4.5, ink::Wave);
             a.Line(3, 14, 3, 22, ink::Dark, 1.2);
             a.Line(29, 14, 29, 22, ink::Dark, 1.2);
             a.DoubleArrow(4.5, 18, 27.5, ink::Red);
         }},
        {"File Format", [](Art& a) {
             a.SpeechWave(2, 14, 7, 3.5, ink::Wave, 1.1);
             a.SpeechWave(2, 14, 16, 3.5, ink::Green, 1.1);
             // "Hz" has two characters, so Text leaves its width unnarrowed.
             a.Text("Hz", QRectF(13, 3, 18, 16), ink::Dark, 11);
             a.MenuMark();
         }},
        {"File AutoDump", [](Art& a) {
             a.Text("F", QRectF(2, 1, 12, 16), ink::Green, 15);
             // save and restore bracket the mirror so the Text call is the only thing flipped.
             a.P.save();
             a.P.translate(30, 0);
             // translate(30,0) then scale(-1,1) maps x to 30 minus x, so the letter box from 0 to
             // 12 lands mirrored at 18 to 30. Without the restore, the arrow and box below would
             // also be mirrored.
             a.P.scale(-1, 1);
             a.Text("R", QRectF(0, 1, 12, 16), ink::Red, 15);
             a.P.restore();
             a.Arrow(11, 8.5, 18.5, 8.5, ink::Dark, 1.4, 3.4);
             a.Box(4, 18, 24, 4, QColor(200, 206, 216), ink::Dark, 1.0);
         }},

        // ---- Edit ------------------------------------------------------------------
        {"Edit Undo", [](Art& a) { a.ArcArrow(17, 13, 8, -30, 230, ink::Blue, 2.4); }},
        {"Edit Copy", [](Art& a) { a.Page(5, 2, 13, 16); a.Page(13, 6, 13, 16); }},
        {"Edit Copy to New", [](Art& a) { a.Page(3, 2, 13, 16); a.Page(10, 6, 13, 16); a.Star(25, 6, 5); }},
        {"Edit Copy Another File", [](Art& a) {
             a.Page(12, 1, 12, 14);
             a.Page(17, 5, 12, 14);
             a.Folder(2, 11, 15, 11, false);
         }},
        {"Edit Cut", [](Art& a) {
             // The crossed blades are drawn first, so the handle discs drawn next cover the
             // blades' lower ends.
             a.Line(11, 2, 21, 14, ink::Grey, 2.0);
             a.Line(21, 2, 11, 14, ink::Grey, 2.0);
             a.Disc(10, 17.5, 3.6, ink::Light, ink::Red, 1.8);
             a.Disc(22, 17.5, 3.6, ink::Light, ink::Red, 1.8);
         }},
        {"Edit Delete", [](Art& a) {
             // The band from 10 to 22 is centred on 16, where the cross is drawn last over band
             // and wave.
             a.Band(10, 22);
             a.SpeechWave(2, 30, 12, 6, ink::Wave);
             a.Cross(16, 12, 4.2);
         }},
        {"Edit Trim", [](Art& a) {
             // The whole wave is drawn faded; the part inside the band is drawn again in full
             // colour on top.
             a.SpeechWave(2, 30, 12, 6, Faded, 1.0);
             a.Band(10, 22);
             a.SpeechWave(10, 22, 12, 6, ink::Wave);
             // The brackets stand at 8 and 24, 2 units outside the band edges, with 2-unit serifs
             // turned inward.
             a.Line(8, 3, 8, 21, ink::Dark, 1.6);
             a.Line(8, 3, 10, 3, ink::Dark, 1.6);
             a.Line(8, 21, 10, 21, ink::Dark, 1.6);
             a.Line(24, 3, 24, 21, ink::Dark, 1.6);
             a.Line(24, 3, 22, 3, ink::Dark, 1.6);
             a.Line(24, 21, 22, 21, ink::Dark, 1.6);
         }},
        {"Edit Overlap", [](Art& a) {
             // The second box overlaps the first's lower-right corner by 6 by 2 units.
             a.Box(3, 4, 16, 9, QColor(198, 220, 250), ink::Blue, 1.0);
             a.Box(13, 11, 16, 9, QColor(252, 220, 186), ink::Orange, 1.0);
             a.Arrow(2, 20, 11, 20, ink::Dark, 1.4, 3.2);
             a.Arrow(30, 4, 21, 4, ink::Dark, 1.4, 3.2);
         }},
        {"Edit Paste Replace", [](Art& a) {
             a.Clipboard(2, 2, 15, 20);
             // Two 160-degree arcs starting 180 degrees apart make a near circle with an arrowhead
             // at each break.
             a.ArcArrow(24, 12, 5, 90, 160, ink::Orange, 1.8);
             a.ArcArrow(24, 12, 5, 270, 160, ink::Orange, 1.8);
         }},
        {"Edit Paste Insert", [](Art& a) {
             a.Clipboard(2, 2, 15, 20);
             // The arrow's tip stops at y 14 above the line at 19.5.
             a.Arrow(24.5, 2, 24.5, 14, ink::Green, 2.2, 5);
             a.Line(19.5, 19.5, 29.5, 19.5, ink::Dark, 1.4);
         }},
        {"Edit Paste Multi Insert", [](Art& a) {
             a.Clipboard(2, 2, 15, 20);
             a.Arrow(21, 3, 21, 13, ink::Green, 1.8, 4.2);
             a.Arrow(27.5, 3, 27.5, 13, ink::Green, 1.8, 4.2);
             a.Line(18.5, 18.5, 30.5, 18.5, ink::Dark, 1.4);
             a.Line(18.5, 21.5, 30.5, 21.5, ink::Dark, 1.4);
         }},
        {"Edit Paste Mix", [](Art& a) { a.Clipboard(2, 2, 15, 20); a.PlusBadge(ink::Blue, 24.5, 12); }},
        {"Edit Paste Modulate", [](Art& a) {
             a.Clipboard(2, 2, 15, 20);
             a.BadgeDisc(ink::Purple, 24.5, 12);
             a.Cross(24.5, 12, 2.5, Qt::white, 1.8);
         }},
        {"Edit Paste Cross Fade", [](Art& a) {
             // The board is 2 units narrower than in the other paste pictures, leaving room for
             // the crossing lines from x 17.
             a.Clipboard(2, 2, 13, 20);
             a.Line(17, 5, 30, 19, ink::Blue, 2.0);
             a.Line(17, 19, 30, 5, ink::Orange, 2.0);
         }},
        {"Edit Paste New", [](Art& a) { a.Clipboard(2, 2, 15, 20); a.Page(17, 7, 11, 14); a.Star(26, 6, 4.6); }},

        // ---- Volume ----------------------------------------------------------------
        {"Volume Maximize", [](Art& a) {
             a.Line(2, 2.5, 30, 2.5, ink::Red, 1.2);
             a.Line(2, 21.5, 30, 21.5, ink::Red, 1.2);
             // A constant 8.8 around 12 reaches 3.2 and 20.8, just inside the red limits at 2.5
             // and 21.5.
             a.Wave(3, 29, 12, [](double) { return 8.8; }, 4, ink::Orange, 1.4);
         }},
        {"Volume Fade Out", [](Art& a) {
             // The envelope 9(1 - t) starts at 9 and falls to 0; the two dark lines from 3 and 21
             // to the centre at 12 trace it.
             a.Wave(3, 29, 12, [](double t) { return 9 * (1 - t); }, 5, ink::Orange, 1.3);
             a.Line(3, 3, 29, 12, ink::Dark, 1.0);
             a.Line(3, 21, 29, 12, ink::Dark, 1.0);
         }},
        {"Volume Fade In", [](Art& a) {
             // The envelope 9t rises from 0 to 9 at the right end, the mirror image of the fade
             // out.
             a.Wave(3, 29, 12, [](double t) { return 9 * t; }, 5, ink::Orange, 1.3);
             a.Line(3, 12, 29, 3, ink::Dark, 1.0);
             a.Line(3, 12, 29, 21, ink::Dark, 1.0);
         }},
        {"Volume Change", [](Art& a) {
             a.Speaker(3, 5, 14);
             // Up and down triangles on the right, each in a coloured fill with a darker edge.
             a.Poly({{21, 9}, {24.5, 3}, {28, 9}}, ink::Green, ink::DarkGreen, 0.8);
             a.Poly({{21, 12}, {24.5, 18}, {28, 12}}, ink::Red, ink::DarkRed, 0.8);
             a.MenuMark();
         }},
        {"Volume Compress Simple", [](Art& a) {
             // The wave ends at x 24, leaving room for the arrows at x 27 and the menu mark.
             a.Wave(2, 24, 12, [](double) { return 4.2; }, 3, ink::Orange, 1.3);
             a.Arrow(27, 1.5, 27, 8.5, ink::Dark, 1.6, 3.6);
             a.Arrow(27, 22.5, 27, 15.5, ink::Dark, 1.6, 3.6);
             a.MenuMark();
         }},
        {"Volume Compress Dynamic", [](Art& a) {
             // The left wave's envelope runs from 2 to 9 by the absolute value of a sine; the
             // right wave is constant at 5.2 after the divider at 17.
             a.Wave(2, 16, 12, [](double t) { return 2 + 7 * std::fabs(std::sin(t * 5)); }, 4, ink::Orange, 1.2);
             a.Wave(18, 30, 12, [](double) { return 5.2; }, 3.5, ink::Orange, 1.2);
             a.Line(17, 2, 17, 22, ink::Grey, 0.9);
         }},
        {"Volume Silence", [](Art& a) {
             // The band from 11 to 21 matches the flat line exactly, so the silence fills it and
             // the waves stop at its edges.
             a.Band(11, 21);
             a.SpeechWave(2, 11, 12, 7, ink::Orange);
             a.Flat(11, 21, 12, ink::Dark);
             a.SpeechWave(21, 30, 12, 7, ink::Orange);
         }},

        // ---- Generate --------------------------------------------------------------
        {"Draw with Pencil", [](Art& a) {
             // The amplitude grows from 4 to 7, and the curve ends at x 20, next to the pencil tip
             // at (19, 13).
             a.Wave(2, 20, 14, [](double t) { return 4 + 3 * t; }, 1.6, ink::Purple, 1.5);
             a.Pencil(19, 13, 30, 2);
         }},
        {"Draw Done", [](Art& a) {
             // The wave ends at x 22, clear of the check badge, which starts at 19.9 and is drawn
             // over it.
             a.Wave(2, 22, 10, [](double) { return 5.5; }, 1.8, ink::Purple, 1.5);
             a.CheckBadge();
         }},
        {"Generate Insert Silence", [](Art& a) {
             a.SpeechWave(2, 11, 15, 6, ink::Purple);
             a.Flat(11, 21, 15, ink::Dark);
             a.SpeechWave(21, 30, 15, 6, ink::Purple);
             // The arrow comes down at x 16, the centre of the gap from 11 to 21.
             a.Arrow(16, 1.5, 16, 11, ink::Green, 2.0, 4.4);
         }},
        {"Generate Sine Wave", [](Art& a) { a.Wave(2, 30, 12, [](double) { return 8; }, 2, ink::Purple, 1.8); }},
        {"Generate Noise", [](Art& a) { a.Noise(2, 30, 12, 8, ink::Purple, 1.1); }},

        // ---- Effects ---------------------------------------------------------------
        {"Effects Equalizer", [](Art& a) {
             // Four sliders at x 6, 12.7, 19.4 and 26.1; the knob centres come from the table, and
             // each knob is 5.2 by 3.2.
             const double knobs[4] = {14, 7, 11, 16};
             for (int i = 0; i < 4; ++i) {
                 const double x = 6 + i * 6.7;
                 a.Line(x, 3, x, 21, ink::Grey, 1.4);
                 a.Box(x - 2.6, knobs[i] - 1.6, 5.2, 3.2, ink::Teal, ink::Teal.darker(160), 0.8);
             }
         }},
        {"Effects Band pass", [](Art& a) {
             a.Line(2, 21, 30, 21, ink::Grey, 1.0);
             a.Line(3, 2, 3, 21, ink::Grey, 1.0);
             // The polyline is drawn with P directly, so the pen and fill are set first by hand.
             a.Pen(ink::Teal, 2.0);
             a.NoFill();
             a.P.drawPolyline(QPolygonF({{3, 19}, {10, 19}, {13, 5}, {20, 5}, {23, 19}, {30, 19}}));
         }},
        {"Effects Noise Choose", [](Art& a) {
             a.Band(8, 20);
             a.Noise(2, 30, 12, 5.5, ink::Teal, 1.0);
             a.Cursor(20, 11, 0.85);
         }},
        {"Effects Noise Filter", [](Art& a) {
             // Faded noise on the left turns into a clean sine on the right, with the arrow
             // bridging the two.
             a.Noise(2, 12, 12, 7, Faded, 1.0);
             a.Arrow(11, 12, 18, 12, ink::Green, 1.8, 4);
             a.Wave(19, 30, 12, [](double) { return 6; }, 1.5, ink::Teal, 1.6);
         }},
        {"Effects Echo", [](Art& a) {
             // Each burst has an envelope sin(t pi) that rises and falls within its own span; the
             // peaks shrink from 9 to 5.5 to 3.
             a.Wave(2, 9, 12, [](double t) { return 9 * std::sin(t * M_PI); }, 3, ink::Teal, 1.3);
             a.Wave(12, 19, 12, [](double t) { return 5.5 * std::sin(t * M_PI); }, 3, ink::Teal, 1.3);
             a.Wave(22, 29, 12, [](double t) { return 3 * std::sin(t * M_PI); }, 3, ink::Teal, 1.3);
         }},
        {"Effects Reverb", [](Art& a) {
             // The envelope 9.5 e to the power -3.2 t falls to about 0.39 at the right end.
             a.Wave(2, 30, 12, [](double t) { return 9.5 * std::exp(-3.2 * t); }, 9, ink::Teal, 1.0);
         }},
        {"Effects Modulate", [](Art& a) {
             // The absolute value of sin(2 pi t) gives two humps in the envelope. The faded wave's
             // amplitude of -9 flips a single cycle, so it rises where a normal sine would fall.
             a.Wave(2, 30, 12, [](double t) { return 9 * std::fabs(std::sin(t * 2 * M_PI)); }, 9, ink::Teal, 1.0);
             a.Wave(2, 30, 12, [](double) { return -9; }, 1, Faded, 0.8);
         }},
        {"Effects Strech Shrink", [](Art& a) {
             // The wave sits between 10 and 22; the arrows start just outside it at 9 and 23 and
             // point outward.
             a.Wave(10, 22, 10, [](double) { return 6; }, 3, ink::Teal, 1.3);
             a.Arrow(9, 19.5, 2, 19.5, ink::Dark, 1.6, 3.8);
             a.Arrow(23, 19.5, 30, 19.5, ink::Dark, 1.6, 3.8);
         }},
        {"Effects Delete Silence", [](Art& a) {
             a.SpeechWave(2, 11, 12, 7, ink::Teal);
             a.Flat(11, 21, 12, ink::Grey);
             a.SpeechWave(21, 30, 12, 7, ink::Teal);
             a.Cross(16, 12, 3.6);
         }},

        // ---- Transform -------------------------------------------------------------
        {"Transform Reverse", [](Art& a) {
             a.SpeechWave(2, 30, 15, 5.5, ink::Green);
             // The arrow runs from right to left above the wave.
             a.Arrow(28, 4, 4, 4, ink::Red, 2.0, 5);
         }},
        {"Transform Invert", [](Art& a) {
             a.Line(2, 12, 22, 12, ink::Grey, 0.8);
             // The same sine with amplitudes +8 and -8 is mirrored about the grey baseline at 12.
             a.Wave(2, 22, 12, [](double) { return 8; }, 1.5, ink::Green, 1.6);
             a.Wave(2, 22, 12, [](double) { return -8; }, 1.5, Faded, 1.1);
             a.Arrow(27, 12, 27, 2.5, ink::Dark, 1.6, 3.6);
             a.Arrow(27, 12, 27, 21.5, ink::Dark, 1.6, 3.6);
         }},
        {"Transform Move Up Down", [](Art& a) {
             // The dashed pen is set by hand because Line would replace it with a solid one.
             a.P.setPen(QPen(ink::Grey, 0.9, Qt::DashLine));
             a.P.drawLine(QPointF(2, 15), QPointF(22, 15));
             a.Wave(2, 22, 9, [](double) { return 5; }, 2, ink::Green, 1.5);
             a.Arrow(27, 20, 27, 3, ink::Dark, 1.8, 4);
         }},
        {"Transform Forward Back", [](Art& a) {
             a.SpeechWave(6, 26, 9, 5.5, ink::Green);
             a.DoubleArrow(3, 19.5, 29, ink::Dark);
         }},
        {"Transform Interchange", [](Art& a) {
             // Pixel size 13 inside a 12 by 14 box; each letter is one character, so it keeps its
             // full width.
             a.Text("L", QRectF(1, 1, 12, 14), ink::Blue, 13);
             a.Text("R", QRectF(19, 1, 12, 14), ink::Red, 13);
             a.Arrow(9, 18, 23, 18, ink::Dark, 1.5, 3.6);
             // Two opposing arrows over the same span make their heads sit at both ends.
             a.Arrow(23, 18, 9, 18, ink::Dark, 1.5, 3.6);
         }},
        {"Transform Channel Mix", [](Art& a) {
             a.Line(2, 5, 14, 12, ink::Blue, 2.0);
             a.Line(2, 19, 14, 12, ink::Red, 2.0);
             a.Line(14, 12, 22, 12, ink::Green, 2.2);
             // The mixed line ends at 22, and the badge's radius of 5.6 around 26 starts at 20.4,
             // so the line runs into it.
             a.PlusBadge(ink::Green, 26, 12);
         }},

        // ---- Bookmark --------------------------------------------------------------
        {"Bookmark Add Selection", [](Art& a) {
             // The ribbon at 6 to 13 sits inside the band from 3 to 16, with the plus badge to its
             // right.
             a.Band(3, 16);
             a.Ribbon(6, 4, 7, 13);
             a.PlusBadge();
         }},
        {"Bookmark Add View", [](Art& a) {
             a.Viewport(2, 3, 17, 18);
             a.Ribbon(7, 6, 7, 12);
             a.PlusBadge();
         }},
        {"Bookmark Add Play", [](Art& a) {
             a.Triangle(2, 5, 8, 11, true, ink::Green);
             a.Ribbon(12, 3, 7, 13);
             a.PlusBadge();
         }},
        {"Bookmark Add Enter Value", [](Art& a) {
             // "12" has two characters, so it is not narrowed.
             a.Text("12", QRectF(0, 6, 13, 14), ink::Dark, 10);
             a.Ribbon(12, 3, 7, 13);
             a.PlusBadge();
         }},
        {"Bookmark Delete Selected", [](Art& a) {
             // The band covers both ribbons, at 4 to 9.5 and 11.5 to 17.
             a.Band(2, 19);
             a.Ribbon(4, 4, 5.5, 11);
             a.Ribbon(11.5, 4, 5.5, 11);
             a.CrossBadge();
         }},
        {"Bookmark Delete One", [](Art& a) { a.Ribbon(7, 3, 9, 16); a.CrossBadge(); }},
        {"Bookmark Go To", [](Art& a) { a.Arrow(2, 12, 17, 12, ink::Blue, 2.2, 5); a.Ribbon(19, 3, 9, 17); }},
        {"Bookmark Manage", [](Art& a) {
             // Three rows 5.2 apart, each with a small ribbon and a line beside it.
             a.Page(3, 2, 22, 20);
             for (int i = 0; i < 3; ++i) {
                 a.Ribbon(6, 5.5 + i * 5.2, 3, 4);
                 a.Line(11, 7.5 + i * 5.2, 21, 7.5 + i * 5.2, ink::Grey, 1.2);
             }
         }},

        // ---- Tools -----------------------------------------------------------------
        {"Tools Cd Ripper", [](Art& a) {
             // The radial brush is set on P directly, since Fill only takes a solid colour; the
             // pen is set before it.
             QRadialGradient g(QPointF(14, 12), 10);
             g.setColorAt(0, QColor(250, 250, 255));
             g.setColorAt(0.6, QColor(196, 214, 236));
             g.setColorAt(1, QColor(220, 196, 236));
             a.Pen(ink::Grey, 1.0);
             a.P.setBrush(g);
             a.P.drawEllipse(QPointF(14, 12), 10, 10);
             // The centre disc is drawn over the gradient to make the hole.
             a.Disc(14, 12, 2.6, QColor(230, 232, 236), ink::Grey, 1.0);
             a.Arrow(22, 17, 30, 17, ink::Green, 2.0, 4.4);
         }},
        {"Tools Options", [](Art& a) { a.Cog(16, 12, 9.5, QColor(120, 128, 142)); }},
        {"Help", [](Art& a) {
             a.Disc(16, 12, 9.5, ink::Blue, ink::Blue.darker(160), 1.0);
             // The text box from 6 to 26 and 2 to 22 is centred on the disc at (16, 12).
             a.Text("?", QRectF(6, 2, 20, 20), Qt::white, 16);
         }},

        // ---- Play ------------------------------------------------------------------
        {"Play Main Selection", [](Art& a) { a.Band(6, 26); a.Triangle(11, 5, 11, 14, true, ink::Green); }},
        {"Play Main Selection Reverse", [](Art& a) { a.Band(6, 26); a.Triangle(10, 5, 11, 14, false, ink::Green); }},
        {"Play All", [](Art& a) {
             // The bar with end stops at 3 and 29 runs the full width under the triangle.
             a.Triangle(11, 2, 11, 13, true, ink::DarkGreen);
             a.Line(3, 19, 29, 19, ink::Dark, 1.6);
             a.Line(3, 16, 3, 22, ink::Dark, 1.6);
             a.Line(29, 16, 29, 22, ink::Dark, 1.6);
         }},
        {"Play Viewing Area", [](Art& a) { a.Viewport(3, 2.5, 26, 19); a.Triangle(11, 6, 10, 12, true, ink::DarkGreen); }},
        {"Play Replay", [](Art& a) {
             a.Triangle(5, 6, 11, 13, true, ink::Blue);
             // A negative sweep runs clockwise from 200 degrees; ArcArrow turns the head the other
             // way to match.
             a.ArcArrow(23, 12, 5.5, 200, -300, ink::Blue.darker(130), 1.8);
         }},
        {"Play Replay Reverse", [](Art& a) {
             a.Triangle(16, 6, 11, 13, false, ink::Blue);
             // A positive sweep of 300 from -20 degrees runs counter-clockwise around a circle on
             // the left.
             a.ArcArrow(9, 12, 5.5, -20, 300, ink::Blue.darker(130), 1.8);
         }},
        {"Play Pause", [](Art& a) {
             // Two bars 4.5 wide with a 3-unit gap, centred on 16.
             a.Box(10, 4, 4.5, 16, ink::Dark, ink::Dark, 0.6);
             a.Box(17.5, 4, 4.5, 16, ink::Dark, ink::Dark, 0.6);
         }},
        {"Play Stop", [](Art& a) { a.Box(9, 4, 14, 16, ink::DarkRed, ink::DarkRed.darker(150), 0.8); }},
        {"Play Record", [](Art& a) { a.Disc(16, 12, 7.5, ink::Red, ink::DarkRed, 1.0); }},

        // ---- Play, second group -------------------------------------------------------
        {"Play U - Turn", [](Art& a) {
             // The half arc over the box from 8 to 22 runs over the top from x 22 to x 8. The left
             // leg drops from 10, and the head below the arc's right end is centred at x 22.
             a.Pen(ink::Dark, 2.2);
             a.NoFill();
             a.P.drawArc(QRectF(8, 4, 14, 12), 0, 180 * 16);
             a.Line(8, 10, 8, 20, ink::Dark, 2.2);
             a.Poly({{18, 13}, {26, 13}, {22, 20}}, ink::Dark, ink::Dark, 0.6);
         }},
        {"Play Loop", [](Art& a) { a.Loop(16, 12, 7.5, ink::Blue); }},
        {"Play Gear Normal", [](Art& a) { a.Dial(16, 16, 11, 90, ink::Red); a.Text("N", QRectF(11, 17, 10, 7), ink::Dark, 7); }},
        {"Play Gear Change", [](Art& a) {
             // Three vertical bars joined by a crossbar at 12; the dark disc marks the top of the
             // middle bar.
             for (double x : {8.0, 16.0, 24.0}) a.Line(x, 4, x, 20, ink::Grey, 1.6);
             a.Line(8, 12, 24, 12, ink::Grey, 1.6);
             a.Disc(16, 4, 3.2, ink::Dark, ink::Dark, 0.8);
         }},
        {"Play Gear FineChange", [](Art& a) {
             a.Disc(16, 12, 8.5, QColor(230, 232, 238), ink::Dark, 1.4);
             // Twelve ticks 30 degrees apart, from radius 6 to 8, with the red pointer straight
             // up.
             for (int i = 0; i < 12; ++i) {
                 const double t = i * M_PI / 6;
                 a.Line(16 + std::cos(t) * 6, 12 + std::sin(t) * 6, 16 + std::cos(t) * 8, 12 + std::sin(t) * 8, ink::Grey, 0.8);
             }
             a.Line(16, 12, 16, 5, ink::Red, 1.8);
         }},
        {"Play Speed", [](Art& a) {
             a.Box(1.5, 1.5, 29, 21, QColor(232, 240, 226), ink::Grey, 1.0);
             // The text box covers the whole grid, so the percent sign is centred on the button.
             a.Text("%", QRectF(0, 0, 32, 24), ink::DarkGreen, 14);
         }},

        // ---- View ------------------------------------------------------------------
        {"View Zoom Mouse", [](Art& a) { a.Viewport(2, 2, 16, 12); a.Magnifier(19, 13, 6); }},
        {"View Zoom InOut", [](Art& a) {
             // A plus above and a minus below, both inside the lens, which spans 2.5 to 17.5
             // around (12, 10).
             a.Magnifier(12, 10, 7.5);
             a.Line(9, 8, 15, 8, ink::Green, 1.6);
             a.Line(12, 5, 12, 11, ink::Green, 1.6);
             a.Line(9, 13, 15, 13, ink::Red, 1.6);
         }},
        {"View Zoom In", [](Art& a) {
             // The plus arms reach 4 units from the lens centre, inside its radius of 7.5.
             a.Magnifier(13, 10, 7.5);
             a.Line(9, 10, 17, 10, ink::Green, 2.2);
             a.Line(13, 6, 13, 14, ink::Green, 2.2);
         }},
        {"View Zoom Out", [](Art& a) { a.Magnifier(13, 10, 7.5); a.Line(9, 10, 17, 10, ink::Red, 2.2); }},
        {"View Previous", [](Art& a) { a.Magnifier(18, 10, 6.5); a.ArcArrow(9, 14, 5.5, 20, 220, ink::Blue, 1.8); }},
        {"View 1", [](Art& a) { a.Text("1:1", QRectF(0, 2, 32, 20), ink::Dark, 14); }},
        {"View All", [](Art& a) {
             // The end markers at 2 and 30 frame the whole wave, and the double arrow between them
             // stops 1.5 short of each.
             a.SpeechWave(3, 29, 8, 5, ink::Wave);
             a.Line(2, 2, 2, 22, ink::Dark, 1.4);
             a.Line(30, 2, 30, 22, ink::Dark, 1.4);
             a.DoubleArrow(3.5, 18.5, 28.5, ink::Blue);
         }},
        {"View Selected", [](Art& a) { a.Band(3, 16); a.Magnifier(18, 10, 6.5); }},
        {"View Play", [](Art& a) { a.Triangle(2, 3, 9, 11, true, ink::Green); a.Magnifier(18, 10, 6.5); }},
        {"View Bookmark", [](Art& a) { a.Ribbon(3, 2, 8, 14); a.Magnifier(18, 10, 6.5); }},
        {"View Pan", [](Art& a) {
             // The horizontal double arrow is drawn first; the two vertical arrows then start from
             // its midpoint.
             a.DoubleArrow(2, 12, 30, ink::Dark, 2.0);
             a.Arrow(16, 12, 16, 2, ink::Dark, 1.4, 3.4);
             a.Arrow(16, 12, 16, 22, ink::Dark, 1.4, 3.4);
         }},

        // ---- Select ----------------------------------------------------------------
        {"Select Reset", [](Art& a) { a.Band(4, 18); a.CrossBadge(); }},
        {"Select With Mouse", [](Art& a) { a.Band(4, 18); a.Cursor(17, 8); }},
        {"Select Start With Mouse", [](Art& a) {
             // The red line marks the band's left edge at 9, and the pointer stands to its left.
             a.Band(9, 24);
             a.Line(9, 3, 9, 21, ink::Red, 2.4);
             a.Cursor(4, 9);
         }},
        {"Select End With Mouse", [](Art& a) {
             // The red line marks the band's right edge at 19, and the pointer stands to its
             // right.
             a.Band(4, 19);
             a.Line(19, 3, 19, 21, ink::Red, 2.4);
             a.Cursor(21, 9);
         }},
        {"Select Previous", [](Art& a) { a.Band(12, 28); a.ArcArrow(10, 13, 6, 20, 220, ink::Blue, 1.8); }},
        {"Select All", [](Art& a) { a.Band(2, 30); a.SpeechWave(3, 29, 12, 7, ink::Wave); }},
        {"Select Viewing Area", [](Art& a) { a.Band(7, 25, 6, 18); a.Viewport(3, 2.5, 26, 19); }},
        {"Select Playing Area", [](Art& a) { a.Band(3, 19); a.Triangle(21, 6, 9, 12, true, ink::Green); }},
        {"Select Bookmark", [](Art& a) { a.Band(3, 21); a.Ribbon(8.5, 4, 7, 13); }},
        {"Select Quick Transcript", [](Art& a) {
             // A badge of radius 6.2 holds a white "Q" drawn at pixel size 9.5, which rounds to
             // 10.
             a.Page(3, 2, 18, 20);
             a.TextLines(6, 7, 11, 4);
             a.BadgeDisc(ink::Blue, 24.5, 15, 6.2);
             a.Text("Q", QRectF(18.5, 9, 12, 12), Qt::white, 9.5);
         }},
    };
    // A reference to the one static map is returned; nothing is copied per call.
    return m;
}

// A gear as its number, the unit smaller and close after it.
void GearText(Art& a, const QString& big, const QString& unit, const QColor& c) {
    // The frame is drawn in the gear's colour, so the outline and the text match.
    a.Round(1.5, 1.5, 29, 21, 3, QColor(236, 244, 252), c, 1.2);
    // An empty unit centres the number over the whole button; "100" takes this path, and its three
    // characters are narrowed to 88 percent by Text.
    if (unit.isEmpty()) {
        a.Text(big, QRectF(0, 1, 32, 22), c, 14);
        return;
    }
    // A two-character number gets split 21 and size 13: "70" is right-aligned in 0 to 21, and "%"
    // is left-aligned from 21.5 with width 10. A single character gets split 18.5 and the larger
    // size 16.
    const double split = big.size() > 1 ? 21 : 18.5;
    a.Text(big, QRectF(0, 1, split, 22), c, big.size() > 1 ? 13 : 16, true, Qt::AlignRight | Qt::AlignVCenter);
    a.Text(unit, QRectF(split + 0.5, 6, 31 - split, 14), c, 9, true, Qt::AlignLeft | Qt::AlignVCenter);
}

// A second map for buttons that change picture with their state. The "Play Pause" entry calls the
// Pictures map at draw time, which builds that map first if it does not exist yet.
const std::map<std::string, Draw>& Switches() {
    static const std::map<std::string, Draw> m = {
        {"Play Pause", [](Art& a) { Pictures().at("Play Pause")(a); }},
        {"Play Continue", [](Art& a) {
             // Two narrower bars at the left and a play triangle to their right.
             a.Box(4, 4, 4, 16, ink::Dark, ink::Dark, 0.6);
             a.Box(10.5, 4, 4, 16, ink::Dark, ink::Dark, 0.6);
             a.Triangle(17, 4, 11, 16, true, ink::Green);
         }},
        {"Play Loop On", [](Art& a) { a.Loop(16, 12, 7.5, ink::Green); }},
        {"Play Loop Off", [](Art& a) {
             // A straight arrow running into a stop bar at 28, both in grey.
             a.Arrow(4, 12, 25, 12, ink::Grey, 2.2, 5);
             a.Line(28, 5, 28, 19, ink::Grey, 2.2);
         }},
        {"Play Gear5", [](Art& a) { GearText(a, "\u00BD", "x", ink::Orange); }},
        {"Play Gear1", [](Art& a) { GearText(a, "1", "x", ink::Dark); }},
        {"Play Gear2", [](Art& a) { GearText(a, "2", "x", ink::Blue); }},
        {"Play Gear3", [](Art& a) { GearText(a, "3", "x", ink::Red); }},
        {"Play Gear70", [](Art& a) { GearText(a, "70", "%", ink::Orange); }},
        {"Play Gear80", [](Art& a) { GearText(a, "80", "%", ink::Orange); }},
        {"Play Gear90", [](Art& a) { GearText(a, "90", "%", ink::Orange); }},
        {"Play Gear100", [](Art& a) { GearText(a, "100", "", ink::Dark); }},
        {"Play Gear110", [](Art& a) { GearText(a, "110", "", ink::Blue); }},
    };
    // Built once, like Pictures.
    return m;
}

// The face is always painted. An unknown name gives a plain face button and raises nothing,
// because find is used rather than at.
QImage Drawn(const std::map<std::string, Draw>& m, const std::string& name, int w, int h) {
    Art a(w, h);
    a.Face();
    auto it = m.find(name);
    if (it != m.end()) it->second(a);
    return a.Done();
}

} // namespace

// Looks up the name in the main picture map.
QImage ButtonPicture(const std::string& name, int w, int h) { return Drawn(Pictures(), name, w, h); }

// Looks up the name in the map of state pictures.
QImage SwitchPicture(const std::string& name, int w, int h) { return Drawn(Switches(), name, w, h); }

// Draws in plain pixels with no grid scale; the dark gradient runs from left to right across the
// strip.
QImage FoldStrip(bool unfolded, int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, w, 0);
    g.setColorAt(0, QColor(96, 120, 156));
    g.setColorAt(1, QColor(62, 82, 116));
    p.fillRect(img.rect(), g);
    // Antialiasing is turned on after the background fill, so only the triangle's slanted edges
    // are smoothed.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255));
    // s is in pixels, so the triangle is 5.2 pixels tall at any height: with h 20 it spans y 7.4
    // to 12.6.
    const double cy = h / 2.0, s = 2.6;
    // When unfolded, the tip points left; otherwise the same triangle points right. Both are
    // centred on w/2.
    if (unfolded) p.drawPolygon(QPolygonF({{w / 2.0 + s * 0.6, cy - s}, {w / 2.0 - s * 0.7, cy}, {w / 2.0 + s * 0.6, cy + s}}));
    else p.drawPolygon(QPolygonF({{w / 2.0 - s * 0.6, cy - s}, {w / 2.0 + s * 0.7, cy}, {w / 2.0 - s * 0.6, cy + s}}));
    return img;
}

// Index 0 is a plain grey line, index 1 a green track in the lower two-thirds with ticks rising
// from the bottom, and any other index a blue track at the top with ticks hanging down.
QImage TempoScale(int index, int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(192, 192, 192));
    QPainter p(&img);
    if (index == 0) {
        // A 2-pixel-high line whose rows are h/2 - 1 and h/2, centred vertically.
        p.fillRect(QRect(0, h / 2 - 1, w, 2), QColor(110, 116, 126));
        return img;
    }
    // Every index other than 1 that gets this far takes blue.
    const QColor c = index == 1 ? QColor(22, 150, 48) : QColor(28, 92, 200);
    QLinearGradient g(0, 0, w, 0);
    g.setColorAt(0, c.lighter(190));
    g.setColorAt(1, c.lighter(120));
    // With h 12, index 1 fills rows 4 to 11; the others fill rows 0 to 7.
    const int trackTop = index == 1 ? h / 3 : 0, trackH = h - h / 3;
    p.fillRect(QRect(0, trackTop, w, trackH), g);
    // Ticks at the pointer's centre for 0.5, 1, 1.5 and 2 times normal speed
    // (a pointer 5 wide: normal speed sits at offset 78).
    const int32_t half = CLng((w - 5) / 2.0);
    p.setPen(QColor(40, 40, 40));
    for (float t : {0.5f, 1.0f, 1.5f, 2.0f}) {
        // Two pixels are added to the offset for the centre column of the 5-wide pointer.
        const int x = SpeedPointerOffset(t, half) + 2;
        // Normal speed gets a full-height tick; the others get half height.
        const int len = t == 1.0f ? h : h / 2;
        // With h 12, a half tick covers rows 6 to 11 on track 1 and rows 0 to 5 otherwise.
        if (index == 1) p.drawLine(x, h - len, x, h - 1);
        else p.drawLine(x, 0, x, len - 1);
    }
    return img;
}

// A solid red block that shows the current tempo position.
QImage TempoPointer(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(200, 20, 20));
    QPainter p(&img);
    p.setPen(QColor(110, 0, 0));
    // With a 1-pixel pen, drawRect of w - 1 by h - 1 outlines exactly the outer ring of pixels.
    p.drawRect(0, 0, w - 1, h - 1);
    p.setPen(QColor(255, 150, 150));
    // A lighter column just inside the left border.
    p.drawLine(1, 1, 1, h - 2);
    return img;
}

// With size 24 the bars are 4 wide and 12 tall, starting at row 6. They cover columns 7 to 10 and
// 13 to 16, leaving columns 11 and 12 clear around the centre.
QImage PauseDisplayPicture(int size) {
    QImage img(size, size, QImage::Format_RGB32);
    img.fill(QColor(222, 226, 232));
    QPainter p(&img);
    p.setPen(QColor(150, 156, 166));
    p.drawRect(0, 0, size - 1, size - 1);
    // The bar width never drops below 2, so small sizes still show two bars.
    const int bw = std::max(2, size / 6), bh = size / 2, top = (size - bh) / 2;
    p.fillRect(QRect(size / 2 - bw - 1, top, bw, bh), QColor(34, 38, 46));
    p.fillRect(QRect(size / 2 + 1, top, bw, bh), QColor(34, 38, 46));
    return img;
}

} // namespace zv::ToolArtwork
