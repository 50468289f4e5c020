/*
 * Checks that bookmark sets written to an INI file come back when read, and how reading behaves on
 * bad input. ExportBookmarksIni writes a "Bookmarks" section holding "Total Nos" and "MarkN-"
 * keys, and ImportBookmarksIni reads that section into a BookmarkSet. When the set already holds
 * bookmarks, import asks a callback whether to add, replace or cancel. The tests read items from
 * index 1 up to Count. Results are checked through the INI reader, the fixture's Script record of
 * shown messages, and the set's fields.
 */
#include "app/BookmarkIni.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "tests/support/TestSupport.h"

using namespace zv;

namespace {

// Fixture builds sets and marks in memory, so each test sets only the fields it checks.
class BookmarkIni : public zvtest::AppFixture {
protected:
    // Appends after whatever a default BookmarkSet already holds and sets Count to the number
    // appended; since callers read Items[1]..Items[Count], an entry must already sit before the
    // appended ones.
    static BookmarkSet SetOf(std::vector<BookmarkInfo> items) {
        BookmarkSet s;
        s.Items.insert(s.Items.end(), items.begin(), items.end());
        s.Count = static_cast<int32_t>(items.size());
        return s;
    }
    // Equal ends make a Flag and different ends a Range, so Mark("x", 5, 5) is a Flag and
    // Mark("F1", 10, 20) a Range.
    static BookmarkInfo Mark(const std::string& name, int32_t a, int32_t b, const std::string& remark = "") {
        BookmarkInfo m;
        m.Name = name;
        m.Remark = remark;
        m.StartPos = a;
        m.EndPos = b;
        m.PointKind = a == b ? PointKind::Flag : PointKind::Range;
        return m;
    }
};

TEST_F(BookmarkIni, ExportWritesTheKeysAndImportReadsThemBack) {
    std::string file = Home + "/t.ini";
    std::string longName(60, 'N');
    // Covers a 60-character name, a remark of only spaces, a non-ASCII name and a 70-character
    // remark, so lengths and UTF-8 text must survive the trip.
    BookmarkSet src = SetOf({Mark("F1", 10, 20, "forward"), Mark(longName, 5, 5, "   "), Mark("R1 ü", 30, 40, std::string(70, 'r'))});
    ASSERT_TRUE(ExportBookmarksIni(file, src));
    EXPECT_EQ(IniRead(file, "Bookmarks", "Total Nos", ""), "3");
    // Samples are stored as start, a tilde, then end, so 10 and 20 give "10~20".
    EXPECT_EQ(IniRead(file, "Bookmarks", "Mark1-Samples", ""), "10~20");
    // The "none" fallback comes back only when the key is absent.
    EXPECT_EQ(IniRead(file, "Bookmarks", "Mark2-Text", "none"), "none");   // blank remark not written
    BookmarkSet dst;
    // The set is empty, so no question is needed and a null callback is passed.
    ImportBookmarksIni(file, dst, 100, nullptr);
    ASSERT_EQ(dst.Count, 3);
    EXPECT_EQ(dst.Items[2].Name, longName);
    EXPECT_EQ(dst.Items[2].Remark, "");
    EXPECT_EQ(dst.Items[2].PointKind, PointKind::Flag);
    EXPECT_EQ(dst.Items[3].Name, "R1 ü");
    EXPECT_EQ(dst.Items[3].Remark, std::string(70, 'r'));
    EXPECT_EQ(dst.Items[3].PointKind, PointKind::Range);
    // No message was shown for a well-formed file.
    EXPECT_TRUE(Script.Shown.empty());
}

// A file whose list is empty is reported as a failure.
TEST_F(BookmarkIni, AnEmptyListCannotBeLoaded) {
    std::string file = Home + "/e.ini";
    ASSERT_TRUE(ExportBookmarksIni(file, BookmarkSet{}));
    BookmarkSet dst;
    ImportBookmarksIni(file, dst, 100, nullptr);
    EXPECT_EQ(Script.Messages(), std::vector<std::string>{"Loading Bookmark failed"});
    Script.Clear();
    // A file that does not exist is passed over without any message, unlike an empty list.
    ImportBookmarksIni(Home + "/missing.ini", dst, 100, nullptr);
    EXPECT_TRUE(Script.Shown.empty());
}

// The bytes this process has read so far (-1 when the system does not say).
int64_t BytesReadSoFar() {
    // On Linux, rchar in /proc/self/io counts every byte the process has taken through read calls.
    std::string io = zvtest::ReadBytes("/proc/self/io");
    size_t at = io.find("rchar: ");
    // Adding 7 skips the seven characters of "rchar: "; stoll stops at the line end.
    return at == std::string::npos ? -1 : std::stoll(io.substr(at + 7));
}

// A count larger than the records present sizes nothing; the records that are
// there load, and the file is read once, however many there are.
TEST_F(BookmarkIni, TheFileIsReadOnceAndTheCountBoundedByItsRecords) {
    // A count of two billion with no records behind it must not size anything: the load fails and
    // Count stays 0.
    std::string huge = zvtest::WriteBytes(Home + "/big.ini", "[Bookmarks]\r\nTotal Nos=2000000000\r\n");
    BookmarkSet dst;
    ImportBookmarksIni(huge, dst, 100, nullptr);
    EXPECT_EQ(Script.Messages(), std::vector<std::string>{"Loading Bookmark failed"});
    EXPECT_EQ(dst.Count, 0);

    Script.Clear();
    // Mark7 and MARK9 load, in number order, because key names match in any case; Mark07 with its
    // leading zero and Mark2000000001 past the count are ignored.
    zvtest::WriteBytes(huge, "[Bookmarks]\r\nTotal Nos=2000000000\r\nMark7-Name=Seven\r\nMARK9-samples=3~4\r\n"
                             "Mark07-Name=not a record\r\nMark2000000001-Name=past the count\r\n");
    ImportBookmarksIni(huge, dst, 100, nullptr);
    EXPECT_TRUE(Script.Shown.empty());
    // With no Name key, record 9 is named "No Name9" and still takes its samples 3~4.
    ASSERT_EQ(dst.Count, 2);
    EXPECT_EQ(dst.Items[1].Name, "Seven");
    EXPECT_EQ(dst.Items[2].Name, "No Name9");
    EXPECT_EQ(dst.Items[2].EndPos, 4);

    // 300 records of three keys each give 900 keys, so reading the file once per key would cost
    // hundreds of times its length.
    std::string text = "[Bookmarks]\r\nTotal Nos=300\r\n";
    for (int i = 1; i <= 300; ++i) {
        std::string k = "Mark" + std::to_string(i);
        text += k + "-Name=B" + std::to_string(i) + "\r\n" + k + "-Text=remark\r\n" + k + "-Samples=" +
                std::to_string(i) + "~" + std::to_string(i + 1) + "\r\n";
    }
    std::string many = zvtest::WriteBytes(Home + "/many.ini", text);
    int64_t before = BytesReadSoFar();
    // Where /proc/self/io is missing, the read count is unknown and the check is skipped.
    if (before < 0) GTEST_SKIP() << "no read accounting here";
    BookmarkSet back;
    ImportBookmarksIni(many, back, 1000, nullptr);
    int64_t read = BytesReadSoFar() - before;
    EXPECT_EQ(back.Count, 300);
    // Twice the file length leaves slack for buffering while still failing any per-key rereading.
    EXPECT_LE(read, 2 * FileLength(many)) << "read once, not once per key";
}

TEST_F(BookmarkIni, AddingToPresentBookmarksAsksAndCountsInvalidOnes) {
    // Mark1 is valid, Mark2 gives a start with no end, and Mark3's end of 500 passes the limit of
    // 200, which makes the two invalid ones the message counts.
    std::string file = zvtest::WriteBytes(Home + "/a.ini",
        "[Bookmarks]\r\nTotal Nos=3\r\nMark1-Name=A\r\nMark1-Samples=1~2\r\nMark2-Samples=120\r\n"
        "Mark3-Name=C\r\nMark3-Samples=50~500\r\n");
    // Two existing bookmarks force the callback to be asked.
    BookmarkSet dst = SetOf({Mark("x", 1, 1), Mark("y", 2, 2)});
    dst.CurrentItem = 2;
    dst.Changed = true;
    std::string asked;
    // Answer 1 appends: 2 existing plus 3 loaded gives 5, and CurrentItem and Changed are left as
    // they were.
    ImportBookmarksIni(file, dst, 200, [&](const std::string& m) {
        asked = m;
        return 1;
    });
    // The text, double space included, is compared exactly, so any wording change must change this
    // too.
    EXPECT_EQ(asked, "Currently 2 bookmarks exists. 3 new  bookmarks being loaded\r\n"
                     "out of which 2 are out of limit or invalid.\r\n");
    ASSERT_EQ(dst.Count, 5);
    // Items[4] is the second loaded record, placed after the two existing ones: start 120, end 0,
    // so it is a Range.
    EXPECT_EQ(dst.Items[4].Name, "No Name2");
    EXPECT_EQ(dst.Items[4].StartPos, 120);
    EXPECT_EQ(dst.Items[4].EndPos, 0);
    EXPECT_EQ(dst.Items[4].PointKind, PointKind::Range);
    EXPECT_EQ(dst.CurrentItem, 2);
    EXPECT_TRUE(dst.Changed);
    // Answer 2 replaces the list: Count becomes the 3 loaded, CurrentItem resets to 0 and Changed
    // is set.
    ImportBookmarksIni(file, dst, 200, [](const std::string&) { return 2; });
    EXPECT_EQ(dst.Count, 3);
    EXPECT_EQ(dst.CurrentItem, 0);
    EXPECT_TRUE(dst.Changed) << "a replaced list is a change too";
    // Answer 0 leaves Count at the 3 of the replaced list.
    ImportBookmarksIni(file, dst, 200, [](const std::string&) { return 0; });
    EXPECT_EQ(dst.Count, 3);
}

TEST_F(BookmarkIni, SortKeepsEqualStartsInOrder) {
    // a1 and a2 share start 10; a stable sort keeps a1 first.
    BookmarkSet s = SetOf({Mark("c", 30, 30), Mark("a1", 10, 10), Mark("b", 20, 20), Mark("a2", 10, 12)});
    s.CurrentItem = 3;
    SortBookmarksByStart(s);
    // Sorting several items resets CurrentItem to 0, while a single item keeps its current one.
    EXPECT_EQ(s.CurrentItem, 0);
    std::vector<std::string> names;
    for (int i = 1; i <= s.Count; ++i) names.push_back(s.Items[i].Name);
    EXPECT_EQ(names, (std::vector<std::string>{"a1", "a2", "b", "c"}));
    BookmarkSet one = SetOf({Mark("only", 5, 5)});
    one.CurrentItem = 1;
    SortBookmarksByStart(one);
    EXPECT_EQ(one.CurrentItem, 1);
}

TEST_F(BookmarkIni, StringBlocksKeepNonAsciiTextAndOldBytes) {
    std::vector<int32_t> sb;
    // "Größe" takes 7 UTF-8 bytes because ö and ß take two bytes each.
    StringToBytes("Größe", sb);   // 7 UTF-8 bytes
    EXPECT_EQ(sb[0], 4);
    EXPECT_EQ(sb[1], 7);
    std::string back;
    BytesToString(sb, back);
    EXPECT_EQ(back, "Größe");
    // Bytes of the older platform (Windows-1252) read as their characters.
    std::vector<int32_t> old = {2, 3, 0x00e4e4e4 & 0x00ffffff};
    BytesToString(old, back);
    EXPECT_EQ(back, "äää");
    // A count larger than the block gives what the block holds.
    BytesToString({2, 100, 0x64636261}, back);
    EXPECT_EQ(back, "abcd");
    std::string t;
    size_t next = 0;
    // ReadStringBlock rejects this block, where BytesToString would give what the block holds.
    EXPECT_FALSE(ReadStringBlock({3, 100, 0, 0}, 0, t, next));
    // An empty string occupies only its two leading ints, so the next block starts at index 2.
    EXPECT_TRUE(ReadStringBlock({1, 0, 99}, 0, t, next));
    EXPECT_EQ(next, 2u);
}

} // namespace
