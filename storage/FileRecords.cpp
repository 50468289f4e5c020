/*
 * Keeps the table of open-file records in globals numbered from 1, with element 0 unused.
 * CreateFileRecord reuses the lowest free slot or grows the table, resets the document, view and
 * order counters, fills the document with silence and announces Opened. The other functions look
 * up records, test whether a new file is still untouched, apply the Undo option to every open
 * document, and release or empty the table.
 */
#include "storage/FileRecords.h"
#include "app/AppGlobals.h"
#include "app/UserInterface.h"
#include "platform/Paths.h"
#include "platform/ScopedFlag.h"
#include "platform/VbNum.h"
#include <algorithm>
#include <climits>

namespace zv {

std::vector<FileRecord> FileRecords(1);
int32_t FileRecordsMax = 0;
int32_t CurrentFile = 0;
int32_t FileOpenCounter = 0;
int32_t FileActivateCounter = 0;

void ClearCurrentFileUndoData() {
    FileRecord* r = FileRecordAt(CurrentFile);
    if (r && r->FileMemo) r->FileMemo->UndoClearFiles_UserAssisted();
}

// The name is compared in lower case, so "_NEW" is also shown as "New".
std::string ShownFileName(const FileRecord& r) { return LCase(r.FileName) == "_new" ? "New" : r.FileName; }

FileRecord* FileRecordAt(int32_t n) {
    // Both FileRecordsMax and the vector's size are checked, so a number beyond either gives
    // nullptr.
    if (n < 1 || n > FileRecordsMax || n >= static_cast<int32_t>(FileRecords.size())) return nullptr;
    return &FileRecords[n];
}

void ResetViewInfo(FileRecord& r, int32_t length) {
    ViewInfo& v = r.View;
    v.ViewLength = length;
    v.ViewStart = 1;
    v.ViewHistPos = 0;
    v.ViewIsAll = true;
    v.SelStart = 0;
    v.SelEnd = 0;
    v.SelHistPos = 0;
    v.PlayFrom = 0;
    v.PlayTo = 0;
    v.SelBothChannels = true;
    v.SelChannel = 0;
    r.Mp3ParamsChosen = false;
    r.ID3TagSet = false;
}

int32_t NewFileDefaultLength(int32_t freq) {
    // Ten seconds at the rate, rounded half to even and clamped. For example, 44100 gives 441000,
    // while 800 gives 8000, which is raised to 10000.
    double n = RoundHalfEven(static_cast<double>(freq) * 10.0);
    return static_cast<int32_t>(std::clamp(n, 10000.0, static_cast<double>(INT32_MAX)));
}

void CreateFileRecord(int32_t& FileNo, int32_t Freq, int32_t Bits, int32_t Channels, int32_t Length) {
    // A number outside 0..FileRecordsMax is treated as 0, so it takes a slot instead of naming
    // one.
    if (FileNo < 0 || FileNo > FileRecordsMax) FileNo = 0;
    if (FileNo == 0) {
        for (int32_t i = 1; i <= FileRecordsMax; ++i)
            if (FileRecords[i].IsFree) {
                FileNo = i;
                break;
            }
        if (FileNo == 0) {
            FileRecordsMax += 1;
            // The table grows to FileRecordsMax + 1 elements because element 0 stays unused.
            FileRecords.resize(static_cast<size_t>(FileRecordsMax) + 1);
            FileNo = FileRecordsMax;
        }
        FileRecord& r = FileRecords[FileNo];
        r.FileMemo = std::make_unique<FileMemoClass>();
        r.FileMemo->ThisMonkNo = FileNo;
        r.WavBox = Ui().NewViewObject(FileNo);
        r.IsFree = false;
    } else {
        // A record made new again keeps its objects (a closed one gets a new document).
        FileRecord& r = FileRecords[FileNo];
        if (!r.FileMemo) r.FileMemo = std::make_unique<FileMemoClass>();
        r.FileMemo->ThisMonkNo = FileNo;
        r.IsFree = false;
    }
    FileRecord& r = FileRecords[FileNo];
    FileMemoClass& doc = *r.FileMemo;

    FileOpenCounter += 1;
    FileActivateCounter += 1;
    r.OpenOrder = FileOpenCounter;
    r.ActiveOrder = FileActivateCounter;
    r.TabIndex = 0;
    r.TabFolded = false;

    // The old audio and undo history go before the new format is set.
    doc.StorageReset();
    doc.WavFmtFreq = Freq != 0 ? Freq : DefaultSamplingRate;
    doc.WavFmtBits = Bits != 0 ? Bits : DefaultBits;
    doc.WavFmtChannel = Channels != 0 ? Channels : DefaultChannels;
    // A negative Length skips the insert below, and the view length then comes from the document.
    int32_t n = Length != 0 ? Length : NewFileDefaultLength(doc.WavFmtFreq);

    ResetViewInfo(r, n);

    if (n > 0) {
        BlockCarrBuffClass left, right;
        left.ReDimSize(n);
        if (doc.WavFmtChannel == 2) right.ReDimSize(n);
        // The silence is inserted while SwitchUndoOff is held by the flag. Work channel 0 fills
        // both channels of a stereo file, and 1 fills the only one otherwise.
        ScopedFlag off(doc.SwitchUndoOff);
        doc.WaveDataInsert(1, doc.WavFmtChannel == 2 ? 0 : 1, left, right, "", false);
    }

    r.Bookmarks = BookmarkSet{};
    // The length is read back from the document rather than taken from n.
    r.View.ViewLength = doc.WavWaveINos;
    r.View.ViewStart = 1;
    r.FileName = "_new";
    r.FilePath = JoinPath(LastWaveDir, r.FileName);
    // The inserted silence does not count as a change, so a new file starts out unchanged.
    doc.DataChanged = false;
    AnnounceFileChange(FileNo, FileChange::Opened);
}

bool IsUntouchedNewFile(int32_t FileNo) {
    FileRecord* r = FileRecordAt(FileNo);
    if (!r || !r->FileMemo) return false;
    const FileMemoClass& doc = *r->FileMemo;
    if (doc.WavFmtBits != DefaultBits) return false;
    if (doc.WavFmtChannel != DefaultChannels) return false;
    if (doc.WavFmtFreq != DefaultSamplingRate) return false;
    if (r->FileName != "_new") return false;
    if (doc.DataChanged) return false;
    if (r->Bookmarks.Changed) return false;
    if (doc.WavWaveINos != NewFileDefaultLength(DefaultSamplingRate)) return false;
    if (r->Bookmarks.Count > 0) return false;
    // Read through the display path: same samples, a block read at a time.
    constexpr int32_t piece = 65536;
    std::vector<int16_t> l, rr;
    for (int32_t p = 1; p <= doc.WavWaveINos; p += piece) {
        int32_t n = std::min(piece, doc.WavWaveINos - p + 1);
        doc.QuickBuffGet(p, n, doc.WavFmtChannel == 2 ? 0 : 1, l, rr);
        // Element 0 of each buffer is skipped because the buffers are filled from element 1.
        if (std::any_of(l.begin() + 1, l.end(), [](int16_t s) { return s != 0; })) return false;
        if (doc.WavFmtChannel == 2 && std::any_of(rr.begin() + 1, rr.end(), [](int16_t s) { return s != 0; }))
            return false;
    }
    return true;
}

void SetUndoOption(bool on) {
    UndoOptionON = on;
    for (int32_t i = 1; i <= FileRecordsMax; ++i) {
        FileRecord& r = FileRecords[i];
        if (r.IsFree || !r.FileMemo) continue;
        // Switching undo off drops each document's history, while switching it on only refreshes
        // the Undo entries.
        if (!on) r.FileMemo->UndoInfoReset();
        else r.FileMemo->UndoInfoUpdateMenu();
    }
}

void ReleaseAllDocuments() {
    for (int32_t i = 1; i <= FileRecordsMax; ++i)
        if (FileRecords[i].FileMemo) FileRecords[i].FileMemo->StorageReset();
}

void FileRecordsReset() {
    // Clearing destroys each record's document and view object, and resize(1) puts back the unused
    // element 0.
    FileRecords.clear();
    FileRecords.resize(1);
    FileRecordsMax = 0;
    CurrentFile = 0;
    FileOpenCounter = 0;
    FileActivateCounter = 0;
}

} // namespace zv
