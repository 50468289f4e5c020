// The echo, reverb, dynamics, equalizer and noise commands on real documents
// made by sox, run from the command table as their menu entries run them,
// their windows answered as a user answers them; each result against sox
// doing the same effect, a plain-array model or a tone measurement, and each
// undone in one step.
#include "app/AppGlobals.h"
#include "app/Settings.h"
#include "dsp/DynamicCompressBuffer.h"
#include "dsp/ui/effects/DynCompFrm.h"
#include "dsp/ui/effects/EchoFrm.h"
#include "dsp/ui/effects/ReverbFrm.h"
#include "dsp/ui/eqliz/EqlizFrm.h"
#include "edit/FilterCmdMod.h"
#include "mainwin/ToolBtnTable.h"
#include "platform/ChildProcess.h"
#include "tests/edit/ui/EditWindowsSupport.h"
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

using namespace zv;
using namespace zvtest;

namespace {

using Samples = std::vector<int16_t>;

// The level of one frequency in a run of samples (Goertzel), as an amplitude.
double ToneLevel(const Samples& x, double freq, int32_t rate) {
    const double w = 2 * M_PI * freq / rate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (int16_t v : x) {
        const double s = v + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return 2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / double(x.size());
}

class FilterCommands : public EditWindows {
protected:
    void SetUp() override {
        EditWindows::SetUp();
        if (IsSkipped()) return;
        InstallFilterCommands(Mother.get());
        EchoParams = EchoParamsType{};
    }
    static void Type(QLineEdit* box, const std::string& text) { box->setText(QString::fromStdString(text)); }
};

// Every entry is built, has its button, and a Cancel in its window leaves the
// document without a change or an undo step.
TEST_F(FilterCommands, EveryEntryIsBuiltAndCancelChangesNothing) {
    const int32_t no = OpenStereo();
    const Samples l = Chan(no, 1);
    Select(no, 1001, 2000);
    const char* names[] = {"Volume Compress Dynamic", "Effects Equalizer", "Effects Band pass", "Effects Echo",
                           "Effects Reverb", "Effects Noise Choose", "Effects Noise Filter"};
    for (const char* n : names) {
        EXPECT_TRUE(Commands().Built(n)) << n;
        EXPECT_NE(FindToolButtonSpec(n), nullptr) << n;
    }
    for (const char* n : {"Volume Compress Dynamic", "Effects Equalizer", "Effects Band pass", "Effects Echo",
                          "Effects Reverb"}) {
        Forms.clear();
        ASSERT_TRUE(Commands().Run(n));
        EXPECT_EQ(Forms.size(), 1u) << n << ": its window, left open (cancelled)";
        EXPECT_EQ(Chan(no, 1), l) << n;
        EXPECT_EQ(Doc(no).UndoCount(), 0) << n;
    }
}

// The echoes of the selection are mixed into it and into what follows it,
// clipped to the 16-bit limits; a tail past the end lengthens the file and
// holds the echoes alone. One echo at half the level, 800 samples on.
TEST_F(FilterCommands, EchoMixesTheTailIntoWhatFollowsAndLengthensTheFile) {
    WriteSetting("Effects", "Echo", ".1,.06,1,50,0,100");
    const int32_t no = OpenStereo();
    const Samples l = Chan(no, 1), r = Chan(no, 2);
    auto model = [](const Samples& x, int32_t from, int32_t to, size_t length) {
        Samples out = x;
        out.resize(length, 0);
        for (int32_t i = from; i <= to; ++i) {
            const size_t at = size_t(i - 1 + 800);
            if (at >= out.size()) break;
            const int32_t echo = int32_t(std::nearbyint(0.5 * x[size_t(i - 1)]));
            out[at] = int16_t(std::clamp(out[at] + echo, -32768, 32767));
        }
        return out;
    };
    Select(no, 1001, 2000);
    Answer<EchoFrm>([](EchoFrm& f) { Click(f.OkBtn); });
    RunAndUndo(no, "Effects Echo", "Echo", [&] {
        EXPECT_EQ(Chan(no, 1), model(l, 1001, 2000, 4000));
        EXPECT_EQ(Chan(no, 2), model(r, 1001, 2000, 4000));
    });
    // The right channel to the end of the file: it grows by the tail, the left is padded.
    Select(no, 3001, 4000, 2);
    Answer<EchoFrm>([](EchoFrm& f) { Click(f.OkBtn); });
    RunAndUndo(no, "Effects Echo", "Echo", [&] {
        EXPECT_EQ(Chan(no, 2), model(r, 3001, 4000, 4800));
        Samples padded = l;
        padded.resize(4800, 0);
        EXPECT_EQ(Chan(no, 1), padded);
    });
    EXPECT_EQ(ReadSetting("Effects", "Echo", ""), ".1,.06,1,50,0,100");
}

// The whole file against sox's echo with the same delay and decay.
TEST_F(FilterCommands, EchoOfTheWholeFileMatchesSox) {
    WriteSetting("Effects", "Echo", ".05,.06,1,40,0,100");
    const std::string path = Sox("mono.wav", 8000, 1, 16, {"synth", "0.5", "sine", "300", "vol", "0.5"});
    const std::string want = Home + "/sox-echo.wav";
    ASSERT_EQ(RunProcess({"sox", "-D", path, want, "echo", "1", "1", "50", "0.4"}).ExitStatus, 0);
    const int32_t no = Open(path);
    Select(no, 1, 4000);
    Answer<EchoFrm>([](EchoFrm& f) { Click(f.OkBtn); });
    ASSERT_TRUE(Commands().Run("Effects Echo"));
    const Samples got = Chan(no, 1), ref = Chan(Open(want), 1);
    ASSERT_EQ(got.size(), ref.size());
    for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], ref[i], 1) << "sample " << i + 1;
}

// The echo command's disk need: the selection plus the longest delay drawn.
TEST_F(FilterCommands, EchoDiskNeedCoversTheLongestDelay) {
    EXPECT_EQ(EchoOutputLength(EchoParamsType{}, 44100, 44100), 58344);
    EXPECT_EQ(EchoOutputLength({.Repeats = 0}, 44100, 44100), 0);
}

// The reverb and dynamics windows come back after a value out of range, with
// the first fault's message and the typed texts kept; Cancel then stores nothing.
TEST_F(FilterCommands, OutOfRangeValuesBringTheirMessageAndTheWindowAgain) {
    const int32_t no = OpenStereo();
    Select(no, 1001, 2000);
    struct Case {
        const char* command;
        std::vector<std::string> texts;
        const char* message;
    } cases[] = {
        {"Effects Reverb", {"2.0001", "30"}, "Invalid duration\r\nEntered duration is 2.0001\r\n(0.005 to 2.0 is allowed)"},
        {"Effects Reverb", {"0.3", "100.6"}, "Invalid density\r\nEntered density is 101%\r\n(1 to 100 is allowed)"},
        {"Volume Compress Dynamic", {"0.09", "201", "3"}, "Invalid sampling duration\r\nEntered sampling duration is .09"},
        {"Volume Compress Dynamic", {"abc", "100", "3"}, "Invalid sampling duration\r\nEntered sampling duration is 0"},
        {"Volume Compress Dynamic", {"4", "201", "3"}, "Invalid target volume\r\nEntered target volume is 201%\r\n(10 to 200 is allowed)"},
        {"Volume Compress Dynamic", {"4", "9.5", "-1"}, "Invalid cut off volume\r\nEntered cut off volume is -1%\r\n(0 to 10 is allowed)"},
    };
    auto fill = [](QDialog& d, const std::vector<std::string>& texts) {
        std::vector<QLineEdit*> ordered;
        if (auto* r = dynamic_cast<ReverbFrm*>(&d)) ordered = {r->DurTxt, r->DensTxt};
        if (auto* c = dynamic_cast<DynCompFrm*>(&d)) ordered = {c->SampDurTxt, c->TargetVolTxt, c->CutOffVolTxt};
        for (size_t i = 0; i < texts.size(); ++i) Type(ordered[i], texts[i]);
    };
    for (const Case& c : cases) {
        Script.Clear();
        Forms.clear();
        std::vector<std::string> kept;
        Answers.push_back([&](QDialog* d) {
            fill(*d, c.texts);
            static_cast<EntryForm*>(d)->OkBtn->click();
        });
        Answers.push_back([&](QDialog* d) {
            for (QLineEdit* b : {d->findChild<QLineEdit*>("DurTxt"), d->findChild<QLineEdit*>("SampDurTxt")})
                if (b) kept.push_back(b->text().toStdString());
            static_cast<EntryForm*>(d)->CancelBtn->click();
        });
        ASSERT_TRUE(Commands().Run(c.command));
        EXPECT_EQ(Messages(), std::vector<std::string>{c.message}) << c.command;
        EXPECT_EQ(Forms.size(), 2u) << c.message;
        EXPECT_EQ(kept, std::vector<std::string>{c.texts[0]}) << "the typed text kept";
        EXPECT_EQ(Doc(no).UndoCount(), 0);
    }
    EXPECT_EQ(ReadSetting("Effects", "Reverb", "<none>"), "<none>");
    EXPECT_EQ(ReadSetting("Effects", "DynamicCE", "<none>"), "<none>");
}

// A steady square wave of about half scale is brought to the target level
// (12288 at 100 %); the setting keeps the texts as typed. Reverb keeps the
// length, changes the audio and stores its texts.
TEST_F(FilterCommands, DynamicsBringsASteadyWaveToTheTargetAndReverbKeepsTheLength) {
    const int32_t no = Open(Sox("square.wav", 8000, 2, 16, {"synth", "0.5", "square", "100", "vol", "0.5"}));
    const Samples l = Chan(no, 1);
    Select(no, 1, 4000, 1);
    Answer<DynCompFrm>([](DynCompFrm& f) {
        Type(f.SampDurTxt, "0.1");
        Type(f.TargetVolTxt, " 100 ");
        Click(f.OkBtn);
    });
    RunAndUndo(no, "Volume Compress Dynamic", "Dynamic Compress/Expand", [&] {
        const Samples got = Chan(no, 1);
        EXPECT_EQ(got, DynamicCompressSamples(l, 800, 12288, 369, 16, 4000));
        for (size_t i = 0; i < got.size(); ++i) {
            const int32_t want = l[i] > 0 ? 12288 : l[i] < 0 ? -12288 : 0;
            ASSERT_NEAR(got[i], want, 1) << i;
        }
    });
    EXPECT_EQ(ReadSetting("Effects", "DynamicCE", ""), "0.1, 100 ,3");

    Select(no, 1001, 3000);
    Answer<ReverbFrm>([](ReverbFrm& f) { Click(f.OkBtn); });
    RunAndUndo(no, "Effects Reverb", "Reverb", [&] {
        EXPECT_EQ(Doc(no).WavWaveINos, 4000);
        EXPECT_EQ(Part(Chan(no, 1), 1, 1000), Part(l, 1, 1000));
        EXPECT_NE(Part(Chan(no, 1), 1001, 3000), Part(l, 1001, 3000));
    });
    EXPECT_EQ(ReadSetting("Effects", "Reverb", ""), ".3,30") << "the boxes as they showed";
}

// Band pass with every band from the fourth (384 Hz) up stopped removes a
// tone of 4000 Hz and keeps one of 100 Hz; the equalizer at 100% keeps both.
TEST_F(FilterCommands, BandPassRemovesTheStoppedBandsTone) {
    const int32_t no = Open(Sox("tones.wav", 16000, 2, 16,
                                {"synth", "1", "sine", "100", "synth", "1", "sine", "mix", "4000", "vol", "0.4"}));
    Select(no, 1, 16000);
    const Samples middle = Part(Chan(no, 1), 4001, 12000);
    auto level = [](const Samples& x, double hz) { return ToneLevel(x, hz, 16000); };
    Answer<EqlizFrm>([](EqlizFrm& f) {
        for (int32_t band = 1; band <= 8; ++band)
            if (f.BandStop[size_t(band)] != (band >= 4)) Press(f.BandPassPic, {(f.ColumnLeft(band) + 2.0), 30.0});
        Click(f.OkBtn);
    });
    RunAndUndo(no, "Effects Band pass", "Band Pass Filter", [&] {
        const Samples got = Part(Chan(no, 2), 4001, 12000);
        EXPECT_LT(level(got, 4000), level(middle, 4000) / 10) << "stopped";
        EXPECT_GT(level(got, 100), level(middle, 100) * 0.7) << "passed";
    });
    EXPECT_EQ(ReadSetting("Effects", "EqBandStop", ""), "8,0,0,0,1,1,1,1,1");
    Answer<EqlizFrm>([](EqlizFrm& f) {
        f.ApplyCurve(EqCurve::All100);
        Click(f.OkBtn);
    });
    RunAndUndo(no, "Effects Equalizer", "Equalize", [&] {
        const Samples got = Part(Chan(no, 1), 4001, 12000);
        for (double hz : {100.0, 4000.0}) EXPECT_NEAR(level(got, hz), level(middle, hz), level(middle, hz) * 0.1) << hz;
    });
}

// The noise filter asks for a profile of the file's format and block size
// first, and for a selection of at least one block; with one made from pure
// noise (of another file) it keeps a tone and lowers the noise beside it.
TEST_F(FilterCommands, NoiseFilterNeedsAProfileAndLowersTheNoise) {
    const int32_t noise = Open(Sox("noise.wav", 8000, 1, 16, {"synth", "2", "whitenoise", "vol", "0.1"}));
    const int32_t no = Open(Sox("tone.wav", 8000, 1, 16,
                                {"synth", "3", "whitenoise", "vol", "0.1", "synth", "3", "sine", "mix", "440", "vol", "0.5"}));
    const std::string first = "Please define the noise first. That is :\r\nSelect a small portion with only noise\r\n"
                              "and use the command 'Choose Pure Noise'";
    Select(no, 1, 24000);
    Script.Clear();
    ASSERT_TRUE(Commands().Run("Effects Noise Filter"));
    EXPECT_EQ(Messages(), std::vector<std::string>{first});
    CurrentFile = noise;
    Select(noise, 1, 2047);
    Script.Clear();
    ASSERT_TRUE(Commands().Run("Effects Noise Choose"));
    EXPECT_EQ(Messages(), std::vector<std::string>{"Selected length is not sufficient for the sample size 2048"});
    Select(noise, 1, 16000);
    ASSERT_TRUE(Commands().Run("Effects Noise Choose"));
    EXPECT_EQ(Doc(noise).UndoCount(), 0) << "defining the noise changes nothing";
    CurrentFile = no;
    NoiseSampleSize = 3;
    Script.Clear();
    ASSERT_TRUE(Commands().Run("Effects Noise Filter"));
    EXPECT_EQ(Messages(), std::vector<std::string>{first}) << "another block size";
    NoiseSampleSize = 2;
    // The tone's amplitude fitted away from the fades, and what is left beside it.
    auto measure = [](const Samples& s, double& amplitude, double& residual) {
        double c = 0, d = 0;
        const size_t from = 4096, to = s.size() - 4096;
        for (size_t i = from; i < to; ++i) {
            c += s[i] * std::sin(2 * M_PI * 440 * double(i) / 8000);
            d += s[i] * std::cos(2 * M_PI * 440 * double(i) / 8000);
        }
        c *= 2.0 / double(to - from);
        d *= 2.0 / double(to - from);
        amplitude = std::hypot(c, d);
        double e = 0;
        for (size_t i = from; i < to; ++i) {
            const double r = s[i] - c * std::sin(2 * M_PI * 440 * double(i) / 8000) - d * std::cos(2 * M_PI * 440 * double(i) / 8000);
            e += r * r;
        }
        residual = std::sqrt(e / double(to - from));
    };
    double a0, r0;
    measure(Chan(no, 1), a0, r0);
    RunAndUndo(no, "Effects Noise Filter", "Noise Filter", [&] {
        double a1, r1;
        measure(Chan(no, 1), a1, r1);
        EXPECT_NEAR(a1, a0, a0 * 0.05) << "the tone keeps its level";
        EXPECT_LT(r1, r0 * 0.85) << "the noise beside it drops";
    });
}

} // namespace
