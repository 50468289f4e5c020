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

} // namespace zv
