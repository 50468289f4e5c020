#pragma once
#include <cstdint>

namespace zv {
extern int32_t CurrentFile;   // defined with the file records (storage/FileRecords.h)
// Makes the new start-up document "_new" current.
void CreateStartupFile();
// Rebuilds the tab strip of open files.
void FileTabsRebuild();
} // namespace zv
