// The bookmark strip, the selection marks and guide text, and the view markers
// floated over the channel pictures.
#include "app/AppGlobals.h"
#include "app/DirectXMod.h"
#include "platform/VbNum.h"
#include "platform/qt/WinColor.h"
#include "storage/FileRecords.h"
#include "view/DisplayMod.h"
#include "view/WaveEditor_Frm.h"
#include <algorithm>
#include <cmath>
#include <functional>

namespace zv {

namespace {


// The pictures a file draws on: 1, and 2 for two channels.
int PictureCount(const FileRecord& r) { return r.FileMemo->WavFmtChannel == 2 ? 2 : 1; }

// The lines of a remark, split at CR LF; an empty remark has none.
std::vector<std::string> RemarkLines(const std::string& remark) {
    // For example, "a\r\nb" gives "a" and "b", and a trailing CR LF gives a final empty line.
    std::vector<std::string> out;
    if (remark.empty()) return out;
    size_t start = 0;
    for (;;) {
        const size_t at = remark.find("\r\n", start);
        out.push_back(remark.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 2;
    }
    return out;
}

// A name and, with remarks shown, its remark lines, each starting at x.
void PrintNameAndRemark(PictureBox& pic, const BookmarkInfo& b, double x, double y) {
    // Only CurrentX is reset before each remark line, so each line starts at x; CurrentY is left
    // to Print.
    pic.CurrentX = x;
    pic.CurrentY = y;
    pic.Print(b.Name);
    // Remarks are printed only while BmRemarkVis is set.
    if (!BmRemarkVis) return;
    for (const std::string& line : RemarkLines(b.Remark)) {
        pic.CurrentX = x;
        pic.Print(line);
    }
}

void AddToColumn(WaveEditor_Frm& f, int32_t column, int32_t bookmark, double y) {
    // Columns outside 0..BookmarkColumnsMax are ignored.
    if (column < 0 || column > f.Paint.BookmarkColumnsMax) return;
    BookmarkColumn& col = f.Paint.BookmarkColumns[static_cast<size_t>(column)];
    col.Items.push_back({bookmark, CLngClamp(y)});
    col.Count += 1;
}

void DrawMountains(WaveEditor_Frm& f, FileRecord& r, int32_t W) {
    const ViewInfo& v = r.View;
    const ViewState& vs = StateOf(r);
    const BookmarkSet& set = r.Bookmarks;
    // The columns are rebuilt on every draw, one per pixel from 0 to W.
    f.Paint.BookmarkColumnsMax = W;
    f.Paint.BookmarkColumns.assign(static_cast<size_t>(W) + 1, BookmarkColumn{});
    // Taller mountains first, lower ones over them; equal heights keep their order.
    std::vector<int32_t> order;
    // Bookmarks are numbered from 1.
    for (int32_t b = 1; b <= set.Count; ++b) order.push_back(b);
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t a, int32_t b) { return set.Items[a].Height > set.Items[b].Height; });
    const float base = static_cast<float>(vs.BmStripBaseY);
    const float S = static_cast<float>(vs.BmStripHeight);
    const int pics = PictureCount(r);
    // Pixel x of a sample, relative to the view's start.
    auto xOf = [&](int32_t p) { return (double(p) - v.ViewStart) * vs.PixelsPerSample; };
    for (int32_t b : order) {
        const BookmarkInfo& bm = set.Items[b];
        const double x1 = xOf(bm.StartPos);
        // Height is a percentage of the strip; a height of 0 becomes 0.1 so the bookmark still
        // shows.
        double h = bm.Height / 100.0;
        if (h == 0) h = 0.1;
        const bool range = bm.EndPos > bm.StartPos;
        // A point bookmark is treated as 10 pixels wide when judging visibility and placing its
        // name.
        const double x2 = range ? xOf(bm.EndPos) : x1 + 10;
        // Skips a bookmark that lies wholly left or wholly right of the picture. One that spans
        // the whole picture (x1<0 and x2>W) fails the last test and is drawn.
        if ((x1 < 0 || x1 > W) && (x2 < 0 || x2 > W) && (x1 > 0 || x2 < W)) continue;
        const double peak = base - h * S;
        if (range) {
            const double half = (x2 - x1) / 2;
            const double from = std::max(x1, 0.0), to = std::min(x2, double(W));
            // One vertical line per pixel, clipped to the picture.
            for (int64_t i = 0; from + double(i) <= to; ++i) {
                const double x = from + double(i);
                // t runs from -1 at x1 to 1 at x2, so each line's height follows a half ellipse.
                // At t=0 it is h*S, and at t=±0.6 it is 0.8*h*S.
                const double t = (x - x1) / half - 1;
                const double y = base - std::sqrt(std::max(0.0, 1 - t * t)) * h * S;
                for (int p = 1; p <= pics; ++p) f.Wave_Pic[p]->Line(x, base, x, y, bm.Color);
                AddToColumn(f, CLngClamp(x), b, y);
            }
        } else {
            // A point bookmark is two pixels wide, at x1 and x1+1.
            for (int p = 1; p <= pics; ++p) {
                f.Wave_Pic[p]->Line(x1, base, x1, peak, bm.Color);
                f.Wave_Pic[p]->Line(x1 + 1, base, x1 + 1, peak, bm.Color);
            }
            AddToColumn(f, CLngClamp(x1), b, peak);
            AddToColumn(f, CLngClamp(x1 + 1), b, peak);
        }
        // The name is centred over the mountain, and only when that centre lies in the picture.
        const double mid = range ? (x1 + x2) / 2 : x1 + 5;
        if (mid <= 0 || mid > W) continue;
        // Centring uses picture 1's text width for both pictures.
        const double nx = mid - CLng(f.Wave_Pic[1]->TextWidth(bm.Name)) / 2.0;
        for (int p = 1; p <= pics; ++p) PrintNameAndRemark(*f.Wave_Pic[p], bm, nx, peak);
    }
}

void DrawDottedLines(WaveEditor_Frm& f, FileRecord& r) {
    const ViewInfo& v = r.View;
    const ViewState& vs = StateOf(r);
    const BookmarkSet& set = r.Bookmarks;
    const int pics = PictureCount(r);
    const double C = vs.WaveCenterY, B = vs.WaveBandHeight;
    // Every bookmark is drawn, with no test of whether it lies in the view.
    for (int32_t b = 1; b <= set.Count; ++b) {
        const BookmarkInfo& bm = set.Items[b];
        const float xs = static_cast<float>((double(bm.StartPos) - v.ViewStart) * vs.PixelsPerSample);
        const double hb = bm.Height / 100.0;
        // The outline spans hb of the wave band around its centre; the inner ends sit at 90% of
        // that.
        const int32_t yTop = CLngClamp(C - B / 2 * hb), yBot = CLngClamp(C + B / 2 * hb);
        const int32_t yIn1 = CLngClamp(C - 0.9 * B / 2 * hb), yIn2 = CLngClamp(C + 0.9 * B / 2 * hb);
        const bool range = bm.EndPos > bm.StartPos;
        // A range narrows to 90% height at its end line. A point gets a 10-pixel-wide wedge ending
        // 10 pixels inside its top and bottom.
        const double xe = range ? (double(bm.EndPos) - v.ViewStart) * vs.PixelsPerSample : xs + 10.0;
        const double ya = range ? yIn1 : yTop + 10, yb = range ? yIn2 : yBot - 10;
        for (int p = 1; p <= pics; ++p) {
            PictureBox& pic = *f.Wave_Pic[p];
            PrintNameAndRemark(pic, bm, xs + 1.0, yTop + 8);
            // Dotted style is used for the outline, then solid is restored for later drawing.
            pic.SetDrawStyle(vbDot);
            pic.Line(xs, yTop, xs, yBot, bm.Color);
            if (range) pic.Line(xe, ya, xe, yb, bm.Color);
            pic.Line(xs, yTop, xe, ya, bm.Color);
            pic.Line(xs, yBot, xe, yb, bm.Color);
            pic.SetDrawStyle(vbSolid);
        }
    }
}

// The text colour 'fore', or the nearest to it that reads at 4.5:1 at least
// on each of 'backs' (alike colours: the rows of a shaded background).
int32_t ReadableOnEach(int32_t fore, std::initializer_list<int32_t> backs) {
    // Up to three rounds, because adjusting for one background can spoil another. It stops early
    // after a round with no change and returns the last colour whether or not every check passed.
    int32_t c = fore;
    for (int round = 0; round < 3; ++round) {
        bool all = true;
        for (int32_t back : backs) {
            if (ContrastRatio(c, back) >= 4.5) continue;
            c = ReadableOn(c, back);
            all = false;
        }
        if (all) break;
    }
    return c;
}

// Lines printed one under another from the help corner of picture 1.
void PrintHelp(WaveEditor_Frm& f, std::initializer_list<const char*> lines) {
    PictureBox& pic = *f.Wave_Pic[1];
    // The scheme's text colour goes with its text background; the guide is
    // written over the wave's background, which a light scheme makes pale
    // (and which is shaded from row to row), and over the selected area,
    // which may be darker or lighter than that: each part of it in a colour
    // that reads on what lies under it.
    const int32_t was = pic.ForeColor();
    // Text starts at y 21 while FrqScaleVisible is set, and at the top otherwise.
    const double top = FrqScaleVisible ? 21 : 0;
    const int32_t firstRow = CLng(pic.YToPixel(top));
    // The shaded background is sampled at the rows of the first and the last guide line.
    const int32_t lastRow = CLng(pic.YToPixel(top + pic.TextHeight() * static_cast<double>(lines.size())));
    const int32_t h = pic.height();
    const int32_t onBack = ReadableOnEach(was, {WaveBackgroundRow(firstRow, h), WaveBackgroundRow(lastRow, h)});
    const int32_t onSelected = ReadableOnEach(was, {SchemeColors[5]});
    // SelectionShown is filled by DrawSelectionMarks with picture 1's selected pixels.
    const QRegion selected = f.Paint.SelectionShown;
    auto print = [&](int32_t color, const QRegion& within) {
        pic.CurrentX = 0;
        pic.CurrentY = top;
        pic.SetForeColor(color);
        for (const char* line : lines) pic.Print(line, within);
    };
    // The guide is printed twice, clipped: first outside the selection in one colour, then inside
    // it in another.
    print(onBack, QRegion(0, 0, pic.ClientWidth(), pic.ClientHeight()) - selected);
    if (!selected.isEmpty()) print(onSelected, selected);
    // The picture's own text colour is restored.
    pic.SetForeColor(was);
}

// The channel choice of the markers: 0 both pictures, 1 or 2 one of them.
int32_t MarkerChannel(const FileRecord& r) {
    // One-channel files always use picture 1.
    if (r.FileMemo->WavFmtChannel != 2) return 1;
    if (r.View.SelBothChannels) return 0;
    return r.View.SelChannel == 2 ? 2 : 1;
}

// Places element 1 and 2 of a marker pair by the channel choice: the ones not
// chosen leave the view at -10.
using SetLeftFn = std::function<void(int element, double left)>;
// c is 0 for both pictures, or 1 or 2 for one of them.
void ShowBy(const SetLeftFn& set, int32_t c, double v) {
    set(1, c == 0 || c == 1 ? v : -10);
    set(2, c == 0 || c == 2 ? v : -10);
}
void Away(const SetLeftFn& set) {
    set(1, -10);
    set(2, -10);
}

} // namespace

void DrawBookmarkStrip(WaveEditor_Frm& f) {
    FileRecord* r = DrawnFile();
    if (!r) return;
    const int32_t W = CLng(f.Wave_Pic[1]->ScaleWidth());
    // BmStyle 1 draws mountains and 2 dotted outlines; any other style draws no bookmarks.
    if (BmStyle == 1) DrawMountains(f, *r, W);
    else if (BmStyle == 2) DrawDottedLines(f, *r);
    // Help is printed on the 31st to 40th calls only; after that the count stops rising.
    if (f.Paint.BookmarkHelpCount >= 40) return;
    f.Paint.BookmarkHelpCount += 1;
    if (f.Paint.BookmarkHelpCount <= 30) return;
    if (r->Bookmarks.Count == 0)
        PrintHelp(f, {" No bookmark is found - to show here.", " Make a selection and press 'B' to add a bookmark.",
                      " Press 'M' to manage bookmark."});
    else
        PrintHelp(f, {" Move mouse over bookmark and over small box on it for bookmark buttons.",
                      " Press 'S' to select a bookmark.", " Press 'M' to manage bookmark."});
}

// Mode 1 limits the marks to the wave band, Mode 2 to the bookmark strip, and any other mode uses
// the full height.
void DrawSelectionMarks(WaveEditor_Frm& f, int32_t Mode) {
    FileRecord* r = DrawnFile();
    if (!r) return;
    ViewInfo& v = r->View;
    ViewState& vs = StateOf(*r);
    const int32_t N = r->FileMemo->WavWaveINos;
    const int32_t H = CLng(f.Wave_Pic[1]->ScaleHeight());
    // Sample index where the view ends, no further than N.
    const int32_t viewEnd = static_cast<int32_t>(std::min<int64_t>(int64_t(v.ViewStart) + v.ViewLength, N));
    double yTop = 0, yBot = H;
    if (Mode == 1) {
        yTop = vs.WaveCenterY - vs.WaveBandHeight / 2;
        yBot = yTop + vs.WaveBandHeight;
    } else if (Mode == 2) {
        yTop = vs.BmStripBaseY - vs.BmStripHeight;
        yBot = vs.BmStripBaseY;
    }
    const int32_t c = MarkerChannel(*r);
    // A selection past the file's end is cleared.
    if (v.SelStart > N || v.SelEnd > N) {
        v.SelStart = 0;
        v.SelEnd = 0;
    }
    if (v.SelStart == 0) return;
    // Tries both pictures; a one-channel file only reaches picture 1, because c is then 1.
    auto each = [&](auto draw) {
        for (int p = 1; p <= 2; ++p)
            if (c == 0 || c == p) draw(*f.Wave_Pic[p]);
    };
    // A one-point selection is a dashed line.
    if (v.SelStart == v.SelEnd) {
        if (v.SelStart < v.ViewStart || v.SelStart > viewEnd) return;
        const double x = (double(v.SelStart) - v.ViewStart) * vs.PixelsPerSample;
        each([&](PictureBox& pic) {
            pic.SetDrawStyle(vbDash);
            pic.Line(x, yTop, x, yBot, SchemeColors[9]);
            pic.SetDrawStyle(vbSolid);
        });
        return;
    }
    // Drawn when either end lies in the view or the selection covers the whole view.
    const bool shown = (v.SelStart >= v.ViewStart && v.SelStart <= viewEnd) ||
                       (v.SelEnd >= v.ViewStart && v.SelEnd <= viewEnd) ||
                       (v.SelStart <= v.ViewStart && v.SelEnd >= viewEnd);
    if (!shown) return;
    // The box is clipped to the view at both ends.
    const double xs = (double(std::max(v.SelStart, v.ViewStart)) - v.ViewStart) * vs.PixelsPerSample;
    const double xe = (double(std::min(v.SelEnd, viewEnd)) - v.ViewStart) * vs.PixelsPerSample;
    each([&](PictureBox& pic) {
        pic.Line(xs, yTop, xe, yBot, SchemeColors[5], LineBox::BF);
        // Only picture 1's pixels are collected, for PrintHelp's colours.
        if (&pic == f.Wave_Pic[1]) f.Paint.SelectionShown += pic.BoxPixels(xs, yTop, xe, yBot);
    });
}

void DrawSelectionGuideText(WaveEditor_Frm& f) {
    FileRecord* r = DrawnFile();
    if (!r) return;
    // The guide is printed on the first 15 calls only.
    if (f.Paint.SelectionGuideCount >= 15) return;
    f.Paint.SelectionGuideCount += 1;
    const ViewInfo& v = r->View;
    if (v.SelStart == 0)
        PrintHelp(f, {" No selection is made - to work on.", " Click on the screen to make a selection.",
                      " You can also do a drag with mouse on the screen to select.",
                      " Please see 'how to select' - in help, for more info."});
    else if (v.SelStart == v.SelEnd)
        PrintHelp(f, {" One point selection is made. This selection can be used for paste-insert, record, insert-silence "
                      "etc..",
                      " Click on the screen again at another place to select a range.",
                      " You can drag the select boundary line to adjust this selection."});
    else
        PrintHelp(f, {" Range (two points) selection is made. This selection can be used for most editing operations.",
                      " You can right mouse click near selection or drag the select boundary line to fine adjust the "
                      "selection.",
                      " Click (left mouse) again on the screen for a fresh selection.",
                      " To test play the current selection - press ~ key, (and use space bar key to stop play).",
                      " To clear/cancel the current selection - press 'Esc' key."});
}

void PositionViewMarkers(WaveEditor_Frm& f) {
    FileRecord* r = DrawnFile();
    if (!r) return;
    ViewInfo& v = r->View;
    ViewState& vs = StateOf(*r);
    const int32_t N = r->FileMemo->WavWaveINos;
    const int32_t L = static_cast<int32_t>(std::min<int64_t>(int64_t(v.ViewStart) + v.ViewLength, N));
    auto inView = [&](int32_t p) { return v.ViewStart <= p && p <= L; };
    const int32_t c = MarkerChannel(*r);
    if (v.SelStart > N || v.SelEnd > N) {
        v.SelStart = 0;
        v.SelEnd = 0;
    }
    // The flag sits 10 pixels above the point 30% of half the band above the centre. With centre
    // 200 and band 100, it sits at 175.
    const float flagY = static_cast<float>(vs.WaveCenterY - 10 - vs.WaveBandHeight * 0.5 * 0.3);
    // Hover state is reset and toolbars are hidden on every call.
    f.FlagHoverOn = false;
    f.FlagMovedAside = false;
    for (int p = 1; p <= 2; ++p) {
        f.FlagToolBarPic[p]->hide();
        // x is kept; only y and the 10x10 size are set.
        f.SelFlagSqrPic[p]->setGeometry(f.SelFlagSqrPic[p]->x(), CLng(flagY), 10, 10);
    }
    const SetLeftFn startLines = [&](int p, double x) { f.SelectStartLine[p]->SetLeft(x); };
    const SetLeftFn endLines = [&](int p, double x) { f.SelectEndLine[p]->SetLeft(x); };
    const SetLeftFn flags = [&](int p, double x) { f.SelFlagSqrPic[p]->move(CLng(x), f.SelFlagSqrPic[p]->y()); };
    if (v.SelStart == 0) {
        Away(startLines);
        Away(endLines);
        Away(flags);
        return;
    }
    const float xs = static_cast<float>((double(v.SelStart) - v.ViewStart) * vs.PixelsPerSample);
    const float xe = static_cast<float>((double(v.SelEnd) - v.ViewStart) * vs.PixelsPerSample);
    if (v.SelStart == v.SelEnd) {
        if (inView(v.SelStart)) {
            ShowBy(startLines, c, xs);
            // The flag sits 1 pixel right of the start line.
            ShowBy(flags, c, xs + 1.0);
        } else {
            Away(startLines);
            Away(flags);
        }
        Away(endLines);
        return;
    }
    // Neither end is in view and the selection does not span the view, so every marker leaves.
    if (!inView(v.SelStart) && !inView(v.SelEnd) && (v.SelStart > v.ViewStart || v.SelEnd < L)) {
        Away(startLines);
        Away(endLines);
        Away(flags);
        return;
    }
    bool flagPlaced = false;
    if (inView(v.SelStart)) {
        ShowBy(startLines, c, xs);
        ShowBy(flags, c, xs + 1.0);
        flagPlaced = true;
    } else {
        Away(startLines);
    }
    if (inView(v.SelEnd)) {
        ShowBy(endLines, c, xe);
        // Without a start flag, the flag goes 10 pixels, its own width, left of the end line.
        if (!flagPlaced) ShowBy(flags, c, xe - 10.0);
    } else {
        Away(endLines);
        if (!flagPlaced) Away(flags);
    }
}

} // namespace zv
