#pragma once
// Fonts named for the old platform mapped to the installed sans fonts: Arial to
// Liberation Sans (same widths), every other old name to DejaVu Sans.
#include <QFont>
#include <string>

namespace zv {

// The installed family for an old font name. Names of the installed families
// themselves pass through unchanged.
std::string MapFontName(const std::string& oldName);

// A font as the forms describe one: name, size in points, bold, italic, underline.
QFont MakeFont(const std::string& name, double sizePoints, bool bold = false, bool italic = false,
               bool underline = false);

} // namespace zv
