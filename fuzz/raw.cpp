// The RAW reader with the format the user chooses: the first two bytes are the
// choice (rate, bits, channels, read offset), the rest is the file.
#include "formats/OpenSaveClass.h"
#include "fuzz/FuzzSupport.h"

using namespace zv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    zvfuzz::BeginInput();
    static const int32_t rates[4] = {11025, 22050, 44100, 8000};
    RawFormatChoice& choice = zvfuzz::Ui().Raw;
    choice.Rate = rates[data[0] & 3];
    choice.Bits = data[0] & 4 ? 8 : 16;
    choice.Channels = data[0] & 8 ? 1 : 2;
    choice.StartPos = 1 + (data[1] & 3);
    zvfuzz::Ui().RawOk = !(data[1] & 4);
    {
        FileMemoClass doc;
        if (OpenSaveClass().FileLoadRaw(doc, zvfuzz::InputFile(data + 2, size - 2, "in.raw"))) zvfuzz::ReadBack(doc);
    }
    zvfuzz::EndInput();
    return 0;
}
