// Compressed WAVE files opened through the reader, decoded by the decoder
// library into a run-folder intermediate.
#include "app/FileHelpers.h"
#include "app/ProgressSeam.h"
#include "formats/CodecLstFrm.h"
#include "formats/OpenSaveAcmClass.h"
#include "platform/acm/AcmFileDecode.h"
#include "tests/formats/FormatsTestSupport.h"
#include <filesystem>

using namespace zv;

namespace {

class AcmDecode : public zvtest::FormatsFixture {
protected:
    void SetUp() override {
        FormatsFixture::SetUp();
        InstallAcmModule();
    }
    void TearDown() override {
        FormatDecoders = {};
        FormatsFixture::TearDown();
    }
    bool Load(const std::string& path) { return OpenSaveClass().FileLoadWave(Doc, path); }
    size_t RunFolderFiles() const {
        size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(RunDir)) n += e.is_regular_file();
        return n;
    }
    FileMemoClass Doc;
};

class RecordingBar : public IProgressBar {
public:
    bool Visible = false;
    float Value = 0;
    std::vector<float> Values;
    int Shows = 0, Hides = 0;
    bool MakeVisible() override { return Visible; }
    void MakeVisible(bool v) override {
        (v ? Shows : Hides) += 1;
        Visible = v;
    }
    int32_t ProgressBarColor() override { return 0; }
    void ProgressBarColor(int32_t) override {}
    void CurrentProgress(float f) override {
        Value = f;
        Values.push_back(f);
    }
    float CurrentProgress() override { return Value; }
};

// sox's compressed files open with sox's own 16-bit decode of them.
TEST_F(AcmDecode, OpensCompressedFilesMadeBySox) {
    if (!zvtest::HaveProgram("sox")) GTEST_SKIP() << "sox missing";
    struct Case {
        const char* encoding;
        const char* bits;
        int channels, rate;
    } cases[] = {
        {"a-law", "8", 1, 8000},     {"a-law", "8", 2, 22050},    {"u-law", "8", 1, 8000},
        {"u-law", "8", 2, 11025},    {"ima-adpcm", "4", 1, 8000}, {"ima-adpcm", "4", 2, 44100},
        {"ms-adpcm", "4", 1, 8000},  {"ms-adpcm", "4", 2, 22050},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.encoding) + " " + std::to_string(c.channels) + " ch");
        const std::string path = Home + "/c" + std::to_string(++n) + ".wav";
        std::vector<std::string> make{"-n", "-r", std::to_string(c.rate), "-c", std::to_string(c.channels),
                                      "-e", c.encoding, "-b", c.bits, path, "synth", "1.3", "sine", "440"};
        if (c.channels == 2) make.insert(make.end(), {"sine", "1000"});
        Sox(make);
        ASSERT_TRUE(Load(path)) << ::testing::PrintToString(Messages());
        EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
        EXPECT_EQ(Doc.WavFmtChannel, c.channels);
        EXPECT_EQ(Doc.WavFmtBits, 16);
        EXPECT_EQ(Doc.WavFmtFreq, c.rate);
        EXPECT_FALSE(Doc.DataChanged);
        EXPECT_EQ(Both(Doc), SoxSamples({path}));
        EXPECT_TRUE(IsRunFolderFile(OrgFiles[Doc.OrgRoFileInUse].FileName));
    }
}

// No codec for the tag, or a header the codec refuses: the codec message
// names the tag, the document keeps its audio and no intermediate is left.
// Chunks before the format chunk (JUNK, LIST) are walked over, as they are for PCM.
TEST_F(AcmDecode, ChunksBeforeTheFormatAreWalkedOver) {
    if (!zvtest::HaveProgram("sox")) GTEST_SKIP() << "sox missing";
    const std::string plain = Home + "/plain.wav", junk = Home + "/junk.wav";
    Sox({"-n", "-r", "8000", "-c", "1", "-e", "ima-adpcm", "-b", "4", plain, "synth", "0.5", "sine", "440"});
    std::string bytes = zvtest::ReadBytes(plain);
    std::string extra = Chunk("JUNK", std::string(28, '\0')) + Chunk("LIST", "INFOISFT" + Le32(5) + "abcde", true);
    bytes.insert(12, extra);
    uint32_t riff = static_cast<uint32_t>(bytes.size() - 8);
    bytes.replace(4, 4, Le32(riff));
    zvtest::WriteBytes(junk, bytes);
    ASSERT_TRUE(Load(junk)) << ::testing::PrintToString(Messages());
    EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
    EXPECT_EQ(Both(Doc), SoxSamples({plain}));
}

// The codec message names the tag, and under it what the decoder found, so a
// missing codec and a damaged header read differently.
TEST_F(AcmDecode, MissingCodecNamesTheTagAndChangesNothing) {
    const std::string missing = "The decoder said: Decoding failed.\r\nNo codec here decodes ";
    struct Case {
        int tag, bits;
        const char* lines;
        std::string said;
    } cases[] = {
        {0x55, 16, "Format Tag No = 85\r\nFormat Tag Hex No = 0055\r\nFormat Name = WAVE_FORMAT_MPEGLAYER3\r\n"
                   "Format's Company Name = Not specified.\r\nCodec Description = ISO/MPEG Layer 3 format tag",
         missing + "MPEG Layer 3 (format tag 85)."},
        {0x0400, 16, "Format Tag No = 1024\r\nFormat Tag Hex No = 0400\r\nFormat Name = WAVE_FORMAT_BTV_DIGITAL\r\n"
                     "Format's Company Name = Brooktree Corporation\r\n"
                     "Codec Description = Brooktree digital audio format",
         missing + "format tag 1024."},
        {0x1234, 16, "Format Tag No = 4660\r\nFormat Tag Hex No = ????\r\nFormat Name = Unknown\r\n"
                     "Format's Company Name = Unknown\r\nCodec Description = Unknown",
         missing + "format tag 4660."},
        // IMA ADPCM with 16 bits a sample and no block layout: refused by the codec.
        {0x11, 16, "Format Tag No = 17\r\nFormat Tag Hex No = 0011\r\nFormat Name = WAVE_FORMAT_DVI_ADPCM\r\n"
                   "Format's Company Name = Intel Corporation\r\nCodec Description = Intel's DVI ADPCM (IMA ADPCM)",
         "The decoder said: Decoding failed.\r\nThe format chunk's values do not fit format tag 17: the header is "
         "damaged."},
    };
    const size_t before = RunFolderFiles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        Script.Shown.clear();
        Fill(Doc, 8000, 16, {5, 6, 7});
        const std::string path =
            UserFile("x.wav", WaveBytes(1, c.bits, 8000, Chunk("data", std::string(400, '\x11')), c.tag));
        EXPECT_FALSE(Load(path));
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0], std::string("Failed to decode the compressed wave file.\r\n"
                                             "You need to install the codec needed to open this file.\r\n"
                                             "Contact us if you need help and write us the format tag number.\r\n\r\n") +
                                     c.lines + "\r\n\r\n" + c.said);
        EXPECT_EQ(Channel(Doc, 1), (std::vector<int16_t>{5, 6, 7}));
        EXPECT_EQ(RunFolderFiles(), before);
    }
}

// A whole ADPCM file of three channels is not damaged: it has more channels
// than the program takes, and says so before anything is decoded. The
// decoder, asked alone, says the same.
TEST_F(AcmDecode, MoreChannelsThanTheProgramTakesIsSaid) {
    if (!zvtest::HaveProgram("sox")) GTEST_SKIP() << "sox missing";
    for (const char* encoding : {"ima-adpcm", "ms-adpcm"}) {
        SCOPED_TRACE(encoding);
        const std::string path = Home + "/" + encoding + ".wav";
        Sox({"-n", "-r", "8000", "-c", "3", "-e", encoding, "-b", "4", path, "synth", "0.3", "sine", "440"});
        Script.Shown.clear();
        Fill(Doc, 8000, 16, {5, 6, 7});
        const size_t before = RunFolderFiles();
        EXPECT_FALSE(Load(path));
        EXPECT_EQ(Messages(), (std::vector<std::string>{"Channel info invalid at byte location 23\r\n"
                                                        "The format gives 3 channels; 1 or 2 can be read.",
                                                        "Wave file loading failed"}));
        EXPECT_EQ(Titles()[0], "Error Loading " + path);
        EXPECT_EQ(Channel(Doc, 1), (std::vector<int16_t>{5, 6, 7}));
        EXPECT_EQ(RunFolderFiles(), before);

        std::atomic<int32_t> percent{0};
        std::atomic<bool> stop{false};
        const std::string tag = std::string(encoding) == "ima-adpcm" ? "17" : "2";
        EXPECT_EQ(DecodeWaveFile(path, Home + "/out.wav", percent, stop),
                  "The file has 3 channels; format tag " + tag + " is decoded with 1 or 2 only.");
    }
}

// A whole file of a format no codec here decodes (64-bit float samples, GSM
// 6.10), made by sox or ffmpeg, is refused naming the format and its tag, and
// is not called damaged; a header of the same tag whose values do not agree is.
TEST_F(AcmDecode, AFormatNoCodecTakesIsNamedAndNotCalledDamaged) {
    if (!zvtest::HaveProgram("sox")) GTEST_SKIP() << "sox missing";
    const std::string source = Home + "/source.wav";
    Sox({"-n", "-r", "8000", "-c", "1", source, "synth", "0.5", "sine", "440"});
    const std::string said = "The decoder said: Decoding failed.\r\n";
    struct Case {
        const char* name;
        std::vector<std::string> make;   // the program and its arguments after the input
        size_t blockAlignTo = 0;         // set the header's block align to this (0: as made)
        std::string decoderSaid;
    } cases[] = {
        {"64-bit float by sox", {"sox", "-V1", source, "-e", "floating-point", "-b", "64"}, 0,
         "No codec here decodes 64-bit floating-point samples (format tag 3)."},
        {"64-bit float stereo by sox", {"sox", "-V1", source, "-c", "2", "-e", "floating-point", "-b", "64"}, 0,
         "No codec here decodes 64-bit floating-point samples (format tag 3)."},
        // ffmpeg gives it the extensible header.
        {"64-bit float by ffmpeg", {"ffmpeg", "-v", "error", "-y", "-i", source, "-c:a", "pcm_f64le"}, 0,
         "No codec here decodes 64-bit floating-point samples (format tag 3 in an extensible header)."},
        {"GSM 6.10 by sox", {"sox", "-V1", source, "-e", "gsm-full-rate"}, 0,
         "No codec here decodes GSM 6.10 (format tag 49)."},
        // 8 bytes a sample in frames of 5: no such file is whole.
        {"64-bit float, frames that do not fit", {"sox", "-V1", source, "-e", "floating-point", "-b", "64"}, 5,
         "The format chunk's values do not fit format tag 3: the header is damaged."},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!zvtest::HaveProgram(c.make[0])) {
            std::cout << c.name << ": left out, " << c.make[0] << " missing\n";
            continue;
        }
        const std::string path = Home + "/made" + std::to_string(++n) + ".wav";
        std::vector<std::string> make = c.make;
        make.push_back(path);
        const ProcessResult p = RunProcess(make, true);
        ASSERT_EQ(p.ExitStatus, 0) << p.Output;
        if (c.blockAlignTo) {
            std::string bytes = zvtest::ReadBytes(path);
            bytes.replace(bytes.find("fmt ") + 8 + 12, 2, Le16u(static_cast<uint16_t>(c.blockAlignTo)));
            zvtest::WriteBytes(path, bytes);
        }
        Script.Shown.clear();
        Fill(Doc, 8000, 16, {5, 6, 7});
        const size_t before = RunFolderFiles();
        EXPECT_FALSE(Load(path));
        ASSERT_EQ(Messages().size(), 1u) << ::testing::PrintToString(Messages());
        const std::string box = Messages()[0];   // Messages() gives a copy
        const size_t at = box.find(said);
        ASSERT_NE(at, std::string::npos) << box;
        EXPECT_EQ(box.substr(at + said.size()), c.decoderSaid);
        EXPECT_EQ(box.find("acmStream"), std::string::npos) << "no name of the code: " << box;
        EXPECT_EQ(Channel(Doc, 1), (std::vector<int16_t>{5, 6, 7}));
        EXPECT_EQ(RunFolderFiles(), before);
    }
}

// Damaged format extensions of formats the decoder takes say the header is
// damaged, not only that a codec is missing.
TEST_F(AcmDecode, ADamagedExtensionSaysSo) {
    if (!zvtest::HaveProgram("sox")) GTEST_SKIP() << "sox missing";
    struct Case {
        const char* name;
        std::vector<std::string> make;
        size_t at;            // from the start of the format chunk's data
        std::string bytes;
    } cases[] = {
        {"float", {"-e", "floating-point", "-b", "32"}, 16, Le16u(40)},       // an extension longer than the chunk
        {"ms adpcm", {"-e", "ms-adpcm", "-b", "4"}, 20, Le16u(0) + Le16u(200)},   // no coefficients
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Home + "/" + std::string(c.name) + ".wav";
        std::vector<std::string> make{"-n", "-r", "8000", "-c", "1"};
        make.insert(make.end(), c.make.begin(), c.make.end());
        make.insert(make.end(), {path, "synth", "0.2", "sine", "440"});
        Sox(make);
        std::string bytes = zvtest::ReadBytes(path);
        bytes.replace(bytes.find("fmt ") + 8 + c.at, c.bytes.size(), c.bytes);
        zvtest::WriteBytes(path, bytes);
        Script.Shown.clear();
        EXPECT_FALSE(Load(path));
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_NE(Messages()[0].find("You need to install the codec"), std::string::npos) << "the message as it was";
        EXPECT_NE(Messages()[0].find("the header is damaged."), std::string::npos) << Messages()[0];
    }
}

TEST(CodecList, LooksUpTagsBySignedNumber) {
    struct Case {
        int16_t tag;
        const char *hex, *name, *company, *desc;
    } cases[] = {
        {85, "0055", "WAVE_FORMAT_MPEGLAYER3", "Not specified.", "ISO/MPEG Layer 3 format tag"},
        {-20480, "b000", "WAVE_FORMAT_WMSP2", "Microsoft Corporation", "Windows Media RT Voice"},
        {0, "0000", "WAVE_FORMAT_UNKNOWN", "Microsoft Corporation", "Unknown or unspecified format"},
        {0x83, "0083", "WAVE_FORMAT_G729A", "AT&amp;T Labs, Inc.", "AT&amp;T G.729A"},
        {9999, "????", "Unknown", "Unknown", "Unknown"},
        {-1, "????", "Unknown", "Unknown", "Unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        std::string hex, name, company, desc;
        CodecLstFrm::GetCodedInfo(c.tag, hex, name, company, desc);
        EXPECT_EQ(hex, c.hex);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(company, c.company);
        EXPECT_EQ(desc, c.desc);
    }
    const std::string& t = CodecLstFrm::CodecTxt();
    EXPECT_EQ(t.rfind("[Codec]\r\n", 0), 0u);
    EXPECT_NE(t.find("\r\nTag-20480=b000|"), std::string::npos);
    EXPECT_EQ(t.substr(t.size() - 2), "\r\n");
}

// The bar advances by the share from where it stood, and is hidden again only
// when the decoding showed it; a failure gives the library's error text.
TEST_F(AcmDecode, ProgressBarShareAndErrorText) {
    if (!zvtest::HaveProgram("sox")) GTEST_SKIP() << "sox missing";
    const std::string src = Home + "/a.wav";
    Sox({"-n", "-r", "8000", "-e", "a-law", src, "synth", "0.5", "sine", "300"});
    for (bool visible : {true, false}) {
        SCOPED_TRACE(visible);
        RecordingBar bar;
        bar.Visible = visible;
        bar.Value = 0.1f;
        Ui.Progress = &bar;
        OpenSaveAcmClass acm;
        ASSERT_TRUE(acm.HandleReady);
        EXPECT_TRUE(acm.AcmDecodeFile(src, NewTempFileName("wav"), 0.8f));
        ASSERT_FALSE(bar.Values.empty());
        EXPECT_FLOAT_EQ(bar.Values.back(), 0.9f);
        EXPECT_EQ(bar.Visible, visible);
        EXPECT_EQ(bar.Shows, visible ? 0 : 1);
        EXPECT_EQ(acm.GetLastError(), "");
        Ui.Progress = nullptr;
    }
    OpenSaveAcmClass acm;
    const std::string missing = Home + "/none.wav";
    EXPECT_FALSE(acm.AcmDecodeFile(missing, NewTempFileName("wav"), 0.8f));
    EXPECT_EQ(acm.GetLastError(), "Decoding failed.\nUnable to open " + missing + " for reading.");
    EXPECT_TRUE(Messages().empty());
}

} // namespace
