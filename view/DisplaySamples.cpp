#include "view/DisplaySamples.h"
#include "storage/WoroFileBlockMod.h"
#include <algorithm>
#include <climits>
#include <iterator>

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

} // namespace

DisplaySamples ReadDisplaySamples(const FileMemoClass& doc, int32_t channel, int32_t first, int32_t step,
                                  int32_t last) {
    DisplaySamples out;
    out.First = first;
    out.Step = std::max(step, 1);
    if (last < first) return out;
    const size_t count = static_cast<size_t>((int64_t(last) - first) / out.Step + 1);
    out.Values.assign(count, 0);
    if (channel == 2 && doc.WavFmtChannel != 2) return out;
    // Close samples are read in one go; far-apart ones one at a time.
    if (out.Step <= 16) {
        std::vector<int16_t> l, r;
        doc.QuickBuffGet(first, last - first + 1, channel, l, r);
        const std::vector<int16_t>& got = channel == 2 ? r : l;
        for (size_t i = 0; i < count; ++i) out.Values[i] = got[1 + i * static_cast<size_t>(out.Step)];
        return out;
    }
    const BlockIndex index(channel == 2 ? doc.BlockListR() : doc.BlockListL());
    int32_t block = 0;
    for (size_t i = 0; i < count; ++i) {
        const int64_t pos = out.Position(i);
        if (!Holds(block, pos)) block = index.At(pos);
        if (block != 0 && Blocks[block].Kind != BlkSilence)
            out.Values[i] = BlockReadSample(block, static_cast<int32_t>(pos));
    }
    return out;
}

} // namespace zv
