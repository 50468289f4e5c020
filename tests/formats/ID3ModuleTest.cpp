/*
 * Tests the ID3 version 1 code: reading, writing and removing a 128-byte tag at a file's end, the
 * fixed-width text helpers, the genre table, and opening an MP3 through the installed reader. Free
 * helpers build raw tag bytes at their fixed offsets and repeatable non-zero audio bytes. The
 * fixture writes files into Home, makes real MP3s with ffmpeg and reads tags back through ffprobe.
 * Most tests walk a table of cases and stream each case name into its expectations. The ffmpeg
 * test is skipped when either program is absent.
 */
#include "formats/ID3Module.h"
#include "formats/OpenAudioMod.h"
#include "platform/ChildProcess.h"
#include "platform/Paths.h"
#include "platform/VbNum.h"
#include "tests/formats/FormatsTestSupport.h"
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <unistd.h>

using namespace zv;

namespace {

// 128 tag bytes with the given marker, texts zero-padded as other programs write them.
std::string RawTag(const std::string& marker, const std::string& title, const std::string& comment30,
                   uint8_t b125, uint8_t b126, uint8_t genre) {
    // Fields go at title 3, artist 33, album 63, year 93 and comment 97. Bytes 125, 126 and 127
    // are set last, so a 30-byte comment has its final two bytes overwritten by b125 and b126.
    std::string b(128, '\0');
    b.replace(0, 3, marker);
    b.replace(3, title.size(), title);
    b.replace(33, 6, "Artist");
    b.replace(63, 5, "Album");
    b.replace(93, 4, "1999");
    b.replace(97, comment30.size(), comment30);
    b[125] = static_cast<char>(b125);
    b[126] = static_cast<char>(b126);
    b[127] = static_cast<char>(genre);
    return b;
}

std::string Audio(size_t n) {
    std::string s(n, '\0');
    // Each byte is (i*37+11) mod 256, so byte 0 is 11 and byte 1 is 48; the audio is never all
    // zeros.
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 37 + 11) & 0xff);
    return s;
}

ID3V1Tag EditedTag() {
    ID3V1Tag t;
    t.Title = ID3FixedText("Reverse Study", 30);
    t.Artist = ID3FixedText("Speaker One", 30);
    t.Album = ID3FixedText("Sessions", 30);
    t.Year = ID3FixedText("2024", 4);
    // The comment is cut to 28 characters, the width left when Zero and Track take the last two
    // bytes.
    t.Comment = ID3FixedText("take two", 28);
    t.Track = 7;
    t.Genre = 101;   // Speech
    return t;
}

class ID3 : public zvtest::FormatsFixture {
protected:
    // Record index filled by CreateFileRecord in the open test.
    int32_t No = 0;
    std::string File(const std::string& name, const std::string& bytes) {
        return zvtest::WriteBytes(JoinPath(Home, name), bytes);
    }
    // A short real MP3 made by ffmpeg: untagged, or with ID3 v1 and v2 tags
    // when meta is given.
    std::string FfmpegMp3(const std::string& name, const std::vector<std::string>& meta) {
        std::string path = JoinPath(Home, name);
        std::vector<std::string> a{"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.3",
                                   "-ac", "1", "-ar", "22050", "-c:a", "libmp3lame", "-b:a", "32k"};
        a.insert(a.end(), meta.begin(), meta.end());
        // ffmpeg 5 writes no ID3 v1 tag unless it also writes a version 2 one.
        for (const char* s : {"-write_xing", "0", "-id3v2_version"}) a.push_back(s);
        // With no meta, no version 2 tag and no version 1 tag are written, so the file is
        // untagged. With meta, a version 2.3 tag and a version 1 tag are both written.
        a.push_back(meta.empty() ? "0" : "3");
        a.push_back("-write_id3v1");
        a.push_back(meta.empty() ? "0" : "1");
        a.push_back(path);
        ProcessResult p = RunProcess(a, true);
        EXPECT_EQ(p.ExitStatus, 0) << p.Output;
        return path;
    }
    // ffprobe's reading of the file's tags.
    static std::map<std::string, std::string> ProbeTags(const std::string& path) {
        ProcessResult p = RunProcess({"ffprobe", "-v", "error", "-show_entries", "format_tags", "-of",
                                      "default=noprint_wrappers=1", path},
                                     true);
        EXPECT_EQ(p.ExitStatus, 0) << p.Output;
        std::map<std::string, std::string> tags;
        size_t at = 0;
        // Each line is split at its first '='. Only lines that start with "TAG:" and contain '='
        // are kept, with the key taken after the four-character prefix. For example,
        // "TAG:title=Second" gives tags["title"] == "Second". A last line without a newline is
        // still read, because end falls back to the output size.
        while (at < p.Output.size()) {
            size_t end = p.Output.find('\n', at);
            if (end == std::string::npos) end = p.Output.size();
            std::string line = p.Output.substr(at, end - at);
            at = end + 1;
            size_t eq = line.find('=');
            if (line.rfind("TAG:", 0) == 0 && eq != std::string::npos)
                tags[line.substr(4, eq - 4)] = Trim(line.substr(eq + 1));
        }
        return tags;
    }
};

// Which file ends count as a tag; a refused file leaves the record untouched.
TEST_F(ID3, ReadFindsOnlyAWholeMarkedTag) {
    // A file of exactly 128 bytes is refused even when it carries the marker. The marker counts
    // only in all upper or all lower case, so "Tag" is refused.
    struct Case {
        const char* name;
        std::string bytes;
        bool missing;
        bool found;
    } cases[] = {
        {"missing file", "", true, false},
        {"empty file", "", false, false},
        {"shorter than a tag", Audio(127), false, false},
        {"exactly one tag", RawTag("TAG", "T", "", 0, 1, 2), false, false},
        {"audio and tag", Audio(1) + RawTag("TAG", "T", "", 0, 1, 2), false, true},
        {"lower-case marker", Audio(500) + RawTag("tag", "T", "", 0, 1, 2), false, true},
        {"mixed-case marker", Audio(500) + RawTag("Tag", "T", "", 0, 1, 2), false, false},
        {"no marker", Audio(500), false, false},
        {"marker not at length-128", Audio(500) + RawTag("TAG", "T", "", 0, 1, 2) + "x", false, false},
    };
    for (const Case& c : cases) {
        std::string path = JoinPath(Home, "r.mp3");
        // Removes what the previous case wrote, so the missing-file case really has no file.
        RemoveFile(path);
        if (!c.missing) File("r.mp3", c.bytes);
        ID3V1Tag t;
        // Preset so a refused read can be seen to leave the tag untouched.
        t.Title = "kept";
        EXPECT_EQ(ReadID3V1Tag(path, t), c.found) << c.name;
        if (c.found) EXPECT_EQ(ID3ShownText(t.Title), "T") << c.name;
        else EXPECT_EQ(t.Title, "kept") << c.name;
    }
    ID3V1Tag t;
    EXPECT_FALSE(ReadID3V1Tag("", t));
    // Neither the empty path nor the folder shows a message; the check below covers every refusal
    // in this test.
    EXPECT_FALSE(ReadID3V1Tag(Home, t));   // a folder
    EXPECT_TRUE(Script.Shown.empty());
}

// Fields come from their offsets as stored; a version 1.0 comment of 30
// characters gives its last two bytes to Zero and Track, and writing keeps them.
TEST_F(ID3, ReadsFieldsAsStoredAndVersion10Comments) {
    // Characters 28 and 29 of c30 are '3' and '4', the same values passed for bytes 125 and 126.
    std::string c30 = "abcdefghijklmnopqrstuvwxyz1234";
    std::string path = File("v10.mp3", Audio(300) + RawTag("TAG", "  Padded ", c30, '3', '4', 255));
    ID3V1Tag t;
    ASSERT_TRUE(ReadID3V1Tag(path, t));
    EXPECT_EQ(t.Tag, "TAG");
    // The title is kept as stored, leading spaces and zero padding included; only ID3ShownText
    // trims it.
    EXPECT_EQ(t.Title, std::string("  Padded ") + std::string(21, '\0'));
    EXPECT_EQ(ID3ShownText(t.Title), "Padded");
    EXPECT_EQ(ID3ShownText(t.Artist), "Artist");
    EXPECT_EQ(ID3ShownText(t.Album), "Album");
    EXPECT_EQ(t.Year, "1999");
    EXPECT_EQ(t.Comment, c30.substr(0, 28));
    EXPECT_EQ(t.Zero, '3');
    EXPECT_EQ(t.Track, '4');
    EXPECT_EQ(t.Genre, 255);
    EXPECT_EQ(ID3GenreListIndex(t.Genre), -1);

    ASSERT_TRUE(WriteID3V1Tag(path, t));
    std::string after = zvtest::ReadBytes(path);
    // 300 audio bytes plus one 128-byte tag make 428, so the tag was replaced in place, not
    // appended.
    ASSERT_EQ(after.size(), 428u);
    EXPECT_EQ(after.substr(300), RawTag("TAG", "  Padded ", c30, '3', '4', 255));
}

// Writing replaces a tag the file ends with (length kept) or appends one; the
// audio bytes before it are never touched.
TEST_F(ID3, WriteReplacesOrAppendsKeepingTheAudio) {
    const std::string tag = ID3V1TagToBytes(EditedTag());
    // A mixed-case marker counts as audio, so a new tag follows it. A lone 128-byte tag also
    // counts as audio and gets a second tag. Two audio bytes are enough to write, while one byte
    // and an empty file are refused unchanged.
    struct Case {
        const char* name;
        std::string before;
        bool written;
        std::string after;
    } cases[] = {
        {"untagged audio", Audio(1000), true, Audio(1000) + tag},
        {"tagged audio", Audio(1000) + RawTag("TAG", "Old", "", 0, 1, 2), true, Audio(1000) + tag},
        {"lower-case tag", Audio(1000) + RawTag("tag", "Old", "", 0, 1, 2), true, Audio(1000) + tag},
        {"mixed-case is audio", Audio(1000) + RawTag("tAG", "Old", "", 0, 1, 2), true,
         Audio(1000) + RawTag("tAG", "Old", "", 0, 1, 2) + tag},
        {"a lone tag gets a second", RawTag("TAG", "Old", "", 0, 1, 2), true, RawTag("TAG", "Old", "", 0, 1, 2) + tag},
        {"two bytes", Audio(2), true, Audio(2) + tag},
        {"one byte", Audio(1), false, Audio(1)},
        {"empty", "", false, ""},
    };
    for (const Case& c : cases) {
        // Each case rewrites w.mp3, so the cases do not affect one another.
        std::string path = File("w.mp3", c.before);
        EXPECT_EQ(WriteID3V1Tag(path, EditedTag()), c.written) << c.name;
        EXPECT_EQ(zvtest::ReadBytes(path), c.after) << c.name;
        ID3V1Tag back;
        if (c.written) {
            ASSERT_TRUE(ReadID3V1Tag(path, back)) << c.name;
            EXPECT_EQ(back.Title, EditedTag().Title) << c.name;
            // Reading back shows that Track 7 survives the writer's byte layout.
            EXPECT_EQ(back.Track, 7) << c.name;
        }
    }
    EXPECT_FALSE(WriteID3V1Tag(JoinPath(Home, "none.mp3"), EditedTag()));
    // A refused write to a missing target does not create it.
    EXPECT_FALSE(PathExists(JoinPath(Home, "none.mp3")));
    EXPECT_TRUE(Script.Shown.empty());
    // Nothing of the temporary files is left beside the target.
    EXPECT_EQ(ListFiles(Home).size(), 1u);
}

TEST_F(ID3, RemoveDropsOnlyATag) {
    std::string path = File("x.mp3", Audio(700) + RawTag("TAG", "Old", "", 0, 1, 2));
    EXPECT_TRUE(RemoveID3V1Tag(path));
    EXPECT_EQ(zvtest::ReadBytes(path), Audio(700));
    // The file now has no tag, so a second removal is refused and leaves the audio bytes alone.
    EXPECT_FALSE(RemoveID3V1Tag(path));
    EXPECT_EQ(zvtest::ReadBytes(path), Audio(700));
    EXPECT_FALSE(RemoveID3V1Tag(JoinPath(Home, "none.mp3")));
}

// A file another reader holds with writing denied is not replaced: the
// message says why and the file stays as it was.
TEST_F(ID3, HeldFileIsLeftWhole) {
    std::string before = Audio(400) + RawTag("TAG", "Old", "", 0, 1, 2);
    std::string path = File("held.mp3", before);
    int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // A shared lock on a read-only descriptor. Both the write and the removal below must be
    // refused, each showing its own message.
    ASSERT_EQ(::flock(fd, LOCK_SH), 0);
    EXPECT_FALSE(WriteID3V1Tag(path, EditedTag()));
    EXPECT_FALSE(RemoveID3V1Tag(path));
    ::close(fd);
    EXPECT_EQ(zvtest::ReadBytes(path), before);
    ASSERT_EQ(Script.Shown.size(), 2u);
    EXPECT_NE(Script.Messages()[0].find("in use"), std::string::npos);
    // The refused write leaves no temporary file beside the target.
    EXPECT_EQ(ListFiles(Home).size(), 1u);
}

// Texts are stored as UTF-8 cut on a character boundary; bytes that are not
// UTF-8 are read as Windows-1252.
TEST_F(ID3, TextEncoding) {
    ID3V1Tag t = EditedTag();
    std::string e30 = "";
    for (int i = 0; i < 15; ++i) e30 += "\xC3\xA9";   // 15 × é = 30 bytes
    // Each é is two bytes. Cutting 31 bytes to 30 would split the last one, so the cut falls at 29
    // bytes: "x" plus 28. ID3FixedText then pads it to 30 with a space.
    t.Title = ID3FixedText("x" + e30, 30);             // 31 bytes: the last é goes
    EXPECT_EQ(t.Title, "x" + e30.substr(0, 28) + " ");
    t.Artist = "x" + e30;   // unpadded in memory: the writer cuts, then zero-fills
    std::string bytes = ID3V1TagToBytes(t);
    // The writer makes the same cut to the unpadded Artist but fills the rest with a zero byte,
    // not a space.
    EXPECT_EQ(bytes.substr(33, 30), "x" + e30.substr(0, 28) + std::string(1, '\0'));

    // 0xE9 and 0x80 are not valid UTF-8 on their own, so the reader converts both from
    // Windows-1252. 0xE9 becomes the two-byte é seen above.
    std::string path = File("enc.mp3", Audio(10) + RawTag("TAG", "Caf\xE9 \x80", "", 0, 1, 2));
    ID3V1Tag back;
    ASSERT_TRUE(ReadID3V1Tag(path, back));
    EXPECT_EQ(ID3ShownText(back.Title), "Caf\xC3\xA9 \xE2\x82\xAC");
}

TEST_F(ID3, GenreTable) {
    const auto& g = ID3GenreTable();
    std::vector<int> seen(ID3GenreCount, 0);
    // Each Number must be below ID3GenreCount, since it indexes seen directly.
    for (const ID3Genre& x : g) ++seen[x.Number];
    for (int n = 0; n < ID3GenreCount; ++n) {
        EXPECT_EQ(seen[n], 1) << n;
        // Every number from 0 up to ID3GenreCount-1 appears exactly once, and ID3GenreListIndex
        // maps it back to its own entry.
        EXPECT_EQ(g[ID3GenreListIndex(n)].Number, n);
    }
    struct Anchor {
        const char* name;
        int number;
    } anchors[] = {{"Blues", 0},         {"Other", 12},          {"A capella", 123},
                   {"Synthpop", 147},    {"Vocal", 28},          {"Gangsta Rap", 59},
                   {"Psychedelic", 67},  {"Christian Gangsta R", 136}, {"Contemporary  Chris", 140},
                   {"Jpop", 146},        {"Speech", 101}};
    for (const Anchor& a : anchors) {
        int i = ID3GenreListIndex(a.number);
        ASSERT_GE(i, 0) << a.name;
        EXPECT_STREQ(g[i].Name, a.name);
    }
    // The list is not in number order: index 0 holds number 123 and index 147 holds number 28.
    EXPECT_STREQ(g[0].Name, "A capella");
    EXPECT_STREQ(g[147].Name, "Vocal");
    EXPECT_EQ(ID3GenreListIndex(148), -1);
    // Numbers 148 and 255 have no entry and give -1.
    EXPECT_EQ(ID3GenreListIndex(255), -1);
}

TEST_F(ID3, EditorTexts) {
    struct Track {
        const char* text;
        int track;
    } tracks[] = {{"007", 7}, {"300", 0}, {"-1", 0}, {"", 0}, {"abc", 0}, {"12abc", 12},
                  {"255", 255}, {"256", 0}, {"2.5", 2}, {"3.5", 4}, {" 9", 9}};
    for (const Track& c : tracks) EXPECT_EQ(ID3TrackFromText(c.text), c.track) << c.text;
    // Track text is at least two digits wide.
    EXPECT_EQ(ID3TrackText(0), "00");
    EXPECT_EQ(ID3TrackText(7), "07");
    EXPECT_EQ(ID3TrackText(123), "123");
    EXPECT_EQ(ID3FixedText("ab", 4), "ab  ");
    EXPECT_EQ(ID3FixedText("12345", 4), "1234");
    EXPECT_EQ(ID3ShownText("  ab  "), "ab");
    // Trailing zero bytes are trimmed as well as spaces.
    EXPECT_EQ(ID3ShownText(std::string("ab\0\0", 4)), "ab");
}

// Opening an MP3 file fills the record's tag through the installed reader.
TEST_F(ID3, OpenReadsTheTagOfAnMp3File) {
    No = 0;
    CreateFileRecord(No, 0, 0, 0, 0);
    // Cleared so that only the ID3 reader and the stub loader below are installed.
    FormatDecoders = {};
    InstallID3Module();
    // The stub loads 50 samples without decoding, because the test files hold Audio bytes rather
    // than MP3 frames.
    FormatDecoders.LoadMp3 = [](OpenSaveClass&, FileMemoClass& doc, const std::string&) {
        Fill(doc, 8000, 16, std::vector<int16_t>(50, 1));
        return true;
    };
    File("song.mp3", Audio(900) + ID3V1TagToBytes(EditedTag()));
    File("plain.mp3", Audio(900));
    OpenAudioOrBookmarkFile(Home, "song.mp3", No);
    EXPECT_TRUE(FileRecords[No].ID3TagSet);
    EXPECT_EQ(FileRecords[No].ID3Tag.Genre, 101);
    // The same record is reopened, and an untagged file clears ID3TagSet.
    OpenAudioOrBookmarkFile(Home, "plain.mp3", No);
    EXPECT_FALSE(FileRecords[No].ID3TagSet);
    // Cleared again so the stub does not stay installed.
    FormatDecoders = {};
}

// The outside view: ffprobe reads the tag written here, and a tag ffmpeg
// wrote is read here; the MP3 audio bytes stay as they were.
TEST_F(ID3, FfmpegAgrees) {
    if (!zvtest::HaveProgram("ffmpeg") || !zvtest::HaveProgram("ffprobe")) GTEST_SKIP() << "ffmpeg missing";
    std::string plain = FfmpegMp3("plain.mp3", {});
    std::string audio = zvtest::ReadBytes(plain);
    ASSERT_GT(audio.size(), 128u);
    ID3V1Tag none;
    // An untagged ffmpeg file reads as having no tag.
    EXPECT_FALSE(ReadID3V1Tag(plain, none));

    ASSERT_TRUE(WriteID3V1Tag(plain, EditedTag()));
    // Every byte before the appended tag is unchanged.
    EXPECT_EQ(zvtest::ReadBytes(plain).substr(0, audio.size()), audio);
    auto tags = ProbeTags(plain);
    EXPECT_EQ(tags["title"], "Reverse Study");
    EXPECT_EQ(tags["artist"], "Speaker One");
    EXPECT_EQ(tags["album"], "Sessions");
    EXPECT_EQ(tags["date"], "2024");
    EXPECT_EQ(tags["comment"], "take two");
    // ffprobe reads track 7 as "7" and genre 101 as "Speech".
    EXPECT_EQ(tags["track"], "7");
    EXPECT_EQ(tags["genre"], "Speech");

    // Replaced, not stacked: ffprobe sees the new texts, the length is kept.
    ID3V1Tag second = EditedTag();
    second.Title = ID3FixedText("Second", 30);
    second.Genre = 12;
    ASSERT_TRUE(WriteID3V1Tag(plain, second));
    // Still exactly one tag long, so the second write replaced the first.
    EXPECT_EQ(zvtest::ReadBytes(plain).size(), audio.size() + 128);
    tags = ProbeTags(plain);
    EXPECT_EQ(tags["title"], "Second");
    // Genre 12 reads as "Other", matching the genre table's anchor.
    EXPECT_EQ(tags["genre"], "Other");
    ASSERT_TRUE(RemoveID3V1Tag(plain));
    EXPECT_EQ(zvtest::ReadBytes(plain), audio);
    // After removal, ffprobe finds no tags at all.
    EXPECT_TRUE(ProbeTags(plain).empty());

    // The file carries both a version 2.3 tag and a version 1 tag. The reader is checked against
    // the version 1 tag at the end.
    std::string theirs = FfmpegMp3("theirs.mp3", {"-metadata", "title=Forward", "-metadata", "artist=Voice",
                                                  "-metadata", "album=Reversals", "-metadata", "date=1987",
                                                  "-metadata", "comment=spoken", "-metadata", "track=12",
                                                  "-metadata", "genre=Speech"});
    ID3V1Tag t;
    ASSERT_TRUE(ReadID3V1Tag(theirs, t));
    EXPECT_EQ(ID3ShownText(t.Title), "Forward");
    EXPECT_EQ(ID3ShownText(t.Artist), "Voice");
    EXPECT_EQ(ID3ShownText(t.Album), "Reversals");
    EXPECT_EQ(ID3ShownText(t.Year), "1987");
    EXPECT_EQ(ID3ShownText(t.Comment), "spoken");
    // Zero is 0 and Track is 12, so ffmpeg wrote the comment in 28 bytes, leaving the last two for
    // Zero and Track.
    EXPECT_EQ(t.Zero, 0);
    EXPECT_EQ(t.Track, 12);
    EXPECT_EQ(t.Genre, 101);
}

} // namespace
