// ID3 version 1 tags at the end of a file, and the texts the tag window reads.
#include "formats/ID3Module.h"
#include "fuzz/FuzzSupport.h"

using namespace zv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zvfuzz::BeginInput();
    ID3V1Tag tag;
    if (ReadID3V1Tag(zvfuzz::InputFile(data, size, "in.mp3"), tag)) {
        std::string back = ID3V1TagToBytes(tag);
        ID3V1Tag again;
        if (!ID3V1TagFromBytes(back, again)) __builtin_trap();
        ID3ShownText(tag.Title);
        ID3GenreListIndex(tag.Genre);
    }
    std::string text(reinterpret_cast<const char*>(data), std::min<size_t>(size, 64));
    ID3TrackFromText(text);
    ID3FixedText(text, 30);
    zvfuzz::EndInput();
    return 0;
}
