#include "dsp/SilenceReduction.h"
#include "dsp/DspCommon.h"
#include "dsp/SampleRuns.h"
#include "platform/VbNum.h"
#include "storage/BlockCarrBuffClass.h"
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

int32_t SilenceReduce(SampleSource* const src[2], SampleSink* const dst[2], const SilenceSettings& s,
                      const ProgressSpan& prog) {
    const int channels = src[1] ? 2 : 1;
    const int32_t n = src[0]->Length();
    int32_t written = 0;
    std::vector<int16_t> copy(SampleRunLength);

    // A kept range is copied from the source again; ranges come in order.
    SilenceCutter cutter(s, [&](int32_t from, int32_t to) {
        for (int64_t p = from; p <= to; p += SampleRunLength) {
            const int32_t c = static_cast<int32_t>(std::min<int64_t>(SampleRunLength, to - p + 1));
            for (int ch = 0; ch < channels; ++ch) {
                src[ch]->Read(static_cast<int32_t>(p), c, copy.data());
                dst[ch]->Write(written + 1, c, copy.data());
            }
            written += c;
        }
    });

    const int32_t t = s.Threshold;
    std::vector<int16_t> l(SampleRunLength), r(channels == 2 ? SampleRunLength : 0);
    for (int64_t i0 = 1; i0 <= n; i0 += SampleRunLength) {
        const int32_t c = static_cast<int32_t>(std::min<int64_t>(SampleRunLength, n - i0 + 1));
        src[0]->Read(static_cast<int32_t>(i0), c, l.data());
        if (channels == 2) src[1]->Read(static_cast<int32_t>(i0), c, r.data());
        for (int32_t j = 0; j < c; ++j) {
            const int32_t i = static_cast<int32_t>(i0 + j);
            // Magnitudes as 32-bit values, so -32768 is 32768; equal to T is loud.
            bool quiet = std::abs(static_cast<int32_t>(l[j])) < t;
            if (channels == 2) quiet = quiet && std::abs(static_cast<int32_t>(r[j])) < t;
            if (quiet)
                cutter.Quiet(i);
            else
                cutter.Loud(i);
            if (i % 100000 == 0) prog.At(i, n);
        }
    }
    cutter.Finish();
    return written;
}

namespace {

void SilenceRunCarriers(BlockCarrBuffClass* source[2], std::unique_ptr<BlockCarrBuffClass>* result[2],
                        const SilenceSettings& s, float share) {
    const float start = Progress().CurrentProgress();
    const bool showed = !Progress().MakeVisible();
    if (showed) Progress().SetMakeVisible(true);
    const int channels = source[1] ? 2 : 1;
    const int32_t n = source[0]->WaveINos;

    // Sized to the whole input first (silence blocks hold no data), so writing
    // never grows the result; cut once at the end.
    std::unique_ptr<CarrierSource> src[2];
    std::unique_ptr<CarrierSink> dst[2];
    SampleSource* srcs[2] = {nullptr, nullptr};
    SampleSink* dsts[2] = {nullptr, nullptr};
    for (int ch = 0; ch < channels; ++ch) {
        *result[ch] = std::make_unique<BlockCarrBuffClass>();
        if (n > 0) (*result[ch])->ReDimSize(n);
        src[ch] = std::make_unique<CarrierSource>(*source[ch]);
        dst[ch] = std::make_unique<CarrierSink>(**result[ch]);
        srcs[ch] = src[ch].get();
        dsts[ch] = dst[ch].get();
    }
    // The left source's length governs (SilenceReduce reads src[0]'s).
    int32_t w = SilenceReduce(srcs, dsts, s, ProgressSpan{start, share});
    if (w < 1) w = 1;   // never an empty result: one silent sample
    for (int ch = 0; ch < channels; ++ch) (*result[ch])->ReDimSize(w);
    if (showed) Progress().SetMakeVisible(false);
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
