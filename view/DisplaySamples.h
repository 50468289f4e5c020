#pragma once
// The samples a repaint draws: one channel at first, first + step, ... up to
// last, each as WaveL or WaveR gives it. The cost follows the number of samples
// taken, never the length of the file.
#include "storage/FileMemoClass.h"
#include <cstdint>
#include <vector>

namespace zv {

struct DisplaySamples {
    int32_t First = 0;
    int32_t Step = 1;
    std::vector<int16_t> Values;
    int64_t Position(size_t i) const { return First + int64_t(Step) * static_cast<int64_t>(i); }
};

// Channel 1 left (or only), 2 right (all zero for a one-channel file).
DisplaySamples ReadDisplaySamples(const FileMemoClass& doc, int32_t channel, int32_t first, int32_t step,
                                  int32_t last);

} // namespace zv
