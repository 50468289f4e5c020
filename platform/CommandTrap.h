#pragma once
// The command boundary: a command's unexpected fault is shown with its
// description in a message box titled with the operation, as the old global
// error trap did, and the program goes on.
#include "platform/Dialogs.h"
#include "platform/VbError.h"
#include <exception>
#include <optional>
#include <string>

namespace zv {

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
