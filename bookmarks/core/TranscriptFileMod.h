#pragma once
// Transcript files: a transcript followed by the file's bookmark list between
// two marker lines, so that it loads back with its bookmarks. ".rtf" files are
// rich text, ".txt" files plain text (formatting lost). Both transcript windows
// save and load them through here, each with its own transcript field.
#include "app/BookmarkSet.h"
#include "platform/RichText.h"
#include <cstdint>
#include <functional>
#include <string>

namespace zv {

extern const char* const TranscriptNoEditLine;   // "Do not edit anything below here. ..."
extern const char* const TranscriptStartMarker;  // "***BookmarkForLoadingStart***"
extern const char* const TranscriptEndMarker;    // "***BookmarkForLoadingEnd***"
extern const char* const TranscriptFilter;       // the file dialogs' filter

// The largest transcript file Load takes: far beyond a study's transcript,
// small enough that loading and showing it takes seconds, not minutes.
inline constexpr int64_t TranscriptMaxBytes = int64_t(4) << 20;

enum class TranscriptForm { Other, Rtf, Txt };
// By the name's last four characters.
TranscriptForm TranscriptFormOf(const std::string& path);

// The file's whole content: the transcript, the marker lines and the list.
RichTextDoc TranscriptFileContent(const RichTextDoc& transcript, const BookmarkSet& set);

// Save after the dialog: refuses another extension (with its message), writes
// the transcript file and, for a file that has a name, its bookmark files
// (".KvBok", which opening reads, and the ".bok" one). The bookmarks count as
// saved (Changed cleared) only when all of it was written. False after a
// message when the transcript file could not be written.
bool SaveTranscriptFile(const std::string& path, const RichTextDoc& transcript, int32_t fileNo);

// Load after the dialog into box (the window's transcript) and record fileNo;
// a file larger than TranscriptMaxBytes is refused with a message saying so;
// field is the record's transcript the window shows. refill lets the window
// show the loaded bookmarks (and refill box from field) before the marker line
// is taken out of the transcript.
enum class TranscriptLoadResult { Refused, NoStartMarker, NoEndMarker, Loaded };
TranscriptLoadResult LoadTranscriptFile(const std::string& path, RichTextDoc& box, int32_t fileNo,
                                        std::string BookmarkSet::*field, const std::function<void()>& refill);

} // namespace zv
