#pragma once
// The command boundary: a command's unexpected fault is shown with its
// description in a message box titled with the operation, as the old global
// error trap did, and the program goes on.
#include "platform/Dialogs.h"
#include "platform/VbError.h"
#include <exception>
#include <string>

namespace zv {

// Runs fn; returns false when it raised. A VbError shows its description; any
// other exception its what().
template <class F>
bool TrapCommand(const std::string& operation, F&& fn) {
    try {
        fn();
        return true;
    } catch (const VbError& e) {
        MsgBox(e.Description, vbOKOnly, operation);
    } catch (const std::bad_alloc&) {
        MsgBox(VbErrorText(vbErrOutOfMemory), vbOKOnly, operation);
    } catch (const std::exception& e) {
        MsgBox(e.what(), vbOKOnly, operation);
    }
    return false;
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
