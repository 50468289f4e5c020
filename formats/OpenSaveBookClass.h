#pragma once
// The bookmark file beside an audio file: a short text header ending in
// "Data=", then one array of 32-bit integers holding the bookmarks and the two
// transcript texts. Files of the earlier ".bok" layout are read as well.
#include "app/BookmarkIni.h"
#include "app/BookmarkSet.h"
#include <cstdint>
#include <string>
#include <vector>

namespace zv {

// The one companion name of an audio file: its path with the extension replaced
// by Ext ("KvBok", or "bok" for the older name and the transcript windows).
// A path without a name (a never-saved file) has none: "".
std::string BookmarkCompanionName(const std::string& AudioPath, const std::string& Ext = "KvBok");

// Loading into a file that has bookmarks asks (Ui().AskBookmarkAddOrReplace)
// whether to add to them or replace them.

class OpenSaveBookClass {
public:
    // Writes the bookmarks of record MnkNo to FileName1, or removes the file
    // (and its ".bok" companion) when the record has none. True on success.
    bool SaveTimeLine(const std::string& FileName1, int32_t MnkNo);
    // Reads the bookmark file File1 into record MnkNo.
    void LoadTimeLine(const std::string& File1, int32_t MnkNo);

    // The file's bytes for a set (the written layout); Time is the "Time=" text.
    static std::string BookmarkFileBytes(const BookmarkSet& Set, const std::string& Time);

    std::string DumpTranscript;
    std::string QtTranscript;

private:
    std::string ReadBookmarkHeaderValue(const std::string& bytes, const std::string& key, const std::string& def);
    bool ReadBookmarkData(const std::string& bytes, BookmarkSet& loaded);
    bool ReadLegacyBookmarks(const std::string& file, const std::string& bytes, BookmarkSet& loaded);
};

} // namespace zv
