// Starting play on an hour of stereo 16-bit WAVE (44.1 kHz, 635 MB) opened in
// place: from the editor's play call (both speed factors, WriteWaveMemo and
// PlayAgain or PlayAgainRev through the proxy to the real ZentavoDll) to the
// first sounding frame the server hands to its device, forwards and reversed;
// the 40 ms position poll's round trip; and, in the same run, sox starting to
// play the same file to ALSA's null device.
// The U-turn, on an hour of 44.1 kHz and ten hours of 8 kHz noise: at 20
// random moments, from the PlayUTurn call to the first reversed frame the
// device plays, and how far (in the wave) that frame lies from the last one
// heard before it; the reverse start of the whole file; and sox's time to its
// first reversed sample of the same file. Every frame of noise can be found
// again in what the device played, which is how both ends of the turn are
// located.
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
#include "tests/support/NoiseMatch.h"
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

using namespace zv;
using Clock = std::chrono::steady_clock;

namespace {

std::string Folder() { return zvbench::ProgramBenchFolder("play"); }
std::string HourWave() { return zvbench::SoxHourWave(Folder()); }

// A file as the editor hands it over: read by the WAVE reader (in place),
// collected for play, turned into the block lists the server takes.
struct HandOver {
    FileMemoClass Doc;
    BlockCarrBuffClass L, R;
    std::vector<int32_t> ListL, ListR;
    explicit HandOver(const std::string& path) {
        if (!OpenSaveClass().FileLoadWave(Doc, path)) std::abort();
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
    if (!TheHour) TheHour = std::make_unique<HandOver>(HourWave());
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

void PlayStart(benchmark::State& state, HandOver& h, bool reverse) {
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

void BM_PlayStartForward(benchmark::State& state) { PlayStart(state, Hour(), false); }
BENCHMARK(BM_PlayStartForward)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_PlayStartReverse(benchmark::State& state) { PlayStart(state, Hour(), true); }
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

// ---- the U-turn ----------------------------------------------------------------------

// A mono 16-bit WAVE of noise: one 7.3 s stretch of band-limited noise over and
// over, written here in seconds (sox's synth takes a minute for ten hours).
struct NoiseFile {
    int32_t Rate = 0;
    int32_t Frames = 0;
    std::vector<int16_t> Noise;   // one stretch; the file's frame i is Noise[i % size]
    std::unique_ptr<HandOver> Hand;
};

std::map<int32_t, std::unique_ptr<NoiseFile>> NoiseFiles;

std::string NoisePath(int32_t rate) { return Folder() + "/noise" + std::to_string(rate) + ".wav"; }

NoiseFile& Noise(int32_t rate, int32_t seconds) {
    std::unique_ptr<NoiseFile>& f = NoiseFiles[rate];
    if (f) return *f;
    f = std::make_unique<NoiseFile>();
    f->Rate = rate;
    f->Frames = rate * seconds;
    f->Noise = zvtest::BandNoise(rate * 73 / 10);
    std::ofstream out(NoisePath(rate), std::ios::binary | std::ios::trunc);
    const uint32_t data = static_cast<uint32_t>(f->Frames) * 2;
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + data);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(data);
    const int32_t P = static_cast<int32_t>(f->Noise.size());
    for (int32_t done = 0; done < f->Frames; done += P)
        out.write(reinterpret_cast<const char*>(f->Noise.data()), std::min(P, f->Frames - done) * 2);
    out.close();
    if (!out) std::abort();
    f->Hand = std::make_unique<HandOver>(NoisePath(rate));
    return *f;
}

// The capture file's size against time, sampled from a thread of its own so
// that frames played while a call is still on its way back are timed too.
class CaptureWatch {
public:
    explicit CaptureWatch(int fd) : Fd(fd), Thread([this] { Run(); }) {}
    ~CaptureWatch() { Stop(); }
    void Stop() {
        Quit = true;
        if (Thread.joinable()) Thread.join();
    }
    // When the file first held more than `bytes` bytes (the last sample when never).
    Clock::time_point When(int64_t bytes) const {
        for (const auto& [t, size] : Samples)
            if (size > bytes) return t;
        return Samples.empty() ? Clock::now() : Samples.back().first;
    }

private:
    void Run() {
        int64_t last = -1;
        while (!Quit) {
            const int64_t size = Server::Size(Fd);
            if (size != last) Samples.emplace_back(Clock::now(), size);
            last = size;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
    int Fd;
    std::atomic<bool> Quit{false};
    std::vector<std::pair<Clock::time_point, int64_t>> Samples;   // read only after Stop
    std::thread Thread;
};

// Interleaved stereo frames [from, from + frames) of the capture file.
std::vector<int16_t> CapturedFrames(int fd, int64_t from, int64_t frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    const ssize_t got = ::pread(fd, out.data(), out.size() * 2, from * 4);
    out.resize(got > 0 ? static_cast<size_t>(got) / 2 : 0);
    return out;
}

struct Turn {
    double LatencyMs = 0, DistanceMs = 0;
    std::string Error;
};

// Plays forwards from pos for playMs, turns round, and locates in what the
// device played the last frame before the turn and the first one after it.
Turn UTurnAt(Server& s, NoiseFile& f, int fd, int32_t pos, int playMs) {
    constexpr int32_t Dev = 48000;
    constexpr int32_t Before = 4096, After = Dev / 5, Win = 2048;
    const double r = static_cast<double>(f.Rate) / Dev;   // wave frames per device frame at tempo 1
    Turn t;
    s.Quiet();
    const int64_t mark0 = Server::Size(fd) / 4;
    s.Dll->PlayAtPos(pos);
    std::this_thread::sleep_for(std::chrono::milliseconds(playMs));
    CaptureWatch watch(fd);
    const int64_t markU = Server::Size(fd) / 4;
    const auto t0 = Clock::now();
    s.Dll->PlayUTurn();
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    watch.Stop();
    s.Quiet();
    const std::vector<int16_t> y = CapturedFrames(fd, markU - Before, Before + After);
    if (markU - Before < mark0 || y.size() < 2u * (Before + After)) {
        t.Error = "too little was played";
        return t;
    }
    // The forward stretch just before the call: frame pos is the first played.
    const double expect = (pos - 1) + static_cast<double>(markU - Before - mark0) * r;
    const auto fwd = zvtest::LocateNoise(y.data(), 2, Win, f.Noise, expect - 0.03 * f.Rate, expect + 0.03 * f.Rate, r);
    // The reversed stretch 100 ms after it.
    const int32_t iNew = Before + Dev / 10;
    const double atCall = fwd.At + Before * r;
    const auto rev = zvtest::LocateNoise(y.data() + 2 * iNew, 2, Win, f.Noise, atCall - 0.14 * f.Rate,
                                         atCall + 0.02 * f.Rate, -r);
    if (fwd.Corr < 0.9 || rev.Corr < 0.9) {
        t.Error = "the noise was not found in what played";
        return t;
    }
    auto oldAt = [&](int32_t i) { return fwd.At + i * r; };
    auto newAt = [&](int32_t i) { return rev.At - (i - iNew) * r; };
    // The turn is where the output stops fitting the forward stretch and starts
    // fitting the reversed one: the split with the least squared error.
    const int32_t a = Before - 512;
    std::vector<double> eOld(static_cast<size_t>(iNew - a)), eNew(eOld.size());
    for (int32_t i = a; i < iNew; ++i) {
        const double v = y[2 * static_cast<size_t>(i)];
        eOld[static_cast<size_t>(i - a)] = std::pow(v - zvtest::NoiseAt(f.Noise, oldAt(i)), 2);
        eNew[static_cast<size_t>(i - a)] = std::pow(v - zvtest::NoiseAt(f.Noise, newAt(i)), 2);
    }
    double cost = 0;
    for (double e : eNew) cost += e;
    double best = cost;
    int32_t k = a;
    for (int32_t i = a; i < iNew; ++i) {
        cost += eOld[static_cast<size_t>(i - a)] - eNew[static_cast<size_t>(i - a)];
        if (cost < best) {
            best = cost;
            k = i + 1;
        }
    }
    // Frame k of y is device frame markU - Before + k: its last byte arriving.
    const int64_t bytes = (markU - Before + k) * 4;
    t.LatencyMs = std::chrono::duration<double, std::milli>(watch.When(bytes) - t0).count();
    t.DistanceMs = std::abs(newAt(k) - oldAt(k - 1)) * 1000.0 / f.Rate;
    return t;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

// Loads the whole file as the editor would, at tempo 1.
void LoadWhole(Server& s, HandOver& h) {
    s.Quiet();
    std::vector<int32_t> l = h.ListL, r = h.ListR;
    int32_t bits = h.Doc.WavFmtBits, chn = h.Doc.WavFmtChannel, freq = h.Doc.WavFmtFreq, nos = h.Doc.WavWaveINos;
    s.Dll->PlayTempoFor(1.0f);
    s.Dll->PlayTempoRev(1.0f);
    s.Dll->WriteWaveMemo(bits, chn, freq, nos, l, r);
}

void BM_UTurn(benchmark::State& state, int32_t rate, int32_t seconds) {
    NoiseFile& f = Noise(rate, seconds);
    Server& s = TheServer();
    LoadWhole(s, *f.Hand);
    const int fd = ::open(s.Capture.c_str(), O_RDONLY | O_CREAT, 0644);
    std::mt19937 rng(static_cast<uint32_t>(rate));
    std::uniform_int_distribution<int32_t> at(2 * rate, f.Frames - 4 * rate);
    std::uniform_int_distribution<int> playMs(400, 1500);
    std::vector<double> latency, distance;
    for (auto _ : state) {
        const Turn t = UTurnAt(s, f, fd, at(rng), playMs(rng));
        if (!t.Error.empty()) {
            state.SkipWithError(t.Error.c_str());
            break;
        }
        latency.push_back(t.LatencyMs);
        distance.push_back(t.DistanceMs);
        state.SetIterationTime(t.LatencyMs / 1000.0);
    }
    // From the call to the first reversed frame, and the new start's distance
    // (in the wave) from the frame heard before the turn.
    state.counters["turn_median_ms"] = Percentile(latency, 0.5);
    state.counters["turn_p90_ms"] = Percentile(latency, 0.9);
    state.counters["turn_max_ms"] = Percentile(latency, 1.0);
    state.counters["dist_median_ms"] = Percentile(distance, 0.5);
    state.counters["dist_p90_ms"] = Percentile(distance, 0.9);
    state.counters["dist_max_ms"] = Percentile(distance, 1.0);
    ::close(fd);
}
BENCHMARK_CAPTURE(BM_UTurn, hour_44100Hz, 44100, 3600)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK_CAPTURE(BM_UTurn, ten_hours_8000Hz, 8000, 36000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

// Reverse play of the whole noise file, from the play call to its first frame.
void BM_ReverseStart(benchmark::State& state, int32_t rate, int32_t seconds) {
    PlayStart(state, *Noise(rate, seconds).Hand, true);
}
BENCHMARK_CAPTURE(BM_ReverseStart, hour_44100Hz, 44100, 3600)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_ReverseStart, ten_hours_8000Hz, 8000, 36000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

// sox reversing the same file, until its first reversed sample is out: it
// reads the whole file first, then stops after 10 ms of output.
void BM_SoxReverseStart(benchmark::State& state, int32_t rate, int32_t seconds) {
    Noise(rate, seconds);
    for (auto _ : state) {
        ProcessResult r = RunProcess({"sox", "-V1", "-q", NoisePath(rate), "-n", "reverse", "trim", "0", "0.01"});
        if (!r.Started || r.ExitStatus != 0) {
            state.SkipWithError("sox cannot reverse the file");
            break;
        }
    }
}
BENCHMARK_CAPTURE(BM_SoxReverseStart, hour_44100Hz, 44100, 3600)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_SoxReverseStart, ten_hours_8000Hz, 8000, 36000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TheServerPtr.reset();
    TheHour.reset();
    NoiseFiles.clear();
    BlockStoreReset();
    std::filesystem::remove_all(Folder());
    return 0;
}
