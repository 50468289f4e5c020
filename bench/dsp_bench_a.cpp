// The band filters, band analysis, resampling, pitch shift and spectral noise
// filter over a long stereo recording (one hour at 44.1 kHz unless
// ZV_BENCH_SECONDS says otherwise), each next to the closest sox effect on the
// same input, in the same run. The pitch shift runs over the first
// ZV_BENCH_PITCH_SECONDS (default 600) of it, ours and sox alike, and is
// scaled to the full length in the summary. Prints each ratio, the peak
// resident memory of our runs and the memory the block store held at the end.
#include "bench/BenchSupport.h"
#include "app/AppGlobals.h"
#include "app/FileHelpers.h"
#include "app/StartupMod.h"
#include "dsp/FFTOrlinMod.h"
#include "dsp/FilterBands.h"
#include "dsp/FrequencyBandAnalysis.h"
#include "dsp/PitchShiftBuffer.h"
#include "dsp/ResampleBuffer.h"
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
#include <string>
#include <unistd.h>
#include <vector>

using namespace zv;
namespace fs = std::filesystem;

namespace {

// Builds a long synthetic stereo recording once, keeping it both in block buffers for our routines
// and as interleaved raw files for sox, then registers a pair of one-iteration, manually timed
// benchmarks per routine. Ours runs a job on the shared Material and records its seconds, peak
// memory and block-store memory into Summary. Sox expands placeholder words into a sox command
// line and times only the child process. main builds the input before RegisterAll, which reads its
// sample counts and makes the noise profiles. After the runs it prints the summary table, then
// drops the buffers, purges the block files and removes the run folder.
constexpr int32_t Rate = 44100;

// An unset or empty variable gives def; text that atof cannot read gives 0.
double EnvSeconds(const char* name, double def) {
    const char* v = std::getenv(name);
    return v && *v ? std::atof(v) : def;
}

// Voice-like material: a few harmonics under a syllable envelope over a steady
// hiss, different in each channel.
void Synthesize(int64_t from, int32_t count, int channel, uint32_t& seed, int16_t* out) {
    // The two channels differ in pitch, and by seed in their hiss.
    const double f0 = channel ? 210.0 : 140.0;
    for (int32_t j = 0; j < count; ++j) {
        const double t = static_cast<double>(from + j) / Rate;
        // Linear congruential step; the seed is passed by reference, so the sequence runs on
        // unbroken from one chunk to the next.
        seed = seed * 1103515245u + 12345u;
        // Bits 8 to 17 of the seed give 0..1023, and the minus 512 centres this to -512..511.
        const double hiss = static_cast<double>((seed >> 8) & 0x3FF) - 512.0;
        // A rectified 3.3 Hz sine, so the voice is silent for half of each cycle.
        const double env = std::max(0.0, std::sin(2 * M_PI * 3.3 * t));
        const double voice = 7000 * std::sin(2 * M_PI * f0 * t) + 2500 * std::sin(2 * M_PI * 2 * f0 * t) +
                             1200 * std::sin(2 * M_PI * 5 * f0 * t);
        // The peak is 7000+2500+1200 = 10700 plus 512 of hiss, or 11212, well inside int16, so the
        // cast never wraps.
        out[j] = static_cast<int16_t>(std::lround(env * voice + hiss));
    }
}

// Everything the benchmarks share, built once by Input.
struct Material {
    std::string Dir;
    int32_t N = 0;
    BlockCarrBuffClass Left, Right, Noise;
    std::string Raw, PitchRaw, NoiseRaw;   // interleaved 16-bit files for sox
    // Samples per channel in the shorter pitch-shift run, never more than N.
    int32_t PitchN = 0;
};

// Writes c stereo frames, left sample first, 4c bytes in all.
void WriteInterleaved(std::ofstream& f, const int16_t* l, const int16_t* r, int32_t c) {
    std::vector<int16_t> both(2 * static_cast<size_t>(c));
    for (int32_t j = 0; j < c; ++j) {
        both[2 * j] = l[j];
        both[2 * j + 1] = r[j];
    }
    f.write(reinterpret_cast<const char*>(both.data()), static_cast<std::streamsize>(both.size() * 2));
}

// Lazily builds the one Material used by main, RegisterAll and every benchmark; later calls return
// it unchanged.
Material& Input() {
    static Material m;
    static bool made = false;
    if (made) return m;
    made = true;
    // With the default 3600 s this is 3600 * 44100 = 158,760,000 samples per channel.
    m.N = static_cast<int32_t>(EnvSeconds("ZV_BENCH_SECONDS", 3600) * Rate);
    // The default 600 s gives 26,460,000 samples, clamped to N for shorter inputs.
    m.PitchN = std::min(m.N, static_cast<int32_t>(EnvSeconds("ZV_BENCH_PITCH_SECONDS", 600) * Rate));
    const char* tmp = std::getenv("TMPDIR");
    m.Dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/zv-dspbench-a-" + std::to_string(getpid());
    // The folder name carries the process id; anything left under that name is cleared first.
    fs::remove_all(m.Dir);
    fs::create_directories(m.Dir);
    // Points the program's folders at the run folder, so the block files land there and go away
    // with it at the end.
    AppPath = TempRoot = SessionTempDir = m.Dir;
    MemoryBudget = MemoryBudgetFor(2147483647);   // what start-up gives a machine of 2 GB or more
    BlockStoreReset();

    // Both buffers are sized before any WriteRange; positions are 1-based.
    m.Left.ReDimSize(m.N);
    m.Right.ReDimSize(m.N);
    m.Raw = m.Dir + "/input.raw";
    m.PitchRaw = m.Dir + "/pitch-input.raw";
    std::ofstream all(m.Raw, std::ios::binary), part(m.PitchRaw, std::ios::binary);
    // Chunks of 65536 samples per channel keep the staging vectors small.
    const int32_t run = 1 << 16;
    std::vector<int16_t> l(run), r(run);
    uint32_t sl = 1, sr = 2;
    // p is 1-based, so the last chunk holds N - p + 1 samples; for N = 100000 the chunks are 65536
    // and 34464.
    for (int64_t p = 1; p <= m.N; p += run) {
        const int32_t c = static_cast<int32_t>(std::min<int64_t>(run, m.N - p + 1));
        Synthesize(p, c, 0, sl, l.data());
        Synthesize(p, c, 1, sr, r.data());
        m.Left.WriteRange(static_cast<int32_t>(p), c, l.data());
        m.Right.WriteRange(static_cast<int32_t>(p), c, r.data());
        WriteInterleaved(all, l.data(), r.data(), c);
        // Only samples up to PitchN go to the pitch file; a chunk that straddles it is cut short.
        // With PitchN = 100000, the chunk at p = 65537 writes 34464 frames.
        if (p <= m.PitchN)
            WriteInterleaved(part, l.data(), r.data(), static_cast<int32_t>(std::min<int64_t>(c, m.PitchN - p + 1)));
    }

    // Twenty seconds of the hiss alone, for the noise profiles.
    const int32_t noiseN = 20 * Rate;
    // The same generator and range as Synthesize's hiss, with its own seed, so the profile sees
    // the same kind of noise, though not the same samples.
    std::vector<int16_t> hiss(static_cast<size_t>(noiseN));
    uint32_t sn = 3;
    for (auto& v : hiss) {
        sn = sn * 1103515245u + 12345u;
        v = static_cast<int16_t>(static_cast<int32_t>((sn >> 8) & 0x3FF) - 512);
    }
    m.Noise.ReDimSize(noiseN);
    // Written into its own buffer, which NoiseProfileMake later reads.
    m.Noise.WriteRange(1, noiseN, hiss.data());
    m.NoiseRaw = m.Dir + "/noise.raw";
    std::ofstream nf(m.NoiseRaw, std::ios::binary);
    // The same hiss goes into both channels, because sox reads this file as stereo.
    WriteInterleaved(nf, hiss.data(), hiss.data(), noiseN);
    return m;
}

// Flags sox needs before a headerless input: 44.1 kHz, signed 16-bit, two channels.
const std::vector<std::string> RawIn = {"-t", "raw", "-r", "44100", "-e", "signed", "-b", "16", "-c", "2"};
// No rate or channel count here; the rate change passes its own -r before OUT.
const std::vector<std::string> RawOut = {"-t", "raw", "-e", "signed", "-b", "16"};

using zvbench::PeakMemoryMB;
using zvbench::ResetPeakMemory;

double Seconds(const std::chrono::steady_clock::time_point& t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A time of -1 marks a side that never ran; Scale multiplies both times in the table.
struct Pair {
    double Ours = -1, Sox = -1, Scale = 1;
};
// Keyed by routine name, so the map prints the table in name order.
std::map<std::string, Pair> Summary;

using Job = std::function<void(Material&)>;

// Only job(m) is timed. The counters are read before BlockFilesPurge, so they show what the job
// left in memory.
void Ours(benchmark::State& st, const std::string& name, double scale, const Job& job) {
    Material& m = Input();
    for (auto _ : st) {
        ResetPeakMemory();
        const auto t0 = std::chrono::steady_clock::now();
        job(m);
        const double s = Seconds(t0);
        st.SetIterationTime(s);
        Summary[name].Ours = s;
        Summary[name].Scale = scale;
        st.counters["peak_rss_MB"] = PeakMemoryMB();
        st.counters["store_mem_MB"] = static_cast<double>(MemoryInUse) / 1048576.0;
        BlockFilesPurge();
    }
}

// IN, PITCHIN and NOISEIN become the raw input flags plus the matching file. OUT becomes the
// output flags plus sox-out.raw. PROF becomes the profile path. Any other word is passed through
// as given.
void Sox(benchmark::State& st, const std::string& name, const std::vector<std::string>& args) {
    Material& m = Input();
    for (auto _ : st) {
        std::vector<std::string> cmd{"sox"};
        for (const std::string& a : args) {
            if (a == "IN" || a == "PITCHIN" || a == "NOISEIN") {
                cmd.insert(cmd.end(), RawIn.begin(), RawIn.end());
                cmd.push_back(a == "IN" ? m.Raw : a == "PITCHIN" ? m.PitchRaw : m.NoiseRaw);
            } else if (a == "OUT") {
                cmd.insert(cmd.end(), RawOut.begin(), RawOut.end());
                cmd.push_back(m.Dir + "/sox-out.raw");
            } else if (a == "PROF") {
                cmd.push_back(m.Dir + "/noise.prof");
            } else {
                cmd.push_back(a);
            }
        }
        const auto t0 = std::chrono::steady_clock::now();
        const ProcessResult r = RunProcess(cmd);
        const double s = Seconds(t0);
        // A sox that fails to start or exits non-zero skips the benchmark, and its Summary entry
        // keeps Sox = -1.
        if (!r.Started || r.ExitStatus != 0) {
            st.SkipWithError(("sox failed: " + r.Error + r.Output).c_str());
            break;
        }
        st.SetIterationTime(s);
        Summary[name].Sox = s;
        // Each sox output is removed before the next run.
        fs::remove(m.Dir + "/sox-out.raw");
    }
}

// Each routine runs one iteration, timed by hand and reported in seconds. An empty sox list
// registers no sox run, and that row of the table shows dashes.
void Register(const std::string& name, double scale, Job ours, std::vector<std::string> sox) {
    benchmark::RegisterBenchmark(("ours/" + name).c_str(), [=](benchmark::State& st) { Ours(st, name, scale, ours); })
        ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
    if (!sox.empty())
        benchmark::RegisterBenchmark(("sox/" + name).c_str(), [=](benchmark::State& st) { Sox(st, name, sox); })
            ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
}

// Both channels through one routine, each with half the progress bar.
void Stereo(Material& m, const std::function<void(BlockCarrBuffClass&, BlockCarrBuffClass&)>& f) {
    // The outputs are locals, dropped when Stereo returns, still inside the timed job.
    BlockCarrBuffClass l, r;
    f(m.Left, l);
    f(m.Right, r);
}

// Count is set to the number of values, which are appended to Items.
LongList LevelList(std::vector<int32_t> v) {
    LongList l;
    l.Count = static_cast<int32_t>(v.size());
    l.Items.insert(l.Items.end(), v.begin(), v.end());
    return l;
}

// The sox equalizer chain closest to a level list: one peaking filter per
// band at the centre of its edges, an octave wide, with the band's gain in dB.
std::vector<std::string> SoxEqualizer(const LongList& levels) {
    // The upper edge of band b is the lower edge of band b+1; the last band runs up to 22050 Hz.
    const LongList edges = BandEdges(levels.Count);
    std::vector<std::string> a{"IN", "OUT"};
    for (int32_t b = 1; b <= levels.Count; ++b) {
        const double hi = b < levels.Count ? edges.Items[b + 1] : 22050.0;
        // The centre is the geometric mean of the band's edges, capped at 20 kHz; edges of 1000
        // and 2000 Hz give about 1414 Hz.
        const double centre = std::min(std::sqrt(edges.Items[b] * hi), 20000.0);
        // The gain is floored at 0.001 so log10 never sees zero; the floor is -60 dB.
        const double db = 20 * std::log10(std::max(BandGain(levels.Items[b]), 1e-3f));
        a.insert(a.end(), {"equalizer", std::to_string(centre), "1o", std::to_string(db)});
    }
    return a;
}

void RegisterAll() {
    const int32_t n = Input().N;
    // With the defaults this is 3600 / 600 = 6, the factor the pitch row is multiplied by.
    const double pitchScale = static_cast<double>(n) / Input().PitchN;

    // One level per band for the ten bands.
    const LongList eq = LevelList({20, 10, 0, 7, 7, 7, 0, -10, -20, -30});
    Register("equalize_10_bands", 1, [eq](Material& m) {
        Stereo(m, [&](BlockCarrBuffClass& in, BlockCarrBuffClass& out) { FilterBands(in, Rate, 16, eq, out, 0.5f); });
    }, SoxEqualizer(eq));

    // Band pass: the 10-band layout with bands 5 to 7 (428 to 4308 Hz) passed.
    const LongList pass = LevelList({-50, -50, -50, -50, 7, 7, 7, -50, -50, -50});
    // Both the level list and the sox sinc band pass 428 to 4308 Hz.
    Register("band_pass_10_bands", 1, [pass](Material& m) {
        Stereo(m, [&](BlockCarrBuffClass& in, BlockCarrBuffClass& out) { FilterBands(in, Rate, 16, pass, out, 0.5f); });
    }, {"IN", "OUT", "sinc", "428-4308"});

    // The band buffers it fills are dropped after each channel. The run is compared against the
    // same sox chain as equalize_10_bands.
    Register("equalize_buffer_10_bands", 1, [](Material& m) {
        for (BlockCarrBuffClass* ch : {&m.Left, &m.Right}) {
            std::vector<BlockCarrBuffClass> bands;
            EqualizeBuffer(*ch, Rate, 16, 10, bands, 0.5f, true);
        }
    }, SoxEqualizer(eq));

    // Left channel only, in 4096-sample blocks. The condition p + 4095 <= N keeps only full
    // blocks, so a partial tail is never analysed. levels is zeroed before each block.
    Register("band_analysis_10_bands_4096", 1, [](Material& m) {
        std::vector<int16_t> block(4097);
        std::vector<int32_t> levels(11);
        for (int64_t p = 1; p + 4095 <= m.N; p += 4096) {
            m.Left.QuickBuffGet(static_cast<int32_t>(p), block);
            std::fill(levels.begin(), levels.end(), 0);
            FrequencyBandAnalysis(block, 10, Rate, 16, levels);
        }
    }, {});

    Register("stretch_150_percent", 1, [](Material& m) {
        // A factor of 150 % against a sox speed of 0.666667, which is 100/150.
        Stereo(m, [](BlockCarrBuffClass& in, BlockCarrBuffClass& out) { ResampleBuffer(in, 16, 150, 150, out, 0.5f); });
    }, {"IN", "OUT", "speed", "0.666667"});

    Register("rate_44100_to_22050", 1, [](Material& m) {
        // At 50 % the rate halves; sox is given both the output rate and the rate effect.
        Stereo(m, [](BlockCarrBuffClass& in, BlockCarrBuffClass& out) { ResampleBuffer(in, 16, 50, 50, out, 0.5f); });
    }, {"IN", "-r", "22050", "OUT", "rate", "22050"});

    // Times the first PitchN samples only; the summary multiplies them by pitchScale to cover the
    // full length.
    Register("pitch_up_12_keys", pitchScale, [](Material& m) {
        // The same stretch sox gets: the first PitchN samples of each channel.
        for (BlockCarrBuffClass* ch : {&m.Left, &m.Right}) {
            BlockCarrBuffClass part, out;
            // The first PitchN samples are copied, chunk by chunk, into a buffer of their own, so
            // the shift sees the same length as PITCHIN.
            part.ReDimSize(m.PitchN);
            std::vector<int16_t> run(1 << 16);
            for (int64_t p = 1; p <= m.PitchN; p += static_cast<int64_t>(run.size())) {
                const int32_t c = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(run.size()), m.PitchN - p + 1));
                ch->QuickBuffGet(static_cast<int32_t>(p), run.data(), c);
                part.WriteRange(static_cast<int32_t>(p), c, run.data());
            }
            // A factor of 2.0 is one octave, matching sox's pitch of 1200 cents.
            PitchShiftBuffer(part, 16, 2.0f, Rate, out, 0.5f);
        }
    }, {"PITCHIN", "OUT", "pitch", "1200"});

    // Made once at registration, before any benchmark runs, so no profile work is timed.
    NoiseProfileMake(2048, Input().Noise, 16, Rate);
    {
        // sox's profile of the same hiss, made before the timed run.
        std::vector<std::string> cmd{"sox"};
        cmd.insert(cmd.end(), RawIn.begin(), RawIn.end());
        cmd.insert(cmd.end(), {Input().NoiseRaw, "-n", "noiseprof", Input().Dir + "/noise.prof"});
        // The exit status is not checked here; the timed noisered run reports a failure.
        RunProcess(cmd);
    }
    Register("noise_filter_2048", 1, [](Material& m) {
        Stereo(m, [](BlockCarrBuffClass& in, BlockCarrBuffClass& out) { NoiseFilterApply(in, out, 0.5f); });
    }, {"IN", "OUT", "noisered", "PROF", "0.21"});
}

} // namespace

// Builds the input, registers and runs the benchmarks, prints the summary, then cleans up.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Unless set already, the library folder is the executable's folder.
    if (!std::getenv("ZENTAVO_LIBDIR")) setenv("ZENTAVO_LIBDIR", ExecutableFolder().c_str(), 1);
    const auto t0 = std::chrono::steady_clock::now();
    // Built before RegisterAll, which reads N and PitchN and uses the noise buffer.
    Material& m = Input();
    std::printf("input: %d samples per channel (%.0f s stereo at %d Hz), made in %.1f s; memory budget %d bytes; "
                "pitch shift over the first %.0f s\n",
                m.N, m.N / static_cast<double>(Rate), Rate, Seconds(t0), MemoryBudget, m.PitchN / static_cast<double>(Rate));
    RegisterAll();
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\n%-28s %10s %10s %9s\n", "routine (full length)", "ours s", "sox s", "ours/sox");
    for (const auto& [name, p] : Summary) {
        // A routine with no sox time prints dashes. The ratio is left unscaled, since both of its
        // times share one scale.
        if (p.Sox < 0)
            std::printf("%-28s %10.2f %10s %9s\n", name.c_str(), p.Ours * p.Scale, "-", "-");
        else
            std::printf("%-28s %10.2f %10.2f %9.2f%s\n", name.c_str(), p.Ours * p.Scale, p.Sox * p.Scale, p.Ours / p.Sox,
                        p.Scale != 1 ? "  (scaled from the shorter run)" : "");
    }
    // The buffers are released before BlockFilesPurge and the folder removal.
    m.Left = BlockCarrBuffClass();
    m.Right = BlockCarrBuffClass();
    m.Noise = BlockCarrBuffClass();
    BlockFilesPurge();
    fs::remove_all(m.Dir);
    benchmark::Shutdown();
    return 0;
}
