// Starting play on an hour of stereo 16-bit WAVE (44.1 kHz, 635 MB) opened in
// place: from the editor's play call (both speed factors, WriteWaveMemo and
// PlayAgain or PlayAgainRev through the proxy to the real ZentavoDll) to the
// first sounding frame the server hands to its device, forwards and reversed;
// the 40 ms position poll's round trip; and, in the same run, sox starting to
// play the same file to ALSA's null device.
// The server's device is the simulated one at real-time speed, writing what
// it plays to a capture file; this program watches the file grow. The device's
// clock steps every 2 ms, so start times carry up to about 2 ms of that step.
#include "bench/BenchSupport.h"
#include "app/AppGlobals.h"
#include "app/PlayDllProxy.h"
#include "formats/OpenSaveClass.h"
#include "platform/ChildProcess.h"
#include "storage/BlockCarrBuffClass.h"
#include "storage/FileMemoClass.h"
#include "storage/WoroFileBlockMod.h"
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

using namespace zv;
using Clock = std::chrono::steady_clock;

namespace {

std::string Folder() { return zvbench::ProgramBenchFolder("play"); }
std::string HourWave() { return zvbench::SoxHourWave(Folder()); }

// The hour as the editor hands it over: read by the WAVE reader (in place),
// collected for play, turned into the block lists the server takes.
struct HandOver {
    FileMemoClass Doc;
    BlockCarrBuffClass L, R;
    std::vector<int32_t> ListL, ListR;
    HandOver() {
        if (!OpenSaveClass().FileLoadWave(Doc, HourWave())) std::abort();
        Doc.WaveCollectData_ForPlay(1, Doc.WavWaveINos, 0, L, R);
        std::vector<int32_t> blocks;
        L.BuffBlocksGet(blocks);
        BlocksToFileList(blocks, ListL);
        R.BuffBlocksGet(blocks);
        BlocksToFileList(blocks, ListR);
    }
};

std::unique_ptr<HandOver> TheHour;
HandOver& Hour() {
    if (!TheHour) TheHour = std::make_unique<HandOver>();
    return *TheHour;
}

// The real server, its device writing to Capture.
struct Server {
    std::string Capture = Folder() + "/played.raw";
    std::unique_ptr<PlayDllProxy> Dll;
    std::vector<std::string> Statuses;
    Server() {
        setenv("ZENTAVO_AUDIO", ("sim:speed=1:capture=" + Capture).c_str(), 1);
        Dll = std::make_unique<PlayDllProxy>([this](const std::string& m, const std::string& t) {
            if (m == "S2") Statuses.push_back(t);
        });
        if (!Dll->Running()) std::abort();
        Dll->MemorySizeToUse(64 * 1024 * 1024);
        Dll->AppTmpDir(Folder() + "/run");
        Dll->LoopPlayON(false);
        int32_t h = 1;
        Dll->DxObj(h);
        if (h != 1) std::abort();
    }
    // Bytes in the capture file so far.
    static int64_t Size(int fd) {
        const off_t end = ::lseek(fd, 0, SEEK_END);
        return end < 0 ? 0 : static_cast<int64_t>(end);
    }
    // Stops play and lets the device drain, so nothing of it follows.
    void Quiet() {
        Dll->StopPlay();
        while (Dll->PlayRunningDx7State() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
};

std::unique_ptr<Server> TheServerPtr;
Server& TheServer() {
    if (!TheServerPtr) TheServerPtr = std::make_unique<Server>();
    return *TheServerPtr;
}

// Waits from byte `from` of the capture for the first frame that is not
// silent; false after 5 s.
bool WaitForSound(int fd, int64_t from) {
    const auto until = Clock::now() + std::chrono::seconds(5);
    std::vector<int16_t> buf(48000);
    int64_t at = from;
    while (Clock::now() < until) {
        const ssize_t got = ::pread(fd, buf.data(), buf.size() * 2, at);
        if (got >= 2) {
            for (ssize_t i = 0; i < got / 2; ++i)
                if (buf[static_cast<size_t>(i)] != 0) return true;
            at += got / 2 * 2;
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    return false;
}

void PlayStart(benchmark::State& state, bool reverse) {
    HandOver& h = Hour();
    Server& s = TheServer();
    const int fd = ::open(s.Capture.c_str(), O_RDONLY | O_CREAT, 0644);
    double memoMs = 0, callMs = 0;
    for (auto _ : state) {
        s.Quiet();
        std::vector<int32_t> l = h.ListL, r = h.ListR;
        int32_t bits = h.Doc.WavFmtBits, chn = h.Doc.WavFmtChannel, freq = h.Doc.WavFmtFreq, nos = h.Doc.WavWaveINos;
        const int64_t mark = Server::Size(fd);
        const auto t0 = Clock::now();
        s.Dll->PlayTempoFor(1.0f);
        s.Dll->PlayTempoRev(1.0f);
        s.Dll->WriteWaveMemo(bits, chn, freq, nos, l, r);
        const auto t1 = Clock::now();
        if (reverse) s.Dll->PlayAgainRev();
        else s.Dll->PlayAgain();
        const auto t2 = Clock::now();
        memoMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        callMs += std::chrono::duration<double, std::milli>(t2 - t0).count();
        if (!WaitForSound(fd, mark)) {
            state.SkipWithError("no sound within 5 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    // Where the time goes: the block lists' hand-over, and the play call's return.
    state.counters["memo_ms"] = benchmark::Counter(memoMs, benchmark::Counter::kAvgIterations);
    state.counters["call_ms"] = benchmark::Counter(callMs, benchmark::Counter::kAvgIterations);
    s.Quiet();
    ::close(fd);
}

void BM_PlayStartForward(benchmark::State& state) { PlayStart(state, false); }
BENCHMARK(BM_PlayStartForward)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_PlayStartReverse(benchmark::State& state) { PlayStart(state, true); }
BENCHMARK(BM_PlayStartReverse)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// The main window's 40 ms tick while the hour plays.
void BM_PositionPoll(benchmark::State& state) {
    HandOver& h = Hour();
    Server& s = TheServer();
    std::vector<int32_t> l = h.ListL, r = h.ListR;
    int32_t bits = h.Doc.WavFmtBits, chn = h.Doc.WavFmtChannel, freq = h.Doc.WavFmtFreq, nos = h.Doc.WavWaveINos;
    s.Dll->WriteWaveMemo(bits, chn, freq, nos, l, r);
    s.Dll->PlayAgain();
    for (auto _ : state) {
        if (s.Dll->PlayRunningDx7State() == 0) {
            state.SkipWithError("play ended");
            break;
        }
        benchmark::DoNotOptimize(s.Dll->PlayCurrentPosition());
    }
    s.Quiet();
}
BENCHMARK(BM_PositionPoll)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The editor's own step before the call: collecting the hour for play.
void BM_CollectForPlay(benchmark::State& state) {
    HandOver& h = Hour();
    for (auto _ : state) {
        BlockCarrBuffClass l, r;
        h.Doc.WaveCollectData_ForPlay(1, h.Doc.WavWaveINos, 0, l, r);
        benchmark::DoNotOptimize(l.WaveINos);
    }
}
BENCHMARK(BM_CollectForPlay)->Unit(benchmark::kMicrosecond)->UseRealTime();

// sox opening the file and playing its first 0.1 s to ALSA's null device (a
// device that takes every frame at once, so this is sox's start-up).
void BM_SoxPlayStart(benchmark::State& state) {
    const std::string in = HourWave();
    for (auto _ : state) {
        ProcessResult r = RunProcess({"sox", "-V1", "-q", in, "-t", "alsa", "null", "trim", "0", "0.1"});
        if (!r.Started || r.ExitStatus != 0) {
            state.SkipWithError("sox cannot play to ALSA null");
            break;
        }
    }
}
BENCHMARK(BM_SoxPlayStart)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TheServerPtr.reset();
    TheHour.reset();
    BlockStoreReset();
    std::filesystem::remove_all(Folder());
    return 0;
}
