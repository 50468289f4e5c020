#pragma once
// What a file's view keeps beside the document's view and selection (the
// record's ViewInfo): the pixel geometry of its pictures as last drawn and the
// mouse's state on them. Both belong to the file's view object, so a file's
// mouse mode survives switching to another file and back; a file opened into
// the record starts them afresh. The core never reads them.
#include "view/DisplaySamples.h"
#include <cstdint>

namespace zv {

struct FileRecord;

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

struct ViewState {
    // ---- geometry of the pictures as last drawn ----
    int32_t PicScaleWidth = 0;
    double PixelsPerSample = 0;
    double YScale = 0;
    double WaveCenterY = 0;
    double WaveBandHeight = 0;
    double BmStripBaseY = 0;    // base line of the bookmark strip
    double BmStripHeight = 0;
    // The samples the last repaints took, for the next one.
    DisplaySampleCache DrawnSamples;
    // ---- the mouse ----
    int32_t MouseDownPos1 = 0;
    int32_t MouseDownPos2 = 0;
    zv::SelectMouseMode SelectMouseMode = zv::SelectMouseMode::Select;
    zv::MouseToolMode MouseToolMode = zv::MouseToolMode::None;
    int32_t IconMouseMode = 0;   // the tool's number when a tool is active, else the stage's
    bool MouseIconFlag = false;
    int32_t LastMouseButton = 0;

    // The values a file opened into the record starts with (the bookmark
    // strip's geometry, the pointer's icon mode and the last button are kept).
    void ResetForOpen();
    // The mouse back to plain selecting, no tool.
    void PlainSelecting() {
        SelectMouseMode = zv::SelectMouseMode::Select;
        MouseToolMode = zv::MouseToolMode::None;
    }
};

// The mode the pointer shows: the tool's number while a tool is active, else the stage's.
inline int32_t IconModeOf(const ViewState& s) {
    return s.MouseToolMode != MouseToolMode::None ? static_cast<int32_t>(s.MouseToolMode)
                                                   : static_cast<int32_t>(s.SelectMouseMode);
}

// The view state of a record's view object.
ViewState& StateOf(const FileRecord& r);

} // namespace zv
