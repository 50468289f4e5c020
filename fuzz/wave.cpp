// The WAVE reader: PCM read in place, and compressed files decoded into an
// intermediate first, then the samples read through the store. The decoding
// is the decoder library's own work (DecodeWaveFile), run here in this thread
// rather than in a worker the reader polls, so inputs go through at the speed
// of the reader and the codecs.
#include "formats/CodecLstFrm.h"
#include "formats/OpenSaveClass.h"
#include "fuzz/FuzzSupport.h"
#include "platform/acm/AcmFileDecode.h"

using namespace zv;

namespace {
void InstallDecoder() {
    FormatDecoders.AcmDecodeFile = [](const std::string& src, const std::string& dest, float, std::string& error) {
        std::atomic<int32_t> percent{0};
        const std::atomic<bool> stop{false};
        const std::string why = DecodeWaveFile(src, dest, percent, stop);
        if (why.empty()) return 1;
        error = "Decoding failed.\n" + why;
        return 0;
    };
    FormatDecoders.GetCodedInfo = &CodecLstFrm::GetCodedInfo;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zvfuzz::BeginInput();
    static bool installed = (InstallDecoder(), true);
    (void)installed;
    {
        FileMemoClass doc;
        if (OpenSaveClass().FileLoadWave(doc, zvfuzz::InputFile(data, size, "in.wav"))) zvfuzz::ReadBack(doc);
    }
    zvfuzz::EndInput();
    return 0;
}
