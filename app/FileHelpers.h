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
