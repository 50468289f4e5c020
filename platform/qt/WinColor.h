#pragma once
// Windows colour values (0x00BBGGRR, red in the low byte) and the system colours
// of the old forms (0x80000000 | index) converted to and from Qt colours. Every
// conversion goes through here.
#include <QColor>
#include <cstdint>

namespace zv {

// System colours the forms use, as the old runtime numbered them.
enum VbSystemColor : uint32_t {
    vbScrollBars = 0x80000000u, vbDesktop = 0x80000001u, vbActiveTitleBar = 0x80000002u,
    vbInactiveTitleBar = 0x80000003u, vbMenuBar = 0x80000004u, vbWindowBackground = 0x80000005u,
    vbWindowFrame = 0x80000006u, vbMenuText = 0x80000007u, vbWindowText = 0x80000008u,
    vbTitleBarText = 0x80000009u, vbActiveBorder = 0x8000000Au, vbInactiveBorder = 0x8000000Bu,
    vbApplicationWorkspace = 0x8000000Cu, vbHighlight = 0x8000000Du, vbHighlightText = 0x8000000Eu,
    vbButtonFace = 0x8000000Fu, vbButtonShadow = 0x80000010u, vbGrayText = 0x80000011u,
    vbButtonText = 0x80000012u, vbInactiveCaptionText = 0x80000013u, vb3DHighlight = 0x80000014u,
    vb3DDKShadow = 0x80000015u, vb3DLight = 0x80000016u, vbInfoText = 0x80000017u,
    vbInfoBackground = 0x80000018u,
};

// Plain colours of the old runtime's constants.
constexpr int32_t vbBlack = 0x000000, vbRed = 0x0000FF, vbGreen = 0x00FF00, vbYellow = 0x00FFFF,
                  vbBlue = 0xFF0000, vbMagenta = 0xFF00FF, vbCyan = 0xFFFF00, vbWhite = 0xFFFFFF;
// The light grey of the old controls' faces.
constexpr int32_t SilverGrey = 0xC0C0C0;

// RGB(r, g, b) of the old runtime: each part taken modulo 256.
constexpr int32_t VbRGB(int r, int g, int b) {
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}

bool IsSystemColor(int32_t winColor);
// A system colour resolved to its plain 0x00BBGGRR value from the application's
// palette; plain colours come back as their low 24 bits.
int32_t ResolveWinColor(int32_t winColor);

QColor WinColorToQColor(int32_t winColor);
QRgb WinColorToQRgb(int32_t winColor);            // opaque
int32_t QColorToWinColor(const QColor& c);        // alpha dropped
int32_t QRgbToWinColor(QRgb rgb);

// How two colours stand apart as WCAG 2 measures it: (L1 + 0.05) / (L2 + 0.05)
// of their relative luminances, the lighter first; 1 (alike) to 21.
double ContrastRatio(int32_t a, int32_t b);
// 'fore' where it stands apart from 'back' by 'ratio' (4.5: WCAG's least for
// text); else 'fore' mixed with white or black, whichever 'back' sets off
// better, no more than it takes. Up to 4.58 every background has such a colour.
int32_t ReadableOn(int32_t fore, int32_t back, double ratio = 4.5);

} // namespace zv
