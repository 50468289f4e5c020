#pragma once
// The painters of the editor window: the central repaint and what it calls
// (background, waveform, time scale and grid, scroll scale, bookmark strip,
// selection marks and guide text, view markers, band display, labels). Every
// painter draws the file at DisplayFileIndex and reads only the samples the
// view shows, so a repaint costs the same however long the file is.
#include "view/ViewState.h"
#include <array>
#include <cstdint>
#include <vector>

namespace zv {

struct FileRecord;

// The file the editor window draws (0 = none); KvWavBoxClass::MakeVisible sets it.
extern int32_t DisplayFileIndex;
// Its record while it holds a document, else nullptr.
FileRecord* DrawnFile();

struct ViewInfo;
// The sample under x of the wave pictures (and the time scale): x / PixelsPerSample
// + ViewStart, halves to even, kept within 1..N.
int32_t SampleAtX(const ViewInfo& v, const ViewState& vs, int32_t N, double x);
// x of a sample in the shown view, rounded halves to even.
int32_t XOfSample(const ViewInfo& v, const ViewState& vs, int64_t sample);

// ---- repaint ---------------------------------------------------------------------------------
void RefreshWaveView();
// The background gradient for the wave pictures' size and background colour,
// rendered only when either changed.
void PrepareWaveBackground();
// Copies the finished channel pictures into the back pictures.
void SaveWaveBackPictures();

// ---- time scale, grid, scroll scale ------------------------------------------------------
void GetPlayScaleStep(float& FirstTick, float& Step);
void DrawPlayScale();
void DrawTimeGridLines();
void DrawScrollScale();
// Left and right x of the viewed part on the scroll scale (1, 2) and the x at
// which a drag of it last took effect (0).
extern std::array<int32_t, 3> ScrollViewPixels;

// ---- bookmarks ----------------------------------------------------------------------------
struct BookmarkColumnEntry {
    int32_t BookmarkNo = 0;
    int32_t TopY = 0;
};
struct BookmarkColumn {
    std::vector<BookmarkColumnEntry> Items = std::vector<BookmarkColumnEntry>(1);   // from 1, drawing order
    int32_t Count = 0;
};
// Per pixel column of the wave picture, the mountain bars drawn there (0..BookmarkColumnsMax).
extern std::vector<BookmarkColumn> BookmarkColumns;
extern int32_t BookmarkColumnsMax;
void DrawBookmarkStrip();
// Calls of DrawBookmarkStrip this run, counted up to 40 (the help text shows on 31 to 40).
extern int32_t BookmarkHelpCount;

// ---- selection -----------------------------------------------------------------------------
// Mode 0 the whole picture height, 1 the wave band, 2 the bookmark strip.
void DrawSelectionMarks(int32_t Mode);
void DrawSelectionGuideText();
// Calls of DrawSelectionGuideText this run, counted up to 15.
extern int32_t SelectionGuideCount;

// ---- view markers -------------------------------------------------------------------------
void PositionViewMarkers();

// ---- band display --------------------------------------------------------------------------
// Elements 0, 20, 40, 60, 80: the computation passes started since the last repaint.
extern std::array<bool, 101> FreqPassDone;
extern int32_t FreqBandValuesUpper;
// The scaled band level at pixel column x, band j (1..5), channel c (1, 2).
float FreqBandValue(int32_t x, int32_t j, int32_t c);
void ComputeFreqDispBands(int32_t FirstColumn, int32_t ColumnStep);
void PaintFreqDispStrip(int32_t FirstColumn, int32_t Segment, int32_t ColumnStep);
// The band bars of the main window for the sound around a sample of channel 1 or 2.
void DrawFreqVolAtPosition(int32_t Position, int32_t Channel);
extern bool FreqVolBusy;
// The analysis window of the band displays: R / 40 samples within 512..4096.
int32_t BandWindowLength(int32_t Rate);

// ---- labels ----------------------------------------------------------------------------------
// Non-zero: the drag mode, showing the editor's DragSelStart..DragSelEnd as the selection.
void ShowViewSelectionLabels(int16_t DragMode);

// ---- typed selection and view values ---------------------------------------------------
// 0 the selection's Total, 1 From, 2 To (one value), 3 both ends; the view's
// Total, From, To. Refused values are named and change nothing.
void EnterSelectionValues(int16_t Index);
void EnterViewValues(int16_t Index);
// The display box menu's "Enter Value": the value the editor's DisplayBoxMenuTarget names.
void EnterDisplayBoxValue();

} // namespace zv
