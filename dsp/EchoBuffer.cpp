#include "dsp/EchoBuffer.h"
#include "dsp/FilterBands.h"
#include "dsp/SampleRuns.h"
#include "platform/Env.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include "storage/BlockCarrBuffClass.h"
#include <algorithm>
#include <climits>

namespace zv {

EchoParamsType EchoParams;

EchoTable EchoTableMake(const EchoParamsType& p, int32_t rate, IRandom& rnd) {
    EchoTable t;
    const int32_t count = std::max(p.Repeats, 0);
    t.Delay.assign(static_cast<size_t>(count) + 1, 0);
    t.Gain.assign(static_cast<size_t>(count) + 1, 0.0f);
    float g = 1.0f;
    for (int32_t k = 1; k <= count; ++k) {
        float delay = p.FirstDelay;
        if (k >= 2) {
            const double r1 = rnd.Rnd();
            const double r2 = rnd.Rnd();
            const double side = r1 - 0.5 > 0.0 ? 1.0 : (r1 - 0.5 < 0.0 ? -1.0 : 0.0);
            // Each echo varies around its regular place; nothing accumulates.
            delay = static_cast<float>(p.FirstDelay + (k - 1) * static_cast<double>(p.NextDelay) +
                                       side * r2 * (p.DelayVariation / 100.0) * p.NextDelay);
        }
        double d = RoundHalfEven(static_cast<double>(delay) * rate);
        if (d < 0.0) d = 0.0;
        if (!(d <= INT32_MAX)) RaiseVbError(vbErrOverflow);
        t.Delay[k] = static_cast<int32_t>(d);
        t.MaxDelay = std::max(t.MaxDelay, t.Delay[k]);
        g = static_cast<float>(static_cast<double>(g) * (p.VolumePercent / 100.0));
        if (g > 100.0f) g = 100.0f;
        t.Gain[k] = g;
    }
    return t;
}

LongList EchoBandLevels(int32_t hiFiPercent) {
    const int32_t top = hiFiPercent < 100 ? CLng(hiFiPercent / 2.0 - 50.0) : CLng((hiFiPercent - 100) / 6.0);
    LongList levels;
    levels.Items = {0, 0, CLng(top / 4.0), CLng(top / 2.0), top};
    levels.Count = 4;
    return levels;
}

void EchoAddRun(int16_t* acc, const int16_t* s, int32_t n, float gain, SampleLimits lim) {
    const double g = gain;
    for (int32_t j = 0; j < n; ++j) acc[j] = ClipToLimits(RoundEvenSmall(g * s[j] + acc[j]), lim);
}

void EchoMixRun(SampleSource& src, SampleSink& dst, int32_t outLength, const EchoTable& table, int32_t bits,
                const ProgressSpan& prog) {
    const SampleLimits lim = LimitsForBits(bits);
    const int64_t n = src.Length();
    std::vector<int16_t> acc(SampleRunLength), part(SampleRunLength);
    for (int64_t p0 = 1; p0 <= outLength; p0 += SampleRunLength) {
        const int64_t p1 = std::min<int64_t>(p0 + SampleRunLength - 1, outLength);
        std::fill(acc.begin(), acc.end(), int16_t{0});
        for (int32_t k = 1; k <= table.Count(); ++k) {
            const int64_t d = table.Delay[k];
            const int64_t lo = std::max(p0, 1 + d), hi = std::min(p1, n + d);
            if (lo > hi) continue;
            src.Read(static_cast<int32_t>(lo - d), static_cast<int32_t>(hi - lo + 1), part.data());
            EchoAddRun(acc.data() + (lo - p0), part.data(), static_cast<int32_t>(hi - lo + 1), table.Gain[k], lim);
        }
        dst.Write(static_cast<int32_t>(p0), static_cast<int32_t>(p1 - p0 + 1), acc.data());
        prog.AtMultiples(p0, p1, 100000, outLength);
    }
}

namespace {

// Adds one filtered echo into the result over positions 1 + d .. N + d.
void MixIntoResult(BlockCarrBuffClass& signal, BlockCarrBuffClass& result, int32_t d, float gain, int32_t bits,
                   const ProgressSpan& prog) {
    const SampleLimits lim = LimitsForBits(bits);
    const int32_t n = signal.WaveINos;
    CarrierSource sig(signal), res(result);
    CarrierSink out(result);
    std::vector<int16_t> acc(SampleRunLength), part(SampleRunLength);
    for (int64_t i0 = 1; i0 <= n; i0 += SampleRunLength) {
        const int32_t c = static_cast<int32_t>(std::min<int64_t>(SampleRunLength, n - i0 + 1));
        const int32_t p0 = static_cast<int32_t>(i0 + d);
        sig.Read(static_cast<int32_t>(i0), c, part.data());
        res.Read(p0, c, acc.data());
        EchoAddRun(acc.data(), part.data(), c, gain, lim);
        out.Write(p0, c, acc.data());
        prog.AtMultiples(i0, i0 + c - 1, 100000, n);
    }
}

} // namespace

void EchoBuffer(BlockCarrBuffClass& source, int32_t rate, int32_t bits, const EchoParamsType& params,
                std::unique_ptr<BlockCarrBuffClass>& result, float share) {
    const float start = Progress().CurrentProgress();
    float base = start;
    Progress().SetMakeVisible(true);
    const int32_t n = source.WaveINos;

    Random().Randomize(static_cast<double>(params.NextDelay) + params.DelayVariation);
    const EchoTable table = EchoTableMake(params, rate, Random());
    const int64_t total = static_cast<int64_t>(n) + table.MaxDelay;
    if (total > INT32_MAX)
        throw VbError(vbErrOverflow, "The echo would make the audio longer than 2147483647 samples.");

    result = std::make_unique<BlockCarrBuffClass>();
    if (total > 0) result->ReDimSize(static_cast<int32_t>(total));
    const int32_t count = table.Count();
    if (n > 0 && count > 0) {
        if (params.HiFiPercent == 100) {
            // Every position takes all its echoes in one pass over the result.
            CarrierSource src(source);
            CarrierSink dst(*result);
            EchoMixRun(src, dst, static_cast<int32_t>(total), table, bits, ProgressSpan{start, share});
            ProgressSpan{start, share}.End();
        } else {
            // Echo k is the source filtered k times; only the previous echo's
            // signal is kept to make the next one from.
            const float perEcho = share / static_cast<float>(count);
            const LongList levels = EchoBandLevels(params.HiFiPercent);
            std::unique_ptr<BlockCarrBuffClass> previous;
            for (int32_t k = 1; k <= count; ++k) {
                auto signal = std::make_unique<BlockCarrBuffClass>();
                FilterBands(previous ? *previous : source, rate, bits, levels, *signal,
                            static_cast<float>(0.8 * perEcho));
                previous = std::move(signal);
                const float mixStart = static_cast<float>(base + 0.8 * perEcho);
                MixIntoResult(*previous, *result, table.Delay[k], table.Gain[k], bits,
                              ProgressSpan{mixStart, static_cast<float>(0.2 * perEcho)});
                base = base + perEcho;
                Progress().SetCurrentProgress(base);
            }
        }
    } else {
        ProgressSpan{start, share}.End();
    }
    Progress().SetMakeVisible(false);
}

} // namespace zv
