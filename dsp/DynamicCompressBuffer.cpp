#include "dsp/DynamicCompressBuffer.h"
#include "dsp/DspCommon.h"
#include "dsp/SampleRuns.h"
#include "platform/VbNum.h"
#include "storage/BlockCarrBuffClass.h"
#include <algorithm>
#include <vector>

namespace zv {

int32_t DynamicLevel(int32_t volumePercent, int32_t bits) {
    const int32_t fs = FullScaleForBits(bits);
    return CLng(volumePercent / 100.0 * (fs / 2.0) * 0.75);
}

namespace {

// The gain rule for one sample, with the gain cached while the level holds.
class LevelGain {
public:
    LevelGain(int32_t target, int32_t cutOff, SampleLimits lim) : Target(target), CutOff(cutOff), Lim(lim) {}
    int16_t Apply(int16_t s, int32_t level) {
        // A zero level would make the gain infinite: such samples stay as they are.
        if (level < CutOff || level == 0) return s;
        if (level != CachedLevel) {
            CachedLevel = level;
            Gain = static_cast<float>(static_cast<double>(Target) / level);
        }
        return ClipToLimits(RoundEvenSmall(static_cast<double>(Gain) * s), Lim);
    }
private:
    int32_t Target, CutOff;
    SampleLimits Lim;
    int32_t CachedLevel = -1;
    float Gain = 0.0f;
};

inline int32_t Magnitude(int16_t v) { return v < 0 ? -static_cast<int32_t>(v) : v; }

} // namespace

void DynamicCompressRun(SampleSource& src, SampleSink& dst, int32_t window, int32_t target, int32_t cutOff,
                        int32_t bits, const ProgressSpan& prog) {
    const int32_t n = src.Length();
    if (n <= 0) return;
    const int32_t w = std::min(window, n);
    RunWriter out(dst, 1);
    if (w <= 0) {
        // Nothing to measure: the audio passes unchanged.
        RunReader in(src, 1);
        for (int32_t i = 1; i <= n; ++i) out.Put(in.Next());
        out.Flush();
        prog.End();
        return;
    }

    const int32_t h = CLng(w / 2.0);
    const int32_t d = w - h;
    LevelGain gain(target, cutOff, LimitsForBits(bits));

    // The ring holds the window: slot j (0-based) starts with x(j + 1).
    std::vector<int16_t> ring(static_cast<size_t>(w));
    src.Read(1, w, ring.data());
    int64_t sum = 0;
    for (int16_t v : ring) sum += Magnitude(v);
    int32_t level = static_cast<int32_t>(DivRoundEven(sum, w));

    for (int32_t i = 1; i <= h; ++i) out.Put(gain.Apply(ring[static_cast<size_t>(i - 1)], level));
    prog.At(h, n);

    // Cursors as 0-based slots: the centre one points at x(i) once advanced, the
    // oldest one at the sample that leaves next.
    int32_t centre = h - 1;
    int32_t oldest = w - 1;
    RunReader entering(src, w + 1);
    for (int32_t i = h + 1; i <= n - d; ++i) {
        if (++oldest == w) oldest = 0;
        sum -= Magnitude(ring[static_cast<size_t>(oldest)]);
        const int16_t x = entering.Next();
        ring[static_cast<size_t>(oldest)] = x;
        sum += Magnitude(x);
        level = static_cast<int32_t>(DivRoundEven(sum, w));
        if (++centre == w) centre = 0;
        out.Put(gain.Apply(ring[static_cast<size_t>(centre)], level));
        if (i % 100000 == 0) prog.At(i, n);
    }
    prog.At(static_cast<double>(n) - d, n);

    for (int32_t i = n - d + 1; i <= n; ++i) {
        if (++centre == w) centre = 0;
        out.Put(gain.Apply(ring[static_cast<size_t>(centre)], level));
    }
    out.Flush();
    prog.End();
}

void DynamicCompressBuffer(BlockCarrBuffClass& source, int32_t rate, int32_t bits, float samplingDuration,
                           int32_t targetVolume, int32_t cutOffVolume, std::unique_ptr<BlockCarrBuffClass>& result,
                           float share) {
    Progress().SetMakeVisible(true);
    const ProgressSpan prog{Progress().CurrentProgress(), share};
    result = std::make_unique<BlockCarrBuffClass>();
    const int32_t n = source.WaveINos;
    if (n > 0) {
        result->ReDimSize(n);
        // Kept in double until cut to the source's length, so no size can wrap.
        const double w = RoundHalfEven(static_cast<double>(samplingDuration) * rate);
        const int32_t window = !(w > 0.0) ? 0 : (w > n ? n : static_cast<int32_t>(w));
        CarrierSource src(source);
        CarrierSink dst(*result);
        DynamicCompressRun(src, dst, window, DynamicLevel(targetVolume, bits), DynamicLevel(cutOffVolume, bits),
                           bits, prog);
    }
    Progress().SetMakeVisible(false);
}

} // namespace zv
