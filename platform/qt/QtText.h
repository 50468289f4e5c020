#pragma once
// The program's texts are UTF-8 std::strings; Qt's are QStrings.
#include <QString>
#include <string>

namespace zv {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }

} // namespace zv
