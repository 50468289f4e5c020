#include "bookmarks/core/TranscriptFileMod.h"
#include "app/BookmarkIni.h"
#include "app/FileHelpers.h"
#include "app/UserInterface.h"
#include "formats/OpenSaveBookClass.h"
#include "platform/Dialogs.h"
#include "platform/FileReplacer.h"
#include "platform/Paths.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include "storage/FileRecords.h"
#include "platform/Text.h"
#include <cerrno>
#include <cmath>
#include <cstring>

namespace zv {

const char* const TranscriptNoEditLine = "Do not edit anything below here. They are used for loading.";
const char* const TranscriptStartMarker = "***BookmarkForLoadingStart***";
const char* const TranscriptEndMarker = "***BookmarkForLoadingEnd***";
const char* const TranscriptFilter = "Text File (*.Rtf,*.Txt)|*.Rtf;*.txt|All files (*.*)|*.*";

namespace {

const char* const WrongForm = "Please select a rich text file (rtf) or a text file (txt)";
const char* const MarkerHelp = "If this is simply a bookmark file without Transcripts\r\n"
                               "you can load them in Manage Bookmark box";

FileRecord* InUse(int32_t fileNo) {
    FileRecord* r = FileRecordAt(fileNo);
    return r && !r->IsFree && r->FileMemo ? r : nullptr;
}

// Bytes as megabytes with one decimal, rounded up ("8.1 MB" for a byte over 8 MB).
std::string MegabyteText(int64_t bytes) {
    return Format(std::ceil(double(bytes) * 10.0 / double(1 << 20)) / 10.0, "0.0") + " MB";
}

std::string ErrorText(int err, const std::string& path) {
    return VbErrorText(FileErrorNumber(err)) + ": " + path;
}

// The text between from and to, as characters of doc.
std::string TextBetween(RichTextDoc& doc, int32_t from, int32_t to) {
    doc.Select(from, std::max(to - from, 0));
    return doc.SelText();
}

} // namespace

TranscriptForm TranscriptFormOf(const std::string& path) {
    const std::string tail = LCase(Right(path, 4));
    return tail == ".rtf" ? TranscriptForm::Rtf : tail == ".txt" ? TranscriptForm::Txt : TranscriptForm::Other;
}

RichTextDoc TranscriptFileContent(const RichTextDoc& transcript, const BookmarkSet& set) {
    RichTextDoc work = transcript;
    work.Select(work.Length(), 0);
    work.SetSelBold(false);
    work.SetSelText(std::string(TranscriptNoEditLine) + CRLF + TranscriptStartMarker + CRLF + BookmarksIniText(set) +
                    TranscriptEndMarker + CRLF);
    return work;
}

bool SaveTranscriptFile(const std::string& path, const RichTextDoc& transcript, int32_t fileNo) {
    FileRecord* r = InUse(fileNo);
    if (!r) return false;
    const TranscriptForm form = TranscriptFormOf(path);
    if (form == TranscriptForm::Other) {
        MsgBox(WrongForm, vbOKOnly);
        return false;
    }
    BusyPointerShown busy;
    int err = 0;
    if (!TranscriptFileContent(transcript, r->Bookmarks).SaveFile(path, form == TranscriptForm::Rtf, &err)) {
        MsgBox(ErrorText(err, path), vbOKOnly, "Save Transcripts Error");
        return false;
    }
    // A file never saved has no bookmark file yet; its bookmarks stay to be saved with it.
    if (r->FileName == "_new" || BookmarkCompanionName(r->FilePath).empty()) return true;
    // The one opening reads first, then the older name the transcript windows always wrote.
    const bool primary = OpenSaveBookClass().SaveTimeLine(BookmarkCompanionName(r->FilePath), fileNo);
    const bool older = OpenSaveBookClass().SaveTimeLine(BookmarkCompanionName(r->FilePath, "bok"), fileNo);
    if ((r = InUse(fileNo)) && primary && older) r->Bookmarks.Changed = false;
    return true;
}

TranscriptLoadResult LoadTranscriptFile(const std::string& path, RichTextDoc& box, int32_t fileNo,
                                        std::string BookmarkSet::*field, const std::function<void()>& refill) {
    FileRecord* r = InUse(fileNo);
    if (!r) return TranscriptLoadResult::Refused;
    const TranscriptForm form = TranscriptFormOf(path);
    if (form == TranscriptForm::Other) {
        MsgBox(WrongForm, vbOKOnly);
        return TranscriptLoadResult::Refused;
    }
    RichTextDoc work;
    int err = 0;
    if (!work.LoadFile(path, form == TranscriptForm::Rtf, &err, TranscriptMaxBytes)) {
        if (err == EFBIG)
            MsgBox("This transcript file is too large to load:" + CRLF + path + CRLF + "It holds " +
                       MegabyteText(FileLength(path)) + "; a transcript file may hold up to " +
                       MegabyteText(TranscriptMaxBytes) + ".",
                   vbOKOnly, "Load Transcripts Error");
        else
            MsgBox(ErrorText(err, path), vbOKOnly, "Load Transcripts Error");
        return TranscriptLoadResult::Refused;
    }
    const int32_t p = work.Find(TranscriptStartMarker);
    if (p < 0) {
        box = std::move(work);
        r->Bookmarks.*field = box.Rtf();
        MsgBox(std::string("The special ") + TranscriptStartMarker + " is not found to load bookmark.\r\n" + MarkerHelp,
               vbOKOnly);
        return TranscriptLoadResult::NoStartMarker;
    }
    box = work;
    box.Select(p, box.Length() - p);
    box.SetSelText("");
    r->Bookmarks.*field = box.Rtf();

    // The end marker is looked for after the start marker only.
    RichTextDoc& rest = work;
    rest.Select(0, p);
    rest.SetSelText("");
    const int32_t q = rest.Find(TranscriptEndMarker);
    if (q < 0) {
        MsgBox(std::string("The special text ") + TranscriptEndMarker + " is not found to load bookmark.\r\n" +
                   MarkerHelp,
               vbOKOnly);
        return TranscriptLoadResult::NoEndMarker;
    }
    // The block starts after the marker and the one line break that ends it.
    int32_t from = static_cast<int32_t>(std::strlen(TranscriptStartMarker));
    if (TextBetween(rest, from, from + 2) == CRLF) from += 2;
    const std::string block = TextBetween(rest, from, q);

    const std::string list = NewTempFileName("txt");
    int wrote = list.empty() ? ENOENT : ReplaceFileWith(list, block);
    if (wrote != 0) {
        DeleteFileIfExists(list);
        MsgBox(ErrorText(wrote, list), vbOKOnly, "Load Transcripts Error");
        return TranscriptLoadResult::Refused;
    }
    ImportBookmarksIni(list, r->Bookmarks, r->FileMemo->WavWaveINos,
                       [](const std::string& m) { return Ui().AskBookmarkAddOrReplace(m); });
    DeleteFileIfExists(list);

    if (refill) refill();
    if (!(r = InUse(fileNo))) return TranscriptLoadResult::Loaded;
    const int32_t line = box.Find(TranscriptNoEditLine);
    if (line >= 0) {
        int32_t len = RichTextDoc::CharCount(TranscriptNoEditLine);
        if (TextBetween(box, line + len, line + len + 2) == CRLF) len += 2;
        box.Select(line, len);
        box.SetSelText("");
    }
    r->Bookmarks.*field = box.Rtf();
    r->Bookmarks.Changed = true;
    return TranscriptLoadResult::Loaded;
}

} // namespace zv
