#pragma once
#include <string>

namespace zv {
// A time as the display boxes show it: "05.25", "01:05", "1:02:05.50".
std::string SecondsToTimeText(float seconds);
// The same time inside a sentence, where "01.49" would be read as minutes:
// "1.49 seconds", "1 second", and from a minute on "1:05" or "1:02:05.50".
std::string SecondsInWords(float seconds);
float TimeTextToSeconds(const std::string& text);
} // namespace zv
