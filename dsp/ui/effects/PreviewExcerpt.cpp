/*
 * Takes, holds and hands on the excerpt that a preview window works its effect out on. Take fills
 * the members only after the selection has been confirmed and its samples collected.
 */
#include "dsp/ui/effects/PreviewExcerpt.h"
#include "app/ConfirmSelection.h"
#include "storage/FileRecords.h"
#include <algorithm>

namespace zv {

bool PreviewExcerpt::Take(const std::string& OperationName) {
    // Releasing first means a failed Take leaves nothing taken.
    Release();
    int32_t start = 0, end = 0, channel = 0;
    if (!ConfirmSelection(start, end, channel, SelRange, OperationName)) return false;
    FileRecord* r = FileRecordAt(CurrentFile);
    if (!r || r->IsFree || !r->FileMemo) return false;
    FileMemoClass& doc = *r->FileMemo;
    BusyPointerShown wait;
    // This is the last sample PreviewSeconds after start: at 44100 Hz from sample 1000 it is 1000
    // + 132300 - 1 = 133299, and a shorter selection keeps its own end. The 64-bit sum keeps the
    // product from overflowing.
    const int64_t last = int64_t(start) + int64_t(PreviewSeconds) * doc.WavFmtFreq - 1;
    end = static_cast<int32_t>(std::min<int64_t>(end, last));
    doc.WaveCollectData(start, end, channel, Left, Right);
    Channel = channel;
    Channels = doc.WavFmtChannel;
    Bits = doc.WavFmtBits;
    Rate = doc.WavFmtFreq;
    From = start;
    To = end;
    Taken = true;
    return true;
}

void PreviewExcerpt::Release() {
    Left = BlockCarrBuffClass();
    Right = BlockCarrBuffClass();
    Taken = false;
}

PreviewWave PreviewExcerpt::Wave(const BlockCarrBuffClass& l, const BlockCarrBuffClass& r) const {
    return {.Left = UsesLeft() ? &l : nullptr,
            .Right = UsesRight() ? &r : nullptr,
            .Channel = Channel,
            .Channels = Channels,
            .Bits = Bits,
            .Freq = Rate,
            .From = From,
            .To = To};
}

} // namespace zv
