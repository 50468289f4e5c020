// The bookmark file, both layouts: the first byte picks the name (".KvBok" for
// the written layout, ".bok" for the earlier one) and the add/replace answer.
#include "formats/OpenSaveBookClass.h"
#include "fuzz/FuzzSupport.h"
#include "storage/FileRecords.h"

using namespace zv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    zvfuzz::BeginInput();
    int32_t no = 0;
    CreateFileRecord(no, 8000, 16, 1, 10000);
    // Some bookmarks already there, so the add or replace question comes.
    if (data[0] & 2) {
        FileRecords[no].Bookmarks.Items.push_back(BookmarkInfo{});
        FileRecords[no].Bookmarks.Count = 1;
    }
    zvfuzz::Ui().BookmarkAnswer = (data[0] >> 2) % 3;
    std::string name = data[0] & 1 ? "in.bok" : "in.KvBok";
    OpenSaveBookClass().LoadTimeLine(zvfuzz::InputFile(data + 1, size - 1, name), no);
    zvfuzz::EndInput();
    return 0;
}
