// The RAW reader with the format the user chooses: the first two bytes are the
// choice (rate, bits, channels, read offset), the rest is the file.
#include "formats/OpenSaveClass.h"
#include "fuzz/FuzzSupport.h"

using namespace zv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    zvfuzz::BeginInput();
    RawFormatChoice choice;
    static const int32_t rates[4] = {11025, 22050, 44100, 8000};
    choice.Rate = rates[data[0] & 3];
    choice.Bits = data[0] & 4 ? 8 : 16;
    choice.Channels = data[0] & 8 ? 1 : 2;
    choice.StartPos = 1 + (data[1] & 3);
    bool cancel = data[1] & 4;
    SetRawFormatAsk([&](RawFormatChoice& c) {
        c = choice;
        return !cancel;
    });
    {
        FileMemoClass doc;
        if (OpenSaveClass().FileLoadRaw(doc, zvfuzz::InputFile(data + 2, size - 2, "in.raw"))) zvfuzz::ReadBack(doc);
    }
    SetRawFormatAsk({});
    zvfuzz::EndInput();
    return 0;
}
