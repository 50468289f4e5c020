/*
 * Draws the small pictures beside the Lap and Channel Mix choices. Each public routine clears the
 * box to the window's own colours and lays out its shapes from the box's current client size. It
 * draws with the two part colours below and ends with Refresh. Colour, pen width and text position
 * live in the PictureBox itself, so each helper sets what it needs before it draws.
 */
#include "dsp/ui/ChoicePictures.h"
#include "platform/qt/PictureBox.h"
#include "platform/qt/WinColor.h"
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace zv {

namespace {

// Mid tones: white text reads on them, and they read on white and on dark grey.
constexpr int32_t FirstColor = VbRGB(45, 115, 215);    // part A, the left channel
constexpr int32_t SecondColor = VbRGB(225, 115, 20);   // part B, the right channel

// Resets colours and pen width before clearing, since the drawing routines leave the fore colour
// and width where they last set them.
void Clear(PictureBox& pic) {
    pic.SetBackColor(static_cast<int32_t>(vbWindowBackground));
    pic.SetForeColor(static_cast<int32_t>(vbWindowText));
    pic.SetDrawWidth(1);
    pic.Cls();
}

void Text(PictureBox& pic, double x, double y, const std::string& s, int32_t color) {
    pic.SetForeColor(color);
    pic.CurrentX = x;
    pic.CurrentY = y;
    pic.Print(s, false);
}

// A filled stretch of a bar with its name centred in it.
void Part(PictureBox& pic, int x1, int x2, int top, int h, int32_t fill, const std::string& name) {
    // Box corners are inclusive, so x2 - 1 and top + h - 1 make adjacent parts meet without
    // overlapping.
    pic.Line(x1, top, x2 - 1, top + h - 1, fill, LineBox::BF);
    if (name.empty()) return;
    Text(pic, (x1 + x2 - pic.TextWidth(name)) / 2.0, top + (h - pic.TextHeight(name)) / 2.0, name, vbWhite);
}

void Plain(PictureBox& pic, int x1, int x2, int top, int h) {
    pic.Line(x1, top, x2 - 1, top + h - 1, static_cast<int32_t>(vbGrayText), LineBox::B);
}

} // namespace

void DrawLapSelection(PictureBox& pic, int32_t selectionType) {
    Clear(pic);
    const int w = pic.ClientWidth(), h = pic.ClientHeight();
    // Two bars share the height with 8 pixels of margin; h = 60 gives barH = 23 and gap = 6, while
    // a very low box keeps bars at least 12 high.
    const int barH = std::max(12, (h - 14) / 2), gap = h - 2 * barH - 8;
    // The usable width splits into quarters: with w = 200, part = 48, so a = 28, b = 76 and after
    // = 124, leaving half a part of file before A.
    const int left = 4, right = w - 4, part = (right - left) / 4;
    const int a = left + part / 2, b = a + part, after = b + part;
    // Before: the selection as a band behind the file, then A and B.
    const int top = 4;
    // Type 2 highlights b to after, type 1 highlights a to b, and any other value highlights a to
    // after, both parts.
    const int selFrom = selectionType == 2 ? b : a, selTo = selectionType == 1 ? b : after;
    pic.Line(selFrom - 2, top - 3, selTo + 1, top + barH + 2, static_cast<int32_t>(vbHighlight), LineBox::BF);
    Plain(pic, left, a, top, barH);
    Part(pic, a, b, top, barH, FirstColor, "A");
    Part(pic, b, after, top, barH, SecondColor, "B");
    Plain(pic, after, right, top, barH);
    // After: A and B overlapped into one part, the rest moved up to it.
    const int low = top + barH + gap;
    Plain(pic, left, a, low, barH);
    pic.Line(a, low, b - 1, low + barH / 2 - 1, FirstColor, LineBox::BF);
    pic.Line(a, low + barH / 2, b - 1, low + barH - 1, SecondColor, LineBox::BF);
    Text(pic, (a + b - pic.TextWidth("A+B")) / 2.0, low + (barH - pic.TextHeight("A+B")) / 2.0, "A+B", vbWhite);
    // The plain rest ends one part short of the right edge, showing the file shorter by the part
    // that was overlapped.
    Plain(pic, b, right - part, low, barH);
    pic.Refresh();
}

void DrawLapTransition(PictureBox& pic, int32_t transitionStyle) {
    Clear(pic);
    const int w = pic.ClientWidth(), h = pic.ClientHeight();
    const int textH = static_cast<int>(pic.TextHeight());
    // x0 leaves room on the left for the A and B labels, and the zero line sits one text line
    // above the bottom for the caption.
    const int x0 = 22, x1 = w - 8, full = 4, none = h - textH - 6;
    pic.Line(x0, none, x1, none, static_cast<int32_t>(vbGrayText));
    pic.Line(x0, full, x0, none, static_cast<int32_t>(vbGrayText));
    pic.SetDrawWidth(2);
    std::string words;
    if (transitionStyle == 1) {
        pic.Line(x0 + 1, full + 1, x1, full + 1, FirstColor);
        pic.Line(x0 + 1, full + 5, x1, full + 5, SecondColor);
        words = "both at full level, added";
    } else {
        pic.Line(x0 + 1, full + 1, x1, none - 1, FirstColor);
        pic.Line(x0 + 1, none - 1, x1, full + 1, SecondColor);
        words = "A fades out, B fades in";
    }
    pic.SetDrawWidth(1);
    Text(pic, 6, full - 2, "A", FirstColor);
    Text(pic, 6, none - textH + 2, "B", SecondColor);
    Text(pic, x0, none + 2, words, static_cast<int32_t>(vbWindowText));
    pic.Refresh();
}

void DrawChannelMixSource(PictureBox& pic, int32_t source) {
    Clear(pic);
    const int w = pic.ClientWidth(), h = pic.ClientHeight();
    const double mid = h / 2.0, amp = h / 2.0 - 3;
    const int x0 = 14;
    pic.Line(x0, mid, w - 2, mid, static_cast<int32_t>(vbGrayText));
    Text(pic, 2, 1, "L", FirstColor);
    Text(pic, 2, h - pic.TextHeight("R") - 1, "R", SecondColor);
    // Two example waves of different pitch, on a scale of -1 to 1.
    const auto leftAt = [](double t) { return 0.6 * std::sin(2 * std::numbers::pi * t); };
    // The right wave has twice the pitch and a phase offset, so it stays distinct from the left.
    const auto rightAt = [](double t) { return 0.5 * std::sin(4 * std::numbers::pi * t + 0.8); };
    const auto mixAt = [&](double t) {
        const double l = leftAt(t), r = rightAt(t);
        switch (source) {
        case 0: return l;
        case 1: return r;
        case 2: return (l + r) / 2;
        case 3: return l + r;
        case 4: return l - r;
        case 5: return r - l;
        // Sources outside 0 to 5 give a flat line, silence.
        default: return 0.0;
        }
    };
    const auto trace = [&](auto&& wave, int32_t color, int width) {
        pic.SetDrawWidth(width);
        for (int x = x0; x < w - 2; ++x) {
            const double t1 = double(x - x0) / (w - 2 - x0), t2 = double(x + 1 - x0) / (w - 2 - x0);
            // Sums such as Left + Right can pass 1 (0.6 + 0.5), so values are clamped to keep the
            // trace inside the box.
            const double y1 = mid - amp * std::clamp(wave(t1), -1.0, 1.0);
            const double y2 = mid - amp * std::clamp(wave(t2), -1.0, 1.0);
            pic.Line(x, y1, x + 1, y2, color);
        }
    };
    trace(leftAt, FirstColor, 1);
    trace(rightAt, SecondColor, 1);
    // The mix is drawn last and thicker, so it lies on top of the two example waves.
    trace(mixAt, static_cast<int32_t>(vbWindowText), 2);
    pic.SetDrawWidth(1);
    pic.Refresh();
}

} // namespace zv
