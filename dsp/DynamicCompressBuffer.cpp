#include "dsp/DynamicCompressBuffer.h"
#include "dsp/ChannelStreams.h"
#include "dsp/DspCommon.h"
#include "dsp/SampleRuns.h"
#include "platform/VbNum.h"
#include "storage/BlockCarrBuffClass.h"
#include <algorithm>
#include <memory>
#include <vector>

namespace zv {

int32_t DynamicLevel(int32_t volumePercent, int32_t bits) {
    const int32_t fs = FullScaleForBits(bits);
    return CLng(volumePercent / 100.0 * (fs / 2.0) * 0.75);
}

namespace {

// The gain rule for one sample. Every level a window can have (a mean of
// magnitudes, 0..32768) has its gain worked out once.
class LevelGain {
public:
    LevelGain(int32_t target, int32_t cutOff, SampleLimits lim) : First(std::max(cutOff, 1)), Lim(lim), Gains(32769, 0.0) {
        for (int32_t level = First; level <= 32768; ++level)
            Gains[static_cast<size_t>(level)] = static_cast<float>(static_cast<double>(target) / level);
    }
    int16_t Apply(int16_t s, int32_t level) const {
        // A zero level would make the gain infinite: such samples stay as they
        // are, as do those of windows below the cut-off.
        if (level < First) return s;
        return ClipToLimits(RoundEvenSmall(Gains[static_cast<size_t>(level)] * s), Lim);
    }
private:
    int32_t First;   // the lowest level that is scaled
    SampleLimits Lim;
    std::vector<double> Gains;   // the single-precision gains, widened
};

inline int32_t Magnitude(int16_t v) { return v < 0 ? -static_cast<int32_t>(v) : v; }

} // namespace

namespace {

// The sample loop as a stream. The ring holds the window: slot j (0-based)
// starts with x(j + 1); the centre cursor points at x(i) once advanced, the
// oldest one at the sample that leaves next.
class DynamicsStream : public ChannelStream {
public:
    DynamicsStream(int32_t n, int32_t window, int32_t target, int32_t cutOff, int32_t bits)
        : N(n), W(std::min(window, n)), H(CLng(W / 2.0)), D(W - H), Gain(target, cutOff, LimitsForBits(bits)),
          Mean(std::max(W, 1)) {
        Ring.reserve(static_cast<size_t>(std::max(W, 0)));
    }

    void Feed(const int16_t* x, int32_t n, bool, StreamOut& out) override {
        std::vector<int16_t>& o = out.Samples[0];
        int32_t j = 0;
        if (W <= 0) {
            // Nothing to measure: the audio passes unchanged.
            o.insert(o.end(), x, x + n);
            return;
        }
        // The first window, then the leading part.
        while (Received < W && j < n) {
            Ring.push_back(x[j++]);
            ++Received;
            if (Received == W) {
                for (int16_t v : Ring) Sum += Magnitude(v);
                Level = static_cast<int32_t>(Mean(Sum));
                for (int32_t i = 1; i <= H; ++i) o.push_back(Gain.Apply(Ring[static_cast<size_t>(i - 1)], Level));
                Centre = H - 1;
                Oldest = W - 1;
            }
        }
        // The sliding part: x(i + D) enters as output i is made.
        // The loop's state in locals and its output in a work array of its
        // own, so that nothing it writes can be taken for the state.
        if (j < n) {
            const int32_t count = n - j;
            if (Work.size() < static_cast<size_t>(count)) Work.resize(static_cast<size_t>(count));
            int16_t* y = Work.data();
            int16_t* ring = Ring.data();
            int64_t sum = Sum;
            int32_t level = Level, oldest = Oldest, centre = Centre;
            for (int32_t k = 0; k < count; ++k) {
                const int16_t in = x[j + k];
                if (++oldest == W) oldest = 0;
                sum += Magnitude(in) - Magnitude(ring[oldest]);
                ring[oldest] = in;
                level = static_cast<int32_t>(Mean(sum));
                if (++centre == W) centre = 0;
                y[k] = Gain.Apply(ring[centre], level);
            }
            Sum = sum;
            Level = level;
            Oldest = oldest;
            Centre = centre;
            Received += count;
            j = n;
            o.insert(o.end(), y, y + count);
        }
        // The trailing part: the window stops sliding.
        if (Received == N && !Tail) {
            Tail = true;
            for (int32_t i = N - D + 1; i <= N; ++i) {
                if (++Centre == W) Centre = 0;
                o.push_back(Gain.Apply(Ring[static_cast<size_t>(Centre)], Level));
            }
        }
    }

    int32_t Lead() const { return H; }
    int32_t SlideEnd() const { return N - D; }

private:
    int32_t N, W, H, D;
    LevelGain Gain;
    RoundEvenDivider Mean;   // of a window's sum of magnitudes
    std::vector<int16_t> Ring;
    std::vector<int16_t> Work;   // the sliding part's output of one run
    int64_t Sum = 0;
    int32_t Level = 0, Received = 0, Centre = 0, Oldest = 0;
    bool Tail = false;
};

void DynamicsChannels(BlockCarrBuffClass* const* sources, int count, int32_t rate, int32_t bits, float samplingDuration,
                      int32_t targetVolume, int32_t cutOffVolume, std::unique_ptr<BlockCarrBuffClass>* const* results,
                      float share) {
    Progress().MakeVisible(true);
    const ProgressSpan prog{Progress().CurrentProgress(), share};
    StreamChannel run[2];
    std::vector<std::unique_ptr<DynamicsStream>> streams;
    int running = 0;
    int64_t totals[2] = {0, 0};
    for (int c = 0; c < count; ++c) {
        *results[c] = std::make_unique<BlockCarrBuffClass>();
        const int32_t n = sources[c]->WaveINos;
        if (n <= 0) continue;
        // Kept in double until cut to the source's length, so no size can wrap.
        const double w = RoundHalfEven(static_cast<double>(samplingDuration) * rate);
        const int32_t window = !(w > 0.0) ? 0 : (w > n ? n : static_cast<int32_t>(w));
        streams.push_back(std::make_unique<DynamicsStream>(n, window, DynamicLevel(targetVolume, bits),
                                                           DynamicLevel(cutOffVolume, bits), bits));
        run[running] = {sources[c], n, streams.back().get(), {results[c]->get()}};
        totals[running++] = n;
    }
    if (running > 0) {
        // The bar after the leading part, at every multiple of 100000 of the
        // sliding part and at its end (both channels' outputs added when two run).
        const int64_t total = totals[0] + totals[1];
        int64_t lead = 0, slideEnd = 0;
        for (int c = 0; c < running; ++c) {
            lead += streams[static_cast<size_t>(c)]->Lead();
            slideEnd += streams[static_cast<size_t>(c)]->SlideEnd();
        }
        int64_t shown = 0;
        RunChannelStreams(run, running, bits == 8 ? 8 : 16, [&](const StreamTally& t) {
            const int64_t made = t.Made[0] + t.Made[1];
            if (shown < lead && made >= lead) prog.At(static_cast<double>(lead), static_cast<double>(total));
            prog.AtMultiples(std::max(shown + 1, lead + 1), std::min(made, slideEnd), 100000, static_cast<double>(total));
            if (shown < slideEnd && made >= slideEnd) prog.At(static_cast<double>(slideEnd), static_cast<double>(total));
            shown = made;
        });
        prog.End();
    }
    Progress().MakeVisible(false);
}

} // namespace

void DynamicCompressBuffer(BlockCarrBuffClass& source, int32_t rate, int32_t bits, float samplingDuration,
                           int32_t targetVolume, int32_t cutOffVolume, std::unique_ptr<BlockCarrBuffClass>& result,
                           float share) {
    BlockCarrBuffClass* sources[1] = {&source};
    std::unique_ptr<BlockCarrBuffClass>* results[1] = {&result};
    DynamicsChannels(sources, 1, rate, bits, samplingDuration, targetVolume, cutOffVolume, results, share);
}

void DynamicCompressBuffer(BlockCarrBuffClass& left, BlockCarrBuffClass& right, int32_t rate, int32_t bits,
                           float samplingDuration, int32_t targetVolume, int32_t cutOffVolume,
                           std::unique_ptr<BlockCarrBuffClass>& resultLeft,
                           std::unique_ptr<BlockCarrBuffClass>& resultRight, float share) {
    BlockCarrBuffClass* sources[2] = {&left, &right};
    std::unique_ptr<BlockCarrBuffClass>* results[2] = {&resultLeft, &resultRight};
    DynamicsChannels(sources, 2, rate, bits, samplingDuration, targetVolume, cutOffVolume, results, share);
}

std::vector<int16_t> DynamicCompressSamples(const std::vector<int16_t>& x, int32_t window, int32_t target,
                                            int32_t cutOff, int32_t bits, int32_t piece) {
    DynamicsStream stream(static_cast<int32_t>(x.size()), window, target, cutOff, bits);
    return StreamOverArray(stream, x, piece);
}

} // namespace zv
