#pragma once
#include <cstdlib>
#include <functional>
#include <string>

namespace zv {
// The start-up procedure: prepares the global state, the shared objects and
// the two windows, switches sound on and opens a file named on the command
// line. Returns false when start-up failed before the main window existed.
bool Main(const std::string& commandLine);
// The close handler's exit steps after the user agreed to close.
void ShutdownSteps();
// Set once the program's own message loop runs (after Main), at the loop
// level SignalEnd().MainLoopLevel.
extern bool MainLoopRunning;
// Empty in the program. A test program built from the program's own main.cpp
// sets its user here before main() runs (tests/record/child); main() runs it
// once Main has succeeded, as the message loop starts.
std::function<void()>& ProgramUser();
// A terminate or interrupt signal: in the message loop, CloseOnSignal; while
// a command waits with the message loop running (a copy, an outside program,
// a batch), the wait ends as Cancel and CloseOnSignal comes once the command
// has returned; inside any other loop (a start-up box, a modal window) the
// exit steps run and the process ends with status 0 at once, since the loop
// that holds it would otherwise carry on.
void EndOnSignal();
// What EndOnSignal goes by: the level of the program's own message loop (1
// under QApplication::exec; a test that drives the loop itself sets 0), and
// how it ends the process at once (std::_Exit; such a test replaces it).
struct SignalEnding {
    int MainLoopLevel = 1;
    void (*EndProcessNow)(int) = [](int status) { std::_Exit(status); };
};
SignalEnding& SignalEnd();
// SIGTERM and SIGINT reach EndOnSignal through the message loop (a pipe the
// handler writes to), whatever window is open.
void CloseOnSignals();
// The message loop's part of it: a recording ends (its take kept for the next
// start, the main window back), then the main window closes as usual, with
// its save questions.
void CloseOnSignal();
} // namespace zv
