#include "dsp/ReverbBuffer.h"
#include "dsp/DspCommon.h"
#include "dsp/SampleRuns.h"
#include "platform/Env.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include "storage/BlockCarrBuffClass.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace zv {

ReverbTaps ReverbTapsMake(int32_t rate, float duration, int32_t density, IRandom& rnd) {
    ReverbTaps t;
    float f = static_cast<float>(density / 100.0);
    if (f < 0.01f) f = 0.01f;
    if (f > 1.0f) f = 1.0f;
    const double s = RoundHalfEven(0.005 * rate / static_cast<double>(f));
    const double m = RoundHalfEven(static_cast<double>(duration) * rate);
    if (!(m >= 0.0 && m <= INT32_MAX)) RaiseVbError(vbErrOverflow);
    t.Spacing = static_cast<int32_t>(s);
    t.Length = static_cast<int32_t>(m);
    t.Offset.assign(1, 0);
    t.Gain.assign(1, 0.0f);
    if (t.Spacing < 1) return t;   // no interval to place a tap in
    const double count = RoundHalfEven(m / s);
    // The last tap lies below (count + 1) * s.
    if ((count + 1.0) * s > INT32_MAX) RaiseVbError(vbErrOverflow);
    const int32_t n = static_cast<int32_t>(count);
    t.Offset.resize(static_cast<size_t>(n) + 1);
    t.Gain.resize(static_cast<size_t>(n) + 1);
    constexpr double Pi = 3.14159265358979;
    for (int32_t k = 1; k <= n; ++k) {
        const double r = rnd.Rnd();
        t.Offset[k] = static_cast<int32_t>(RoundHalfEven(r * s + (s * k - 1.0)));
        t.Gain[k] = static_cast<float>(0.1 * std::sin(Pi / 2.0 * (n - k) / n));
    }
    return t;
}

void ReverbRun(SampleSource& src, SampleSink& dst, const ReverbTaps& taps, int32_t bits, const ProgressSpan& prog) {
    const int32_t n = src.Length();
    const int32_t count = taps.Count();
    if (n <= 0 || count < 1) return;
    const SampleLimits lim = LimitsForBits(bits);
    const int32_t lastTap = taps.Offset[static_cast<size_t>(count)];
    int32_t reach = 0;   // the furthest any tap looks back
    for (int32_t k = 1; k <= count; ++k) reach = std::max(reach, taps.Offset[k]);

    // The source is read a run at a time into a window that also keeps the
    // 'reach' samples before the run. Outputs are made a chunk at a time: every
    // tap is added over the whole chunk before the next, which keeps each
    // sample's own order of taps (and its rounding after every tap) while the
    // positions run independently.
    constexpr int32_t Chunk = 4096;
    std::vector<int16_t> win(static_cast<size_t>(reach) + SampleRunLength);  // win[j] = x(base - reach + j)
    std::vector<int16_t> out(SampleRunLength);
    std::vector<double> acc(Chunk);
    bool leadingDone = false;
    for (int64_t base = 1; base <= n; base += SampleRunLength) {
        const int32_t cb = static_cast<int32_t>(std::min<int64_t>(SampleRunLength, n - base + 1));
        if (base == 1) {
            src.Read(1 - reach, reach + cb, win.data());
        } else {
            std::memmove(win.data(), win.data() + SampleRunLength, sizeof(int16_t) * static_cast<size_t>(reach));
            src.Read(static_cast<int32_t>(base), cb, win.data() + reach);
        }
        for (int32_t o = 0; o < cb; o += Chunk) {
            const int64_t i0 = base + o;
            const int32_t c = std::min(Chunk, cb - o);
            const int16_t* x = win.data() + reach + o;   // x[j] = x(i0 + j)
            for (int32_t j = 0; j < c; ++j) acc[j] = x[j];
            for (int32_t k = 1; k <= count; ++k) {
                const int32_t tap = taps.Offset[k];
                const double g = taps.Gain[k];
                // Taps that would reach before the first sample add nothing.
                const int64_t firstPos = std::max<int64_t>(i0, static_cast<int64_t>(tap) + 1);
                const int16_t* xp = x - tap;
                for (int32_t j = static_cast<int32_t>(std::min<int64_t>(firstPos - i0, c)); j < c; ++j)
                    acc[j] = RoundEvenSmall(acc[j] + static_cast<double>(xp[j]) * g);
            }
            for (int32_t j = 0; j < c; ++j) out[static_cast<size_t>(o + j)] = ClipToLimits(acc[j], lim);
        }
        dst.Write(static_cast<int32_t>(base), cb, out.data());

        const int64_t last = base + cb - 1;
        if (!leadingDone && last >= std::min<int64_t>(lastTap, n)) {
            leadingDone = true;
            prog.At(lastTap, n);
        }
        if (last > lastTap) prog.AtMultiples(std::max<int64_t>(base, static_cast<int64_t>(lastTap) + 1), last, 100000, n);
    }
}

void ReverbBuffer(BlockCarrBuffClass& source, int32_t rate, int32_t bits, float duration, int32_t density,
                  std::unique_ptr<BlockCarrBuffClass>& result, float share) {
    const ProgressSpan prog{Progress().CurrentProgress(), share};
    Progress().SetMakeVisible(true);
    result = std::make_unique<BlockCarrBuffClass>();
    const int32_t n = source.WaveINos;

    Random().Randomize(Clock().SecondsSinceMidnight());   // new taps at every call
    const ReverbTaps taps = ReverbTapsMake(rate, duration, density, Random());
    if (taps.Count() < 1) {
        // No taps: the input unchanged, as new blocks.
        std::vector<int32_t> blocks;
        source.BuffBlocksGetCopy(blocks);
        result->BuffBlocksPutFresh(blocks);
    } else if (n > 0) {
        result->ReDimSize(n);
        CarrierSource src(source);
        CarrierSink dst(*result);
        ReverbRun(src, dst, taps, bits, prog);
    }
    prog.End();
    Progress().SetMakeVisible(false);
}

} // namespace zv
