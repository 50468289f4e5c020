#include "app/FileHelpers.h"
#include "formats/OpenSaveClass.h"
#include "app/ProgressSeam.h"
#include "platform/FileReplacer.h"
#include "platform/Paths.h"
#include "storage/StoreFileIO.h"
#include <unistd.h>
#include "storage/ResultFile.h"
#include "tests/formats/FormatsTestSupport.h"
#include <sys/stat.h>

using namespace zv;

namespace {

class Writers : public zvtest::FormatsFixture {
protected:
    FileMemoClass Doc;
    OpenSaveClass Os;
};

std::vector<int16_t> Scaled8(std::vector<int16_t> v) {
    for (auto& s : v) s = static_cast<int16_t>(s * 256);
    return v;
}

// WAVE, RAW and AU files written here are read by sox with the same samples.
TEST_F(Writers, SoxReadsWhatIsWritten) {
    if (!zvtest::HaveProgram("sox")) GTEST_SKIP() << "sox missing";
    std::vector<int16_t> L8{-128, -1, 0, 1, 127, 64, -64}, R8{5, -5, 100, -100, 0, 127, -128};
    std::vector<int16_t> L16{-32768, -1, 0, 1, 32767, 1234, -4321}, R16{7, -7, 30000, -30000, 0, 2, -2};
    struct Case {
        const char* name;
        int bits;
        bool stereo;
        const char* ext;
        int auEnc;
        std::vector<std::string> soxIn;   // type arguments for a headerless file
    } cases[] = {
        {"wav 8 mono", 8, false, "wav", 0, {}},
        {"wav 8 stereo", 8, true, "wav", 0, {}},
        {"wav 16 mono", 16, false, "wav", 0, {}},
        {"wav 16 stereo", 16, true, "wav", 0, {}},
        {"raw 16 stereo", 16, true, "raw", 0, {"-t", "raw", "-r", "8000", "-e", "signed", "-b", "16", "-c", "2", "-L"}},
        {"raw 8 mono", 8, false, "raw", 0, {"-t", "raw", "-r", "8000", "-e", "unsigned", "-b", "8", "-c", "1"}},
        {"au 16 stereo", 16, true, "au", 3, {}},
        {"au 8 mono", 8, false, "au", 2, {}},
        {"au ulaw", 16, false, "au", 1, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& l = c.bits == 8 ? L8 : L16;
        const auto& r = c.bits == 8 ? R8 : L16;
        Fill(Doc, 8000, c.bits, l, c.stereo ? (c.bits == 8 ? R8 : R16) : std::vector<int16_t>{});
        std::string path = Home + "/w" + std::to_string(++n) + "." + c.ext;
        AuSndEncoding = c.auEnc;
        bool ok = std::string(c.ext) == "wav" ? Os.FileWriteWave(Doc, path)
                  : std::string(c.ext) == "raw" ? Os.FileWriteRaw(Doc, path)
                                                : Os.FileWriteAuSnd(Doc, path);
        ASSERT_TRUE(ok) << ::testing::PrintToString(Messages());
        std::vector<std::string> in = c.soxIn;
        in.push_back(path);
        std::vector<int16_t> got = SoxSamples(in);
        std::vector<int16_t> want = Both(Doc);
        if (c.bits == 8) want = Scaled8(want);
        if (c.auEnc == 1) {
            const std::vector<int16_t> ulaw{-32124, 0, 0, 0, 32124, 1244, -4348};   // nearest levels
            want = ulaw;
        }
        EXPECT_EQ(got, want);
        if (std::string(c.ext) != "raw") {
            EXPECT_EQ(SoxInfo(path, "-c"), c.stereo ? "2" : "1");
            EXPECT_EQ(SoxInfo(path, "-r"), "8000");
            EXPECT_EQ(SoxInfo(path, "-s"), std::to_string(l.size()));
        }
        (void)r;
    }
}

// The exact bytes of small files: headers and sample coding.
TEST_F(Writers, ExactBytes) {
    Fill(Doc, 8000, 8, {-128, 127, 0});
    std::string p = Home + "/a.wav";
    ASSERT_TRUE(Os.FileWriteWave(Doc, p));
    std::string b = zvtest::ReadBytes(p);
    ASSERT_EQ(b.size(), 47u);
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(b.substr(4, 4), Le32(39));
    EXPECT_EQ(b.substr(40, 4), Le32(3));
    EXPECT_EQ(b.substr(44), std::string("\x00\xff\x80", 3));

    Fill(Doc, 8000, 16, {1, -2, 3}, {-4, 5, -6});
    AuSndEncoding = 3;
    ASSERT_TRUE(Os.FileWriteAuSnd(Doc, Home + "/a.au"));
    b = zvtest::ReadBytes(Home + "/a.au");
    EXPECT_EQ(b.substr(0, 24), ".snd" + Be32(24) + Be32(12) + Be32(3) + Be32(8000) + Be32(2));
    EXPECT_EQ(b.substr(24), std::string("\x00\x01\xff\xfc\xff\xfe\x00\x05\x00\x03\xff\xfa", 12));

    // µ-law codes: nearest level, ties to the larger magnitude.
    struct { int16_t s; uint8_t code; } mu[] = {{0, 255}, {-1, 127}, {32767, 128}, {32124, 128}, {-32768, 0}, {4, 254}};
    for (auto m : mu) EXPECT_EQ(MuLawCode(m.s), m.code) << m.s;
    // 8-bit linear AU is signed.
    Fill(Doc, 8000, 8, {-128, 0, 127});
    AuSndEncoding = 0;
    ASSERT_TRUE(Os.FileWriteAuSnd(Doc, Home + "/b.au"));
    EXPECT_TRUE(Messages().empty());   // 8-bit: no question
    EXPECT_EQ(zvtest::ReadBytes(Home + "/b.au").substr(12, 4), Be32(2));
    EXPECT_EQ(zvtest::ReadBytes(Home + "/b.au").substr(24), std::string("\x80\x00\x7f", 3));
}

// The channel choice: both, left, right, and a one-channel document.
TEST_F(Writers, ChannelChoice) {
    struct Case {
        bool stereo;
        int32_t workChn;
        std::vector<int16_t> want;   // interleaved as written
    } cases[] = {
        {true, 0, {1, 10, 2, 20, 3, 30}}, {true, 1, {1, 2, 3}}, {true, 2, {10, 20, 30}},
        {false, 0, {1, 2, 3}},            {false, 2, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.workChn);
        Fill(Doc, 8000, 16, {1, 2, 3}, c.stereo ? std::vector<int16_t>{10, 20, 30} : std::vector<int16_t>{});
        std::string p = Home + "/c.raw";
        ASSERT_TRUE(Os.FileWriteRawPart(Doc, 1, 3, c.workChn, p));
        EXPECT_EQ(zvtest::ReadBytes(p), Le16(c.want));
        ASSERT_TRUE(Os.FileWriteWavePart(Doc, 2, 3, c.workChn, Home + "/c.wav"));
        std::string w = zvtest::ReadBytes(Home + "/c.wav");
        EXPECT_EQ(w.substr(22, 2), Le16u(c.want.size() == 6 ? 2 : 1));
    }
}

// Refusals change nothing on disk; a failing write leaves the old file.
TEST_F(Writers, RefusalsAndFailuresLeaveTheTarget) {
    std::string target = UserFile("keep.wav", "old contents");
    FileMemoClass empty;
    EXPECT_FALSE(Os.FileWriteWave(empty, target));
    Fill(Doc, 8000, 16, {1, 2, 3});
    EXPECT_FALSE(Os.FileWriteWavePart(Doc, 0, 2, 0, target));
    EXPECT_FALSE(Os.FileWriteWavePart(Doc, 1, 4, 0, target));
    EXPECT_FALSE(Os.FileWriteWavePart(Doc, 3, 2, 0, target));
    EXPECT_FALSE(Os.FileWriteWave(Doc, ""));
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Zero size wave found", "Invalid selection to save selected",
                                                    "Invalid selection to save selected",
                                                    "Invalid selection to save selected",
                                                    "No file name given to write"}));
    EXPECT_EQ(zvtest::ReadBytes(target), "old contents");

    // An 8-bit sample outside its range stops the write half way: the old file stays.
    Script.Clear();
    Fill(Doc, 8000, 8, {1, 2, 300});
    EXPECT_FALSE(Os.FileWriteWave(Doc, target));
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Overflow"}));
    EXPECT_EQ(Script.Shown[0].Title, "Wave file write error");
    EXPECT_EQ(zvtest::ReadBytes(target), "old contents");
    // No temporary file is left beside it.
    EXPECT_EQ(ListFiles(Home).size(), 1u);

    // A folder that takes no new file (for root too) over an old file that
    // could be written: the writer meets the folder's refusal itself and
    // takes the error exit, the old file untouched.
    Script.Clear();
    const std::vector<std::pair<std::string, std::string>> old{{"x.wav", "old"}};
    zvtest::UnwritableFolder ro(old, zvtest::UnwritableFolder::FilesStay::Writable);
    if (ro.Path().empty()) GTEST_SKIP() << "no folder can be made that this user cannot write";
    Fill(Doc, 8000, 16, {1, 2, 3});
    ASSERT_FALSE(IsReadOnlyFile(ro.Path() + "/x.wav")) << "the old file itself takes writes";
    EXPECT_FALSE(Os.FileWriteWave(Doc, ro.Path() + "/x.wav"));
    EXPECT_EQ(Messages().size(), 1u) << "the failure is told";
    EXPECT_EQ(zvtest::ReadBytes(ro.Path() + "/x.wav"), "old");
    EXPECT_EQ(zvtest::FilesIn(ro.Path()), std::vector<std::string>{"x.wav"});
}

// A document too long for the format's 32-bit sizes is refused before the
// target is touched; RAW has no such limit in its header.
TEST_F(Writers, TooLongForThirtyTwoBitsIsRefusedFirst) {
    // 2^30 stereo 16-bit frames: 4 GiB of data, held as silence blocks.
    const int32_t frames = 1 << 30;
    Doc.WavFmtFreq = 44100;
    Doc.WavFmtBits = 16;
    Doc.WavFmtChannel = 2;
    BlockCarrBuffClass l, r;
    l.BuffBlocksPutFresh({0, BlockNew(frames, BlkSilence)});
    r.BuffBlocksPutFresh({0, BlockNew(frames, BlkSilence)});
    Blocks[l.BlockList[1]].WavePos = 1;
    Blocks[r.BlockList[1]].WavePos = 1;
    Doc.SwitchUndoOff = true;
    ASSERT_TRUE(Doc.WaveDataInsert(1, 0, l, r, "", true));
    Doc.SwitchUndoOff = false;
    Ui.Releases = 0;
    const int& released = Ui.Releases;
    std::string wav = UserFile("long.wav", "old"), au = UserFile("long.au", "old");
    EXPECT_FALSE(Os.FileWriteWave(Doc, wav));
    AuSndEncoding = 3;
    EXPECT_FALSE(Os.FileWriteAuSnd(Doc, au));
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Messages()[0], "The audio is too long to be saved as a WAVE file.\r\n"
                             "Its size would pass the 4 GB the file format can describe.");
    EXPECT_EQ(zvtest::ReadBytes(wav), "old");
    EXPECT_EQ(zvtest::ReadBytes(au), "old");
    EXPECT_EQ(released, 0);
}

// Writing over the file a document reads in place: its blocks move off first
// (no block reads that file any more), the server is asked to let go, and the
// document still holds its samples.
TEST_F(Writers, ReplacesTheFileADocumentUsesInPlace) {
    std::vector<int16_t> v = Ramp(1000, -500);
    std::string path = UserFile("self.wav", WaveBytes(1, 16, 8000, Chunk("data", Le16(v))));
    ASSERT_TRUE(Os.FileLoadWave(Doc, path));
    Ui.Releases = 0;
    const int& released = Ui.Releases;
    ASSERT_TRUE(Os.FileWriteWavePart(Doc, 101, 200, 0, path));
    EXPECT_EQ(released, 1);
    EXPECT_EQ(Channel(Doc, 1), v);
    for (int32_t i = 1; i <= Doc.BlockCountL(); ++i) {
        const BlockInfo& b = Blocks[Doc.BlockListL()[i]];
        if (b.Kind == BlkOrgFile) { EXPECT_FALSE(SamePath(OrgFiles[b.FileIndex].FileName, path)); }
    }
    FileMemoClass back;
    ASSERT_TRUE(Os.FileLoadWave(back, path));
    EXPECT_EQ(Channel(back, 1), std::vector<int16_t>(v.begin() + 100, v.begin() + 200));
}

// A file another reader holds with writing denied is not replaced.
TEST_F(Writers, FileHeldByAnotherReaderIsNotReplaced) {
    std::string path = UserFile("held.wav", WaveBytes(1, 16, 8000, Chunk("data", Le16(Ramp(10)))));
    int fd = StoreOpenForRead(path, true);
    Fill(Doc, 8000, 16, {1, 2, 3});
    EXPECT_FALSE(Os.FileWriteWave(Doc, path));
    EXPECT_EQ(Messages(), (std::vector<std::string>{"This file is in use by another program and cannot be replaced:\r\n" + path}));
    close(fd);
    EXPECT_TRUE(Os.FileWriteWave(Doc, path));
}

// The question of the AU save is asked once and remembered; selections ask each time.
TEST_F(Writers, AuEncodingQuestion) {
    Fill(Doc, 8000, 16, {1000, -1000});
    Script.MsgAnswers = {vbYes};
    ASSERT_TRUE(Os.FileWriteAuSnd(Doc, Home + "/q1.au"));
    EXPECT_EQ(AuSndEncoding, 1);
    ASSERT_TRUE(Os.FileWriteAuSnd(Doc, Home + "/q2.au"));
    ASSERT_EQ(Script.Shown.size(), 1u);
    EXPECT_EQ(Script.Shown[0].Title, "Choose .au file compress option");
    const std::string question = "Do you wish to compress the 16-bit data to 8-bit uLaw?\r\n"
                                 "Click 'Yes' - save space & lose quality\r\nClick 'No' - retain quality";
    EXPECT_EQ(Script.Shown[0].Text, question);
    AuSndEncoding = 0;
    Script.Clear();
    Script.MsgAnswers = {vbNo, vbNo};
    ASSERT_TRUE(Os.FileWriteAuSndPart(Doc, 1, 2, 0, Home + "/q3.au"));
    ASSERT_TRUE(Os.FileWriteAuSndPart(Doc, 1, 2, 0, Home + "/q4.au"));
    ASSERT_EQ(Script.Shown.size(), 2u);
    EXPECT_EQ(Script.Shown[0].Text, question) << "a selection is asked the same question";
    EXPECT_EQ(AuSndEncoding, 0);
    EXPECT_EQ(zvtest::ReadBytes(Home + "/q4.au").size(), 24u + 4u);

    // 8-bit linear remembered from an 8-bit file never narrows 16-bit audio: asked instead.
    AuSndEncoding = 2;
    Script.Clear();
    Script.MsgAnswers = {vbNo};
    ASSERT_TRUE(Os.FileWriteAuSnd(Doc, Home + "/q5.au"));
    EXPECT_EQ(Script.Shown.size(), 1u);
    EXPECT_EQ(AuSndEncoding, 3);
    EXPECT_EQ(zvtest::ReadBytes(Home + "/q5.au").substr(12, 4), Be32(3));
}

// WriteWaveFile (the Auto Dump's writer) checks its arguments and writes.
TEST_F(Writers, WriteWaveFileFromArrays) {
    AudioPart p;
    p.Bits = 16;
    p.Channels = 2;
    p.Rate = 11025;
    p.Left = {0, 1, 2};
    p.Right = {0, -1, -2};
    p.Length = 2;
    std::string path = Home + "/dump.wav";
    ASSERT_TRUE(WriteWaveFile(p, path));
    EXPECT_EQ(zvtest::ReadBytes(path), WaveBytes(2, 16, 11025, "data" + Le32(8) + Le16({1, -1, 2, -2})));
    p.Bits = 12;
    EXPECT_FALSE(WriteWaveFile(p, path));
    p.Bits = 16;
    p.Length = 5;   // longer than the arrays
    EXPECT_FALSE(WriteWaveFile(p, path));
    p.Length = 0;
    EXPECT_FALSE(WriteWaveFile(p, path));
    EXPECT_FALSE(WriteWaveFile(p, ""));
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Format not Known to write wave file", "Subscript out of range",
                                                    "Zero size wave found", "No file name given to write"}));
}

} // namespace

namespace {

// The progress bar: dark green while reading, red while writing, hidden after
// either, also after a failure.
class ProgressRecorder : public IProgressBar {
public:
    bool Visible = false;
    std::vector<int32_t> Colors;
    float Last = 0;
    bool MakeVisible() override { return Visible; }
    void MakeVisible(bool v) override { Visible = v; }
    int32_t ProgressBarColor() override { return Colors.empty() ? 0 : Colors.back(); }
    void ProgressBarColor(int32_t c) override { Colors.push_back(c); }
    void CurrentProgress(float f) override { Last = f; }
    float CurrentProgress() override { return Last; }
};

TEST_F(Writers, ProgressBarColours) {
    ProgressRecorder bar;
    Ui.Progress = &bar;
    std::string path = UserFile("p.wav", WaveBytes(1, 16, 8000, Chunk("data", Le16(Ramp(10)))));
    EXPECT_TRUE(Os.FileLoadWave(Doc, path));
    EXPECT_TRUE(Os.FileWriteWave(Doc, Home + "/q.wav"));
    EXPECT_FALSE(Os.FileLoadWave(Doc, Home + "/missing.wav"));
    EXPECT_FALSE(Os.FileWriteWavePart(Doc, 5, 1, 0, Home + "/q.wav"));
    Ui.Progress = nullptr;
    EXPECT_EQ(bar.Colors, (std::vector<int32_t>{25600, 255, 25600, 255}));
    EXPECT_FALSE(bar.Visible);
}

} // namespace

namespace {

// A canonical file opened in place and written back over several steps gives
// the same bytes; as 16-bit Sun audio, the same samples big-endian.
TEST_F(Writers, WriteBackIsByteExact) {
    struct Case {
        int channels, bits;
        int32_t frames;
    } cases[] = {{2, 16, 600000}, {1, 16, 5001}, {1, 8, 2100000}, {2, 8, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        std::string data(size_t(c.frames) * c.channels * c.bits / 8, '\0');
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 7919) >> 3);
        std::string original = WaveBytes(c.channels, c.bits, 44100, Chunk("data", data));
        std::string in = UserFile("in.wav", original), out = Home + "/out.wav";
        FileMemoClass doc;
        ASSERT_TRUE(Os.FileLoadWave(doc, in));
        ASSERT_TRUE(Os.FileWriteWave(doc, out));
        EXPECT_TRUE(zvtest::ReadBytes(out) == original);
        ASSERT_TRUE(Os.FileWriteRaw(doc, out));
        EXPECT_TRUE(zvtest::ReadBytes(out) == data);
        if (c.bits != 16) continue;
        AuSndEncoding = 3;
        ASSERT_TRUE(Os.FileWriteAuSnd(doc, Home + "/out.au"));
        std::string be = data;
        for (size_t i = 0; i + 1 < be.size(); i += 2) std::swap(be[i], be[i + 1]);
        const std::string head = ".snd" + Be32(24) + Be32(static_cast<uint32_t>(data.size())) + Be32(3) + Be32(44100) +
                                 Be32(static_cast<uint32_t>(c.channels));
        EXPECT_TRUE(zvtest::ReadBytes(Home + "/out.au") == head + be);
    }
}

} // namespace

namespace {

// Every 16-bit value coded as µ-law and decoded by sox lands on the level
// nearest to it, judged against sox's own µ-law table (ties to the larger
// magnitude, the same sign as the sample).
TEST_F(Writers, MuLawIsNearestBySoxsTable) {
    if (!zvtest::HaveProgram("sox")) GTEST_SKIP() << "sox missing";
    std::string codes;
    for (int c = 0; c < 256; ++c) codes += static_cast<char>(c);
    std::string table = UserFile("codes.ul", codes);
    std::vector<int16_t> soxTable = SoxSamples({"-t", "ul", "-r", "8000", "-c", "1", table});
    ASSERT_EQ(soxTable.size(), 256u);
    std::vector<int16_t> all(65536);
    for (int i = 0; i < 65536; ++i) all[i] = static_cast<int16_t>(i - 32768);
    Fill(Doc, 8000, 16, all);
    AuSndEncoding = 1;
    std::string path = Home + "/all.au";
    ASSERT_TRUE(Os.FileWriteAuSnd(Doc, path));
    std::vector<int16_t> got = SoxSamples({path});
    ASSERT_EQ(got.size(), all.size());
    int wrong = 0;
    for (int i = 0; i < 65536 && wrong < 5; ++i) {
        int s = all[i];
        int best = -1, bestD = 1 << 30;
        for (int c = (s >= 0 ? 128 : 0); c < (s >= 0 ? 256 : 128); ++c) {
            int d = std::abs(soxTable[c] - s);
            if (d < bestD) bestD = d, best = soxTable[c];
        }
        if (got[i] != best) {
            ++wrong;
            ADD_FAILURE() << "sample " << s << " decodes as " << got[i] << ", nearest level " << best;
        }
    }
}

} // namespace

namespace {

// A document whose audio is a routine's result (stored as a file of the run
// folder) saves to the bytes the samples give, 16-bit and 8-bit alike.
TEST_F(Writers, ResultsStoredInAFileSaveAsTheirSamples) {
    for (int bits : {16, 8}) {
        SCOPED_TRACE(bits);
        const int32_t n = 70001;
        std::vector<int16_t> l(n), r(n);
        for (int32_t i = 0; i < n; ++i) {
            const int64_t k = i;
            l[i] = static_cast<int16_t>(bits == 8 ? (k * 37) % 256 - 128 : (k * 7919) % 65536 - 32768);
            r[i] = static_cast<int16_t>(bits == 8 ? (k * 11) % 256 - 128 : (k * 104729) % 65536 - 32768);
        }
        BlockCarrBuffClass bl, br;
        {
            ResultFile f(2, bits);
            f.Append(0, l.data(), n);
            f.Append(1, r.data(), n);
            f.Finish(bl, &br);
        }
        FileMemoClass doc;
        doc.WavFmtChannel = 2;
        doc.WavFmtBits = bits;
        doc.WavFmtFreq = 22050;
        doc.WaveDataInsert(1, 0, bl, br, "", true);
        std::string data;
        for (int32_t i = 0; i < n; ++i)
            for (int16_t v : {l[i], r[i]}) {
                if (bits == 8) data += static_cast<char>(v + 128);
                else data += Le16({v});
            }
        const std::string out = Home + "/result.wav";
        ASSERT_TRUE(Os.FileWriteWave(doc, out));
        EXPECT_TRUE(zvtest::ReadBytes(out) == WaveBytes(2, bits, 22050, Chunk("data", data)));
    }
}

} // namespace
