#pragma once
// The samples a repaint draws: each channel at first, first + step, ... up to
// last, each as WaveL or WaveR gives it. The cost follows the number of samples
// taken, never the length of the file.
#include "storage/FileMemoClass.h"
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace zv {

struct DisplaySamples {
    int32_t First = 0;
    int32_t Step = 1;
    std::vector<int16_t> Values;
    int64_t Position(size_t i) const { return First + int64_t(Step) * static_cast<int64_t>(i); }
};

// What the last few repaints of a document read, so the next view reads only
// the samples it does not share with them (a scroll, a zoom back). Kept for
// one state of one document's audio; any change of it starts afresh.
class DisplaySampleCache {
public:
    // The value kept for the channel (0 left, 1 right) at pos, if any.
    bool Find(int channel, int64_t pos, int16_t& value) const;
    // Keeps a repaint's samples (both channels), dropping the oldest kept.
    void Keep(const std::array<DisplaySamples, 2>& read);
    // Starts afresh unless the samples kept are of this document as it is now.
    void Follow(const FileMemoClass& doc);

private:
    static constexpr size_t Views = 4;
    std::vector<std::array<DisplaySamples, 2>> Kept;
    uint64_t Serial = 0;
    uint64_t Revision = 0;
};

// Brings the pages under each range of positions (first, last; both channels)
// into memory with one batch of reads, so that reading the ranges one by one
// afterwards waits for no disk. Without waiting, the pages are only asked for:
// the call returns at once and the disk brings them in meanwhile.
void PrefetchSampleRanges(const FileMemoClass& doc, const std::vector<std::pair<int32_t, int32_t>>& ranges,
                          bool wait = true);

// Both channels: 0 left (or only), 1 right (all zero for a one-channel file).
// With a cache, samples it keeps are taken from it and the ones read are kept.
std::array<DisplaySamples, 2> ReadDisplaySamples(const FileMemoClass& doc, int32_t first, int32_t step, int32_t last,
                                                 DisplaySampleCache* cache = nullptr);

} // namespace zv
