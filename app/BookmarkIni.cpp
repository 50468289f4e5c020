#include "app/BookmarkIni.h"
#include "app/FileHelpers.h"
#include "platform/CommandTrap.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <set>

namespace zv {

namespace {
const char* const Section = "Bookmarks";

std::string Key(int32_t i, const char* what) { return "Mark" + std::to_string(i) + "-" + what; }

// The record number of a lower-cased key "mark<i>-name|text|samples" written
// as Key writes it, else 0.
int32_t MarkIndex(const std::string& key) {
    if (key.compare(0, 4, "mark") != 0) return 0;
    size_t p = 4, dash = key.find('-', p);
    if (dash == std::string::npos || dash == p || dash - p > 10 || key[p] == '0') return 0;
    int64_t i = 0;
    for (; p < dash; ++p) {
        if (key[p] < '0' || key[p] > '9') return 0;
        i = i * 10 + (key[p] - '0');
    }
    std::string what = key.substr(dash + 1);
    if (i > INT32_MAX || (what != "name" && what != "text" && what != "samples")) return 0;
    return static_cast<int32_t>(i);
}

// Decodes L bytes packed from element 'first' of a string block.
std::string UnpackBytes(const int32_t* first, size_t L) {
    std::string bytes(L, '\0');
    std::memcpy(bytes.data(), first, L);   // little-endian: first byte lowest
    return DecodeStoredText(bytes);
}

// A value on one line: a line break in a name or a remark would start keys of
// its own when the list is read, so it is written as a blank.
std::string OneLine(std::string value) {
    std::replace_if(value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return value;
}
} // namespace

std::string BookmarksIniText(const BookmarkSet& Set) {
    std::string text = std::string("[") + Section + "]\r\n";
    auto line = [&](const std::string& key, const std::string& value) { text += key + "=" + OneLine(value) + "\r\n"; };
    line("Total Nos", NumText(Set.Count));
    for (int32_t i = 1; i <= Set.Count && i < static_cast<int32_t>(Set.Items.size()); ++i) {
        const BookmarkInfo& b = Set.Items[i];
        line(Key(i, "Name"), b.Name);
        if (!Trim(b.Remark).empty()) line(Key(i, "Text"), b.Remark);
        line(Key(i, "Samples"), NumText(b.StartPos) + "~" + NumText(b.EndPos));
    }
    return text;
}

bool ExportBookmarksIni(const std::string& FileName, const BookmarkSet& Set) {
    return TrapCommand("Save Bookmark Error", [&] {
        if (!DeleteFileIfExists(FileName))
            RaiseVbError(vbErrPermissionDenied, VbErrorText(vbErrPermissionDenied) + ": " + FileName);
        // The whole list in one write: the file a key-by-key writer would leave.
        int err = 0;
        if (!WriteFileAtomic(FileName, BookmarksIniText(Set), &err))
            RaiseVbError(vbErrPathFileAccess, VbErrorText(vbErrPathFileAccess) + ": " + FileName);
    });
}

void ImportBookmarksIni(const std::string& FileName, BookmarkSet& Set, int32_t WaveLength,
                        const BookmarkAddChoiceFn& AskAddOrReplace) {
    TrapCommand("Load Bookmark Error", [&] {
        if (!FileExists(FileName)) return;
        // The file is read once; every key comes from that reading.
        std::map<std::string, std::string> keys;
        IniReadSection(FileName, Section, keys);
        auto value = [&](const std::string& key, const std::string& def) {
            auto it = keys.find(LCase(key));
            return it == keys.end() ? def : it->second;
        };
        int32_t n = SettingNumber(value("Total Nos", "-1"), INT32_MIN, INT32_MAX, -1);
        // Only the records the file really holds are read: a larger count
        // describes nothing more, and must not size anything.
        std::set<int32_t> present;
        if (n >= 1)
            for (const auto& kv : keys)
                if (int32_t i = MarkIndex(kv.first); i >= 1 && i <= n) present.insert(i);
        if (present.empty()) {
            MsgBox("Loading Bookmark failed", vbOKOnly);
            return;
        }
        n = static_cast<int32_t>(present.size());
        std::vector<BookmarkInfo> items(1);
        items.reserve(present.size() + 1);
        int32_t invalid = 0;
        for (int32_t i : present) {
            BookmarkInfo& b = items.emplace_back();
            b.Name = value(Key(i, "Name"), "No Name" + std::to_string(i));
            b.Remark = value(Key(i, "Text"), "");
            std::string samples = value(Key(i, "Samples"), "0~0");
            size_t t = samples.find('~');
            auto position = [](const std::string& text) { return SettingNumber(text, INT32_MIN, INT32_MAX, 0); };
            b.StartPos = position(samples.substr(0, t));
            b.EndPos = t == std::string::npos ? 0 : position(samples.substr(t + 1, samples.find('~', t + 1) - t - 1));
            bool valid = b.EndPos <= WaveLength && b.StartPos > 0 && b.StartPos <= b.EndPos;
            if (!valid) ++invalid;
            b.PointKind = b.StartPos == b.EndPos ? PointKind::Flag : PointKind::Range;
        }
        std::string note = invalid > 0 ? "out of which " + NumText(invalid) + " are out of limit or invalid.\r\n" : ".";
        int32_t choice = 1;
        if (Set.Count != 0) {
            std::string msg = "Currently " + NumText(Set.Count) + " bookmarks exists. " + NumText(n) +
                              " new  bookmarks being loaded\r\n" + note;
            choice = AskAddOrReplace ? AskAddOrReplace(msg) : 0;
        }
        if (choice == 1) {
            Set.Items.resize(static_cast<size_t>(Set.Count) + 1);
            Set.Items.insert(Set.Items.end(), items.begin() + 1, items.end());
            Set.Count += n;
        } else if (choice == 2) {
            Set.Items = std::move(items);
            Set.Count = n;
            Set.CurrentItem = 0;
        }
        // Imported bookmarks are offered for saving when the file closes.
        if (choice == 1 || choice == 2) Set.Changed = true;
    });
}

void SortBookmarksByStart(BookmarkSet& Set) {
    if (Set.Count <= 1) return;
    Set.CurrentItem = 0;
    int32_t last = std::min<int32_t>(Set.Count, static_cast<int32_t>(Set.Items.size()) - 1);
    if (last <= 1) return;
    // Stable: bookmarks that start together keep their order.
    std::stable_sort(Set.Items.begin() + 1, Set.Items.begin() + 1 + last,
                     [](const BookmarkInfo& a, const BookmarkInfo& b) { return a.StartPos < b.StartPos; });
}

void StringToBytes(const std::string& Text, std::vector<int32_t>& Result) {
    // Stored text is UTF-8, one byte per stored byte.
    size_t L = Text.size();
    if (L < 1) {
        Result = {1, 0};
        return;
    }
    if (L > static_cast<size_t>(INT32_MAX) - 16) RaiseVbError(vbErrOverflow);
    int32_t n = CLng(static_cast<double>(L) / 4.0 + 2.0);
    Result.assign(static_cast<size_t>(n) + 1, 0);
    Result[0] = n;
    Result[1] = static_cast<int32_t>(L);
    std::memcpy(Result.data() + 2, Text.data(), L);
}

void BytesToString(const std::vector<int32_t>& Block, std::string& Result) {
    Result.clear();
    if (Block.size() < 2 || Block[1] <= 0) return;
    size_t L = std::min(static_cast<size_t>(Block[1]), (Block.size() - 2) * 4);
    Result = UnpackBytes(Block.data() + 2, L);
}

bool StringBlockBytes(const std::vector<int32_t>& Arr, size_t Pos, std::string_view& Bytes, size_t& Next) {
    if (Pos + 1 >= Arr.size()) return false;
    int64_t n = Arr[Pos], L = Arr[Pos + 1];
    if (n < 1 || L < 0 || L > 4 * (n - 1) || static_cast<uint64_t>(n) > Arr.size() - 1 - Pos) return false;
    // Little-endian: the first byte is the lowest of its element.
    Bytes = L > 0 ? std::string_view(reinterpret_cast<const char*>(Arr.data() + Pos + 2), static_cast<size_t>(L))
                  : std::string_view();
    Next = Pos + static_cast<size_t>(n) + 1;
    return true;
}

bool ReadStringBlock(const std::vector<int32_t>& Arr, size_t Pos, std::string& Text, size_t& Next) {
    std::string_view bytes;
    if (!StringBlockBytes(Arr, Pos, bytes, Next)) return false;
    Text = DecodeStoredText(std::string(bytes));
    return true;
}

} // namespace zv
