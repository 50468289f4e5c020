#pragma once
#include <cstdint>
#include <string>

namespace zv {

// Shows a guide tip unless tips are off or the user has acknowledged it ("I know
// this"); forceShow shows an acknowledged tip too. An empty key stands for the
// message's first 50 characters. Acknowledged keys live in UserGuide.ini.
void ShowUserGuideTip(const std::string& message, const std::string& key, bool forceShow);

// The key a tip is stored under.
std::string GuideTipKey(const std::string& message, const std::string& key);
// The program folder's UserGuide.ini.
std::string UserGuideIniPath();

// Tips acknowledged in a row this run; the fifth brings one reminder.
extern int32_t GuideTipsAckInRow;

} // namespace zv
