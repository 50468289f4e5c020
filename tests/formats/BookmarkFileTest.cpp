/*
 * Tests the bookmark companion files kept beside an audio file: how their names are derived, the
 * bytes OpenSaveBookClass writes, and how LoadTimeLine reads them back into a file record's
 * BookmarkSet. Before each test the fixture creates record 0. Set gives that record's bookmarks,
 * and Add appends one while raising Count; items are read from index 1. A written file is a text
 * header, then "Data=" followed by an array of 32-bit integers, which the tests locate and patch
 * in place. Damaged or out-of-range input is checked for the exact messages shown. Refused loads
 * must leave the record's bookmarks, transcripts and Changed flag as they were.
 */
#include "app/DirectXMod.h"
#include "app/FileHelpers.h"
#include "formats/OpenSaveBookClass.h"
#include "platform/Env.h"
#include "tests/formats/FormatsTestSupport.h"
#include <cstring>

using namespace zv;

namespace {

class BookmarkFile : public zvtest::FormatsFixture {
protected:
    void SetUp() override {
        FormatsFixture::SetUp();
        No = 0;
        // Record 0 is 8000 Hz, 16-bit mono, with 10000 as the last argument; the range tests use
        // an end of 10001 as one past the limit and 20000 as beyond it.
        CreateFileRecord(No, 8000, 16, 1, 10000);
    }
    BookmarkSet& Set() { return FileRecords[No].Bookmarks; }
    // Every bookmark built here has PosMode 1, height 80 and colour 255; equal start and end make
    // it a flag, otherwise a range.
    static BookmarkInfo Mark(const std::string& name, int32_t from, int32_t to, const std::string& remark = "") {
        BookmarkInfo b;
        b.Name = name;
        b.Remark = remark;
        b.StartPos = from;
        b.EndPos = to;
        b.PointKind = from == to ? PointKind::Flag : PointKind::Range;
        b.PosMode = 1;
        b.Height = 80;
        b.Color = 255;
        return b;
    }
    // Count is raised with each push so it matches the items; tests that fill a BookmarkSet
    // directly set Count themselves.
    void Add(const BookmarkInfo& b) {
        Set().Items.push_back(b);
        Set().Count += 1;
    }
    // The array behind "Data=".
    static std::vector<int32_t> DataArray(const std::string& bytes) {
        // Seven is the length of the CRLF plus "Data=" marker. Every whole four-byte group from
        // there to the end of the file is copied, trailing bytes included, in the machine's byte
        // order.
        size_t at = bytes.find("\r\nData=") + 7;
        std::vector<int32_t> a((bytes.size() - at) / 4);
        std::memcpy(a.data(), bytes.data() + at, a.size() * 4);
        return a;
    }
    int32_t No = 0;
};

// The companion name is the one helper for open, save, close and transcripts.
TEST_F(BookmarkFile, CompanionNames) {
    struct Case {
        const char* audio;
        const char* ext;
        const char* want;
    } cases[] = {
        {"/d/song.wav", "KvBok", "/d/song.KvBok"}, {"/d/SONG.WAV", "KvBok", "/d/SONG.KvBok"},
        {"/d/take.au", "KvBok", "/d/take.KvBok"},  {"/d/take.AU", "bok", "/d/take.bok"},
        {"/d/a.b/wav", "KvBok", "/d/a.b/wav.KvBok"}, {"/d/x.y.mp3", "bok", "/d/x.y.bok"},
        {"", "KvBok", ""},
    };
    // Only the extension after the last dot of the file name itself is replaced, whatever its
    // case. A dot in a directory name does not count, so /d/a.b/wav gets the extension appended.
    // An empty name gives an empty result.
    for (const Case& c : cases) EXPECT_EQ(BookmarkCompanionName(c.audio, c.ext), c.want) << c.audio;
}

// One bookmark gives exactly the worked layout.
TEST_F(BookmarkFile, WrittenLayout) {
    BookmarkSet s;
    s.Items.push_back(Mark("F1", 1000, 5000));
    s.Count = 1;
    // The save time is passed in, so the header text can be compared byte for byte.
    std::string bytes = OpenSaveBookClass::BookmarkFileBytes(s, "10-Dec-2026/17:45:03");
    EXPECT_EQ(bytes.substr(0, bytes.find("Data=")),
              "KvBok\r\nFile Description=ZV Pro Audio Bookmark file\r\nSaved By=Zentavo Professional\r\n"
              "Version=2.6\r\nWeb Site=https://www.zentavo.example\r\nFile Version=1\r\nTime=10-Dec-2026/17:45:03\r\n");
    std::vector<int32_t> a = DataArray(bytes);
    // Only the first 21 elements are fixed by this list; the array may run longer.
    std::vector<int32_t> want{20, 1, 2, 2, 12614, 1, 0, 255, 80, 1, 1000, 5000, 2, 1, 0, 1, 0, 0, 0, 0, 0};
    ASSERT_GE(a.size(), want.size());
    EXPECT_EQ(std::vector<int32_t>(a.begin(), a.begin() + 21), want);
    // The file must end in four zero bytes followed by EOF and CRLF.
    EXPECT_EQ(bytes.substr(bytes.size() - 9), std::string(4, '\0') + "EOF\r\n");
}

// Saved and read back: names, remarks and transcripts in any language.
TEST_F(BookmarkFile, RoundTrip) {
    Add(Mark("F1", 1, 100, "Grüße"));
    Add(Mark("R1 — 声音", 200, 200, ""));
    // Accented and non-Latin text, a 1001-character remark and transcripts containing CRLF all
    // have to survive the round trip.
    Add(Mark("F2", 9000, 9999, std::string(1001, 'x')));
    Set().QtTranscript = "Qt: naïve café\r\nline two";
    Set().DumpTranscript = "Dump: ελληνικά";
    std::string path = Home + "/song.KvBok";
    // An old .bok file with the same base name must be gone once the .KvBok file is saved.
    UserFile("song.bok", "old");
    ASSERT_TRUE(OpenSaveBookClass().SaveTimeLine(path, No));
    EXPECT_FALSE(FileExists(Home + "/song.bok"));
    // With N = 3 bookmarks, 2N+2 gives the eight zero elements that end just before the last array
    // element.
    std::vector<int32_t> a = DataArray(zvtest::ReadBytes(path));
    EXPECT_EQ(std::vector<int32_t>(a.end() - 9, a.end() - 1), std::vector<int32_t>(8, 0));   // 2N+2 spare elements

    // Reading into a second record shows that the loaded values come from the file, not from
    // record 0.
    int32_t other = 0;
    CreateFileRecord(other, 8000, 16, 1, 10000);
    OpenSaveBookClass().LoadTimeLine(path, other);
    const BookmarkSet& got = FileRecords[other].Bookmarks;
    ASSERT_EQ(got.Count, 3);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(got.Items[i].Name, Set().Items[i].Name);
        EXPECT_EQ(got.Items[i].Remark, Set().Items[i].Remark);
        EXPECT_EQ(got.Items[i].StartPos, Set().Items[i].StartPos);
        EXPECT_EQ(got.Items[i].EndPos, Set().Items[i].EndPos);
        EXPECT_EQ(got.Items[i].PosMode, 1);
    }
    // The second bookmark was saved with start equal to end, 200 and 200, so it must come back as
    // a flag.
    EXPECT_EQ(got.Items[2].PointKind, PointKind::Flag);
    EXPECT_EQ(got.QtTranscript, Set().QtTranscript);
    EXPECT_EQ(got.DumpTranscript, Set().DumpTranscript);
    EXPECT_TRUE(Messages().empty());

    // No bookmarks: the file and its old-layout companion go.
    UserFile("song.bok", "old");
    // Saving an empty set removes both the .KvBok file and the old .bok file, and still reports
    // success.
    Set() = BookmarkSet{};
    ASSERT_TRUE(OpenSaveBookClass().SaveTimeLine(path, No));
    EXPECT_FALSE(FileExists(path));
    EXPECT_FALSE(FileExists(Home + "/song.bok"));
}

// The earlier layout: a bare array, read only from ".bok" names.
TEST_F(BookmarkFile, LegacyLayout) {
    std::vector<int32_t> arr{0};
    auto text = [&](const std::string& t) {
        std::vector<int32_t> b;
        StringToBytes(t, b);
        arr.insert(arr.end(), b.begin(), b.end());
    };
    // The array holds the header text, the bookmark count, then per bookmark four numbers followed
    // by its name and remark, and last the dump and Qt transcripts.
    text("header text");
    arr.push_back(2);
    // The first of each bookmark's four numbers comes back as PosMode: 1 here and 0 for the second
    // bookmark, whose start and end are both 30.
    arr.insert(arr.end(), {1, 10, 20, 2});
    text("F1");
    text("old remark");
    arr.insert(arr.end(), {0, 30, 30, 2});
    text("R1");
    text("");
    text("dump text");
    text("qt text");
    // Element 0 is set last to the index of the final element, the array size minus one.
    arr[0] = static_cast<int32_t>(arr.size() - 1);
    std::string bytes(arr.size() * 4, '\0');
    std::memcpy(bytes.data(), arr.data(), bytes.size());
    std::string path = UserFile("old.bok", bytes);
    OpenSaveBookClass().LoadTimeLine(path, No);
    ASSERT_EQ(Set().Count, 2);
    EXPECT_EQ(Set().Items[1].Name, "F1");
    EXPECT_EQ(Set().Items[1].Remark, "old remark");
    EXPECT_EQ(Set().Items[1].PosMode, 1);
    EXPECT_EQ(Set().Items[2].PosMode, 0);
    EXPECT_EQ(Set().Items[2].PointKind, PointKind::Flag);   // start equals end
    EXPECT_EQ(Set().DumpTranscript, "dump text");
    EXPECT_EQ(Set().QtTranscript, "qt text");
    // No height was written into this array; the loaded height only has to lie between 30 and 80.
    for (int i = 1; i <= 2; ++i) {
        EXPECT_GE(Set().Items[i].Height, 30);
        EXPECT_LE(Set().Items[i].Height, 80);
    }
    // The same bytes under another name are not taken for the earlier layout.
    Set() = BookmarkSet{};
    Script.Clear();
    // Under a .KvBok name the same bytes fail with a single message and leave Count at 0.
    OpenSaveBookClass().LoadTimeLine(UserFile("x.KvBok", bytes), No);
    EXPECT_EQ(Set().Count, 0);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Failed Loading Bookmark"}));
}

// Damaged files are refused with their messages and change nothing.
TEST_F(BookmarkFile, DamagedFilesChangeNothing) {
    BookmarkSet s;
    s.Items.push_back(Mark("F1", 1000, 5000));
    s.Count = 1;
    s.QtTranscript = "file text";
    const std::string good = OpenSaveBookClass::BookmarkFileBytes(s, "t");
    // data is the byte offset of element 0, just past "Data="; patch overwrites one element in the
    // machine's byte order and leaves the rest of a good file intact.
    const size_t data = good.find("Data=") + 5;
    auto patch = [&](size_t element, int32_t v) {
        std::string b = good;
        std::memcpy(b.data() + data + 4 * element, &v, 4);
        return b;
    };
    // Going by the case names, elements 0, 1 and 3 hold the last index, the count and the first
    // name's length. Cutting 7 bytes before data drops the CRLF and "Data=" marker. Version texts
    // beyond the range of any number are reported exactly as written.
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> messages;
        std::vector<std::string> titles;
    } cases[] = {
        {"last index past end", patch(0, 100000), {"Input past end of file", "Failed Loading Bookmark"},
         {"Error Loading Bookmark File", AppTitle}},
        {"negative last index", patch(0, -1), {"Input past end of file", "Failed Loading Bookmark"},
         {"Error Loading Bookmark File", AppTitle}},
        {"count too big", patch(1, 50), {"Subscript out of range", "Failed Loading Bookmark"},
         {"Error Loading Bookmark File", AppTitle}},
        {"negative count", patch(1, -3), {"Subscript out of range", "Failed Loading Bookmark"},
         {"Error Loading Bookmark File", AppTitle}},
        {"name length", patch(3, 4000), {"Subscript out of range", "Failed Loading Bookmark"},
         {"Error Loading Bookmark File", AppTitle}},
        {"no data marker", good.substr(0, data - 7), {"Failed to find Data", "Failed Loading Bookmark"},
         {"Error Loading Bookmark File", AppTitle}},
        {"later version", std::string(good).replace(good.find("Version=1"), 9, "Version=2"),
         {"This Bookmark File is a later version\r\n(PATH)\r\nGet the latest version software to use this file"},
         {"Failed to Load Bookmark File"}},
        {"version 0", std::string(good).replace(good.find("Version=1"), 9, "Version=0"),
         {"Failed Loading Bookmark"}, {AppTitle}},
        {"version beyond every number", std::string(good).replace(good.find("Version=1"), 9, "Version=1e400"),
         {"The File Version of this Bookmark File is out of range: 1e400\r\n(PATH)"}, {"Failed to Load Bookmark File"}},
        {"version below every number", std::string(good).replace(good.find("Version=1"), 9, "Version=-1e400"),
         {"The File Version of this Bookmark File is out of range: -1e400\r\n(PATH)"}, {"Failed to Load Bookmark File"}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record starts each case with one bookmark, its own transcript and Changed set; all
        // of these must survive the refused load.
        Set() = BookmarkSet{};
        Add(Mark("keep", 1, 2));
        Set().QtTranscript = "mine";
        Set().Changed = true;
        Script.Clear();
        std::string path = UserFile("d.KvBok", c.bytes);
        // The PATH placeholder in the expected messages is replaced with the real path once the
        // file has been written.
        for (auto& m : c.messages)
            if (auto p = m.find("PATH"); p != std::string::npos) m.replace(p, 4, path);
        OpenSaveBookClass().LoadTimeLine(path, No);
        EXPECT_EQ(Messages(), c.messages);
        EXPECT_EQ(Titles(), c.titles);
        EXPECT_EQ(Set().Count, 1);
        EXPECT_EQ(Set().Items[1].Name, "keep");
        EXPECT_EQ(Set().QtTranscript, "mine");
        EXPECT_TRUE(Set().Changed);
    }
}

// Values a marker is drawn with are brought into range with one message; the
// program's own height 0 and bookmarks outside the file are kept.
TEST_F(BookmarkFile, OutOfRangeValuesAreCorrectedWithAMessage) {
    const std::string path = Home + "/f.KvBok";
    const int32_t colourWas = SchemeColors[2];
    // The bookmarks' scheme colour is set to a known value for the expected replacements and
    // restored at the end.
    SchemeColors[2] = 0x00FF00;   // the bookmarks' own colour
    const int32_t ownColour = SchemeColors[2];
    const std::string heights = "1 with a height outside 10 to 100 % (set to the nearest)";
    const std::string colours = "1 with a colour value out of range (given the bookmark colour)";
    const std::string outside = "1 out of limit or invalid (kept as they are)";
    struct Case {
        const char* name;
        // start is expected back exactly as written; an out-of-limit bookmark is only reported.
        int32_t height, colour, start, end;
        int32_t wantHeight, wantColour;
        std::vector<std::string> lines;   // of the message; none: no message
    } cases[] = {
        {"in range", 80, 255, 10, 20, 80, 255, {}},
        {"height 0 of the hot keys", 0, 255, 10, 20, 0, 255, {}},
        {"largest height", INT32_MAX, 255, 10, 20, 100, 255, {heights}},
        {"height 101", 101, 255, 10, 20, 100, 255, {heights}},
        {"height 5", 5, 255, 10, 20, 10, 255, {heights}},
        {"negative height", INT32_MIN, 255, 10, 20, 10, 255, {heights}},
        {"negative colour", 80, -1, 10, 20, 80, ownColour, {colours}},
        {"colour past white", 80, 0x1000000, 10, 20, 80, ownColour, {colours}},
        {"past the end", 80, 255, 10, 10001, 80, 255, {outside}},
        {"start 0", 80, 255, 0, 20, 80, 255, {outside}},
        {"all at once", INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX, 100, ownColour, {heights, colours, outside}},
    };
    // Heights of 5 or INT32_MIN become 10, and 101 or INT32_MAX become 100, while 0 is kept.
    // Colours of -1 or 0x1000000 take SchemeColors[2]. A start of 0 or an end of 10001 changes
    // nothing and adds only the out-of-limit line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BookmarkSet s;
        BookmarkInfo b = Mark("F1", c.start, c.end);
        b.Height = c.height;
        b.Color = c.colour;
        s.Items.push_back(b);
        s.Count = 1;
        zvtest::WriteBytes(path, OpenSaveBookClass::BookmarkFileBytes(s, "t"));
        Set() = BookmarkSet{};
        Script.Clear();
        OpenSaveBookClass().LoadTimeLine(path, No);
        ASSERT_EQ(Set().Count, 1) << "nothing is refused";
        EXPECT_EQ(Set().Items[1].Height, c.wantHeight);
        EXPECT_EQ(Set().Items[1].Color, c.wantColour);
        EXPECT_EQ(Set().Items[1].StartPos, c.start);
        // All problems of one load are gathered in a single message: a heading naming the path,
        // then one CRLF-separated line per kind of problem.
        std::string text = "Some bookmarks in " + path + " hold values out of range:";
        for (const std::string& l : c.lines) text += "\r\n" + l;
        EXPECT_EQ(Messages(), c.lines.empty() ? std::vector<std::string>{} : std::vector<std::string>{text});
    }
    SchemeColors[2] = colourWas;
}

// Loading into a file that has bookmarks: add or replace, with the note.
TEST_F(BookmarkFile, AddOrReplace) {
    BookmarkSet s;
    // N4 and N5 end at 20000, beyond the record's limit, which gives the "2 are out of limit" in
    // the note.
    for (int i = 1; i <= 5; ++i) s.Items.push_back(Mark("N" + std::to_string(i), i * 10, i < 4 ? i * 20 : 20000));
    s.Count = 5;
    std::string path = UserFile("five.KvBok", OpenSaveBookClass::BookmarkFileBytes(s, "t"));
    for (int choice : {1, 2, 0}) {
        SCOPED_TRACE(choice);
        Set() = BookmarkSet{};
        for (int i = 1; i <= 3; ++i) Add(Mark("E" + std::to_string(i), 1, 5));
        Set().Changed = false;
        std::string shown;
        // The add-or-replace question returns the case's choice: 1 adds the five to the three
        // existing bookmarks for 8, 2 replaces them for 5, and 0 keeps the 3 and leaves Changed
        // false.
        Ui.BookmarkAddOrReplace = [&](const std::string& m) {
            shown = m;
            return choice;
        };
        OpenSaveBookClass().LoadTimeLine(path, No);
        // The note gives the existing count, the new count and how many of the new ones are
        // invalid, with its wording and double space exactly as shown.
        EXPECT_EQ(shown, "Currently 3 bookmarks exists. 5 new  bookmarks being loaded out of which 2 are out of limit or invalid.");
        EXPECT_EQ(Set().Count, choice == 1 ? 8 : choice == 2 ? 5 : 3);
        EXPECT_EQ(Set().Changed, choice != 0) << "added to or replaced: offered for saving";
        EXPECT_EQ(Set().Items[1].Name, choice == 2 ? "N1" : "E1");
    }
}

} // namespace
