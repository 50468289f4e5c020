/*
 * Tests for OpenAudioOrBookmarkFile, which opens an audio file into one file record: which
 * extensions it accepts, which reader each extension gets, and how the record looks after a good
 * or a failed open. The fixture makes record No 0 before each test and empties FormatDecoders
 * before and after, so no decoder carries from one test to the next.
 */
#include "app/FileHelpers.h"
#include "formats/OpenAudioMod.h"
#include "formats/OpenSaveBookClass.h"
#include "tests/formats/FormatsTestSupport.h"

using namespace zv;

namespace {

class OpenAudio : public zvtest::FormatsFixture {
protected:
    void SetUp() override {
        FormatsFixture::SetUp();
        No = 0;
        CreateFileRecord(No, 0, 0, 0, 0);
        // With no decoders registered, the MP3 case in FailureLeavesANewFile expects the open to
        // report that there is no MP3 decoder.
        FormatDecoders = {};
    }
    void TearDown() override {
        FormatDecoders = {};
        FormatsFixture::TearDown();
    }
    FileRecord& Rec() { return FileRecords[No]; }
    // Builds the bytes of a bookmark file holding one bookmark, named name, at position 5. The
    // tests write these bytes under a .KvBok or .bok name beside the audio file.
    std::string BookmarkFileWith(const std::string& name) {
        BookmarkSet s;
        BookmarkInfo b;
        b.Name = name;
        b.StartPos = b.EndPos = 5;
        s.Items.push_back(b);
        s.Count = 1;
        return OpenSaveBookClass::BookmarkFileBytes(s, "t");
    }
    int32_t No = 0;
};

TEST_F(OpenAudio, OpenableExtensions) {
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {{"a.wav", true}, {"SONG.WAV", true}, {"x.Mp3", true}, {"t.au", true}, {"t.snd", true},
                 {"t.RAW", true}, {"wav", true},      {"take.ogg", false}, {"a.wav.txt", false}, {"au", true}};
    // The extension is matched in any letter case and only the last one counts, so "a.wav.txt" is
    // refused. A bare "wav" or "au" is taken as its own extension.
    for (const Case& c : cases) EXPECT_EQ(IsOpenableAudioExtension(c.name), c.ok) << c.name;
}

// The reader follows the extension in any case; the companion bookmark file
// is loaded, the KvBok one before the older bok one.
TEST_F(OpenAudio, OpensByExtensionWithItsBookmarks) {
    UserFile("SONG.WAV", WaveBytes(1, 16, 8000, Chunk("data", Le16(Ramp(100)))));
    UserFile("SONG.KvBok", BookmarkFileWith("new layout"));
    UserFile("SONG.bok", BookmarkFileWith("old name"));
    // A nonzero selection before the open shows that the open resets SelStart to 0.
    Rec().View.SelStart = 7;
    OpenAudioOrBookmarkFile(Home, "SONG.WAV", No);
    EXPECT_EQ(Rec().FileName, "SONG.WAV");
    EXPECT_EQ(Rec().FilePath, Home + "/SONG.WAV");
    EXPECT_EQ(Rec().FileMemo->WavWaveINos, 100);
    EXPECT_EQ(Rec().View.SelStart, 0);
    EXPECT_EQ(Rec().View.ViewLength, 100);
    ASSERT_EQ(Rec().Bookmarks.Count, 1);
    // With Count 1, the loaded set keeps its only bookmark at Items[1].
    EXPECT_EQ(Rec().Bookmarks.Items[1].Name, "new layout");
    EXPECT_FALSE(Rec().Bookmarks.Changed);
    EXPECT_FALSE(Rec().FileMemo->DataChanged);
    EXPECT_EQ(LastWaveDir, Home);

    // take.au: no KvBok, so take.bok.
    std::string be;
    // This makes 60 data bytes of two-byte samples at header offset 24, which gives the 30 frames
    // checked below.
    for (int i = 0; i < 30; ++i) be += std::string("\x01\x02", 2);
    UserFile("take.au", ".snd" + Be32(24) + Be32(60) + Be32(3) + Be32(8000) + Be32(1) + be);
    UserFile("take.bok", BookmarkFileWith("from bok"));
    OpenAudioOrBookmarkFile(Home, "take.au", No);
    EXPECT_EQ(Rec().FileMemo->WavWaveINos, 30);
    ASSERT_EQ(Rec().Bookmarks.Count, 1);
    EXPECT_EQ(Rec().Bookmarks.Items[1].Name, "from bok");
    EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
}

// "snd" is headerless RAW; a file named "wav" goes to the WAVE reader.
TEST_F(OpenAudio, SndIsRawAndNoDotIsItsName) {
    // This is the raw format the fixture answers with when asked. All 100 bytes, the ".snd" magic
    // included, are read as data: 100 / 2 = 50 frames.
    Raw = {8000, 1, 16, 1};
    UserFile("take.snd", ".snd" + std::string(96, '\0'));
    OpenAudioOrBookmarkFile(Home, "take.snd", No);
    EXPECT_EQ(RawAsked, 1);
    EXPECT_EQ(Rec().FileMemo->WavWaveINos, 50);
    // Twelve bytes of 8-bit mono give 12 frames.
    UserFile("wav", WaveBytes(1, 8, 8000, Chunk("data", std::string(12, '\x80'))));
    OpenAudioOrBookmarkFile(Home, "wav", No);
    EXPECT_EQ(Rec().FileName, "wav");
    EXPECT_EQ(Rec().FileMemo->WavWaveINos, 12);
}

// A failed open leaves a new "_new" file; the folder is remembered anyway.
TEST_F(OpenAudio, FailureLeavesANewFile) {
    std::string dir = zvtest::FreshFolder("other");
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> messages;
    } cases[] = {
        {"bad.wav", "not a wave file at all, but long enough to be read", {"\"RIFF\" chunk is not found in this file\r\nIt starts with \"not \".", "Wave file loading failed"}},
        {"take.ogg", "OggS", {}},
        {"song.mp3", "ID3",
         {"Failed in decoding to intermediate wave file\r\n" + dir + "/song.mp3\r\nThis program has no MP3 decoder."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the script here keeps each case's messages apart from the last case's.
        Script.Clear();
        zvtest::WriteBytes(dir + "/" + c.name, c.bytes);
        OpenAudioOrBookmarkFile(dir, c.name, No);
        EXPECT_EQ(Messages(), c.messages);
        EXPECT_EQ(Rec().FileName, "_new");
        EXPECT_EQ(LastWaveDir, dir);
        EXPECT_EQ(Rec().FilePath, dir + "/_new");
        EXPECT_EQ(Rec().FileMemo->WavWaveINos, NewFileDefaultLength(DefaultSamplingRate));
    }
}

} // namespace
