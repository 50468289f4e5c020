#include "dsp/DspCommon.h"

namespace zv {

namespace {
// What the routines see when no bar is installed (the server, benchmarks).
float HeadlessValue = 0.0f;
bool HeadlessVisible = false;
} // namespace

float ProgressAccess::CurrentProgress() const {
    IProgressBar* b = CoreProgressBar();
    return b ? b->CurrentProgress() : HeadlessValue;
}

void ProgressAccess::SetCurrentProgress(float v) const {
    if (IProgressBar* b = CoreProgressBar()) b->CurrentProgress(v);
    else HeadlessValue = v;
}

bool ProgressAccess::MakeVisible() const {
    IProgressBar* b = CoreProgressBar();
    return b ? b->MakeVisible() : HeadlessVisible;
}

void ProgressAccess::SetMakeVisible(bool v) const {
    if (IProgressBar* b = CoreProgressBar()) b->MakeVisible(v);
    else HeadlessVisible = v;
}

ProgressAccess Progress() { return {}; }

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
