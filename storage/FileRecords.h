#pragma once
// One record per open file: its document audio, its view object, the editor
// window's view and mouse state for it, its bookmarks, name, path and tab. A
// file is known everywhere by the index of its record.
#include "app/BookmarkSet.h"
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

// The selection stage of a mouse press on the wave pictures.
enum class SelectMouseMode : int32_t {
    Select = 0,          // the next click starts a fresh selection (or grabs a boundary)
    FirstPoint = 1,      // the first point is placed: the next click ends the range
    NextSetsStart = 2,   // the next click sets the start (Select Start with Mouse)
    NextSetsEnd = 3,     // the next click sets the end (Select End with Mouse)
    Pencil = 7,          // drawing with the pencil
    EdgeDrag = 9,        // a selection boundary is being dragged
};

// The mouse tool of the wave pictures.
enum class MouseToolMode : int32_t {
    None = 0,            // the mouse selects
    ZoomSelect = 4,      // zoom to a range: its first click
    ZoomSelectEnd = 5,   // zoom to a range: its second click
    ZoomInOut = 6,       // zoom in at a left click, out at a right click
    Pan = 8,             // drag the view
};

struct ViewInfo {
    int32_t ViewLength = 0;
    int32_t ViewStart = 0;
    std::array<int32_t, 51> ViewHistLength{};
    std::array<int32_t, 51> ViewHistStart{};
    int32_t ViewHistPos = 0;
    int32_t PicScaleWidth = 0;
    bool ViewIsAll = false;
    int32_t SelStart = 0;   // 0 = no selection
    int32_t SelEnd = 0;
    std::array<int32_t, 51> SelHistStart{};
    std::array<int32_t, 51> SelHistEnd{};
    int32_t SelHistPos = 0;
    int32_t MouseDownPos1 = 0;
    int32_t MouseDownPos2 = 0;
    int32_t PlayFrom = 0;
    int32_t PlayTo = 0;
    bool SelBothChannels = false;
    double PixelsPerSample = 0;
    double YScale = 0;
    double WaveCenterY = 0;
    double WaveBandHeight = 0;
    double BmStripBaseY = 0;    // base line of the bookmark strip
    double BmStripHeight = 0;
    int16_t SelChannel = 0;   // 1 left, 2 right when SelBothChannels is false
    zv::SelectMouseMode SelectMouseMode = zv::SelectMouseMode::Select;
    zv::MouseToolMode MouseToolMode = zv::MouseToolMode::None;
    int32_t IconMouseMode = 0;   // the tool's number when a tool is active, else the stage's
    bool MouseIconFlag = false;
    int32_t LastMouseButton = 0;
    bool Mp3ParamsChosen = false;
    bool ID3TagSet = false;
    ID3V1Tag ID3Tag;
};

// The mode the pointer shows: the tool's number while a tool is active, else the stage's.
inline int32_t IconModeOf(const ViewInfo& v) {
    return v.MouseToolMode != MouseToolMode::None ? static_cast<int32_t>(v.MouseToolMode)
                                                   : static_cast<int32_t>(v.SelectMouseMode);
}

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
    std::string FileName;    // "_new" for a file never saved
    std::string FilePath;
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

// The start values a new record gives its view (the histories, the drawing
// geometry of the bookmark strip, the pointer fields and the ID3 tag are kept).
void ResetViewInfo(ViewInfo& v, int32_t length);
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
