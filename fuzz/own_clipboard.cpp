// The own clipboard as another instance leaves it: the clipboard text (the
// bytes before the first zero byte) and an info file (the rest). A text that
// parses states the clip's length; a list that passes every check is turned
// into blocks, reading the files it names, and read back.
#include "edit/core/OwnClipboard.h"
#include "fuzz/FuzzSupport.h"
#include "platform/VbError.h"
#include "storage/WoroFileBlockMod.h"
#include <algorithm>
#include <cstring>

using namespace zv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zvfuzz::BeginInput();
    const auto* zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t textLen = zero ? static_cast<size_t>(zero - data) : size;
    OwnClipFields f;
    const bool parsed = OwnClipTextParse(std::string(reinterpret_cast<const char*>(data), textLen), f);
    if (zero) {
        std::vector<int32_t> list, blocks;
        const size_t rest = size - textLen - 1;
        if (ReadClipInfoFile(zvfuzz::InputFile(zero + 1, rest, "InfoLeft.dat"), list) &&
            ClipBlockListFits(list, parsed ? f.Length : 0)) {
            try {
                BlocksFromFileList(list, blocks, true);
                for (size_t i = 1; i < blocks.size(); ++i) {
                    std::vector<int16_t> s;
                    BlockReadRange(blocks[i], Blocks[blocks[i]].WavePos,
                                   Blocks[blocks[i]].WavePos + std::min(Blocks[blocks[i]].Length, 4096) - 1, s);
                }
            } catch (const VbError&) {
                // A file that changed under the check: the failure path the paste shows.
            }
            for (size_t i = 1; i < blocks.size(); ++i) BlockFree(blocks[i]);
        }
    }
    zvfuzz::EndInput();
    return 0;
}
