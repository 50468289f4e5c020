#pragma once
// A picture box of the old forms: a widget over a retained image with the old
// drawing model. Coordinates are in the box's scale (pixels unless a scale is
// set); colours are Windows colour values (0x00BBGGRR, system colours allowed).
// Lines leave out their end point; boxes (B, BF) take in both corners. Drawing
// always goes to the retained image, which the widget shows when it paints;
// with AutoRedraw off the Paint callback runs first so the owner can redraw.
#include <algorithm>
#include <limits>
#include <QCursor>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QMargins>
#include <QPainter>
#include <QRegion>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zv {

enum VbScaleMode : int { vbUser = 0, vbTwips = 1, vbPoints = 2, vbPixels = 3 };
enum VbDrawStyle : int {
    vbSolid = 0, vbDash = 1, vbDot = 2, vbDashDot = 3, vbDashDotDot = 4, vbInvisible = 5,
    vbInsideSolid = 6,
};
enum VbDrawMode : int {
    vbBlackness = 1, vbNotMergePen = 2, vbMaskNotPen = 3, vbNotCopyPen = 4, vbMaskPenNot = 5,
    vbInvert = 6, vbXorPen = 7, vbNotMaskPen = 8, vbMaskPen = 9, vbNotXorPen = 10, vbNop = 11,
    vbMergeNotPen = 12, vbCopyPen = 13, vbMergePenNot = 14, vbMergePen = 15, vbWhiteness = 16,
};
enum VbFillStyle : int {
    vbFSSolid = 0, vbFSTransparent = 1, vbHorizontalLine = 2, vbVerticalLine = 3,
    vbUpwardDiagonal = 4, vbDownwardDiagonal = 5, vbCross = 6, vbDiagonalCross = 7,
};
// Raster operations of PaintPicture and BitBlt.
constexpr int32_t vbSrcCopy = 0x00CC0020, vbSrcPaint = 0x00EE0086, vbSrcAnd = 0x008800C6,
                  vbSrcInvert = 0x00660046, vbSrcErase = 0x00440328, vbNotSrcCopy = 0x00330008,
                  vbNotSrcErase = 0x001100A6, vbMergePaint = 0x00BB0226, vbDstInvert = 0x00550009,
                  vbBlacknessRop = 0x00000042, vbWhitenessRop = 0x00FF0062;
constexpr int32_t SRCCOPY = vbSrcCopy, NOTSRCCOPY = vbNotSrcCopy, SRCINVERT = vbSrcInvert,
                  DSTINVERT = vbDstInvert;

// The third argument of Line: a plain line, a box outline (B) or a filled box (BF).
enum class LineBox { None, B, BF };

class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);
    ~PictureBox() override;

    // --- scale -------------------------------------------------------------
    int ScaleMode() const { return scaleMode_; }
    void SetScaleMode(int mode);
    double ScaleWidth() const;
    double ScaleHeight() const;
    double ScaleLeft() const;
    double ScaleTop() const;
    // Setting any of these switches to a user scale (ScaleMode 0). A width or
    // height of 0 raises "Invalid property value" (380).
    void SetScaleWidth(double w);
    void SetScaleHeight(double h);
    void SetScaleLeft(double x);
    void SetScaleTop(double y);
    // Scale (x1, y1)-(x2, y2): user scale with those corners; Scale() goes back to pixels.
    void Scale(double x1, double y1, double x2, double y2);
    void Scale();

    // Inner size in pixels: the box less its border.
    int ClientWidth() const { return std::max(0, width() - inset_.left() - inset_.right()); }
    int ClientHeight() const { return std::max(0, height() - inset_.top() - inset_.bottom()); }
    // Scale units to pixels and back (not rounded).
    double XToPixel(double x) const;
    double YToPixel(double y) const;
    double PixelToX(double px) const;
    double PixelToY(double py) const;
    double WidthToPixels(double w) const;
    double HeightToPixels(double h) const;

    // --- pen, colours, styles ---------------------------------------------
    double CurrentX = 0;
    double CurrentY = 0;
    int32_t ForeColor() const { return foreColor_; }
    void SetForeColor(int32_t c) { foreColor_ = c; }
    int32_t BackColor() const { return backColor_; }
    // As in the old runtime, a new back colour clears the drawing.
    void SetBackColor(int32_t c);
    int32_t FillColor() const { return fillColor_; }
    void SetFillColor(int32_t c) { fillColor_ = c; }
    int FillStyle() const { return fillStyle_; }
    void SetFillStyle(int s) { fillStyle_ = s; }
    int DrawWidth() const { return drawWidth_; }
    void SetDrawWidth(int w) { drawWidth_ = w < 1 ? 1 : w; }
    // Dashed and dotted styles apply to one-pixel pens only; wider pens draw solid.
    int DrawStyle() const { return drawStyle_; }
    void SetDrawStyle(int s) { drawStyle_ = s; }
    int DrawMode() const { return drawMode_; }
    void SetDrawMode(int m) { drawMode_ = m; }
    bool FontTransparent() const { return fontTransparent_; }
    void SetFontTransparent(bool t) { fontTransparent_ = t; }

    // --- font (old names mapped, see FontMap) -----------------------------
    std::string FontName() const { return fontName_; }
    void SetFontName(const std::string& name);
    double FontSize() const { return fontSize_; }
    void SetFontSize(double points);
    bool FontBold() const { return drawFont_.bold(); }
    void SetFontBold(bool b);
    bool FontItalic() const { return drawFont_.italic(); }
    void SetFontItalic(bool b);
    bool FontUnderline() const { return drawFont_.underline(); }
    void SetFontUnderline(bool b);
    const QFont& DrawFont() const { return drawFont_; }

    // --- drawing -----------------------------------------------------------
    // Clears to the back colour (and the Picture, when one is set); pen to 0, 0.
    void Cls();
    // Line (x1, y1)-(x2, y2), colour, B/BF. The pen ends at (x2, y2).
    void Line(double x1, double y1, double x2, double y2, std::optional<int32_t> color = std::nullopt,
              LineBox box = LineBox::None);
    // Many plain lines in one colour, each drawn as Line draws it; the pen ends
    // at the last one's end.
    struct LineEnds {
        double X1, Y1, X2, Y2;
    };
    void Lines(const std::vector<LineEnds>& lines, int32_t color);
    // The same with a colour for each line.
    void Lines(const std::vector<LineEnds>& lines, const std::vector<int32_t>& colors);
    // Line -(x2, y2): from the pen position.
    void LineTo(double x2, double y2, std::optional<int32_t> color = std::nullopt,
                LineBox box = LineBox::None);
    void PSet(double x, double y, std::optional<int32_t> color = std::nullopt);
    // Colour of the pixel under (x, y), -1 outside the picture.
    int32_t Point(double x, double y);
    // The pixels Line (x1, y1)-(x2, y2), , BF fills (before the picture's edges cut it).
    QRect BoxPixels(double x1, double y1, double x2, double y2) const;
    // Circle outline (FillStyle fills it); the radius is in horizontal units.
    void Circle(double x, double y, double radius, std::optional<int32_t> color = std::nullopt);
    // Prints at the pen position (top left of the text). With newLine the pen goes
    // to the start of the next line, else it stays after the text (Print s;).
    // Line breaks in the text start new lines.
    void Print(const std::string& text, bool newLine = true);
    // The same, the text reaching only the pixels 'within' (the rest of it
    // is not drawn): text written across two backgrounds takes a colour for each.
    void Print(const std::string& text, const QRegion& within, bool newLine = true);
    double TextWidth(const std::string& text) const;
    double TextHeight(const std::string& text = "Ag") const;

    // PaintPicture at (x, y) in scale units, at its own size or stretched to
    // (w, h); the source rectangle (sx, sy, sw, sh) is in the picture's pixels.
    void PaintPicture(const QImage& pic, double x, double y, int32_t opcode = vbSrcCopy);
    void PaintPicture(const QImage& pic, double x, double y, double w, double h,
                      int32_t opcode = vbSrcCopy);
    void PaintPicture(const QImage& pic, double x, double y, double w, double h, int sx, int sy,
                      int sw, int sh, int32_t opcode = vbSrcCopy);

    // The drawn image (Image property / hDC of a retained picture), in pixels.
    const QImage& Image();
    // The permanent picture under the drawing; Cls clears back to it. Setting it
    // draws it at once.
    const QImage& Picture() const { return picture_; }
    void SetPicture(const QImage& pic);
    // Picture = Image: makes the drawing permanent.
    void KeepImageAsPicture();
    bool AutoRedraw() const { return autoRedraw_; }
    void SetAutoRedraw(bool on) { autoRedraw_ = on; }
    // Shows the drawing now.
    void Refresh();

    // BorderStyle 0 none, 1 fixed single (two sunken pixels around the inside).
    int BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(int style);

    // --- pointer ------------------------------------------------------------
    int MousePointer() const { return mousePointer_; }
    void SetMousePointer(int pointer);
    // The picture's own pointer, shown while MousePointer is 99 (vbCustom).
    void SetMouseIcon(const QCursor& icon);

    // --- events -------------------------------------------------------------
    // Button: the button pressed or released (MouseMove: the buttons held, as a
    // mask); Shift: the Shift/Ctrl/Alt mask; X, Y in scale units.
    std::function<void(int button, int shift, float x, float y)> OnMouseDown, OnMouseMove, OnMouseUp;
    // Click after a left release; DblClick replaces the second press when set.
    std::function<void()> OnClick, OnDblClick;
    std::function<void()> OnPaint, OnResize;
    // KeyCode may be set to 0 to swallow the key; KeyAscii likewise.
    std::function<void(int& keyCode, int shift)> OnKeyDown, OnKeyUp;
    std::function<void(int& keyAscii)> OnKeyPress;

    // The painter on the retained image, begun on first use and ended before the
    // image is shown, read whole or resized. Exposed for BitBlt.
    void EndPainting();
    // Draws a pixel image at a pixel position with a raster operation.
    void BlitPixels(const QImage& src, int x, int y, int32_t rop);
    // The part 'from' of src (inside it) at (x, y).
    void BlitPixels(const QImage& src, const QRect& from, int x, int y, int32_t rop);
    // Fills a pixel rectangle with a raster operation that takes no source
    // (DSTINVERT, BLACKNESS, WHITENESS).
    void BlitNoSource(const QRect& r, int32_t rop);

    // The window system's time (ms) of the mouse event being handled; 0 for
    // none or an event that carries no time.
    static uint64_t MouseEventTime();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;

private:
    QPainter& Painter();
    // Sets pen and composition for a line in colour c; false when nothing is to be drawn.
    bool PreparePen(int32_t c, bool forBox);
    bool PrepareMode();
    void Changed();
    void ResizeImage(int w, int h, bool keep = true);
    bool ImageStale() const;
    void UpdateFont();
    // The width of a line of text in the drawing font, measured once: the
    // scales print the same texts at every repaint.
    int Advance(const QFontMetrics& fm, const QString& line) const;
    void UpdateCursor();
    void EnterUserScale();
    bool PixelsReady();
    int PenStyle() const;
    void FillBox(int l, int t, int r, int b, QRgb c);
    void ThinLine(int x1, int y1, int x2, int y2, QRgb c, int style);
    // The pixels a one-pixel line draws on, and the drawing mode.
    struct PixelTarget {
        uchar* Bits;
        qsizetype Bpl;
        int Width, Height;
        int Mode;
    };
    static void ThinLineOn(const PixelTarget& t, int x1, int y1, int x2, int y2, QRgb c, int style);
    void DrawLines(const std::vector<LineEnds>& lines, const int32_t* colors, bool colorEach);
    void ThinBox(int l, int t, int r, int b, QRgb c, int style);
    QPointF ClientPos(const QPointF& widgetPos) const;
    void PrintWithin(const std::string& text, bool newLine, const QRegion* within);
    int Px(double x) const;
    int Py(double y) const;

    struct PenKey {
        QRgb color;
        int width, style, mode;
        bool box;
        bool operator==(const PenKey&) const = default;
    };

    QImage image_;
    QImage picture_;
    // The contents margins, kept here: every drawing call converts through the
    // inner size, and asking the widget for it each time cost more than the drawing.
    QMargins inset_;
    // Smallest client size since the image was made; beyond it the drawing is gone.
    int keepW_ = std::numeric_limits<int>::max(), keepH_ = std::numeric_limits<int>::max();
    QPainter painter_;
    int scaleMode_ = vbPixels;
    double scaleLeft_ = 0, scaleTop_ = 0, scaleWidth_ = 1, scaleHeight_ = 1;  // user scale
    int32_t foreColor_;
    int32_t backColor_;
    int32_t fillColor_ = 0;
    int fillStyle_ = vbFSTransparent;
    int drawWidth_ = 1;
    int drawStyle_ = vbSolid;
    int drawMode_ = vbCopyPen;
    bool fontTransparent_ = true;
    std::string fontName_;
    double fontSize_ = 8.25;
    QFont drawFont_;
    mutable QHash<QString, int> advances_;
    bool autoRedraw_ = true;
    int borderStyle_ = 0;
    int mousePointer_ = 0;
    QCursor mouseIcon_;
    PenKey lastPen_{};
    bool penValid_ = false;
    bool inPaint_ = false;
    bool updatePending_ = false;
};

// BitBlt between the retained images of two picture boxes, in pixels. The source
// may be the destination itself.
void BitBlt(PictureBox& dst, int x, int y, int w, int h, PictureBox& src, int sx, int sy,
            int32_t rop);

} // namespace zv
