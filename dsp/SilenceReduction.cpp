#include "dsp/SilenceReduction.h"
#include "dsp/DspCommon.h"
#include "dsp/SampleRuns.h"
#include "platform/VbNum.h"
#include "storage/BlockCarrBuffClass.h"
#include "storage/ResultFile.h"
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace zv {

SilenceSettings SilenceSettings::Make(int32_t bits, int32_t rate, double volume, double duration, int32_t style,
                                      double fixedLength, double percentage, double minLength, double maxLength) {
    SilenceSettings s;
    s.Threshold = CLng(volume * (bits == 8 ? 127 : 32767));
    s.MinQuiet = CLng(rate * duration);
    s.Style = style;
    s.FixedKeep = CLng(rate * fixedLength);
    s.Fraction = percentage;
    s.KeepMin = CLng(rate * minLength);
    s.KeepMax = CLng(rate * maxLength);
    return s;
}

int32_t SilenceSettings::KeptLength(int32_t n) const {
    if (Style == 1) return FixedKeep;
    if (Style != 2) return 0;
    int32_t k = CLng(n * Fraction);
    if (k < KeepMin) k = KeepMin;
    if (k > KeepMax) k = KeepMax;   // the maximum wins over the minimum
    return k;
}

void SilenceCutter::CloseRun() {
    if (Qualified) {
        const int32_t k = S.KeptLength(N);
        if (N > k) {
            N = 0;
            if (k > 0) {
                // Half the kept length from the run's start, half from its end.
                Keep(A, static_cast<int32_t>(RoundHalfEven(A + k / 2.0 - 1)));
                Keep(static_cast<int32_t>(RoundHalfEven(B - k / 2.0 + 1)), B);
            }
        }
    }
    Qualified = false;
    if (N > 0) {
        Keep(A, A + N - 1);
        N = 0;
    }
}

void SilenceCutter::Finish() {
    CloseRun();
    if (KeepTo > 0) Out(KeepFrom, KeepTo);
    KeepFrom = KeepTo = 0;
}

namespace {

// The scan reads the sources a run at a time, both channels of an interleaved
// file in one read, and writes what stays straight to the result's file. A
// kept range is copied from the run in memory; only the first part of a quiet
// stretch that began in an earlier run is read again.
void SilenceRunCarriers(BlockCarrBuffClass* source[2], std::unique_ptr<BlockCarrBuffClass>* result[2],
                        const SilenceSettings& s, float share) {
    const ProgressShown shown(ProgressShown::Join);   // hidden again at the end if it was hidden
    const int channels = source[1] ? 2 : 1;
    // The left source's length governs.
    const int32_t n = source[0]->WaveINos;
    const ProgressSpan prog{shown.From(), share};

    ResultFile out(channels, 16);
    int64_t written = 0;
    std::vector<int16_t> run[2], again[2];
    int64_t runFrom = 1;
    SilenceCutter cutter(s, [&](int32_t from, int32_t to) {
        int64_t at = from;
        if (at < runFrom) {
            // Read again from the sources: this part lies before the run.
            const int32_t count = static_cast<int32_t>(std::min<int64_t>(to, runFrom - 1) - at + 1);
            int16_t* into[2];
            for (int c = 0; c < channels; ++c) {
                again[c].resize(static_cast<size_t>(count));
                into[c] = again[c].data();
            }
            ReadRanges(source, channels, static_cast<int32_t>(at), count, into);
            out.AppendFrames(into[0], channels == 2 ? into[1] : nullptr, count);
            written += count;
            at += count;
        }
        if (at <= to) {
            const int32_t count = static_cast<int32_t>(to - at + 1);
            out.AppendFrames(run[0].data() + (at - runFrom), channels == 2 ? run[1].data() + (at - runFrom) : nullptr, count);
            written += count;
        }
    });

    std::vector<uint8_t> quiet;
    const int32_t t = s.Threshold;
    for (int64_t i0 = 1; i0 <= n; i0 += SampleRunLength) {
        const int32_t c = static_cast<int32_t>(std::min<int64_t>(SampleRunLength, n - i0 + 1));
        int16_t* into[2];
        for (int ch = 0; ch < channels; ++ch) {
            run[ch].resize(static_cast<size_t>(c));
            into[ch] = run[ch].data();
        }
        runFrom = i0;
        ReadRanges(source, channels, static_cast<int32_t>(i0), c, into);
        // Magnitudes as 32-bit values, so -32768 is 32768; equal to T is loud.
        quiet.resize(static_cast<size_t>(c));
        const int16_t* l = run[0].data();
        const int16_t* r = channels == 2 ? run[1].data() : l;
        for (int32_t j = 0; j < c; ++j) {
            const int32_t a = l[j], b = r[j];
            quiet[static_cast<size_t>(j)] = ((a < 0 ? -a : a) < t) & ((b < 0 ? -b : b) < t);
        }
        // Stretches of quiet or loud positions at a time.
        for (int32_t j = 0; j < c;) {
            int32_t e = j + 1;
            while (e < c && quiet[static_cast<size_t>(e)] == quiet[static_cast<size_t>(j)]) ++e;
            const int32_t from = static_cast<int32_t>(i0 + j), to = static_cast<int32_t>(i0 + e - 1);
            if (quiet[static_cast<size_t>(j)]) cutter.Quiet(from, to);
            else cutter.Loud(from, to);
            j = e;
        }
        cutter.Report();   // this run's loud part goes out while it is at hand
        prog.AtMultiples(i0, i0 + c - 1, 100000, n);
    }
    cutter.Finish();
    // Never an empty result: one silent sample.
    if (written < 1) {
        const int16_t zero = 0;
        for (int ch = 0; ch < channels; ++ch) out.Append(ch, &zero, 1);
    }
    for (int ch = 0; ch < channels; ++ch) *result[ch] = std::make_unique<BlockCarrBuffClass>();
    out.Finish(**result[0], channels == 2 ? result[1]->get() : nullptr);
}

} // namespace

void SilenceDeleteRun(BlockCarrBuffClass& source, int32_t bits, int32_t rate, double volume, double duration,
                      int32_t style, double fixedLength, double percentage, double minLength, double maxLength,
                      std::unique_ptr<BlockCarrBuffClass>& result, float share) {
    BlockCarrBuffClass* sources[2] = {&source, nullptr};
    std::unique_ptr<BlockCarrBuffClass>* results[2] = {&result, nullptr};
    SilenceRunCarriers(sources, results,
                       SilenceSettings::Make(bits, rate, volume, duration, style, fixedLength, percentage,
                                             minLength, maxLength),
                       share);
}

void SilenceBalanceRun(BlockCarrBuffClass& left, BlockCarrBuffClass& right, int32_t bits, int32_t rate,
                       double volume, double duration, int32_t style, double fixedLength, double percentage,
                       double minLength, double maxLength, std::unique_ptr<BlockCarrBuffClass>& resultLeft,
                       std::unique_ptr<BlockCarrBuffClass>& resultRight, float share) {
    BlockCarrBuffClass* sources[2] = {&left, &right};
    std::unique_ptr<BlockCarrBuffClass>* results[2] = {&resultLeft, &resultRight};
    SilenceRunCarriers(sources, results,
                       SilenceSettings::Make(bits, rate, volume, duration, style, fixedLength, percentage,
                                             minLength, maxLength),
                       share);
}

} // namespace zv
