#pragma once
// The light controls the editor window floats over its pictures (shapes and
// lines of the old forms) and the small pictures it shows: pointer icons, the
// flag and bookmark squares, the arrow images and the tool-button faces.
#include <QCursor>
#include <QImage>
#include <QWidget>
#include <cstdint>

namespace zv {

// A rectangle shape with a border colour; placed by Left and Top in its
// container's pixels. It never takes the mouse: the picture under it does.
class VbShape : public QWidget {
    Q_OBJECT
public:
    explicit VbShape(QWidget* parent);
    int32_t BorderColor() const { return borderColor_; }
    void SetBorderColor(int32_t c);
    int Left() const { return x(); }
    // Fractional positions round halves to even, as the runtime did.
    void SetLeft(double v);
    void SetTop(double v);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int32_t borderColor_ = 0;
};

// A line control: from (X1, Y1) to (X2, Y2) in its container's pixels.
class VbLine : public QWidget {
    Q_OBJECT
public:
    explicit VbLine(QWidget* parent);
    int32_t BorderColor() const { return borderColor_; }
    void SetBorderColor(int32_t c);
    void SetPoints(double x1, double y1, double x2, double y2);
    double X1() const { return x1_; }
    double Y1() const { return y1_; }
    double X2() const { return x2_; }
    double Y2() const { return y2_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int32_t borderColor_ = 0;
    double x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
};

// The pictures of the editor window, drawn once.
namespace EditorImages {
// The seven pointer icons of the wave pictures.
enum class Pointer { ZoomStart, ZoomEnd, ZoomIn, Pan, SelStart, SelEnd, Draw };
QCursor PointerIcon(Pointer p);
// 10 x 10: the selection flag and the bookmark square.
QImage FlagImage();
QImage BookmarkSquareImage();
// 22 x 13: arrows in the upper half, a scale of lines in the lower half;
// index 0 points to the end of the file, 1 to its start.
QImage ArrowImage(int index);
// 24 x 20 tool-button faces, by the button's action.
enum class Tool { Play, ReversePlay, UTurn, Stop, View, Select, AddBookmark, EnterValue, Clear, Edit, Colour,
                  Height, Active, Delete };
QImage ToolFace(Tool t);
// The channel buttons: "SelBothDn", "SelBothUp", "SelLeftDn", "SelLeftUp",
// "SelRightDn", "SelRightUp".
QImage ChannelButtonImage(const char* key);
// The scroll scale's own pointer (a hand that drags the view).
QCursor ScrollDragIcon();
// The mark of the first click of the zoom by two clicks: a bracket opening to
// the right whose corner point (10, 14) marks the click.
QImage ZoomStartMark();
// A tool-button face as held down (dimmed, also the look of an unavailable
// command) or with the pointer over it (framed).
enum class Look { Normal, Pressed, Highlighted };
QImage ToolFaceLook(const QImage& face, Look look);
} // namespace EditorImages

} // namespace zv
