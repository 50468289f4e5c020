#pragma once
// The file dialogs' filter text of the old runtime: "desc|pattern|desc|pattern",
// patterns within one entry separated by ';'. Pure text work, no windows.
#include <string>
#include <vector>

namespace zv {

struct FileFilterEntry {
    std::string Description;
    std::vector<std::string> Patterns;   // as written ("*.Wav", "*.*")
};

// Splits the filter text. A trailing description without a pattern gets "*";
// empty patterns are dropped; an empty text gives no entries.
std::vector<FileFilterEntry> ParseFileFilter(const std::string& filter);

// One entry as a Qt name filter: "desc (p1 p2)". "*.*" means every file there,
// so it becomes "*".
std::string QtNameFilter(const FileFilterEntry& e);

// True when the name part of the path has an extension ("a.b", not ".profile").
bool HasFileExtension(const std::string& path);

// The name the dialog returns when the user typed no extension: the first
// concrete extension of the chosen filter ("*.mp3" gives "mp3"; spelled as the
// default extension when the two differ only in case), else the default one; nothing is added without a default extension, as there.
// A name typed with a final dot ("notes.") is taken without the dot and gets none.
std::string ApplyDefaultExtension(const std::string& path, const std::string& defaultExt,
                                  const FileFilterEntry* chosen);

} // namespace zv
