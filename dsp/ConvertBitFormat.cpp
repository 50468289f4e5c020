#include "dsp/ConvertBitFormat.h"
#include "app/AppGlobals.h"
#include "dsp/ChannelStreams.h"
#include "dsp/DspCommon.h"
#include "dsp/SampleRuns.h"
#include "platform/VbError.h"
#include "storage/BlockCarrBuffClass.h"
#include <algorithm>
#include <vector>

namespace zv {

namespace {
// v / 256 rounded, halves to even, in whole numbers: v / 256 is exactly
// q + rem / 256, so it rounds up when rem passes 128, and at 128 when q is odd.
// Every step stays within 16 bits (rem + (q & 1) + 127 is at most 383, the
// sum at most 128), so a vector of them works on 16-bit lanes.
inline int16_t Narrow(int16_t v) {
    const auto q = static_cast<int16_t>(v >> 8), rem = static_cast<int16_t>(v & 255);
    const auto up = static_cast<int16_t>((rem + (q & 1) + 127) >> 8);
    return std::min(static_cast<int16_t>(q + up), int16_t{127});
}
inline int16_t Widen(int16_t v) {
    if (v < -128 || v > 127) RaiseVbError(vbErrOverflow);
    return static_cast<int16_t>(v * 256);
}
} // namespace

int16_t Sample16To8(int16_t v) { return Narrow(v); }
int16_t Sample8To16(int16_t v) { return Widen(v); }

namespace {

void ConvertChannels(BlockCarrBuffClass* const* sources, int count, int32_t fromBits,
                     std::unique_ptr<BlockCarrBuffClass>* const* results, int32_t& toBits, float share) {
    StreamChannel run[2];
    int64_t totals[2] = {0, 0};
    int running = 0;
    for (int c = 0; c < count; ++c) *results[c] = std::make_unique<BlockCarrBuffClass>();
    bool anyInput = false;
    for (int c = 0; c < count; ++c) anyInput = anyInput || sources[c]->WaveINos > 0;
    if (!anyInput) return;
    if (toBits == 0) toBits = DefaultBits;
    const ProgressSpan prog{Progress().CurrentProgress(), share};
    const bool down = fromBits == 16 && toBits == 8;
    const bool up = fromBits == 8 && toBits == 16;

    auto narrow = [](int16_t v) { return Narrow(v); };
    auto widen = [](int16_t v) { return Widen(v); };
    MapStream<decltype(narrow)> narrowing(narrow);
    MapStream<decltype(widen)> widening(widen);
    ChannelStream& stream = down ? static_cast<ChannelStream&>(narrowing) : widening;
    for (int c = 0; c < count; ++c) {
        BlockCarrBuffClass& source = *sources[c];
        if (source.WaveINos <= 0) continue;
        if (fromBits == toBits) {
            // New blocks with the same samples; nothing is read.
            std::vector<int32_t> blocks;
            source.BuffBlocksGetCopy(blocks);
            (*results[c])->BuffBlocksPutFresh(blocks);
            continue;
        }
        if (!down && !up) continue;
        run[running] = {&source, source.WaveINos, &stream, {results[c]->get()}};
        totals[running++] = source.WaveINos;
    }
    if (running > 0) RunChannelStreams(run, running, down ? 8 : 16, MultiplesProgress(prog, 10000, totals, running));
}

} // namespace

void ConvertBitFormat(BlockCarrBuffClass& source, int32_t fromBits, std::unique_ptr<BlockCarrBuffClass>& result,
                      int32_t& toBits, float share) {
    BlockCarrBuffClass* sources[1] = {&source};
    std::unique_ptr<BlockCarrBuffClass>* results[1] = {&result};
    ConvertChannels(sources, 1, fromBits, results, toBits, share);
}

void ConvertBitFormat(BlockCarrBuffClass& left, BlockCarrBuffClass& right, int32_t fromBits,
                      std::unique_ptr<BlockCarrBuffClass>& resultLeft, std::unique_ptr<BlockCarrBuffClass>& resultRight,
                      int32_t& toBits, float share) {
    BlockCarrBuffClass* sources[2] = {&left, &right};
    std::unique_ptr<BlockCarrBuffClass>* results[2] = {&resultLeft, &resultRight};
    ConvertChannels(sources, 2, fromBits, results, toBits, share);
}

} // namespace zv
