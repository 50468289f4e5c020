/*
 * Maps old font names to installed families and builds the QFont the forms use, with MakeFont
 * taking its family from MapFontName.
 */
#include "platform/qt/FontMap.h"
#include "platform/VbNum.h"

namespace zv {

std::string MapFontName(const std::string& oldName) {
    // Matching ignores case and surrounding blanks, yet a Liberation or DejaVu name comes back in
    // its own spelling, only trimmed.
    const std::string n = LCase(Trim(oldName));
    if (n == "arial") return "Liberation Sans";
    if (n == "arial narrow") return "Liberation Sans Narrow";
    if (n.rfind("liberation ", 0) == 0 || n.rfind("dejavu ", 0) == 0) return Trim(oldName);
    return "DejaVu Sans";
}

QFont MakeFont(const std::string& name, double sizePoints, bool bold, bool italic, bool underline) {
    QFont f(QString::fromStdString(MapFontName(name)));
    // A size of zero or below gets 8.25 points.
    f.setPointSizeF(sizePoints > 0 ? sizePoints : 8.25);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    // Pixel-exact text as on the old screen: no sub-pixel positioning.
    f.setStyleStrategy(QFont::NoSubpixelAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

} // namespace zv
