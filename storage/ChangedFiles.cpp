#include "storage/ChangedFiles.h"
#include "app/TimeText.h"
#include "platform/Dialogs.h"
#include "platform/HeldFile.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include "storage/FileRecords.h"
#include "storage/OrgFileHolds.h"
#include "storage/WoroFileBlockMod.h"
#include <algorithm>
#include <climits>
#include <vector>

namespace zv {

namespace {

struct Notice {
    std::string Path;
    bool Kept = false;
    std::string Why;
    std::string Lost;     // per document: how much of it is silent now
    std::string NoCopy;   // no copy could be made after all: all there is to say
    int64_t GrewAfter = -1;   // it grew: bytes copied before, as opened (-1: it did not)
    std::string GrewFrom;     // per document: where what was copied after begins
};
std::vector<Notice> Untold;

// Samples of frames from..to of a document (the longer channel) that read
// silence because they could not be kept, of the slots 'of' accepts. What a
// block lost is its end: the file was kept up to some byte.
template <class Of> int64_t LostSamples(const FileMemoClass& doc, Of of, int64_t from, int64_t to) {
    int64_t most = 0;
    for (const std::vector<int32_t>* list : {&doc.BlockListL(), &doc.BlockListR()}) {
        int64_t samples = 0, at = 1;
        for (size_t i = 1; i < list->size(); ++i) {
            const int32_t b = (*list)[i];
            if (b < 1 || b > BlocksCount()) continue;
            const int64_t start = at;
            at += Blocks[b].Length;
            // A block loaded or written out since tells its loss itself.
            const bool inPlace = Blocks[b].Kind == BlkOrgFile;
            if (!of(inPlace ? Blocks[b].FileIndex : Blocks[b].LostSlot) || (!inPlace && Blocks[b].LostTail == 0))
                continue;
            const int64_t lostFrom = at - (inPlace ? OrgBlockLostSamples(b) : Blocks[b].LostTail);
            samples += std::max<int64_t>(0, std::min(at - 1, to) - std::max({start, lostFrom, from}) + 1);
        }
        most = std::max(most, samples);
    }
    return most;
}

template <class Of> double LostSeconds(const FileMemoClass& doc, Of of) {
    const int64_t most = LostSamples(doc, of, 1, INT64_MAX);
    return doc.WavFmtFreq > 0 ? static_cast<double>(most) / doc.WavFmtFreq : 0;
}

// "title: 12.5 seconds" for each open document that reads what was lost of the slot's file.
std::string LostPerDocument(int32_t slot) {
    std::string text;
    for (int32_t n = 1; n <= FileRecordsMax; ++n) {
        const FileRecord* r = OpenFileRecord(n);
        if (!r) continue;
        const FileMemoClass& doc = *r->FileMemo;
        const double seconds = LostSeconds(doc, [&](int32_t s) { return s == slot; });
        if (seconds <= 0) continue;
        doc.AnnounceSamplesChanged();
        text += CRLF + "    " + ShownFileName(*r) + ": " + Format(seconds, "0.0") + " seconds";
    }
    return text;
}

// "title: from 1.49 seconds on" (or "from 1:23.45 on") for each open document that reads the slot's file
// past its first 'bytes': from its first frame that does.
std::string FromPerDocument(int32_t slot, int64_t bytes) {
    std::string text;
    for (int32_t n = 1; n <= FileRecordsMax; ++n) {
        const FileRecord* r = OpenFileRecord(n);
        if (!r || r->FileMemo->WavFmtFreq <= 0) continue;
        const FileMemoClass& doc = *r->FileMemo;
        int64_t first = INT64_MAX;
        for (const std::vector<int32_t>* list : {&doc.BlockListL(), &doc.BlockListR()}) {
            int64_t at = 1;
            for (size_t i = 1; i < list->size(); ++i) {
                const int32_t b = (*list)[i];
                if (b < 1 || b > BlocksCount()) continue;
                const int64_t start = at;
                at += Blocks[b].Length;
                if (Blocks[b].Kind != BlkOrgFile || Blocks[b].FileIndex != slot) continue;
                if (const int64_t past = OrgBlockSamplesPast(b, bytes); past > 0)
                    first = std::min(first, start + Blocks[b].Length - past);
            }
        }
        if (first == INT64_MAX) continue;
        text += CRLF + "    " + ShownFileName(*r) + ": from " +
                SecondsInWords(static_cast<float>(static_cast<double>(first - 1) / doc.WavFmtFreq)) + " on";
    }
    return text;
}

// What is sure of a file that grew while it was copied, and from where on
// it is not.
std::string GrewText(const Notice& n) {
    std::string t = n.GrewAfter > 0 ? "The document holds it as it was opened up to " + KeptText(n.GrewAfter) +
                                          " (what was copied before it grew); from there on,"
                                    : "None of it was copied before it grew: the document holds it";
    t += " as it was when copied or read here, which that program may have changed since";
    return t + (n.GrewFrom.empty() ? "." : ":" + n.GrewFrom);
}

std::string NoticeText(const Notice& n) {
    if (!n.NoCopy.empty()) return n.NoCopy;
    if (n.Kept && n.GrewAfter >= 0)
        return "Another program is still writing this file:" + CRLF + n.Path + CRLF + GrewText(n) + CRLF +
               "What it adds is not in the document: open the file again once that program is done.";
    if (n.Kept)
        return "Another program opened this file for writing while it was open here:" + CRLF + n.Path + CRLF +
               "The sound as it was opened is kept: the program reads its own copy of it now, and your edits stay "
               "as they were." + CRLF + "Should the other program change the file, a Save over it asks first; Save As "
               "keeps both.";
    std::string t = "Another program changed this file while it was open here:" + CRLF + n.Path + CRLF;
    if (!n.Why.empty()) t += n.Why + CRLF;
    if (n.GrewAfter >= 0) t += "It had grown before that (another program is still writing it). " + GrewText(n) + CRLF;
    t += "What was still to be read from it could not be kept";
    t += n.Lost.empty() ? " and is silent now (only in what Undo or the clip kept)."
                        : ". It is silent now in these documents open here (no file on disk was changed by this):" +
                              n.Lost;
    return t + CRLF + "Everything else (what was already read, your edits, pastes and recordings) is kept and can be saved.";
}

const char* const SaveAgainText =
    "Saving again writes the sound as it is now, with those seconds silent. A save over a file that is there asks "
    "first.";

} // namespace

void NoticeChangedFiles() {
    for (const ChangedOrgFile& c : TakeChangedOrgFiles()) {
        Notice n;
        n.Path = c.Path;
        n.Kept = c.Kept;
        n.Why = c.Why;
        n.NoCopy = c.NoCopy;
        n.GrewAfter = c.GrewAfter;
        if (c.GrewAfter >= 0) n.GrewFrom = FromPerDocument(c.Slot, c.GrewAfter);
        if (!c.Kept) n.Lost = LostPerDocument(c.Slot);
        // One notice a file: a later one says it all.
        std::erase_if(Untold, [&](const Notice& o) { return o.Path == n.Path; });
        Untold.push_back(std::move(n));
    }
}

bool SoundLostUntold() {
    return std::any_of(Untold.begin(), Untold.end(), [](const Notice& n) { return !n.Kept; });
}

std::string TakeChangedFilesText() {
    std::string text;
    for (const Notice& n : Untold) text += (text.empty() ? "" : CRLF + CRLF) + NoticeText(n);
    Untold.clear();
    return text;
}

void TellChangedFiles() {
    NoticeChangedFiles();
    auto noCopy = [](const Notice& n) { return !n.NoCopy.empty(); };
    auto stillWritten = [](const Notice& n) { return n.Kept && n.GrewAfter >= 0 && n.NoCopy.empty(); };
    const bool copies = std::any_of(Untold.begin(), Untold.end(), noCopy);
    const bool changes = !std::all_of(Untold.begin(), Untold.end(), noCopy);
    const bool onlyWritten = std::all_of(Untold.begin(), Untold.end(), stillWritten);
    const std::string text = TakeChangedFilesText();
    if (text.empty()) return;
    MsgBox(text, vbOKOnly | vbExclamation,
           onlyWritten ? StillWrittenTitle
           : !copies   ? ChangedFilesTitle
           : changes   ? ChangedAndCopyStoppedTitle
                       : CopyStoppedTitle);
}

void RefuseSaveOverChangedFiles(uint64_t changedAt) {
    NoticeChangedFiles();
    if (HeldFilesChanged() == changedAt && !SoundLostUntold()) return;
    RaiseVbError(vbErrPathFileAccess,
                 "Nothing was saved." + CRLF + CRLF + TakeChangedFilesText() + CRLF + CRLF + SaveAgainText);
}

void RefuseSpoiledSave(uint64_t changedAt, const std::string& path) {
    RefuseSaveOverChangedFiles(changedAt);
    // Nothing was lost: the copy was whole before the other program got in,
    // and the next save reads it.
    RaiseVbError(vbErrPathFileAccess, "Nothing was saved." + CRLF + CRLF +
                                          "Another program wrote this file while it was being saved here:" + CRLF +
                                          path + CRLF + "The sound as it was opened is kept. Save again to write it.");
}

double LostSecondsIn(const FileMemoClass& doc) {
    return LostSeconds(doc, [](int32_t) { return true; });
}

std::vector<LostFromFile> LostSecondsBySource(const FileMemoClass& doc, int32_t from, int32_t to) {
    std::vector<LostFromFile> all;
    if (doc.WavFmtFreq <= 0) return all;
    for (int32_t slot = 1; slot < static_cast<int32_t>(OrgFiles.size()); ++slot) {
        if (!OrgFileLostSome(slot)) continue;
        const std::string& file = OrgFiles[slot].OpenedAs();
        if (std::any_of(all.begin(), all.end(), [&](const LostFromFile& l) { return SamePath(l.File, file); })) continue;
        const int64_t n = LostSamples(doc, [&](int32_t s) { return SamePath(OrgFiles[s].OpenedAs(), file); }, from, to);
        if (n > 0) all.push_back({file, static_cast<double>(n) / doc.WavFmtFreq});
    }
    return all;
}

} // namespace zv
