/*
 * Checks the free conversion helpers of the program's Qt layer: window colour integers to and from
 * QColor, twips to pixels, old font names to installed families, and Qt keys and modifiers to the
 * old key, shift and button codes. Each test feeds a table of cases through one helper and
 * compares the result with fixed expected values. The helpers share no state with one another.
 * Only the system colour test depends on the running application's palette, and only the font test
 * depends on the named families being installed.
 */
#include "platform/qt/FontMap.h"
#include "platform/qt/KeyCodes.h"
#include "platform/qt/Twips.h"
#include "platform/qt/WinColor.h"
#include <QFontInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPalette>
#include <gtest/gtest.h>
#include <vector>

using namespace zv;

// A window colour keeps red in the low byte, so 0x123456 gives red 0x56, green 0x34 and blue 0x12.
// Each case is converted to QColor, converted back and rebuilt with VbRGB, so all three must agree
// and alpha must stay opaque.
TEST(WinColor, ConvertsBothWaysWithRedInTheLowByte) {
    struct Case {
        int32_t win;
        int r, g, b;
    };
    const std::vector<Case> cases = {
        {0x000000, 0, 0, 0},         {0xFFFFFF, 255, 255, 255}, {0x0000FF, 255, 0, 0},
        {0x00FF00, 0, 255, 0},       {0xFF0000, 0, 0, 255},     {0x123456, 0x56, 0x34, 0x12},
        {0x00C0C0C0, 192, 192, 192}, {0x808080, 128, 128, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.win);
        const QColor q = WinColorToQColor(c.win);
        EXPECT_EQ(q.red(), c.r);
        EXPECT_EQ(q.green(), c.g);
        EXPECT_EQ(q.blue(), c.b);
        EXPECT_EQ(q.alpha(), 255);
        EXPECT_EQ(QColorToWinColor(q), c.win);
        EXPECT_EQ(VbRGB(c.r, c.g, c.b), c.win);
    }
    // 257 wraps to 1, so each part is reduced to 0 to 255 before packing.
    EXPECT_EQ(VbRGB(256 + 1, 2, 3), VbRGB(1, 2, 3)) << "parts taken modulo 256";
    // Alpha is dropped on the way back.
    EXPECT_EQ(QColorToWinColor(QColor(10, 20, 30, 40)), VbRGB(10, 20, 30));
}

// System colour values are not RGB; they resolve through the current application palette, so the
// expected values are read from that palette rather than fixed. ResolveWinColor turns a system
// colour into a plain one and passes plain colours through unchanged.
TEST(WinColor, SystemColoursComeFromThePalette) {
    const QPalette p = QGuiApplication::palette();
    EXPECT_TRUE(IsSystemColor(static_cast<int32_t>(vbButtonFace)));
    EXPECT_FALSE(IsSystemColor(0xFFFFFF));
    EXPECT_EQ(WinColorToQColor(static_cast<int32_t>(vbButtonFace)).rgb(), p.color(QPalette::Button).rgb());
    EXPECT_EQ(WinColorToQColor(static_cast<int32_t>(vbButtonText)).rgb(), p.color(QPalette::ButtonText).rgb());
    EXPECT_EQ(WinColorToQColor(static_cast<int32_t>(vbWindowBackground)).rgb(), p.color(QPalette::Base).rgb());
    EXPECT_EQ(WinColorToQColor(static_cast<int32_t>(vbHighlight)).rgb(), p.color(QPalette::Highlight).rgb());
    EXPECT_EQ(ResolveWinColor(static_cast<int32_t>(vbButtonFace)),
              QColorToWinColor(p.color(QPalette::Button)));
    EXPECT_EQ(ResolveWinColor(0x123456), 0x123456);
}

TEST(Twips, FifteenTwipsToThePixelHalvesToEven) {
    struct Case {
        double twips;
        int pixels;
    };
    for (const Case& c : std::vector<Case>{{0, 0}, {15, 1}, {1500, 100}, {22.5, 2}, {37.5, 2},
                                           {52.5, 4}, {7, 0}, {8, 1}, {-15, -1}}) {
        EXPECT_EQ(TwipsToPixels(c.twips), c.pixels) << c.twips;
    }
    EXPECT_EQ(PixelsToTwips(3), 45);
    // The reverse direction is not rounded, so 73.5 pixels give exactly 1102.5 twips.
    EXPECT_DOUBLE_EQ(PixelsToTwips(73.5), 1102.5);
    EXPECT_EQ(TwipsPerPixelX(), 15);
    EXPECT_EQ(TwipsPerPixelY(), 15);
}

// Matching ignores case and surrounding spaces. Unlisted names, including Courier New and the
// empty name, fall back to DejaVu Sans, while families already installed pass through as given.
TEST(FontMap, OldNamesGoToInstalledSansFonts) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (const Case& c : std::vector<Case>{{"Arial", "Liberation Sans"},
                                           {"arial", "Liberation Sans"},
                                           {" Arial ", "Liberation Sans"},
                                           {"Arial Narrow", "Liberation Sans Narrow"},
                                           {"MS Sans Serif", "DejaVu Sans"},
                                           {"Tahoma", "DejaVu Sans"},
                                           {"Courier New", "DejaVu Sans"},
                                           {"", "DejaVu Sans"},
                                           {"DejaVu Sans Mono", "DejaVu Sans Mono"},
                                           {"Liberation Serif", "Liberation Serif"}}) {
        EXPECT_EQ(MapFontName(c.in), c.out) << c.in;
    }
    const QFont f = MakeFont("Arial", 10, true);
    EXPECT_EQ(f.family().toStdString(), "Liberation Sans");
    EXPECT_DOUBLE_EQ(f.pointSizeF(), 10);
    EXPECT_TRUE(f.bold());
    // The installed family is really used, not a substitute.
    EXPECT_EQ(QFontInfo(MakeFont("Arial", 10)).family().toStdString(), "Liberation Sans");
    EXPECT_EQ(QFontInfo(MakeFont("MS Sans Serif", 8.25)).family().toStdString(), "DejaVu Sans");
}

// Letters and digits give their upper-case ASCII codes, F1 to F12 run from 112 to 123, Return and
// Enter both give 13, and a key with no code, such as MediaPlay, gives 0. Shifted punctuation maps
// back to the digit key beneath it. The keypad modifier selects separate codes for keypad digits
// and operators, but not for Enter or the arrows.
TEST(KeyCodes, QtKeysGiveTheOldKeyCodes) {
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        int code;
    };
    const std::vector<Case> cases = {
        {Qt::Key_F1, {}, 112},          {Qt::Key_F12, {}, 123},      {Qt::Key_A, {}, 65},
        {Qt::Key_Z, {}, 90},            {Qt::Key_0, {}, 48},         {Qt::Key_9, {}, 57},
        {Qt::Key_Left, {}, 37},         {Qt::Key_Up, {}, 38},        {Qt::Key_Right, {}, 39},
        {Qt::Key_Down, {}, 40},         {Qt::Key_Delete, {}, 46},    {Qt::Key_Insert, {}, 45},
        {Qt::Key_Home, {}, 36},         {Qt::Key_End, {}, 35},       {Qt::Key_PageUp, {}, 33},
        {Qt::Key_PageDown, {}, 34},     {Qt::Key_Space, {}, 32},     {Qt::Key_Return, {}, 13},
        {Qt::Key_Enter, {}, 13},        {Qt::Key_Escape, {}, 27},    {Qt::Key_Backspace, {}, 8},
        {Qt::Key_Tab, {}, 9},           {Qt::Key_Backtab, {}, 9},    {Qt::Key_Shift, {}, 16},
        {Qt::Key_Control, {}, 17},      {Qt::Key_Alt, {}, 18},
        // Shift+1 arrives as '!' but is the key 1, as it was.
        {Qt::Key_Exclam, Qt::ShiftModifier, 49}, {Qt::Key_ParenRight, Qt::ShiftModifier, 48},
        {Qt::Key_Comma, {}, 188},       {Qt::Key_Minus, {}, 189},
        // The keypad.
        {Qt::Key_5, Qt::KeypadModifier, 101}, {Qt::Key_Plus, Qt::KeypadModifier, 107},
        {Qt::Key_Minus, Qt::KeypadModifier, 109}, {Qt::Key_Enter, Qt::KeypadModifier, 13},
        {Qt::Key_Left, Qt::KeypadModifier, 37},
        {Qt::Key_MediaPlay, {}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(VbKeyCodeFromQt(c.key, c.mods), c.code) << c.key;

    // The code comes from the key, the shift state from the modifiers and KeyAscii from the
    // event's text, so Ctrl+Alt+B still yields 'b'.
    const QKeyEvent e(QEvent::KeyPress, Qt::Key_B, Qt::ControlModifier | Qt::AltModifier, "b");
    EXPECT_EQ(VbKeyCodeOf(e), 66);
    EXPECT_EQ(VbShiftState(e.modifiers()), vbCtrlMask | vbAltMask);
    EXPECT_EQ(VbKeyAsciiOf(e), 'b');
    // Shift, Ctrl and Alt together give 7, and the keypad flag adds nothing to the shift state.
    EXPECT_EQ(VbShiftState(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier), 7);
    EXPECT_EQ(VbShiftState(Qt::KeypadModifier), 0);
    EXPECT_EQ(VbButtonOf(Qt::MiddleButton), vbMiddleButton);
    EXPECT_EQ(VbButtonsOf(Qt::LeftButton | Qt::MiddleButton), vbLeftButton | vbMiddleButton);
}
