#pragma once
// Telling the user of opened files that another program changed while the
// program read them in place (storage/OrgFileHolds.h): which file, and whether
// the sound was kept or how much of it is silent now.
#include <cstdint>
#include <string>
#include <vector>

namespace zv {

class FileMemoClass;

// The titles of the box: a change, a copy that could go no further (nothing
// changed the file), or both; a file only still being written.
inline constexpr const char* ChangedFilesTitle = "File changed by another program";
inline constexpr const char* StillWrittenTitle = "File still being written by another program";
inline constexpr const char* CopyStoppedTitle = "Copy of an open file stopped";
inline constexpr const char* ChangedAndCopyStoppedTitle = "File changed by another program; copy stopped";

// Acts on what the store's holds have seen (TakeChangedOrgFiles) and keeps it
// until told; documents that lost sound redraw. Between commands.
void NoticeChangedFiles();
// A change noticed cost sound, and the user was not told yet.
bool SoundLostUntold();
// What every change not yet told says ("" for none); they count as told.
std::string TakeChangedFilesText();
// Both, and the text in a box when there is one, titled for what it tells:
// what the program does when a hold has news.
void TellChangedFiles();
// Raises, naming the files, when a file a save reads was changed by another
// program before it began (not told yet) or while it ran (since 'changedAt',
// a HeldFilesChanged count): nothing is written then.
void RefuseSaveOverChangedFiles(uint64_t changedAt);
// Raises for a save whose copy of 'path' met another program's writing past
// the time it waits (what was copied may hold its bytes): nothing is written.
[[noreturn]] void RefuseSpoiledSave(uint64_t changedAt, const std::string& path);
// Seconds of the document that read silence because an opened file's sound
// could not be kept (the longer channel).
double LostSecondsIn(const FileMemoClass& doc);
// The same for frames from..to of the document, per file the lost sound was
// read from (the name it was opened under), those that lost any.
struct LostFromFile {
    std::string File;
    double Seconds = 0;
};
std::vector<LostFromFile> LostSecondsBySource(const FileMemoClass& doc, int32_t from, int32_t to);

} // namespace zv
