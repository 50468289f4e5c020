#include "edit/core/TransformOps.h"
#include "dsp/ChannelStreams.h"
#include "dsp/FilterBands.h"
#include "platform/Env.h"
#include "platform/VbNum.h"
#include <cmath>
#include <future>
#include <memory>
#include <typeinfo>

namespace zv {

namespace {
int16_t Clip(double v, SampleLimits lim) { return ClipToLimits(v, lim); }
} // namespace

int16_t ChannelMixValue(int32_t source, int32_t l, int32_t r, SampleLimits lim) {
    switch (source) {
    case 2: return Clip(RoundEvenSmall((l + r) / 2.0), lim);
    case 3: return Clip(l + r, lim);
    case 4: return Clip(l - r, lim);
    case 5: return Clip(r - l, lim);
    default: return 0;
    }
}

int16_t LapValue(bool smooth, int64_t i, int64_t n, int32_t a, int32_t b, int32_t fs) {
    double s;
    if (smooth) {
        const double w = static_cast<double>(i) / static_cast<double>(n);
        const double t = RoundEvenSmall(a * (1.0 - w));
        s = RoundEvenSmall(b * w + t);
    } else {
        s = a + b;
    }
    return static_cast<int16_t>(std::clamp(s, -double(fs), double(fs)));
}

int32_t MoveOffset(float percent, int32_t bits) {
    return static_cast<int32_t>(RoundHalfEven(double(percent) / 100.0 * LimitsForBits(bits).Upper));
}

void ReversePass(BlockCarrBuffClass* const* in, int count, int32_t bits, BlockCarrBuffClass* const* out,
                 const ProgressSpan& span, int32_t every) {
    const int32_t n = in[0]->WaveINos;
    ResultFile file(count, bits == 8 ? 8 : 16);
    file.Reserve(n);
    std::vector<int16_t> x[2];
    int16_t* to[2] = {nullptr, nullptr};
    for (int c = 0; c < count; ++c) {
        x[c].resize(SampleRunLength);
        to[c] = x[c].data();
    }
    for (int64_t done = 0; done < n;) {
        const auto run = static_cast<int32_t>(std::min<int64_t>(SampleRunLength, n - done));
        // Both channels of a run in one read of an interleaved file.
        ReadRanges(in, count, static_cast<int32_t>(n - done - run + 1), run, to);
        for (int c = 0; c < count; ++c) std::reverse(to[c], to[c] + run);
        file.AppendFrames(to[0], to[1], run);
        span.AtMultiples(done + 1, done + run, every, n);
        done += run;
    }
    file.Finish(*out[0], count == 2 ? out[1] : nullptr);
}

void ReversePass(BlockCarrBuffClass& in, int32_t bits, BlockCarrBuffClass& out, const ProgressSpan& span, int32_t every) {
    BlockCarrBuffClass* ins[1] = {&in};
    BlockCarrBuffClass* outs[1] = {&out};
    ReversePass(ins, 1, bits, outs, span, every);
}

void NoiseWalker::Next(int16_t* o, int32_t count) {
    int32_t v = V;
    if (typeid(Rng) == typeid(VbRandom)) {
        // The program's generator draws r = s / 2^24, so a step 2 (r - 0.5)
        // high is exactly the whole number (2s - 2^24) high over 2^24: its
        // whole part and the rest past it come out of integer arithmetic, the
        // same values as below, and the draws and the walk run as one loop.
        auto& vb = static_cast<VbRandom&>(Rng);
        uint32_t st = vb.State;
        for (int32_t k = 0; k < count; ++k) {
            st = (st * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFFu;
            const int64_t scaled = (2 * int64_t{st} - (int64_t{1} << 24)) * High;
            const auto whole = static_cast<int32_t>(scaled >> 24);   // rounded down
            const auto rest = static_cast<uint32_t>(scaled & 0xFFFFFF);
            int32_t t = v + whole + (rest > 0x800000u);
            t += (rest == 0x800000u) & (t & 1);
            v = std::clamp(t, Low, High);
            o[k] = static_cast<int16_t>(v);
        }
        vb.State = st;
        V = v;
        return;
    }
    const auto n = static_cast<size_t>(std::max(count, 0));
    if (Whole.size() < n) {
        Whole.resize(n);
        Up.resize(n);
        Half.resize(n);
    }
    // Each step 2 (r - 0.5) high and the walk's sum with it are exact in
    // double precision (r has 24 bits), so the rounded sum is the walk plus
    // the step's whole part, plus one past a half, and at exactly a half plus
    // one if that makes the sum even. The steps are worked out first; the
    // walk itself is then a chain of integer additions.
    for (size_t k = 0; k < n; ++k) {
        const double step = 2.0 * (static_cast<double>(Rng.Rnd()) - 0.5) * High;
        const double below = std::floor(step), rest = step - below;
        Whole[k] = static_cast<int32_t>(below);
        Up[k] = rest > 0.5;
        Half[k] = rest == 0.5;
    }
    for (size_t k = 0; k < n; ++k) {
        int32_t t = v + Whole[k] + Up[k];
        t += Half[k] & (t & 1);
        v = std::clamp(t, Low, High);
        o[k] = static_cast<int16_t>(v);
    }
    V = v;
}

void NoiseWalk(int32_t n, int32_t high, int32_t low, int32_t bits, IRandom& rng, BlockCarrBuffClass& out,
               const ProgressSpan& span, int32_t every) {
    ResultFile file(1, bits == 8 ? 8 : 16);
    file.Reserve(n);
    std::vector<int16_t> o(SampleRunLength);
    NoiseWalker walker(high, low, rng);
    for (int64_t from = 1; from <= n; from += SampleRunLength) {
        const auto count = static_cast<int32_t>(std::min<int64_t>(SampleRunLength, n - from + 1));
        walker.Next(o.data(), count);
        file.Append(0, o.data(), count);
        span.AtMultiples(from, from + count - 1, every, n);
    }
    file.Finish(out, nullptr);
}

void FilteredNoiseWalk(int32_t n, int32_t high, int32_t low, int32_t rate, int32_t bits, const LongList& levels,
                       IRandom& rng, BlockCarrBuffClass& out, const ProgressSpan& span, int32_t every) {
    // As FilterBands stores its result.
    ResultFile file(1, 16);
    file.Reserve(n);
    const std::unique_ptr<ChannelStream> bands = FilterBandsStream(rate, bits, levels, n);
    NoiseWalker walker(high, low, rng);
    std::vector<int16_t> runs[2] = {std::vector<int16_t>(SampleRunLength), std::vector<int16_t>(SampleRunLength)};
    auto runAt = [n](int64_t from) { return static_cast<int32_t>(std::min<int64_t>(SampleRunLength, n - from)); };
    auto walk = [&walker](std::vector<int16_t>* run, int32_t count) { walker.Next(run->data(), count); };
    StreamOut made;
    made.Samples.resize(1);
    int64_t given = 0;
    std::future<void> next;
    if (n > 0) next = std::async(std::launch::async, walk, &runs[0], runAt(0));
    for (int64_t from = 0, i = 0; from < n; i ^= 1) {
        const int32_t count = runAt(from);
        next.get();
        if (from + count < n) next = std::async(std::launch::async, walk, &runs[i ^ 1], runAt(from + count));
        from += count;
        bands->Feed(runs[i].data(), count, from == n, made);
        std::vector<int16_t>& o = made.Samples[0];
        if (!o.empty()) {
            file.Append(0, o.data(), static_cast<int32_t>(o.size()));
            span.AtMultiples(given + 1, given + static_cast<int64_t>(o.size()), every, n);
            given += static_cast<int64_t>(o.size());
            o.clear();
        }
    }
    file.Finish(out, nullptr);
}

void CopyBlocks(const BlockCarrBuffClass& from, BlockCarrBuffClass& to) {
    std::vector<int32_t> blocks;
    from.BuffBlocksGetCopy(blocks);
    to.BuffBlocksPutFresh(blocks);
}

} // namespace zv
