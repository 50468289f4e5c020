/*
 * Tests the AU and RAW readers of OpenSaveClass against files built byte by byte in the test and,
 * where sox is installed, files made by sox. Each fixture loads into its own FileMemoClass through
 * Load. It then checks the document's rate, channels and bits, the decoded samples per channel,
 * the global AuSndEncoding and the messages the fixture records. Refused AU loads must leave the
 * document and AuSndEncoding as they were set before the load. RAW loads take rate, channels, bits
 * and start offset from the fixture's Raw value instead of a header.
 */
#include "formats/OpenSaveClass.h"
#include "tests/formats/FormatsTestSupport.h"

using namespace zv;

namespace {

class AuReader : public zvtest::FormatsFixture {
protected:
    bool Load(const std::string& path) { return OpenSaveClass().FileLoadAuSnd(Doc, path); }
    // Builds the header the tests use: the four magic characters, then offset, data size,
    // encoding, rate and channel count in that order. A header plus 20 data bytes makes the
    // 44-byte case, so the header is 24 bytes and an offset of 24 puts the samples right after it.
    static std::string AuHeader(uint32_t offset, uint32_t size, uint32_t enc, uint32_t rate, uint32_t ch,
                                const char* magic = ".snd") {
        return magic + Be32(offset) + Be32(size) + Be32(enc) + Be32(rate) + Be32(ch);
    }
    FileMemoClass Doc;
};

// AU files made by sox: µ-law, 8-bit signed linear and 16-bit linear.
TEST_F(AuReader, ReadsFilesMadeBySox) {
    // The sox cases need the program on the path; without it the test is skipped rather than
    // failed.
    if (!zvtest::HaveProgram("sox")) GTEST_SKIP() << "sox missing";
    struct Case {
        const char* name;
        std::vector<std::string> enc;
        // docBits is the depth the document must report, 16 for µ-law because it is decoded to
        // 16-bit samples. auEnc is the header encoding the loader must leave in AuSndEncoding.
        int channels, docBits, auEnc;
    } cases[] = {
        {"ulaw mono", {"-e", "mu-law"}, 1, 16, 1},
        {"ulaw stereo", {"-e", "mu-law"}, 2, 16, 1},
        {"8 bit", {"-e", "signed", "-b", "8"}, 1, 8, 2},
        {"8 bit stereo", {"-e", "signed", "-b", "8"}, 2, 8, 2},
        {"16 bit stereo", {"-e", "signed", "-b", "16"}, 2, 16, 3},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter gives each case its own file, s1.au to s5.au, under the fixture's home.
        std::string path = Home + "/s" + std::to_string(++n) + ".au";
        // -n is sox's null input, so the synth effect appended last generates a 0.2-second 440 Hz
        // sine at 48 kHz, written to path in the case's encoding.
        std::vector<std::string> make{"-n", "-r", "48000", "-c", std::to_string(c.channels)};
        make.insert(make.end(), c.enc.begin(), c.enc.end());
        make.push_back(path);
        for (const char* s : {"synth", "0.2", "sine", "440"}) make.push_back(s);
        Sox(make);
        ASSERT_TRUE(Load(path)) << ::testing::PrintToString(Messages());
        EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
        EXPECT_EQ(Doc.WavFmtFreq, 48000);
        EXPECT_EQ(Doc.WavFmtChannel, c.channels);
        EXPECT_EQ(Doc.WavFmtBits, c.docBits);
        EXPECT_EQ(AuSndEncoding, c.auEnc);
        std::vector<int16_t> ours = Both(Doc);
        // 8-bit samples are multiplied by 256 before comparing with sox's decoding, so both sides
        // use the 16-bit scale; -128 becomes -32768.
        if (c.docBits == 8)
            for (auto& s : ours) s = static_cast<int16_t>(s * 256);
        EXPECT_EQ(ours, SoxSamples({path}));
    }
}

// Sample coding of the three encodings, and the byte order of the header.
TEST_F(AuReader, SampleCoding) {
    struct Case {
        uint32_t enc;
        std::string data;
        std::vector<int16_t> want;
        // Each case pairs the raw data bytes of one encoding with the mono samples they must
        // decode to and the bit depth the document must report.
        int bits;
    } cases[] = {
        {1, std::string("\xff\x00\x80\x7f", 4), {0, -32124, 32124, 0}, 16},
        {2, std::string("\x80\x00\xff\x7f", 4), {-128, 0, -1, 127}, 8},
        {3, std::string("\x80\x00\x7f\xff\x00\x01\xff\xff", 8), {-32768, 32767, 1, -1}, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.enc);
        // The data start at offset 48: the 24 header bytes plus 24 zero bytes of padding that the
        // reader has to skip. This header also uses the upper-case magic .SND.
        std::string pad(24, '\0');
        std::string path = UserFile("c.au", AuHeader(48, static_cast<uint32_t>(c.data.size()), c.enc, 48000, 1, ".SND") + pad + c.data +
                                                std::string(20, '\0'));
        // The header's size holds; the zeros behind the data are not read.
        ASSERT_TRUE(Load(path)) << ::testing::PrintToString(Messages());
        EXPECT_EQ(Channel(Doc, 1), c.want);
        EXPECT_EQ(Doc.WavFmtBits, c.bits);
        EXPECT_EQ(Doc.WavFmtFreq, 48000);
    }
}

// Damaged headers: refused with the message, the document untouched.
TEST_F(AuReader, DamagedHeadersAreRefused) {
    // Forty filler bytes serve as the data for each case whose header claims 40, so only the
    // header field under test is wrong.
    std::string data(40, '\x10');
    struct Case {
        const char* name;
        std::string bytes;
        // The offset 8 case points inside the 24-byte header and the offset 4000 case past the end
        // of the 64-byte file; both count as no audio data, like a size of 0.
        std::string message;
    } cases[] = {
        {"44 bytes", AuHeader(24, 20, 3, 8000, 1) + std::string(20, 'x'), "No audio Data found in file"},
        {"magic", AuHeader(24, 40, 3, 8000, 1, ".snx") + data, "This is not a Sound Clip (au) file"},
        {"rate", AuHeader(24, 40, 3, 999, 1) + data, "Sampling rate 999 Hz is not supported"},
        {"channels", AuHeader(24, 40, 3, 8000, 3) + data, "Channel info invalid"},
        {"32-bit", AuHeader(24, 40, 5, 8000, 1) + data, "Could not open this format .au file\r\n32-bit linear PCM"},
        {"g721", AuHeader(24, 40, 23, 8000, 1) + data,
         "Could not open this format .au file\r\n8-bit ISDN u-law compressed (CCITT)"},
        {"unknown", AuHeader(24, 40, 99, 8000, 1) + data, "Could not open this format .au file"},
        {"offset past end", AuHeader(4000, 40, 3, 8000, 1) + data, "No audio Data found in file"},
        {"offset in header", AuHeader(8, 40, 3, 8000, 1) + data, "No audio Data found in file"},
        {"size 0", AuHeader(24, 0, 3, 8000, 1) + data, "No audio Data found in file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Before each load the document holds two known samples at 22050 Hz and AuSndEncoding
        // holds 7, a value no case produces, so any change made before the refusal shows up.
        Fill(Doc, 22050, 16, {4, 5});
        Script.Clear();
        AuSndEncoding = 7;
        EXPECT_FALSE(Load(UserFile("d.au", c.bytes)));
        // Every refusal shows two messages: the specific reason first, then the general AU loading
        // failure.
        EXPECT_EQ(Messages(), (std::vector<std::string>{c.message, "Sound Clip (Au) file loading failed"}));
        EXPECT_EQ(Channel(Doc, 1), (std::vector<int16_t>{4, 5}));
        EXPECT_EQ(AuSndEncoding, 7);
    }
}

// A header that claims more than the file holds: the size message and what is there.
TEST_F(AuReader, SizeBeyondTheFile) {
    // Thirty ramp samples are written high byte first, giving 60 data bytes.
    std::vector<int16_t> v = Ramp(30, 100);
    std::string be;
    for (int16_t s : v) be += std::string{static_cast<char>(uint16_t(s) >> 8), static_cast<char>(s & 0xff)};
    // The header claims 2060 bytes, which is 1030 samples or 1.030 seconds at 16 bits mono and
    // 1000 Hz. The file holds 60 bytes, which is 30 samples or 0.030 seconds. The load still
    // succeeds with those 30 samples and shows both figures in one message.
    ASSERT_TRUE(Load(UserFile("s.au", AuHeader(24, 2060, 3, 1000, 1) + be)));
    EXPECT_EQ(Channel(Doc, 1), v);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Header shows that the size of audio is\r\n1030 Samples (1.030 Seconds)\r\n"
                                                    "But as per the size of the file it will be\r\n30 Samples (0.030 Seconds)"}));
    // All bits set: the size is unknown and the data run to the end, quietly.
    Script.Clear();
    // The first load's messages were cleared just before, so the empty check covers this load
    // alone.
    ASSERT_TRUE(Load(UserFile("u.au", AuHeader(24, 0xffffffffu, 3, 1000, 1) + be)));
    EXPECT_EQ(Channel(Doc, 1), v);
    EXPECT_TRUE(Messages().empty());
}

// Loads through FileLoadRaw, whose format comes from the fixture's Raw value and whose go-ahead
// comes from RawOk; each test sets both before loading.
class RawReader : public zvtest::FormatsFixture {
protected:
    bool Load(const std::string& path) { return OpenSaveClass().FileLoadRaw(Doc, path); }
    FileMemoClass Doc;
};

// RAW frames by the chosen format and offset.
TEST_F(RawReader, FormatAndOffset) {
    // The bytes 1 to 9 make it easy to see in the expected samples which bytes went into which
    // frame.
    std::string bytes("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9);
    struct Case {
        // 8-bit RAW is read as unsigned, so 128 is subtracted from each byte. In the 8-bit stereo
        // case from byte 2, even bytes go to the left channel and odd bytes to the right.
        int channels, bits, start;
        std::vector<int16_t> left, right;
    } cases[] = {
        {2, 16, 1, {0x0201, 0x0605}, {0x0403, 0x0807}},   // the ninth byte is no whole frame
        {1, 16, 4, {0x0504, 0x0706, 0x0908}, {}},
        {1, 8, 1, {1 - 128, 2 - 128, 3 - 128, 4 - 128, 5 - 128, 6 - 128, 7 - 128, 8 - 128, 9 - 128}, {}},
        {2, 8, 2, {2 - 128, 4 - 128, 6 - 128, 8 - 128}, {3 - 128, 5 - 128, 7 - 128, 9 - 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        // Raw is filled with rate, channels, bits and start. Start counts from 1, so start 4 skips
        // three bytes and the first 16-bit sample 0x0504 comes from bytes 4 and 5, low byte first.
        Raw = {11025, c.channels, c.bits, c.start};
        ASSERT_TRUE(Load(UserFile("r.raw", bytes)));
        EXPECT_EQ(Doc.WavFmtFreq, 11025);
        EXPECT_EQ(Doc.WavFmtBits, c.bits);
        EXPECT_EQ(Channel(Doc, 1), c.left);
        if (c.channels == 2) {
            EXPECT_EQ(Channel(Doc, 2), c.right);
        }
    }
    // After RAW loads, AuSndEncoding must read 0.
    EXPECT_EQ(AuSndEncoding, 0);
}

// Cancel is a quiet failure; a too-short or missing file says so.
TEST_F(RawReader, CancelAndShortFiles) {
    Fill(Doc, 8000, 16, {1});
    // With RawOk false the format question is answered with cancel: the load fails without a
    // message and the document keeps its one sample.
    RawOk = false;
    EXPECT_FALSE(Load(UserFile("x.snd", std::string(100, '\0'))));
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Channel(Doc, 1), (std::vector<int16_t>{1}));
    RawOk = true;
    // Seven bytes are too few to load and give a size message; the missing file gives only the
    // general failure.
    std::string small = UserFile("s.raw", "1234567");
    EXPECT_FALSE(Load(small));
    EXPECT_FALSE(Load(Home + "/missing.raw"));
    EXPECT_EQ(Messages(), (std::vector<std::string>{"File size is too small to load", "Raw file loading failed",
                                                    "Raw file loading failed"}));
    EXPECT_EQ(Script.Shown[0].Title, "Error Loading " + small);
    // Only one question was asked for three loads, so the short and missing files are refused
    // before the format is asked for.
    EXPECT_EQ(RawAsked, 1);
}

// A RAW file written here and read back gives the same samples; sox's RAW too.
TEST_F(RawReader, RoundTripAndSoxRaw) {
    std::vector<int16_t> l = Ramp(2000, -1000), r = Ramp(2000, 5);
    // The stereo ramps are written with FileWriteRaw, then read into a fresh document with the
    // matching format: 22050 Hz, two channels, 16 bits, start 1.
    Fill(Doc, 22050, 16, l, r);
    std::string path = Home + "/rt.raw";
    ASSERT_TRUE(OpenSaveClass().FileWriteRaw(Doc, path));
    FileMemoClass back;
    Raw = {22050, 2, 16, 1};
    ASSERT_TRUE(OpenSaveClass().FileLoadRaw(back, path));
    EXPECT_EQ(Channel(back, 1), l);
    EXPECT_EQ(Channel(back, 2), r);
    // The sox part comes after the round trip, so a missing sox skips only that second half.
    if (!zvtest::HaveProgram("sox")) GTEST_SKIP() << "sox missing";
    std::string s8 = Home + "/s8.raw";
    // sox writes headerless unsigned 8-bit mono at 8000 Hz, and Raw is given the same format. The
    // loaded samples are scaled by 256 before comparing with sox's reading of the same file.
    Sox({"-n", "-r", "8000", "-e", "unsigned", "-b", "8", "-c", "1", "-t", "raw", s8, "synth", "0.1", "sine", "300"});
    Raw = {8000, 1, 8, 1};
    ASSERT_TRUE(Load(s8));
    std::vector<int16_t> ours = Channel(Doc, 1);
    for (auto& s : ours) s = static_cast<int16_t>(s * 256);
    EXPECT_EQ(ours, SoxSamples({"-t", "raw", "-r", "8000", "-e", "unsigned", "-b", "8", "-c", "1", s8}));
}

} // namespace
