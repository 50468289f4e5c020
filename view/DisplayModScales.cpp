// The time scale, the time grid over the wave pictures and the scroll scale.
#include "app/AppGlobals.h"
#include "app/DirectXMod.h"
#include "app/TimeText.h"
#include "platform/VbNum.h"
#include "platform/qt/WinColor.h"
#include "storage/FileRecords.h"
#include "view/DisplayMod.h"
#include "view/WaveEditor_Frm.h"
#include <algorithm>
#include <cmath>

namespace zv {


namespace {

// Fill colour of the play range.
constexpr int32_t MidGrey = VbRGB(128, 128, 128);
constexpr const char* ScaleHint = "Click or drag on this scale to play";


// x of the sample nearest to t seconds.
double TickX(const ViewInfo& v, const ViewState& vs, int32_t rate, double t) {
    // t is rounded to a sample first. With t 1.5 and rate 44100, the tick lands at sample 66150.
    return (double(CLngClamp(t * rate)) - v.ViewStart) * vs.PixelsPerSample;
}

// Calls fn with the time of every tick of the view: the first tick, then one
// step after another while not past the view's end. Times are counted from a
// tick index, so no tick can repeat on rounding, however long the file.
template <class Fn>
void ForEachTick(WaveEditor_Frm& f, const ViewInfo& v, int32_t rate, Fn fn) {
    // fn always runs at least once, for the first tick; later ticks run while they are not past
    // the view's end time.
    float first = 0, step = 0;
    GetPlayScaleStep(f, first, step);
    const double end = static_cast<float>((double(v.ViewStart) + v.ViewLength) / rate);
    for (int64_t i = 0;; ++i) {
        const double t = double(first) + double(i) * step;
        fn(t);
        if (double(first) + double(i + 1) * step > end) break;
    }
}

} // namespace

// Defaults are left in place when there is no file or the rate is not positive.
void GetPlayScaleStep(WaveEditor_Frm& f, float& FirstTick, float& Step) {
    FirstTick = 0;
    Step = ScaleStepTable[0];
    FileRecord* r = DrawnFile();
    if (!r || r->FileMemo->WavFmtFreq <= 0) return;
    const ViewInfo& v = r->View;
    const int32_t rate = r->FileMemo->WavFmtFreq;
    const int32_t W = CLng(f.Wave_Pic[1]->ScaleWidth());
    // The layout keeps the picture at least 250 pixels wide: three intervals or more.
    const int32_t n = std::max(W / 65, 1);
    const float seconds = static_cast<float>(double(v.ViewLength) / rate);
    const float q = static_cast<float>(double(seconds) / n);
    // Walks the table from entry 1, taking each entry while q is below it, and stops at the first
    // entry q reaches. If q already reaches entry 1, Step stays entry 0.
    for (int i = 1; i <= 35; ++i) {
        if (q >= ScaleStepTable[i]) break;
        Step = ScaleStepTable[i];
    }
    const float start = static_cast<float>(double(v.ViewStart) / rate);
    // The first tick is the view start rounded down to a whole step; 12.3 s with step 5 gives 10.
    FirstTick = static_cast<float>(std::floor(double(start) / Step) * Step);
}

void DrawPlayScale(WaveEditor_Frm& f) {
    // Nothing is drawn while DrawingHolds is above 0.
    if (f.DrawingHolds > 0) return;
    PictureBox& sc = *f.ScalePic;
    int32_t hintLeft = 0, hintRight = 0;
    // The hint is measured in bold before the clear, so tick labels can avoid it.
    if (ScaleUsed) {
        sc.SetFontBold(true);
        const int32_t w = CLng(sc.TextWidth(ScaleHint));
        hintLeft = CLng((sc.ScaleWidth() - w) / 2.0);
        hintRight = hintLeft + w;
        sc.SetFontBold(false);
    }
    sc.Cls();
    FileRecord* r = DrawnFile();
    if (!r) return;
    const int32_t N = r->FileMemo->WavWaveINos;
    const int32_t rate = r->FileMemo->WavFmtFreq;
    if (N < 1 || rate <= 0) return;
    ViewInfo& v = r->View;
    ViewState& vs = StateOf(*r);
    const int32_t W = CLng(f.Wave_Pic[1]->ScaleWidth());
    const int32_t H = CLng(sc.ScaleHeight());
    const int32_t E = static_cast<int32_t>(std::min<int64_t>(int64_t(v.ViewStart) + v.ViewLength, N));

    // A play range past the file's end is cleared.
    if (!(v.PlayFrom <= N && v.PlayTo <= N)) {
        v.PlayFrom = 0;
        v.PlayTo = 0;
    }
    if (v.PlayFrom != 0) {
        if (v.PlayFrom != v.PlayTo) {
            int32_t a = v.PlayFrom, b = v.PlayTo;
            const bool shown = (a >= v.ViewStart && a <= E) || (b >= v.ViewStart && b <= E) ||
                               (a <= v.ViewStart && b >= E);
            if (shown) {
                a = std::max(a, v.ViewStart);
                b = std::min(b, E);
                const double x1 = (double(a) - v.ViewStart) * vs.PixelsPerSample;
                double x2 = (double(b) - v.ViewStart) * vs.PixelsPerSample;
                // Ranges narrower than 2 pixels are drawn 1 pixel wide.
                if (x2 - x1 < 2) x2 = x1 + 1;
                sc.Line(x1, 0, x2, H, MidGrey, LineBox::BF);
                sc.Line(x1, 0, x2, H - 1, vbRed, LineBox::B);
            }
        } else if (v.PlayFrom >= v.ViewStart && v.PlayFrom <= E) {
            const double x = (double(v.PlayFrom) - v.ViewStart) * vs.PixelsPerSample;
            // A play point is a red wedge of H/2+1 lines, each 2 pixels shorter; H=20 gives 11
            // lines.
            for (int32_t i = 0; i <= H / 2; ++i) sc.Line(x + i, i, x + i, H - i, vbRed);
        }
    }

    int32_t drawn = 0;
    ForEachTick(f, v, rate, [&](double t) {
        std::string label = SecondsToTimeText(static_cast<float>(t));
        const double x = TickX(v, vs, rate, t);
        // Ticks are drawn only within -5 < x < W-30, which leaves room for the last label.
        if (!(x > -5 && x < W - 30)) return;
        ++drawn;
        sc.Line(x, 0, x, sc.ScaleHeight());
        sc.CurrentX = x + 3;
        sc.CurrentY = 0;
        if (ScaleUsed) {
            const double L = sc.CurrentX, R = L + sc.TextWidth(label);
            // A label that would overlap the hint is left blank.
            if (!(R <= hintLeft || L >= hintRight)) label.clear();
        }
        sc.Print(label);
    });
    // When no tick fits, the view's start time is printed at the left.
    if (drawn == 0) {
        sc.CurrentX = 3;
        sc.CurrentY = 0;
        sc.Print(SecondsToTimeText(static_cast<float>(double(v.ViewStart) / rate)));
    }
    if (ScaleUsed) {
        sc.SetFontBold(true);
        const int32_t fore = sc.ForeColor();
        sc.SetForeColor(vbBlue);
        sc.CurrentX = hintLeft;
        sc.CurrentY = -1;
        sc.Print(ScaleHint);
        sc.SetFontBold(false);
        sc.SetForeColor(fore);
    }
}

void DrawTimeGridLines(WaveEditor_Frm& f) {
    FileRecord* r = DrawnFile();
    if (!r) return;
    const FileMemoClass& doc = *r->FileMemo;
    if (doc.WavWaveINos < 1 || doc.WavFmtFreq <= 0) return;
    const ViewInfo& v = r->View;
    const ViewState& vs = StateOf(*r);
    const int32_t W = CLng(f.Wave_Pic[1]->ScaleWidth());
    const float T = static_cast<float>(vs.WaveCenterY - vs.WaveBandHeight / 2);
    const float B = static_cast<float>(vs.WaveCenterY + vs.WaveBandHeight / 2);
    const bool strip = BmStyle == 1 && r->Bookmarks.Count > 0;
    // With mountains drawn for at least one bookmark, the time lines reach down to the strip's
    // base.
    const double lower = strip ? vs.BmStripBaseY : B;
    const double M = vs.BmStripBaseY - vs.BmStripHeight / 2;
    const int32_t c = SchemeColors[16];
    std::vector<double> xs;
    ForEachTick(f, v, doc.WavFmtFreq, [&](double t) {
        const double x = TickX(v, vs, doc.WavFmtFreq, t);
        if (!(x < 0 || x > W)) xs.push_back(x);
    });
    for (int i = 1; i <= (doc.WavFmtChannel == 2 ? 2 : 1); ++i) {
        PictureBox& pic = *f.Wave_Pic[i];
        for (double x : xs) pic.Line(x, T, x, lower, c);
        // Horizontal lines at the band's top, its bottom and a quarter of its height inside each.
        for (double y : {double(T), double(B), T + vs.WaveBandHeight / 4, B - vs.WaveBandHeight / 4})
            pic.Line(W, y, 0, y, c);
        // With the strip, a further line marks its middle.
        if (strip) pic.Line(W, M, 0, M, c);
    }
}

void DrawScrollScale(WaveEditor_Frm& f) {
    if (f.DrawingHolds > 0) return;
    PictureBox& sc = *f.HScrollPic;
    sc.Cls();
    FileRecord* r = DrawnFile();
    if (!r) return;
    const int32_t N = r->FileMemo->WavWaveINos;
    if (N <= 0) return;
    const ViewInfo& v = r->View;
    const int32_t H = CLng(sc.ScaleHeight());
    const int32_t W1 = CLng(sc.ScaleWidth() - 1);
    // The whole file maps onto width-1 pixels.
    auto xOf = [&](double samples) { return static_cast<float>(samples / N * W1); };

    const float x1 = xOf(v.ViewStart);
    const float x2 = x1 + xOf(v.ViewLength);
    // The view's pixel ends are kept in ScrollViewPixels.
    f.Paint.ScrollViewPixels[1] = CLng(x1);
    f.Paint.ScrollViewPixels[2] = CLng(x2);
    sc.Line(x1, 0, x2, H - 1, SchemeColors[4], LineBox::BF);

    if (v.SelStart != 0) {
        if (v.SelStart == v.SelEnd) {
            const float x = xOf(v.SelStart);
            sc.SetDrawStyle(vbDot);
            sc.Line(x, 0, x, H - 1, SchemeColors[9]);
            sc.SetDrawStyle(vbSolid);
        } else {
            const float xs = xOf(v.SelStart);
            // The width comes from the length, so the box starts exactly at xs.
            const float xe = xs + xOf(double(v.SelEnd) - v.SelStart);
            sc.Line(xs, 2, xe, H - 3, SchemeColors[5], LineBox::BF);
        }
    }
    if (v.PlayFrom != 0) {
        const float x = xOf(v.PlayFrom);
        if (v.PlayFrom == v.PlayTo) sc.Line(x, 0, x, H - 1, vbRed);
        else sc.Line(x, 2, x + xOf(double(v.PlayTo) - v.PlayFrom), H - 3, vbRed, LineBox::B);
    }
}

} // namespace zv
