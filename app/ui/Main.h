#pragma once
#include <functional>
#include <string>

namespace zv {
// The start-up procedure: prepares the global state, the shared objects and
// the two windows, switches sound on and opens a file named on the command
// line. Returns false when start-up failed before the main window existed.
bool Main(const std::string& commandLine);
// The close handler's exit steps after the user agreed to close.
void ShutdownSteps();
// Set once the program's own message loop runs (after Main).
extern bool MainLoopRunning;
// Empty in the program. A test program built from the program's own main.cpp
// sets its user here before main() runs (tests/record/child); main() runs it
// once Main has succeeded, as the message loop starts.
std::function<void()>& ProgramUser();
// A terminate or interrupt signal: in the message loop, CloseOnSignal; inside
// any other loop (a start-up box, a modal window) the exit steps run and the
// process ends with status 0 at once, since the loop that holds it would
// otherwise carry on.
void EndOnSignal();
// The message loop's part of it: a recording ends (its take kept for the next
// start, the main window back), then the main window closes as usual, with
// its save questions.
void CloseOnSignal();
} // namespace zv
