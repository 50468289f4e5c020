#pragma once
// Small file helpers every file-handling part calls.
#include "platform/Dialogs.h"
#include "platform/VbError.h"
#include <cstdint>
#include <string>

namespace zv {

extern int32_t TempFileCounter;   // the number in the last temporary name

int64_t GetFreeDiskSpace();                  // bytes free on TempRoot's drive; 0 on failure
// The Options window's field for the temporary folder, captioned as the user sees it.
inline constexpr const char* TempFolderCaption = "Path for temporary files:";
// The temporary folder as the Options window shows it (TempRoot); the run
// folder inside it means nothing to the user.
std::string TempFolderShown();
// What a command says when a write into the run folder failed with err: that
// the temporary folder's disk is full (or failed), which folder (TempRoot, as
// the Options window shows it), the room the command needs there (needed <= 0:
// not known) and where another folder is chosen. The run folder's own files
// mean nothing to the user. With no descriptor free (no fault of the disk):
// what ran out and what frees some.
std::string TempDiskFaultText(int err, int64_t needed);
// True when the temporary folder's disk has more than neededBytes free; else
// false, after a box that names the folder, the room free and the room needed.
bool WarnIfDiskSpaceLow(int64_t neededBytes);
bool FileExists(const std::string& name);
bool DeleteFileIfExists(const std::string& name);
// The question before a save replaces a file: Yes, No (choose another name) or Cancel.
int AskReplaceFile(const std::string& path);
// Every save's first look at its target: true, after a message naming it
// (titled 'title' when one is given), when the target is no file that can be
// written (a folder, a pipe, a device, a socket). Nothing is opened to see.
bool RefuseNotAFile(const std::string& path, const std::string& title = {});
// A save route's dialog: the name chosen, as typed, is looked at before the
// route adds its extension, so "/dev/null" is refused as what it is (not
// written as "/dev/null.wav"), and the dialog comes back with it
// (ShowAgainWith). No Files: cancelled.
FileDialogResult AskSaveFile(FileDialogRequest& req);
std::string GetFileExtension(const std::string& path);  // lower case
std::string MakeValidFileName(const std::string& name);
// A new file in the run folder, "tmN.tmp" (or another extension), created empty
// and never handed out twice in a run.
std::string NewTempFileName(const std::string& ext = "tmp");
// Raises for a temporary name that could not be made, saying why.
[[noreturn]] void RaiseNoTempName();
void TruncateFile(const std::string& name, int32_t length);
std::string GetWindowsDrive();
// Run-folder deletion: only files whose canonical path lies inside this run's folder.
bool DeleteRunFolderFile(const std::string& name);
bool IsRunFolderFile(const std::string& name);
// Runs fn; a failure of a run-folder file comes out told as TempDiskFaultText
// says, with the room *needed holds by then (none: not known). Other faults
// go on as they are.
template <class F>
auto TellTempDiskFaults(F&& fn, const int64_t* needed = nullptr) -> decltype(fn()) {
    try {
        return fn();
    } catch (const VbFileError& e) {
        if (!IsRunFolderFile(e.Path)) throw;
        RaiseVbError(e.Number, TempDiskFaultText(e.Errno, needed ? *needed : 0));
    }
}

} // namespace zv
