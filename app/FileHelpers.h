#pragma once
// Small file helpers every file-handling part calls.
#include <cstdint>
#include <string>

namespace zv {

extern int32_t TempFileCounter;   // the number in the last temporary name

int64_t GetFreeDiskSpace();                  // bytes free on TempRoot's drive; 0 on failure
bool WarnIfDiskSpaceLow(int64_t neededBytes); // true when free > needed, else warns
bool FileExists(const std::string& name);
bool DeleteFileIfExists(const std::string& name);
// The question before a save replaces a file: Yes, No (choose another name) or Cancel.
int AskReplaceFile(const std::string& path);
// Every save's first look at its target: true, after a message naming it
// (titled 'title' when one is given), when the target is no file that can be
// written (a folder, a pipe, a device, a socket). Nothing is opened to see.
bool RefuseNotAFile(const std::string& path, const std::string& title = {});
std::string GetFileExtension(const std::string& path);  // lower case
std::string MakeValidFileName(const std::string& name);
// A new file in the run folder, "tmN.tmp" (or another extension), created empty
// and never handed out twice in a run.
std::string NewTempFileName(const std::string& ext = "tmp");
void TruncateFile(const std::string& name, int32_t length);
std::string GetWindowsDrive();
// Run-folder deletion: only files whose canonical path lies inside this run's folder.
bool DeleteRunFolderFile(const std::string& name);
bool IsRunFolderFile(const std::string& name);

} // namespace zv
