#pragma once
// A file's bookmarks and its two transcript texts. Assigning one set to another
// copies all of it.
#include <cstdint>
#include <string>
#include <vector>

namespace zv {

// What a bookmark marks, numbered as the bookmark file stores it.
enum class PointKind : int32_t {
    Flag = 1,    // one point: StartPos equals EndPos
    Range = 2,   // StartPos to EndPos
};

struct BookmarkInfo {
    std::string Name;
    std::string Remark;
    zv::PointKind PointKind = zv::PointKind::Flag;
    int32_t StartPos = 0;    // samples from 1
    int32_t EndPos = 0;
    int32_t PosMode = 0;     // 1 floating (moved with the audio); else fixed
    int32_t Height = 100;    // marker height in percent, 10..100
    int32_t Color = 0;       // Windows colour value
};

struct BookmarkSet {
    std::vector<BookmarkInfo> Items = std::vector<BookmarkInfo>(1);  // element 0 is no bookmark
    int32_t Count = 0;
    int32_t CurrentItem = 0;   // 0 = none
    bool Changed = false;
    std::string QtTranscript;
    std::string DumpTranscript;
};

} // namespace zv
