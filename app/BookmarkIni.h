#pragma once
// The bookmark INI list (a readable second form of a file's bookmarks, used by
// the transcript windows), sorting bookmarks by position, and the string block
// that the block list's Long-array form and the bookmark file use for texts.
#include "app/BookmarkSet.h"
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

// Writes Set's bookmarks to FileName (replacing the file). False after a fault,
// which is shown titled "Save Bookmark Error".
bool ExportBookmarksIni(const std::string& FileName, const BookmarkSet& Set);
// The lines ExportBookmarksIni writes: "[Bookmarks]", "Total Nos=n", then per
// bookmark its Name, its Text (only when not blank) and its Samples, each
// followed by CR LF.
std::string BookmarksIniText(const BookmarkSet& Set);

// Asks whether to add to (1) or replace (2) the present bookmarks, or to cancel
// (0); given the message label text. The program shows BokMrkChosFrm.
using BookmarkAddChoiceFn = std::function<int32_t(const std::string& message)>;

// Reads the list from FileName into Set. WaveLength is the file's samples per
// channel, against which bookmarks are checked. Nothing happens when the file
// does not exist.
void ImportBookmarksIni(const std::string& FileName, BookmarkSet& Set, int32_t WaveLength,
                        const BookmarkAddChoiceFn& AskAddOrReplace);

void SortBookmarksByStart(BookmarkSet& Set);

// Text stored in a string block: element 0 n, element 1 the byte count L, then
// the bytes four to an element (first byte lowest), zero-filled;
// n = L / 4 + 2 rounded with halves to even. An empty text is 1, 0.
void StringToBytes(const std::string& Text, std::vector<int32_t>& Result);
// Reads the text of a string block (element 1 and the bytes; n is not looked at).
// A block whose count claims more bytes than it holds gives the bytes it holds.
void BytesToString(const std::vector<int32_t>& Block, std::string& Result);
// The string block starting at Arr[Pos] inside a larger array: false when its
// counts do not fit the array (nothing is read then). Next is the element after it.
bool ReadStringBlock(const std::vector<int32_t>& Arr, size_t Pos, std::string& Text, size_t& Next);
// The same block's bytes as they lie in the array, not decoded (nothing is copied).
bool StringBlockBytes(const std::vector<int32_t>& Arr, size_t Pos, std::string_view& Bytes, size_t& Next);

} // namespace zv
