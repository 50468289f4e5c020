#pragma once
// Run-time faults of the old runtime: a number and a description. Thrown where a
// command could not go on and caught at the command boundary (see CommandTrap).
#include <stdexcept>
#include <string>

namespace zv {

class VbError : public std::runtime_error {
public:
    VbError(int number, std::string description)
        : std::runtime_error(description), Number(number), Description(std::move(description)) {}
    int Number;
    std::string Description;
};

// A failed file operation (RaiseFileError): also the system's error and the
// file, for a boundary that can say more about where the file lies.
class VbFileError : public VbError {
public:
    VbFileError(int number, std::string description, int err, std::string path)
        : VbError(number, std::move(description)), Errno(err), Path(std::move(path)) {}
    int Errno;
    std::string Path;
};

// Numbers the old runtime used; callers compare with these.
enum VbErrNo : int {
    vbErrInvalidCall = 5,
    vbErrOverflow = 6,
    vbErrOutOfMemory = 7,
    vbErrSubscript = 9,
    vbErrDivByZero = 11,
    vbErrTypeMismatch = 13,
    vbErrBadFileName = 52,
    vbErrFileNotFound = 53,
    vbErrBadFileMode = 54,
    vbErrFileAlreadyOpen = 55,
    vbErrDeviceIO = 57,
    vbErrFileExists = 58,
    vbErrDiskFull = 61,
    vbErrInputPastEnd = 62,
    vbErrPermissionDenied = 70,
    vbErrPathFileAccess = 75,
    vbErrPathNotFound = 76,
    vbErrObjectNotSet = 91,
    vbErrCancel = 32755,
};

[[noreturn]] void RaiseVbError(int number, const std::string& description = {});
std::string VbErrorText(int number);

} // namespace zv
