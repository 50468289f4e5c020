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

bool DisplaySampleCache::Find(int channel, int64_t pos, int16_t& value) const {
    for (auto it = Kept.rbegin(); it != Kept.rend(); ++it) {
        const DisplaySamples& s = (*it)[static_cast<size_t>(channel)];
        const int64_t d = pos - s.First;
        if (d < 0 || d % s.Step != 0) continue;
        const int64_t i = d / s.Step;
        if (i >= static_cast<int64_t>(s.Values.size())) continue;
        value = s.Values[static_cast<size_t>(i)];
        return true;
    }
    return false;
}

void DisplaySampleCache::Keep(const std::array<DisplaySamples, 2>& read) {
    if (Kept.size() == Views) Kept.erase(Kept.begin());
    Kept.push_back(read);
}

void DisplaySampleCache::Follow(const FileMemoClass& doc) {
    if (Serial == doc.Serial() && Revision == doc.SamplesRevision()) return;
    Kept.clear();
    Serial = doc.Serial();
    Revision = doc.SamplesRevision();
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
    if (cache) cache->Follow(doc);
    std::vector<BlockSampleAt> at;
    std::vector<int16_t*> to;
    for (int c = 0; c < channels; ++c) {
        const BlockIndex index(c == 1 ? doc.BlockListR() : doc.BlockListL());
        std::vector<int16_t>& values = out[static_cast<size_t>(c)].Values;
        int32_t block = 0;
        for (size_t i = 0; i < count; ++i) {
            const int64_t pos = out[0].Position(i);
            if (cache && cache->Find(c, pos, values[i])) continue;
            if (!Holds(block, pos)) block = index.At(pos);
            if (block == 0 || Blocks[block].Kind == BlkSilence) continue;
            at.push_back({block, static_cast<int32_t>(pos)});
            to.push_back(&values[i]);
        }
    }
    std::vector<int16_t> read(at.size());
    BlockReadSamples(at, read.data());
    for (size_t k = 0; k < at.size(); ++k) *to[k] = read[k];
    if (cache) cache->Keep(out);
    return out;
}

} // namespace zv
