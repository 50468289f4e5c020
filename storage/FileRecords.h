#pragma once
// One record per open file: its document audio, its view object, the view and
// selection of the document, its bookmarks, name, path, tab and the file's own
// items (its MP3 choice and ID3 tag). A file is known everywhere by the index
// of its record. The pixel geometry and the mouse state of a view live in the
// view object (view/ViewState.h), which the core never reads.
#include "app/BookmarkSet.h"
#include "platform/HeldFile.h"
#include "storage/FileEvents.h"
#include "storage/FileMemoClass.h"
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zv {

// The ID3 version 1 tag kept with a file; the MP3 writer gives the fields their
// fixed widths (3, 30, 30, 30, 4, 28 characters, then three bytes).
struct ID3V1Tag {
    std::string Tag;
    std::string Title;
    std::string Artist;
    std::string Album;
    std::string Year;
    std::string Comment;
    uint8_t Zero = 0;
    uint8_t Track = 0;
    uint8_t Genre = 0;
};

// The document's part of a view: what is shown and selected, their
// histories, and the play range.
struct ViewInfo {
    int32_t ViewLength = 0;
    int32_t ViewStart = 0;
    std::array<int32_t, 51> ViewHistLength{};
    std::array<int32_t, 51> ViewHistStart{};
    int32_t ViewHistPos = 0;
    bool ViewIsAll = false;
    int32_t SelStart = 0;   // 0 = no selection
    int32_t SelEnd = 0;
    std::array<int32_t, 51> SelHistStart{};
    std::array<int32_t, 51> SelHistEnd{};
    int32_t SelHistPos = 0;
    int32_t PlayFrom = 0;
    int32_t PlayTo = 0;
    bool SelBothChannels = false;
    int16_t SelChannel = 0;   // 1 left, 2 right when SelBothChannels is false
};

// A file's view object (KvWavBoxClass of the editor window) as the windows
// call it; the record owns it, the core never calls it (the view listens to
// FileEvents()). A record may have none.
class IKvWavBox {
public:
    virtual ~IKvWavBox() = default;
    int32_t ThisMonkNo = 0;
    bool ThisMonkVisible = false;
    virtual void InitializeBox() {}
    virtual void MakeVisible() {}
    virtual void RefreshView() {}
    virtual void RefreshPlayScale() {}
    virtual void RefreshScrollScale() {}
    virtual void SelectPrevNoteValues() {}
    virtual void ViewPrevNoteValues() {}
    virtual void SetBoxCaption() {}
    virtual void SetMainMenuForThis() {}
    virtual void ShowFormatOnStatusBar() {}
};

struct FileRecord {
    bool IsFree = false;
    std::unique_ptr<FileMemoClass> FileMemo;   // none after the file was closed
    std::unique_ptr<IKvWavBox> WavBox;         // made by Ui().NewViewObject; none without an editor window
    ViewInfo View;
    BookmarkSet Bookmarks;
    bool Mp3ParamsChosen = false;   // the MP3 settings were chosen for this file's next save
    bool ID3TagSet = false;
    ID3V1Tag ID3Tag;
    std::string FileName;    // "_new" for a file never saved
    std::string FilePath;
    // FilePath's file as it was when the document was read from it or last
    // saved to it (Size -1: not known): a save over it that finds it otherwise
    // asks first, since another program changed it meanwhile.
    FileStamp DiskStamp;
    // The seconds of silence standing for lost sound (storage/ChangedFiles.h)
    // that the file held then: a save over it writes no more unasked.
    double DiskLostSeconds = 0;
    int32_t TabIndex = 0;
    bool TabFolded = false;
    int32_t OpenOrder = 0;
    int32_t ActiveOrder = 0;
};

// Element 0 unused; files are numbered from 1 to FileRecordsMax.
extern std::vector<FileRecord> FileRecords;
extern int32_t FileRecordsMax;
extern int32_t CurrentFile;   // the file the editor window shows; 0 = none
extern int32_t FileOpenCounter;
extern int32_t FileActivateCounter;

// The record numbered n, or nullptr when there is none.
FileRecord* FileRecordAt(int32_t n);
// The name a document's window shows: "New" for one never saved.
std::string ShownFileName(const FileRecord& r);
// The record numbered n when it holds an open document, else nullptr.
inline FileRecord* OpenFileRecord(int32_t n) {
    FileRecord* r = FileRecordAt(n);
    return r && !r->IsFree && r->FileMemo ? r : nullptr;
}
// The current file's record, when a document is open there.
inline FileRecord* CurrentRecord() { return OpenFileRecord(CurrentFile); }

// The start values a new or opened file gives its view and its own items (the
// histories and the ID3 tag's fields are kept). The view object starts its
// own state afresh when the record announces FileChange::Opened.
void ResetViewInfo(FileRecord& r, int32_t length);
// Ten seconds at the rate, at least 10000 samples.
int32_t NewFileDefaultLength(int32_t freq);

// FileNo 0 takes a free slot or grows the array and returns the number; a
// number names a record to be made new again. 0 in the others takes the default.
// Announces FileChange::Opened.
void CreateFileRecord(int32_t& FileNo, int32_t Freq = 0, int32_t Bits = 0, int32_t Channels = 0, int32_t Length = 0);
// A never-saved "_new" file in the default format and length holding only silence.
bool IsUntouchedNewFile(int32_t FileNo);

// The disk-space window's "Clear undo backup data": the current file's undo
// data cleared with the user's help.
void ClearCurrentFileUndoData();
// Undo On/Off: switching off drops the undo data of every open document.
void SetUndoOption(bool on);
// Shutdown: every document's audio and undo data released.
void ReleaseAllDocuments();
// Test and shutdown helper: no records at all, counters 0.
void FileRecordsReset();

} // namespace zv
