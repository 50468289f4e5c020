#include "view/DisplaySamples.h"
#include "storage/WoroFileBlockMod.h"
#include <algorithm>

namespace zv {

namespace {

// Index of the block holding pos in a list sorted by position (element 0
// unused), or 0 when none does.
size_t BlockHolding(const std::vector<int32_t>& list, int64_t pos) {
    size_t lo = 1, hi = list.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        const BlockInfo& b = Blocks[list[mid]];
        if (int64_t(b.WavePos) + b.Length - 1 < pos) lo = mid + 1;
        else hi = mid;
    }
    if (lo >= list.size()) return 0;
    const BlockInfo& b = Blocks[list[lo]];
    return b.WavePos <= pos ? lo : 0;
}

bool Holds(const BlockInfo& b, int64_t pos) { return b.WavePos <= pos && pos < int64_t(b.WavePos) + b.Length; }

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
    const std::vector<int32_t>& list = channel == 2 ? doc.BlockListR() : doc.BlockListL();
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
        const int64_t pos = out.Position(i);
        if (at == 0 || !Holds(Blocks[list[at]], pos)) at = BlockHolding(list, pos);
        if (at != 0 && Blocks[list[at]].Kind != BlkSilence)
            out.Values[i] = BlockReadSample(list[at], static_cast<int32_t>(pos));
    }
    return out;
}

} // namespace zv
