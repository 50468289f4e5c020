#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace zv {
extern int32_t CurrentFile;   // defined with the file records (storage/FileRecords.h)
// Makes the new start-up document "_new" current.
void CreateStartupFile();
// Rebuilds the tab strip of open files.
void FileTabsRebuild();

// The one save entry: saves record FileNo. Mode 0 Save, 1 Save As (always asks
// for the name), 2 Save As MP3, -1 the batch save; it comes back -1 only when
// the user cancelled the file dialog. The save itself is installed by the file
// commands; with none installed nothing is written and the file stays changed.
using FileSaveFn = std::function<void(int32_t& Mode, int32_t FileNo)>;
void SetFileSaveCommand(FileSaveFn fn);
void FileSaveCommand(int32_t& Mode, int32_t& FileNo);

// A file dropped on a window: opened into a new record and shown. Effect
// becomes 1 when it was opened, 0 when it was not (nothing is said then).
void OpenDroppedFile(const std::string& FileName, int32_t& Effect);
} // namespace zv
