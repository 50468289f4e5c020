#include "app/FileHelpers.h"
#include "app/Settings.h"
#include "formats/EncoderProgramMod.h"
#include "formats/ID3Module.h"
#include "formats/OpenAudioMod.h"
#include "formats/OpenSaveClass.h"
#include "platform/Paths.h"
#include "tests/formats/FormatsTestSupport.h"
#include <cmath>
#include <dirent.h>
#include <sys/stat.h>

using namespace zv;

namespace {

// A folder name no shell would pass through unquoted.
const char* const Awkward = "dir with space $(echo x) ;&'\"`*";

using zvtest::FilesIn;

std::vector<std::string> IntermediatesIn(const std::string& folder) {
    std::vector<std::string> v;
    for (const auto& f : FilesIn(folder))
        if (f.rfind("tm", 0) == 0 && f.size() > 4 && f.compare(f.size() - 4, 4, ".wav") == 0) v.push_back(f);
    return v;
}

class Mp3 : public zvtest::FormatsFixture {
protected:
    void SetUp() override {
        FormatsFixture::SetUp();
        if (!zvtest::HaveProgram("lame") || !zvtest::HaveProgram("sox")) GTEST_SKIP() << "lame or sox missing";
        InstallMp3Module();
        Dir = JoinPath(zvtest::FreshFolder("mp3"), Awkward);
        ::mkdir(Dir.c_str(), 0755);
        Ui.Mp3Params = [this](int32_t freq, int32_t& rate, int32_t& mode) {
            ++Asked;
            AskedFreq = freq;
            ProposedRate = rate;
            if (!AskOk) return false;
            rate = ChosenRate;
            mode = 2;
            return true;
        };
        Ui.EncoderProgram = [this](int32_t) { ++ChoiceShown; };
    }
    void TearDown() override {
        FormatDecoders.LoadMp3 = {};
        FormatsFixture::TearDown();
    }
    static std::vector<int16_t> Tone(int32_t n, double hz, int32_t rate) {
        std::vector<int16_t> v(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * hz * i / rate));
        return v;
    }
    // An MP3 made by lame from a sox tone.
    std::string LameFile(int32_t rate, int channels, double seconds, const std::string& name) {
        std::string wav = JoinPath(Dir, name + ".wav"), mp3 = JoinPath(Dir, name + ".mp3");
        Sox({"-n", "-r", std::to_string(rate), "-c", std::to_string(channels), "-b", "16", wav, "synth",
             std::to_string(seconds), "sine", "440"});
        // A bit rate high enough that lame keeps the sampling rate.
        ProcessResult p = RunProcess({"lame", "--quiet", "-b", rate > 25000 ? "128" : "64", wav, mp3});
        EXPECT_EQ(p.ExitStatus, 0) << p.Output;
        return mp3;
    }
    static int64_t Size(const std::string& path) {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
    }
    // Frames per channel lame's decoder gives back for an MP3 file.
    static int64_t DecodedFrames(const std::string& mp3, int channels, int32_t& rate) {
        std::string wav = mp3 + ".back.wav";
        ProcessResult p = RunProcess({"lame", "--quiet", "--decode", mp3, wav});
        EXPECT_EQ(p.ExitStatus, 0) << p.Output;
        rate = std::stoi(SoxInfo(wav, "-r"));
        EXPECT_EQ(SoxInfo(wav, "-c"), std::to_string(channels));
        return std::stoll(SoxInfo(wav, "-s"));
    }

    FileMemoClass Doc;
    OpenSaveClass Os;
    std::string Dir;
    int Asked = 0, ChoiceShown = 0;
    int32_t AskedFreq = 0, ProposedRate = 0, ChosenRate = 96;
    bool AskOk = true;
};

// lame's decoder drops its delay and padding but may keep part of a frame;
// sox keeps them all: the delay and up to two frames of padding.
constexpr int64_t LameSlack = 1728;
constexpr int64_t SoxSlack = 3456;

TEST_F(Mp3, OpensWhatLameMade) {
    struct Case {
        int32_t rate;
        int channels;
        double seconds;
    } cases[] = {{44100, 2, 1.0}, {22050, 1, 0.5}, {8000, 1, 2.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        std::string mp3 = LameFile(c.rate, c.channels, c.seconds, "tone " + std::to_string(c.rate));
        ASSERT_TRUE(Os.FileLoadMp3(Doc, mp3)) << testing::PrintToString(Messages());
        EXPECT_EQ(Doc.WavFmtFreq, c.rate);
        EXPECT_EQ(Doc.WavFmtChannel, c.channels);
        EXPECT_EQ(Doc.WavFmtBits, 16);
        EXPECT_NEAR(Doc.WavWaveINos, std::llround(c.rate * c.seconds), LameSlack);
        // The tone is there, not silence.
        auto l = Channel(Doc, 1);
        EXPECT_GT(*std::max_element(l.begin(), l.end()), 8000);
    }
    EXPECT_TRUE(Messages().empty());
    // The reader uses the decoded samples in place: the document's intermediate
    // stays, those of the documents it replaced went with their blocks.
    EXPECT_EQ(IntermediatesIn(RunDir).size(), 1u);
    EXPECT_EQ(ChoiceShown, 0);
}

// Opening by extension: the record gets the file's name, the tag lame wrote,
// and no parameters chosen yet.
TEST_F(Mp3, OpensIntoARecordWithItsTag) {
    InstallID3Module();
    std::string wav = JoinPath(Dir, "talk.wav"), mp3 = JoinPath(Dir, "talk & more.mp3");
    Sox({"-n", "-r", "44100", "-c", "1", wav, "synth", "0.5", "sine", "200"});
    ProcessResult p = RunProcess({"lame", "--quiet", "--id3v1-only", "--tt", "Spoken", "-b", "128", wav, mp3});
    ASSERT_EQ(p.ExitStatus, 0) << p.Output;
    int32_t rec = 0;
    CreateFileRecord(rec);
    OpenAudioOrBookmarkFile(Dir, "talk & more.mp3", rec);
    FormatDecoders.ReadID3Tag = {};
    EXPECT_TRUE(Messages().empty()) << testing::PrintToString(Messages());
    const FileRecord& r = FileRecords[rec];
    EXPECT_EQ(r.FileName, "talk & more.mp3");
    EXPECT_EQ(r.FilePath, mp3);
    EXPECT_NEAR(r.FileMemo->WavWaveINos, 22050, LameSlack);
    EXPECT_TRUE(r.ID3TagSet);
    EXPECT_EQ(r.ID3Tag.Title.substr(0, 6), "Spoken");
    EXPECT_FALSE(r.Mp3ParamsChosen);
}

// An MP3 that decodes to nothing names the user's file and why: what the
// decoder said last, or that it made nothing, or why it was never asked. No
// intermediate is left.
TEST_F(Mp3, DecodingFailureNamesTheFileAndWhy) {
    const std::string noSamples = JoinPath(Dir, "no samples.mp3");   // a WAVE under an MP3's name
    Sox({"-n", "-r", "8000", "-c", "1", "-b", "16", "-t", "wav", noSamples, "trim", "0", "0"});
    // An ID3v2 header of no frames, then an ID3v1 tag: tags, and no audio between them.
    const std::string tagsOnly = zvtest::WriteBytes(
        JoinPath(Dir, "tags only.mp3"), std::string("ID3\x03\0\0\0\0\0\0", 10) + "TAG" + std::string(125, ' '));
    const std::string empty = zvtest::WriteBytes(JoinPath(Dir, "empty.mp3"), "");
    const std::string pipe = JoinPath(Dir, "pipe.mp3");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // A decoder that ends well having made nothing.
    const std::string silent = zvtest::WriteBytes(JoinPath(FolderPart(Dir), "silent.sh"), "#!/bin/sh\nexit 0\n");
    ::chmod(silent.c_str(), 0755);
    auto lameSays = [](const std::string& mp3) {
        return "Error reading headers in mp3 input file " + mp3 + ".\nCan't init infile '" + mp3 + "'";
    };
    struct Case {
        const char* Why;
        std::string File, Decoder, Reason;
    } cases[] = {
        {"a WAVE of no samples", noSamples, "/usr/bin/lame", lameSays(noSamples)},
        {"only ID3 tags", tagsOnly, "/usr/bin/lame", lameSays(tagsOnly)},
        {"an empty file", empty, "/usr/bin/lame", lameSays(empty)},
        {"a decoder that makes nothing", empty, silent, "The decoder made no audio of it."},
        {"a pipe", pipe, "/usr/bin/lame", "It is not a file that can be read (a folder, a device, a pipe or a socket)."},
        {"no file", JoinPath(Dir, "missing.mp3"), "/usr/bin/lame", "File not found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        WriteSetting("Mp3", "ExeName", c.Decoder);
        Script.Shown.clear();
        FileMemoClass doc;
        EXPECT_FALSE(Os.FileLoadMp3(doc, c.File));
        EXPECT_EQ(Messages(), std::vector<std::string>{"Failed in decoding to intermediate wave file\r\n" + c.File +
                                                       "\r\n" + c.Reason});
    }
    EXPECT_TRUE(IntermediatesIn(RunDir).empty());
}

// What the decoder made is read as a WAVE file, but every message about it
// names the user's MP3 file, never the intermediate in the run folder.
TEST_F(Mp3, MessagesAboutTheDecodedFileNameTheMp3) {
    // An MP3 of no audio: lame decodes it to a bare 44-byte header.
    std::string empty = JoinPath(Dir, "empty.wav");
    Sox({"-n", "-r", "44100", "-c", "1", "-b", "16", empty, "trim", "0", "0"});
    std::string nothing = JoinPath(Dir, "nothing.mp3");
    ASSERT_EQ(RunProcess({"lame", "--quiet", empty, nothing}).ExitStatus, 0);
    // Decoders of our own that hand back a prepared file as their output
    // (called as: --decode, the MP3, the output).
    // They lie in a folder whose name the script may quote.
    auto decoderGiving = [&](const std::string& name, const std::string& bytes) {
        const std::string made = zvtest::WriteBytes(JoinPath(FolderPart(Dir), name + ".out"), bytes);
        const std::string exe = zvtest::WriteBytes(JoinPath(FolderPart(Dir), name + ".sh"),
                                                   "#!/bin/sh\ncp '" + made + "' \"$3\"\n");
        ::chmod(exe.c_str(), 0755);
        return exe;
    };
    auto wave = [](int channels, bool withData) {
        return WaveBytes(channels, 16, 8000, withData ? Chunk("data", std::string(240, '\1')) : Chunk("LIST", std::string(240, 'x')));
    };
    const std::string mp3 = zvtest::WriteBytes(JoinPath(Dir, "talk.mp3"), "an mp3 in name");
    struct Case {
        const char* Why;
        std::string Exe, File, Says;
    } cases[] = {
        {"decodes to nothing", "/usr/bin/lame", nothing, "No wave Data found in file\r\nThe decoder made only 44 bytes of it."},
        {"no data chunk", decoderGiving("nodata", wave(1, false)), mp3, "Data chunk is not found in this file"},
        {"three channels", decoderGiving("three", wave(3, true)), mp3, "Channel info invalid at byte location 23"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        WriteSetting("Mp3", "ExeName", c.Exe);
        Script.Shown.clear();
        FileMemoClass doc;
        EXPECT_FALSE(Os.FileLoadMp3(doc, c.File));
        ASSERT_GE(Script.Shown.size(), 1u);
        EXPECT_EQ(Script.Shown[0].Title, "Error Loading " + c.File);
        EXPECT_EQ(Script.Shown[0].Text.rfind(c.Says, 0), 0u) << Script.Shown[0].Text;
        for (const auto& m : Script.Shown) {
            EXPECT_EQ(m.Text.find(RunDir), std::string::npos) << m.Text;
            EXPECT_EQ(m.Title.find(RunDir), std::string::npos) << m.Title;
        }
    }
}

// Whole documents and ranges come back from the encoder with their length.
TEST_F(Mp3, SavedFilesDecodeToTheRightDuration) {
    struct Case {
        const char* name;
        int32_t rate;
        bool stereo;
        int32_t from, to, chn;   // 0: the whole document
        int outChannels;
        int bits = 16;
    } cases[] = {
        {"whole stereo 44100", 44100, true, 0, 0, 0, 2},
        {"whole mono 22050", 22050, false, 0, 0, 0, 1},
        {"right channel part", 44100, true, 10001, 32050, 2, 1},
        {"both channels part", 32000, true, 1, 16000, 0, 2},
        {"8-bit mono", 11025, false, 0, 0, 0, 1, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t n = c.rate;   // one second
        auto tone = [&](double hz) {
            auto v = Tone(n, hz, c.rate);
            if (c.bits == 8)
                for (auto& s : v) s = static_cast<int16_t>(s / 256);
            return v;
        };
        Fill(Doc, c.rate, c.bits, tone(440), c.stereo ? tone(660) : std::vector<int16_t>{});
        std::string target = JoinPath(Dir, std::string(c.name) + " out.mp3");
        bool ok = c.from == 0 ? Os.FileWriteMp3(Doc, target, true)
                              : Os.FileWriteMp3Part(Doc, c.from, c.to, c.chn, target);
        ASSERT_TRUE(ok) << testing::PrintToString(Messages());
        int64_t frames = c.from == 0 ? n : c.to - c.from + 1;
        EXPECT_NEAR(std::stod(SoxInfo(target, "-D")), double(frames) / c.rate, double(SoxSlack) / c.rate);
        int32_t rate = 0;
        EXPECT_NEAR(DecodedFrames(target, c.outChannels, rate), frames, LameSlack);
        EXPECT_EQ(rate, c.rate);
        // The intermediate lived only until the encoder ended; nothing left beside the target.
        EXPECT_TRUE(IntermediatesIn(RunDir).empty());
    }
    EXPECT_TRUE(Messages().empty());
    std::vector<std::string> left = FilesIn(Dir);
    for (const auto& f : left) EXPECT_NE(f[0], '.') << f;
}

// The stored rate is reused only when it fits the document's rate; a range
// always asks; the answers are stored and mark the current file.
TEST_F(Mp3, ParametersAskedWhenNeeded) {
    struct Case {
        const char* name;
        int32_t rate;
        const char* stored;
        bool part;
        bool expectAsk;
    } cases[] = {
        {"stored fits", 44100, "128", false, false},
        {"320 at 22050", 22050, "320", false, true},
        {"exactly 25000 uses the lower list", 25000, "144", false, false},
        {"144 at 32000", 32000, "144", false, true},
        {"part always asks", 44100, "128", true, true},
        {"junk stored", 44100, "abc", false, true},
        {"too large for any number: the default 128", 44100, "1e400", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Asked = 0;
        WriteSetting("Mp3", "BitRate", c.stored);
        int32_t rec = 0;
        CreateFileRecord(rec, c.rate, 16, 1, 0);
        CurrentFile = rec;
        FileMemoClass& doc = *FileRecords[rec].FileMemo;
        std::string target = JoinPath(Dir, "p.mp3");
        ASSERT_TRUE(c.part ? Os.FileWriteMp3Part(doc, 1, 2000, 0, target) : Os.FileWriteMp3(doc, target, true));
        EXPECT_EQ(Asked, c.expectAsk ? 1 : 0);
        EXPECT_EQ(FileRecords[rec].Mp3ParamsChosen, c.expectAsk);
        if (c.expectAsk) {
            EXPECT_EQ(AskedFreq, c.rate);
            EXPECT_EQ(ReadSetting("Mp3", "BitRate", ""), "96");
            EXPECT_EQ(ReadSetting("Mp3", "StereoMode", ""), "2");
        }
        FileRecordsReset();
    }
}

// Nothing is written when no encoder is found or the parameters are cancelled.
TEST_F(Mp3, NoEncoderOrCancelLeavesTargetUntouched) {
    std::string target = zvtest::WriteBytes(JoinPath(Dir, "keep.mp3"), "old contents");
    Fill(Doc, 44100, 16, Tone(4410, 440, 44100));
    struct Case {
        const char* name;
        const char* exe;
        bool askOk;
        std::vector<std::string> messages;
        int choiceShown;
    } cases[] = {
        {"missing program", "/no/such dir/lame", true, {"File not found\r\n/no/such dir/lame"}, 1},
        {"blank setting, default present", "", true, {}, 0},
        {"cancelled parameters", "/usr/bin/lame", false, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Script.Shown.clear();
        ChoiceShown = 0;
        AskOk = c.askOk;
        WriteSetting("Mp3", "ExeName", c.exe);
        bool ok = Os.FileWriteMp3(Doc, target, false);
        EXPECT_EQ(Messages(), c.messages);
        EXPECT_EQ(ChoiceShown, c.choiceShown);
        if (std::string(c.exe).empty()) {
            // The default install path is taken and remembered.
            EXPECT_TRUE(ok);
            EXPECT_EQ(ReadSetting("Mp3", "ExeName", ""), "/usr/bin/lame");
            zvtest::WriteBytes(target, "old contents");
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(zvtest::ReadBytes(target), "old contents");
        }
        EXPECT_TRUE(IntermediatesIn(RunDir).empty());
    }
    // Opening with a missing program names it and loads nothing.
    Script.Shown.clear();
    WriteSetting("Mp3", "ExeName", "/no/such/lame");
    FileMemoClass other;
    EXPECT_FALSE(Os.FileLoadMp3(other, target));
    EXPECT_EQ(Messages(), std::vector<std::string>{"File not found\r\n/no/such/lame"});
}

// An encoder that fails, or ends well having written nothing, leaves the old
// target, the conversion's input and no half-written file behind.
TEST_F(Mp3, FailingEncoderKeepsOldTargetAndInput) {
    std::string silent = zvtest::WriteBytes(JoinPath(Dir, "silent ok.sh"), "#!/bin/sh\nexit 0\n");
    ::chmod(silent.c_str(), 0755);
    // Writes something and still reports failure.
    std::string failing = zvtest::WriteBytes(JoinPath(Dir, "half done.sh"),
                                             "#!/bin/sh\nfor a; do last=$a; done\necho junk > \"$last\"\nexit 1\n");
    ::chmod(failing.c_str(), 0755);
    std::string notProgram = zvtest::WriteBytes(JoinPath(Dir, "not a program"), "plain text\n");
    std::string target = zvtest::WriteBytes(JoinPath(Dir, "old.mp3"), "old contents");
    Fill(Doc, 44100, 16, Tone(4410, 440, 44100));
    for (const std::string& exe : {std::string("/bin/false"), silent, failing, notProgram}) {
        SCOPED_TRACE(exe);
        WriteSetting("Mp3", "ExeName", exe);
        Script.Shown.clear();
        EXPECT_FALSE(Os.FileWriteMp3(Doc, target, true));
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0].rfind("Encoding to mp3 file failed\r\n" + target, 0), 0u) << Messages()[0];
        EXPECT_EQ(zvtest::ReadBytes(target), "old contents");
        EXPECT_TRUE(IntermediatesIn(RunDir).empty());

        std::string input = JoinPath(Dir, "dump in.wav");
        Sox({"-n", "-r", "22050", "-c", "1", input, "synth", "0.2", "sine", "300"});
        EXPECT_FALSE(Os.ConvertWaveFileToMp3File(input, target, true));
        EXPECT_TRUE(FileExists(input));
        EXPECT_EQ(zvtest::ReadBytes(target), "old contents");
    }
    for (const auto& f : FilesIn(Dir)) EXPECT_NE(f[0], '.') << f;

    // With a working encoder the conversion replaces the target and drops its input.
    WriteSetting("Mp3", "ExeName", "/usr/bin/lame");
    std::string input = JoinPath(Dir, "dump in.wav");
    EXPECT_TRUE(Os.ConvertWaveFileToMp3File(input, target, true));
    EXPECT_FALSE(FileExists(input));
    EXPECT_NEAR(std::stod(SoxInfo(target, "-D")), 0.2, double(SoxSlack) / 22050);
    // A missing input does nothing at all.
    Script.Shown.clear();
    EXPECT_FALSE(Os.ConvertWaveFileToMp3File(input, target, true));
    EXPECT_TRUE(Messages().empty());
}

TEST(Mp3Args, PathsPassIntact) {
    std::string wav = std::string("/tmp/") + Awkward + "/a b.wav", mp3 = "/x/$HOME; rm -rf ~/.mp3";
    EXPECT_EQ(Mp3EncodeArgs("/opt/my lame/lame", 128, wav, mp3),
              (std::vector<std::string>{"/opt/my lame/lame", "-b", "128", wav, mp3}));
    EXPECT_EQ(Mp3DecodeArgs("/usr/bin/lame", mp3, wav),
              (std::vector<std::string>{"/usr/bin/lame", "--decode", mp3, wav}));
    // A relative name that looks like an option stays a file name.
    EXPECT_EQ(Mp3EncodeArgs("lame", 8, "-h.wav", "--x.mp3"),
              (std::vector<std::string>{"lame", "-b", "8", "./-h.wav", "./--x.mp3"}));
}

TEST(Mp3Args, BitRateLists) {
    EXPECT_EQ(Mp3BitRateList(25000).front(), 8);
    EXPECT_EQ(Mp3BitRateList(25001).back(), 320);
    EXPECT_EQ(Mp3BitRateList(22050).size(), 14u);
    EXPECT_EQ(Mp3FallbackBitRate(22050), 64);
    EXPECT_EQ(Mp3FallbackBitRate(32000), 128);
}

} // namespace
