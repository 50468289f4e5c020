#pragma once
// The command boundary: a command's unexpected fault is shown with its
// description in a message box titled with the operation, as the old global
// error trap did, and the program goes on.
#include "platform/Dialogs.h"
#include "platform/VbError.h"
#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace zv {

// Commands under way on this thread, nested: every command counts (each runs
// through the trap below, and so does every event handler of the program),
// and so does a wait that runs the window's loop inside one. What the window's
// loop lets in meanwhile (a signal, a close, a drop, news about a file) must
// not free or change what the command uses: it is put off until the command
// has returned.
int CommandsUnderWay();
class CommandUnderWay {
public:
    CommandUnderWay();
    ~CommandUnderWay();
    CommandUnderWay(const CommandUnderWay&) = delete;
    CommandUnderWay& operator=(const CommandUnderWay&) = delete;
};

// fn runs once no command is under way: posted to the window's loop at once
// when none is, else once the outermost command has returned. Run from within
// another command's wait, it is put off again.
void AfterCommand(std::function<void()> fn);
// How a call reaches the window's loop (the program's Qt side sets it); unset,
// the calls run as soon as no command is under way.
void SetAfterCommandPost(std::function<void(std::function<void()>)> post);

// A wait inside a command that runs the window's loop (a wait with the windows
// alive, a batch between its files).
class LoopInCommand {
public:
    LoopInCommand();
    ~LoopInCommand();
    LoopInCommand(const LoopInCommand&) = delete;
    LoopInCommand& operator=(const LoopInCommand&) = delete;

private:
    CommandUnderWay Command;
};
bool LoopRunsInCommand();

// The program's close (a signal, the window manager, Quit) asked for while a
// command waits: the waits end as their Cancel does, and 'close' runs once the
// command has returned. A later ask replaces an earlier one not yet run.
void CloseAfterCommand(std::function<void()> close);
bool CloseAskedDuringCommand();

// Runs fn; the description of the fault it raised, or nothing when it ran to
// its end. A VbError gives its description; any other exception its what().
template <class F>
std::optional<std::string> FaultOf(F&& fn) {
    try {
        fn();
        return std::nullopt;
    } catch (const VbError& e) {
        return e.Description;
    } catch (const std::bad_alloc&) {
        return VbErrorText(vbErrOutOfMemory);
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
}

// Runs fn; returns false when it raised, after showing the fault's description.
template <class F>
bool TrapCommand(const std::string& operation, F&& fn) {
    CommandUnderWay command;
    const std::optional<std::string> fault = FaultOf(std::forward<F>(fn));
    if (fault) MsgBox(*fault, vbOKOnly, operation);
    return !fault;
}

// An operation that reports its own success through the same trap: true only
// when fn ran to its end and returned true. A fault is shown titled with the
// operation, after the operation's own guards have put things back.
template <class F>
bool TrapOperation(const std::string& operation, F&& fn) {
    bool ok = false;
    return TrapCommand(operation, [&] { ok = fn(); }) && ok;
}

} // namespace zv
