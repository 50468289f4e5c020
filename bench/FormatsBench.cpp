// Opening and writing back an hour of stereo 16-bit WAVE (44.1 kHz, 635 MB):
// our reader uses the file in place, so opening reads only its header; next to
// sox reading the header (sox --i) and the whole file (sox in.wav -n stat).
// Writing the document back as WAVE runs next to sox copying the file. Times
// are wall-clock: sox runs as a child process.
#include "bench/BenchSupport.h"
#include "app/AppGlobals.h"
#include "app/FileHelpers.h"
#include "formats/OpenSaveClass.h"
#include "platform/ChildProcess.h"
#include "platform/Dialogs.h"
#include "storage/FileMemoClass.h"
#include "storage/WoroFileBlockMod.h"
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace zv;

namespace {

std::string Folder() { return zvbench::ProgramBenchFolder("formats"); }
std::string HourWave() { return zvbench::SoxHourWave(Folder()); }

void Sox(benchmark::State& state, std::vector<std::string> args) {
    std::string in = HourWave();
    for (auto& a : args)
        if (a == "IN") a = in;
        else if (a == "OUT") a = Folder() + "/sox-out.wav";
    for (auto _ : state) {
        ProcessResult r = RunProcess(args);
        if (r.ExitStatus != 0) state.SkipWithError("sox failed");
    }
}

void BM_OpenWave(benchmark::State& state) {
    std::string in = HourWave();
    for (auto _ : state) {
        FileMemoClass doc;
        if (!OpenSaveClass().FileLoadWave(doc, in)) state.SkipWithError("open failed");
        benchmark::DoNotOptimize(doc.WavWaveINos);
    }
}
BENCHMARK(BM_OpenWave)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SoxInfo(benchmark::State& state) { Sox(state, {"sox", "--i", "IN"}); }
BENCHMARK(BM_SoxInfo)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SoxStat(benchmark::State& state) { Sox(state, {"sox", "-V1", "IN", "-n", "stat"}); }
BENCHMARK(BM_SoxStat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_WriteWave(benchmark::State& state) {
    std::string in = HourWave();
    FileMemoClass doc;
    if (!OpenSaveClass().FileLoadWave(doc, in)) state.SkipWithError("open failed");
    std::string out = Folder() + "/our-out.wav";
    for (auto _ : state) {
        if (!OpenSaveClass().FileWriteWave(doc, out)) state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_WriteWave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SoxCopy(benchmark::State& state) { Sox(state, {"sox", "-V1", "IN", "OUT"}); }
BENCHMARK(BM_SoxCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BlockStoreReset();
    std::filesystem::remove_all(Folder());
    return 0;
}
