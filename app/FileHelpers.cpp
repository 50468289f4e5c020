/*
 * Helpers around files and the temporary folders. They cover free-space checks and fault texts for
 * the temporary folder's disk, the existence, deletion and truncation of files, and a save dialog
 * that refuses names that are not files. They also clean up extensions and file names and draw
 * temporary names from the run folder. The temporary folder texts name TempRoot, or the folder
 * part of SessionTempDir when TempRoot is empty, so they depend on start-up having set those
 * globals.
 */
#include "app/FileHelpers.h"
#include "app/AppGlobals.h"
#include "platform/Dialogs.h"
#include "platform/Env.h"
#include "platform/FileReplacer.h"
#include "platform/Paths.h"
#include "platform/TempNames.h"
#include "platform/Text.h"
#include "platform/VbNum.h"
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace zv {

// Kept across the whole run and handed to AllocateTempName on each new temporary name.
int32_t TempFileCounter = 0;

int64_t GetFreeDiskSpace() {
    // Measures TempRoot, or SysTempDir before TempRoot is set. A negative result is reported as 0.
    int64_t f = FreeSpace().FreeBytes(TempRoot.empty() ? SysTempDir : TempRoot);
    return f < 0 ? 0 : f;
}

std::string TempFolderShown() { return TempRoot.empty() ? FolderPart(SessionTempDir) : TempRoot; }

namespace {
// Where another temporary folder is chosen.
std::string OtherTempFolderText() {
    return std::string("choose another temporary folder: Tools > Options, page File/Folder, \"") + TempFolderCaption +
           "\" (used from the next start)";
}
} // namespace

std::string TempDiskFaultText(int err, int64_t needed) {
    // No descriptor free is no fault of the disk.
    if (NoDescriptorFree(err)) return TooManyFilesText(err) + " Your file is as it was.";
    const bool full = FileErrorNumber(err) == vbErrDiskFull;
    const std::string folder = TempFolderShown();
    std::string text = full ? "The disk of the temporary folder is full:"
                            : "The disk of the temporary folder failed (" + std::string(std::strerror(err)) + "):";
    text += CRLF + folder;
    // A need of 0 or less leaves out the line about the room needed.
    if (needed > 0) text += CRLF + "This command needs about " + RoomText(needed) + " free there.";
    text += CRLF + "Your file is as it was. " + (full ? "Free some room on that disk" : "Check that disk") + ", or " +
            OtherTempFolderText() + ".";
    return text;
}

bool WarnIfDiskSpaceLow(int64_t neededBytes) {
    const int64_t free = GetFreeDiskSpace();
    // Free space must exceed the need. Free and needed both at 100 bytes still warn and return
    // false.
    if (free > neededBytes) return true;
    MsgBox("Free disk space for this is low." + CRLF + "The temporary folder " + TempFolderShown() + " has " +
               KeptText(free) + " free, and work on this may need about " + RoomText(neededBytes) + " there." +
               CRLF + "Free some room on that disk, or " + OtherTempFolderText() + ".",
           vbOKOnly);
    return false;
}

bool FileExists(const std::string& name) { return !Trim(name).empty() && IsRegularFile(name); }

bool DeleteFileIfExists(const std::string& name) {
    // An empty or missing name counts as deleted.
    if (name.empty() || !FileExists(name)) return true;
    // A read-only file stays, as it did on the old platform (root included).
    if (IsReadOnlyFile(name)) return false;
    RemoveFile(name);
    // Success is judged by whether the file is still there, not by what RemoveFile reports.
    return !FileExists(name);
}

int AskReplaceFile(const std::string& path) {
    return MsgBox(path + " already exists.\r\nDo you want to replace it?", vbYesNoCancel);
}

bool RefuseNotAFile(const std::string& path, const std::string& title) {
    if (!IsNotAFile(path)) return false;
    MsgBox(NotAFileText(path), vbOKOnly, title);
    return true;
}

FileDialogResult AskSaveFile(FileDialogRequest& req) {
    // Shows the dialog again with the refused name until the user cancels or picks something that
    // is a file or a new name.
    for (;;) {
        FileDialogResult res = Dialogs().SaveFile(req);
        if (res.Files.empty() || !RefuseNotAFile(res.Files[0])) return res;
        req.ShowAgainWith(res.Files[0]);
    }
}

std::string GetFileExtension(const std::string& path) {
    if (Trim(path).empty()) return {};
    std::string last = NamePart(path);
    if (Trim(last).empty()) return {};
    size_t p = last.rfind('.');
    // "dir/Song.WAV" gives "wav", but a name with no dot, such as "readme", gives the whole
    // lower-cased name.
    return LCase(p == std::string::npos ? last : last.substr(p + 1));
}

std::string MakeValidFileName(const std::string& name) {
    std::string out;
    for (char ch : name) {
        unsigned char c = static_cast<unsigned char>(ch);
        // Control characters, DEL and the reserved path characters are dropped, not replaced, so
        // "a:b?.wav" becomes "ab.wav".
        if (c < 32 || c == 127) continue;
        switch (ch) {
        case '/': case '\\': case ':': case '*': case '?': case '<': case '>': case '|': case '"':
            continue;
        default:
            out += ch;
        }
    }
    // "." and ".." would name folders, so they become empty.
    if (out == "." || out == "..") out.clear();
    return out;
}

std::string NewTempFileName(const std::string& ext) {
    return AllocateTempName(SessionTempDir, TempFileCounter, ext);
}

void RaiseNoTempName() {
    const int err = TempNameError();
    // No descriptor free: the run folder is not where anything ran out.
    if (NoDescriptorFree(err)) RaiseVbError(vbErrBadFileName, "No temporary file could be made. " + TooManyFilesText(err));
    RaiseVbError(vbErrBadFileName, "No temporary file name could be made in the run folder: " +
                                       FileErrorText(err, SessionTempDir));
}

void TruncateFile(const std::string& name, int32_t length) {
    // A missing file or a negative length does nothing, and an open or truncate failure is silent.
    if (!FileExists(name) || length < 0) return;
    int fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    if (::ftruncate(fd, length) != 0) { /* left as it was */ }
    ::close(fd);
}

std::string GetWindowsDrive() { return "C"; }

bool IsRunFolderFile(const std::string& name) {
    // An empty SessionTempDir means no file counts as a run-folder file.
    return !SessionTempDir.empty() && PathInside(name, SessionTempDir);
}

bool DeleteRunFolderFile(const std::string& name) {
    // Files outside the run folder are never deleted here, and the result is false for them.
    if (!IsRunFolderFile(name)) return false;
    return DeleteFileIfExists(name);
}

} // namespace zv
