/*
 * Tests PictureBox, a widget that keeps a retained QImage and draws on it with the classic picture
 * calls: lines and boxes, points, circles, printed text and its measures, scale modes, draw modes
 * and styles, BitBlt and PaintPicture. It also covers resizing, painting with a border, mouse and
 * key events, and pointers. The fixture makes each box 100 by 60 pixels, black on white, and reads
 * pixels back in Windows colour form, so expectations use the vb colour constants. The last tests
 * check the quick solid-line path and the batch Lines call against the general one-line-at-a-time
 * path, pixel for pixel.
 */
#include "platform/qt/PictureBox.h"
#include "platform/VbError.h"
#include "platform/qt/KeyCodes.h"
#include "platform/qt/MousePointer.h"
#include <QGuiApplication>
#include "platform/qt/WinColor.h"
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <array>
#include <vector>

using namespace zv;

namespace {

constexpr int32_t White = 0xFFFFFF;
constexpr int32_t Black = 0x000000;

class PictureBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The resize comes before Cls, so the cleared image covers the full 100 by 60.
        pic.resize(100, 60);
        pic.SetBackColor(White);
        pic.SetForeColor(Black);
        pic.Cls();
    }
    // Pixel in Windows colour form, read from the retained image.
    int32_t Px(int x, int y) { return QRgbToWinColor(pic.Image().pixel(x, y)); }
    // Scans the whole retained image and counts pixels of exactly colour c.
    int CountColor(int32_t c) {
        const QImage& img = pic.Image();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (QRgbToWinColor(img.pixel(x, y)) == c) ++n;
        return n;
    }
    PictureBox pic;
};

TEST_F(PictureBoxTest, LineLeavesOutItsEndPointAndMovesThePen) {
    struct Case {
        int x1, y1, x2, y2;
        int beforeEndX, beforeEndY;
    };
    // beforeEnd is the last pixel on the way to the end point: going left from 20 to 10 it is 11,
    // and going up from 25 to 5 it is 6.
    const std::vector<Case> cases = {
        {10, 10, 20, 10, 19, 10},   // to the right
        {20, 12, 10, 12, 11, 12},   // to the left
        {30, 5, 30, 25, 30, 24},    // down
        {40, 25, 40, 5, 40, 6},     // up
        {50, 5, 60, 15, 59, 14},    // diagonal
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2);
        pic.Line(c.x1, c.y1, c.x2, c.y2, vbRed);
        EXPECT_EQ(Px(c.x1, c.y1), vbRed) << "start point drawn";
        EXPECT_EQ(Px(c.beforeEndX, c.beforeEndY), vbRed) << "last point before the end drawn";
        EXPECT_EQ(Px(c.x2, c.y2), White) << "end point left out";
        // The pen moves to the end point even though that point is not drawn.
        EXPECT_EQ(pic.CurrentX, c.x2);
        EXPECT_EQ(pic.CurrentY, c.y2);
        pic.Cls();
    }
    // A line of one point draws nothing.
    pic.Line(5, 5, 5, 5, vbRed);
    EXPECT_EQ(CountColor(vbRed), 0);
}

TEST_F(PictureBoxTest, HorizontalLineCoversExactlyItsLength) {
    pic.Line(10, 30, 50, 30);
    // From x 10 up to but not including 50 is 40 pixels.
    EXPECT_EQ(CountColor(Black), 40);
    // Line -(x, y) goes on from the pen.
    pic.LineTo(50, 40);
    EXPECT_EQ(CountColor(Black), 50);
}

TEST_F(PictureBoxTest, BoxTakesInBothCornersAndFilledBoxFillsThem) {
    // Unlike a plain line, a box takes in both corners: x 10 to 20 and y 10 to 15.
    pic.Line(10, 10, 20, 15, vbBlue, LineBox::B);
    for (int x = 10; x <= 20; ++x) {
        EXPECT_EQ(Px(x, 10), vbBlue) << x;
        EXPECT_EQ(Px(x, 15), vbBlue) << x;
    }
    for (int y = 10; y <= 15; ++y) {
        EXPECT_EQ(Px(10, y), vbBlue) << y;
        EXPECT_EQ(Px(20, y), vbBlue) << y;
    }
    EXPECT_EQ(Px(15, 12), White) << "outline only";
    // Two rows of 11 pixels plus two columns of the 4 rows between them, 30 in all.
    EXPECT_EQ(CountColor(vbBlue), 2 * 11 + 2 * 4);

    pic.Cls();
    // Corners given in any order.
    pic.Line(40, 30, 30, 20, vbGreen, LineBox::BF);
    EXPECT_EQ(CountColor(vbGreen), 11 * 11);
    EXPECT_EQ(Px(30, 20), vbGreen);
    EXPECT_EQ(Px(40, 30), vbGreen);
    EXPECT_EQ(Px(41, 30), White);
    EXPECT_EQ(Px(30, 31), White);
    EXPECT_EQ(pic.CurrentX, 30);
    EXPECT_EQ(pic.CurrentY, 20);
}

TEST_F(PictureBoxTest, BoxIsFilledWithFillColorWhenFillStyleIsSet) {
    // With a solid fill style the inside takes FillColor, the outline keeps the line colour, and
    // nothing is drawn past x 20.
    pic.SetFillStyle(vbFSSolid);
    pic.SetFillColor(vbYellow);
    pic.Line(10, 10, 20, 20, vbBlue, LineBox::B);
    EXPECT_EQ(Px(15, 15), vbYellow);
    EXPECT_EQ(Px(10, 15), vbBlue);
    EXPECT_EQ(Px(21, 15), White);
}

TEST_F(PictureBoxTest, UserScaleMapsToPixels) {
    EXPECT_EQ(pic.ScaleMode(), vbPixels);
    EXPECT_EQ(pic.ScaleWidth(), 100);
    EXPECT_EQ(pic.ScaleHeight(), 60);

    // 1000 units across 100 pixels is 10 units a pixel, so PSet at x 500 lands on pixel 50.
    pic.SetScaleWidth(1000);   // 10 units per pixel across
    EXPECT_EQ(pic.ScaleMode(), vbUser);
    EXPECT_EQ(pic.ScaleHeight(), 60) << "the other dimension keeps its value";
    pic.PSet(500, 30, vbRed);
    EXPECT_EQ(Px(50, 30), vbRed);

    pic.Cls();
    // Scale with corners: y grows upwards, x starts at -50.
    pic.Scale(-50, 60, 50, 0);
    EXPECT_EQ(pic.ScaleLeft(), -50);
    EXPECT_EQ(pic.ScaleTop(), 60);
    EXPECT_EQ(pic.ScaleHeight(), -60);
    pic.PSet(0, 10, vbRed);
    EXPECT_EQ(Px(50, 50), vbRed);
    EXPECT_EQ(pic.Point(0, 10), vbRed);
    EXPECT_DOUBLE_EQ(pic.PixelToX(50), 0);
    EXPECT_DOUBLE_EQ(pic.PixelToY(50), 10);

    // Twips: 15 units per pixel.
    pic.SetScaleMode(vbTwips);
    EXPECT_EQ(pic.ScaleWidth(), 1500);
    pic.Scale();
    EXPECT_EQ(pic.ScaleWidth(), 100);

    // A zero width would leave no units per pixel, so it is refused with an error.
    EXPECT_THROW(pic.SetScaleWidth(0), VbError);
}

TEST_F(PictureBoxTest, UserScaleStaysWhenThePictureResizes) {
    // The user width stays 1000 while the image doubles, so a unit is now 1/5 pixel and x 500
    // lands on pixel 100.
    pic.SetScaleWidth(1000);
    pic.resize(200, 60);
    EXPECT_EQ(pic.ScaleWidth(), 1000);
    pic.PSet(500, 0, vbRed);
    EXPECT_EQ(Px(100, 0), vbRed);
}

TEST_F(PictureBoxTest, PSetAndPointReadAndWritePixels) {
    pic.PSet(3, 4, vbMagenta);
    EXPECT_EQ(pic.Point(3, 4), vbMagenta);
    EXPECT_EQ(pic.Point(4, 4), White);
    // Pixels run from 0 to 99 across and 0 to 59 down; any point outside reads -1.
    EXPECT_EQ(pic.Point(-1, 0), -1);
    EXPECT_EQ(pic.Point(100, 0), -1);
    EXPECT_EQ(pic.Point(0, 60), -1);
    // Drawing outside the image does nothing, but the pen still moves.
    pic.PSet(200, 200, vbRed);   // outside: nothing, no fault
    EXPECT_EQ(pic.CurrentX, 200);
    // The fore colour when none is given.
    pic.SetForeColor(vbCyan);
    pic.PSet(7, 7);
    EXPECT_EQ(pic.Point(7, 7), vbCyan);
}

TEST_F(PictureBoxTest, ClsClearsToBackColorAndResetsThePen) {
    pic.Line(0, 0, 50, 50);
    pic.CurrentX = 33;
    pic.CurrentY = 44;
    // A new back colour clears the image but keeps the pen, while Cls below also sends the pen to
    // 0,0.
    pic.SetBackColor(vbGreen);   // a new back colour clears as well
    EXPECT_EQ(CountColor(vbGreen), 100 * 60);
    EXPECT_EQ(pic.CurrentX, 33);
    pic.Line(0, 0, 50, 50);
    pic.Cls();
    EXPECT_EQ(CountColor(vbGreen), 100 * 60);
    EXPECT_EQ(pic.CurrentX, 0);
    EXPECT_EQ(pic.CurrentY, 0);
}

TEST_F(PictureBoxTest, PrintDrawsAtThePenAndMovesToTheNextLine) {
    pic.resize(300, 100);
    pic.Cls();
    // In the default pixel scale these measures are in pixels, so they can be compared with pixel
    // positions.
    const double h = pic.TextHeight("Hello");
    const double w = pic.TextWidth("Hello");
    ASSERT_GT(h, 5);
    ASSERT_GT(w, 10);
    pic.CurrentX = 20;
    pic.CurrentY = 10;
    pic.Print("Hello");
    // A plain Print ends the line: the pen returns to x 0 and moves down one text height.
    EXPECT_EQ(pic.CurrentX, 0);
    EXPECT_DOUBLE_EQ(pic.CurrentY, 10 + h);

    // Ink lies inside the text's box, none outside it.
    const QImage& img = pic.Image();
    int inside = 0, outside = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            if (QRgbToWinColor(img.pixel(x, y)) == White) continue;
            // One pixel across is allowed beyond the measured width, for ink that leans past the
            // advance.
            if (x >= 20 && x < 20 + w + 1 && y >= 10 && y < 10 + h) ++inside;
            else ++outside;
        }
    EXPECT_GT(inside, 10);
    EXPECT_EQ(outside, 0);

    // Print s; keeps the line and moves the pen past the text.
    pic.CurrentX = 5;
    pic.CurrentY = 50;
    // With the line kept open, the pen moves right by the text's width and stays on the same row.
    pic.Print("Hello", false);
    EXPECT_DOUBLE_EQ(pic.CurrentX, 5 + w);
    EXPECT_EQ(pic.CurrentY, 50);

    // Two lines in one text.
    pic.CurrentY = 0;
    // "\r\n" counts as a single line break, so two lines move the pen down exactly two heights.
    pic.Print("a\r\nb");
    EXPECT_DOUBLE_EQ(pic.CurrentY, 2 * h);
    EXPECT_DOUBLE_EQ(pic.TextHeight("a\nb"), 2 * h);
}

TEST_F(PictureBoxTest, TextWidthGrowsWithTheTextAndTheFont) {
    double last = 0;
    // Each string extends the one before, so its width never shrinks and grows once anything is
    // added.
    for (const char* s : {"", "i", "iW", "iWW", "iWW iWW"}) {
        const double w = pic.TextWidth(s);
        EXPECT_GE(w, last) << s;
        if (*s) {
            EXPECT_GT(w, last) << s;
        }
        last = w;
    }
    const double plain = pic.TextWidth("Bookmark 12");
    const double plainH = pic.TextHeight("X");
    pic.SetFontBold(true);
    // Bold is only required not to be narrower.
    EXPECT_GE(pic.TextWidth("Bookmark 12"), plain);
    pic.SetFontBold(false);
    pic.SetFontSize(16);
    EXPECT_GT(pic.TextWidth("Bookmark 12"), plain);
    EXPECT_GT(pic.TextHeight("X"), plainH);
    // In a user scale the width is in its units.
    const double px = pic.TextWidth("abc");
    // Ten times the units across the same pixels makes the text measure ten times as many units.
    pic.SetScaleWidth(pic.ScaleWidth() * 10);
    EXPECT_DOUBLE_EQ(pic.TextWidth("abc"), px * 10);
}

TEST_F(PictureBoxTest, OldFontNamesMapToInstalledFonts) {
    // The requested name is kept for FontName, while drawing uses an installed family in its
    // place.
    pic.SetFontName("Arial");
    EXPECT_EQ(pic.DrawFont().family().toStdString(), "Liberation Sans");
    EXPECT_EQ(pic.FontName(), "Arial");
    pic.SetFontName("MS Sans Serif");
    EXPECT_EQ(pic.DrawFont().family().toStdString(), "DejaVu Sans");
}

// Runs of equal colour along row y from x0 (exclusive of x1).
static std::vector<std::pair<int32_t, int>> Runs(const QImage& img, int y, int x0, int x1) {
    std::vector<std::pair<int32_t, int>> runs;
    for (int x = x0; x < x1; ++x) {
        const int32_t c = QRgbToWinColor(img.pixel(x, y));
        if (runs.empty() || runs.back().first != c) runs.push_back({c, 0});
        ++runs.back().second;
    }
    return runs;
}

TEST_F(PictureBoxTest, DottedAndDashedLinesAlternate) {
    // Dots come as runs of 3 pixels, alternating ink and gap. The last run is not checked, as the
    // line's end may cut it short.
    pic.SetDrawStyle(vbDot);
    pic.Line(0, 5, 60, 5);
    auto dots = Runs(pic.Image(), 5, 0, 60);
    ASSERT_GE(dots.size(), 10u);
    for (size_t i = 0; i + 1 < dots.size(); ++i) {
        EXPECT_EQ(dots[i].first, i % 2 == 0 ? Black : White) << i;
        EXPECT_EQ(dots[i].second, 3) << i;
    }

    pic.SetDrawStyle(vbDash);
    pic.Line(0, 10, 96, 10);
    auto dashes = Runs(pic.Image(), 10, 0, 96);
    ASSERT_GE(dashes.size(), 4u);
    EXPECT_EQ(dashes[0].first, Black);
    EXPECT_GT(dashes[0].second, dots[0].second) << "a dash is longer than a dot";
    EXPECT_EQ(dashes[1].first, White);

    // Wider pens draw solid whatever the style.
    pic.SetDrawWidth(2);
    pic.SetDrawStyle(vbDot);
    pic.Line(5, 30, 60, 30);
    for (int x = 6; x < 58; ++x) EXPECT_EQ(Px(x, 30), Black) << x;

    // The invisible style draws nothing.
    pic.Cls();
    pic.SetDrawWidth(1);
    // The invisible style suppresses boxes as well as lines.
    pic.SetDrawStyle(vbInvisible);
    pic.Line(0, 0, 90, 50);
    pic.Line(10, 10, 20, 20, Black, LineBox::B);
    EXPECT_EQ(CountColor(Black), 0);
}

TEST_F(PictureBoxTest, XorAndInvertDrawModesUndoThemselves) {
    // LineBox::None draws a plain line, here a blue row at y 20 for the other modes to cross.
    pic.Line(0, 20, 100, 20, vbBlue, LineBox::None);
    pic.SetDrawMode(vbXorPen);
    // The XOR pen mixes its colour with each pixel, so drawing the same line twice gives back what
    // was there.
    pic.Line(10, 10, 10, 30, vbYellow);
    EXPECT_EQ(Px(10, 15), White ^ vbYellow);
    EXPECT_EQ(Px(10, 20), vbBlue ^ vbYellow);
    pic.Line(10, 10, 10, 30, vbYellow);
    EXPECT_EQ(Px(10, 15), White);
    EXPECT_EQ(Px(10, 20), vbBlue);

    // Invert ignores the colour and complements each pixel: white becomes black and blue its
    // complement.
    pic.SetDrawMode(vbInvert);
    pic.Line(5, 0, 5, 60);
    EXPECT_EQ(Px(5, 10), Black);
    EXPECT_EQ(Px(5, 20), 0xFFFFFF ^ vbBlue);
    pic.Line(5, 0, 5, 60);
    EXPECT_EQ(Px(5, 20), vbBlue);

    pic.SetDrawMode(vbXorPen);
    pic.Line(30, 30, 40, 40, vbRed, LineBox::BF);
    EXPECT_EQ(Px(35, 35), White ^ vbRed);
    pic.Line(30, 30, 40, 40, vbRed, LineBox::BF);
    EXPECT_EQ(Px(35, 35), White);

    // Nop changes no pixel, through Line or through PSet.
    pic.SetDrawMode(vbNop);
    pic.Line(0, 50, 90, 50, vbRed);
    pic.PSet(3, 3, vbRed);
    EXPECT_EQ(CountColor(vbRed), 0);
}

TEST_F(PictureBoxTest, BitBltCopiesAndInvertsRegions) {
    // The source is blue with its top row red, so copies show where their rows came from.
    PictureBox back;
    back.resize(100, 60);
    back.SetBackColor(vbBlue);
    back.Line(0, 0, 100, 0, vbRed);   // top row red

    // SRCCOPY of the whole, then NOTSRCCOPY of a strip: the drag feedback.
    BitBlt(pic, 0, 0, 100, 60, back, 0, 0, SRCCOPY);
    EXPECT_EQ(Px(50, 30), vbBlue);
    EXPECT_EQ(Px(50, 0), vbRed);
    // The strip covers x 20 to 29 and is inverted in full; pixels 19 and 30 either side keep plain
    // blue.
    BitBlt(pic, 20, 0, 10, 60, back, 20, 0, NOTSRCCOPY);
    EXPECT_EQ(Px(19, 30), vbBlue);
    EXPECT_EQ(Px(20, 30), 0xFFFFFF ^ vbBlue);
    EXPECT_EQ(Px(29, 30), 0xFFFFFF ^ vbBlue);
    EXPECT_EQ(Px(20, 0), 0xFFFFFF ^ vbRed);
    EXPECT_EQ(Px(30, 30), vbBlue);
    // A second SRCCOPY wipes the feedback.
    BitBlt(pic, 0, 0, 100, 60, back, 0, 0, SRCCOPY);
    EXPECT_EQ(Px(25, 30), vbBlue);

    // Copying a region to another place, and within one picture.
    pic.Cls();
    BitBlt(pic, 50, 40, 5, 5, back, 0, 0, SRCCOPY);
    EXPECT_EQ(Px(52, 40), vbRed);
    EXPECT_EQ(Px(52, 41), vbBlue);
    EXPECT_EQ(Px(49, 41), White);
    // The source and the destination can be the same picture.
    BitBlt(pic, 0, 0, 10, 10, pic, 50, 40, SRCCOPY);
    EXPECT_EQ(Px(2, 0), vbRed);
    EXPECT_EQ(Px(2, 1), vbBlue);

    // DSTINVERT ignores the source and complements the destination, so the untouched white corner
    // turns black.
    BitBlt(pic, 0, 0, 100, 60, pic, 0, 0, DSTINVERT);
    EXPECT_EQ(Px(2, 0), 0xFFFFFF ^ vbRed);
    EXPECT_EQ(Px(99, 59), Black);
}

TEST_F(PictureBoxTest, PaintPictureDrawsAtAPositionAndKeepsTransparency) {
    // All transparent except pixel (1,1), so only that pixel can show ink.
    QImage icon(4, 4, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    icon.setPixel(1, 1, qRgb(255, 0, 0));
    pic.PaintPicture(icon, 10, 20);
    EXPECT_EQ(Px(11, 21), vbRed);
    EXPECT_EQ(Px(10, 20), White) << "transparent part keeps the drawing";
    // Stretched to 8 x 8.
    pic.PaintPicture(icon, 50, 20, 8, 8);
    EXPECT_EQ(Px(52, 22), vbRed);
    EXPECT_EQ(Px(53, 23), vbRed);
    EXPECT_EQ(Px(54, 24), White);
    // Inverted copy of an opaque picture.
    QImage solid(2, 2, QImage::Format_RGB32);
    solid.fill(qRgb(0, 0, 255));
    // The copy is inverted before it is drawn, so opaque blue comes out yellow.
    pic.PaintPicture(solid, 0, 0, vbNotSrcCopy);
    EXPECT_EQ(Px(0, 0), vbYellow);   // not-blue is yellow
}

TEST_F(PictureBoxTest, PictureStaysUnderTheDrawingAndComesBackOnCls) {
    pic.Line(0, 0, 10, 10, vbRed, LineBox::BF);
    // The current image becomes the background that Cls restores, so the blue box drawn after it
    // is lost.
    pic.KeepImageAsPicture();
    pic.Line(50, 50, 60, 55, vbBlue, LineBox::BF);
    pic.Cls();
    EXPECT_EQ(Px(5, 5), vbRed);
    EXPECT_EQ(Px(55, 52), White);
}

TEST_F(PictureBoxTest, ResizeKeepsTheDrawingAndFillsTheNewPart) {
    pic.PSet(10, 10, vbRed);
    int resized = 0;
    pic.OnResize = [&] { ++resized; };
    // The widget is shown so the resize is delivered as an event, which processEvents then
    // handles.
    pic.show();
    pic.resize(150, 80);
    QApplication::processEvents();
    EXPECT_GE(resized, 1);
    EXPECT_EQ(pic.ScaleWidth(), 150);
    EXPECT_EQ(Px(10, 10), vbRed);
    EXPECT_EQ(Px(140, 70), White);
    EXPECT_EQ(pic.Image().width(), 150);
}

// The image is remade on first use after a resize; what a smaller size in
// between cut off must still be gone, and a clear after it shows no old drawing.
TEST_F(PictureBoxTest, ResizeThroughASmallerSizeLosesWhatItCutOff) {
    // Shrinking to 40 by 30 drops the blue point at (80,50). Growing back restores the size but
    // not the point, while the red one survives.
    pic.PSet(10, 10, vbRed);
    pic.PSet(80, 50, vbBlue);
    pic.show();
    pic.resize(40, 30);
    QApplication::processEvents();
    pic.resize(100, 60);
    QApplication::processEvents();
    EXPECT_EQ(Px(10, 10), vbRed);
    EXPECT_EQ(Px(80, 50), White);
    pic.PSet(20, 20, vbGreen);
    // The back colour is set right after a resize, and the clear it causes covers the full new
    // width of 120.
    pic.resize(120, 70);
    pic.SetBackColor(vbYellow);
    EXPECT_EQ(pic.Image().width(), 120);
    EXPECT_EQ(Px(20, 20), vbYellow);
    EXPECT_EQ(Px(110, 65), vbYellow);
}

TEST_F(PictureBoxTest, TheRetainedImageIsWhatTheWidgetShows) {
    // Border style 1 takes two pixels on each side, so 104 by 64 leaves the same 100 by 60 inside.
    pic.SetBorderStyle(1);
    pic.resize(104, 64);   // 100 x 60 inside a two-pixel border
    pic.Cls();
    EXPECT_EQ(pic.ScaleWidth(), 100);
    pic.Line(0, 0, 30, 30, vbRed, LineBox::BF);
    // grab renders the widget, so the image appears shifted by the 2-pixel border.
    const QImage shown = pic.grab().toImage();
    EXPECT_EQ(QRgbToWinColor(shown.pixel(2 + 15, 2 + 15)), vbRed);
    EXPECT_EQ(QRgbToWinColor(shown.pixel(2 + 50, 2 + 50)), White);

    // Without AutoRedraw the owner draws in Paint before the image is shown.
    int painted = 0;
    // Without AutoRedraw, grab makes the widget paint, and OnPaint draws into the image before it
    // is shown.
    pic.SetAutoRedraw(false);
    pic.OnPaint = [&] {
        ++painted;
        pic.Line(40, 40, 50, 50, vbGreen, LineBox::BF);
    };
    const QImage shown2 = pic.grab().toImage();
    EXPECT_GE(painted, 1);
    EXPECT_EQ(QRgbToWinColor(shown2.pixel(2 + 45, 2 + 45)), vbGreen);
}

// A picture paints every pixel it covers, border and all: what stood on
// the screen before it (here magenta) shows nowhere, and the border leaves
// the whole image showing. Two bevels: the outer one dark over light, the
// inner one shadow over midlight, the lower and right sides drawn last.
TEST_F(PictureBoxTest, ThePictureAndItsBorderCoverTheirWholePlace) {
    // Sizes range down to 5 by 5, where the two bevels leave only one inner pixel.
    for (const QSize size : {QSize(104, 64), QSize(37, 16), QSize(5, 5)}) {
        for (int border : {0, 1}) {
            SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()) + " border " +
                         std::to_string(border));
            pic.SetBorderStyle(border);
            pic.resize(size);
            pic.SetBackColor(vbYellow);
            pic.Cls();
            QImage shown(size, QImage::Format_ARGB32);
            shown.fill(Qt::magenta);
            pic.render(&shown, QPoint(), QRegion(), QWidget::RenderFlags());
            // m is the border's width, 2 or 0. ring is a pixel's distance from the nearest edge: 0
            // for the outer bevel, 1 for the inner. The lower and right sides own the corners. At
            // 104 by 64, pixel (103,0) is ring 0 on the right side, so it takes Light.
            const int m = border == 1 ? 2 : 0, w = size.width(), h = size.height();
            const QPalette p = pic.palette();
            auto expected = [&](int x, int y) -> QRgb {
                if (x >= m && x < w - m && y >= m && y < h - m) return WinColorToQRgb(vbYellow);
                const int ring = std::min({x, y, w - 1 - x, h - 1 - y});
                const bool bottomRight = x == w - 1 - ring || y == h - 1 - ring;   // drawn over the corners
                if (ring == 0) return p.color(bottomRight ? QPalette::Light : QPalette::Dark).rgb();
                return p.color(bottomRight ? QPalette::Midlight : QPalette::Shadow).rgb();
            };
            int wrong = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if ((shown.pixel(x, y) | 0xFF000000u) != (expected(x, y) | 0xFF000000u) && ++wrong <= 3)
                        ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << shown.pixel(x, y)
                                      << " for " << expected(x, y);
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST_F(PictureBoxTest, MouseEventsReportScaleUnitsButtonsAndShift) {
    // 1000 units across 100 pixels turns pixel x 50 into 500. The height is still 60 units over 60
    // pixels, so y stays 30.
    pic.SetScaleWidth(1000);
    struct Seen {
        int button, shift;
        float x, y;
    };
    std::vector<Seen> down, move, up;
    int clicks = 0;
    pic.OnMouseDown = [&](int b, int s, float x, float y) { down.push_back({b, s, x, y}); };
    pic.OnMouseMove = [&](int b, int s, float x, float y) { move.push_back({b, s, x, y}); };
    pic.OnMouseUp = [&](int b, int s, float x, float y) { up.push_back({b, s, x, y}); };
    pic.OnClick = [&] { ++clicks; };

    const QPointF at(50, 30);
    QMouseEvent press(QEvent::MouseButtonPress, at, pic.mapToGlobal(at), Qt::RightButton,
                      Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier);
    QApplication::sendEvent(&pic, &press);
    // A move reports the buttons held, left and right, not the event's own button, which is none.
    QMouseEvent mv(QEvent::MouseMove, QPointF(60, 30), pic.mapToGlobal(QPointF(60, 30)), Qt::NoButton,
                   Qt::RightButton | Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&pic, &mv);
    // A release reports the button released and its modifiers. One click is counted for the press
    // followed by the release.
    QMouseEvent rel(QEvent::MouseButtonRelease, at, pic.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                    Qt::AltModifier);
    QApplication::sendEvent(&pic, &rel);

    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].button, vbRightButton);
    EXPECT_EQ(down[0].shift, vbShiftMask | vbCtrlMask);
    EXPECT_FLOAT_EQ(down[0].x, 500);
    EXPECT_FLOAT_EQ(down[0].y, 30);
    ASSERT_EQ(move.size(), 1u);
    EXPECT_EQ(move[0].button, vbLeftButton | vbRightButton);
    EXPECT_FLOAT_EQ(move[0].x, 600);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].button, vbLeftButton);
    EXPECT_EQ(up[0].shift, vbAltMask);
    EXPECT_EQ(clicks, 1);
}

TEST_F(PictureBoxTest, KeyEventsGiveKeyCodesAndMaySwallowThem) {
    std::vector<int> codes;
    std::vector<int> typed;
    // The key code is packed as code × 10 + shift to keep both in one entry. Clearing kc for
    // Delete swallows that key, so no KeyPress follows it.
    pic.OnKeyDown = [&](int& kc, int shift) {
        codes.push_back(kc * 10 + shift);
        if (kc == vbKeyDelete) kc = 0;
    };
    pic.OnKeyPress = [&](int& a) { typed.push_back(a); };
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::ShiftModifier);
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    // F1 carries no text, so of the three keys only "a" should reach OnKeyPress.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, "\x7f");
    QApplication::sendEvent(&pic, &f1);
    QApplication::sendEvent(&pic, &a);
    QApplication::sendEvent(&pic, &del);
    EXPECT_EQ(codes, (std::vector<int>{vbKeyF1 * 10 + vbShiftMask, vbKeyA * 10, vbKeyDelete * 10}));
    EXPECT_EQ(typed, (std::vector<int>{'a'})) << "a swallowed key types nothing";
}

TEST_F(PictureBoxTest, CircleOutlineAndFill) {
    // Radius 10 puts points at x 40 and 60 and at y 20, and leaves the centre empty.
    pic.Circle(50, 30, 10, vbRed);
    EXPECT_EQ(Px(60, 30), vbRed);
    EXPECT_EQ(Px(40, 30), vbRed);
    EXPECT_EQ(Px(50, 20), vbRed);
    EXPECT_EQ(Px(50, 30), White);
    pic.SetFillStyle(vbFSSolid);
    pic.SetFillColor(vbGreen);
    pic.Circle(50, 30, 10, vbRed);
    EXPECT_EQ(Px(50, 30), vbGreen);
    // The fill does not stick to the pen: a later box is an outline again.
    pic.SetFillStyle(vbFSTransparent);
    pic.Cls();
    pic.Line(10, 10, 30, 30, vbBlue, LineBox::B);
    EXPECT_EQ(Px(20, 20), White);
}

TEST_F(PictureBoxTest, PointersOfThePictureAndTheScreen) {
    // Each pointer constant maps to a Qt cursor shape. A mouse icon takes effect only once
    // vbCustom is chosen.
    pic.SetMousePointer(vbCrosshair);
    EXPECT_EQ(pic.cursor().shape(), Qt::CrossCursor);
    pic.SetMousePointer(vbSizeWE);
    EXPECT_EQ(pic.cursor().shape(), Qt::SizeHorCursor);
    QPixmap icon(16, 16);
    icon.fill(Qt::black);
    pic.SetMouseIcon(QCursor(icon, 8, 8));
    EXPECT_EQ(pic.cursor().shape(), Qt::SizeHorCursor) << "the icon shows only with vbCustom";
    pic.SetMousePointer(vbCustom);
    EXPECT_EQ(pic.cursor().shape(), Qt::BitmapCursor);
    pic.SetMousePointer(vbDefault);
    EXPECT_EQ(pic.cursor().shape(), Qt::ArrowCursor);

    // The screen pointer is an application override cursor, and setting it twice does not stack,
    // so one vbDefault removes it.
    SetScreenMousePointer(vbHourglass);
    SetScreenMousePointer(vbHourglass);   // twice stacks nothing
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    SetScreenMousePointer(vbDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(ScreenMousePointer(), vbDefault);
}

TEST_F(PictureBoxTest, SystemColoursResolveThroughThePalette) {
    // A system colour is resolved through the palette, and Point reads back the resolved colour.
    pic.SetBackColor(static_cast<int32_t>(vbButtonFace));
    EXPECT_EQ(pic.Point(0, 0), ResolveWinColor(static_cast<int32_t>(vbButtonFace)));
}

TEST_F(PictureBoxTest, DrawingOnAnUnshownOrEmptyPictureIsSafe) {
    // A 0 by 0 picture has a null image, and drawing on it changes nothing. After it is resized to
    // 5 by 5, drawing works as usual.
    PictureBox empty;
    empty.resize(0, 0);
    empty.Line(0, 0, 10, 10);
    empty.Print("x");
    empty.Cls();
    EXPECT_EQ(empty.Point(0, 0), -1);
    EXPECT_TRUE(empty.Image().isNull());
    empty.resize(5, 5);
    empty.PSet(1, 1, vbRed);
    EXPECT_EQ(empty.Point(1, 1), vbRed);
    // Far-off coordinates are clipped, not wrapped.
    pic.Line(-1e12, 30, 1e12, 30, vbRed);
    EXPECT_EQ(Px(50, 30), vbRed);
}

// Lines from a fixed seed with ends from 'low' to 'low' + 'span' in both
// directions, in tenths of a pixel.
std::vector<PictureBox::LineEnds> SeededLines(uint32_t seed, int count, double low, int span) {
    // Each end takes the next step of a linear congruential sequence; bits from 16 up, taken
    // modulo span × 10, give tenths. With span 160 and low -30 that is 0 to 159.9, then -30 to
    // 129.9.
    std::vector<PictureBox::LineEnds> lines;
    for (int i = 0; i < count; ++i) {
        std::array<double, 4> e{};
        for (double& v : e) {
            seed = seed * 1103515245u + 12345u;
            v = static_cast<double>((seed >> 16) % static_cast<uint32_t>(span * 10)) / 10.0 + low;
        }
        lines.push_back({e[0], e[1], e[2], e[3]});
    }
    return lines;
}

// Solid lines in the copy pen take a quicker way to their pixels than the
// other pens; on black, the merge pen (pen OR picture) puts the same colour on
// the same pixels the general way. Lines of every slope and direction, along
// the axes, running off every edge and far off.
TEST_F(PictureBoxTest, SolidLinesInTheCopyPenAreThePixelsOfTheGeneralWay) {
    // Axis lines in both directions, steep and shallow slopes, lines running off every edge or
    // very far off, a one-point line and fractional ends.
    std::vector<PictureBox::LineEnds> lines = {
        {10, 10, 90, 10}, {90, 20, 10, 20}, {30, 5, 30, 55}, {40, 55, 40, 5},   {5, 5, 95, 55},
        {95, 5, 5, 55},   {50, 0, 52, 59},  {0, 30, 99, 31}, {-20, 10, 40, -30}, {-5, 70, 120, -10},
        {20, -50, 25, 200}, {-1e9, 25, 1e9, 25}, {60, 40, 60, 40}, {99, 59, 0, 0}, {70, 59.5, 80, 0.5},
    };
    for (const PictureBox::LineEnds& l : SeededLines(99, 300, -30, 160)) lines.push_back(l);
    PictureBox quick, general;
    for (PictureBox* p : {&quick, &general}) {
        p->resize(100, 60);
        // On black, the merge pen's OR with the picture yields exactly the pen colour, so both
        // pictures should match.
        p->SetBackColor(Black);
    }
    general.SetDrawMode(vbMergePen);
    int drawn = 0;
    for (const PictureBox::LineEnds& l : lines) {
        SCOPED_TRACE(testing::Message() << l.X1 << "," << l.Y1 << "-" << l.X2 << "," << l.Y2);
        for (PictureBox* p : {&quick, &general}) {
            p->Cls();
            p->Line(l.X1, l.Y1, l.X2, l.Y2, vbCyan);
        }
        // Whole images are compared, so a single stray pixel fails the line.
        ASSERT_EQ(quick.Image(), general.Image());
        // A line counts as drawn when its start pixel took the colour, which needs that start to
        // lie inside the picture.
        if (quick.Point(l.X1, l.Y1) == vbCyan) ++drawn;
    }
    EXPECT_GT(drawn, 50) << "most lines start inside the picture";
}

// Lines draws a batch as Line draws each of them, whatever the pen; the pen
// ends where the last line ends.
TEST_F(PictureBoxTest, LinesDrawWhatLineDrawsOneByOne) {
    const std::vector<PictureBox::LineEnds> lines = SeededLines(7, 200, -20, 140);
    std::vector<int32_t> colours;
    // Spreads the line numbers over 24-bit values, so neighbouring lines differ in colour.
    for (size_t i = 0; i < lines.size(); ++i) colours.push_back(static_cast<int32_t>((i * 2654435761u) & 0xFFFFFF));
    struct Pen {
        const char* Name;
        int Mode, Style, Width;
    };
    // Solid, dashed, XOR, dotted XOR, wide and invisible pens, so each drawing path is compared.
    const Pen pens[] = {{"solid", vbCopyPen, vbSolid, 1}, {"dashed", vbCopyPen, vbDash, 1},
                        {"xor", vbXorPen, vbSolid, 1}, {"dotted xor", vbXorPen, vbDot, 1},
                        {"wide", vbCopyPen, vbSolid, 3}, {"invisible", vbCopyPen, vbInvisible, 1}};
    for (const Pen& pen : pens) {
        for (bool each : {false, true}) {
            SCOPED_TRACE(testing::Message() << pen.Name << (each ? ", a colour each" : ", one colour"));
            PictureBox batch, single;
            for (PictureBox* p : {&batch, &single}) {
                p->resize(100, 60);
                p->SetBackColor(White);
                p->SetDrawMode(pen.Mode);
                p->SetDrawStyle(pen.Style);
                p->SetDrawWidth(pen.Width);
            }
            // Lines takes either one colour for the whole batch or one colour per line.
            if (each) batch.Lines(lines, colours);
            else batch.Lines(lines, vbBlue);
            for (size_t i = 0; i < lines.size(); ++i)
                single.Line(lines[i].X1, lines[i].Y1, lines[i].X2, lines[i].Y2, each ? colours[i] : vbBlue);
            EXPECT_EQ(batch.Image(), single.Image());
            // The pen ends at the last line's end, as if each line had been drawn in turn.
            EXPECT_EQ(batch.CurrentX, lines.back().X2);
            EXPECT_EQ(batch.CurrentY, lines.back().Y2);
        }
    }
}

TEST_F(PictureBoxTest, ManyVerticalLinesInOneRepaint) {
    // Each line reaches x % 100 pixels either side of row 150. At x 1999 that is 99, which covers
    // row 150. At x 100 it is 0, a one-point line that draws nothing. At x 150 it is 50, so row
    // 100 is the first point drawn.
    pic.resize(2000, 300);
    pic.Cls();
    for (int x = 0; x < 2000; ++x) pic.Line(x, 150 - (x % 100), x, 150 + (x % 100), vbBlue);
    EXPECT_EQ(Px(1999, 150), vbBlue);
    EXPECT_EQ(Px(100, 150), White) << "x % 100 == 0 gives a one-point line: nothing";
    EXPECT_EQ(Px(150, 100), vbBlue);
}

} // namespace
