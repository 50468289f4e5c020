// The band displays: the strip of five bands along the top of the channel
// pictures, computed in passes after a repaint, and the ten band bars of the
// main window for the sound under the pointer.
#include "app/DirectXMod.h"
#include "dsp/FrequencyBandAnalysis.h"
#include "mainwin/MotherFrm.h"
#include "platform/VbNum.h"
#include "platform/qt/WinColor.h"
#include "storage/FileRecords.h"
#include "view/DisplayMod.h"
#include "view/DisplaySamples.h"
#include "view/WaveEditor_Frm.h"
#include <QTimer>
#include <algorithm>

namespace zv {

namespace {

// Flat index into FreqBandValues, with 6 stripe slots and 3 channel slots for each column. For
// example, x=2, j=3, c=1 gives (2*6+3)*3+1 = 46. Slot 0 of j and of c is never written by the
// shown code.
size_t ValueIndex(int32_t x, int32_t j, int32_t c) { return (static_cast<size_t>(x) * 6 + j) * 3 + c; }


// Divisor that turns a band level into a fraction of full scale: 128 for 8-bit files and 32768 for
// any other bit depth.
int32_t FullScale(const FileMemoClass& doc) { return doc.WavFmtBits == 8 ? 128 : 32768; }

// Levels 1..bands of n samples of one channel from a first sample on; samples
// outside the file count as silence.
std::vector<int32_t> BandLevels(const FileMemoClass& doc, int32_t first, int32_t n, int32_t channel, int32_t bands) {
    // QuickBuffGet fills both buffers, but only one is analysed: l for channel 1 and r for any
    // other channel number.
    std::vector<int16_t> l, r;
    doc.QuickBuffGet(first, n, channel, l, r);
    // Sized bands+1 so that bands can be read as levels[1..bands].
    std::vector<int32_t> levels(static_cast<size_t>(bands) + 1, 0);
    FrequencyBandAnalysis(channel == 1 ? l : r, bands, doc.WavFmtFreq, doc.WavFmtBits, levels);
    return levels;
}

// Stripe j: full-level colour and gain.
struct Stripe {
    // Components at full level; blue is always 0 where a stripe is painted.
    int32_t Red, Green;
};
// Entry 0 is unused. Stripes 1 to 5 run from a green tint, through yellow at stripe 3, to a red
// tint at stripe 5.
constexpr Stripe Stripes[6] = {{0, 0}, {100, 255}, {179, 255}, {255, 255}, {255, 179}, {255, 100}};

// g[0] stays 0 and g[1] is 5; each later gain is 1.4 times the previous one, so the gains are 5,
// 7, 9.8, 13.72 and about 19.21.
std::array<float, 6> StripGains() {
    std::array<float, 6> g{};
    g[1] = 5;
    for (int j = 2; j <= 5; ++j) g[j] = static_cast<float>(g[j - 1] * 1.4);
    return g;
}

} // namespace

// A fortieth of a second of sound, kept between 512 and 4096 samples. For example, 48000 Hz gives
// 1200, 8000 Hz gives 200 and is raised to 512, and 192000 Hz gives 4800 and is cut to 4096.
int32_t BandWindowLength(int32_t Rate) { return std::clamp(CLng(Rate / 40.0), 512, 4096); }

// Gives 0 for columns left of 0, right of FreqBandValuesUpper, or before the table exists. This
// lets PaintFreqDispStrip read x0+Segment past the right edge without indexing out of the table.
float FreqBandValue(WaveEditor_Frm& f, int32_t x, int32_t j, int32_t c) {
    if (x < 0 || x > f.Paint.FreqBandValuesUpper || f.Paint.FreqBandValues.empty()) return 0;
    return f.Paint.FreqBandValues[ValueIndex(x, j, c)];
}

namespace {

// The sound each measured column stands for: n samples centred on it, within the file.
struct BandColumns {
    // Stays null when there is nothing to measure; Any() tests it.
    const FileMemoClass* Doc = nullptr;
    // N is the sample count, n the window length, h half of n, and W the picture width in columns.
    int32_t N = 0, n = 0, h = 0, W = 0;
    double PixelsPerSample = 0;
    int32_t ViewStart = 0;
    bool Any() const { return Doc != nullptr; }
    // Column x maps to sample x/PixelsPerSample + ViewStart, kept within 1..N. For example, at
    // 0.01 pixels per sample and ViewStart 1000, column 50 maps to 6000.
    int32_t Centre(int32_t x) const { return std::clamp(CLngClamp(x / PixelsPerSample + ViewStart), 1, N); }
    // The window's first and last sample, clipped to the file; this is the range prefetched.
    // BandLevels itself starts at Centre-h without clipping.
    std::pair<int32_t, int32_t> Window(int32_t x) const {
        return {std::max(Centre(x) - h, 1), std::min(Centre(x) - h + n - 1, N)};
    }
};

// Returns an empty set when no file is drawn, the file has no samples, or the scale is not
// positive, so Centre never divides by zero.
BandColumns ColumnsOfDrawnFile() {
    BandColumns b;
    FileRecord* r = DrawnFile();
    if (!r) return b;
    const ViewState& vs = StateOf(*r);
    if (r->FileMemo->WavWaveINos < 1 || vs.PixelsPerSample <= 0) return b;
    b.Doc = r->FileMemo.get();
    b.N = b.Doc->WavWaveINos;
    b.n = BandWindowLength(b.Doc->WavFmtFreq);
    b.h = CLng(b.n / 2.0);
    b.W = vs.PicScaleWidth;
    b.PixelsPerSample = vs.PixelsPerSample;
    b.ViewStart = r->View.ViewStart;
    return b;
}

} // namespace

void AskForFreqDispBands() {
    const BandColumns b = ColumnsOfDrawnFile();
    if (!b.Any()) return;
    // Every pass's columns: the passes then find their sound in memory, and a
    // key pressed meanwhile does not wait behind the disk.
    std::vector<std::pair<int32_t, int32_t>> windows;
    // Columns from 0 through W inclusive, FreqDispSpacing apart.
    for (int32_t x = 0; x <= b.W; x += FreqDispSpacing) windows.push_back(b.Window(x));
    PrefetchSampleRanges(*b.Doc, windows, false);
}

// Fills only columns FirstColumn, FirstColumn+ColumnStep and so on, so passes with other first
// columns fill the gaps. A ColumnStep below 1 would never advance x, so it returns early.
void ComputeFreqDispBands(WaveEditor_Frm& f, int32_t FirstColumn, int32_t ColumnStep) {
    const BandColumns b = ColumnsOfDrawnFile();
    if (!b.Any() || ColumnStep < 1) return;
    const FileMemoClass& doc = *b.Doc;
    const int32_t n = b.n, h = b.h, W = b.W;
    // The table is allocated once, with 100 spare columns past W. It holds (Upper+1)*18 floats,
    // which covers columns 0..Upper; columns beyond Upper are skipped below.
    if (f.Paint.FreqBandValuesUpper == 0) {
        f.Paint.FreqBandValuesUpper = W + 100;
        f.Paint.FreqBandValues.assign(ValueIndex(f.Paint.FreqBandValuesUpper + 1, 0, 0), 0.0f);
    }
    const std::array<float, 6> gains = StripGains();
    const int32_t F = FullScale(doc);
    // The pass's windows from the disk together, not one after another.
    std::vector<std::pair<int32_t, int32_t>> windows;
    // Only the columns this pass will measure are prefetched.
    for (int32_t x = FirstColumn; x <= W && x <= f.Paint.FreqBandValuesUpper; x += ColumnStep) windows.push_back(b.Window(x));
    PrefetchSampleRanges(doc, windows);
    // At most two channels are measured, whatever WavFmtChannel says.
    for (int32_t c = 1; c <= doc.WavFmtChannel && c <= 2; ++c) {
        for (int32_t x = FirstColumn; x <= W; x += ColumnStep) {
            if (x > f.Paint.FreqBandValuesUpper) continue;
            const int32_t p = b.Centre(x);
            const std::vector<int32_t> levels = BandLevels(doc, p - h, n, c, 5);
            // Each value is the level over full scale times the stripe's gain. For example, a
            // 16-bit level of 3277 on stripe 1 gives 3277/32768*5, about 0.5; the painter later
            // clamps values to 0..1.
            for (int32_t j = 1; j <= 5; ++j)
                f.Paint.FreqBandValues[ValueIndex(x, j, c)] = static_cast<float>(double(levels[j]) / F * gains[j]);
        }
    }
}

// For each painted column, Segment one-pixel lines are drawn, each shaded between the value at x0
// and the value at x0+Segment. Stripe j spans y 20-4j to 24-4j, so stripe 1 lies at 16..20 and
// stripe 5 at 0..4.
void PaintFreqDispStrip(WaveEditor_Frm& f, int32_t FirstColumn, int32_t Segment, int32_t ColumnStep) {
    FileRecord* r = DrawnFile();
    // Segment is a divisor, and a ColumnStep of 0 would loop forever.
    if (!r || Segment < 1 || ColumnStep < 1) return;
    const int32_t W = StateOf(*r).PicScaleWidth;
    // Some eight thousand short lines a channel, handed over at once.
    std::vector<PictureBox::LineEnds> lines;
    std::vector<int32_t> colours;
    for (int32_t c = 1; c <= r->FileMemo->WavFmtChannel && c <= 2; ++c) {
        // Emptied for each channel, so each picture gets only its own lines.
        lines.clear();
        colours.clear();
        for (int32_t j = 1; j <= 5; ++j) {
            int32_t x0 = FirstColumn;
            // The do-while paints one segment even when FirstColumn is already past W.
            do {
                const float a = FreqBandValue(f, x0, j, c), b = FreqBandValue(f, x0 + Segment, j, c);
                for (int32_t k = 1; k <= Segment; ++k) {
                    // Linear blend in which b's weight is k/Segment. With Segment 4, a=0.2, b=0.6
                    // and k=1, the level is 0.2*0.75+0.6*0.25 = 0.3.
                    const double level = std::clamp(double(a) * (Segment - k) / Segment + double(b) * k / Segment, 0.0, 1.0);
                    // Both components scale with the level, so a level of 0 paints black.
                    colours.push_back(VbRGB(CLng(Stripes[j].Red * level), CLng(Stripes[j].Green * level), 0));
                    lines.push_back({double(x0 + k), double(20 - 4 * j), double(x0 + k), double(24 - 4 * j)});
                }
                x0 += ColumnStep;
            } while (x0 <= W);
        }
        // All lines of the channel are handed over in one call.
        f.Wave_Pic[c]->Lines(lines, colours);
    }
}

void DrawFreqVolAtPosition(WaveEditor_Frm& f, int32_t Position, int32_t Channel) {
    // The flag is set below and not cleared in this function; while it is set, calls return at
    // once.
    if (f.Paint.FreqVolBusy) return;
    FileRecord* r = DrawnFile();
    if (!r || !MotherForm) return;
    f.Paint.FreqVolBusy = true;
    const FileMemoClass& doc = *r->FileMemo;
    const int32_t n = BandWindowLength(doc.WavFmtFreq);
    const int32_t F = FullScale(doc);
    // The window is centred on Position. A Channel of 1 reads the left buffer, and any other value
    // reads the right one.
    const std::vector<int32_t> levels = BandLevels(doc, Position - CLng(n / 2.0), n, Channel == 1 ? 1 : 2, 10);
    PictureBox& pic = MotherForm->FreqVolPicture();
    const int32_t H = CLng(pic.ScaleHeight()), Wd = CLng(pic.ScaleWidth());
    // Each of the ten bars gets a tenth of the width.
    const float b = static_cast<float>(Wd / 10.0);
    pic.Cls();
    // Guide lines at a quarter, a half, three quarters and the full height.
    for (double y : {0.25 * H - 1, 0.5 * H - 1, 0.75 * H - 1, H - 1.0}) pic.Line(0, y, Wd, y, SchemeColors[16]);
    for (int32_t j = 1; j <= 10; ++j) {
        // Bars 1 to 5 have full green with red rising (bar 2 gets 102); bars 6 to 10 have full red
        // with green falling from 255 to 51.
        const int32_t red = j <= 5 ? CLng(j / 5.0 * 255) : 255;
        const int32_t green = j <= 5 ? 255 : CLng((11 - j) / 5.0 * 255);
        // A level at a quarter of full scale reaches the top. For example, H=100 and level/F=0.1
        // gives a top of 60; higher levels give a negative top.
        const double top = H - double(levels[j]) / F * H * 4;
        // Bar j is a filled box from x=b*(j-1) to b*j.
        pic.Line(double(b) * j - b, top, double(b) * j, H, VbRGB(red, green, 0), LineBox::BF);
    }
    MotherForm->StartDispDynEqGrpWait();
}

} // namespace zv
