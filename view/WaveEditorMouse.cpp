// The wave pictures under the mouse: the selection stages (two clicks, a drag,
// the right button's fine adjustment, a grabbed boundary), the view tools (zoom
// by two clicks, zoom at a click, pan), the pencil, and the read-out of where
// the pointer is.
#include "app/AppGlobals.h"
#include "app/DirectXMod.h"
#include "app/TimeText.h"
#include "app/ui/GuideTipMod.h"
#include "edit/core/EditFrame.h"
#include "mainwin/MotherFrm.h"
#include "platform/Dialogs.h"
#include "platform/Env.h"
#include "platform/VbNum.h"
#include "platform/qt/KeyCodes.h"
#include "platform/qt/MousePointer.h"
#include "storage/BlockCarrBuffClass.h"
#include "storage/FileRecords.h"
#include "view/DisplayMod.h"
#include "view/KvWavBoxClass.h"
#include "view/WaveEditor_Frm.h"
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zv {

// Maps a pixel x to a sample as x / PixelsPerSample + ViewStart, limited to 1..N. With ViewStart
// 1000 and 0.5 pixels per sample, x 40 gives 80 + 1000 = 1080. A scale of zero or less gives
// ViewStart. max(N, 1) keeps the clamp's bounds in order for an empty file, which then always
// yields 1.
int32_t SampleAtX(const ViewInfo& v, const ViewState& vs, int32_t N, double x) {
    const double p = vs.PixelsPerSample > 0 ? x / vs.PixelsPerSample + v.ViewStart : v.ViewStart;
    return std::clamp(CLngClamp(p), 1, std::max(N, 1));
}

// The inverse of SampleAtX without its limits: sample 1080 in the view above lands at (1080 −
// 1000) × 0.5 = 40. Samples outside the view give x below 0 or past the picture's width.
int32_t XOfSample(const ViewInfo& v, const ViewState& vs, int64_t sample) {
    return CLngClamp((double(sample) - v.ViewStart) * vs.PixelsPerSample);
}

namespace {

// One name serves both the edit frame and the wave replace call, so the undo step carries it.
constexpr const char* PencilUndoName = "Draw - with mouse";

// The value under y, halves to even, unbounded.
int32_t ValueAtY(const ViewState& vs, double y) {
    // Rows above WaveCenterY give positive values: with centre 50 and YScale 0.005, y 40 gives 10
    // / 0.005 = 2000. A scale of zero or less yields 0.
    return vs.YScale > 0 ? CLngClamp((vs.WaveCenterY - y) / vs.YScale) : 0;
}

// The sample range of a bit depth; 16-bit values stop at -32767.
int32_t LowestValue(int32_t bits) { return bits == 8 ? -128 : -32767; }
int32_t HighestValue(int32_t bits) { return bits == 8 ? 127 : 32767; }

// The pictures a drag shows on: both for a stereo file with both channels
// chosen, else the chosen channel's (the only one of a mono file).
std::vector<int> EditedPictures(const FileRecord& r) {
    // Anything but a stereo file draws on picture 1 alone, whatever SelChannel holds.
    if (r.FileMemo->WavFmtChannel != 2) return {1};
    if (r.View.SelBothChannels) return {1, 2};
    return {r.View.SelChannel == 2 ? 2 : 1};
}

// Both ends count and the end is summed in 64 bits: ViewStart 100 with ViewLength 50 takes samples
// 100 to 150.
bool InView(const ViewInfo& v, int32_t s) { return s >= v.ViewStart && int64_t(s) <= int64_t(v.ViewStart) + v.ViewLength; }

// Which boundaries of the selection lie under x (strictly within 2 units).
struct BoundaryHit {
    bool Start = false, End = false;
    bool Any() const { return Start || End; }
};
// Gives no hit when neither boundary is in view; once one is, both are measured. A start at x 40
// is hit for 38 < x < 42, so whole pixels 39 to 41. Boundaries less than 4 pixels apart can both
// be hit, and the press then grabs both.
BoundaryHit HitBoundaries(const ViewInfo& v, const ViewState& vs, double x) {
    BoundaryHit h;
    if (!InView(v, v.SelStart) && !InView(v, v.SelEnd)) return h;
    const int32_t xs = XOfSample(v, vs, v.SelStart), xe = XOfSample(v, vs, v.SelEnd);
    h.Start = xs - 2 < x && x < xs + 2;
    h.End = xe - 2 < x && x < xe + 2;
    return h;
}

// A boundary's two shapes: 3 wide and one unit left while dragged, 1 wide after.
void WidenShapes(std::array<VbShape*, 3>& shapes) {
    // Only slots 1 and 2 are shapes; moving one unit left as it widens keeps the 3-wide shape
    // centred where the 1-wide line was.
    for (int i = 1; i <= 2; ++i) shapes[i]->setGeometry(shapes[i]->x() - 1, shapes[i]->y(), 3, shapes[i]->height());
}
void NarrowShapes(std::array<VbShape*, 3>& shapes) {
    // Only the width goes back to 1; x is left as it is.
    for (int i = 1; i <= 2; ++i) shapes[i]->resize(1, shapes[i]->height());
}

// The displayed file's box, or null, in which case Record and RecordView do nothing. Record passes
// the current selection to the box through SelectPrevNoteValues, and RecordView the view through
// ViewPrevNoteValues, after each change made in this file.
KvWavBoxClass* Box() { return WavBoxOf(DisplayedFileNo()); }
void Record() {
    if (KvWavBoxClass* b = Box()) b->SelectPrevNoteValues();
}
void RecordView() {
    if (KvWavBoxClass* b = Box()) b->ViewPrevNoteValues();
}

} // namespace

// ---- press --------------------------------------------------------------------------------------

void WaveEditor_Frm::StartTracking(int32_t sample) {
    // Every tracked press goes through here: MouseDownSample is the anchor that drags, pans and
    // pencil segments measure from, and the move wait that follows drops the moves of the first
    // timer interval after the press.
    MouseButtonDown = true;
    MouseDownSample = sample;
    StartMoveWait();
}

void WaveEditor_Frm::StartMoveWait() {
    MouseMoveWait = true;
    MouseWaitFrom = PictureBox::MouseEventTime();
    MouseMoveWaitTimer->start();
}

// Ends the wait from the events' own time stamps as well as from the timer, so a late timer does
// not hold moves back. With MouseWaitFrom 1000 and an interval of 70, a move stamped 1069 is still
// dropped and one stamped 1070 ends the wait and counts. A stamp of 0 leaves the wait to the
// timer.
bool WaveEditor_Frm::MovesCount() {
    const uint64_t now = PictureBox::MouseEventTime();
    if (MouseMoveWait && MouseWaitFrom != 0 && now >= MouseWaitFrom + uint64_t(MouseMoveWaitTimer->interval()))
        MouseMoveWaitTimer_Timer();
    return !MouseMoveWait;
}

// Index is the picture pressed, 1 or 2, and an empty file ignores presses. With one channel
// selected, pressing the other picture first switches the channel and its menu and buttons.
// LastMouseButton is kept for the double-click handler, which ignores right-button double clicks.
// With no view tool on, the press goes to the pencil or to the selection stages, else to
// ToolPress.
void WaveEditor_Frm::Wave_Pic_MouseDown(int Index, int Button, int, float X, float Y) {
    FileRecord* r = DrawnFile();
    if (!r || r->FileMemo->WavWaveINos == 0) return;
    ViewInfo& v = r->View;
    ViewState& vs = StateOf(*r);
    vs.LastMouseButton = Button;
    if (!v.SelBothChannels && v.SelChannel != Index) {
        v.SelChannel = static_cast<int16_t>(Index);
        MainMenuSetForSelSingleOrBothChan();
    }
    const int32_t p = SampleAtX(v, vs, r->FileMemo->WavWaveINos, X);
    switch (vs.MouseToolMode) {
    case MouseToolMode::None:
        if (vs.SelectMouseMode == SelectMouseMode::Pencil) PencilPress(*r, Index, Button, Y, p);
        else SelectionPress(*r, Index, Button, X, p);
        return;
    case MouseToolMode::ZoomSelect:
    case MouseToolMode::ZoomSelectEnd:
    case MouseToolMode::ZoomInOut:
    case MouseToolMode::Pan: ToolPress(*r, Index, Button, X, Y, p); return;
    default: return;
    }
}

// Runs the selection stages. In Select a left press starts a drag or a two-click selection, or
// grabs a boundary under the pointer; the pending range DragSelStart..DragSelEnd is what a release
// without a drag takes. Each stage change is recorded at once.
void WaveEditor_Frm::SelectionPress(FileRecord& r, int, int Button, float X, int32_t p) {
    ViewInfo& v = r.View;
    ViewState& vs = StateOf(r);
    const int32_t N = r.FileMemo->WavWaveINos;
    const SelectMouseMode stage = vs.SelectMouseMode;
    if (stage == SelectMouseMode::Select && Button == vbLeftButton) {
        DragSelStart = DragSelEnd = p;
        StartTracking(p);
        const BoundaryHit hit = HitBoundaries(v, vs, X);
        if (hit.Any()) {
            vs.SelectMouseMode = SelectMouseMode::EdgeDrag;
            Record();
            if (hit.Start) {
                StartEdgeGrabbed = true;
                WidenShapes(SelectStartLine);
            }
            if (hit.End) {
                EndEdgeGrabbed = true;
                WidenShapes(SelectEndLine);
            }
        } else {
            // ReplacingRange notes that a real range gives way to the new one, so the release can
            // show its tip.
            if (v.SelStart < v.SelEnd) ReplacingRange = true;
            ShowViewSelectionLabels(*this, 1);
            vs.SelectMouseMode = SelectMouseMode::FirstPoint;
            Record();
        }
    } else if (stage == SelectMouseMode::Select && Button == vbRightButton) {
        // SelStart 0 means nothing is selected, and the right press then selects 1..p.
        if (v.SelStart == 0) {
            v.SelStart = 1;
            v.SelEnd = p;
        } else if (std::abs(int64_t(v.SelStart) - p) <= std::abs(int64_t(v.SelEnd) - p)) {
            v.SelStart = p;
        } else {
            v.SelEnd = p;
        }
        Record();
        RefreshWaveView(*this);
    } else if (stage == SelectMouseMode::FirstPoint && Button == vbLeftButton) {
        StartTracking(p);
        if (HitBoundaries(v, vs, X).Any()) {
            // A second click on the first point's line drags its end.
            vs.SelectMouseMode = SelectMouseMode::EdgeDrag;
            Record();
            EndEdgeGrabbed = true;
            WidenShapes(SelectEndLine);
        } else if (p < v.SelStart) {
            DragSelEnd = v.SelStart;
            DragSelStart = p;
            vs.SelectMouseMode = SelectMouseMode::Select;
            Record();
        } else if (p > v.SelStart) {
            DragSelEnd = p;
            vs.SelectMouseMode = SelectMouseMode::Select;
            Record();
        }
    } else if (stage == SelectMouseMode::FirstPoint && Button == vbRightButton) {
        // Unlike the Select stage, a tie moves the end here; the two-click selection then ends in
        // Select.
        if (std::abs(int64_t(v.SelStart) - p) < std::abs(int64_t(v.SelEnd) - p)) v.SelStart = p;
        else v.SelEnd = p;
        vs.SelectMouseMode = SelectMouseMode::Select;
        Record();
        RefreshWaveView(*this);
        ShowUserGuideTip("Click at two places with left button to make a fresh selection. After that you can use right "
                         "button to fine adjust the start or end point.",
                         "", Random().Rnd() < 0.01);
    } else if (stage == SelectMouseMode::NextSetsStart) {
        v.SelStart = p;
        if (v.SelEnd < v.SelStart) v.SelEnd = N;
        vs.SelectMouseMode = SelectMouseMode::Select;
        Record();
        RefreshWaveView(*this);
    } else if (stage == SelectMouseMode::NextSetsEnd) {
        v.SelEnd = p;
        if (v.SelStart == 0 || v.SelStart > v.SelEnd) v.SelStart = 1;
        vs.SelectMouseMode = SelectMouseMode::Select;
        Record();
        RefreshWaveView(*this);
    }
}

// Handles the view tools. Zoom by two clicks: the first click stores its sample and paints the
// start mark at −10, −14 from the pointer; the second views between the two.
void WaveEditor_Frm::ToolPress(FileRecord& r, int Index, int Button, float X, float Y, int32_t p) {
    ViewInfo& v = r.View;
    ViewState& vs = StateOf(r);
    const int32_t N = r.FileMemo->WavWaveINos;
    switch (vs.MouseToolMode) {
    case MouseToolMode::ZoomSelect:
        v.ViewIsAll = false;
        vs.MouseDownPos1 = p;
        vs.MouseToolMode = MouseToolMode::ZoomSelectEnd;
        Wave_Pic[Index]->PaintPicture(EditorImages::ZoomStartMark(), CLngClamp(X - 10.0), CLngClamp(Y - 14.0));
        return;
    case MouseToolMode::ZoomSelectEnd:
        v.ViewIsAll = false;
        // The two clicks are put in order: 5000 then 2000 view from 2000 for 3000 samples. Equal
        // clicks give a view length of 0.
        if (vs.MouseDownPos1 > p) {
            vs.MouseDownPos2 = vs.MouseDownPos1;
            vs.MouseDownPos1 = p;
        } else {
            vs.MouseDownPos2 = p;
        }
        v.ViewLength = vs.MouseDownPos2 - vs.MouseDownPos1;
        v.ViewStart = vs.MouseDownPos1;
        vs.MouseToolMode = MouseToolMode::None;
        RecordView();
        RefreshWaveView(*this);
        return;
    case MouseToolMode::ZoomInOut:
        v.ViewIsAll = false;
        if (Button == vbLeftButton) {
            // Left zooms in to 60% around p once the view exceeds 20 samples: length 1000 at p
            // 5000 becomes 600 from 4700.
            if (v.ViewLength > 20) v.ViewLength = CLngClamp(v.ViewLength * 0.6);
            v.ViewStart = CLngClamp(p - v.ViewLength / 2.0);
        } else if (Button == vbRightButton) {
            // Right zooms out by 1 / 0.6 while shorter than N: 600 at p 5000 becomes 1000 from
            // 4500.
            if (v.ViewLength < N) v.ViewLength = CLngClamp(v.ViewLength / 0.6);
            v.ViewStart = CLngClamp(p - v.ViewLength / 2.0);
        }
        RecordView();
        RefreshWaveView(*this);
        return;
    case MouseToolMode::Pan:
        // Pan only remembers the pressed sample and value; the moves shift the view.
        StartTracking(p);
        MouseDownValue = ValueAtY(vs, Y);
        return;
    default: return;
    }
}

// Starts a new stroke and drops the last one: the arrays are 1-based with slot 0 unused, so they
// restart at size 2 with the pressed point in slot 1 and a count of 1.
void WaveEditor_Frm::StartStroke(int Index, int32_t p, int32_t value) {
    PencilPointCount = 1;
    PencilPositions.assign(2, 0);
    PencilValues.assign(2, 0);
    PencilPositions[1] = p;
    PencilValues[1] = value;
    // The picture shows the point within full scale; the stroke keeps the value.
    int32_t shown = value;
    DrawPencilPoint(Index, p, shown);
}

// Left begins a freehand stroke from the pressed sample and value. Right asks for the one sample's
// value and writes it at once as a one-point stroke, limited to the range the prompt shows; a
// cancelled or empty answer writes nothing. Other buttons do nothing.
void WaveEditor_Frm::PencilPress(FileRecord& r, int Index, int Button, float Y, int32_t p) {
    const ViewState& vs = StateOf(r);
    const int32_t v0 = ValueAtY(vs, Y);
    if (Button == vbLeftButton) {
        StartTracking(p);
        MouseDownValue = v0;
        StartStroke(Index, p, v0);
        return;
    }
    if (Button != vbRightButton) return;
    const int32_t bits = r.FileMemo->WavFmtBits;
    const int32_t low = bits == 8 ? -128 : -32768, high = bits == 8 ? 127 : 32767;
    const auto answer = InputBox("Enter the Y-Height value\r\nfor the sample position: " + NumText(p) + "\r\nRange = " +
                                     NumText(low) + " ~ " + NumText(high),
                                 "", NumText(v0));
    if (!answer || answer->empty()) return;
    StartStroke(Index, p, CLng(std::clamp(Val(*answer), double(low), double(high))));
    ApplyPencilStroke(Index);
}

// ---- move ---------------------------------------------------------------------------------------------

void WaveEditor_Frm::Wave_Pic_MouseMove(int Index, int, int, float X, float Y) {
    ShowStatusText("");
    // Moves during the wait after a press are dropped whole, read-out included.
    if (!MovesCount()) return;
    FileRecord* r = DrawnFile();
    if (!r) return;
    const int32_t N = r->FileMemo->WavWaveINos;
    // An empty file blanks the four read-out labels and the frequency-volume picture.
    if (N == 0) {
        for (int i = 1; i <= 4; ++i) SetReadOutText(i, "");
        if (MotherForm) MotherForm->FreqVolPicture().Cls();
        return;
    }
    ViewInfo& v = r->View;
    ViewState& vs = StateOf(*r);
    const int32_t p = SampleAtX(v, vs, N, X);
    // The read-out follows every counted move, whatever tool or stage is on.
    PointerReadOut(*r, Index, X, Y, p);
    if (vs.MouseToolMode == MouseToolMode::Pan) {
        if (!MouseButtonDown) return;
        // The view moves by the anchor minus the sample now under the pointer, which keeps the
        // pressed sample under it: ViewStart 1000, anchor 1200 and the pointer over 1250 give 950,
        // and the same pixel then maps to 1200 again. The start is then held within 1 and N −
        // ViewLength, and the view is repainted only when it moved.
        int64_t s = int64_t(v.ViewStart) - (int64_t(p) - MouseDownSample);
        if (s < 1) s = 1;
        if (s + v.ViewLength > N) s = int64_t(N) - v.ViewLength;
        if (s != v.ViewStart) {
            v.ViewStart = static_cast<int32_t>(s);
            RefreshWaveView(*this);
        }
        return;
    }
    // Zoom tools take no moves.
    if (vs.MouseToolMode != MouseToolMode::None) return;
    switch (vs.SelectMouseMode) {
    case SelectMouseMode::Select:
    case SelectMouseMode::FirstPoint:
        // With the button held the move shows the dragged range; without it the pointer turns to a
        // resize arrow over a boundary and a crosshair elsewhere.
        if (MouseButtonDown) {
            DragFeedback(*r, p);
        } else {
            Wave_Pic[Index]->SetMousePointer(HitBoundaries(v, vs, X).Any() ? vbSizeWE : vbCrosshair);
        }
        return;
    case SelectMouseMode::Pencil:
        if (MouseButtonDown) PencilMove(*r, Index, Y, p);
        return;
    // While a boundary is dragged only its shapes follow the pointer, one unit left as they are 3
    // wide; the selection itself changes on release.
    case SelectMouseMode::EdgeDrag:
        if (!MouseButtonDown) return;
        for (int i = 1; i <= 2; ++i) {
            if (StartEdgeGrabbed) SelectStartLine[i]->SetLeft(X - 1.0);
            if (EndEdgeGrabbed) SelectEndLine[i]->SetLeft(X - 1.0);
        }
        Wave_Pic[Index]->SetMousePointer(vbSizeWE);
        return;
    default: return;
    }
}

// Marks the press as a drag, so the release takes anchor..p instead of the pending click range.
// Pointer x 10 with the anchor at x 40 inverts the strip from x 10, 30 wide.
void WaveEditor_Frm::DragFeedback(FileRecord& r, int32_t p) {
    const ViewInfo& v = r.View;
    const ViewState& vs = StateOf(r);
    const int32_t N = r.FileMemo->WavWaveINos;
    MouseDragged = true;
    int32_t x1 = XOfSample(v, vs, MouseDownSample), x2 = XOfSample(v, vs, p);
    if (x1 > x2) std::swap(x1, x2);
    for (int k : EditedPictures(r)) {
        PictureBox& pic = *Wave_Pic[k];
        PictureBox& bak = *WaveEditor2->WaveBak_Pic[k];
        const int w = CLng(pic.ScaleWidth()), h = CLng(pic.ScaleHeight());
        // The saved drawing wipes the last feedback; the dragged strip shows inverted.
        BitBlt(pic, 0, 0, w, h, bak, 0, 0, SRCCOPY);
        BitBlt(pic, x1, 0, x2 - x1, h, bak, x1, 0, NOTSRCCOPY);
        pic.Refresh();
    }
    // The pending range follows in order, and the labels show it.
    DragSelStart = MouseDownSample;
    DragSelEnd = std::clamp(p, 1, N);
    if (DragSelEnd < DragSelStart) std::swap(DragSelStart, DragSelEnd);
    ShowViewSelectionLabels(*this, 1);
}

// Adds the samples from the last point to the pointer, filled in on a straight line so a fast move
// leaves no gaps: last point 100 at 0 and now 104 at 400 give dx 4, dy 400 and points 100:0,
// 101:100, 102:200, 103:300, 104:400. The first of them repeats the last point; when the stroke is
// written the later one wins.
void WaveEditor_Frm::PencilMove(FileRecord& r, int Index, float Y, int32_t p) {
    const int32_t bits = r.FileMemo->WavFmtBits;
    const int32_t v0 = std::clamp(ValueAtY(StateOf(r), Y), LowestValue(bits), HighestValue(bits));
    const int32_t dx = p - MouseDownSample;
    const int32_t dy = v0 - MouseDownValue;
    // A stroke covers about one second at most.
    if (PencilPointCount <= r.FileMemo->WavFmtFreq) {
        auto add = [&](int32_t pos, int32_t value) {
            PencilPositions.push_back(pos);
            PencilValues.push_back(value);
            ++PencilPointCount;
            int32_t shown = value;
            DrawPencilPoint(Index, pos, shown);
        };
        // Keeps the size at count + 1, so each push_back lands in the next 1-based slot.
        PencilPositions.resize(static_cast<size_t>(PencilPointCount) + 1);
        PencilValues.resize(static_cast<size_t>(PencilPointCount) + 1);
        // A move that stays on one sample adds just its new value.
        if (dx == 0) {
            add(p, v0);
        } else {
            const int32_t step = dx > 0 ? 1 : -1;
            for (int32_t t = MouseDownSample;; t += step) {
                add(t, CLngClamp(MouseDownValue + double(t - MouseDownSample) / dx * dy));
                if (t == p) break;
            }
        }
    }
    // The anchor follows the pointer even when the point limit drops the points, so the next
    // segment starts here.
    MouseDownSample = p;
    MouseDownValue = v0;
}

// ---- release ---------------------------------------------------------------------------------------------

void WaveEditor_Frm::Wave_Pic_MouseUp(int Index, int, int, float X, float) {
    FileRecord* r = DrawnFile();
    if (r && r->FileMemo->WavWaveINos > 0) {
        ViewInfo& v = r->View;
        ViewState& vs = StateOf(*r);
        const int32_t p = SampleAtX(v, vs, r->FileMemo->WavWaveINos, X);
        if (vs.MouseToolMode == MouseToolMode::None) {
            // Only a stroke begun by a left press is written: a release after the
            // value box or a middle press would write the last stroke again.
            if (vs.SelectMouseMode == SelectMouseMode::Pencil && MouseButtonDown) ApplyPencilStroke(Index);
            else SelectionRelease(*r, Index, p);
        }
    }
    // Whatever happened above, a release ends the press, the wait, the drag and the replacing
    // note.
    MouseButtonDown = false;
    MouseMoveWait = false;
    MouseDragged = false;
    ReplacingRange = false;
}

// Ends a selection press. After a drag away from the anchor the selection becomes anchor..p in
// order. After a click it takes the pending range: a first click gives a one-point selection at p
// and keeps the FirstPoint stage, a second the ordered pair. A drag that came back to the anchor
// keeps the old selection.
void WaveEditor_Frm::SelectionRelease(FileRecord& r, int Index, int32_t p) {
    ViewInfo& v = r.View;
    ViewState& vs = StateOf(r);
    const int32_t N = r.FileMemo->WavWaveINos;
    if (vs.SelectMouseMode == SelectMouseMode::Select || vs.SelectMouseMode == SelectMouseMode::FirstPoint) {
        // A release whose press was not tracked, such as one in NextSetsStart, changes nothing.
        if (!MouseButtonDown) return;
        if (MouseDragged && MouseDownSample != p) {
            v.SelStart = MouseDownSample;
            v.SelEnd = std::clamp(p, 1, N);
            vs.SelectMouseMode = SelectMouseMode::Select;
            if (v.SelEnd < v.SelStart) std::swap(v.SelStart, v.SelEnd);
        } else if (!MouseDragged) {
            v.SelStart = DragSelStart;
            v.SelEnd = DragSelEnd;
        }
        Record();
        RefreshWaveView(*this);
        if (!MouseDragged && ReplacingRange)
            ShowUserGuideTip("Using left mouse (when a selection is already there) will clear previous selection and "
                             "start a new selection. Drag the select boundary lines or use right mouse button near the "
                             "start or end of selection to fine adjust current selection.",
                             "", false);
        return;
    }
    if (vs.SelectMouseMode != SelectMouseMode::EdgeDrag) return;
    // A boundary dropped past the other takes the other's place, which becomes the new far end:
    // start 100, end 300 and the start dropped at 400 give 300..400. When both were grabbed the
    // start wins.
    if (StartEdgeGrabbed) {
        if (p > v.SelEnd) {
            v.SelStart = v.SelEnd;
            v.SelEnd = p;
        } else {
            v.SelStart = p;
        }
        RefreshWaveView(*this);
    } else if (EndEdgeGrabbed) {
        if (p < v.SelStart) {
            v.SelEnd = v.SelStart;
            v.SelStart = p;
        } else {
            v.SelEnd = p;
        }
        RefreshWaveView(*this);
    }
    // Either way the pointer, shapes and stage return to plain selecting.
    Wave_Pic[Index]->SetMousePointer(vbCrosshair);
    StartEdgeGrabbed = false;
    NarrowShapes(SelectStartLine);
    EndEdgeGrabbed = false;
    NarrowShapes(SelectEndLine);
    vs.SelectMouseMode = SelectMouseMode::Select;
}

// ---- pencil ------------------------------------------------------------------------------------------------

void WaveEditor_Frm::DrawPencilPoint(int Chn, int32_t Pos, int32_t& Value) {
    FileRecord* r = DrawnFile();
    if (!r || Chn < 1 || Chn > 2) return;
    if (Pos < 1 || Pos > r->FileMemo->WavWaveINos) return;
    const int32_t full = r->FileMemo->WavFmtBits == 8 ? 127 : 32767;
    Value = std::clamp(Value, -full, full);
    const ViewInfo& v = r->View;
    const ViewState& vs = StateOf(*r);
    const float x = static_cast<float>((double(Pos) - v.ViewStart) * vs.PixelsPerSample);
    const float y = static_cast<float>(vs.WaveCenterY - Value * vs.YScale);
    PictureBox& pic = *Wave_Pic[Chn];
    // The column shows the last repaint again, so only the newest point of it stays.
    const int column = CLngClamp(x);
    // Zoomed out to 0.01 pixels per sample, 100 samples share one column, and each new point wipes
    // the ones drawn there before.
    BitBlt(pic, column, 0, 1, CLng(pic.ScaleHeight()), *WaveEditor2->WaveBak_Pic[Chn], column, 0, SRCCOPY);
    pic.PSet(x, y, SchemeColors[3]);
}

void WaveEditor_Frm::ApplyPencilStroke(int Chn) {
    if (!DrawnFile()) return;
    // A stroke is an edit like any other: checked for space, one undo step,
    // all or nothing, one announcement (which repaints).
    EditFrame frame(PencilUndoName, {.FileNo = DisplayedFileNo()});
    const bool written = frame.Run([&](EditFrame& f) {
        f.Busy();
        const FileMemoClass& doc = *f.Doc;
        const ViewInfo& v = f.Rec->View;
        // Only points inside the view are written; hi is summed in 64 bits.
        const int32_t lo = std::max(v.ViewStart, 1);
        const int64_t hi = std::min<int64_t>(int64_t(v.ViewStart) + v.ViewLength, doc.WavWaveINos);
        int32_t lowest = 0, highest = 0;
        bool any = false;
        for (int32_t i = 1; i <= PencilPointCount; ++i) {
            const int32_t pos = PencilPositions[static_cast<size_t>(i)];
            if (pos < lo || pos > hi) continue;
            // lowest and highest bound those points: a stroke over 100..104 with the view from 102
            // gives 102..104, three samples.
            if (!any || pos < lowest) lowest = pos;
            if (!any || pos > highest) highest = pos;
            any = true;
        }
        // A stroke wholly outside the view writes nothing.
        if (!any) return false;
        const int32_t low = LowestValue(doc.WavFmtBits), high = HighestValue(doc.WavFmtBits);
        // Every sample from lowest to highest is replaced, and one that no point falls on is
        // written as 0. Points go in stroke order, so the last one at a sample wins.
        std::vector<int16_t> samples(static_cast<size_t>(highest - lowest + 1), 0);
        for (int32_t i = 1; i <= PencilPointCount; ++i) {
            const int32_t pos = PencilPositions[static_cast<size_t>(i)];
            if (pos < lo || pos > hi) continue;
            samples[static_cast<size_t>(pos - lowest)] =
                static_cast<int16_t>(std::clamp(PencilValues[static_cast<size_t>(i)], low, high));
        }
        const auto n = static_cast<int32_t>(samples.size());
        // Two bytes are checked for per sample.
        if (!f.CheckDisk(2 * int64_t(n))) return false;
        BlockCarrBuffClass drawn, none;
        drawn.ReDimSize(n);
        drawn.WriteRange(1, n, samples.data());
        // The drawn samples go in the buffer slot of the channel drawn on, and the other slot is
        // left empty.
        if (Chn == 2) f.Doc->WaveDataReplace(lowest, Chn, none, drawn, PencilUndoName, true);
        else f.Doc->WaveDataReplace(lowest, Chn, drawn, none, PencilUndoName, true);
        return true;
    });
    // Nothing written: the points drawn still show over the last drawing.
    if (!written) RefreshWaveView(*this);
}

// ---- read-out ---------------------------------------------------------------------------------------------

void WaveEditor_Frm::PointerReadOut(FileRecord& r, int Index, float X, float Y, int32_t p) {
    // Any move over a wave folds the flags' tool bars back to 10 by 10 squares, returning flags
    // that SelFlagSqrPic_MouseMove moved aside. The picture and pointer position are kept so
    // RefreshPointerReadOut can redo the labels without a move.
    ViewInfo& v = r.View;
    ViewState& vs = StateOf(r);
    if (FlagHoverOn) {
        if (FlagMovedAside) {
            for (int i = 1; i <= 2; ++i) SelFlagSqrPic[i]->move(FlagSavedLeft[static_cast<size_t>(i)], SelFlagSqrPic[i]->y());
            FlagMovedAside = false;
        }
        FlagHoverOn = false;
        for (int i = 1; i <= 2; ++i) {
            FlagToolBarPic[i]->hide();
            SelFlagSqrPic[i]->resize(10, 10);
        }
    }
    if (r.Bookmarks.Count > 0) BookmarkHover(r, X, Y);
    DrawFreqVolAtPosition(*this, p, Index);
    ShowReadOutLabels(r, Index, Y, p);
    ReadOutPic = Wave_Pic[Index];
    ReadOutX = X;
    ReadOutY = Y;

    // The mouse line snaps to the sample's x, not the raw pointer x. MouseIconFlag off, as with
    // the zoom, pan and pencil pointers, hides it; with both channels selected it shows on both
    // pictures, else on the hovered one only.
    const int32_t x = XOfSample(v, vs, p);
    for (int i = 1; i <= 2; ++i) MouseLine[i]->SetPoints(x, MouseLine[i]->Y1(), x, MouseLine[i]->Y2());
    if (!vs.MouseIconFlag) {
        MouseLine[1]->hide();
        MouseLine[2]->hide();
    } else if (v.SelBothChannels) {
        MouseLine[1]->show();
        MouseLine[2]->show();
    } else {
        MouseLine[Index]->show();
        MouseLine[3 - Index]->hide();
    }
    // The pointer icon is rebuilt only when the mode differs from the one it was last built for.
    const int32_t active = IconModeOf(vs);
    if (vs.IconMouseMode != active) ResetMousePtrIcon();
}

// Label 2 gets the sample stored at p on the hovered channel and label 4 the value under the
// pointer, limited to the bit depth. DisplayYHeightOption picks raw values, percent of full scale
// (16384 at 16 bits gives 50.00%), or decibels from ln(|x| × 10 / full scale) times
// DisplayYHeightFactor, blank for 0, where the log has no value. Other options leave both labels
// as they were.
void WaveEditor_Frm::ShowReadOutLabels(const FileRecord& r, int Index, float Y, int32_t p) {
    const ViewState& vs = StateOf(r);
    const FileMemoClass& doc = *r.FileMemo;
    ShowReadOutPosition(r, p);
    const double F = doc.WavFmtBits == 8 ? 127 : 32767;
    const int32_t s = Index == 2 ? doc.WaveR(p) : doc.WaveL(p);
    const int32_t val = std::clamp(ValueAtY(vs, Y), LowestValue(doc.WavFmtBits), HighestValue(doc.WavFmtBits));
    auto decibels = [&](int32_t x) {
        return x == 0 ? std::string() : Format(DisplayYHeightFactor * std::log(std::abs(x) * 10.0 / F), "00.00");
    };
    auto put = [&](int i, const std::string& t) { SetReadOutText(i, t); };
    switch (DisplayYHeightOption) {
    case 0: put(2, Format(s, "00000")); put(4, NumText(val)); break;
    case 1: put(2, Format(s * 100.0 / F, "00.00") + "%"); put(4, Format(val * 100.0 / F, "00.00") + "%"); break;
    case 2: put(2, decibels(s)); put(4, decibels(val)); break;
    default: break;
    }
}

// Label 1 shows p / rate as time and label 3 the sample number: sample 88200 at 44100 Hz is 2
// seconds. A rate below 1 counts as 1.
void WaveEditor_Frm::ShowReadOutPosition(const FileRecord& r, int32_t p) {
    SetReadOutText(1, SecondsToTimeText(static_cast<float>(double(p) / std::max(r.FileMemo->WavFmtFreq, 1))));
    SetReadOutText(3, Format(p, "0"));
}

// Index is 1 to 4; slot 0 of DisplayPosLbl is unused.
void WaveEditor_Frm::SetReadOutText(int Index, const std::string& text) {
    DisplayPosLbl[static_cast<size_t>(Index)]->setText(QString::fromStdString(text));
}

// Redoes the read-out for the remembered picture and position. No file, no picture (leaving it
// drops it) or a hidden one blanks all four labels. Over the scale only time and sample number
// show.
void WaveEditor_Frm::RefreshPointerReadOut() {
    FileRecord* r = DrawnFile();
    const int32_t N = r ? r->FileMemo->WavWaveINos : 0;
    PictureBox* pic = ReadOutPic;
    if (N <= 0 || !pic || !pic->isVisible()) {
        for (int i = 1; i <= 4; ++i) SetReadOutText(i, "");
        return;
    }
    const int32_t p = SampleAtX(r->View, StateOf(*r), N, ReadOutX);
    if (pic == ScalePic) {
        SetReadOutText(2, "");
        SetReadOutText(4, "");
        ShowReadOutPosition(*r, p);
    } else {
        ShowReadOutLabels(*r, pic == Wave_Pic[2] ? 2 : 1, ReadOutY, p);
    }
}

void WaveEditor_Frm::HideBookmarkSquares() {
    BookMrkSqrPic[1]->hide();
    BookMrkSqrPic[2]->hide();
}

// Finds the bookmark under the pointer, makes it the current item for the tool bar and puts its
// square on it. Style 1 draws bookmarks in a strip above BmStripBaseY: each pixel column lists its
// items, scanned from the last down to the first whose TopY is at or above the pointer. Any other
// style leaves everything as it is.
void WaveEditor_Frm::BookmarkHover(FileRecord& r, float X, float Y) {
    const ViewInfo& v = r.View;
    const ViewState& vs = StateOf(r);
    BookmarkSet& set = r.Bookmarks;
    auto showSquares = [&](int32_t x, int32_t y) {
        for (int i = 1; i <= 2; ++i) {
            BookMrkSqrPic[i]->setGeometry(x, y, 10, 10);
            BmToolBarPic[i]->hide();
            BookMrkSqrPic[i]->show();
            BookMrkSqrPic[i]->raise();
        }
    };
    if (BmStyle == 1) {
        int32_t found = 0;
        if (X >= 0 && X <= Paint.BookmarkColumnsMax && Y >= vs.BmStripBaseY - vs.BmStripHeight && Y <= vs.BmStripBaseY) {
            const BookmarkColumn& col = Paint.BookmarkColumns[static_cast<size_t>(CLngClamp(X))];
            for (int32_t k = col.Count; k >= 1 && found == 0; --k)
                if (col.Items[static_cast<size_t>(k)].TopY <= Y) found = col.Items[static_cast<size_t>(k)].BookmarkNo;
        }
        // A miss, or a number outside 1..Count, hides the squares and keeps CurrentItem.
        if (found < 1 || found > set.Count) {
            HideBookmarkSquares();
            return;
        }
        set.CurrentItem = found;
        const BookmarkInfo& b = set.Items[static_cast<size_t>(found)];
        const bool point = b.PointKind == PointKind::Flag;
        // A flag's square goes on its start and a range's on its middle, 4 or 5 pixels left; it
        // rises by Height percent of the strip and 5 more: base 100, strip 40 and Height 50 give y
        // 75.
        const int32_t a = point ? b.StartPos : CLngClamp((double(b.StartPos) + b.EndPos) / 2);
        const int32_t x = CLngClamp((double(a) - v.ViewStart) * vs.PixelsPerSample - (point ? 4 : 5));
        const int32_t y = CLngClamp(vs.BmStripBaseY - b.Height * vs.BmStripHeight / 100) - 5;
        if (InView(v, a)) showSquares(x, y);
        else HideBookmarkSquares();
    } else if (BmStyle == 2) {
        // Style 2 hits markers from StartPos's x to 4 pixels right, the later bookmark first; its
        // square sits Height percent of half the band above the centre: centre 100, band 80 and
        // Height 50 give y 80.
        set.CurrentItem = 0;
        for (int32_t i = set.Count; i >= 1; --i) {
            const BookmarkInfo& b = set.Items[static_cast<size_t>(i)];
            const int32_t bx = XOfSample(v, vs, b.StartPos);
            if (bx <= X && X <= bx + 4) {
                set.CurrentItem = i;
                showSquares(bx, CLngClamp(vs.WaveCenterY - (vs.WaveBandHeight / 2) * (b.Height / 100.0)));
                return;
            }
        }
        HideBookmarkSquares();
    }
}

// ---- the pictures' small events --------------------------------------------------------------------------

void WaveEditor_Frm::Wave_Pic_Resize(int Index) {
    // Keeps the mouse line and the three marker shapes as tall as the picture's scale height;
    // indexes other than 1 and 2 are ignored.
    if (Index < 1 || Index > 2) return;
    const int H = CLng(Wave_Pic[Index]->ScaleHeight());
    MouseLine[Index]->SetPoints(MouseLine[Index]->X1(), MouseLine[Index]->Y1(), MouseLine[Index]->X2(), H);
    for (VbShape* s : {PlayPosShp[Index], SelectStartLine[Index], SelectEndLine[Index]}) s->resize(s->width(), H);
}

void WaveEditor_Frm::Wave_Pic_OLEDragDrop(int, const QStringList& files, int32_t& Effect) {
    Form_OLEDragDrop(files, Effect);
}

} // namespace zv
