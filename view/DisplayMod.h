#pragma once
// The painters of the editor window: the central repaint and what it calls
// (background, waveform, time scale and grid, scroll scale, bookmark strip,
// selection marks and guide text, view markers, band display, labels). Every
// painter takes the editor window it draws, keeps its own state there
// (PaintState), draws the file at DisplayedFileNo() and reads only the samples
// the view shows, so a repaint costs the same however long the file is.
#include "view/ViewState.h"
#include <QRegion>
#include <array>
#include <cstdint>
#include <vector>

namespace zv {

struct FileRecord;

// The file the editor window draws (0 = none); KvWavBoxClass::MakeVisible sets it.
int32_t DisplayedFileNo();
// Without an editor window nothing is shown, and this changes nothing; with
// none (0) the editor window's caption is cleared.
void SetDisplayedFileNo(int32_t no);
// Its record while it holds a document, else nullptr.
FileRecord* DrawnFile();

struct ViewInfo;
// The sample under x of the wave pictures (and the time scale): x / PixelsPerSample
// + ViewStart, halves to even, kept within 1..N.
int32_t SampleAtX(const ViewInfo& v, const ViewState& vs, int32_t N, double x);
// x of a sample in the shown view, rounded halves to even.
int32_t XOfSample(const ViewInfo& v, const ViewState& vs, int64_t sample);

// The painters' own state, kept by the editor window they draw (WaveEditor_Frm::Paint).
struct BookmarkColumnEntry {
    int32_t BookmarkNo = 0;
    int32_t TopY = 0;
};
struct BookmarkColumn {
    std::vector<BookmarkColumnEntry> Items = std::vector<BookmarkColumnEntry>(1);   // from 1, drawing order
    int32_t Count = 0;
};
struct PaintState {
    // Left and right x of the viewed part on the scroll scale (1, 2) and the x at
    // which a drag of it last took effect (0).
    std::array<int32_t, 3> ScrollViewPixels{};
    // Per pixel column of the wave picture, the mountain bars drawn there (0..BookmarkColumnsMax).
    std::vector<BookmarkColumn> BookmarkColumns = std::vector<BookmarkColumn>(1);
    int32_t BookmarkColumnsMax = 0;
    // Calls of DrawBookmarkStrip this run, counted up to 40 (the help text shows on 31 to 40).
    int32_t BookmarkHelpCount = 0;
    // Calls of DrawSelectionGuideText this run, counted up to 15.
    int32_t SelectionGuideCount = 0;
    // The selected area the last repaint drew on the first wave picture, in
    // its pixels: the help written there reads on its colour.
    QRegion SelectionShown;
    // Elements 0, 20, 40, 60, 80 (multiples of FreqDispSpacing): the computation
    // passes started since the last repaint.
    std::array<bool, 101> FreqPassDone{};
    int32_t FreqBandValuesUpper = 0;
    // Columns 0..FreqBandValuesUpper, bands 0..5, channels 0..2.
    std::vector<float> FreqBandValues;
    bool FreqVolBusy = false;
    // Whole repaints of the wave pictures this run (a command costs one).
    int64_t WaveRepaints = 0;
};

// The view a zoom in (code 1) or out (code 2) makes of one from 'start' of
// 'length' samples, in a sound of N; false when that zoom has nothing to do.
bool ZoomedView(int code, int32_t& start, int32_t& length, int32_t N);
// A view brought inside a sound of N samples (at least ten shown, the whole
// sound when asked for more), as a repaint shows it.
void ClampView(int32_t& start, int32_t& length, int32_t N);

// Every painter draws on the editor window it is given.
class WaveEditor_Frm;

// ---- repaint ---------------------------------------------------------------------------------
void RefreshWaveView(WaveEditor_Frm& f);
// Plans reading ahead the samples of the views a key may show next from the
// file's view, drawn from 'now'; the editor's ReadAheadTimer then reads a
// slice at a time.
void PlanReadAhead(WaveEditor_Frm& f, FileRecord& r, int32_t W, const DisplayGrid& now);
void ReadAheadSlice(WaveEditor_Frm& f);
// The background gradient for the wave pictures' size and background colour,
// rendered only when either changed.
void PrepareWaveBackground(WaveEditor_Frm& f);
// The colour of row y of that background, in a picture h pixels high: the
// scheme's background, shaded a little from row to row.
int32_t WaveBackgroundRow(int32_t y, int32_t h);
// Copies the finished channel pictures into the back pictures.
void SaveWaveBackPictures(WaveEditor_Frm& f);

// ---- time scale, grid, scroll scale ------------------------------------------------------
void GetPlayScaleStep(WaveEditor_Frm& f, float& FirstTick, float& Step);
void DrawPlayScale(WaveEditor_Frm& f);
void DrawTimeGridLines(WaveEditor_Frm& f);
void DrawScrollScale(WaveEditor_Frm& f);

// ---- bookmarks ----------------------------------------------------------------------------
void DrawBookmarkStrip(WaveEditor_Frm& f);

// ---- selection -----------------------------------------------------------------------------
// Mode 0 the whole picture height, 1 the wave band, 2 the bookmark strip.
void DrawSelectionMarks(WaveEditor_Frm& f, int32_t Mode);
void DrawSelectionGuideText(WaveEditor_Frm& f);

// ---- view markers -------------------------------------------------------------------------
void PositionViewMarkers(WaveEditor_Frm& f);

// ---- band display --------------------------------------------------------------------------
// The scaled band level at pixel column x, band j (1..5), channel c (1, 2).
float FreqBandValue(WaveEditor_Frm& f, int32_t x, int32_t j, int32_t c);
// The band strip measures every FreqDispSpacing-th column, in five passes
// (first columns 0, 20 … 80, each stepping FreqDispPasses * FreqDispSpacing).
constexpr int32_t FreqDispSpacing = 20;
constexpr int32_t FreqDispPasses = 5;
void ComputeFreqDispBands(WaveEditor_Frm& f, int32_t FirstColumn, int32_t ColumnStep);
// Asks the disk, without waiting, for the sound every pass of the strip measures.
void AskForFreqDispBands();
void PaintFreqDispStrip(WaveEditor_Frm& f, int32_t FirstColumn, int32_t Segment, int32_t ColumnStep);
// The band bars of the main window for the sound around a sample of channel 1 or 2.
void DrawFreqVolAtPosition(WaveEditor_Frm& f, int32_t Position, int32_t Channel);
// The analysis window of the band displays: R / 40 samples within 512..4096.
int32_t BandWindowLength(int32_t Rate);

// ---- labels ----------------------------------------------------------------------------------
// Non-zero: the drag mode, showing the editor's DragSelStart..DragSelEnd as the selection.
void ShowViewSelectionLabels(WaveEditor_Frm& f, int16_t DragMode);

// ---- typed selection and view values ---------------------------------------------------
// 0 the selection's Total, 1 From, 2 To (one value), 3 both ends; the view's
// Total, From, To. Refused values are named and change nothing.
void EnterSelectionValues(WaveEditor_Frm& f, int16_t Index);
void EnterViewValues(WaveEditor_Frm& f, int16_t Index);
// The display box menu's "Enter Value": the value the editor's DisplayBoxMenuTarget names.
void EnterDisplayBoxValue(WaveEditor_Frm& f);

// ---- for callers outside the editor window: the one editor window's painters, if it exists
void RefreshWaveView();
void DrawPlayScale();
void DrawScrollScale();
void ShowViewSelectionLabels(int16_t DragMode);
void EnterSelectionValues(int16_t Index);
void EnterDisplayBoxValue();

} // namespace zv
