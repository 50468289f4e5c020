#include "edit/core/TransformOps.h"
#include "platform/Env.h"
#include "platform/VbNum.h"
#include <cmath>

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

void NoiseWalk(int32_t n, int32_t high, int32_t low, int32_t bits, IRandom& rng, BlockCarrBuffClass& out,
               const ProgressSpan& span, int32_t every) {
    ResultFile file(1, bits == 8 ? 8 : 16);
    file.Reserve(n);
    std::vector<int16_t> o(SampleRunLength);
    std::vector<int32_t> whole(SampleRunLength);
    std::vector<uint8_t> up(SampleRunLength), half(SampleRunLength);
    int32_t v = 0;
    for (int64_t from = 1; from <= n; from += SampleRunLength) {
        const auto count = static_cast<int32_t>(std::min<int64_t>(SampleRunLength, n - from + 1));
        // Each step 2 (r - 0.5) high and the walk's sum with it are exact in
        // double precision (r has 24 bits), so the rounded sum is the walk
        // plus the step's whole part, plus one past a half, and at exactly a
        // half plus one if that makes the sum even. The steps are worked out
        // first; the walk itself is then a chain of integer additions.
        for (int32_t k = 0; k < count; ++k) {
            const double step = 2.0 * (static_cast<double>(rng.Rnd()) - 0.5) * high;
            const double below = std::floor(step), rest = step - below;
            whole[static_cast<size_t>(k)] = static_cast<int32_t>(below);
            up[static_cast<size_t>(k)] = rest > 0.5;
            half[static_cast<size_t>(k)] = rest == 0.5;
        }
        for (int32_t k = 0; k < count; ++k) {
            const size_t i = static_cast<size_t>(k);
            int32_t t = v + whole[i] + up[i];
            t += half[i] & (t & 1);
            v = std::clamp(t, low, high);
            o[i] = static_cast<int16_t>(v);
        }
        file.Append(0, o.data(), count);
        span.AtMultiples(from, from + count - 1, every, n);
    }
    file.Finish(out, nullptr);
}

void CopyBlocks(const BlockCarrBuffClass& from, BlockCarrBuffClass& to) {
    std::vector<int32_t> blocks;
    from.BuffBlocksGetCopy(blocks);
    to.BuffBlocksPutFresh(blocks);
}

} // namespace zv
