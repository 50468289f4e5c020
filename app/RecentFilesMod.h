#pragma once
// The five most recently opened or saved files, most recent first, kept in the
// settings section LastFiles.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zv {

// Moves fileName to the top (when not empty) and stores the list; returns the
// stored entries 1..5 (slot 0 unused). A name with a line break is left out.
std::array<std::string, 6> UpdateRecentFilesList(const std::string& fileName);
// Menu caption of an entry: whole below 38 characters, else first 3 + " .. " + last 30.
std::string RecentFileCaption(const std::string& entry);

// Stores the list with fileName on top and has the File menu show it.
void UpdateRecentFiles(const std::string& fileName);

std::string HelpFilePath();
void SetHelpFile(intptr_t ownerWindow);
void ClearHelpFile();
extern std::string AppHelpFile;

} // namespace zv
