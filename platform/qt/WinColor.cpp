/*
 * Converts Windows colour values and old system-colour codes to Qt colours and back, and finds
 * text colours that read well on a background. A system colour is resolved from its low byte
 * through the application's palette at the moment of each call, so it follows the current theme. A
 * plain colour unpacks with red in the low byte, and conversion back drops alpha through VbRGB.
 * The luminance, contrast and readability helpers all go through WinColorToQRgb, so they compare
 * system colours as currently resolved.
 */
#include "platform/qt/WinColor.h"
#include <QGuiApplication>
#include <QPalette>
#include <algorithm>
#include <cmath>

namespace zv {

bool IsSystemColor(int32_t winColor) {
    // Only a high byte of exactly 0x80 counts. 0x01000000 is treated as a plain colour and read
    // from its low 24 bits.
    return (static_cast<uint32_t>(winColor) & 0xFF000000u) == 0x80000000u;
}

namespace {

QPalette AppPalette() {
    // Without a QGuiApplication there is no application palette, so Qt's default palette is used
    // instead.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::palette()
                                                                         : QPalette();
}

QColor SystemColor(uint32_t index) {
    const QPalette p = AppPalette();
    switch (index) {
    case 0x00: return p.color(QPalette::Active, QPalette::Button);          // scroll bars
    case 0x01: return p.color(QPalette::Active, QPalette::Dark);            // desktop
    case 0x02: return p.color(QPalette::Active, QPalette::Highlight);       // active title bar
    case 0x03: return p.color(QPalette::Inactive, QPalette::Mid);           // inactive title bar
    case 0x04: return p.color(QPalette::Active, QPalette::Window);          // menu bar
    case 0x05: return p.color(QPalette::Active, QPalette::Base);            // window background
    case 0x06: return p.color(QPalette::Active, QPalette::Shadow);          // window frame
    case 0x07: return p.color(QPalette::Active, QPalette::WindowText);      // menu text
    case 0x08: return p.color(QPalette::Active, QPalette::Text);            // window text
    case 0x09: return p.color(QPalette::Active, QPalette::HighlightedText); // title bar text
    case 0x0A: return p.color(QPalette::Active, QPalette::Button);          // active border
    case 0x0B: return p.color(QPalette::Inactive, QPalette::Button);        // inactive border
    case 0x0C: return p.color(QPalette::Active, QPalette::Dark);            // application workspace
    case 0x0D: return p.color(QPalette::Active, QPalette::Highlight);
    case 0x0E: return p.color(QPalette::Active, QPalette::HighlightedText);
    case 0x0F: return p.color(QPalette::Active, QPalette::Button);          // button face
    case 0x10: return p.color(QPalette::Active, QPalette::Dark);            // button shadow
    case 0x11: return p.color(QPalette::Disabled, QPalette::Text);          // grey text
    case 0x12: return p.color(QPalette::Active, QPalette::ButtonText);
    case 0x13: return p.color(QPalette::Inactive, QPalette::WindowText);    // inactive caption text
    case 0x14: return p.color(QPalette::Active, QPalette::Light);           // 3D highlight
    case 0x15: return p.color(QPalette::Active, QPalette::Shadow);          // 3D dark shadow
    case 0x16: return p.color(QPalette::Active, QPalette::Midlight);        // 3D light
    case 0x17: return p.color(QPalette::Active, QPalette::ToolTipText);
    case 0x18: return p.color(QPalette::Active, QPalette::ToolTipBase);
    // Indices past 0x18 get the window colour.
    default: return p.color(QPalette::Active, QPalette::Window);
    }
}

} // namespace

QRgb WinColorToQRgb(int32_t winColor) {
    if (IsSystemColor(winColor))
        return SystemColor(static_cast<uint32_t>(winColor) & 0xFFu).rgb() | 0xFF000000u;
    const uint32_t v = static_cast<uint32_t>(winColor);
    // The top byte of a plain colour is ignored. vbRed (0x0000FF) becomes qRgb(255, 0, 0).
    return qRgb(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                static_cast<int>((v >> 16) & 0xFF));
}

QColor WinColorToQColor(int32_t winColor) { return QColor(WinColorToQRgb(winColor)); }

int32_t QRgbToWinColor(QRgb rgb) { return VbRGB(qRed(rgb), qGreen(rgb), qBlue(rgb)); }

int32_t QColorToWinColor(const QColor& c) { return QRgbToWinColor(c.rgb()); }

// A plain colour comes back as its low 24 bits, and a system colour comes back as its current
// palette value.
int32_t ResolveWinColor(int32_t winColor) { return QRgbToWinColor(WinColorToQRgb(winColor)); }

namespace {
// Uses WCAG relative luminance: each sRGB channel is made linear, then weighted 0.2126, 0.7152 and
// 0.0722. White gives 1 and black gives 0.
double Luminance(int32_t winColor) {
    const QRgb rgb = WinColorToQRgb(winColor);
    auto linear = [](int c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(rgb)) + 0.7152 * linear(qGreen(rgb)) + 0.0722 * linear(qBlue(rgb));
}
} // namespace

double ContrastRatio(int32_t a, int32_t b) {
    const double la = Luminance(a), lb = Luminance(b);
    // The result is independent of argument order. White on black gives 1.05 / 0.05 = 21, and a
    // colour against itself gives 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

int32_t ReadableOn(int32_t fore, int32_t back, double ratio) {
    // Returns 'fore' unchanged when it already passes, so a system-colour code stays a code. Every
    // mixed colour returned below is a plain value.
    if (ContrastRatio(fore, back) >= ratio) return fore;
    // When white and black contrast equally with 'back', white is chosen.
    const int32_t toward = ContrastRatio(vbWhite, back) >= ContrastRatio(vbBlack, back) ? vbWhite : vbBlack;
    const QRgb from = WinColorToQRgb(fore), to = WinColorToQRgb(toward);
    // In twentieths: the colour keeps as much of its own hue as it can.
    for (int step = 1; step < 20; ++step) {
        // Mixes channel by channel, rounding halves away from zero. From 100 toward 255 at step 5
        // gives 100 + lround(38.75) = 139.
        auto part = [&](int a, int b) { return a + static_cast<int>(std::lround((b - a) * step / 20.0)); };
        const int32_t mixed =
            VbRGB(part(qRed(from), qRed(to)), part(qGreen(from), qGreen(to)), part(qBlue(from), qBlue(to)));
        if (ContrastRatio(mixed, back) >= ratio) return mixed;
    }
    // No mix in steps 1 to 19 reached the ratio, so the pure white or black is returned.
    return toward;
}

} // namespace zv
