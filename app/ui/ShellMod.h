#pragma once
#include <string>

namespace zv {
// The shell's default action on a target: here only web pages, opened in the
// desktop's browser when the target is an http or https address. Failures
// are not reported; anything else is refused and nothing is started.
void ShellOpen(const std::string& target);
} // namespace zv
