#include "view/DisplaySamples.h"
#include "platform/VbNum.h"
#include "storage/WoroFileBlockMod.h"
#include <algorithm>
#include <climits>
#include <iterator>
#include <numeric>
#include <utility>

namespace zv {

namespace {

// The blocks of a channel by position (a document's list keeps blocks in
// the order its edits made them), to find the block under a sample quickly.
struct BlockIndex {
    std::vector<std::pair<int64_t, int32_t>> Starts;   // first position, block number
    explicit BlockIndex(const std::vector<int32_t>& list) {
        Starts.reserve(list.size());
        for (size_t i = 1; i < list.size(); ++i) Starts.emplace_back(Blocks[list[i]].WavePos, list[i]);
        std::sort(Starts.begin(), Starts.end());
    }
    // The block holding pos, or 0.
    int32_t At(int64_t pos) const {
        auto it = std::upper_bound(Starts.begin(), Starts.end(), std::make_pair(pos, INT32_MAX));
        if (it == Starts.begin()) return 0;
        const int32_t b = std::prev(it)->second;
        return pos < int64_t(Blocks[b].WavePos) + Blocks[b].Length ? b : 0;
    }
};

bool Holds(int32_t b, int64_t pos) {
    return b != 0 && Blocks[b].WavePos <= pos && pos < int64_t(Blocks[b].WavePos) + Blocks[b].Length;
}

// What a view still lacks: each channel's samples not filled, as reads.
struct Requests {
    std::vector<BlockSampleAt> At;
    std::vector<std::pair<size_t, size_t>> To;   // channel, index
};
Requests Missing(const FileMemoClass& doc, const std::array<DisplaySamples, 2>& out, const std::vector<char>& have) {
    Requests q;
    const size_t count = out[0].Values.size();
    for (size_t c = 0; c < (doc.WavFmtChannel == 2 ? 2u : 1u); ++c) {
        const BlockIndex index(c == 1 ? doc.BlockListR() : doc.BlockListL());
        int32_t block = 0;
        for (size_t i = 0; i < count; ++i) {
            if (have[i]) continue;
            const int64_t pos = out[0].Position(i);
            if (!Holds(block, pos)) block = index.At(pos);
            if (block == 0 || Blocks[block].Kind == BlkSilence) continue;
            q.At.push_back({block, static_cast<int32_t>(pos)});
            q.To.emplace_back(c, i);
        }
    }
    return q;
}

int64_t Mod(int64_t a, int64_t m) { return (a % m + m) % m; }
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
// x with a * x = 1 modulo m, for a and m without a common factor.
int64_t Inverse(int64_t a, int64_t m) {
    int64_t t = 0, nt = 1, r = m, nr = Mod(a, m);
    while (nr != 0) {
        const int64_t q = r / nr;
        t = std::exchange(nt, t - q * nt);
        r = std::exchange(nr, r - q * nr);
    }
    return Mod(t, m);
}

} // namespace

DisplayGrid GridOfView(int32_t start, int32_t length, int32_t N, int32_t width) {
    const double pixelsPerSample = double(width - 1) / length;
    float S = static_cast<float>(0.85 / pixelsPerSample);
    if (S < 1) S = 1;
    DisplayGrid g;
    g.Step = CLng(S);
    g.Last = static_cast<int32_t>(std::min<int64_t>(int64_t(start) + length, N));
    g.First = std::max(start - start % g.Step, 1);
    return g;
}

void DisplaySampleCache::Fill(std::array<DisplaySamples, 2>& out, std::vector<char>& have) const {
    const int64_t F = out[0].First, S = out[0].Step;
    const int64_t count = static_cast<int64_t>(out[0].Values.size());
    have.assign(static_cast<size_t>(count), 0);
    for (auto it = Kept.rbegin(); it != Kept.rend(); ++it) {
        const DisplaySamples& e = (*it)[0];
        const int64_t f = e.First, s = e.Step, n = static_cast<int64_t>(e.Values.size());
        if (n == 0) continue;
        // The view's positions F + i S inside the kept ones' span, and among
        // those the ones on its grid, f + k s: every m-th from the first.
        const int64_t lo = std::max<int64_t>(0, -FloorDiv(F - f, S)), hi = std::min(count - 1, FloorDiv(f + (n - 1) * s - F, S));
        const int64_t g = std::gcd(S, s);
        if (lo > hi || Mod(f - F, g) != 0) continue;
        const int64_t m = s / g;
        const int64_t first = Mod((f - F) / g, m) * Inverse(S / g, m) % m;
        for (int64_t i = lo + Mod(first - lo, m); i <= hi; i += m) {
            const auto at = static_cast<size_t>(i);
            if (have[at]) continue;
            const auto k = static_cast<size_t>((F + i * S - f) / s);
            out[0].Values[at] = e.Values[k];
            out[1].Values[at] = (*it)[1].Values[k];
            have[at] = 1;
        }
    }
}

void DisplaySampleCache::Keep(const std::array<DisplaySamples, 2>& read) {
    Kept.push_back(read);
    Positions += read[0].Values.size();
    while (Positions > MaxPositions && Kept.size() > 1) {
        Positions -= Kept.front()[0].Values.size();
        Kept.erase(Kept.begin());
    }
}

void DisplaySampleCache::Follow(const FileMemoClass& doc) {
    if (Serial == doc.Serial() && Revision == doc.SamplesRevision()) return;
    Kept.clear();
    Positions = 0;
    Ahead.clear();
    Serial = doc.Serial();
    Revision = doc.SamplesRevision();
}

void DisplaySampleCache::PlanAhead(const FileMemoClass& doc, std::vector<DisplayGrid> views) {
    Follow(doc);
    // Close samples are read in one go and never kept.
    std::erase_if(views, [](const DisplayGrid& g) { return g.Step <= 16 || g.Last < g.First; });
    Ahead.assign(views.rbegin(), views.rend());
    AheadAt = 0;
}

bool DisplaySampleCache::ReadAhead(const FileMemoClass& doc, size_t count) {
    Follow(doc);
    try {
        while (!Ahead.empty() && count > 0) {
            const DisplayGrid g = Ahead.back();
            const auto total = static_cast<size_t>((int64_t(g.Last) - g.First) / g.Step + 1);
            if (AheadAt >= total) {
                Ahead.pop_back();
                AheadAt = 0;
                continue;
            }
            const size_t n = std::min(count, total - AheadAt);
            std::array<DisplaySamples, 2> part;
            for (DisplaySamples& s : part) {
                s.First = static_cast<int32_t>(g.First + int64_t(g.Step) * static_cast<int64_t>(AheadAt));
                s.Step = g.Step;
                s.Values.assign(n, 0);
            }
            AheadAt += n;
            count -= n;
            std::vector<char> have;
            Fill(part, have);
            const Requests q = Missing(doc, part, have);
            if (q.At.empty()) continue;
            std::vector<int16_t> read(q.At.size());
            std::vector<char> got(q.At.size());
            BlockReadSamplesInMemory(q.At, read.data(), got.data());
            // What was not in memory is on its way from the disk now (a read
            // that may not wait still asks for its pages), for the key to find.
            // A sound mostly not in memory is left to the keys: reading ahead
            // would only keep the disk from the pieces they wait for.
            if (static_cast<size_t>(std::count(got.begin(), got.end(), 0)) * 8 > q.At.size()) Ahead.clear();
            // A position counts once every channel's sample of it was read.
            enum : char { Kept0, Read, Missed };
            std::vector<char> state(n, Kept0);
            for (size_t k = 0; k < q.At.size(); ++k) {
                const auto [c, i] = q.To[k];
                part[c].Values[i] = read[k];
                state[i] = got[k] && state[i] != Missed ? Read : Missed;
            }
            for (size_t a = 0; a < n;) {
                if (state[a] != Read) {
                    ++a;
                    continue;
                }
                size_t b = a;
                while (b < n && state[b] == Read) ++b;
                std::array<DisplaySamples, 2> run;
                for (size_t c = 0; c < 2; ++c) {
                    run[c].First = static_cast<int32_t>(part[c].Position(a));
                    run[c].Step = g.Step;
                    run[c].Values.assign(part[c].Values.begin() + static_cast<ptrdiff_t>(a),
                                         part[c].Values.begin() + static_cast<ptrdiff_t>(b));
                }
                Keep(run);
                a = b;
            }
        }
    } catch (...) {
        // Only a guess: whatever fails here fails again, and is reported, when read.
    }
    return !Ahead.empty();
}

void PrefetchSampleRanges(const FileMemoClass& doc, const std::vector<std::pair<int32_t, int32_t>>& ranges, bool wait) {
    // A sample every 512 positions and the last: at eight bytes a frame at most,
    // neighbours lie within one read, so each range is read whole.
    constexpr int32_t Spacing = 512;
    std::vector<BlockSampleAt> at;
    for (int c = 0; c < (doc.WavFmtChannel == 2 ? 2 : 1); ++c) {
        const BlockIndex index(c == 1 ? doc.BlockListR() : doc.BlockListL());
        for (const auto& [first, last] : ranges)
            for (int64_t pos = first; pos <= last; pos = pos == last ? pos + 1 : std::min<int64_t>(pos + Spacing, last)) {
                const int32_t block = index.At(pos);
                if (block != 0 && (Blocks[block].Kind == BlkOrgFile || Blocks[block].Kind == BlkFile))
                    at.push_back({block, static_cast<int32_t>(pos)});
            }
    }
    if (!wait) {
        BlockAskForSamples(at);
        return;
    }
    std::vector<int16_t> read(at.size());
    BlockReadSamples(at, read.data());
}

std::array<DisplaySamples, 2> ReadDisplaySamples(const FileMemoClass& doc, int32_t first, int32_t step, int32_t last,
                                                 DisplaySampleCache* cache) {
    std::array<DisplaySamples, 2> out;
    const int channels = doc.WavFmtChannel == 2 ? 2 : 1;
    for (DisplaySamples& s : out) {
        s.First = first;
        s.Step = std::max(step, 1);
    }
    if (last < first) return out;
    const int32_t S = out[0].Step;
    const size_t count = static_cast<size_t>((int64_t(last) - first) / S + 1);
    for (DisplaySamples& s : out) s.Values.assign(count, 0);
    // Close samples are read in one go, both channels in one pass.
    if (S <= 16) {
        std::vector<int16_t> l, r;
        doc.QuickBuffGet(first, last - first + 1, channels == 2 ? 0 : 1, l, r);
        for (int c = 0; c < channels; ++c) {
            const std::vector<int16_t>& got = c == 1 ? r : l;
            for (size_t i = 0; i < count; ++i) out[static_cast<size_t>(c)].Values[i] = got[1 + i * static_cast<size_t>(S)];
        }
        return out;
    }
    // Far-apart ones all in one batch, but those an earlier view read.
    std::vector<char> have(count, 0);
    if (cache) {
        cache->Follow(doc);
        cache->Fill(out, have);
    }
    const Requests q = Missing(doc, out, have);
    std::vector<int16_t> read(q.At.size());
    BlockReadSamples(q.At, read.data());
    for (size_t k = 0; k < q.At.size(); ++k) out[q.To[k].first].Values[q.To[k].second] = read[k];
    if (cache) cache->Keep(out);
    return out;
}

} // namespace zv
