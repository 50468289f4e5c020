// Recording an hour: the capture recorder takes an hour of stereo 44.1 kHz from
// the simulated device as fast as it can write it (the device's clock runs
// unpaced; record_s), then Done turns the two capture files into blocks of a
// document and inserts them (the timed part). Done adopts the files in place
// and reads none of their samples, so its time and memory do not grow with the
// take; next to sox copying an hour-long WAVE. Peak memory is for the whole
// recording and Done.
#include "bench/BenchSupport.h"
#include "app/FileHelpers.h"
#include "native/capture/CaptureRecorder.h"
#include "platform/audio/SimulatedAudioDevice.h"
#include "storage/BlockCarrBuffClass.h"
#include "storage/FileCarrBuffClass.h"
#include "storage/FileMemoClass.h"
#include "storage/WoroFileBlockMod.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <filesystem>

using namespace zv;

namespace {

constexpr int32_t Rate = 44100;
constexpr int32_t HalfFrames = Rate / 2;   // capture blocks of 0.5 s

std::string Folder() { return zvbench::ProgramBenchFolder("record"); }

// One hour into two capture files; returns their names.
std::pair<std::string, std::string> RecordHour(SimulatedAudioDevice& sim) {
    std::vector<int16_t> tone(2 * Rate);
    for (int32_t i = 0; i < Rate; ++i)
        tone[2 * i] = tone[2 * i + 1] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * i / Rate));
    sim.SetCaptureInput(tone, true);
    const std::string l = NewTempFileName(), r = NewTempFileName();
    capture::Service02(0, 2, Rate, 16, 2 * HalfFrames * 4);
    capture::Service04();
    capture::Service09(l.c_str(), r.c_str());
    for (int s = 0; s < 3600; ++s) sim.Advance(DeviceRateHz);
    capture::Service10();
    capture::Service03();
    return {l, r};
}

void BM_RecordHourThenDone(benchmark::State& state) {
    Folder();
    BlockStoreReset();
    auto owned = std::make_unique<SimulatedAudioDevice>(DeviceRateHz, DeviceRateHz / 10);
    SimulatedAudioDevice& sim = *owned;
    sim.SetCapture(false);   // nothing plays: keep no output track
    SetDefaultAudioDevice(std::move(owned));
    zvbench::ResetPeakMemory();
    double recordSeconds = 0, adoptSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto t0 = std::chrono::steady_clock::now();
        const auto [l, r] = RecordHour(sim);
        recordSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        FileMemoClass doc;
        doc.WavFmtChannel = 2;
        doc.WavFmtFreq = Rate;
        doc.WavFmtBits = 16;
        state.ResumeTiming();
        // Done: the capture files adopted in place, cut into blocks and inserted.
        FileCarrBuffClass lc, rc;
        lc.FileNameUseItNotCopy = rc.FileNameUseItNotCopy = true;
        lc.BuffLength(1);
        rc.BuffLength(1);
        lc.FileName1(l);
        rc.FileName1(r);
        const auto t1 = std::chrono::steady_clock::now();
        BlockCarrBuffClass left, right;
        RecordedFileToBlocks(lc, left);
        RecordedFileToBlocks(rc, right);
        doc.WaveDataInsert(1, 0, left, right, "Record", true);
        adoptSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
        if (doc.WavWaveINos != 3600 * Rate) state.SkipWithError("the take is not an hour long");
        state.PauseTiming();
        doc.StorageReset();
        BlockStoreReset();
        DeleteFileIfExists(l);
        DeleteFileIfExists(r);
        state.ResumeTiming();
    }
    state.counters["record_s"] = recordSeconds;
    state.counters["blocks_insert_s"] = adoptSeconds;
    state.counters["peak_MB"] = zvbench::PeakMemoryMB();
    SetDefaultAudioDevice(nullptr);
}
BENCHMARK(BM_RecordHourThenDone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_SoxCopyHour(benchmark::State& state) {
    const std::string in = zvbench::SoxHourWave(Folder());
    for (auto _ : state) {
        const zvbench::MeasuredRun run = zvbench::RunMeasured({"/usr/bin/sox", "-V1", in, Folder() + "/copy.wav"});
        if (!run.Ok) state.SkipWithError("sox failed");
        state.counters["peak_MB"] = run.PeakMB;
    }
    std::filesystem::remove(Folder() + "/copy.wav");
}
BENCHMARK(BM_SoxCopyHour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(Folder());
    return 0;
}
