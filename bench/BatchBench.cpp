// Batch processing over a folder of 20 one-minute files (stereo 44.1 kHz
// 16-bit WAVE): the whole program converts them to Sun audio, and stretches
// them by 150 %, file by file as the menu entries do (open, process, save,
// close); next to them, a loop of sox doing the same work on each file (sox
// in.wav out.au; sox in.wav out.wav speed 2/3 rate -q: the quick rate
// interpolates as our stretch does, from four points, where sox's default
// rate is a long high-quality filter), and the conversion loop again with
// each output flushed to the disk, as our saves flush every file before it
// replaces its target. The peak resident memory of each is reported beside
// its time: ours is the program's own (idle_MB: what it holds once started,
// before any batch), sox's the largest of its runs. At the end, what each row
// compares, the cores and the load average.
#include "bench/BenchSupport.h"
#include "bench/ProgramBenchSupport.h"
#include "app/AppGlobals.h"
#include "app/ui/Main.h"
#include "app/ui/QtUserInterface.h"
#include "dsp/WorkerPool.h"
#include "filecmds/BatchProcessMod.h"
#include "mainwin/MotherFrm.h"
#include "platform/ChildProcess.h"
#include "platform/Dialogs.h"
#include "platform/qt/FormSeam.h"
#include "storage/FileRecords.h"
#include <QApplication>
#include <QDialog>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

using namespace zv;

namespace {

constexpr int FileCount = 20;

std::string Folder() {
    static std::string f = zvbench::BenchFolder("batch");
    return f;
}

// The sources, made by sox once.
const std::vector<std::string>& Sources() {
    static std::vector<std::string> files = [] {
        std::vector<std::string> all;
        std::filesystem::create_directories(Folder() + "/in");
        for (int i = 0; i < FileCount; ++i) {
            const std::string path = Folder() + "/in/take" + std::to_string(i) + ".wav";
            ProcessResult r = RunProcess({"sox", "-V1", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth",
                                          "60", "sine", std::to_string(300 + 10 * i), "sine", "660"});
            if (r.ExitStatus != 0) std::abort();
            all.push_back(path);
        }
        return all;
    }();
    return files;
}

// Outputs of one run removed before the next.
void RemoveOutputs() {
    for (const auto& e : std::filesystem::directory_iterator(Folder() + "/in")) {
        const std::string name = e.path().filename().string();
        if (name.find("_out") != std::string::npos) std::filesystem::remove(e.path());
    }
}

// The program's resident memory once started and idle, in MB.
double IdleMemoryMB = 0;

// The program, started as main() starts it (its windows, view objects and
// progress bar) over a program folder of its own; its questions (the au
// writer's sample format) answered "No": 16-bit linear.
ScriptedDialogs& Program() {
    static ScriptedDialogs* script = [] {
        setenv("ZENTAVO_HOME", (Folder() + "/home").c_str(), 1);
        std::filesystem::create_directories(Folder() + "/home");
        auto* s = new ScriptedDialogs;
        SetDialogs(s);
        static QtUserInterface ui(s);
        SetUserInterface(&ui);
        SetFormHook([](QDialog* d, const std::string&) { d->reject(); });
        if (!Main("")) std::abort();
        QCoreApplication::processEvents();
        zvbench::ResetPeakMemory();
        IdleMemoryMB = zvbench::PeakMemoryMB();
        return s;
    }();
    return *script;
}

void RunJob(benchmark::State& state, const BatchJob& job) {
    Sources();
    ScriptedDialogs& script = Program();
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RemoveOutputs();
        script.MsgAnswers.assign(FileCount, vbNo);
        zvbench::ResetPeakMemory();
        state.ResumeTiming();
        const BatchSummary res = RunBatch(Sources(), "_out", job);
        peak = std::max(peak, zvbench::PeakMemoryMB());
        if (res.Done != FileCount) {
            state.SkipWithError("not every file was written");
            break;
        }
    }
    state.counters["peak_MB"] = peak;
    state.counters["idle_MB"] = IdleMemoryMB;
}

// The loop of sox runs; with durable set, each output is also flushed to the
// disk (fdatasync) before the next file, as our batch's save makes every file
// durable before it replaces the target: sox itself leaves that to the kernel.
void RunSoxLoop(benchmark::State& state, const std::string& ext, const std::vector<std::string>& effect,
                bool durable = false) {
    Sources();
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RemoveOutputs();
        state.ResumeTiming();
        for (const std::string& in : Sources()) {
            const std::string out = in.substr(0, in.size() - 4) + "_out." + ext;
            std::vector<std::string> args{"sox", "-V1", in, out};
            args.insert(args.end(), effect.begin(), effect.end());
            const zvbench::MeasuredRun r = zvbench::RunMeasured(args);
            const int fd = durable ? ::open(out.c_str(), O_RDONLY | O_CLOEXEC) : -1;
            const bool flushed = !durable || (fd >= 0 && ::fdatasync(fd) == 0);
            if (fd >= 0) ::close(fd);
            if (!r.Ok || !flushed) {
                state.SkipWithError("sox failed");
                return;
            }
            peak = std::max(peak, r.PeakMB);
        }
    }
    state.counters["peak_MB"] = peak;
}

void BM_BatchConvertToAu(benchmark::State& state) {
    RunJob(state, {.Ext = "au"});
}
BENCHMARK(BM_BatchConvertToAu)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SoxLoopConvertToAu(benchmark::State& state) { RunSoxLoop(state, "au", {}); }
BENCHMARK(BM_SoxLoopConvertToAu)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SoxLoopConvertToAuDurable(benchmark::State& state) { RunSoxLoop(state, "au", {}, true); }
BENCHMARK(BM_SoxLoopConvertToAuDurable)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_BatchStretch150(benchmark::State& state) {
    RunJob(state, {.Step = [](int32_t no, std::string& why) { return BatchStretchFile(no, 150, 150, why); }});
}
BENCHMARK(BM_BatchStretch150)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SoxLoopStretch150(benchmark::State& state) {
    RunSoxLoop(state, "wav", {"speed", "0.6666667", "rate", "-q", "44100"});
}
BENCHMARK(BM_SoxLoopStretch150)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// What each row does, printed after the table.
const char* const RowNotes[] = {
    "BM_BatchConvertToAu: ours, each file opened, saved as 16-bit Sun audio, closed",
    "BM_SoxLoopConvertToAu: sox in.wav out.au per file (its output left to the kernel to write back)",
    "BM_SoxLoopConvertToAuDurable: the same, each output flushed to the disk as our saves flush theirs",
    "BM_BatchStretch150: ours, each file stretched to 150 % (four-point interpolation) and saved as WAVE",
    "BM_SoxLoopStretch150: sox speed 2/3 with the quick rate (cubic interpolation, the same work), per file",
};

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("ZENTAVO_AUDIO", "sim", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    double before[1] = {0}, after[1] = {0};
    getloadavg(before, 1);
    benchmark::RunSpecifiedBenchmarks();
    getloadavg(after, 1);
    std::printf("\n%d one-minute stereo 44.1 kHz files; %d cores usable; load average %.1f before, %.1f after\n",
                FileCount, WorkerCount(), before[0], after[0]);
    for (const char* note : RowNotes) std::printf("  %s\n", note);
    benchmark::Shutdown();
    zvbench::StopProgram();
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
    return 0;
}
