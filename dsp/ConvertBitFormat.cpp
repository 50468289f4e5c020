#include "dsp/ConvertBitFormat.h"
#include "app/AppGlobals.h"
#include "dsp/DspCommon.h"
#include "dsp/SampleRuns.h"
#include "platform/VbError.h"
#include "storage/BlockCarrBuffClass.h"
#include <vector>

namespace zv {

int16_t Sample16To8(int16_t v) {
    const double r = RoundEvenSmall(v / 256.0);
    return static_cast<int16_t>(r == 128.0 ? 127.0 : r);
}

int16_t Sample8To16(int16_t v) {
    if (v < -128 || v > 127) RaiseVbError(vbErrOverflow);
    return static_cast<int16_t>(v * 256);
}

void ConvertBitFormat(BlockCarrBuffClass& source, int32_t fromBits, std::unique_ptr<BlockCarrBuffClass>& result,
                      int32_t& toBits, float share) {
    result = std::make_unique<BlockCarrBuffClass>();
    const int32_t n = source.WaveINos;
    if (n <= 0) return;
    if (toBits == 0) toBits = DefaultBits;
    const ProgressSpan prog{Progress().CurrentProgress(), share};

    if (fromBits == toBits) {
        // New blocks with the same samples; nothing is read.
        std::vector<int32_t> blocks;
        source.BuffBlocksGetCopy(blocks);
        result->BuffBlocksPutFresh(blocks);
        return;
    }
    const bool down = fromBits == 16 && toBits == 8;
    const bool up = fromBits == 8 && toBits == 16;
    if (!down && !up) return;

    result->ReDimSize(n);
    CarrierSource src(source);
    CarrierSink dst(*result);
    if (down)
        MapSamples(src, dst, n, 10000, prog, Sample16To8);
    else
        MapSamples(src, dst, n, 10000, prog, Sample8To16);
}

} // namespace zv
