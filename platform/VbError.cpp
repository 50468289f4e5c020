/*
 * Gives the old runtime's description for each error number and throws VbError carrying the number
 * and a text.
 */
#include "platform/VbError.h"

namespace zv {

std::string VbErrorText(int number) {
    switch (number) {
    case vbErrInvalidCall: return "Invalid procedure call or argument";
    case vbErrOverflow: return "Overflow";
    case vbErrOutOfMemory: return "Out of memory";
    case vbErrSubscript: return "Subscript out of range";
    case vbErrDivByZero: return "Division by zero";
    case vbErrTypeMismatch: return "Type mismatch";
    case vbErrBadFileName: return "Bad file name or number";
    case vbErrFileNotFound: return "File not found";
    case vbErrBadFileMode: return "Bad file mode";
    case vbErrFileAlreadyOpen: return "File already open";
    case vbErrDeviceIO: return "Device I/O error";
    case vbErrFileExists: return "File already exists";
    case vbErrDiskFull: return "Disk full";
    case vbErrInputPastEnd: return "Input past end of file";
    case vbErrPermissionDenied: return "Permission denied";
    case vbErrPathFileAccess: return "Path/File access error";
    case vbErrPathNotFound: return "Path not found";
    case vbErrObjectNotSet: return "Object variable or With block variable not set";
    case vbErrCancel: return "Cancel was selected.";
    // A number not listed here, including one the program defines itself, gets this generic text.
    default: return "Application-defined or object-defined error";
    }
}

void RaiseVbError(int number, const std::string& description) {
    // An empty description is replaced by the standard text for the number, so a caller may pass
    // only the number.
    throw VbError(number, description.empty() ? VbErrorText(number) : description);
}

} // namespace zv
