/*
 * Picks a reader by the file's extension and loads the file into the record's document, creating
 * the document on first use. After a good read it sets the record's name, path and disk stamp,
 * resets its view, reads an MP3's ID3 tag through the installed hook, and loads at most one
 * companion bookmark file. A failed read makes the record a new file again. Either way the open is
 * announced.
 */
#include "formats/OpenAudioMod.h"
#include "app/AppGlobals.h"
#include "app/FileHelpers.h"
#include "app/UserInterface.h"
#include "formats/OpenSaveBookClass.h"
#include "formats/OpenSaveClass.h"
#include "platform/Paths.h"
#include "storage/FileRecords.h"
#include "storage/WoroFileBlockMod.h"

namespace zv {

bool IsOpenableAudioExtension(const std::string& fileName) {
    std::string e = GetFileExtension(fileName);
    return e == "wav" || e == "mp3" || e == "raw" || e == "snd" || e == "au";
}

bool OpenAudioOrBookmarkFile(const std::string& folder, const std::string& fileName, int32_t recordIndex) {
    LastWaveDir = folder;
    std::string full = JoinPath(folder, fileName);
    FileRecord* rec = FileRecordAt(recordIndex);
    if (!rec) return false;
    if (!rec->FileMemo) rec->FileMemo = std::make_unique<FileMemoClass>();
    FileMemoClass& doc = *rec->FileMemo;

    std::string ext = GetFileExtension(fileName);
    bool ok = false;
    {
        // The hourglass is scoped to the read, so it is gone before the bookmark load can show its
        // messages.
        BusyPointerShown busy;   // the hourglass while the file is read
        OpenSaveClass reader;
        if (ext == "wav") ok = reader.FileLoadWave(doc, full);
        else if (ext == "mp3") ok = reader.FileLoadMp3(doc, full);
        else if (ext == "au") ok = reader.FileLoadAuSnd(doc, full);
        else if (ext == "raw" || ext == "snd") ok = reader.FileLoadRaw(doc, full);
    }

    if (ok) {
        rec->FileName = fileName;
        rec->FilePath = full;
        // The file as it was read: the hold's look where it is read in place.
        const int32_t slot = doc.OrgRoFileInUse;
        // A document that reads the file in place from held slot `slot` takes the stamp taken when
        // that slot opened the file, so a change since then still shows as one. Otherwise the path
        // is stamped now.
        rec->DiskStamp = slot >= 1 && slot <= OrgFilesCount() && OrgFiles[slot].Opened.Size >= 0 &&
                                 SamePath(OrgFiles[slot].OpenedAs(), full)
                             ? OrgFiles[slot].Opened
                             : FileStamp::OfPath(full);
        ResetViewInfo(*rec, doc.WavWaveINos);
        if (ext == "mp3" && FormatDecoders.ReadID3Tag) rec->ID3TagSet = FormatDecoders.ReadID3Tag(full, rec->ID3Tag);
        BookmarkSet& set = rec->Bookmarks;
        // Element 0 is a placeholder; real bookmarks start at index 1, with Count 0 for none.
        set.Items.assign(1, BookmarkInfo{});
        set.Count = 0;
        set.CurrentItem = 0;
        std::string companion = BookmarkCompanionName(full, "KvBok");
        std::string older = BookmarkCompanionName(full, "bok");
        // The "KvBok" companion wins, and the older "bok" one is read only when it is missing.
        if (FileExists(companion)) OpenSaveBookClass().LoadTimeLine(companion, recordIndex);
        else if (FileExists(older)) OpenSaveBookClass().LoadTimeLine(older, recordIndex);
        // Cleared after the bookmark load, because LoadTimeLine marks loaded bookmarks as changed
        // and a freshly opened file has nothing to save.
        doc.DataChanged = false;
        set.Changed = false;
    } else {
        // The reader has said why; the record becomes a new file again.
        int32_t n = recordIndex;
        CreateFileRecord(n, 0, 0, 0, 0);
    }
    AnnounceFileChange(recordIndex, FileChange::Opened);
    return ok;
}

} // namespace zv
