// The equalizer window's short preview: the first seconds of the selection,
// taken when the window is set up, split into the bands once per band count
// (a click in the strip plays one band) and filtered with the current levels
// on "Short Preview". Each is worked out on first use and kept until what it
// depends on changes; nothing plays while no excerpt was taken.
#include "dsp/FilterBands.h"
#include "dsp/ui/eqliz/EqlizFrm.h"
#include "app/ProgressSeam.h"
#include "app/UserInterface.h"
#include "platform/qt/PictureBox.h"

namespace zv {

void EqlizFrm::TakeExcerpt() {
    StopPreview();
    PreviewStep([&] { Excerpt.Take("Equalizer/Band Pass Preview"); });
}

bool EqlizFrm::PrepareBandPreviews() {
    StopPreview();
    return PreviewStep([&] {
        BusyPointerShown wait;
        ProgressShown bar(PreviewProgressColor);
        const int32_t N = BandCount();
        PreparedBandCount = N;
        BandBuffersLeft.clear();
        BandBuffersRight.clear();
        PreviewExcerpt& x = Excerpt;
        if (x.Channel == 0)
            EqualizeBuffer(x.Left, x.Right, x.Rate, x.Bits, N, BandBuffersLeft, BandBuffersRight, 1.0f, false);
        else if (x.Channel == 1)
            EqualizeBuffer(x.Left, x.Rate, x.Bits, N, BandBuffersLeft, 1.0f, false);
        else
            EqualizeBuffer(x.Right, x.Rate, x.Bits, N, BandBuffersRight, 1.0f, false);
        BandBuffersLeft.resize(static_cast<size_t>(N) + 1);
        BandBuffersRight.resize(static_cast<size_t>(N) + 1);
        BandsPrepared = true;
    });
}

bool EqlizFrm::PrepareWholePreview() {
    StopPreview();
    return PreviewStep([&] {
        BusyPointerShown wait;
        ProgressShown bar(PreviewProgressColor);
        if (!InEqualizerMode())
            for (int32_t i = 1; i <= BandCount(); ++i) BandLevels[i] = BandStop[static_cast<size_t>(i)] ? -50 : 7;
        PreviewExcerpt& x = Excerpt;
        if (x.Channel == 0) FilterBands(x.Left, x.Right, x.Rate, x.Bits, BandLevels, PreviewLeft, PreviewRight, 1.0f);
        else if (x.Channel == 1) FilterBands(x.Left, x.Rate, x.Bits, BandLevels, PreviewLeft, 1.0f);
        else FilterBands(x.Right, x.Rate, x.Bits, BandLevels, PreviewRight, 1.0f);
        WholePrepared = true;
    });
}

void EqlizFrm::PlayBuffers(const BlockCarrBuffClass& l, const BlockCarrBuffClass& r) {
    PlayPreview(Excerpt.Wave(l, r));
}

void EqlizFrm::PlayBandPreview(int32_t Band) {
    if (!Excerpt.Taken) return;
    StopPreview();
    if (!BandsPrepared) {
        ShowStripText(" Processing bands. Please wait...");
        if (!PrepareBandPreviews()) return;
    }
    if (Band < 1 || Band > PreparedBandCount) return;
    PlayBuffers(BandBuffersLeft[static_cast<size_t>(Band)], BandBuffersRight[static_cast<size_t>(Band)]);
}

void EqlizFrm::PlayWholePreview() {
    if (!Excerpt.Taken) return;
    StopPreview();
    if (!WholePrepared && !PrepareWholePreview()) return;
    PlayBuffers(PreviewLeft, PreviewRight);
}

} // namespace zv
