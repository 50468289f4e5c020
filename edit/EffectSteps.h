#pragma once
// Steps the Transform, Effects, Generate and Format commands share inside
// the edit command frame.
#include "app/ProgressSeam.h"
#include "dsp/SampleRuns.h"
#include "edit/core/EditFrame.h"
#include <memory>
#include <string>

namespace zv {

// The chosen channels, left first, each with its equal part of the bar: from
// 'base', 'share' in all (half each when both are chosen); the bar stands at
// the end of each channel's part after it.
template <class F>
void EachChannel(EditFrame& f, F&& run, float base = 0.0f, float share = 1.0f) {
    const float part = f.Channel == 0 ? share / 2 : share;
    for (int32_t chn = 1; chn <= 2; ++chn) {
        if (chn == 1 ? !f.Left() : !f.Right()) continue;
        run(chn, ProgressSpan{base, part});
        base += part;
        Progress().CurrentProgress(base);
    }
}

// A file holds at most 2147483647 samples per channel: a result that would
// pass it is refused with a message titled 'title' before anything is written.
bool FitsFile(int64_t newLength, const std::string& title);

// The buffer a routine handed over, or a new empty one for a channel it did not make.
BlockCarrBuffClass& Held(std::unique_ptr<BlockCarrBuffClass>& p);

} // namespace zv
