#pragma once
#include <string>

namespace zv {
// Shows a guide tip unless the user has dismissed it (key) or tips are off.
void ShowUserGuideTip(const std::string& message, const std::string& key, bool forceShow);
} // namespace zv
