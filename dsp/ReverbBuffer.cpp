#include "dsp/ReverbBuffer.h"
#include "dsp/ChannelStreams.h"
#include "dsp/DspCommon.h"
#include "dsp/SampleRuns.h"
#include "dsp/WorkerPool.h"
#include "platform/Env.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include "storage/BlockCarrBuffClass.h"
#include <algorithm>
#include <array>
#include <memory>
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

namespace {

// The filter as a stream: the input is kept as far back as the furthest tap
// reaches, and outputs are made a chunk at a time, every tap added over the
// whole chunk before the next, which keeps each sample's own order of taps
// (and its rounding after every tap) while the positions run independently.
class ReverbStream : public ChannelStream {
public:
    ReverbStream(const ReverbTaps& taps, int32_t bits) : Taps(taps), Lim(LimitsForBits(bits)) {
        for (int32_t k = 1; k <= taps.Count(); ++k) Reach = std::max(Reach, taps.Offset[static_cast<size_t>(k)]);
        // Before the first sample there is nothing: taps that would reach
        // there add nothing, so the window starts with Reach zeros marked as
        // lying before position 1.
        Win.assign(static_cast<size_t>(Reach), 0);
    }

    void Feed(const int16_t* x, int32_t n, bool, StreamOut& out) override {
        Win.insert(Win.end(), x, x + n);   // Win[j] = x(Fed + 1 - Reach + j)
        std::vector<int16_t>& o = out.Samples[0];
        const size_t at = o.size();
        o.resize(at + static_cast<size_t>(n));
        // Chunks of outputs are independent: many at once on the pool.
        constexpr int32_t Chunk = 4096, PerTask = 16;
        ParallelFor((n + Chunk * PerTask - 1) / (Chunk * PerTask), [&](int32_t t) {
            thread_local std::array<double, Chunk> acc;
            for (int32_t off = t * Chunk * PerTask; off < std::min(n, (t + 1) * Chunk * PerTask); off += Chunk) {
                const int32_t c = std::min(Chunk, n - off);
                const int64_t i0 = Fed + 1 + off;            // position of the chunk's first output
                const int16_t* xc = Win.data() + Reach + off; // xc[j] = x(i0 + j)
                for (int32_t j = 0; j < c; ++j) acc[static_cast<size_t>(j)] = xc[j];
                for (int32_t k = 1; k <= Taps.Count(); ++k) {
                    const int32_t tap = Taps.Offset[static_cast<size_t>(k)];
                    const double g = Taps.Gain[static_cast<size_t>(k)];
                    const int32_t first = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(tap) + 1 - i0, 0, c));
                    const int16_t* xp = xc - tap;
                    double* a = acc.data();
                    for (int32_t j = first; j < c; ++j) a[j] = RoundEvenSmall(a[j] + static_cast<double>(xp[j]) * g);
                }
                for (int32_t j = 0; j < c; ++j) o[at + static_cast<size_t>(off + j)] = ClipToLimits(acc[static_cast<size_t>(j)], Lim);
            }
        });
        Fed += n;
        Win.erase(Win.begin(), Win.begin() + n);
    }

private:
    const ReverbTaps& Taps;
    SampleLimits Lim;
    int32_t Reach = 0;
    std::vector<int16_t> Win;
    int64_t Fed = 0;
};

// The bar: after the leading part (positions up to the last tap) at start +
// share * tap(T) / N, then at every multiple of 100000 past it; both
// channels' positions added when two run.
StreamProgress ReverbBar(const ProgressSpan& prog, int32_t lastTap, const int64_t* totals, int count) {
    auto state = std::make_shared<std::pair<bool, int64_t>>(false, 0);   // leading part shown, last position
    const int64_t total = totals[0] + (count == 2 ? totals[1] : 0);
    const int64_t leading = std::min<int64_t>(lastTap, totals[0]) + (count == 2 ? std::min<int64_t>(lastTap, totals[1]) : 0);
    return [=](const StreamTally& t) {
        const int64_t now = t.Fed[0] + (count == 2 ? t.Fed[1] : 0);
        if (!state->first && now >= leading) {
            state->first = true;
            prog.At(static_cast<double>(lastTap) * count, static_cast<double>(total));
        }
        if (state->first) {
            const int64_t from = std::max<int64_t>(state->second + 1, static_cast<int64_t>(lastTap) * count + 1);
            prog.AtMultiples(from, now, 100000, static_cast<double>(total));
        }
        state->second = now;
    };
}

void ReverbChannels(BlockCarrBuffClass* const* sources, int count, int32_t rate, int32_t bits, float duration,
                    int32_t density, std::unique_ptr<BlockCarrBuffClass>* const* results, float share) {
    const ProgressSpan prog{Progress().CurrentProgress(), share};
    Progress().MakeVisible(true);
    StreamChannel run[2];
    std::vector<std::unique_ptr<ReverbStream>> streams;
    std::vector<ReverbTaps> taps;
    taps.reserve(static_cast<size_t>(count));
    int running = 0;
    int64_t totals[2] = {0, 0};
    int32_t lastTap = 0;
    for (int c = 0; c < count; ++c) {
        *results[c] = std::make_unique<BlockCarrBuffClass>();
        BlockCarrBuffClass& source = *sources[c];
        Random().Randomize(Clock().SecondsSinceMidnight());   // new taps at every call
        taps.push_back(ReverbTapsMake(rate, duration, density, Random()));
        if (taps.back().Count() < 1) {
            // No taps: the input unchanged, as new blocks.
            std::vector<int32_t> blocks;
            source.BuffBlocksGetCopy(blocks);
            (*results[c])->BuffBlocksPutFresh(blocks);
        } else if (source.WaveINos > 0) {
            streams.push_back(std::make_unique<ReverbStream>(taps.back(), bits));
            lastTap = taps.back().Offset.back();
            run[running] = {&source, source.WaveINos, streams.back().get(), {results[c]->get()}};
            totals[running++] = source.WaveINos;
        }
    }
    if (running > 0) RunChannelStreams(run, running, bits == 8 ? 8 : 16, ReverbBar(prog, lastTap, totals, running));
    prog.End();
    Progress().MakeVisible(false);
}

} // namespace

void ReverbBuffer(BlockCarrBuffClass& source, int32_t rate, int32_t bits, float duration, int32_t density,
                  std::unique_ptr<BlockCarrBuffClass>& result, float share) {
    BlockCarrBuffClass* sources[1] = {&source};
    std::unique_ptr<BlockCarrBuffClass>* results[1] = {&result};
    ReverbChannels(sources, 1, rate, bits, duration, density, results, share);
}

void ReverbBuffer(BlockCarrBuffClass& left, BlockCarrBuffClass& right, int32_t rate, int32_t bits, float duration,
                  int32_t density, std::unique_ptr<BlockCarrBuffClass>& resultLeft,
                  std::unique_ptr<BlockCarrBuffClass>& resultRight, float share) {
    BlockCarrBuffClass* sources[2] = {&left, &right};
    std::unique_ptr<BlockCarrBuffClass>* results[2] = {&resultLeft, &resultRight};
    ReverbChannels(sources, 2, rate, bits, duration, density, results, share);
}

// One channel's filter over plain arrays, in pieces of any size.
std::vector<int16_t> ReverbSamples(const std::vector<int16_t>& x, const ReverbTaps& taps, int32_t bits, int32_t piece) {
    ReverbStream stream(taps, bits);
    return StreamOverArray(stream, x, piece);
}

} // namespace zv
