#include "formats/OpenSaveClass.h"
#include "app/FileHelpers.h"
#include <algorithm>
#include "tests/formats/FormatsTestSupport.h"

using namespace zv;

namespace {

class WaveReader : public zvtest::FormatsFixture {
protected:
    bool Load(const std::string& path) { return OpenSaveClass().FileLoadWave(Doc, path); }
    FileMemoClass Doc;
};

// Files made by sox and ffmpeg are read with the samples those tools see.
TEST_F(WaveReader, ReadsFilesMadeByOutsideTools) {
    if (!zvtest::HaveProgram("sox") || !zvtest::HaveProgram("ffmpeg")) GTEST_SKIP() << "sox/ffmpeg missing";
    struct Case {
        const char* name;
        std::vector<std::string> make;   // after the program name; "OUT" is the file
        int channels, bits, rate;
    } cases[] = {
        {"sox 8 mono", {"sox", "-n", "-r", "8000", "-b", "8", "-c", "1", "OUT", "synth", "0.3", "sine", "440"}, 1, 8, 8000},
        {"sox 8 stereo", {"sox", "-n", "-r", "11025", "-b", "8", "-c", "2", "OUT", "synth", "0.3", "sine", "440", "sine", "1000"}, 2, 8, 11025},
        {"sox 16 mono", {"sox", "-n", "-r", "22050", "-b", "16", "-c", "1", "OUT", "synth", "0.3", "sine", "300"}, 1, 16, 22050},
        {"sox 16 stereo", {"sox", "-n", "-r", "48000", "-b", "16", "-c", "2", "OUT", "synth", "0.3", "sine", "440", "sine", "1000"}, 2, 16, 48000},
        {"sox comment", {"sox", "-n", "-r", "8000", "-b", "16", "-c", "1", "--comment", "abc", "OUT", "synth", "0.2", "sine", "500"}, 1, 16, 8000},
        {"ffmpeg list u8", {"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=0.3", "-metadata", "title=abc", "-c:a", "pcm_u8", "OUT"}, 1, 8, 8000},
        {"ffmpeg list s16 stereo", {"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=0.3", "-ac", "2", "-metadata", "comment=xyz", "-c:a", "pcm_s16le", "OUT"}, 2, 16, 44100},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Home + "/t" + std::to_string(++n) + ".wav";
        std::vector<std::string> args(c.make.begin(), c.make.end());
        for (auto& a : args)
            if (a == "OUT") a = path;
        ASSERT_EQ(RunProcess(args).ExitStatus, 0);
        ASSERT_TRUE(Load(path)) << ::testing::PrintToString(Messages());
        EXPECT_EQ(Doc.WavFmtChannel, c.channels);
        EXPECT_EQ(Doc.WavFmtBits, c.bits);
        EXPECT_EQ(Doc.WavFmtFreq, c.rate);
        EXPECT_FALSE(Doc.DataChanged);
        std::vector<int16_t> ours = Both(Doc);
        if (c.bits == 8)
            for (auto& s : ours) s = static_cast<int16_t>(s * 256);
        EXPECT_EQ(ours, SoxSamples({path}));
        EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
        // Used in place: every block reads the file itself.
        for (int32_t i = 1; i <= Doc.BlockCountL(); ++i) EXPECT_EQ(Blocks[Doc.BlockListL()[i]].Kind, BlkOrgFile);
    }
}

// A LIST chunk of odd size is followed by its pad byte; the data chunk behind
// it is found (also when a writer left the pad out).
TEST_F(WaveReader, OddSizedChunkBeforeData) {
    std::vector<int16_t> v = Ramp(9, -4);
    std::string list = "INFOICMT" + Le32(3) + "abc";   // 15 bytes
    for (bool pad : {true, false}) {
        SCOPED_TRACE(pad ? "padded" : "pad left out");
        std::string path = UserFile(pad ? "p.wav" : "n.wav",
                                    WaveBytes(1, 16, 8000, Chunk("LIST", list, pad) + Chunk("data", Le16(v))));
        ASSERT_TRUE(Load(path)) << ::testing::PrintToString(Messages());
        EXPECT_EQ(Channel(Doc, 1), v);
    }
}

// Header damage is refused with its message and, under it, what the reader
// found; the document keeps its audio.
TEST_F(WaveReader, DamagedHeadersAreRefusedAndChangeNothing) {
    std::string good = WaveBytes(1, 16, 8000, Chunk("data", Le16(Ramp(20))));
    auto Fix = [](std::string s) { return s.replace(4, 4, Le32(static_cast<uint32_t>(s.size() - 8))); };
    auto with = [&](size_t at, const std::string& bytes) {
        std::string s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
        bool withPath;   // titled "Error Loading " + path
    } cases[] = {
        {"short", good.substr(0, 44),
         "No wave Data found in file\r\nThe file holds only 44 bytes, too few for a wave header and its sound.", true},
        {"empty", "", "No wave Data found in file\r\nThe file is empty.", true},
        {"text", "just a few words", "No wave Data found in file\r\nThe file holds only 16 bytes and does not start with \"RIFF\".", true},
        {"no riff", with(0, "RIFX"), "\"RIFF\" chunk is not found in this file\r\nIt starts with \"RIFX\".", true},
        {"no wave", with(8, "WAV\x01"), "\"RIFF\" chunk is not starting with \"WAVE\" in this file\r\nIt holds \"WAV\\x01\".", true},
        {"no fmt", with(12, "fmx "),
         "Format chunk is not found in this file\r\nChunks found: \"fmx \" at byte 13, \"data\" at byte 37.", true},
        {"fmt 14", Fix(WaveBytes(1, 16, 8000, Chunk("data", Le16(Ramp(20)))).replace(16, 4, Le32(14)).replace(34, 2, "")),
         "Format chunk is smaller than required in this file\r\nIt holds 14 bytes; 16 are needed.", true},
        {"no data", with(36, "dat "),
         "Data chunk is not found in this file\r\nChunks found: \"fmt \" at byte 13, \"dat \" at byte 37.", true},
        {"data past the end", with(36, "dat ").replace(40, 4, Le32(5000)),
         "Data chunk is not found in this file\r\nChunks found: \"fmt \" at byte 13, \"dat \" at byte 37.\r\n"
         "The chunk at byte 37 claims 5000 bytes, past the end of the file.", true},
        {"rate", with(24, Le32(999)), "Sampling rate 999 Hz is not supported", false},
        {"channels", with(22, Le16u(3)), "Channel info invalid at byte location 23\r\nThe format gives 3 channels; 1 or 2 can be read.", true},
        {"4 bits", with(34, Le16u(4)), "Bits per sample 4 is invalid or not supported (at byte location 35)", true},
        {"data 1 byte", WaveBytes(2, 16, 8000, Chunk("data", std::string(1, 'x')) + std::string(10, '\0')),
         "Data chunk is too small in this file\r\nIt holds 1 bytes; one frame takes 4.", true},
        {"negative size", with(40, Le32(0xfffffff0u)).replace(36, 4, "junk"),
         "Data chunk is not found in this file\r\nChunks found: \"fmt \" at byte 13, \"junk\" at byte 37.\r\n"
         "The chunk at byte 37 gives a size of -16.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(Doc, 22050, 16, {7, 8, 9});
        Script.Clear();
        std::string path = UserFile("bad.wav", c.bytes);
        EXPECT_FALSE(Load(path));
        EXPECT_EQ(Messages(), (std::vector<std::string>{c.message, "Wave file loading failed"}));
        if (c.withPath) {
            EXPECT_EQ(Script.Shown.front().Title, "Error Loading " + path);
        }
        EXPECT_EQ(Doc.WavFmtFreq, 22050);
        EXPECT_EQ(Channel(Doc, 1), (std::vector<int16_t>{7, 8, 9}));
        EXPECT_EQ(OrgFilesCount(), 0);
    }
}

// A file that ends inside the format chunk faults half way: the fault is shown
// with the reader's own title once the bar is down and the file let go, and the
// document keeps its audio.
TEST_F(WaveReader, AFaultHalfWayIsShownWithTheReadersTitle) {
    std::string path = UserFile("cut.wav", "RIFF" + Le32(1000) + "WAVE" + Chunk("data", Le16(Ramp(10))) + "fmt " +
                                               Le32(16) + Le16u(1));
    Fill(Doc, 22050, 16, {7, 8, 9});
    Ui.Progress = &Ui.Bar;
    Script.Clear();
    EXPECT_FALSE(Load(path));
    ASSERT_EQ(Script.Shown.size(), 2u);
    EXPECT_EQ(Script.Shown[1].Text, "Input past end of file");
    EXPECT_EQ(Script.Shown[1].Title, "Wave file load error");
    EXPECT_FALSE(Ui.Bar.Visible);
    EXPECT_EQ(Channel(Doc, 1), (std::vector<int16_t>{7, 8, 9}));
    EXPECT_EQ(OrgFilesCount(), 0);
}

// Sizes are checked against the file: a header that claims more shows the
// size message and reads what is there; a chunk size of 0 runs to the end.
TEST_F(WaveReader, SizesAreCheckedAgainstTheFile) {
    std::vector<int16_t> v = Ramp(501, 1);
    std::string data = "data" + Le32(1003) + Le16(v);   // claims 501.5 frames, holds 501
    ASSERT_TRUE(Load(UserFile("a.wav", WaveBytes(1, 16, 8000, data))));
    EXPECT_EQ(Channel(Doc, 1), v);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "Header shows that the size of audio is\r\n502 Samples (0.063 Seconds)\r\n"
                             "But as per the size of the file it will be\r\n501 Samples (0.063 Seconds)");

    Script.Clear();
    std::string zero = WaveBytes(1, 16, 8000, "data" + Le32(0) + Le16(Ramp(12)));
    ASSERT_TRUE(Load(UserFile("z.wav", zero)));
    EXPECT_EQ(Channel(Doc, 1), Ramp(12));   // nothing lost at the end
    EXPECT_TRUE(Messages().empty());

    // A RIFF size beyond the file warns and still reads.
    Script.Clear();
    std::string big = WaveBytes(2, 8, 8000, Chunk("data", std::string(20, char(128))));
    big.replace(4, 4, Le32(100000));
    ASSERT_TRUE(Load(UserFile("big.wav", big)));
    EXPECT_EQ(Doc.WavWaveINos, 10);
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages()[0], "\"RIFF\" chunk is shown as bigger than the file size.\r\n"
                             "If loading this file fails you can try renaming it to .raw file");

    // A short canonical file (one 16-bit frame) opens.
    Script.Clear();
    ASSERT_TRUE(Load(UserFile("one.wav", WaveBytes(1, 16, 8000, Chunk("data", Le16({-5}))))));
    EXPECT_EQ(Channel(Doc, 1), (std::vector<int16_t>{-5}));
}

// A header that gives no size (the largest RIFF size, data sizes of 0 or past
// 2 GB) claims nothing: the data run to the end of the file in whole frames,
// and no message shows a length that will not be opened.
TEST_F(WaveReader, AHeaderWithoutSizesOpensWhatIsThereWithoutAClaim) {
    const std::vector<int16_t> v = Ramp(500, 1);   // 250 stereo frames
    struct Case {
        const char* name;
        uint32_t riff, data;
        size_t extraBytes;   // after the frames: no whole frame
    } cases[] = {
        {"largest RIFF size, data size 0", 0xFFFFFFFF, 0, 0},
        {"largest RIFF and data sizes", 0xFFFFFFFF, 0xFFFFFFFF, 0},
        {"largest RIFF size, data size past 2 GB", 0xFFFFFFFF, 0x80000000, 0},
        {"RIFF and data sizes 0", 0, 0, 0},
        {"a part of a frame at the end", 0xFFFFFFFF, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script.Clear();
        std::string bytes = WaveBytes(2, 16, 8000, "data" + Le32(c.data) + Le16(v) + std::string(c.extraBytes, '\x7f'));
        bytes.replace(4, 4, Le32(c.riff));
        ASSERT_TRUE(Load(UserFile("nosize.wav", bytes)));
        EXPECT_EQ(Doc.WavWaveINos, 250);
        EXPECT_EQ(Both(Doc), v);
        EXPECT_TRUE(Messages().empty()) << Messages()[0];
    }
}

// The data is cut into blocks of 2 x BlockLength bytes that point into the file.
TEST_F(WaveReader, BlocksPointIntoTheFile) {
    struct Case {
        int channels, bits;
        int32_t frames;
        std::vector<int32_t> leftOffsets;   // minus the data position
        int32_t lastLength;
    } cases[] = {
        {2, 16, 600000, {0, 1048576, 2097152}, 75712},
        {2, 8, 10, {0}, 10},
        {1, 8, 1048577, {0, 1048576}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        FileMemoClass doc;
        int32_t frameBytes = c.channels * c.bits / 8;
        std::string path = UserFile("b.wav", WaveBytes(c.channels, c.bits, 44100,
                                                       Chunk("data", std::string(size_t(c.frames) * frameBytes, '\x01'))));
        ASSERT_TRUE(OpenSaveClass().FileLoadWave(doc, path)) << ::testing::PrintToString(Messages());
        const int32_t D = 45;
        ASSERT_EQ(doc.BlockCountL(), static_cast<int32_t>(c.leftOffsets.size()));
        std::vector<int32_t> offs;
        for (int32_t i = 1; i <= doc.BlockCountL(); ++i) {
            const BlockInfo& b = Blocks[doc.BlockListL()[i]];
            offs.push_back(b.FileOffset - D);
            if (c.channels == 2) {
                const BlockInfo& r = Blocks[doc.BlockListR()[i]];
                EXPECT_EQ(r.FileOffset, b.FileOffset + c.bits / 8);
                EXPECT_EQ(r.Length, b.Length);
                // Recorded as a pair, so loading reads both channels in one pass.
                bool paired = false;
                for (int32_t k = 1; k <= OrgBlockPairsCount(); ++k)
                    paired |= OrgBlockPairs[k].Left == doc.BlockListL()[i] && OrgBlockPairs[k].Right == doc.BlockListR()[i];
                EXPECT_TRUE(paired);
            }
        }
        std::sort(offs.begin(), offs.end());
        EXPECT_EQ(offs, c.leftOffsets);
        EXPECT_EQ(doc.WavWaveINos, c.frames);
        EXPECT_EQ(AuSndEncoding, 0);
    }
}

// Compressed WAVE without a decoder fails through the codec message, no crash.
TEST_F(WaveReader, CompressedWithoutDecoderFailsCleanly) {
    FormatDecoders = {};
    Fill(Doc, 8000, 16, {1, 2});
    std::string path = UserFile("adpcm.wav", WaveBytes(1, 16, 8000, Chunk("data", std::string(100, '\0')), 2));
    EXPECT_FALSE(Load(path));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "Failed to decode the compressed wave file.\r\n"
                             "You need to install the codec needed to open this file.\r\n"
                             "Contact us if you need help and write us the format tag number.\r\n\r\n"
                             "Format Tag No = 2\r\nFormat Tag Hex No = ????\r\nFormat Name = Unknown\r\n"
                             "Format's Company Name = Unknown\r\nCodec Description = Unknown");
    EXPECT_EQ(Channel(Doc, 1), (std::vector<int16_t>{1, 2}));
}

// With a decoder installed, its PCM intermediate is read in place.
TEST_F(WaveReader, CompressedReadsTheDecodedIntermediate) {
    std::vector<int16_t> v = Ramp(30, -10);
    FormatDecoders = {};
    FormatDecoders.AcmDecodeFile = [&](const std::string&, const std::string& dest, float, std::string&) {
        zvtest::WriteBytes(dest, WaveBytes(1, 16, 16000, Chunk("data", Le16(v))));
        return 1;
    };
    ASSERT_TRUE(Load(UserFile("c.wav", WaveBytes(1, 4, 8000, Chunk("data", std::string(100, '\0')), 17))));
    FormatDecoders = {};
    EXPECT_EQ(Doc.WavFmtFreq, 16000);
    EXPECT_EQ(Channel(Doc, 1), v);
    EXPECT_TRUE(IsRunFolderFile(OrgFiles[Doc.OrgRoFileInUse].FileName));
}

// A compressed file refused after it was decoded leaves no intermediate in the
// run folder, and the refusal names the file the user opened; a decoding that
// failed says what the decoder found.
TEST_F(WaveReader, ARefusedDecodedFileLeavesNothingAndNamesTheUsersFile) {
    struct Case {
        const char* name;
        std::string decoded;   // what the decoder leaves; empty: it fails
        std::string message;
    } cases[] = {
        {"three channels", WaveBytes(3, 16, 8000, Chunk("data", std::string(600, '\1'))),
         "Channel info invalid at byte location 23\r\nThe format gives 3 channels; 1 or 2 can be read."},
        {"empty data", WaveBytes(1, 16, 8000, Chunk("data", "")) + std::string(2, '\0'),
         "Data chunk is too small in this file\r\nIt holds 0 bytes; one frame takes 2."},
        {"cut short", "RIFF", "No wave Data found in file\r\nThe decoder made only 4 bytes of it."},
        {"decoder failed", "",
         "Failed to decode the compressed wave file.\r\nYou need to install the codec needed to open this file.\r\n"
         "Contact us if you need help and write us the format tag number.\r\n\r\nFormat Tag No = 3\r\n"
         "Format Tag Hex No = ????\r\nFormat Name = Unknown\r\nFormat's Company Name = Unknown\r\n"
         "Codec Description = Unknown\r\n\r\nThe decoder said: Decoding failed.\r\nThe header is damaged."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormatDecoders = {};
        FormatDecoders.AcmDecodeFile = [&](const std::string&, const std::string& dest, float, std::string& error) {
            zvtest::WriteBytes(dest, c.decoded);
            if (c.decoded.empty()) error = "Decoding failed.\nThe header is damaged.";
            return c.decoded.empty() ? 0 : 1;
        };
        Script.Clear();
        const std::string path = UserFile("float.wav", WaveBytes(1, 32, 8000, Chunk("data", std::string(400, '\0')), 3));
        EXPECT_FALSE(Load(path));
        ASSERT_FALSE(Script.Shown.empty());
        EXPECT_EQ(Script.Shown[0].Text, c.message);
        if (!c.decoded.empty()) {
            EXPECT_EQ(Script.Shown[0].Title, "Error Loading " + path);
        }
        EXPECT_EQ(zvtest::FilesIn(RunDir), std::vector<std::string>{}) << "the decoded intermediate is gone";
    }
    FormatDecoders = {};
}

} // namespace
