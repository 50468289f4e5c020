// Block-list files (the own clipboard's InfoLeft.dat form): read, checked and
// turned into blocks, with LoadNow reading the files they name (the first byte
// chooses it). Seeds name files every system has (/etc/passwd, /usr/bin/env).
#include "app/BookmarkIni.h"
#include "fuzz/FuzzSupport.h"
#include "platform/VbError.h"
#include "storage/WoroFileBlockMod.h"

using namespace zv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    zvfuzz::BeginInput();
    std::vector<int32_t> list, blocks;
    if (ReadLongArrayFile(zvfuzz::InputFile(data + 1, size - 1, "InfoLeft.dat"), list)) {
        try {
            BlocksFromFileList(list, blocks, data[0] & 1);
            for (size_t i = 1; i < blocks.size(); ++i) {
                std::vector<int16_t> s;
                BlockReadRange(blocks[i], 1, std::min(Blocks[blocks[i]].Length, 4096), s);
            }
        } catch (const VbError&) {
            // A refused list: the failure path the caller shows.
        }
        for (size_t i = 1; i < blocks.size(); ++i) BlockFree(blocks[i]);
    }
    zvfuzz::EndInput();
    return 0;
}
