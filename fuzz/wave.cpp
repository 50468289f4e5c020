// The WAVE reader: PCM read in place, and compressed files through the decoder
// library into an intermediate; the samples are then read through the store.
#include "formats/OpenSaveAcmClass.h"
#include "formats/OpenSaveClass.h"
#include "fuzz/FuzzSupport.h"

using namespace zv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zvfuzz::BeginInput();
    static bool installed = (InstallAcmModule(), true);
    (void)installed;
    {
        FileMemoClass doc;
        if (OpenSaveClass().FileLoadWave(doc, zvfuzz::InputFile(data, size, "in.wav"))) zvfuzz::ReadBack(doc);
    }
    zvfuzz::EndInput();
    return 0;
}
