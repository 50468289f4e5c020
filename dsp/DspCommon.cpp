/*
 * Full scale per bit depth, and copying an input's blocks into a fresh result when a routine hands
 * audio back unchanged.
 */
#include "dsp/DspCommon.h"

namespace zv {

int32_t FullScaleForBits(int32_t bits) { return bits == 8 ? 127 : 32767; }

void InputApartFromResult::CopyInput() {
    std::vector<int32_t> copy;
    Input.BuffBlocksGetCopy(copy);
    Result.BuffBlocksPutFresh(copy);
}

bool InputApartFromResult::CopyWhenShorterThan(int64_t length) {
    if (Input.WaveINos >= length) return false;
    CopyInput();
    return true;
}

} // namespace zv
