// The bookmark INI list import; the first byte picks the add/replace answer.
#include "app/BookmarkIni.h"
#include "fuzz/FuzzSupport.h"

using namespace zv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    zvfuzz::BeginInput();
    BookmarkSet set;
    if (data[0] & 4) {
        set.Items.push_back(BookmarkInfo{});
        set.Count = 1;
    }
    int32_t answer = data[0] % 3;
    ImportBookmarksIni(zvfuzz::InputFile(data + 1, size - 1, "in.ini"), set, 100000,
                       [&](const std::string&) { return answer; });
    SortBookmarksByStart(set);
    zvfuzz::EndInput();
    return 0;
}
