#pragma once
#include <string>

namespace zv {
// The start-up procedure: prepares the global state, the shared objects and
// the two windows, switches sound on and opens a file named on the command
// line. Returns false when start-up failed before the main window existed.
bool Main(const std::string& commandLine);
// The close handler's exit steps after the user agreed to close.
void ShutdownSteps();
} // namespace zv
