#include "dsp/PitchShiftBuffer.h"
#include "dsp/DspCommon.h"
#include "platform/DynLib.h"
#include "platform/VbError.h"
#include <algorithm>
#include <array>

namespace zv {

namespace {

DynLib ShifterLibrary;
PitchShiftService ShifterEntry = nullptr;

// Block array: element 0 unused, 1..8192 handed to the shifter.
using ShiftBlock = std::array<int16_t, PitchShiftBlock + 1>;

// The lead-in: the audio's first 8191 samples reversed and inverted, then a 0,
// so that the shifter's queues hold the signal continued backwards in time.
void BuildLeadIn(const ShiftBlock& b, bool eightBit, ShiftBlock& lead) {
    lead[0] = 0;
    for (int32_t j = 1; j <= PitchShiftBlock; ++j) {
        const int32_t v = eightBit ? -b[static_cast<size_t>(j)] * 256 : -b[static_cast<size_t>(j)];
        lead[static_cast<size_t>(PitchShiftBlock + 1 - j)] = static_cast<int16_t>(std::clamp(v, -32768, 32767));
    }
}

} // namespace

PitchShiftService PitchShifterService() {
    if (ShifterEntry) return ShifterEntry;
    if (!ShifterLibrary.Loaded() && !ShifterLibrary.LoadProgramLibrary("KorvantaService5"))
        RaiseVbError(vbErrFileNotFound, "File not found: KorvantaService5");
    ShifterEntry = ShifterLibrary.Fn<PitchShiftService>("Service01");
    if (!ShifterEntry) RaiseVbError(453, "Can't find DLL entry point Service01 in KorvantaService5");
    return ShifterEntry;
}

void PitchShiftBuffer(BlockCarrBuffClass& InBuf, int32_t Bits, float Factor, int32_t Rate,
                      BlockCarrBuffClass& OutBuf, float Share) {
    const ProgressAccess bar = Progress();
    const float base = bar.CurrentProgress();
    InputApartFromResult apart(InBuf, OutBuf);
    if (apart.CopyWhenShorterThan(3)) return;
    BlockCarrBuffClass& input = apart.Input;
    const int32_t n = input.WaveINos;
    OutBuf.ReDimSize(n);
    const bool eightBit = Bits == 8;

    ShiftBlock b{}, lead{};
    input.QuickBuffGet(1, b.data() + 2, std::min(n, PitchShiftBlock - 1));
    BuildLeadIn(b, eightBit, lead);
    PitchShiftService shift = PitchShifterService();
    if (shift(Factor, Rate, PitchShiftFrame, lead.data() + 1) == 0) return;

    for (int64_t p = 1; p <= n; p += PitchShiftBlock) {
        const int32_t m = static_cast<int32_t>(std::min<int64_t>(n - p + 1, PitchShiftBlock));
        if (m < PitchShiftBlock) b.fill(0);
        input.QuickBuffGet(static_cast<int32_t>(p), b.data() + 1, m);
        if (eightBit)
            for (int32_t j = 1; j <= m; ++j)
                b[static_cast<size_t>(j)] = static_cast<int16_t>(std::clamp(b[static_cast<size_t>(j)] * 256, -32768, 32767));
        if (shift(Factor, Rate, PitchShiftFrame, b.data() + 1) == 0) return;
        if (eightBit) {
            for (int32_t j = 1; j <= m; ++j) {
                const double v = RoundEvenFast(b[static_cast<size_t>(j)] / 256.0);
                b[static_cast<size_t>(j)] = static_cast<int16_t>(v > 127 ? 127 : v);
            }
        }
        OutBuf.WriteRange(static_cast<int32_t>(p), m, b.data() + 1);
        bar.SetCurrentProgress(static_cast<float>(base + static_cast<double>(Share) * static_cast<double>(p) / n));
    }
}

} // namespace zv
