#include "formats/OpenSaveBookClass.h"
#include "app/AppGlobals.h"
#include "app/DirectXMod.h"
#include "app/FileHelpers.h"
#include "app/UserInterface.h"
#include "platform/CommandTrap.h"
#include "platform/Dialogs.h"
#include "platform/Env.h"
#include "platform/FileReplacer.h"
#include "platform/LittleEndian.h"
#include "platform/Paths.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include "storage/FileRecords.h"
#include "platform/Text.h"
#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <climits>
#include <cstring>
#include <ctime>

namespace zv {

namespace {

bool EndsWithNoCase(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && EqualsNoCase(s.substr(s.size() - tail.size()), tail);
}

// Case-insensitive search in the first 'limit' bytes; npos when absent.
size_t FindNoCase(const std::string& bytes, const std::string& marker, size_t limit) {
    std::string head = LCase(bytes.substr(0, std::min(limit, bytes.size())));
    return head.find(LCase(marker));
}

// The search span of the header reader: max(1000, length - marker length).
size_t SearchLimit(const std::string& bytes, size_t markerLen) {
    int64_t n = static_cast<int64_t>(bytes.size()) - static_cast<int64_t>(markerLen);
    return static_cast<size_t>(std::max<int64_t>(1000, n));
}

std::vector<int32_t> ElementsAt(const std::string& bytes, size_t start, size_t count) {
    std::vector<int32_t> a(count);
    for (size_t i = 0; i < count; ++i) a[i] = static_cast<int32_t>(GetLe32(bytes.data() + start + 4 * i));
    return a;
}

// Element 0 gives the last index; the whole array must lie in the file.
std::vector<int32_t> ReadArrayAt(const std::string& bytes, size_t start) {
    if (start > bytes.size() || (bytes.size() - start) / 4 < 1) RaiseVbError(vbErrInputPastEnd);
    int32_t U = ElementsAt(bytes, start, 1)[0];
    size_t avail = (bytes.size() - start) / 4;
    if (U < 1 || static_cast<uint64_t>(U) + 1 > avail) RaiseVbError(vbErrInputPastEnd);
    return ElementsAt(bytes, start, static_cast<size_t>(U) + 1);
}

// A walk over the array that raises instead of reading past its end.
struct ArrayWalk {
    const std::vector<int32_t>& A;
    size_t Pos;
    int32_t Next() {
        if (Pos >= A.size()) RaiseVbError(vbErrSubscript);
        return A[Pos++];
    }
    std::string Text() {
        std::string t;
        size_t next = 0;
        if (!ReadStringBlock(A, Pos, t, next)) RaiseVbError(vbErrSubscript);
        Pos = next;
        return t;
    }
    // N records of at least 'minElements' each must fit in what is left.
    int32_t Count(size_t minElements) {
        int32_t n = Next();
        if (n < 0 || static_cast<uint64_t>(n) * minElements > A.size() - Pos) RaiseVbError(vbErrSubscript);
        return n;
    }
};

std::string TimeText() {
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d-%s-%04d/%02d:%02d:%02d", tm.tm_mday, months[tm.tm_mon], tm.tm_year + 1900,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

// What a bookmark file may hold in the fields that size or colour a marker.
// Height 0 is the height the hot keys and the imports give (drawn at 10 %).
bool HeightInRange(int32_t h) { return h == 0 || (h >= 10 && h <= 100); }
bool ColorInRange(int32_t c) { return c >= 0 && c <= 0xFFFFFF; }

// Counts of the values of a loaded set that were out of range.
struct OutOfRange {
    int32_t Heights = 0, Colors = 0, Positions = 0;
};

// Brings heights and colours into range (a colour takes the bookmarks' own
// colour, as the bookmark editor does) and counts the bookmarks that lie
// outside the file's Length samples or end before they start; those are kept.
OutOfRange CheckLoadedBookmarks(BookmarkSet& set, int32_t Length) {
    OutOfRange bad;
    for (int32_t i = 1; i <= set.Count; ++i) {
        BookmarkInfo& b = set.Items[i];
        if (!HeightInRange(b.Height)) {
            b.Height = std::clamp(b.Height, 10, 100);
            ++bad.Heights;
        }
        if (!ColorInRange(b.Color)) {
            b.Color = SchemeColors[2];
            ++bad.Colors;
        }
        if (!(b.EndPos <= Length && b.StartPos > 0 && b.StartPos <= b.EndPos)) ++bad.Positions;
        b.PointKind = b.StartPos == b.EndPos ? PointKind::Flag : PointKind::Range;
    }
    return bad;
}

// The message on corrected values; the positions are named only when no
// add-or-replace question names them.
void ShowCorrections(const std::string& File1, const OutOfRange& bad, bool positionsNamed) {
    std::string lines;
    if (bad.Heights > 0)
        lines += CRLF + NumText(bad.Heights) + " with a height outside 10 to 100 % (set to the nearest)";
    if (bad.Colors > 0) lines += CRLF + NumText(bad.Colors) + " with a colour value out of range (given the bookmark colour)";
    if (bad.Positions > 0 && !positionsNamed)
        lines += CRLF + NumText(bad.Positions) + " out of limit or invalid (kept as they are)";
    if (lines.empty()) return;
    MsgBox("Some bookmarks in " + File1 + " hold values out of range:" + lines, vbExclamation,
           "Loading Bookmark File");
}

void Append(std::vector<int32_t>& arr, const std::string& text) {
    std::vector<int32_t> block;
    StringToBytes(text, block);
    arr.insert(arr.end(), block.begin(), block.end());
}

} // namespace

std::string BookmarkCompanionName(const std::string& AudioPath, const std::string& Ext) {
    if (NamePart(AudioPath).empty()) return {};
    if (ExtensionPart(AudioPath).empty()) return AudioPath + "." + Ext;
    return ReplaceExtension(AudioPath, Ext);
}

std::string OpenSaveBookClass::BookmarkFileBytes(const BookmarkSet& Set, const std::string& Time) {
    std::vector<int32_t> arr{0, Set.Count};
    int32_t blocks = 0;
    for (int32_t i = 1; i <= Set.Count; ++i) {
        const BookmarkInfo& b = Set.Items[i];
        Append(arr, b.Name);
        Append(arr, b.Remark);
        arr.insert(arr.end(), {b.Color, b.Height, b.PosMode, b.StartPos, b.EndPos, static_cast<int32_t>(b.PointKind)});
        blocks += 2;
    }
    Append(arr, Set.DumpTranscript);
    Append(arr, Set.QtTranscript);
    blocks += 2;
    // One spare element per string block, kept at the end of the array.
    arr.insert(arr.end(), static_cast<size_t>(blocks), 0);
    if (arr.size() - 1 > static_cast<size_t>(INT32_MAX)) RaiseVbError(vbErrOverflow);
    arr[0] = static_cast<int32_t>(arr.size() - 1);

    std::string s = "KvBok" + CRLF + "File Description=ZV Pro Audio Bookmark file" + CRLF +
                    "Saved By=Zentavo Professional" + CRLF + "Version=" + VersionText + CRLF +
                    "Web Site=https://www.zentavo.example" + CRLF + "File Version=1" + CRLF + "Time=" + Time +
                    CRLF + "Data=";
    s.reserve(s.size() + arr.size() * 4 + 9);
    for (int32_t x : arr) AppendLe32(s, static_cast<uint32_t>(x));
    s += std::string(4, '\0') + "EOF" + CRLF;
    return s;
}

bool OpenSaveBookClass::SaveTimeLine(const std::string& FileName1, int32_t MnkNo) {
    FileRecord* rec = FileRecordAt(MnkNo);
    if (!rec || FileName1.empty()) return false;
    std::string older = EndsWithNoCase(FileName1, "KvBok") ? FileName1.substr(0, FileName1.size() - 5) + "bok" : "";
    const BookmarkSet& set = rec->Bookmarks;
    DumpTranscript = set.DumpTranscript;
    QtTranscript = set.QtTranscript;
    bool written = TrapCommand("Error Saving Bookmark File", [&] {
        if (set.Count <= 0) {
            // No bookmarks, no bookmark file: one that cannot go would bring
            // them back at the next open, so that is a failed save.
            for (const std::string& f : {FileName1, older})
                if (!DeleteFileIfExists(f)) RaiseFileError(EACCES, f);
            return;
        }
        // What is no file is named as it was chosen, not as its links lead.
        if (IsNotAFile(FileName1)) RaiseFileError(NotAFileError, FileName1);
        std::string bytes = BookmarkFileBytes(set, TimeText());
        // Written beside the target and renamed over it only when complete.
        if (int err = ReplaceFileWith(FileName1, bytes)) RaiseFileError(err, FollowLinks(FileName1));
    });
    if (!written) return false;
    if (!older.empty()) DeleteFileIfExists(older);
    return true;
}

std::string OpenSaveBookClass::ReadBookmarkHeaderValue(const std::string& bytes, const std::string& key,
                                                       const std::string& def) {
    std::string marker = CRLF + key + "=";
    size_t at = FindNoCase(bytes, marker, SearchLimit(bytes, marker.size()));
    if (at == std::string::npos) return def;
    size_t from = at + marker.size();
    size_t end = bytes.find(CRLF, from);
    if (end == std::string::npos) return def;
    return bytes.substr(from, end - from);
}

bool OpenSaveBookClass::ReadBookmarkData(const std::string& bytes, BookmarkSet& loaded) {
    const std::string marker = CRLF + "Data=";
    size_t at = FindNoCase(bytes, marker, SearchLimit(bytes, marker.size()));
    if (at == std::string::npos) {
        loaded = BookmarkSet{};
        MsgBox("Failed to find Data", vbOKOnly, "Error Loading Bookmark File");
        return false;
    }
    // Nothing read is kept unless the whole set was read.
    loaded = BookmarkSet{};
    return TrapOperation("Error Loading Bookmark File", [&] {
        std::vector<int32_t> arr = ReadArrayAt(bytes, at + marker.size());
        ArrayWalk w{arr, 1};
        BookmarkSet set;
        // A bookmark takes at least two string blocks and six numbers.
        set.Count = w.Count(10);
        set.Items.resize(static_cast<size_t>(set.Count) + 1);
        for (int32_t i = 1; i <= set.Count; ++i) {
            BookmarkInfo& b = set.Items[i];
            b.Name = w.Text();
            b.Remark = w.Text();
            b.Color = w.Next();
            b.Height = w.Next();
            b.PosMode = w.Next();
            b.StartPos = w.Next();
            b.EndPos = w.Next();
            b.PointKind = static_cast<PointKind>(w.Next());
        }
        std::string dump = w.Text();
        std::string qt = w.Text();
        loaded = std::move(set);
        DumpTranscript = std::move(dump);
        QtTranscript = std::move(qt);
        return true;
    });
}

bool OpenSaveBookClass::ReadLegacyBookmarks(const std::string& file, const std::string& bytes, BookmarkSet& loaded) {
    static const int32_t colors[6] = {255, 65280, 16711680, 8421376, 65535, 16711935};
    static const int32_t heights[6] = {30, 40, 50, 60, 70, 80};
    loaded = BookmarkSet{};
    if (!EndsWithNoCase(file, ".bok")) return false;
    // What was read up to a fault stays; the texts are not taken.
    return TrapOperation("Load Bookmark Error", [&] {
        std::vector<int32_t> arr = ReadArrayAt(bytes, 0);
        ArrayWalk w{arr, 1};
        w.Text();
        // Four numbers and two string blocks each.
        int32_t n = w.Count(8);
        for (int32_t i = 1; i <= n; ++i) {
            BookmarkInfo b;
            // The stored flag marks a floating bookmark, which this program calls PosMode 1.
            b.PosMode = w.Next() == 1 ? 1 : 0;
            b.StartPos = w.Next();
            b.EndPos = w.Next();
            b.PointKind = static_cast<PointKind>(w.Next());
            b.Name = w.Text();
            b.Remark = w.Text();
            b.Color = colors[CLng(5 * Random().Rnd())];
            b.Height = heights[CLng(5 * Random().Rnd())];
            loaded.Items.push_back(std::move(b));
            loaded.Count += 1;
        }
        std::string dump = w.Text();
        std::string qt = w.Text();
        DumpTranscript = std::move(dump);
        QtTranscript = std::move(qt);
        return true;
    });
}

void OpenSaveBookClass::LoadTimeLine(const std::string& File1, int32_t MnkNo) {
    FileRecord* rec = FileRecordAt(MnkNo);
    if (!rec) return;
    BookmarkSet loaded;
    bool textsRead = false;
    bool later = false;
    bool read = TrapCommand("Error Opening Bookmark File", [&] {
        std::string bytes;
        int err = 0;
        if (!ReadWholeFile(File1, bytes, &err)) RaiseFileError(err, File1);
        const std::string versionText = ReadBookmarkHeaderValue(bytes, "File Version", "-1");
        const float version = SettingSingle(versionText, -FLT_MAX, FLT_MAX, NAN);
        // A version no single holds is no version at all: refused like a later one.
        if (std::isnan(version)) {
            MsgBox("The File Version of this Bookmark File is out of range: " + versionText + CRLF + "(" + File1 + ")",
                   vbOKOnly, "Failed to Load Bookmark File");
            later = true;
            return;
        }
        if (version > 1) {
            MsgBox("This Bookmark File is a later version" + CRLF + "(" + File1 + ")" + CRLF +
                       "Get the latest version software to use this file",
                   vbOKOnly, "Failed to Load Bookmark File");
            later = true;
            return;
        }
        if (version == -1) {
            textsRead = ReadLegacyBookmarks(File1, bytes, loaded);
        } else if (version == 1) {
            textsRead = ReadBookmarkData(bytes, loaded);
        }
    });
    if (later) return;
    if (!read) {
        loaded = BookmarkSet{};
        textsRead = false;
    }
    // A file that could not be read leaves the record's texts as they were.
    if (textsRead) {
        rec->Bookmarks.DumpTranscript = DumpTranscript;
        rec->Bookmarks.QtTranscript = QtTranscript;
    }
    if (loaded.Count == 0) {
        MsgBox("Failed Loading Bookmark", vbOKOnly);
        return;
    }

    const OutOfRange bad = CheckLoadedBookmarks(loaded, rec->FileMemo ? rec->FileMemo->WavWaveINos : 0);
    const int32_t invalid = bad.Positions;
    std::string note = invalid == 0 ? ""
                                     : " out of which " + NumText(invalid) + " are out of limit or invalid.";
    BookmarkSet& set = rec->Bookmarks;
    ShowCorrections(File1, bad, set.Count != 0);
    int32_t choice = 1;
    if (set.Count != 0) {
        std::string msg = "Currently " + NumText(set.Count) + " bookmarks exists. " + NumText(loaded.Count) +
                          " new  bookmarks being loaded" + note;
        choice = Ui().AskBookmarkAddOrReplace(msg);
    }
    if (choice == 1) {
        set.Items.resize(static_cast<size_t>(set.Count) + 1);
        for (int32_t i = 1; i <= loaded.Count; ++i) set.Items.push_back(loaded.Items[i]);
        set.Count += loaded.Count;
    } else if (choice == 2) {
        // The list is replaced; the transcript texts just read stay.
        set.Items = loaded.Items;
        set.Count = loaded.Count;
        set.CurrentItem = 0;
    }
    // Loaded bookmarks are a change the file's close offers to save (opening
    // a file clears it again).
    if (choice == 1 || choice == 2) set.Changed = true;
}

} // namespace zv
