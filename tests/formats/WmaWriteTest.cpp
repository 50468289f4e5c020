#include "app/FileHelpers.h"
#include "app/Settings.h"
#include "formats/EncoderProgramMod.h"
#include "formats/OpenSaveClass.h"
#include "formats/WmaWriteMod.h"
#include "platform/Env.h"
#include "platform/FileReplacer.h"
#include "platform/Paths.h"
#include "tests/formats/FormatsTestSupport.h"
#include <algorithm>
#include <csignal>
#include <memory>
#include <thread>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zv;

namespace {

// A folder name no shell would pass through unquoted.
const char* const WmaAwkward = "wma dir $(echo x) ;&'\"`*";

using zvtest::FilesIn;

// The encoder program built beside this test program.
std::string ProgramFolderTool() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? JoinPath(FolderPart(std::string(buf, static_cast<size_t>(n))), "WM8EUTIL") : "";
}

// Runs the commands side by side, as many at once as there are processors;
// their results in the commands' order.
std::vector<ProcessResult> SideBySide(const std::vector<std::vector<std::string>>& commands) {
    const size_t width = std::max(2u, std::thread::hardware_concurrency());
    std::vector<std::unique_ptr<RunningProgram>> running(commands.size());
    std::vector<ProcessResult> results(commands.size());
    size_t started = 0;
    for (size_t i = 0; i < commands.size(); ++i) {
        for (; started < commands.size() && started < i + width; ++started) {
            running[started] = std::make_unique<RunningProgram>();
            running[started]->Start(commands[started], true);
        }
        running[i]->Poll(-1);
        results[i] = running[i]->Result();
        running[i].reset();
    }
    return results;
}

class MemoryClipboard : public IClipboard {
public:
    std::string GetText() override { return Text; }
    void SetText(const std::string& t) override { Text = t; }
    std::string Text = "before";
};

TEST(WmaBitRates, ListsSelectionAndSettingText) {
    struct Case {
        int32_t channels, freq, proposed;
        std::vector<std::string> texts;
        int selected;
    } cases[] = {
        {2, 44100, 128000,
         {"192000bps (192kbps", "160000bps (160kbps", "128000bps (128kbps", "96000bps (96kbps", "80000bps (80kbps",
          "64000bps (64kbps", "48000bps (48kbps", "32000bps (32kbps"},
         2},
        {1, 22050, 128000, {"20000bps (20kbps", "16000bps (16kbps"}, 0},
        {1, 8000, 5000, {"8000bps (8kbps", "6000bps (6kbps", "5000bps (5kbps"}, 2},
        {1, 48000, 128000, {}, -1},
        {2, 11025, 128000, {}, -1},
        {3, 44100, 128000, {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " " + std::to_string(c.freq));
        auto items = WmaBitRateItems(c.channels, c.freq);
        std::vector<std::string> texts;
        for (const auto& it : items) {
            texts.push_back(it.Text);
            EXPECT_EQ(std::to_string(it.Bps) + "bps (" + std::to_string(it.Bps / 1000) + "kbps", it.Text);
        }
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(WmaProposedItem(items, c.proposed), c.selected);
    }
    struct Setting {
        int32_t bps, freq, channels;
        const char* text;
    } settings[] = {{128000, 44100, 2, "128_44_2"}, {20000, 22050, 1, "20_22_1"}, {8000, 11025, 1, "8_11_1"},
                    {192000, 48000, 2, "192_48_2"}};
    for (const auto& s : settings) EXPECT_EQ(WmaSettingText(s.bps, s.freq, s.channels), s.text);
}

TEST(WmaBitRates, ArgumentsKeepPathsWhole) {
    const std::string wave = "/run dir/tm5.wav", out = "/a b/$(rm -rf x); `y` 'z\".wma";
    EXPECT_EQ(WmaEncodeArgs("/p q/WM8EUTIL", wave, out, "128_44_2"),
              (std::vector<std::string>{"/p q/WM8EUTIL", "-input", wave, "-output", out, "-a_setting", "128_44_2"}));
    // A relative name that looks like an option stays a name.
    EXPECT_EQ(WmaEncodeArgs("W", "-in.wav", "-out.wma", "32_44_1")[4], "./-out.wma");
    EXPECT_EQ(WmaCommandLine("/p q/WM8EUTIL", wave, "/a b/c.wma", "128_44_2"),
              "\"/p q/WM8EUTIL\" -input \"/run dir/tm5.wav\" -output \"/a b/c.wma\" -a_setting 128_44_2");
}

// WM8EUTIL hands its work to ffmpeg, and whatever ends it ends that too: its
// starter ending it (as Cancel does), a terminate, interrupt or hang-up signal
// to it alone, a kill of it alone (as when its starter is killed, which kills
// it) and a kill of its group. This ffmpeg takes no notice of a terminate.
TEST(WmaEncoderEnds, WhateverEndsTheProgramEndsItsFfmpeg) {
    const std::string program = ProgramFolderTool();
    if (!FileExists(program)) GTEST_SKIP() << "WM8EUTIL not built beside the tests";
    struct Case {
        const char* name;
        std::function<void(RunningProgram& encoder, pid_t pid)> end;
    } cases[] = {
        {"its starter ends it", [](RunningProgram& encoder, pid_t) { encoder.Kill(); }},
        {"a terminate signal to it alone", [](RunningProgram&, pid_t pid) { ::kill(pid, SIGTERM); }},
        {"an interrupt to it alone", [](RunningProgram&, pid_t pid) { ::kill(pid, SIGINT); }},
        {"a hang-up to it alone", [](RunningProgram&, pid_t pid) { ::kill(pid, SIGHUP); }},
        {"a kill of it alone", [](RunningProgram&, pid_t pid) { ::kill(pid, SIGKILL); }},
        {"a kill of its group", [](RunningProgram&, pid_t pid) { ::kill(-pid, SIGKILL); }},
    };
    const std::string dir = zvtest::FreshFolder("wmaends");
    const std::string in = zvtest::WriteBytes(dir + "/in.wav", "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zvtest::HangingProgram ffmpeg("ffmpeg");
        RunningProgram encoder;
        ASSERT_TRUE(encoder.Start({program, "-input", in, "-output", dir + "/out.wma", "-a_setting", "32_22_1"}))
            << encoder.Result().Error;
        ASSERT_TRUE(ffmpeg.WaitRunning());
        c.end(encoder, ffmpeg.Parent);
        ASSERT_TRUE(encoder.Poll(-1));
        EXPECT_NE(encoder.Result().ExitStatus, 0);
        EXPECT_TRUE(zvtest::WaitUntil([&] { return zvtest::ProcessEnded(ffmpeg.Pid); })) << "ffmpeg outlived it";
    }
}

class Wma : public zvtest::FormatsFixture {
protected:
    void SetUp() override {
        FormatsFixture::SetUp();
        for (const char* p : {"ffmpeg", "ffprobe", "sox"})
            if (!zvtest::HaveProgram(p)) GTEST_SKIP() << p << " missing";
        Program = ProgramFolderTool();
        if (!FileExists(Program)) GTEST_SKIP() << "WM8EUTIL not built beside the tests";
        WriteSetting("Wma", "WM8EUTILExe", Program);
        Dir = JoinPath(zvtest::FreshFolder("wma"), WmaAwkward);
        ::mkdir(Dir.c_str(), 0755);
        SetClipboard(&Clip);
        Ui.EncoderProgram = [this](int32_t) { ++ChoiceShown; };
        Ui.WmaBitRate = [this](int32_t freq, int32_t channels, int32_t& rate) {
            ++Asked;
            AskedFreq = freq;
            AskedChannels = channels;
            Proposed = rate;
            if (!AskOk) return false;
            rate = Chosen;
            return true;
        };
    }
    void TearDown() override {
        SetClipboard(nullptr);
        FormatsFixture::TearDown();
    }
    // A one-second sox tone loaded as the document.
    void LoadTone(int32_t rate, int channels) {
        std::string wav = JoinPath(Dir, "tone " + std::to_string(rate) + "-" + std::to_string(channels) + ".wav");
        Sox({"-n", "-r", std::to_string(rate), "-c", std::to_string(channels), "-b", "16", wav, "synth", "1", "sine",
             "440"});
        ASSERT_TRUE(Os.FileLoadWave(Doc, wav)) << testing::PrintToString(Messages());
    }
    static std::string Probe(const std::string& path) {
        ProcessResult p = RunProcess({"ffprobe", "-v", "error", "-show_entries",
                                      "stream=codec_name,sample_rate,channels,bit_rate", "-of",
                                      "default=noprint_wrappers=1", "file:" + path},
                                     true);
        EXPECT_EQ(p.ExitStatus, 0) << p.Output;
        return p.Output;
    }
    static double Duration(const std::string& path) {
        ProcessResult p = RunProcess({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                      "default=noprint_wrappers=1:nokey=1", "file:" + path},
                                     true);
        return p.ExitStatus == 0 ? std::stod(p.Output) : -1;
    }
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> v;
        for (const auto& f : FilesIn(Dir))
            if (f.rfind("tone ", 0) != 0) v.push_back(f);
        return v;
    }

    FileMemoClass Doc;
    OpenSaveClass Os;
    MemoryClipboard Clip;
    std::string Program, Dir;
    int Asked = 0, ChoiceShown = 0;
    int32_t AskedFreq = 0, AskedChannels = 0, Proposed = 0, Chosen = 128000;
    bool AskOk = true;
};

// The file has the document's format and length, at the rate chosen or, below
// the lowest the encoder makes, at that lowest; the rate chosen is stored.
TEST_F(Wma, EncodesWmav2WithTheChosenFormat) {
    struct Case {
        int32_t rate;
        int channels;
        int32_t bps;
        const char* setting;
        int32_t made;
    } cases[] = {
        {44100, 2, 128000, "128_44_2", 128000},
        {48000, 2, 192000, "192_48_2", 192000},
        {44100, 1, 32000, "32_44_1", 32000},
        {22050, 2, 32000, "32_22_2", 32000},
        {22050, 1, 20000, "20_22_1", 24000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        LoadTone(c.rate, c.channels);
        Chosen = c.bps;
        std::string target = JoinPath(Dir, std::string("out ") + c.setting + ".wma");
        ASSERT_TRUE(Os.FileWriteWma(Doc, target)) << testing::PrintToString(Messages());
        EXPECT_EQ(AskedFreq, c.rate);
        EXPECT_EQ(AskedChannels, c.channels);
        EXPECT_EQ(Probe(target), "codec_name=wmav2\nsample_rate=" + std::to_string(c.rate) +
                                     "\nchannels=" + std::to_string(c.channels) +
                                     "\nbit_rate=" + std::to_string(c.made) + "\n");
        EXPECT_NEAR(Duration(target), 1.0, 0.1);
        EXPECT_EQ(ReadSetting("Wma", "BitRate", ""), std::to_string(c.bps));
        // The command line as run, with the intermediate in the run folder,
        // stays on the clipboard; the intermediate itself is gone.
        std::string head = "\"" + Program + "\" -input \"" + RunDir;
        EXPECT_EQ(Clip.Text.substr(0, head.size()), head);
        std::string tail = "\" -output \"" + target + "\" -a_setting " + c.setting;
        ASSERT_GE(Clip.Text.size(), tail.size());
        EXPECT_EQ(Clip.Text.substr(Clip.Text.size() - tail.size()), tail);
        for (const auto& f : FilesIn(RunDir)) EXPECT_NE(f.substr(f.size() > 4 ? f.size() - 4 : 0), ".wav") << f;
    }
    EXPECT_TRUE(Messages().empty()) << testing::PrintToString(Messages());
    EXPECT_EQ(Leftovers().size(), std::size(cases));   // only the targets
    EXPECT_EQ(ChoiceShown, 0);
}

// Every bit rate offered, for every format the export takes, makes a file
// that ffprobe reads at the document's length, at the rate chosen or, where
// ffmpeg cannot make it, at the nearest it can: ffmpeg itself refuses 23
// kbit/s in every format, and the rates offered below 24 are made at 24. The
// encodings run through the program with the export's own arguments, side by
// side.
TEST_F(Wma, EveryRateOfferedMakesAFileAtItOrTheNearest) {
    struct Format {
        int channels;
        int32_t rate;
    } const formats[] = {{1, 8000}, {1, 11025}, {1, 16000}, {1, 22050}, {1, 32000}, {1, 44100},
                         {2, 8000}, {2, 16000}, {2, 22050}, {2, 32000}, {2, 44100}, {2, 48000}};
    constexpr int32_t Nearest = 24000;
    struct Encoding {
        Format format;
        int32_t bps;
        std::string out;
    };
    std::vector<Encoding> encodings;
    std::vector<std::vector<std::string>> encoders, refusals;
    for (const Format& f : formats) {
        const std::string tag = std::to_string(f.rate) + "-" + std::to_string(f.channels);
        const std::string wave = JoinPath(Dir, "tone " + tag + ".wav");
        Sox({"-n", "-r", std::to_string(f.rate), "-c", std::to_string(f.channels), "-b", "16", wave, "synth", "1",
             "sine", "440"});
        const auto items = WmaBitRateItems(f.channels, f.rate);
        EXPECT_FALSE(items.empty()) << tag;
        for (const WmaBitRateItem& it : items) {
            const std::string out = JoinPath(Dir, "out " + tag + " " + std::to_string(it.Bps) + ".wma");
            encodings.push_back({f, it.Bps, out});
            encoders.push_back(WmaEncodeArgs(Program, wave, out, WmaSettingText(it.Bps, f.rate, f.channels)));
        }
        refusals.push_back({"ffmpeg", "-nostdin", "-v", "error", "-i", "file:" + wave, "-c:a", "wmav2", "-b:a",
                            std::to_string(Nearest / 1000 - 1) + "k", "-f", "null", "-"});
    }
    for (const ProcessResult& r : SideBySide(refusals)) EXPECT_NE(r.ExitStatus, 0) << "ffmpeg made a lower rate";
    const std::vector<ProcessResult> encoded = SideBySide(encoders);
    std::vector<std::vector<std::string>> probes;
    for (const Encoding& e : encodings)
        probes.push_back({"ffprobe", "-v", "error", "-show_entries",
                          "stream=codec_name,sample_rate,channels,bit_rate:format=duration", "-of",
                          "default=noprint_wrappers=1", "file:" + e.out});
    const std::vector<ProcessResult> probed = SideBySide(probes);
    for (size_t i = 0; i < encodings.size(); ++i) {
        const Encoding& e = encodings[i];
        SCOPED_TRACE(e.out);
        EXPECT_EQ(encoded[i].ExitStatus, 0) << encoded[i].Output;
        const std::string said = probed[i].Output;
        const size_t at = said.find("duration=");
        if (at == std::string::npos) {
            ADD_FAILURE() << "no file ffprobe reads: " << said;
            continue;
        }
        EXPECT_EQ(said.substr(0, at), "codec_name=wmav2\nsample_rate=" + std::to_string(e.format.rate) +
                                          "\nchannels=" + std::to_string(e.format.channels) +
                                          "\nbit_rate=" + std::to_string(std::max(e.bps, Nearest)) + "\n");
        // The document's second, give or take a frame of the codec.
        EXPECT_NEAR(std::stod(said.substr(at + 9)), 1.0, 0.07) << said;
    }
}

// A failed encoding (here ffmpeg's) is reported with what the program said;
// an existing target keeps its bytes and nothing is left beside it.
TEST_F(Wma, AFailedEncodingKeepsTheOldTarget) {
    LoadTone(22050, 1);
    Chosen = 20000;
    // A stand-in ffmpeg that fails at once.
    zvtest::HangingProgram ffmpeg("ffmpeg");
    ffmpeg.Release();
    std::string target = zvtest::WriteBytes(JoinPath(Dir, "old.wma"), "the old file's bytes");
    EXPECT_FALSE(Os.FileWriteWma(Doc, target));
    EXPECT_EQ(zvtest::ReadBytes(target), "the old file's bytes");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].rfind("Encoding to wma file failed\r\n" + target + "\r\n", 0), 0u) << Messages()[0];
    EXPECT_NE(Messages()[0].find("ffmpeg failed with status 1"), std::string::npos) << Messages()[0];
    EXPECT_EQ(Titles()[0], "Wma file write error");
    EXPECT_EQ(Leftovers(), std::vector<std::string>{"old.wma"});
    EXPECT_EQ(ReadSetting("Wma", "BitRate", ""), "20000");
}

// An existing target is replaced only once the encoding is there, after the
// server let go of it; a folder in its place is refused by name.
TEST_F(Wma, ReplacesAnExistingTargetOrSaysWhyNot) {
    LoadTone(44100, 2);
    const int& released = Ui.Releases;
    std::string target = zvtest::WriteBytes(JoinPath(Dir, "again.wma"), "old");
    ASSERT_TRUE(Os.FileWriteWma(Doc, target)) << testing::PrintToString(Messages());
    EXPECT_GE(released, 1);
    EXPECT_EQ(Probe(target).substr(0, 17), "codec_name=wmav2\n");

    std::string folder = JoinPath(Dir, "taken.wma");
    ::mkdir(folder.c_str(), 0755);
    zvtest::WriteBytes(JoinPath(folder, "inside"), "kept");
    EXPECT_FALSE(Os.FileWriteWma(Doc, folder));
    EXPECT_EQ(Messages(), std::vector<std::string>{NotAFileText(folder)});
    EXPECT_EQ(zvtest::ReadBytes(JoinPath(folder, "inside")), "kept");
    EXPECT_EQ(Leftovers(), (std::vector<std::string>{"again.wma", "taken.wma"}));
}

// The program itself refuses what it cannot do, before any output exists.
TEST_F(Wma, ProgramRefusesBadArguments) {
    LoadTone(44100, 2);
    std::string in = JoinPath(Dir, "tone 44100-2.wav"), out = JoinPath(Dir, "-never.wma");
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"-input", in, "-output", out, "-a_setting", "128_44"}, "not of the form"},
        {{"-input", in, "-output", out, "-a_setting", "128_44_2_1"}, "not of the form"},
        {{"-input", in, "-output", out, "-a_setting", "-128_44_2"}, "not of the form"},
        {{"-input", in, "-output", out, "-a_setting", "128_45_2"}, "sampling rate 45"},
        {{"-input", in, "-output", out, "-a_setting", "128_44_3"}, "channel count 3"},
        {{"-input", in, "-output", out, "-a_setting", "0_44_2"}, "0 kbit/s"},
        {{"-input", in, "-output", out, "-bogus", "1"}, "unknown argument"},
        {{"-input", in, "-output"}, "-output needs a value"},
        {{"-input", in, "-output", out}, "usage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        std::vector<std::string> a{Program};
        a.insert(a.end(), c.args.begin(), c.args.end());
        ProcessResult r = RunProcess(a, true);
        EXPECT_EQ(r.ExitStatus, 2);
        EXPECT_NE(r.Output.find(c.says), std::string::npos) << r.Output;
        EXPECT_FALSE(FileExists(out));
    }
    // A missing input is ffmpeg's failure, reported as such.
    ProcessResult r = RunProcess({Program, "-input", JoinPath(Dir, "none.wav"), "-output", out, "-a_setting", "32_44_1"});
    EXPECT_EQ(r.ExitStatus, 3);
    EXPECT_NE(r.Output.find("ffmpeg failed"), std::string::npos) << r.Output;
}

TEST_F(Wma, CancelWritesNothing) {
    LoadTone(44100, 2);
    WriteSetting("Wma", "BitRate", "96000.5 bits");
    AskOk = false;
    std::string target = JoinPath(Dir, "never.wma");
    EXPECT_FALSE(Os.FileWriteWma(Doc, target));
    EXPECT_EQ(Proposed, 96000);   // the leading number, halves to even
    EXPECT_FALSE(FileExists(target));
    EXPECT_EQ(Clip.Text, "before");
    EXPECT_EQ(ReadSetting("Wma", "BitRate", ""), "96000.5 bits");
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(Wma, DefaultProposalAndNoProgram) {
    LoadTone(44100, 1);
    AskOk = false;
    EXPECT_FALSE(Os.FileWriteWma(Doc, JoinPath(Dir, "x.wma")));
    EXPECT_EQ(Proposed, 128000);
    // A stored program that is gone: the choice window, then "File not found".
    std::string gone = JoinPath(Dir, "gone WM8EUTIL");
    WriteSetting("Wma", "WM8EUTILExe", gone);
    Asked = 0;
    EXPECT_FALSE(Os.FileWriteWma(Doc, JoinPath(Dir, "x.wma")));
    EXPECT_EQ(ChoiceShown, 1);
    EXPECT_EQ(Asked, 0);
    EXPECT_EQ(Messages(), std::vector<std::string>{"File not found\r\n" + gone});
}

} // namespace
