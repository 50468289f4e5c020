#pragma once
// Form geometry of the old runtime is in twips; this screen has 15 twips per
// pixel in both directions (96 dots per inch).
#include <cmath>

namespace zv {

constexpr int TwipsPerPixel = 15;
inline int TwipsPerPixelX() { return TwipsPerPixel; }
inline int TwipsPerPixelY() { return TwipsPerPixel; }

// Whole pixels, halves to even (the default rounding mode), as the runtime did.
inline int TwipsToPixels(double twips) { return static_cast<int>(std::nearbyint(twips / TwipsPerPixel)); }
inline int PixelsToTwips(int pixels) { return pixels * TwipsPerPixel; }
inline double PixelsToTwips(double pixels) { return pixels * TwipsPerPixel; }

} // namespace zv
