#pragma once
#include <string>

namespace zv {
std::string SecondsToTimeText(float seconds);
float TimeTextToSeconds(const std::string& text);
} // namespace zv
