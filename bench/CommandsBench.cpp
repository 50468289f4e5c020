// Every command of the Volume, Transform, Effects, Generate and Format menus as
// a user meets it: the whole program started as main() starts it, a long
// stereo recording opened and all of it selected, then the menu entry's
// command run from the command table, timed from the trigger until the window
// answers again (its events handled and the display server caught up), and
// the file saved over itself (File > Save), timed apart.
//
// Each run is a program of its own (this one, started with the job's name),
// on one of two displays:
//   windows   the real windows on an X display (QT_QPA_PLATFORM=xcb), the
//             progress bar and the view drawn over X; skipped without DISPLAY
//             (run under xvfb-run);
//   headless  the same command path offscreen: the same windows and bar drawn
//             into memory, no display server.
// Next to them, in the same round, sox doing the same job from and to a WAVE
// file, and for the save, sox rewriting the file we saved (reading it and
// writing the same bytes). Medians of the rounds are printed with wall and
// CPU seconds, the cores we may use, the load average, and what each row
// compares.
//
// ZV_BENCH_SECONDS (default 3600) and ZV_BENCH_RATE (default 44100) set the
// recording, ZV_BENCH_ROUNDS (default 3) the rounds, ZV_BENCH_ONLY a comma
// list of job names, ZV_BENCH_NO_SAVE=1 leaves the saves out. One job alone,
// on files made as MakeInputs makes them in DIR:
//   bench_CommandsBench --zv-job=NAME --zv-dir=DIR [--zv-save]
//
// With ZV_BENCH_BACKGROUND (bench/BackgroundLoad.h) each round also runs the
// command (windows, else headless) and sox again beside that background, and
// a further table sets their processor time loaded against quiet, with where
// ours went (user and system time, page faults, context switches).
#include "bench/BackgroundLoad.h"
#include "bench/BenchSupport.h"
#include "bench/ProgramBenchSupport.h"
#include "app/AppGlobals.h"
#include "app/Settings.h"
#include "app/ui/Main.h"
#include "app/ui/QtUserInterface.h"
#include "mainwin/CommandNames.h"
#include "mainwin/CommandTable.h"
#include "mainwin/MotherFrm.h"
#include "platform/ChildProcess.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/qt/FormSeam.h"
#include "dsp/WorkerPool.h"
#include "storage/FileRecords.h"
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

using namespace zv;
using zvbench::EnvNumber;
using zvbench::Median;
using zvbench::Wanted;
namespace fs = std::filesystem;

namespace {

int32_t Rate() { return static_cast<int32_t>(EnvNumber("ZV_BENCH_RATE", 44100)); }
double Seconds() { return EnvNumber("ZV_BENCH_SECONDS", 3600); }

// ---- the inputs -----------------------------------------------------------------------

enum class Input { Stereo, Mono, Stereo8 };

// Speech-like takes: 2.5 s of two tones under a syllable tremolo, then 0.5 s
// of quiet hiss, over and over; the channels differ. Made by sox once per
// kind in the bench folder.
std::string InputPath(const std::string& dir, Input kind) {
    switch (kind) {
    case Input::Mono: return dir + "/in_mono.wav";
    case Input::Stereo8: return dir + "/in_8bit.wav";
    default: return dir + "/in.wav";
    }
}

void MakeInputs(const std::string& dir) {
    const std::string rate = std::to_string(Rate());
    const int repeats = std::max(1, static_cast<int>(Seconds() / 3.0)) - 1;
    const std::string take = dir + "/take.wav";
    auto sox = [](std::vector<std::string> a) {
        a.insert(a.begin(), {"sox", "-V1"});
        if (RunProcess(a).ExitStatus != 0) std::abort();
    };
    sox({"-n", "-r", rate, "-c", "2", "-b", "16", take, "synth", "2.5", "sine", "120", "sine", "130", "tremolo", "4",
         "90", "pad", "0", "0.5", "synth", "3", "whitenoise", "mix", "vol", "0.6"});
    sox({take, InputPath(dir, Input::Stereo), "repeat", std::to_string(repeats)});
    sox({InputPath(dir, Input::Stereo), InputPath(dir, Input::Mono), "remix", "1"});
    sox({"-D", InputPath(dir, Input::Stereo), "-b", "8", InputPath(dir, Input::Stereo8)});
    fs::remove(take);
}

// ---- the jobs -------------------------------------------------------------------------

struct Program;

struct Job {
    std::string Name;
    std::string Command;                          // the command table's entry the menu runs
    Input From = Input::Stereo;
    std::function<void(Program&)> Prepare;        // answers queued, untimed steps
    std::vector<std::string> Sox;                 // IN and OUT stand for the files; LEN the seconds
    std::string Note;
    double Length = 0;                            // the result's length over the input's, checked (0: not)
};

// The program in a job run: its script answers message and input boxes; its
// modal windows are answered with OK, with the values they show unless the
// job set others.
struct Program {
    ScriptedDialogs Script;
    std::function<void(QDialog*)> Fill;
    std::vector<std::string> Unanswered;
    int32_t FileNo = 0;

    void SelectAll() {
        ViewInfo& v = FileRecords[FileNo].View;
        v.SelStart = 1;
        v.SelEnd = FileRecords[FileNo].FileMemo->WavWaveINos;
        v.SelBothChannels = true;
    }
    void Select(double from, double to) {
        ViewInfo& v = FileRecords[FileNo].View;
        const int32_t rate = FileRecords[FileNo].FileMemo->WavFmtFreq;
        v.SelStart = static_cast<int32_t>(from * rate) + 1;
        v.SelEnd = static_cast<int32_t>(to * rate);
        v.SelBothChannels = true;
    }
};

std::string Len() { return std::to_string(Seconds()); }

std::vector<Job> Jobs() {
    auto input = [](std::vector<std::optional<std::string>> a) {
        return [a](Program& p) { p.Script.InputAnswers = a; };
    };
    auto yes = [](int n) { return [n](Program& p) { p.Script.MsgAnswers.assign(static_cast<size_t>(n), vbYes); }; };
    std::vector<Job> j;
    // Volume
    j.push_back({"maximize", cmd::VolumeMaximize, Input::Stereo, {}, {"IN", "OUT", "gain", "-n"},
                 "sox: gain -n (one gain for both channels; ours measures each channel)"});
    j.push_back({"fade_out", cmd::VolumeFadeOut, Input::Stereo, {}, {"IN", "OUT", "fade", "t", "0", "LEN", "LEN"},
                 "sox: a linear fade-out over the whole file"});
    j.push_back({"fade_in", cmd::VolumeFadeIn, Input::Stereo, {}, {"IN", "OUT", "fade", "t", "LEN"},
                 "sox: a linear fade-in over the whole file"});
    j.push_back({"volume_150_percent", CommandOf(cmd::Volume_Change_Mnu, 0), Input::Stereo, input({"150"}),
                 {"IN", "OUT", "vol", "1.5"}, "sox: vol 1.5 (clips as ours does)"});
    j.push_back({"volume_50_percent", CommandOf(cmd::Volume_Change_Mnu, 16), Input::Stereo, {},
                 {"IN", "OUT", "vol", "0.5"}, "sox: vol 0.5"});
    j.push_back({"simple_compress_85", CommandOf(cmd::Volume_SimpComp_Mnu, 14), Input::Stereo, {},
                 {"IN", "OUT", "gain", "-n", "-1.41"}, "sox: gain -n to 85 % of full scale"});
    j.push_back({"dynamic_compress", cmd::VolumeCompressDynamic, Input::Stereo, {},
                 {"IN", "OUT", "compand", "0.15,0.3", "6:-70,-60,-20", "-5", "-90", "0.15"}, "sox: compand"});
    j.push_back({"silence", cmd::VolumeSilence, Input::Stereo, {}, {"IN", "OUT", "vol", "0"}, "sox: vol 0"});
    // Generate
    j.push_back({"insert_silence", cmd::GenerateInsertSilence, Input::Stereo, {}, {"IN", "OUT", "pad", "1"},
                 "sox: pad (silence before the audio, the file copied)"});
    j.push_back({"sine_wave", cmd::GenerateSineWave, Input::Stereo, {},
                 {"IN", "OUT", "synth", "LEN", "sine", "440"}, "sox: synth a sine over the input's length"});
    j.push_back({"noise", cmd::GenerateNoise, Input::Stereo, yes(0),
                 {"IN", "OUT", "synth", "LEN", "brownnoise", "equalizer", "100", "1o", "6", "equalizer", "1000", "1o",
                  "0", "equalizer", "8000", "1o", "-6"},
                 "sox: brown noise through three peaking biquads (ours: a walk through eight bands)"});
    // Effects
    // Eight bands raised and lowered in turn on both sides: sox passes a band of
    // 0 dB untouched, so a flat setting would set our equalizer against a copy.
    j.push_back({"equalizer", cmd::EffectsEqualizer, Input::Stereo,
                 [](Program&) { WriteSetting("Effects", "Equalizer", "8,20,0,20,0,20,0,20,0"); },
                 {"IN", "OUT", "equalizer", "20", "1.4o", "3.962", "equalizer", "52", "1.4o", "-2.249", "equalizer",
                  "140", "1.4o", "3.962", "equalizer", "384", "1.4o", "-2.249", "equalizer", "1036", "1.4o", "3.962",
                  "equalizer", "2776", "1.4o", "-2.249", "equalizer", "7456", "1.4o", "3.962", "equalizer", "20000",
                  "1.4o", "-2.249"},
                 "sox: eight peaking biquads at our band edges, +3.96 and -2.25 dB in turn (our levels 20 and 0)"});
    j.push_back({"band_pass", cmd::EffectsBandPass, Input::Stereo, {}, {"IN", "OUT", "highpass", "428", "lowpass", "4308"},
                 "sox: a high-pass and a low-pass biquad"});
    j.push_back({"noise_filter", cmd::EffectsNoiseFilter, Input::Stereo,
                 [](Program& p) {
                     // The noise chosen first from a quiet part, untimed; the profile sox uses comes
                     // from the same part.
                     p.Select(2.5, 3.0);
                     Commands().Run(cmd::EffectsNoiseChoose);
                     p.SelectAll();
                 },
                 {"IN", "OUT", "noisered", "NOISEPROF", "0.21"}, "sox: noisered, with a profile of the same quiet part"});
    j.push_back({"echo", cmd::EffectsEcho, Input::Stereo, {},
                 {"IN", "OUT", "echo", "1", "1", "80", "0.8", "140", "0.64", "200", "0.512", "260", "0.4096", "320",
                  "0.32768"},
                 "sox: echo, the same five delays and gains, dry signal mixed"});
    j.push_back({"reverb", cmd::EffectsReverb, Input::Stereo, {}, {"IN", "OUT", "reverb"},
                 "sox: reverb, a full reverberator (its echo takes at most 7 taps)"});
    j.push_back({"modulate", cmd::EffectsModulate, Input::Stereo, {},
                 {"IN", "OUT", "synth", "LEN", "sine", "amod", "100:400"},
                 "sox: synth's amplitude modulation of the input by a sine"});
    j.push_back({"pitch_shift_1_key", cmd::PitchShift_Mnu, Input::Stereo, {},
                 {"IN", "OUT", "pitch", "100"},
                 "sox: time-domain pitch; ours is a phase vocoder"});
    // 150 % by percentage: the window's own default, the current duration, would keep the length.
    j.push_back({"time_stretch", cmd::TimeStretch_Mnu, Input::Stereo,
                 [](Program&) {
                     WriteSetting("Effects", "TimeStretchType", "1");
                     WriteSetting("Effects", "TimeStretchPercent", "150");
                 },
                 {"IN", "OUT", "tempo", "0.666667"},
                 "sox: tempo (time-domain) to 150 % of the length; ours resamples then shifts the pitch back with the "
                 "phase vocoder",
                 1.5});
    j.push_back({"stretch_150_percent", cmd::EffectsStrechShrink, Input::Stereo, {},
                 {"IN", "OUT", "speed", "0.666667", "rate", "-q", "RATE"},
                 "sox: speed with the quick (cubic) rate, as ours interpolates from four points"});
    j.push_back({"delete_silence", cmd::EffectsDeleteSilence, Input::Stereo, {},
                 {"IN", "OUT", "silence", "-l", "1", "0.1", "1%", "-1", "0.2", "1%"}, "sox: silence"});
    // Transform
    j.push_back({"reverse", cmd::TransformReverse, Input::Stereo, {}, {"IN", "OUT", "reverse"},
                 "sox: reverse (through a temporary file)"});
    j.push_back({"invert", cmd::TransformInvert, Input::Stereo, {}, {"IN", "OUT", "vol", "-1"}, "sox: vol -1"});
    j.push_back({"move_up_10_percent", cmd::TransformMoveUpDown, Input::Stereo, input({"10"}),
                 {"IN", "OUT", "dcshift", "0.1"}, "sox: dcshift"});
    j.push_back({"move_forward_1_s", cmd::TransformForwardBack, Input::Stereo,
                 [](Program& p) {
                     // All but the last second, moved a second later.
                     p.Select(0, Seconds() - 1);
                     p.Fill = [](QDialog* d) {
                         if (auto* box = d->findChild<QLineEdit*>("EnterSmpTxt")) box->setText(QString::number(Rate()));
                     };
                 },
                 {"IN", "OUT", "pad", "1", "trim", "0", "LEN"},
                 "sox: pad and trim (the audio a second later in a file of the same length)"});
    j.push_back({"interchange", cmd::TransformInterchange, Input::Stereo, {}, {"IN", "OUT", "remix", "2", "1"},
                 "sox: remix 2 1 (ours swaps the block lists: no sample pass)"});
    j.push_back({"channel_mix", cmd::TransformChannelMix, Input::Stereo, {},
                 {"IN", "OUT", "remix", "1v0.5,2v0.5", "1v0.5,2v0.5"}, "sox: remix to the average twice"});
    // Format
    j.push_back({"format_mono", cmd::Format_Channel_Mono_Menu, Input::Stereo, {}, {"IN", "OUT", "remix", "1"},
                 "sox: remix 1 (the left channel stays)"});
    j.push_back({"format_stereo", cmd::Format_Channel_Stereo_Menu, Input::Mono, yes(1),
                 {"IN", "OUT", "remix", "1", "1"}, "sox: remix 1 1 (ours copies the block list: no sample pass)"});
    j.push_back({"format_8_bit", CommandOf(cmd::Format_Bit_Menu, 0), Input::Stereo, yes(1),
                 {"-D", "IN", "-b", "8", "OUT"}, "sox: 8-bit output without dither"});
    j.push_back({"format_16_bit", CommandOf(cmd::Format_Bit_Menu, 1), Input::Stereo8, yes(1),
                 {"IN", "-b", "16", "OUT"}, "sox: 16-bit output of the 8-bit input"});
    j.push_back({"format_22050_hz", CommandOf(cmd::Format_FrQ_Menu, 1), Input::Stereo, yes(1),
                 {"IN", "OUT", "rate", "-q", "22050"}, "sox: the quick (cubic) rate"});
    return j;
}

// ---- the job program ------------------------------------------------------------------------

// Whether a result of 'made' samples has the length the job asks of 'from'
// samples, within a sample or a millionth (sox takes its factor as a decimal
// number); every length is right for a job that names none.
bool LengthAsAsked(const Job& job, int64_t from, int64_t made) {
    const double want = static_cast<double>(from) * job.Length;
    return job.Length <= 0 || std::fabs(static_cast<double>(made) - want) <= std::max(1.0, want * 1e-6);
}

// Until the window answers again: its events handled, and on X the server has
// caught up with every request.
void UntilAnswering() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QGuiApplication::sync();
    }
}

// With ZV_BENCH_PERF_CTL naming perf's control fifo (perf record -D -1
// --control=fifo:PATH), perf samples the command alone, or the save alone
// with ZV_BENCH_PERF_SAVE=1.
void PerfSampling(bool on, bool saving = false) {
    const char* ctl = std::getenv("ZV_BENCH_PERF_CTL");
    if (!ctl || !*ctl || saving != (std::getenv("ZV_BENCH_PERF_SAVE") != nullptr)) return;
    std::ofstream(ctl) << (on ? "enable\n" : "disable\n") << std::flush;
}

struct Measured {
    double Wall = 0, Cpu = 0;
    zvbench::Usage Use;   // this process's, over the run
};
template <class F>
Measured Measure(F f) {
    const zvbench::Usage u0 = zvbench::UsageNow();
    const double c0 = zvbench::CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    f();
    Measured m;
    m.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    m.Cpu = zvbench::CpuSeconds() - c0;
    m.Use = zvbench::UsageNow() - u0;
    return m;
}

int RunJobProgram(const std::string& name, const std::string& dir, bool save) {
    const Job* job = nullptr;
    static const std::vector<Job> jobs = Jobs();
    for (const Job& j : jobs)
        if (j.Name == name) job = &j;
    if (!job) return 2;
    const std::string home = dir + "/home-" + std::to_string(getpid());
    fs::create_directories(home);
    zvbench::WriteText(home + "/Zentavo.ini", "[General]\r\nShowNewUserGuide=0\r\n");
    setenv("ZENTAVO_HOME", home.c_str(), 1);
    Program p;
    SetDialogs(&p.Script);
    static QtUserInterface ui(&p.Script);
    SetUserInterface(&ui);
    SetFormHook([&p](QDialog* d, const std::string& form) {
        if (p.Fill) p.Fill(d);
        if (auto* ok = d->findChild<QPushButton*>("OkBtn")) ok->click();
        else p.Unanswered.push_back(form);
        if (d->isVisible()) d->reject();
    });
    if (!Main("")) return 3;
    UntilAnswering();
    // A run that saves works on a copy of its own, which the save replaces.
    const std::string work = dir + "/work-" + std::to_string(getpid()) + ".wav";
    if (save) fs::copy_file(InputPath(dir, job->From), work, fs::copy_options::overwrite_existing);
    p.Script.FileAnswers.push_back({{save ? work : InputPath(dir, job->From)}, 1});
    Commands().Run(cmd::FileOpen);
    p.FileNo = CurrentFile;
    if (p.FileNo <= 0 || !FileRecords[p.FileNo].FileMemo || FileRecords[p.FileNo].FileMemo->WavWaveINos == 0) return 4;
    p.SelectAll();
    if (job->Prepare) job->Prepare(p);
    UntilAnswering();
    const int64_t lengthBefore = FileRecords[p.FileNo].FileMemo->WavWaveINos;
    zvbench::ResetPeakMemory();
    PerfSampling(true);
    const Measured cmd = Measure([&] {
        Commands().Run(job->Command);
        UntilAnswering();
    });
    PerfSampling(false);
    const double peak = zvbench::PeakMemoryMB();
    const std::string did = Commands().Caption(cmd::EditUndo);
    const int64_t lengthAfter = FileRecords[p.FileNo].FileMemo->WavWaveINos;
    if (!LengthAsAsked(*job, lengthBefore, lengthAfter)) {
        std::printf("message the result has %lld samples of %lld, not %.3f times as many\n",
                    static_cast<long long>(lengthAfter), static_cast<long long>(lengthBefore), job->Length);
        std::fflush(stdout);
        return 5;
    }
    Measured sv{-1, -1};
    const double rssBefore = zvbench::ResidentMB();
    if (save) {
        p.Script.MsgAnswers.assign(4, vbYes);
        PerfSampling(true, true);
        sv = Measure([&] {
            Commands().Run(cmd::FileSave);
            UntilAnswering();
        });
        PerfSampling(false, true);
    }
    const double rssAfter = zvbench::ResidentMB();
    std::printf("zv-job %.6f %.6f %.6f %.6f %.3f %.3f %.3f %s\n", cmd.Wall, cmd.Cpu, sv.Wall, sv.Cpu, peak, rssBefore,
                rssAfter, did.c_str());
    std::printf("zv-usage %s\n", cmd.Use.Text().c_str());
    for (const std::string& f : p.Unanswered) std::printf("unanswered %s\n", f.c_str());
    for (const std::string& m : p.Script.Messages()) std::printf("message %s\n", m.substr(0, 80).c_str());
    std::fflush(stdout);
    zvbench::StopProgram();
    fs::remove_all(home);
    if (save) fs::rename(work, dir + "/out.wav");
    return 0;
}

// ---- the parent: rounds and the table --------------------------------------------------

struct Run {
    bool Ok = false;
    double Wall = -1, Cpu = -1, SaveWall = -1, SaveCpu = -1, PeakMB = -1, RssBefore = -1, RssAfter = -1;
    std::string Did;
    zvbench::Usage Use;   // the command's
};

std::string& Dir() {
    static std::string d = zvbench::BenchFolder("commands");
    return d;
}

bool HaveDisplay() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

// A WAVE file's samples per channel, as sox reads its header.
int64_t SamplesOf(const std::string& path) {
    const ProcessResult r = RunProcess({"sox", "--i", "-s", path});
    return r.ExitStatus == 0 ? std::atoll(r.Output.c_str()) : -1;
}

// One job in a program of its own on the given platform.
Run RunOurs(const Job& job, const char* platform, bool save) {
    fs::remove(Dir() + "/out.wav");
    setenv("QT_QPA_PLATFORM", platform, 1);
    const ProcessResult r = RunProcess({"/proc/self/exe", "--zv-job=" + job.Name, "--zv-dir=" + Dir(),
                                        save ? "--zv-save" : "--zv-no-save"});
    unsetenv("QT_QPA_PLATFORM");
    Run run;
    std::stringstream out(r.Output);
    std::string line;
    while (std::getline(out, line)) {
        if (line.rfind("zv-job ", 0) == 0) {
            char did[256] = {0};
            run.Ok = std::sscanf(line.c_str() + 7, "%lf %lf %lf %lf %lf %lf %lf %255[^\n]", &run.Wall, &run.Cpu,
                                 &run.SaveWall, &run.SaveCpu, &run.PeakMB, &run.RssBefore, &run.RssAfter, did) >= 7;
            run.Did = did;
        } else if (line.rfind("zv-usage ", 0) == 0) {
            run.Use = zvbench::Usage::FromText(line.substr(9));
        } else if (line.rfind("unanswered ", 0) == 0 || line.rfind("message ", 0) == 0) {
            std::fprintf(stderr, "  %s %s: %s\n", job.Name.c_str(), platform, line.c_str());
        }
    }
    if (r.ExitStatus != 0) {
        std::fprintf(stderr, "  %s %s: the job program failed (%d)\n", job.Name.c_str(), platform, r.ExitStatus);
        run.Ok = false;
    }
    return run;
}

std::vector<std::string> SoxArgs(const Job& job, const std::string& in, const std::string& out) {
    std::vector<std::string> cmd{"sox", "-V1"};
    for (const std::string& a : job.Sox)
        cmd.push_back(a == "IN" ? in : a == "OUT" ? out : a == "LEN" ? Len() : a == "RATE" ? std::to_string(Rate())
                      : a == "NOISEPROF" ? Dir() + "/noise.prof" : a);
    return cmd;
}

struct Rows {
    std::vector<double> Windows, WindowsCpu, Headless, HeadlessCpu, Sox, SoxCpu;
    std::vector<double> Save, SaveCpu, SoxRewrite, SoxRewriteCpu, RssKept, PeakMB;
    std::string Did;
};
std::map<std::string, Rows> Table;

// The same command and sox beside the chosen background; the quiet usages
// come from the rows above (windows, else headless).
struct LoadedRows {
    std::vector<double> Ours, OursCpu, Sox, SoxCpu;
    std::vector<zvbench::Usage> OursQuiet, OursLoaded, SoxQuiet, SoxLoaded;
    std::vector<double> LoadAvg;
};
std::map<std::string, LoadedRows> Loaded;
const zvbench::BackgroundChoice& BackgroundChosen() {
    static const zvbench::BackgroundChoice b = zvbench::BackgroundFromEnv();
    return b;
}

// sox's own run, with its CPU seconds (the child's, from the wait).
Measured SoxRun(const std::vector<std::string>& args, bool& ok) {
    const double c0 = zvbench::ChildrenCpuSeconds();
    const zvbench::Usage u0 = zvbench::UsageNow(RUSAGE_CHILDREN);
    const zvbench::MeasuredRun m = zvbench::RunMeasured(args);
    ok = m.Ok;
    return {m.Seconds, zvbench::ChildrenCpuSeconds() - c0, zvbench::UsageNow(RUSAGE_CHILDREN) - u0};
}

// The command (without its save) and sox again, each beside a background
// started for it alone.
// One loaded row: the run beside a background started for it alone. 'run'
// gives the figures, false when the job failed.
template <class F>
void RegisterLoadedRow(const std::string& name, const std::string& job, bool ours, F run) {
    benchmark::RegisterBenchmark(name.c_str(), [job, ours, run](benchmark::State& st) {
        for (auto _ : st) {
            ::sync();
            const zvbench::Background bg(BackgroundChosen(), Dir());
            const double load = zvbench::LoadAverage();
            Measured m;
            if (!run(m)) {
                st.SkipWithError(ours ? "the job failed" : "sox failed");
                return;
            }
            LoadedRows& t = Loaded[job];
            (ours ? t.Ours : t.Sox).push_back(m.Wall);
            (ours ? t.OursCpu : t.SoxCpu).push_back(m.Cpu);
            (ours ? t.OursLoaded : t.SoxLoaded).push_back(m.Use);
            t.LoadAvg.push_back(load);
            st.SetIterationTime(m.Wall);
            st.counters["cpu_s"] = m.Cpu;
            st.counters["load"] = load;
            fs::remove(Dir() + "/out.wav");
        }
    })->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
}

void RegisterLoaded(const Job& job, const std::string& tag) {
    const char* platform = HaveDisplay() ? "xcb" : "offscreen";
    RegisterLoadedRow("loaded/" + std::string(HaveDisplay() ? "windows/" : "headless/") + job.Name + tag, job.Name, true,
                      [job, platform](Measured& m) {
                          const Run r = RunOurs(job, platform, false);
                          m.Wall = r.Wall;
                          m.Cpu = r.Cpu;
                          m.Use = r.Use;
                          return r.Ok;
                      });
    RegisterLoadedRow("loaded/sox/" + job.Name + tag, job.Name, false, [job](Measured& m) {
        bool ok = false;
        m = SoxRun(SoxArgs(job, InputPath(Dir(), job.From), Dir() + "/out.wav"), ok);
        return ok;
    });
}

void Register(const Job& job, int round) {
    const std::string tag = "/round" + std::to_string(round);
    const bool save = !std::getenv("ZV_BENCH_NO_SAVE");
    auto ours = [job, save](const char* platform, bool windows) {
        return [job, save, platform, windows](benchmark::State& st) {
            for (auto _ : st) {
                ::sync();
                // The save is timed in the windows run, or the headless one without a display.
                const bool saveHere = save && (windows || !HaveDisplay());
                const Run r = RunOurs(job, platform, saveHere);
                if (!r.Ok) {
                    st.SkipWithError("the job failed");
                    return;
                }
                Rows& t = Table[job.Name];
                (windows ? t.Windows : t.Headless).push_back(r.Wall);
                (windows ? t.WindowsCpu : t.HeadlessCpu).push_back(r.Cpu);
                t.Did = r.Did;
                t.PeakMB.push_back(r.PeakMB);
                if (windows || !HaveDisplay()) Loaded[job.Name].OursQuiet.push_back(r.Use);
                st.SetIterationTime(r.Wall);
                st.counters["cpu_s"] = r.Cpu;
                if (saveHere && r.SaveWall >= 0) {
                    t.Save.push_back(r.SaveWall);
                    t.SaveCpu.push_back(r.SaveCpu);
                    t.RssKept.push_back(r.RssAfter - r.RssBefore);
                    ::sync();
                    bool ok = false;
                    const Measured m = SoxRun({"sox", "-V1", Dir() + "/out.wav", Dir() + "/out2.wav"}, ok);
                    if (ok) {
                        t.SoxRewrite.push_back(m.Wall);
                        t.SoxRewriteCpu.push_back(m.Cpu);
                    }
                    fs::remove(Dir() + "/out2.wav");
                }
                fs::remove(Dir() + "/out.wav");
            }
        };
    };
    if (HaveDisplay())
        benchmark::RegisterBenchmark(("windows/" + job.Name + tag).c_str(), ours("xcb", true))
            ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark(("headless/" + job.Name + tag).c_str(), ours("offscreen", false))
        ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark(("sox/" + job.Name + tag).c_str(), [job](benchmark::State& st) {
        for (auto _ : st) {
            ::sync();
            bool ok = false;
            const Measured m = SoxRun(SoxArgs(job, InputPath(Dir(), job.From), Dir() + "/out.wav"), ok);
            if (!ok) {
                st.SkipWithError("sox failed");
                return;
            }
            if (job.Length > 0 && !LengthAsAsked(job, SamplesOf(InputPath(Dir(), job.From)), SamplesOf(Dir() + "/out.wav"))) {
                st.SkipWithError("sox's result has not the length asked");
                return;
            }
            Table[job.Name].Sox.push_back(m.Wall);
            Table[job.Name].SoxCpu.push_back(m.Cpu);
            Loaded[job.Name].SoxQuiet.push_back(m.Use);
            st.SetIterationTime(m.Wall);
            st.counters["cpu_s"] = m.Cpu;
            fs::remove(Dir() + "/out.wav");
        }
    })->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
    if (BackgroundChosen().Any()) RegisterLoaded(job, tag);
}

double Ratio(double a, double b) { return a > 0 && b > 0 ? a / b : -1; }

void PrintTables(const std::vector<Job>& jobs, int rounds, double loadBefore, double loadAfter) {
    const int32_t cores = WorkerCount();
    std::printf("\n%.0f s of %d Hz 16-bit speech-like audio (stereo unless noted); medians of %d alternating rounds; "
                "%d cores usable; load average %.1f before, %.1f after; %s\n",
                Seconds(), Rate(), rounds, cores, loadBefore, loadAfter,
                HaveDisplay() ? "windows on the X display" : "no X display: the windows rows are skipped");
    std::printf("Each command from its trigger until the window answers: windows (xcb) and headless (offscreen) "
                "runs of the program; sox doing the same job from and to a file.\n");
    std::printf("%-20s %9s %8s %9s %8s %8s %8s %7s %7s %7s  %s\n", "command", "windows s", "cpu s", "headless",
                "cpu s", "sox s", "cpu s", "win/hl", "win/sox", "hl/sox", "undo step");
    for (const Job& j : jobs) {
        if (!Table.count(j.Name)) continue;
        const Rows& t = Table[j.Name];
        const double w = Median(t.Windows), h = Median(t.Headless), s = Median(t.Sox);
        std::printf("%-20s %9.2f %8.2f %9.2f %8.2f %8.2f %8.2f %7.2f %7.2f %7.2f  %s\n", j.Name.c_str(), w,
                    Median(t.WindowsCpu), h, Median(t.HeadlessCpu), s, Median(t.SoxCpu), Ratio(w, h), Ratio(w, s),
                    Ratio(h, s), t.Did.c_str());
    }
    std::printf("\nThe save that follows (File > Save over the opened file), next to sox rewriting the file we saved "
                "(reading it, writing the same bytes); rss_kept: resident memory the save left behind.\n");
    std::printf("%-20s %8s %8s %8s %8s %7s %9s %9s\n", "after", "save s", "cpu s", "sox s", "cpu s", "ratio",
                "rss_kept", "peak MB");
    for (const Job& j : jobs) {
        if (!Table.count(j.Name)) continue;
        const Rows& t = Table[j.Name];
        if (t.Save.empty()) continue;
        const double sv = Median(t.Save), sx = Median(t.SoxRewrite);
        std::printf("%-20s %8.2f %8.2f %8.2f %8.2f %7.2f %9.1f %9.1f\n", j.Name.c_str(), sv, Median(t.SaveCpu), sx,
                    Median(t.SoxRewriteCpu), Ratio(sv, sx), Median(t.RssKept), Median(t.PeakMB));
    }
    std::printf("\nWhat each sox row does:\n");
    for (const Job& j : jobs)
        if (Table.count(j.Name)) std::printf("  %s: %s\n", j.Name.c_str(), j.Note.c_str());
}

// Each field's median over the rounds.
zvbench::Usage MedianUsage(const std::vector<zvbench::Usage>& v) {
    auto field = [&v](double zvbench::Usage::*f) {
        std::vector<double> x;
        for (const zvbench::Usage& u : v) x.push_back(u.*f);
        return Median(x);
    };
    using U = zvbench::Usage;
    return {field(&U::User), field(&U::Sys), field(&U::MinFlt), field(&U::MajFlt), field(&U::Nvcsw), field(&U::Nivcsw),
            field(&U::InBlock), field(&U::OuBlock)};
}

void PrintLoaded(const std::vector<Job>& jobs) {
    if (!BackgroundChosen().Any()) return;
    std::printf("\nBeside a background of %s (the command alone, no save; %s):\n", BackgroundChosen().Describe().c_str(),
                HaveDisplay() ? "windows" : "headless");
    std::printf("%-20s %8s %8s %8s %6s %8s %8s %8s %6s %8s %6s\n", "command", "ours s", "cpu q", "cpu l", "cpu x",
                "sox s", "cpu q", "cpu l", "cpu x", "ours/sox", "load");
    for (const Job& j : jobs) {
        if (!Loaded.count(j.Name)) continue;
        const LoadedRows& t = Loaded[j.Name];
        const double oq = MedianUsage(t.OursQuiet).User + MedianUsage(t.OursQuiet).Sys, ol = Median(t.OursCpu);
        const double sq = Median(Table[j.Name].SoxCpu), sl = Median(t.SoxCpu);
        std::printf("%-20s %8.2f %8.2f %8.2f %6.2f %8.2f %8.2f %8.2f %6.2f %8.2f %6.1f\n", j.Name.c_str(), Median(t.Ours),
                    oq, ol, Ratio(ol, oq), Median(t.Sox), sq, sl, Ratio(sl, sq), Ratio(Median(t.Ours), Median(t.Sox)),
                    Median(t.LoadAvg));
    }
    std::printf("\nWhere the processor time went, quiet -> loaded: user and system seconds, minor and major page faults, "
                "voluntary and involuntary context switches, MB read and written by the process itself.\n");
    auto row = [](const char* who, const std::string& name, const zvbench::Usage& q, const zvbench::Usage& l) {
        std::printf("%-20s %-4s user %6.2f -> %6.2f  sys %6.2f -> %6.2f  minflt %8.0f -> %8.0f  majflt %5.0f -> %5.0f  "
                    "vcsw %7.0f -> %7.0f  ivcsw %6.0f -> %6.0f  read %6.0f -> %6.0f  written %6.0f -> %6.0f\n",
                    name.c_str(), who, q.User, l.User, q.Sys, l.Sys, q.MinFlt, l.MinFlt, q.MajFlt, l.MajFlt, q.Nvcsw,
                    l.Nvcsw, q.Nivcsw, l.Nivcsw, q.InBlock / 2048, l.InBlock / 2048, q.OuBlock / 2048, l.OuBlock / 2048);
    };
    for (const Job& j : jobs) {
        if (!Loaded.count(j.Name)) continue;
        const LoadedRows& t = Loaded[j.Name];
        row("ours", j.Name, MedianUsage(t.OursQuiet), MedianUsage(t.OursLoaded));
        row("sox", j.Name, MedianUsage(t.SoxQuiet), MedianUsage(t.SoxLoaded));
    }
}

} // namespace

int main(int argc, char** argv) {
    setenv("ZENTAVO_AUDIO", "sim", 0);
    if (argc >= 3 && std::strncmp(argv[1], "--zv-background=", 16) == 0 && std::strncmp(argv[2], "--zv-dir=", 9) == 0)
        return zvbench::RunBackgroundJob(argv[1] + 16, argv[2] + 9);
    if (argc >= 3 && std::strncmp(argv[1], "--zv-job=", 9) == 0 && std::strncmp(argv[2], "--zv-dir=", 9) == 0) {
        QApplication app(argc, argv);
        const bool save = argc >= 4 && std::strcmp(argv[3], "--zv-save") == 0;
        return RunJobProgram(argv[1] + 9, argv[2] + 9, save);
    }
    benchmark::Initialize(&argc, argv);
    BackgroundChosen();   // a bad choice stops here, before the inputs are made
    const int rounds = std::max(1, static_cast<int>(EnvNumber("ZV_BENCH_ROUNDS", 3)));
    MakeInputs(Dir());
    // The noise profile sox uses, from the same quiet part as ours.
    RunProcess({"sox", "-V1", InputPath(Dir(), Input::Stereo), "-n", "trim", "2.5", "0.5", "noiseprof",
                Dir() + "/noise.prof"});
    const std::vector<Job> jobs = Jobs();
    for (int round = 1; round <= rounds; ++round)
        for (const Job& j : jobs)
            if (Wanted(j.Name)) Register(j, round);
    double before[1] = {0}, after[1] = {0};
    getloadavg(before, 1);
    benchmark::RunSpecifiedBenchmarks();
    getloadavg(after, 1);
    PrintTables(jobs, rounds, before[0], after[0]);
    PrintLoaded(jobs);
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(Dir(), ec);
    return 0;
}
