// The AU/SND reader.
#include "formats/OpenSaveClass.h"
#include "fuzz/FuzzSupport.h"

using namespace zv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zvfuzz::BeginInput();
    {
        FileMemoClass doc;
        if (OpenSaveClass().FileLoadAuSnd(doc, zvfuzz::InputFile(data, size, "in.au"))) {
            std::vector<int16_t> l, r;
            int32_t n = std::min<int32_t>(doc.WavWaveINos, 1 << 16);
            if (n > 0) doc.QuickBuffGet(1, n, 0, l, r);
        }
    }
    zvfuzz::EndInput();
    return 0;
}
