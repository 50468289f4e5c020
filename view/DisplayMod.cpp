#include "view/DisplayMod.h"
#include "app/AppGlobals.h"
#include "app/DirectXMod.h"
#include "platform/VbNum.h"
#include "platform/qt/MousePointer.h"
#include "platform/qt/WinColor.h"
#include "storage/FileRecords.h"
#include "storage/WoroFileBlockMod.h"
#include "view/DisplaySamples.h"
#include "view/KvWavBoxClass.h"
#include "view/WaveEditor_Frm.h"
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

namespace zv {

int32_t DisplayedFileNo() { return WaveEditorForm ? WaveEditorForm->ShownFileNo : 0; }

void SetDisplayedFileNo(int32_t no) {
    if (!WaveEditorForm) return;
    WaveEditorForm->ShownFileNo = no;
    // A window that shows no file bears no file's name.
    if (no == 0) WaveEditorForm->SetCaption({});
}

FileRecord* DrawnFile() {
    FileRecord* r = FileRecordAt(DisplayedFileNo());
    return r && !r->IsFree && r->FileMemo ? r : nullptr;
}

namespace {

// The geometry table of the repaint: the wave band, and the bookmark strip's
// base line and height.
void SetBandGeometry(ViewState& vs, int32_t H, bool bookmarkStrip) {
    const double band = FrqScaleVisible ? 21.0 : 0.0;
    if (bookmarkStrip) {
        vs.WaveBandHeight = (2.0 / 3.0) * (H - 1) - band;
        vs.BmStripBaseY = H;
        vs.BmStripHeight = (1.0 / 3.0) * (H - 1);
    } else {
        vs.WaveBandHeight = H - 1 - band;
        vs.BmStripBaseY = FrqScaleVisible ? H + 1 : H;
        vs.BmStripHeight = FrqScaleVisible ? H : H + 1;
    }
    vs.WaveCenterY = vs.WaveBandHeight / 2 + band;
}

// Brings a stored view inside a file of N samples, at least 10 samples long.
void CorrectView(FileRecord& r, int32_t N) {
    ViewInfo& v = r.View;
    if (v.ViewIsAll) {
        v.ViewStart = 1;
        v.ViewLength = N;
        if (r.WavBox) r.WavBox->ViewPrevNoteValues();
    }
    ClampView(v.ViewStart, v.ViewLength, N);
    if (v.ViewLength == N && v.ViewStart == 1) v.ViewIsAll = true;
}

// Vertical layout of the scale and the pictures above the scroller strip; false
// when there is no room for them.
bool LayOutPictures(WaveEditor_Frm& f, int32_t channels) {
    const int32_t A = f.HScrollFramPic->y() - f.ScalePic->height();
    if (A < 50) {
        f.Wave_Pic[1]->Cls();
        f.Wave_Pic[2]->Cls();
        return false;
    }
    auto& bak = f.WaveEditor2->WaveBak_Pic;
    if (channels == 1) {
        f.ScalePic->move(f.ScalePic->x(), 0);
        f.Wave_Pic[1]->setGeometry(f.Wave_Pic[1]->x(), f.ScalePic->height(), f.Wave_Pic[1]->width(), A);
        bak[1]->resize(bak[1]->width(), A);
        f.Wave_Pic[2]->hide();
        f.BookMrkSqrPic[1]->hide();
    } else if (channels == 2) {
        const int32_t h1 = CLng(A / 2.0);
        f.Wave_Pic[1]->setGeometry(f.Wave_Pic[1]->x(), 0, f.Wave_Pic[1]->width(), h1);
        bak[1]->resize(bak[1]->width(), h1);
        f.ScalePic->move(f.ScalePic->x(), h1);
        f.Wave_Pic[2]->setGeometry(f.Wave_Pic[2]->x(), h1 + f.ScalePic->height(), f.Wave_Pic[2]->width(), A - h1);
        f.Wave_Pic[2]->show();
        bak[2]->resize(bak[2]->width(), A - h1);
        f.BookMrkSqrPic[1]->hide();
        f.BookMrkSqrPic[2]->hide();
    }
    return true;
}

// Bars (styles 2 to 5), then the centre line.
void DrawBars(PictureBox& pic, const ViewInfo& v, const ViewState& vs, const DisplaySamples& s, int32_t W) {
    const int32_t style = WaveFormDrawStyle;
    if (style != 1) {
        const bool mirrored = style != 2 && style != 3;
        std::vector<PictureBox::LineEnds> bars(s.Values.size());
        for (size_t i = 0; i < s.Values.size(); ++i) {
            const double x = (double(s.Position(i)) - v.ViewStart) * vs.PixelsPerSample;
            const double d = s.Values[i] * vs.YScale;
            bars[i] = {x, mirrored ? vs.WaveCenterY + d : vs.WaveCenterY, x, vs.WaveCenterY - d};
        }
        pic.Lines(bars, SchemeColors[2]);
    }
    pic.Line(0, vs.WaveCenterY, W, vs.WaveCenterY, SchemeColors[6]);
}

// The curve (styles 1, 3 and 5), with a dot per sample in style 1 when a
// sample is wider than a pixel.
void DrawCurve(PictureBox& pic, const ViewInfo& v, const ViewState& vs, const DisplaySamples& s) {
    const int32_t style = WaveFormDrawStyle;
    if (style != 1 && style != 3 && style != 5) return;
    const bool dots = style == 1 && 1.0 / vs.PixelsPerSample < 1.0;
    if (s.Values.empty()) return;
    auto xOf = [&](size_t i) { return (double(s.Position(i)) - v.ViewStart) * vs.PixelsPerSample; };
    auto yOf = [&](size_t i) { return vs.WaveCenterY - s.Values[i] * vs.YScale; };
    if (!dots) {
        std::vector<PictureBox::LineEnds> segments(s.Values.size());
        for (size_t k = 0; k < s.Values.size(); ++k) {
            const size_t p = k == 0 ? 0 : k - 1;
            segments[k] = {xOf(p), yOf(p), xOf(k), yOf(k)};
        }
        pic.Lines(segments, SchemeColors[1]);
        return;
    }
    size_t p = 0;
    for (size_t k = 0; k < s.Values.size(); ++k) {
        pic.Line(xOf(p), yOf(p), xOf(k), yOf(k), SchemeColors[1]);
        pic.PSet(xOf(p), yOf(p), SchemeColors[2]);
        p = k;
    }
}

} // namespace

void ClampView(int32_t& start, int32_t& length, int32_t N) {
    if (length >= N) {
        start = 1;
        length = N;
    } else if (length < 10) {
        length = 10;
    }
    if (int64_t(start) + length > N) start = N - length + 1;
    if (start < 1) start = 1;
}

bool ZoomedView(int code, int32_t& start, int32_t& length, int32_t N) {
    const double s = start, l = length;
    if (code == 1) {
        if (length <= 20) return false;
        start = std::max(CLngClamp(s + 0.2 * l), 1);
        length = CLngClamp(0.6 * l);
    } else if (code == 2) {
        if (length >= N) return false;
        start = std::max(CLngClamp(s - l / 3), 1);
        length = CLngClamp(l / 0.6);
    } else {
        return false;
    }
    if (int64_t(start) + length > N) {
        if (start != 1) {
            start = N - length;
            if (start < 1) {
                start = 1;
                length = N;
            }
        } else {
            length = N;
        }
    }
    length = std::max(length, 1);
    return true;
}

void RefreshWaveView(WaveEditor_Frm& f) {
    FileRecord* rec = DrawnFile();
    if (!rec || f.DrawingHolds > 0) return;
    ++f.Repaints;
    FileRecord& r = *rec;
    const FileMemoClass& doc = *r.FileMemo;
    ViewInfo& v = r.View;
    ViewState& vs = StateOf(r);
    f.Paint.BookmarkColumnsMax = 0;

    const int32_t channels = doc.WavFmtChannel;
    if (!LayOutPictures(f, channels)) return;
    const bool two = channels == 2;
    ++f.Paint.WaveRepaints;

    r.Bookmarks.CurrentItem = 0;
    f.Paint.SelectionShown = {};
    PrepareWaveBackground(f);
    const QImage& back = f.BackGroundProcessPic->Image();
    f.Wave_Pic[1]->SetPicture(back);
    if (two) f.Wave_Pic[2]->SetPicture(back);

    const int32_t N = doc.WavWaveINos;
    if (N <= 0) {
        ShowViewSelectionLabels(f, 0);
        f.RefreshPointerReadOut();
        return;
    }
    CorrectView(r, N);

    const int32_t W = CLng(f.Wave_Pic[1]->ScaleWidth());
    const int32_t H = CLng(f.Wave_Pic[1]->ScaleHeight());
    vs.PicScaleWidth = W;
    SetBandGeometry(vs, H, BmStyle == 1 && r.Bookmarks.Count > 0);
    vs.YScale = std::max(vs.WaveBandHeight / (doc.WavFmtBits == 8 ? 256.0 : 65536.0), 0.000001);
    vs.PixelsPerSample = double(W - 1) / v.ViewLength;

    ScreenPointerKept pointer(ScreenMousePointer());   // the pointer found, whatever way the repaint ends
    if (v.ViewLength > 7938000) SetScreenMousePointer(vbHourglass);

    DrawSelectionMarks(f, 1);
    if (BmStyle == 1) DrawSelectionMarks(f, 2);
    PositionViewMarkers(f);

    const DisplayGrid grid = GridOfView(v.ViewStart, v.ViewLength, N, W);
    const auto [left, right] = ReadDisplaySamples(doc, grid.First, grid.Step, grid.Last, &vs.DrawnSamples);

    DrawBars(*f.Wave_Pic[1], v, vs, left, W);
    if (two) DrawBars(*f.Wave_Pic[2], v, vs, right, W);
    if (GridShowOnScreen) DrawTimeGridLines(f);
    DrawCurve(*f.Wave_Pic[1], v, vs, left);
    if (two) DrawCurve(*f.Wave_Pic[2], v, vs, right);

    if (FrqScaleVisible) {
        f.Paint.FreqPassDone.fill(false);
        f.Paint.FreqBandValuesUpper = 0;
        f.Wave_Pic[1]->Line(0, 0, W, 20, 0, LineBox::BF);
        if (two) f.Wave_Pic[2]->Line(0, 0, W, 20, 0, LineBox::BF);
        f.BandsToAsk = true;
        f.FreqDispTimer->start();
    } else {
        f.BandsToAsk = false;
        f.FreqDispTimer->stop();
    }

    if (BmStyle != 0) DrawBookmarkStrip(f);
    DrawSelectionGuideText(f);
    DrawScrollScale(f);
    DrawPlayScale(f);
    ShowViewSelectionLabels(f, 0);
    f.RefreshPointerReadOut();
    // Each picture, label and marker asks for its own repaint as it changes:
    // the window as a whole (its frame, tool bars, buttons) did not.

    if (doc.WavFmtFreq > 0 && double(v.ViewLength) / doc.WavFmtFreq > 1 && vs.SelectMouseMode == SelectMouseMode::Pencil)
        vs.SelectMouseMode = SelectMouseMode::Select;
    SaveWaveBackPictures(f);
    if (KvWavBoxClass* box = WavBoxOf(DisplayedFileNo())) box->AnnounceShownRanges();
    PlanReadAhead(f, r, W, grid);
}

// The samples of the views a key may show next (a scroll, a zoom, either end,
// the whole sound) are read while the window waits, as far as they are in
// memory, a slice at a time so that a key pressed meanwhile waits little;
// the band strip's sound is asked of the disk first, out of the key's way.
void PlanReadAhead(WaveEditor_Frm& f, FileRecord& r, int32_t W, const DisplayGrid& now) {
    const FileMemoClass& doc = *r.FileMemo;
    const ViewInfo& v = r.View;
    const int32_t N = doc.WavWaveINos;
    std::vector<DisplayGrid> views;
    auto add = [&](int32_t start, int32_t length) {
        ClampView(start, length, N);
        const DisplayGrid g = GridOfView(start, length, N, W);
        if (g != now && std::find(views.begin(), views.end(), g) == views.end()) views.push_back(g);
    };
    const double s = v.ViewStart, l = v.ViewLength;
    add(CLngClamp(s + l / 10), v.ViewLength);
    add(CLngClamp(s - l / 10), v.ViewLength);
    for (int code : {1, 2}) {
        int32_t start = v.ViewStart, length = v.ViewLength;
        if (ZoomedView(code, start, length, N)) add(start, length);
    }
    add(CLngClamp(double(N) - l + 1), v.ViewLength);
    add(1, v.ViewLength);
    add(1, N);
    StateOf(r).DrawnSamples.PlanAhead(doc, std::move(views));
    // After a pause, so that the picture is shown first.
    f.ReadAheadTimer->start(10);
}

void ReadAheadSlice(WaveEditor_Frm& f) {
    // About half a millisecond of reading.
    constexpr size_t Slice = 256;
    // First the band strip's sound is asked of the disk, for its passes.
    if (std::exchange(f.BandsToAsk, false)) {
        AskForFreqDispBands();
        f.ReadAheadTimer->start(0);
        return;
    }
    FileRecord* r = DrawnFile();
    if (r && StateOf(*r).DrawnSamples.ReadAhead(*r->FileMemo, Slice)) f.ReadAheadTimer->start(0);
}

int32_t WaveBackgroundRow(int32_t y, int32_t h) {
    const int32_t c = SchemeColors[4];
    const int32_t R = c % 256;
    const int32_t G = ((c - R) / 256) % 256;
    const int32_t B = (c - R - G * 256) / 65536;
    auto part = [](double v) { return std::min<int32_t>(CLng(v), 255); };
    const double r = R * (1 - std::abs(y - h / 2.0) * 0.2 / h);
    const double g = G * (1 - 0.1 * y / h);
    const double b = B * (0.9 + 0.1 * y / h);
    return VbRGB(part(r), part(g), part(b));
}

void PrepareWaveBackground(WaveEditor_Frm& f) {
    PictureBox& bg = *f.BackGroundProcessPic;
    const int w = f.Wave_Pic[1]->width(), h = f.Wave_Pic[1]->height();
    const int32_t c = SchemeColors[4];
    if (bg.width() == w && bg.height() == h && bg.BackColor() == c && !bg.Image().isNull()) return;
    bg.resize(w, h);
    bg.SetBackColor(c);
    bg.Cls();
    for (int y = 0; y < h; ++y) bg.Line(0, y, w, y, WaveBackgroundRow(y, h));
}

// The back picture shares the picture's pixels: the next repaint starts the
// picture afresh from the background, and whatever draws over the picture
// before then copies them first.
void SaveWaveBackPictures(WaveEditor_Frm& f) {
    f.WaveEditor2->WaveBak_Pic[1]->SetPicture(f.Wave_Pic[1]->Image());
    FileRecord* r = DrawnFile();
    if (r && r->FileMemo->WavFmtChannel == 2) f.WaveEditor2->WaveBak_Pic[2]->SetPicture(f.Wave_Pic[2]->Image());
}

// ---- for callers outside the editor window ----------------------------------------------------

void RefreshWaveView() {
    if (WaveEditorForm) RefreshWaveView(*WaveEditorForm);
}
void DrawPlayScale() {
    if (WaveEditorForm) DrawPlayScale(*WaveEditorForm);
}
void DrawScrollScale() {
    if (WaveEditorForm) DrawScrollScale(*WaveEditorForm);
}
void ShowViewSelectionLabels(int16_t DragMode) {
    if (WaveEditorForm) ShowViewSelectionLabels(*WaveEditorForm, DragMode);
}
void EnterSelectionValues(int16_t Index) {
    if (WaveEditorForm) EnterSelectionValues(*WaveEditorForm, Index);
}
void EnterDisplayBoxValue() {
    if (WaveEditorForm) EnterDisplayBoxValue(*WaveEditorForm);
}

} // namespace zv
