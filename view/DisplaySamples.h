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

// Where a repaint takes its samples: First, First + Step, ... up to Last.
struct DisplayGrid {
    int32_t First = 1, Step = 1, Last = 0;
    bool operator==(const DisplayGrid&) const = default;
};
// The grid of a view of 'length' samples from 'start' on a picture 'width'
// pixels wide, of a sound of N samples: samples 0.85 pixels apart or closer,
// at multiples of the step, so a scrolled view draws the same samples.
DisplayGrid GridOfView(int32_t start, int32_t length, int32_t N, int32_t width);

// What the last repaints of a document read, so the next view reads only the
// samples it does not share with them (a scroll, a zoom back), and what was
// read ahead for views the user may show next. Kept for one state of one
// document's audio; any change of it starts afresh.
class DisplaySampleCache {
public:
    // Puts into out (both channels, First and Step set) every sample kept;
    // have[i] becomes 1 for each position filled.
    void Fill(std::array<DisplaySamples, 2>& out, std::vector<char>& have) const;
    // Keeps samples read (both channels), dropping the oldest beyond a bound.
    void Keep(const std::array<DisplaySamples, 2>& read);
    // Starts afresh unless the samples kept are of this document as it is now.
    void Follow(const FileMemoClass& doc);
    // Views to read ahead, most likely first, replacing any before.
    void PlanAhead(const FileMemoClass& doc, std::vector<DisplayGrid> views);
    // Reads up to 'count' positions of the planned views, taking only samples
    // already in memory: the disk is never waited for, only asked for what
    // is missing, and a slice mostly not in memory ends the plan. False once
    // nothing is left to read ahead.
    bool ReadAhead(const FileMemoClass& doc, size_t count);
    // Positions kept, for the bound.
    size_t KeptPositions() const { return Positions; }
    static constexpr size_t MaxPositions = size_t(1) << 16;

private:
    std::vector<std::array<DisplaySamples, 2>> Kept;   // oldest first
    size_t Positions = 0;
    std::vector<DisplayGrid> Ahead;                     // last first
    size_t AheadAt = 0;                                 // next index on Ahead.back()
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
