#pragma once
// The two reversal transcripts as text: where a new entry goes, how an entry
// is written, and the cluster summary. The Quick Transcript's entries end with
// a time line "Time: <start> - <end>", the Auto Dump's with a range line
// "F = <start> to <end>, R = <start> to <end>"; both windows keep their
// entries in the order of their reversals' starts, reading those from these
// lines. Positions are those of RichTextDoc (a line break counts two).
#include "platform/RichText.h"
#include <cstdint>
#include <string>
#include <vector>

namespace zv {

enum class TranscriptKind { Quick, Dump };

// The reversal start an entry line gives (Quick: a time line; Dump: a range
// line); false for any other line ("Time: [Failed]" among them).
bool EntryLineTime(TranscriptKind kind, const std::string& line, float& seconds);

// The position before the first entry whose reversal starts after start (and
// not before the entry in front of it), after the empty line that ends the
// entry before; the top when the text has no entry line.
int32_t EntryInsertPosition(TranscriptKind kind, const std::string& text, float start);

struct TranscriptPiece {
    std::string Text;
    bool Bold = false;
};
// Inserts the pieces one after the other from pos.
void InsertPieces(RichTextDoc& doc, int32_t pos, const std::vector<TranscriptPiece>& pieces);

// Quick Transcript's Add: the forward text, the reversal text in bold and the
// time caption ("[not written]" / "Time: [Failed]" for blank ones), then an
// empty line, placed by start (seconds).
void AddQuickEntry(RichTextDoc& doc, const std::string& forward, const std::string& reversal,
                   const std::string& timeCaption, float start);

// Auto Dump's Add. Blank texts are written as the window writes them.
struct DumpEntryTexts {
    std::string Forward;        // "F1: remark"
    std::string ReversalName;   // "R1: "
    std::string Reversal;       // the reversal's remark, bold
    std::string ForwardTimes;   // "F = a to b"
    std::string ReversalTimes;  // "R = a to b"
    float ReversalStart = 0;
};
void AddDumpEntry(RichTextDoc& doc, DumpEntryTexts e);

// Appends the cluster summary of the entries in doc; false (and nothing
// added) when the text is empty or holds fewer than two entries.
bool AppendClusters(RichTextDoc& doc, TranscriptKind kind);

} // namespace zv
