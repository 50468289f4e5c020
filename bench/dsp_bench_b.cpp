// The echo, reverb, dynamics, silence, sine and bit-format routines over a long
// stereo recording (one hour at 44.1 kHz unless ZV_BENCH_SECONDS says
// otherwise), each next to the closest sox effect on the same input, in the
// same run. Prints the time ratios, the peak resident memory of each of our
// runs and the size of the run folder its result left.
#include "bench/BenchSupport.h"
#include "app/AppGlobals.h"
#include "app/FileHelpers.h"
#include "app/StartupMod.h"
#include "dsp/ConvertBitFormat.h"
#include "dsp/DynamicCompressBuffer.h"
#include "dsp/EchoBuffer.h"
#include "dsp/ReverbBuffer.h"
#include "dsp/SilenceReduction.h"
#include "dsp/SineGenerate.h"
#include "platform/ChildProcess.h"
#include "platform/Paths.h"
#include "storage/BlockCarrBuffClass.h"
#include "storage/WoroFileBlockMod.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace zv;
namespace fs = std::filesystem;

namespace {

// Builds a synthetic stereo recording once, in two block buffers for our routines and one
// interleaved raw file for sox, then registers a pair of one-iteration, manually timed benchmarks
// per routine. RunOurs hands each job an empty Results vector to fill and times the job. It
// records the result size, the block-store memory and the bytes in the run folder other than the
// raw input, then drops the results and purges the block files. RunSox builds the sox command,
// leading with the raw input unless the arguments start with -n. main prints the routines that
// have both times, then frees the buffers, purges and removes the folder.
constexpr int32_t Rate = 44100;

// The buffers are held by pointer, so main can reset them before purging the block files and
// removing Dir.
struct Input {
    std::string Dir;       // our run folder and sox's files
    std::string Raw;       // the same audio, interleaved, for sox
    int32_t N = 0;         // samples per channel
    std::unique_ptr<BlockCarrBuffClass> Left, Right;
};

// Speech-like material: 2.5 s of voiced sound (a few tones under a syllable
// envelope, with noise) then 0.5 s of low noise, over and over.
void MakeRun(int64_t from, int32_t count, int channel, int16_t* out, uint32_t& noise) {
    for (int32_t j = 0; j < count; ++j) {
        const int64_t i = from + j;
        // Linear congruential step; the state is passed by reference and carries on across chunks.
        noise = noise * 1664525u + 1013904223u;
        const double n = (static_cast<int32_t>(noise >> 16) & 0x1FF) - 256;   // -256..255
        const double t = static_cast<double>(i) / Rate;
        // A 3 s cycle: the first 2.5 s are voiced, the last 0.5 s are the bare noise.
        const double cycle = std::fmod(t, 3.0);
        double v = n;
        if (cycle < 2.5) {
            // A 4 Hz envelope swinging between 0 and 1.
            const double env = 0.5 + 0.5 * std::sin(2 * M_PI * 4 * t);
            const double f0 = channel ? 130.0 : 120.0;
            // The voiced part also adds 4n, so its noise is five times the bare noise. The peak is
            // 10500 + 5*256 = 11780, inside int16.
            v += env * (6000 * std::sin(2 * M_PI * f0 * t) + 3000 * std::sin(2 * M_PI * 3 * f0 * t) +
                        1500 * std::sin(2 * M_PI * 7 * f0 * t)) + 4 * n;
        }
        out[j] = static_cast<int16_t>(std::lround(v));
    }
}

Input& TheInput() {
    // A static initialized by a lambda, so the build runs only on the first call.
    static Input in = [] {
        Input r;
        const char* secs = std::getenv("ZV_BENCH_SECONDS");
        // Only an unset variable gives 3600 s; any set value goes through atof.
        const double seconds = secs ? std::atof(secs) : 3600.0;
        r.N = static_cast<int32_t>(seconds * Rate);
        const char* tmp = std::getenv("TMPDIR");
        r.Dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/zv-dspbench-b-" + std::to_string(getpid());
        fs::remove_all(r.Dir);
        fs::create_directories(r.Dir);
        // Points the program's folders at the run folder, so the block files land there.
        AppPath = r.Dir;
        SessionTempDir = r.Dir;
        TempRoot = r.Dir;
        MemoryBudget = MemoryBudgetFor(2147483647);   // what start-up gives a machine of 2 GB or more
        BlockStoreReset();

        r.Left = std::make_unique<BlockCarrBuffClass>();
        r.Right = std::make_unique<BlockCarrBuffClass>();
        r.Left->ReDimSize(r.N);
        r.Right->ReDimSize(r.N);
        r.Raw = r.Dir + "/input.raw";
        std::ofstream raw(r.Raw, std::ios::binary);
        const int32_t run = 1 << 16;
        // inter holds two samples per frame for the raw file.
        std::vector<int16_t> l(run), rr(run), inter(2 * run);
        uint32_t nl = 1, nr = 2;
        for (int64_t p = 1; p <= r.N; p += run) {
            const int32_t c = static_cast<int32_t>(std::min<int64_t>(run, r.N - p + 1));
            MakeRun(p, c, 0, l.data(), nl);
            MakeRun(p, c, 1, rr.data(), nr);
            r.Left->WriteRange(static_cast<int32_t>(p), c, l.data());
            r.Right->WriteRange(static_cast<int32_t>(p), c, rr.data());
            for (int32_t j = 0; j < c; ++j) {
                inter[2 * j] = l[j];
                inter[2 * j + 1] = rr[j];
            }
            // c frames of two 2-byte samples, or 4c bytes.
            raw.write(reinterpret_cast<const char*>(inter.data()), 4 * static_cast<std::streamsize>(c));
        }
        return r;
    }();
    return in;
}

// Sums regular files at the top level only. skip is compared as a whole path string, and in.Raw is
// built from Dir the same way.
int64_t FolderBytes(const std::string& dir, const std::string& skip) {
    int64_t total = 0;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file() && e.path().string() != skip) total += static_cast<int64_t>(e.file_size());
    return total;
}

using zvbench::PeakMemoryMB;
using zvbench::ResetPeakMemory;

// Seconds per routine name; the table pairs the two maps by name.
std::map<std::string, double> OursSeconds, SoxSeconds;

using Results = std::vector<std::unique_ptr<BlockCarrBuffClass>>;

// Only f is timed. The counters are read before out.clear and BlockFilesPurge, so they show what
// the result left.
void RunOurs(benchmark::State& st, const std::string& name, const std::function<void(Input&, Results&)>& f) {
    Input& in = TheInput();
    for (auto _ : st) {
        Results out;
        ResetPeakMemory();
        const auto t0 = std::chrono::steady_clock::now();
        f(in, out);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        OursSeconds[name] = s;
        st.SetIterationTime(s);
        double resultMB = 0;
        // Two bytes per sample; an empty slot counts as zero.
        for (auto& b : out) resultMB += b ? 2.0 * b->WaveINos / 1048576.0 : 0;
        st.counters["peak_rss_MB"] = PeakMemoryMB();
        st.counters["store_mem_MB"] = static_cast<double>(MemoryInUse) / 1048576.0;
        st.counters["result_MB"] = resultMB;
        // Leaves out the raw input, which stays for every run, so the figure shows only what the
        // routine left.
        st.counters["run_folder_MB"] = static_cast<double>(FolderBytes(in.Dir, in.Raw)) / 1048576.0;
        out.clear();
        BlockFilesPurge();
    }
}

// OUT becomes the raw output flags plus sox-out.raw; every other word is passed through as given.
void RunSox(benchmark::State& st, const std::string& name, std::vector<std::string> args) {
    Input& in = TheInput();
    const std::string outFile = in.Dir + "/sox-out.raw";
    for (auto _ : st) {
        std::vector<std::string> cmd = {"sox"};
        // A leading -n marks a generator, which gets no input file. Every call passes a non-empty
        // list, so front() has an element.
        const bool generator = args.front() == "-n";
        if (!generator) {
            for (const char* a : {"-t", "raw", "-r", "44100", "-e", "signed", "-b", "16", "-c", "2"}) cmd.push_back(a);
            cmd.push_back(in.Raw);
        }
        for (const auto& a : args) {
            if (a == "OUT") {
                for (const char* o : {"-t", "raw", "-e", "signed", "-b", "16"}) cmd.push_back(o);
                cmd.push_back(outFile);
            } else {
                cmd.push_back(a);
            }
        }
        const auto t0 = std::chrono::steady_clock::now();
        const ProcessResult r = RunProcess(cmd);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // A sox that fails to start or exits non-zero skips the benchmark and records no sox time.
        if (!r.Started || r.ExitStatus != 0) {
            st.SkipWithError(("sox failed: " + r.Error + r.Output).c_str());
            break;
        }
        SoxSeconds[name] = s;
        st.SetIterationTime(s);
        fs::remove(outFile);
    }
}

// Every routine gets both an ours run and a sox run.
void Register(const std::string& name, std::function<void(Input&, Results&)> ours, std::vector<std::string> sox) {
    benchmark::RegisterBenchmark(("ours/" + name).c_str(), [name, ours](benchmark::State& st) { RunOurs(st, name, ours); })
        ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark(("sox/" + name).c_str(), [name, sox](benchmark::State& st) { RunSox(st, name, sox); })
        ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
}

void RegisterAll() {
    Register("bit_format_16_to_8", [](Input& in, Results& out) {
        out.resize(2);
        // A named variable, since it is passed as an int32_t lvalue.
        int32_t to = 8;
        ConvertBitFormat(*in.Left, 16, out[0], to, 0.5f);
        ConvertBitFormat(*in.Right, 16, out[1], to, 0.5f);
    }, {"OUT", "vol", "0.00390625"});

    Register("echo", [](Input& in, Results& out) {
        out.resize(2);
        const EchoParamsType p;   // 0.08 s, 0.06 s, 5 echoes, 80 %, 10 %, unfiltered
        EchoBuffer(*in.Left, Rate, 16, p, out[0], 0.5f);
        EchoBuffer(*in.Right, Rate, 16, p, out[1], 0.5f);
    }, {"OUT", "echos", "1", "1", "80", "0.8", "140", "0.64", "200", "0.512", "260", "0.41", "320", "0.328"});

    Register("echo_hifi_60", [](Input& in, Results& out) {
        out.resize(2);
        EchoParamsType p;
        p.HiFiPercent = 60;   // every echo filtered once more than the one before
        EchoBuffer(*in.Left, Rate, 16, p, out[0], 0.5f);
        EchoBuffer(*in.Right, Rate, 16, p, out[1], 0.5f);
    }, {"OUT", "echos", "1", "1", "80", "0.8", "140", "0.64", "200", "0.512", "260", "0.41", "320", "0.328"});

    Register("reverb", [](Input& in, Results& out) {
        out.resize(2);
        ReverbBuffer(*in.Left, Rate, 16, 0.3f, 30, out[0], 0.5f);
        ReverbBuffer(*in.Right, Rate, 16, 0.3f, 30, out[1], 0.5f);
    }, {"OUT", "reverb"});

    Register("dynamic_compress", [](Input& in, Results& out) {
        out.resize(2);
        DynamicCompressBuffer(*in.Left, Rate, 16, 0.3f, 100, 3, out[0], 0.5f);
        DynamicCompressBuffer(*in.Right, Rate, 16, 0.3f, 100, 3, out[1], 0.5f);
    }, {"OUT", "compand", "0.15,0.3", "6:-70,-60,-20", "-5", "-90", "0.15"});

    Register("silence_balance", [](Input& in, Results& out) {
        out.resize(2);
        // Both channels in one call, so the silence found can be cut from both alike.
        SilenceBalanceRun(*in.Left, *in.Right, 16, Rate, 0.01, 0.1, 1, 0.2, 0, 0, 100, out[0], out[1], 1.0f);
    }, {"OUT", "silence", "-l", "1", "0.1", "1%", "-1", "0.2", "1%"});

    Register("sine_glide", [](Input& in, Results& out) {
        out.resize(2);
        // An amplitude of 22937 is 0.7 of 32767, matching sox's vol 0.7. The sine glides from 100
        // to 400 Hz over N samples.
        SineGenerate(out[0], in.N, 22937, 100, 400, Rate, 0.5f);
        SineGenerate(out[1], in.N, 22937, 100, 400, Rate, 0.5f);
    }, {"-n", "-r", "44100", "-c", "2", "OUT", "synth", std::to_string(TheInput().N / Rate), "sine", "100:400",
        "vol", "0.7"});
}

} // namespace

// Builds the input, registers and runs the benchmarks, prints the ratios, then cleans up.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const auto t0 = std::chrono::steady_clock::now();
    // Built before the timing print and before RegisterAll, whose sine entry reads N.
    TheInput();
    std::printf("input: %d samples per channel (%.0f s stereo at %d Hz), made in %.1f s; memory budget %d bytes\n",
                TheInput().N, TheInput().N / static_cast<double>(Rate), Rate,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), MemoryBudget);
    RegisterAll();
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\n%-22s %10s %10s %8s\n", "routine", "ours s", "sox s", "ours/sox");
    // Only routines with both times are printed.
    for (const auto& [name, ours] : OursSeconds) {
        const auto s = SoxSeconds.find(name);
        if (s == SoxSeconds.end()) continue;
        std::printf("%-22s %10.2f %10.2f %8.2f\n", name.c_str(), ours, s->second, ours / s->second);
    }
    // The buffers are released before BlockFilesPurge and the folder removal.
    TheInput().Left.reset();
    TheInput().Right.reset();
    BlockFilesPurge();
    fs::remove_all(TheInput().Dir);
    benchmark::Shutdown();
    return 0;
}
