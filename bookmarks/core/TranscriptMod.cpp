/*
 * Writes and reads transcript entries in a RichTextDoc for the two kinds, Quick and Dump. Each
 * entry is a forward line, a bold reversal line, a time line and a blank line. EntryInsertPosition
 * places a new entry so that the entries stay in order of start time. EntryLineTime recognises
 * time lines and reads their start time, and both that ordering and AppendClusters depend on it.
 * AppendClusters then adds, at the end of the text, the entries sorted by time.
 */
#include "bookmarks/core/TranscriptMod.h"
#include "app/TimeText.h"
#include "platform/VbNum.h"
#include "platform/Text.h"
#include <algorithm>
#include <cmath>

namespace zv {

namespace {

const char* const NotWritten = "[not written]";

// The parts of s split at delim when there are exactly two.
bool SplitInTwo(const std::string& s, const std::string& delim, std::string& a, std::string& b) {
    const std::vector<std::string> parts = Split(s, delim);
    // The split must give exactly two parts, so a Dump reversal line whose text holds a second ":
    // " gets an empty label.
    if (parts.size() != 2) return false;
    a = parts[0];
    b = parts[1];
    return true;
}

std::string OrNotWritten(const std::string& s) { return Trim(s).empty() ? NotWritten : s; }

// The label a cluster line shows for the entry line at index i.
std::string EntryLabel(TranscriptKind kind, const std::vector<std::string>& lines, size_t i) {
    if (i == 0) return {};
    // The label is the line above the time line, which is the reversal line; for Dump, the name
    // before ": " is dropped.
    if (kind == TranscriptKind::Quick) return lines[i - 1];
    std::string name, text;
    return SplitInTwo(lines[i - 1], ": ", name, text) ? text : std::string();
}

} // namespace

bool EntryLineTime(TranscriptKind kind, const std::string& line, float& seconds) {
    std::string a, b;
    if (kind == TranscriptKind::Quick) {
        if (line.size() <= 6 || line.compare(0, 6, "Time: ") != 0) return false;
        if (!SplitInTwo(line.substr(6), " - ", a, b)) return false;
        seconds = TimeTextToSeconds(a);
    } else {
        if (line.size() <= 4 || line.compare(0, 4, "F = ") != 0) return false;
        std::string forward, reversal, end;
        // A Dump time line reads "F = ..., R = a to b", and a, the reversal's start, is the time
        // used.
        if (!SplitInTwo(line, ", R = ", forward, reversal) || !SplitInTwo(reversal, " to ", a, end)) return false;
        seconds = TimeTextToSeconds(a);
    }
    // seconds is written even when it comes out non-finite; the false result then keeps that line
    // out of ordering and clusters.
    return std::isfinite(seconds);
}

int32_t EntryInsertPosition(TranscriptKind kind, const std::string& text, float start) {
    if (text.empty()) return 0;
    const std::vector<std::string> lines = Split(text, CRLF);
    int64_t pos = 0, after = 0;
    float previous = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Positions count characters plus 2 for each CRLF. The last line has no CRLF, hence the
        // clamp to the text length.
        pos += RichTextDoc::CharCount(lines[i]) + 2;
        float t = 0;
        if (!EntryLineTime(kind, lines[i], t)) continue;
        // With entries at 10 s and 30 s, a start of 20 stops at the 30 s entry and inserts after
        // the 10 s block and its blank line. A start of 5 stops at once and inserts at 0, and a
        // start of 40 goes after the last entry.
        if (start < t && start >= previous) break;
        after = pos + (i + 1 < lines.size() && lines[i + 1].empty() ? 2 : 0);
        previous = t;
    }
    return static_cast<int32_t>(std::min<int64_t>(after, RichTextDoc::CharCount(text)));
}

void InsertPieces(RichTextDoc& doc, int32_t pos, const std::vector<TranscriptPiece>& pieces) {
    for (const TranscriptPiece& p : pieces) {
        doc.Select(pos, 0);
        doc.SetSelBold(p.Bold);
        doc.SetSelText(p.Text);
        pos = doc.SelStart();
    }
    doc.SetSelBold(false);
}

void AddQuickEntry(RichTextDoc& doc, const std::string& forward, const std::string& reversal,
                   const std::string& timeCaption, float start) {
    // A blank caption becomes "Time: [Failed]", which holds no " - ", so EntryLineTime passes that
    // entry over in later ordering and clusters.
    const std::string time = Trim(timeCaption).empty() ? "Time: [Failed]" : timeCaption;
    InsertPieces(doc, EntryInsertPosition(TranscriptKind::Quick, doc.Text(), start),
                 {{OrNotWritten(forward) + CRLF, false}, {OrNotWritten(reversal) + CRLF, true}, {time + CRLF + CRLF, false}});
}

void AddDumpEntry(RichTextDoc& doc, DumpEntryTexts e) {
    // The placeholder keeps the ": " that EntryLabel splits at.
    if (Trim(e.ReversalName).empty()) e.ReversalName = "??: ";
    InsertPieces(doc, EntryInsertPosition(TranscriptKind::Dump, doc.Text(), e.ReversalStart),
                 {{OrNotWritten(e.Forward) + CRLF, false},
                  {e.ReversalName, false},
                  {OrNotWritten(e.Reversal) + CRLF, true},
                  {e.ForwardTimes + ", " + e.ReversalTimes + CRLF + CRLF, false}});
}

bool AppendClusters(RichTextDoc& doc, TranscriptKind kind) {
    const std::string text = doc.Text();
    if (text.empty()) return false;
    const std::vector<std::string> lines = Split(text, CRLF);
    struct Entry {
        float Time;
        std::string Label;
    };
    std::vector<Entry> entries;
    for (size_t i = 0; i < lines.size(); ++i) {
        float t = 0;
        if (EntryLineTime(kind, lines[i], t)) entries.push_back({t, EntryLabel(kind, lines, i)});
    }
    if (entries.size() < 2) return false;
    // Equal times keep their order of appearance.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.Time < b.Time; });
    // entries has at least two elements here, so the division is by one or more.
    const float average = (entries.back().Time - entries.front().Time) / static_cast<float>(entries.size() - 1);

    std::vector<TranscriptPiece> pieces;
    pieces.push_back({CRLF + "Clusters: (1 reversal every " + Format(average, "00.00") + " seconds)" + CRLF, false});
    for (size_t k = 0; k < entries.size(); ++k) {
        std::string lead;
        // Times of 10, 20 and 40 give an average gap of 15. The 20 → 40 gap exceeds it and gets a
        // blank line before it; the 10 → 20 gap does not.
        if (k > 0) lead = entries[k].Time - entries[k - 1].Time > average ? CRLF + CRLF : CRLF;
        pieces.push_back({lead + SecondsToTimeText(entries[k].Time) + ": ", false});
        pieces.push_back({entries[k].Label, true});
    }
    pieces.push_back({CRLF, false});
    InsertPieces(doc, doc.Length(), pieces);
    return true;
}

} // namespace zv
