#include "dsp/FilterBands.h"
#include "dsp/SampleRuns.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include <algorithm>
#include <cmath>
#include <memory>

namespace zv {

float BandGain(int32_t level) {
    return static_cast<float>(std::pow(1.03, level) - std::pow(1.03, -50));
}

LongList BandEdges(int32_t count) {
    LongList edges;
    if (count < 1) return edges;
    edges.Items.assign(static_cast<size_t>(count) + 1, 0);
    edges.Count = count;
    // A single band has no growth factor; it keeps the lowest edge.
    const double r = count >= 2 ? std::pow(1000.0, 1.0 / (count - 1)) : 1.0;
    double value = 20.0;
    for (int32_t i = 1; i <= count; ++i) {
        edges.Items[static_cast<size_t>(i)] = 4 * static_cast<int32_t>(std::floor(value / 4.0));
        value *= r;
    }
    return edges;
}

int32_t BandHalfWindow(int32_t rate, int32_t edge) {
    if (edge <= 0) return 0;
    return CLngClamp(static_cast<double>(rate) / edge / 2.0);
}

BandSplitter::BandSplitter(int32_t w, int64_t n) : W(w), N(n) {
    uint32_t cap = 1;
    while (cap < 2u * static_cast<uint32_t>(w) + 2u) cap <<= 1;
    Mask = cap - 1;
    X.assign(cap, 0);
    C.assign(cap, 0);
}

void BandSplitter::Push(const int32_t* x, const int32_t* carry, int32_t count, Output& out) {
    if (Received >= N) return;
    const int32_t take = static_cast<int32_t>(std::min<int64_t>(count, N - Received));
    const bool ends = Received + take == N;
    // Room for every position this call can complete; cut to size at the end.
    const size_t base = out.Low.size();
    const size_t room = static_cast<size_t>(take) + (ends ? static_cast<size_t>(W) : 0);
    out.Low.resize(base + room);
    out.High.resize(base + room);
    out.Carry.resize(base + room);
    int32_t* low = out.Low.data() + base;
    int32_t* high = out.High.data() + base;
    int32_t* carried = out.Carry.data() + base;
    size_t made = 0;
    const double span = 2.0 * W;

    auto emit = [&](int64_t i, int32_t newest) {
        if (i == 1) {
            // W copies of x(1), then x(1) .. x(W).
            Sum = static_cast<int64_t>(W) * First;
            for (int64_t j = 1; j <= W; ++j) Sum += X[static_cast<uint32_t>(j) & Mask];
        }
        const int64_t oldest = i - W;
        Sum += newest - (oldest < 1 ? First : X[static_cast<uint32_t>(oldest) & Mask]);
        // Sum and 2W are exact in a double and a true half is exactly
        // representable, so this is the exact quotient rounded half to even.
        const int32_t a = static_cast<int32_t>(RoundEvenFast(static_cast<double>(Sum) / span));
        const uint32_t at = static_cast<uint32_t>(i) & Mask;
        low[made] = a;
        high[made] = X[at] - a;
        carried[made] = C[at];
        ++made;
    };

    for (int32_t t = 0; t < take; ++t) {
        ++Received;
        const uint32_t slot = static_cast<uint32_t>(Received) & Mask;
        X[slot] = x[t];
        C[slot] = carry ? carry[t] : 0;
        if (Received == 1) First = x[t];
        if (Received > W) emit(Received - W, x[t]);
    }
    if (ends) {
        // The last W positions see the last sample repeated past the end.
        const int32_t last = X[static_cast<uint32_t>(N) & Mask];
        for (int64_t i = std::max<int64_t>(N - W + 1, 1); i <= N; ++i) emit(i, last);
        Received = N + 1;   // the tail is out; nothing more comes
    }
    out.Low.resize(base + made);
    out.High.resize(base + made);
    out.Carry.resize(base + made);
}

namespace {

// One active band of the cascade.
struct CascadeBand {
    int32_t Band;
    float Gain;
    BandSplitter Splitter;
};

// Where the cascade puts each band's high part.
struct CascadeOutput {
    BlockCarrBuffClass* Sum = nullptr;                  // FilterBands: weighted sum
    std::vector<float> Gains;                           // 1..count
    std::vector<BlockCarrBuffClass>* Bands = nullptr;   // EqualizeBuffer: one buffer per band
};

// The cascade both routines run, in one pass: every band takes the low part of
// the band above it as that band produces it, so no intermediate signal is
// ever stored. Along with the low part each band hands down the sum of the
// weighted bands so far at that position, which the lowest band completes.
void RunCascade(BlockCarrBuffClass& source, int32_t rate, int32_t bits, int32_t bandCount, CascadeOutput& out,
                float share, bool moveBar, bool finalValue) {
    const int32_t fs = FullScaleForBits(bits);
    const LongList edges = BandEdges(bandCount);
    const int32_t n = source.WaveINos;
    const ProgressAccess bar = Progress();
    float start = 0.0f;
    bool showedBar = false;
    if (moveBar) {
        start = bar.CurrentProgress();
        if (!bar.MakeVisible()) {
            bar.SetMakeVisible(true);
            showedBar = true;
        }
    }

    std::vector<CascadeBand> bands;
    for (int32_t b = bandCount; b >= 1; --b) {
        const int32_t w = BandHalfWindow(rate, edges.Items[static_cast<size_t>(b)]);
        // A band that does not fit or has no window is skipped: it adds nothing
        // and the band below takes the same input.
        if (n > w && w > 0)
            bands.push_back({b, out.Sum ? out.Gains[static_cast<size_t>(b)] : 0.0f, BandSplitter(w, n)});
    }

    if (!bands.empty()) {
        std::vector<std::unique_ptr<CarrierSink>> sinks;
        std::vector<RunWriter> writers;
        writers.reserve(bands.size() + 1);
        sinks.reserve(bands.size() + 1);
        auto addWriter = [&](BlockCarrBuffClass& b) {
            sinks.push_back(std::make_unique<CarrierSink>(b));
            writers.emplace_back(*sinks.back(), 1);
        };
        if (out.Sum) addWriter(*out.Sum);
        else
            for (const CascadeBand& c : bands) addWriter((*out.Bands)[static_cast<size_t>(c.Band)]);

        CarrierSource src(source);
        std::vector<int16_t> run(static_cast<size_t>(SampleRunLength));
        std::vector<int32_t> x, carry;
        std::vector<int16_t> samples;   // a run on its way out
        BandSplitter::Output part;
        int64_t done = 0, nextMark = 100000;
        for (int64_t p = 1; p <= n; p += SampleRunLength) {
            const int32_t cnt = static_cast<int32_t>(std::min<int64_t>(SampleRunLength, n - p + 1));
            src.Read(static_cast<int32_t>(p), cnt, run.data());
            x.assign(run.begin(), run.begin() + cnt);
            carry.assign(static_cast<size_t>(cnt), 0);
            for (size_t k = 0; k < bands.size(); ++k) {
                CascadeBand& band = bands[k];
                part.Clear();
                band.Splitter.Push(x.data(), carry.data(), static_cast<int32_t>(x.size()), part);
                const size_t m = part.Low.size();
                if (out.Sum) {
                    for (size_t t = 0; t < m; ++t) {
                        const double v = static_cast<double>(band.Gain) * part.High[t] + part.Carry[t];
                        part.Carry[t] = static_cast<int32_t>(ClipSymmetric(static_cast<int64_t>(RoundEvenFast(v)), fs));
                    }
                } else {
                    samples.resize(m);
                    for (size_t t = 0; t < m; ++t) samples[t] = static_cast<int16_t>(ClipSymmetric(part.High[t], fs));
                    writers[k].Put(samples.data(), static_cast<int32_t>(m));
                }
                // The low part, clipped, is the next band's input.
                x.resize(m);
                for (size_t t = 0; t < m; ++t) x[t] = static_cast<int32_t>(ClipSymmetric(part.Low[t], fs));
                carry.swap(part.Carry);
            }
            if (out.Sum) {
                samples.assign(carry.begin(), carry.end());
                writers[0].Put(samples.data(), static_cast<int32_t>(samples.size()));
            }
            done += static_cast<int64_t>(carry.size());
            if (moveBar)
                for (; nextMark <= done; nextMark += 100000)
                    bar.SetCurrentProgress(static_cast<float>(start + static_cast<double>(share) * nextMark / n));
        }
        for (RunWriter& w : writers) w.Flush();
    }
    if (moveBar && finalValue) bar.SetCurrentProgress(start + share);
    if (showedBar) bar.SetMakeVisible(false);
}

void CheckLevels(const LongList& levels) {
    if (levels.Count < 0 || levels.Items.size() <= static_cast<size_t>(levels.Count)) RaiseVbError(vbErrSubscript);
}

} // namespace

void FilterBands(BlockCarrBuffClass& Source, int32_t Rate, int32_t Bits, const LongList& Levels,
                 BlockCarrBuffClass& Result, float Share) {
    CheckLevels(Levels);
    InputApartFromResult apart(Source, Result);
    BlockCarrBuffClass& source = apart.Input;
    if (source.WaveINos > 0) Result.ReDimSize(source.WaveINos);
    CascadeOutput out;
    out.Sum = &Result;
    out.Gains.assign(static_cast<size_t>(Levels.Count) + 1, 0.0f);
    for (int32_t b = 1; b <= Levels.Count; ++b)
        out.Gains[static_cast<size_t>(b)] = BandGain(Levels.Items[static_cast<size_t>(b)]);
    RunCascade(source, Rate, Bits, Levels.Count, out, Share, true, false);
}

void EqualizeBuffer(BlockCarrBuffClass& Source, int32_t Rate, int32_t Bits, int32_t BandCount,
                    std::vector<BlockCarrBuffClass>& Bands, float Share, bool Quiet) {
    const int32_t count = std::max(BandCount, 0);
    Bands.clear();
    Bands.resize(static_cast<size_t>(count) + 1);
    if (Source.WaveINos > 0)
        for (int32_t b = 1; b <= count; ++b) Bands[static_cast<size_t>(b)].ReDimSize(Source.WaveINos);
    CascadeOutput out;
    out.Bands = &Bands;
    RunCascade(Source, Rate, Bits, count, out, Share, !Quiet, true);
}

} // namespace zv
