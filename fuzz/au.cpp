// The AU/SND reader.
#include "formats/OpenSaveClass.h"
#include "fuzz/FuzzSupport.h"

using namespace zv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zvfuzz::BeginInput();
    {
        // Scoped so the document is destroyed before EndInput frees blocks, records and run-folder
        // files.
        FileMemoClass doc;
        if (OpenSaveClass().FileLoadAuSnd(doc, zvfuzz::InputFile(data, size, "in.au"))) zvfuzz::ReadBack(doc);
    }
    zvfuzz::EndInput();
    return 0;
}
