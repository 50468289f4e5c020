// Every processing routine end to end, as a user meets it: open a WAVE file,
// run the routine on both channels, write the result back into the document
// and save it as a WAVE file. Next to it, in the same run and in alternating
// rounds, the sox command that does the closest job from and to WAVE files,
// and the floor: a plain pass that reads the same input bytes and writes as
// many output bytes, with a trivial sum per sample.
//
// Both sides are measured alike: each run is a program of its own (ours is
// this program started with the job's name), timed from its start to its
// end, with the processor time of all its threads (user and system) and its
// peak resident memory. Each job runs on two processors (0 and 1, as under
// taskset -c 0,1) and on all of them, the machine's load average noted
// before every run. Medians of the rounds are printed. Before every timed
// run the disk's pending writes are flushed (not timed), so that what one
// run left to write back does not fall on the next.
//
// ZV_BENCH_SECONDS (default 3600) sets the length of the stereo 44.1 kHz
// input, ZV_BENCH_ROUNDS (default 3) the rounds, ZV_BENCH_ONLY a comma list
// of routine names to run.
#include "bench/BenchSupport.h"
#include "app/AppGlobals.h"
#include "app/FileHelpers.h"
#include "app/StartupMod.h"
#include "dsp/ConvertBitFormat.h"
#include "dsp/DynamicCompressBuffer.h"
#include "dsp/EchoBuffer.h"
#include "dsp/FFTOrlinMod.h"
#include "dsp/FilterBands.h"
#include "dsp/FrequencyBandAnalysis.h"
#include "dsp/PitchShiftBuffer.h"
#include "dsp/ResampleBuffer.h"
#include "dsp/ReverbBuffer.h"
#include "dsp/SampleRuns.h"
#include "dsp/SilenceReduction.h"
#include "dsp/SineGenerate.h"
#include "dsp/WorkerPool.h"
#include "edit/core/EditSampleOps.h"
#include "edit/core/TransformOps.h"
#include "platform/Env.h"
#include "formats/OpenSaveClass.h"
#include "platform/Paths.h"
#include "storage/FileMemoClass.h"
#include "storage/WoroFileBlockMod.h"
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace zv;
using zvbench::EnvNumber;
using zvbench::Median;
using zvbench::Wanted;
namespace fs = std::filesystem;
using zvbench::MeasuredRun;
using zvbench::RunMeasured;

namespace {

// The one sample rate of everything here: the generated files' headers, the routines' rate
// arguments and the frame count (seconds times this, so an hour is 158,760,000 frames).
constexpr int32_t Rate = 44100;

// ---- the input ---------------------------------------------------------------------

// Speech-like material: 2.5 s of voiced sound (a few tones under a syllable
// envelope, over hiss) then 0.5 s of the hiss alone, over and over; the two
// channels differ.
void Speech(int64_t from, int32_t count, int channel, uint32_t& seed, int16_t* out) {
    // Frame i is 1-based, as WriteWave passes it, and t is its time in seconds; the seed is passed
    // by reference so consecutive chunks continue one sequence instead of restarting it.
    for (int32_t j = 0; j < count; ++j) {
        const int64_t i = from + j;
        // One step of a linear congruential generator; the caller's seeds (1 for the left channel,
        // 2 for the right) make the two channels' hiss differ.
        seed = seed * 1664525u + 1013904223u;
        // Bits 16 to 24 of the seed give 0 to 511; subtracting 256 makes the hiss -256 to 255.
        const double hiss = static_cast<double>(static_cast<int32_t>(seed >> 16) & 0x1FF) - 256;
        const double t = static_cast<double>(i) / Rate;
        double v = hiss;
        // The first 2.5 s of every 3 s are voiced: t = 4.0 gives 1.0 (voiced), t = 2.7 gives 2.7
        // (hiss only).
        if (std::fmod(t, 3.0) < 2.5) {
            // The envelope swings between 0 and 1 four times a second, the syllable rhythm.
            const double env = 0.5 + 0.5 * std::sin(2 * M_PI * 4 * t);
            // Channel 0 (left) sounds at 120 Hz, channel 1 at 130 Hz, with the third and seventh
            // harmonics added below.
            const double f0 = channel ? 130.0 : 120.0;
            // The value stays inside 16 bits: the three tones add to at most 10500 and the hiss,
            // counted four times in all, to at most 1024, so |v| is at most 11524.
            v += env * (6000 * std::sin(2 * M_PI * f0 * t) + 3000 * std::sin(2 * M_PI * 3 * f0 * t) +
                        1500 * std::sin(2 * M_PI * 7 * f0 * t)) + 3 * hiss;
        }
        // Rounded, not truncated; the bound above keeps the cast from wrapping.
        out[j] = static_cast<int16_t>(std::lround(v));
    }
}

// Writes a 44-byte PCM header for 16-bit stereo at Rate, then asks make for the samples in chunks
// of up to 65536 frames, giving it the 1-based first frame and the count and two buffers to fill,
// and interleaves them.
void WriteWave(const std::string& path, int64_t frames, const std::function<void(int64_t, int32_t, int16_t*, int16_t*)>& make) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    // Each stereo frame is two 16-bit samples, 4 bytes: an hour is 635,040,000 data bytes.
    const uint32_t data = static_cast<uint32_t>(frames * 4);
    unsigned char h[44];
    // Both helpers store a value little-endian into the header at the given byte offset, as the
    // RIFF layout requires.
    auto le32 = [&](int at, uint32_t v) { for (int k = 0; k < 4; ++k) h[at + k] = static_cast<unsigned char>(v >> (8 * k)); };
    auto le16 = [&](int at, uint32_t v) { h[at] = static_cast<unsigned char>(v); h[at + 1] = static_cast<unsigned char>(v >> 8); };
    // The RIFF size counts everything after its own field: the data plus the 36 other header
    // bytes; the fmt chunk is 16 bytes with format 1 (integer PCM).
    std::memcpy(h, "RIFF", 4); le32(4, data + 36); std::memcpy(h + 8, "WAVEfmt ", 8); le32(16, 16); le16(20, 1);
    // Two channels, Rate frames per second, Rate * 4 = 176,400 bytes per second, 4-byte frames of
    // 16-bit samples, then the data chunk and its size.
    le16(22, 2); le32(24, Rate); le32(28, Rate * 4); le16(32, 4); le16(34, 16); std::memcpy(h + 36, "data", 4); le32(40, data);
    std::fwrite(h, 1, 44, f);
    const int32_t run = 1 << 16;
    std::vector<int16_t> l(run), r(run), both(2 * run);
    // For 100,000 frames: p = 1 takes 65536, then p = 65537 takes 100000 - 65537 + 1 = 34464, and
    // the loop ends.
    for (int64_t p = 1; p <= frames; p += run) {
        const int32_t c = static_cast<int32_t>(std::min<int64_t>(run, frames - p + 1));
        make(p, c, l.data(), r.data());
        for (int32_t j = 0; j < c; ++j) {
            both[2 * j] = l[j];
            both[2 * j + 1] = r[j];
        }
        // Items of 4 bytes, one per frame, so c frames of interleaved left and right go out in one
        // call.
        std::fwrite(both.data(), 4, static_cast<size_t>(c), f);
    }
    std::fclose(f);
}

// Paths and sizes shared by the main program and each job program; TheSetup fills it once per
// process.
struct Setup {
    std::string Dir, In, Noise, Out;
    int64_t Frames = 0;
    int Rounds = 3;
};

// Built on the first call and kept for the process. It also sets the program's globals (paths,
// memory budget, error trap, block store), so it has to run before any document is opened or any
// job is built. Only the main program clears the folder and writes in.wav and noise.wav; a job
// program reuses them.
Setup& TheSetup() {
    static Setup s = [] {
        Setup r;
        // ZV_BENCH_SECONDS=10 gives 441,000 frames.
        r.Frames = static_cast<int64_t>(EnvNumber("ZV_BENCH_SECONDS", 3600) * Rate);
        // Zero or negative rounds still give one round.
        r.Rounds = std::max(1, static_cast<int>(EnvNumber("ZV_BENCH_ROUNDS", 3)));
        // A job program (see RunOurs) works in its parent's folder, on its files.
        const char* parent = std::getenv("ZV_BENCH_JOB_DIR");
        const char* tmp = std::getenv("TMPDIR");
        // A job program takes its parent's folder; the main program makes its own under TMPDIR (or
        // /tmp when that is unset or empty), named with its process id so two main programs do not
        // share one.
        r.Dir = parent && *parent ? std::string(parent) : std::string(tmp && *tmp ? tmp : "/tmp") + "/zv-routines-" + std::to_string(getpid());
        // The main program works in Dir/run, each job program in Dir/run-<its pid>, so the session
        // temporaries of two runs never mix; RunJobProgram removes its own afterwards.
        const std::string run = r.Dir + "/run" + (parent && *parent ? "-" + std::to_string(getpid()) : std::string());
        // Only the main program wipes the folder; a job program doing so would delete the input it
        // is about to read.
        if (!parent || !*parent) fs::remove_all(r.Dir);
        fs::create_directories(run);
        // Every temporary file of the document storage lands under Dir, so removing Dir at the end
        // removes everything.
        AppPath = TempRoot = r.Dir;
        SessionTempDir = run;
        MemoryBudget = MemoryBudgetFor(2147483647);   // what start-up gives a machine of 2 GB or more
        ErrTrap = true;
        BlockStoreReset();
        r.In = r.Dir + "/in.wav";
        r.Noise = r.Dir + "/noise.wav";
        r.Out = r.Dir + "/out.wav";
        // A job program stops here: the files it needs were written by its parent.
        if (parent && *parent) return r;
        // Per-channel seeds so the left and right hiss differ.
        uint32_t sl = 1, sr = 2;
        WriteWave(r.In, r.Frames, [&](int64_t p, int32_t c, int16_t* l, int16_t* rr) {
            Speech(p, c, 0, sl, l);
            Speech(p, c, 1, sr, rr);
        });
        // Twenty seconds of the hiss alone, for the noise profiles.
        uint32_t sn = 3;
        // 882,000 frames of the same kind of hiss, identical on both channels, with a seed of its
        // own.
        WriteWave(r.Noise, 20 * Rate, [&](int64_t, int32_t c, int16_t* l, int16_t* rr) {
            for (int32_t j = 0; j < c; ++j) {
                sn = sn * 1664525u + 1013904223u;
                l[j] = rr[j] = static_cast<int16_t>((static_cast<int32_t>(sn >> 16) & 0x1FF) - 256);
            }
        });
        return r;
    }();
    // A reference to the one static value, so the globals above are set only once.
    return s;
}

// ---- ours: open, process both channels, write back, save ---------------------------

using Process = std::function<void(FileMemoClass& doc, BlockCarrBuffClass& l, BlockCarrBuffClass& r)>;

// The routine's two results take the place of the whole document.
void PutBack(FileMemoClass& doc, BlockCarrBuffClass& l, BlockCarrBuffClass& r, const std::string& name) {
    // Same length on both channels as the document: the samples are replaced in place. Otherwise
    // (a stretch to 150 %, a rate halved, silence removed) all frames are deleted and the result
    // inserted at frame 1.
    if (l.WaveINos == doc.WavWaveINos && r.WaveINos == doc.WavWaveINos) {
        doc.WaveDataReplace(1, 0, l, r, name, true);
    } else {
        // Deletes frames 1 to the document's length with the same 1 and 0 as the replace branch,
        // before the insert puts the new samples there.
        doc.WaveDataDelete(1, 0, doc.WavWaveINos, name, false);
        doc.WaveDataInsert(1, 0, l, r, name, true);
    }
}

// Both channels through a routine's two-channel form.
using StereoRoutine = std::function<void(BlockCarrBuffClass& l, BlockCarrBuffClass& r, BlockCarrBuffClass& ol,
                                         BlockCarrBuffClass& orr)>;
// Wraps a routine that reads two channels and fills two fresh outputs into a Process: the outputs
// then replace the document under the given name. Name and routine are captured by value, so the
// Process outlives the call.
Process BothChannels(const std::string& name, StereoRoutine f) {
    return [=](FileMemoClass& doc, BlockCarrBuffClass& l, BlockCarrBuffClass& r) {
        BlockCarrBuffClass ol, orr;
        f(l, r, ol, orr);
        PutBack(doc, ol, orr, name);
    };
}
// -1 until RunFloor sets the measured seconds.
struct Result {
    double Seconds = -1;
};

// Made once in the main program; a job program makes its own.
void MakeNoiseProfile() {
    // Builds the noise profile from the left channel of the 20 s hiss file; RunJobProgram calls it
    // before the job for every job whose name starts with noise, in the same process.
    FileMemoClass noise;
    // Aborts so the job program fails, rather than timing a run on missing input.
    if (!OpenSaveClass().FileLoadWave(noise, TheSetup().Noise)) std::abort();
    BlockCarrBuffClass l, r;
    noise.WaveCollectData(1, noise.WavWaveINos, 1, l, r);
    // A 2048-point profile of 16-bit samples at Rate, from the left channel alone.
    NoiseProfileMake(2048, l, 16, Rate);
}

// In the job program: the job itself.
void RunJobHere(const Process& process, const std::function<void(FileMemoClass&)>& save) {
    // What a job program does: open in.wav, collect both channels, run the routine (which writes
    // back into the document), drop the collected channels, save. The parent times the whole
    // process from outside; the phase times here are only for ZV_BENCH_PHASES.
    Setup& s = TheSetup();
    {
        const auto t0 = std::chrono::steady_clock::now();
        FileMemoClass doc;
        if (!OpenSaveClass().FileLoadWave(doc, s.In)) std::abort();
        BlockCarrBuffClass l, rr;
        // Frames 1 to the document's length, both channels, into l and rr.
        doc.WaveCollectData(1, doc.WavWaveINos, 0, l, rr);
        const auto t1 = std::chrono::steady_clock::now();
        process(doc, l, rr);
        // The collected channels are released before the save, so they are not held during it and
        // add nothing to that phase's resident memory.
        l = BlockCarrBuffClass();
        rr = BlockCarrBuffClass();
        const auto t2 = std::chrono::steady_clock::now();
        save(doc);
        const auto t3 = std::chrono::steady_clock::now();
        // Any value of ZV_BENCH_PHASES turns the per-phase times on; they go to stderr so the
        // benchmark's own output is untouched.
        if (std::getenv("ZV_BENCH_PHASES"))
            std::fprintf(stderr, "  open %.3f s, process and write back %.3f s, save %.3f s\n",
                         std::chrono::duration<double>(t1 - t0).count(), std::chrono::duration<double>(t2 - t1).count(),
                         std::chrono::duration<double>(t3 - t2).count());
    }
    // After the block closes, so the document and its buffers are gone before the block files are
    // purged.
    BlockFilesPurge();
}

// The running executable's path from the /proc/self/exe link; if the link cannot be read, the
// link's own path still starts this program on Linux.
std::string ThisProgram() {
    std::error_code ec;
    const fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("/proc/self/exe") : p.string();
}

// Each of our runs is a program of its own (this one, started with the job's
// name), measured from outside as sox is.
MeasuredRun RunOurs(const std::string& job, const std::vector<int>& cpus) {
    Setup& s = TheSetup();
    // Looked up once per main program.
    static const std::string self = ThisProgram();
    // The child's TheSetup sees this and takes the parent's folder and files instead of making new
    // ones; it is unset again so later sox runs do not inherit it.
    setenv("ZV_BENCH_JOB_DIR", s.Dir.c_str(), 1);
    // The child is this program with a single --zv-job= argument, which main turns into
    // RunJobProgram; RunMeasured gets the processor set to run it on.
    const MeasuredRun r = RunMeasured({self, "--zv-job=" + job}, cpus);
    unsetenv("ZV_BENCH_JOB_DIR");
    // A failed job ends the whole benchmark instead of leaving a hole in the table.
    if (!r.Ok) {
        std::fprintf(stderr, "job %s failed\n", job.c_str());
        std::abort();
    }
    return r;
}

// The usual last step of a job: the document written as a WAVE file to Out.
void SaveDoc(FileMemoClass& doc) {
    if (!OpenSaveClass().FileWriteWave(doc, TheSetup().Out)) std::abort();
}

// ---- the floor: read the input, write as many bytes as ours wrote -------------------

Result RunFloor(int64_t outBytes) {
    Setup& s = TheSetup();
    Result r;
    // Out is removed first, so the floor creates its file just as the other runs do after
    // RemoveOutputs.
    fs::remove(s.Out);
    const auto t0 = std::chrono::steady_clock::now();
    const int in = ::open(s.In.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(s.Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in < 0 || out < 0) std::abort();
    // 1 MiB reads: 524,288 samples per buffer.
    const size_t chunk = 1 << 20;
    std::vector<int16_t> buf(chunk / 2), res(chunk / 2);
    int64_t written = 0;
    off_t at = 0;
    // Runs until the output is as long as ours; when ours wrote more than the input holds, the
    // input is read again from the start.
    while (written < outBytes) {
        ssize_t got = ::pread(in, buf.data(), chunk, at);
        // For a 150 % stretch the input ends before the output is done: reading restarts at byte 0
        // and goes on.
        if (got <= 0) {   // input used up: start over, as a longer result would
            at = 0;
            continue;
        }
        at += got;
        const size_t n = static_cast<size_t>(got) / 2;
        // j ^ 1 pairs each sample with the other one of its stereo frame (0 with 1, 2 with 3), so
        // every result is the frame's average.
        for (size_t j = 0; j < n; ++j) res[j] = static_cast<int16_t>((buf[j] + buf[j ^ 1]) >> 1);
        // The last write is cut to what is still owed: with outBytes = 1,500,000, after 1,048,576
        // bytes the next write is 451,424.
        const size_t w = static_cast<size_t>(std::min<int64_t>(outBytes - written, static_cast<int64_t>(n * 2)));
        if (::write(out, res.data(), w) != static_cast<ssize_t>(w)) std::abort();
        written += static_cast<int64_t>(w);
    }
    // The rest of the input is read too, so every input byte is read once.
    while (true) {
        // Reads from where the writing stopped to the end of the file; after a wrap it reads the
        // rest of that second pass.
        ssize_t got = ::pread(in, buf.data(), chunk, at);
        if (got <= 0) break;
        at += got;
    }
    ::close(in);
    ::close(out);
    // The time covers opening, reading, writing and closing, but not the flush, which Settle does
    // before the next run.
    r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return r;
}

// ---- the table -----------------------------------------------------------------------

struct Job {
    // The job's name: a benchmark name part, the key of the result tables and the --zv-job=
    // argument.
    std::string Name;
    // Runs in the job program on the collected channels and leaves the result in the document.
    Process Ours;
    std::vector<std::string> Sox;      // sox arguments; IN and OUT stand for the files; empty: none
    // Run one after another after Sox; their times are summed into the sox column.
    std::vector<std::vector<std::string>> SoxMore;   // further sox commands of the same job
    // Jobs whose Ours writes its own files set this to do nothing.
    std::function<void(FileMemoClass&)> Save = SaveDoc;
    // Printed under the table to say how the sox command differs.
    std::string Note;
    std::vector<std::string> Outputs;  // the files both sides write; empty: OUT
};

// The files a job leaves behind: its own list, or Out alone.
std::vector<std::string> OutputsOf(const Job& job) {
    return job.Outputs.empty() ? std::vector<std::string>{TheSetup().Out} : job.Outputs;
}

// The processors of a run: two, or all this program may use.
struct Cores {
    // The column text in the table and part of the benchmark's name.
    std::string Label;
    std::vector<int> Cpus;
};
// With eight processors: "2" (the first two AllCpus returns) and "8". With two or fewer, only the
// set of all of them, so the same run is not made twice.
std::vector<Cores> CoreSets() {
    const std::vector<int> all = zvbench::AllCpus();
    std::vector<Cores> sets;
    if (all.size() > 2) sets.push_back({"2", {all[0], all[1]}});
    sets.push_back({std::to_string(all.size()), all});
    return sets;
}

struct Rounds {
    // One entry per round in each list; Load gets one from every ours run and every sox run.
    std::vector<double> Ours, Sox, OursCpu, SoxCpu, OursMB, SoxMB, Load;
};
// The key is job and core set but not the round, so every round of a run lands in the same entry
// and the medians cover all rounds.
std::map<std::string, Rounds> Table;   // by job and cores
// By job name only: the floor runs once per round, not per core set.
std::map<std::string, std::vector<double>> Floors;
// Total bytes of the last ours run's outputs, at least 44 (a header); the floor writes this many.
std::map<std::string, int64_t> OutBytes;
// Job names in the order of round 1, the rows' order in the table.
std::vector<std::string> Order;

// Prefixes sox -V1 and replaces the names IN, OUT and NOISEPROF with the input, the output and the
// profile file in Dir; every other argument passes unchanged.
std::vector<std::string> SoxCommand(const std::vector<std::string>& a) {
    std::vector<std::string> cmd{"sox", "-V1"};
    for (const std::string& x : a) cmd.push_back(x == "IN" ? TheSetup().In : x == "OUT" ? TheSetup().Out : x == "NOISEPROF" ? TheSetup().Dir + "/noise.prof" : x);
    return cmd;
}

// 0 for a missing file, so a run that wrote nothing adds nothing.
int64_t FileBytes(const std::string& p) {
    std::error_code ec;
    const auto n = fs::file_size(p, ec);
    return ec ? 0 : static_cast<int64_t>(n);
}

// Each output is removed before a run, so no run finds, appends to or is slowed by an earlier
// run's file.
void RemoveOutputs(const Job& job) {
    for (const std::string& o : OutputsOf(job)) fs::remove(o);
}

// Untimed, before a timed run: the earlier runs' writes go to the disk.
void Settle() { ::sync(); }

// Registers one round of a job: for each core set an ours benchmark and, if the job has a sox
// command, a sox benchmark; then one floor benchmark. The floor reads OutBytes, which the ours run
// fills, so it is registered after them.
void Register(const Job& job, int round) {
    const std::string tag = "/round" + std::to_string(round);
    for (const Cores& c : CoreSets()) {
        // No round in the key, so all rounds collect together; the round is only in the
        // benchmark's name.
        const std::string key = job.Name + "/" + c.Label;
        const std::string at = job.Name + "/cores:" + c.Label + tag;
        benchmark::RegisterBenchmark(("ours/" + at).c_str(), [job, c, key](benchmark::State& st) {
            for (auto _ : st) {
                // Remove the old outputs, then flush, both before the load is read and the clock
                // starts.
                RemoveOutputs(job);
                Settle();
                Rounds& t = Table[key];
                t.Load.push_back(zvbench::LoadAverage());
                const MeasuredRun r = RunOurs(job.Name, c.Cpus);
                t.Ours.push_back(r.Seconds);
                t.OursCpu.push_back(r.CpuSeconds);
                t.OursMB.push_back(r.PeakMB);
                int64_t bytes = 0;
                for (const std::string& o : OutputsOf(job)) bytes += FileBytes(o);
                // The floor's size follows the latest ours run; at least 44 bytes so the floor
                // writes a header's worth even when nothing was written.
                OutBytes[job.Name] = std::max<int64_t>(bytes, 44);
                // Manual time: the benchmark reports the child's own wall time, not this
                // process's.
                st.SetIterationTime(r.Seconds);
                st.counters["cpu_s"] = r.CpuSeconds;
                st.counters["peak_MB"] = r.PeakMB;
            }
            RemoveOutputs(job);
        })->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
        if (job.Sox.empty()) continue;
        // Runs Sox then every SoxMore command in turn on the same processors; wall and processor
        // seconds are summed.
        benchmark::RegisterBenchmark(("sox/" + at).c_str(), [job, c, key](benchmark::State& st) {
            for (auto _ : st) {
                double secs = 0, cpu = 0, mb = 0;
                std::vector<std::vector<std::string>> all{job.Sox};
                all.insert(all.end(), job.SoxMore.begin(), job.SoxMore.end());
                RemoveOutputs(job);
                Settle();
                Table[key].Load.push_back(zvbench::LoadAverage());
                for (const auto& a : all) {
                    const MeasuredRun m = RunMeasured(SoxCommand(a), c.Cpus);
                    // On a failed command nothing of this round is kept, so that job's sox median
                    // covers fewer rounds.
                    if (!m.Ok) {
                        st.SkipWithError("sox failed");
                        return;
                    }
                    secs += m.Seconds;
                    cpu += m.CpuSeconds;
                    // The commands run one after another, never at once, so the job's peak is the
                    // largest single peak, not a sum.
                    mb = std::max(mb, m.PeakMB);
                }
                Table[key].Sox.push_back(secs);
                Table[key].SoxCpu.push_back(cpu);
                Table[key].SoxMB.push_back(mb);
                st.SetIterationTime(secs);
                st.counters["cpu_s"] = cpu;
                st.counters["peak_MB"] = mb;
            }
            RemoveOutputs(job);
        })->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
    }
    // One floor per round, on whatever processors this program may use.
    benchmark::RegisterBenchmark(("floor/" + job.Name + tag).c_str(), [job](benchmark::State& st) {
        for (auto _ : st) {
            Settle();
            // With no ours run of this job before it, OutBytes gives 0: nothing is written and the
            // floor only reads the input.
            const Result r = RunFloor(OutBytes[job.Name]);
            Floors[job.Name].push_back(r.Seconds);
            st.SetIterationTime(r.Seconds);
        }
        fs::remove(TheSetup().Out);
    })->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
}

// A level list from plain numbers, in the order given (the list's indices start at 1, as its use
// below shows).
LongList Levels(std::vector<int32_t> v) {
    LongList l;
    for (int32_t x : v) l.Add(x);
    return l;
}

// sox's peaking equalizers for a level list: one per band at the centre of its
// edges, an octave wide, with the band's gain in dB.
std::vector<std::string> SoxEqualizers(const LongList& levels) {
    // For each band b, from 1: its upper edge is the next band's lower edge, 22050 Hz for the
    // last; the centre is the geometric mean of its edges, at most 20 kHz. Edges of 1000 and 2000
    // Hz give a centre of about 1414 Hz.
    const LongList edges = BandEdges(levels.Count());
    std::vector<std::string> a;
    for (int32_t b = 1; b <= levels.Count(); ++b) {
        const double hi = b < levels.Count() ? edges[b + 1] : 22050.0;
        const double centre = std::min(std::sqrt(edges[b] * hi), 20000.0);
        // The gain is floored at 0.001, so a band at zero gain gives -60 dB instead of an infinite
        // cut.
        const double db = 20 * std::log10(std::max(BandGain(levels[b]), 1e-3f));
        a.insert(a.end(), {"equalizer", std::to_string(centre), "1o", std::to_string(db)});
    }
    return a;
}

std::vector<std::string> Cat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The job table. The main program and each job program build it alike, so a job program finds the
// job by name with the same routine and arguments the main program registered.
std::vector<Job> Jobs() {
    std::vector<Job> jobs;
    // Ten levels, one per band, from +20 down to -30.
    const LongList eq = Levels({20, 10, 0, 7, 7, 7, 0, -10, -20, -30});
    jobs.push_back({"equalize_10_bands", BothChannels("Equalize", [eq](BlockCarrBuffClass& l, BlockCarrBuffClass& r,
                                                                        BlockCarrBuffClass& ol, BlockCarrBuffClass& orr) {
                        FilterBands(l, r, Rate, 16, eq, ol, orr, 1.0f);
                    }),
                    Cat({"IN", "OUT"}, SoxEqualizers(eq)), {}, SaveDoc,
                    "sox: 10 peaking biquads, one per band"});

    // Band pass: the 10-band layout with bands 5 to 7 (428 to 4308 Hz) passed.
    const LongList pass = Levels({-50, -50, -50, -50, 7, 7, 7, -50, -50, -50});
    jobs.push_back({"band_pass_10_bands", BothChannels("Band Pass", [pass](BlockCarrBuffClass& l, BlockCarrBuffClass& r,
                                                                          BlockCarrBuffClass& ol, BlockCarrBuffClass& orr) {
                        FilterBands(l, r, Rate, 16, pass, ol, orr, 1.0f);
                    }),
                    {"IN", "OUT", "highpass", "428", "lowpass", "4308"}, {}, SaveDoc,
                    "sox: a high-pass and a low-pass biquad (sinc would do a long FIR)"});

    // The ten band signals of the whole file, each saved as a file of its own
    // by both sides.
    {
        // Band b's edges: edges[b] below and edges[b + 1] above, as in the sox commands that
        // follow.
        const LongList edges = BandEdges(10);
        Job j;
        j.Name = "equalize_buffer_10_bands";
        // band1.wav to band10.wav in Dir, written by both sides, so RemoveOutputs and the floor's
        // size cover all ten.
        for (int b = 1; b <= 10; ++b) j.Outputs.push_back(TheSetup().Dir + "/band" + std::to_string(b) + ".wav");
        const std::vector<std::string> outputs = j.Outputs;
        j.Ours = [outputs](FileMemoClass& doc, BlockCarrBuffClass& l, BlockCarrBuffClass& r) {
            std::vector<BlockCarrBuffClass> bl, br;
            // Fills bl and br with the band signals, indexed 1 to 10 below.
            EqualizeBuffer(l, r, Rate, 16, 10, bl, br, 1.0f, true);
            for (int b = 1; b <= 10; ++b) {
                // Each band in turn replaces the document's samples and is saved at once, so one
                // document serves all ten files.
                PutBack(doc, bl[b], br[b], "Band");
                if (!OpenSaveClass().FileWriteWave(doc, outputs[static_cast<size_t>(b - 1)])) std::abort();
            }
        };
        // The files are already written inside Ours, so the final save does nothing.
        j.Save = [](FileMemoClass&) {};
        for (int b = 1; b <= 10; ++b) {
            const std::string lo = std::to_string(edges[b]);
            std::vector<std::string> a{"IN", outputs[static_cast<size_t>(b - 1)], "highpass", lo};
            // The top band has no upper edge and gets only the high-pass; the first command
            // becomes Sox, the other nine go to SoxMore.
            if (b < 10) a.insert(a.end(), {"lowpass", std::to_string(edges[b + 1])});
            (b == 1 ? j.Sox : j.SoxMore.emplace_back()) = a;
        }
        j.Note = "ours splits the file into its ten band signals in one pass and saves each band as a WAVE file; "
                 "sox: ten runs, one per band, a high-pass and a low-pass biquad each, each writing its band's file";
        jobs.push_back(j);
    }

    jobs.push_back({"stretch_150_percent", BothChannels("Stretch", [](BlockCarrBuffClass& l, BlockCarrBuffClass& r,
                                                                       BlockCarrBuffClass& ol, BlockCarrBuffClass& orr) {
                        // 150 both times, and sox's speed factor is 1 / 1.5 = 0.666667 to match.
                        ResampleBuffer(l, r, 16, 150, 150, ol, orr, 1.0f);
                    }),
                    {"IN", "OUT", "speed", "0.666667", "rate", "-q", "44100"}, {}, SaveDoc,
                    "sox: speed with the quick (cubic) rate"});

    jobs.push_back({"rate_44100_to_22050",
                    [](FileMemoClass& doc, BlockCarrBuffClass& l, BlockCarrBuffClass& r) {
                        BlockCarrBuffClass ol, orr;
                        // 50 both times, then the document's rate is set to 22050 once the new
                        // samples are in.
                        ResampleBuffer(l, r, 16, 50, 50, ol, orr, 1.0f);
                        PutBack(doc, ol, orr, "Sampling Rate");
                        doc.WaveDataChangeFmt(0, 0, 22050, "Sampling Rate");
                    },
                    {"IN", "OUT", "rate", "-q", "22050"}, {}, SaveDoc, "sox: the quick (cubic) rate"});

    jobs.push_back({"pitch_up_12_keys", BothChannels("Pitch Shift", [](BlockCarrBuffClass& l, BlockCarrBuffClass& r,
                                                                      BlockCarrBuffClass& ol, BlockCarrBuffClass& orr) {
                        // A factor of 2.0 is one octave, twelve semitones, sox's 1200 cents.
                        PitchShiftBuffer(l, r, 16, 2.0f, Rate, ol, orr, 1.0f);
                    }),
                    {"IN", "OUT", "pitch", "1200"}, {}, SaveDoc,
                    "sox: time-domain pitch (tempo and rate); ours is a phase vocoder, an FFT pair every 32 samples"});

    jobs.push_back({"noise_filter_2048", BothChannels("Noise Filter", [](BlockCarrBuffClass& l, BlockCarrBuffClass& r,
                                                                        BlockCarrBuffClass& ol, BlockCarrBuffClass& orr) {
                        // Uses the profile MakeNoiseProfile made in this job program; sox's
                        // noisered reads the profile file made by the main program from the same
                        // hiss.
                        NoiseFilterApply(l, r, ol, orr, 1.0f);
                    }),
                    {"IN", "OUT", "noisered", "NOISEPROF", "0.21"}, {}, SaveDoc,
                    "sox: noisered, 2048-point spectra too"});

    // The volume family's step over the whole hour, both channels at once, as
    // the edit command frame runs it.
    auto gain = [](float start, float end, const char* name) {
        // Builds a Process that ramps the gain from start to end over each channel's length and
        // runs both channel streams in one pass: 1.5 to 1.5 is a plain volume change, 1 to 0 a
        // fade-out.
        return [=](FileMemoClass& doc, BlockCarrBuffClass& l, BlockCarrBuffClass& r) {
            BlockCarrBuffClass ol, orr;
            auto sl = GainRampStream(start, end, l.WaveINos, 16), sr = GainRampStream(start, end, r.WaveINos, 16);
            StreamChannel run[2] = {{&l, l.WaveINos, sl.get(), {&ol}}, {&r, r.WaveINos, sr.get(), {&orr}}};
            RunChannelStreams(run, 2, 16, {});
            PutBack(doc, ol, orr, name);
        };
    };
    // The input's length in seconds as decimal text: 3600 frames-worth of seconds gives
    // "3600.000000".
    const std::string hour = std::to_string(static_cast<double>(TheSetup().Frames) / Rate);
    jobs.push_back({"volume_150_percent", gain(1.5f, 1.5f, "Chg. Vol."), {"IN", "OUT", "vol", "1.5"}, {}, SaveDoc,
                    "sox: vol (clips as ours does)"});
    // fade t 0 hour hour: no fade-in, stop at the end, a fade-out as long as the file.
    jobs.push_back({"fade_out", gain(1.0f, 0.0f, "Fade Out"), {"IN", "OUT", "fade", "t", "0", hour, hour}, {}, SaveDoc,
                    "sox: a linear fade-out over the whole file"});
    jobs.push_back({"bit_format_16_to_8",
                    [](FileMemoClass& doc, BlockCarrBuffClass& l, BlockCarrBuffClass& r) {
                        std::unique_ptr<BlockCarrBuffClass> ol, orr;
                        int32_t to = 8;
                        // The source bit depth is 16 and the target 8; the document's format is
                        // changed only after the new samples are in.
                        ConvertBitFormat(l, r, 16, ol, orr, to, 1.0f);
                        PutBack(doc, *ol, *orr, "Bit Format");
                        doc.WaveDataChangeFmt(0, 8, 0, "Bit Format");
                    },
                    {"-D", "IN", "-b", "8", "OUT"}, {}, SaveDoc, "sox: 8-bit output without dither"});

    // Builds an echo job for one HiFiPercent; 100 is the plain echo, 60 the filtered one.
    auto echo = [](int32_t hifi) {
        return [hifi](FileMemoClass& doc, BlockCarrBuffClass& l, BlockCarrBuffClass& r) {
            EchoParamsType p;   // 0.08 s, 0.06 s, 5 echoes, 80 %, 10 %
            p.HiFiPercent = hifi;
            std::unique_ptr<BlockCarrBuffClass> ol, orr;
            EchoBuffer(l, r, Rate, 16, p, ol, orr, 1.0f);
            // The unprocessed audio added as the Echo command adds it.
            BlockCarrBuffClass* echoes[2] = {ol.get(), orr.get()};
            BlockCarrBuffClass* dry[2] = {&l, &r};
            // The dry channels are added into the echo outputs, and those go back into the
            // document.
            EchoAddDry(echoes, dry, 2, 16);
            PutBack(doc, *ol, *orr, "Echo");
        };
    };
    // sox's echo with gains in and out of 1, then five delay and decay pairs: 80 ms and then 60 ms
    // more each, decays 0.8 to the first to fifth power.
    const std::vector<std::string> soxEcho{"IN", "OUT", "echo", "1", "1", "80", "0.8", "140", "0.64", "200", "0.512",
                                           "260", "0.4096", "320", "0.32768"};
    jobs.push_back({"echo", echo(100), soxEcho, {}, SaveDoc, "sox: echo, the same five delays and gains, dry signal mixed"});
    {
        // Each of our echoes is filtered once more than the one before: five
        // 4-band passes. sox filters the whole signal five times instead.
        std::vector<std::string> a = soxEcho;
        // The band levels for HiFiPercent 60; one set of peaking equalizers per echo, five in all.
        const LongList hifiLevels = EchoBandLevels(60);
        for (int k = 0; k < 5; ++k) {
            const std::vector<std::string> e = SoxEqualizers(hifiLevels);
            a.insert(a.end(), e.begin(), e.end());
        }
        jobs.push_back({"echo_hifi_60", echo(60), a, {}, SaveDoc,
                        "sox: echo then twenty peaking biquads (the same amount of band filtering, on the whole signal)"});
    }
    // Our reverb adds 18 feed-forward taps at the defaults. sox's echo takes at
    // most 7, so its reverb (a reverberator with feedback) stands in: more work.
    jobs.push_back({"reverb",
                    [](FileMemoClass& doc, BlockCarrBuffClass& l, BlockCarrBuffClass& r) {
                        std::unique_ptr<BlockCarrBuffClass> ol, orr;
                        // Our reverb with its arguments as given, replacing both channels.
                        ReverbBuffer(l, r, Rate, 16, 0.3f, 30, ol, orr, 1.0f);
                        PutBack(doc, *ol, *orr, "Reverb");
                    },
                    {"IN", "OUT", "reverb"}, {}, SaveDoc, "sox: reverb, a full reverberator (its echo takes at most 7 taps)"});
    jobs.push_back({"dynamic_compress",
                    [](FileMemoClass& doc, BlockCarrBuffClass& l, BlockCarrBuffClass& r) {
                        std::unique_ptr<BlockCarrBuffClass> ol, orr;
                        // Our compressor with its arguments as given, replacing both channels.
                        DynamicCompressBuffer(l, r, Rate, 16, 0.3f, 100, 3, ol, orr, 1.0f);
                        PutBack(doc, *ol, *orr, "Dynamics");
                    },
                    {"IN", "OUT", "compand", "0.15,0.3", "6:-70,-60,-20", "-5", "-90", "0.15"}, {}, SaveDoc,
                    "sox: compand"});
    jobs.push_back({"silence_balance",
                    [](FileMemoClass& doc, BlockCarrBuffClass& l, BlockCarrBuffClass& r) {
                        std::unique_ptr<BlockCarrBuffClass> ol, orr;
                        // Our silence balance with its arguments as given; the result is usually
                        // shorter, so PutBack deletes and inserts.
                        SilenceBalanceRun(l, r, 16, Rate, 0.01, 0.1, 1, 0.2, 0, 0, 100, ol, orr, 1.0f);
                        PutBack(doc, *ol, *orr, "Delete Silence");
                    },
                    {"IN", "OUT", "silence", "-l", "1", "0.1", "1%", "-1", "0.2", "1%"}, {}, SaveDoc, "sox: silence"});
    jobs.push_back({"sine_glide",
                    [](FileMemoClass& doc, BlockCarrBuffClass& l, BlockCarrBuffClass&) {
                        std::unique_ptr<BlockCarrBuffClass> ol, orr;
                        // Only the left channel's length is read: the sine glides from 100 to 400
                        // Hz over that many frames and fills both outputs.
                        SineGenerate(ol, orr, l.WaveINos, 22937, 100, 400, Rate, 1.0f);
                        PutBack(doc, *ol, *orr, "Sine");
                    },
                    {"IN", "OUT", "synth", std::to_string(static_cast<double>(TheSetup().Frames) / Rate), "sine", "100:400", "vol", "0.7"}, {}, SaveDoc,
                    "sox: synth over the input's length"});

    // The Transform, Effects, Generate and Format commands' own passes, as
    // their commands run them over the whole file.
    jobs.push_back({"reverse",
                    [](FileMemoClass& doc, BlockCarrBuffClass& l, BlockCarrBuffClass& r) {
                        BlockCarrBuffClass ol, orr;
                        BlockCarrBuffClass* in[2] = {&l, &r};
                        BlockCarrBuffClass* out[2] = {&ol, &orr};
                        // Both channels reversed in one pass.
                        ReversePass(in, 2, 16, out, {}, 10000);
                        PutBack(doc, ol, orr, "Reverse");
                    },
                    {"IN", "OUT", "reverse"}, {}, SaveDoc, "sox: reverse (through a temporary file)"});
    jobs.push_back({"invert",
                    [](FileMemoClass& doc, BlockCarrBuffClass& l, BlockCarrBuffClass& r) {
                        // Each sample inverted within the 16-bit limits.
                        auto map = [](int16_t x) { return InvertValue(x, LimitsForBits(16)); };
                        MapStream<decltype(map)> sl(map), sr(map);
                        BlockCarrBuffClass ol, orr;
                        StreamChannel run[2] = {{&l, l.WaveINos, &sl, {&ol}}, {&r, r.WaveINos, &sr, {&orr}}};
                        RunChannelStreams(run, 2, 16, {});
                        PutBack(doc, ol, orr, "Invert");
                    },
                    {"IN", "OUT", "vol", "-1"}, {}, SaveDoc, "sox: vol -1"});
    jobs.push_back({"channel_mix_average",
                    [](FileMemoClass& doc, BlockCarrBuffClass& l, BlockCarrBuffClass& r) {
                        BlockCarrBuffClass ol, orr;
                        // The same average goes into both outputs in two passes, as sox's remix
                        // writes it into both channels.
                        auto avg = [](int64_t, int32_t a, int32_t b) { return ChannelMixValue(2, a, b, LimitsForBits(16)); };
                        PairPass(l, r, l.WaveINos, 16, avg, ol, {}, 10000);
                        PairPass(l, r, l.WaveINos, 16, avg, orr, {}, 10000);
                        PutBack(doc, ol, orr, "Channel Mix");
                    },
                    {"IN", "OUT", "remix", "1v0.5,2v0.5", "1v0.5,2v0.5"}, {}, SaveDoc, "sox: remix to the average twice"});
    jobs.push_back({"mono_merge",
                    [](FileMemoClass& doc, BlockCarrBuffClass& l, BlockCarrBuffClass& r) {
                        BlockCarrBuffClass m, none;
                        // The merged channel is made from both inputs before the document's second
                        // channel is deleted.
                        PairPass(l, r, l.WaveINos, 16,
                                 [](int64_t, int32_t a, int32_t b) { return MergeValue(a, b, LimitsForBits(16)); }, m, {},
                                 INT32_MAX);
                        // The length is read before the delete and the format change.
                        const int32_t len = doc.WavWaveINos;
                        doc.WaveDataDelete(1, 2, len, "Mono", false);
                        doc.WaveDataChangeFmt(1, 0, 0, "Mono");
                        doc.WaveDataReplace(1, 1, m, none, "Mono", true);
                    },
                    {"IN", "OUT", "remix", "1v0.666,2v0.666"}, {}, SaveDoc, "sox: remix to one channel"});
    jobs.push_back({"modulate_100_to_400",
                    [](FileMemoClass& doc, BlockCarrBuffClass& l, BlockCarrBuffClass& r) {
                        std::unique_ptr<BlockCarrBuffClass> s;
                        // One gliding sine over the left channel's length, multiplied into each
                        // channel in turn.
                        SineGenerate(s, l.WaveINos, 15000, 100, 400, Rate, 0.2f);
                        BlockCarrBuffClass ol, orr;
                        auto mod = [](int64_t, int32_t sv, int32_t x) { return ModulateValue(sv, x, LimitsForBits(16)); };
                        PairPass(*s, l, l.WaveINos, 16, mod, ol, {}, 100000);
                        PairPass(*s, r, r.WaveINos, 16, mod, orr, {}, 100000);
                        PutBack(doc, ol, orr, "Modulate");
                    },
                    {"IN", "OUT", "synth", std::to_string(static_cast<double>(TheSetup().Frames) / Rate), "sine", "amod",
                     "100:400"},
                    {}, SaveDoc, "sox: synth's amplitude modulation of the input by a gliding sine"});
    jobs.push_back({"noise",
                    [](FileMemoClass& doc, BlockCarrBuffClass& l, BlockCarrBuffClass&) {
                        VbRandom rng;
                        BlockCarrBuffClass noise, filtered, ol, orr;
                        // The noise is made and filtered once over the left channel's length, then
                        // copied to both channels; the input samples are not read.
                        NoiseWalk(l.WaveINos, 9830, -9830, 16, rng, noise, {}, 100000);
                        FilterBands(noise, Rate, 16, Levels({50, 38, 25, 12, 0, -12, -25, -38}), filtered, 0.85f);
                        CopyBlocks(filtered, ol);
                        CopyBlocks(filtered, orr);
                        PutBack(doc, ol, orr, "Noise");
                    },
                    Cat({"IN", "OUT", "synth", std::to_string(static_cast<double>(TheSetup().Frames) / Rate), "brownnoise",
                         "vol", "0.3"},
                        SoxEqualizers(Levels({50, 38, 25, 12, 0, -12, -25, -38}))),
                    {}, SaveDoc, "sox: brown noise through eight peaking biquads"});
    jobs.push_back({"time_stretch_50_percent",
                    BothChannels("Pitch Shift", [](BlockCarrBuffClass& l, BlockCarrBuffClass& r, BlockCarrBuffClass& ol,
                                                   BlockCarrBuffClass& orr) {
                        BlockCarrBuffClass tl, tr;
                        // Halving the length, then the phase vocoder at 0.5 lowering the pitch by
                        // the octave the halving raised; the two shares, 0.3 and 0.7, add to the
                        // 1.0 the single-routine jobs pass.
                        ResampleBuffer(l, r, 16, 50, 50, tl, tr, 0.3f);
                        PitchShiftBuffer(tl, tr, 16, 0.5f, Rate, ol, orr, 0.7f);
                    }),
                    {"IN", "OUT", "tempo", "2"}, {}, SaveDoc,
                    "sox: tempo (time-domain); ours resamples then shifts the pitch back with the phase vocoder"});
    return jobs;
}

// The band display's analysis over the file, block after block (no sox
// counterpart: it draws bars, it makes no audio).
void BandAnalysisBench(benchmark::State& st) {
    // Runs in this process, not as a job program; the clock starts after the file is loaded.
    for (auto _ : st) {
        FileMemoClass doc;
        if (!OpenSaveClass().FileLoadWave(doc, TheSetup().In)) std::abort();
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<int16_t> block(4097), none;
        std::vector<int32_t> levels(11);
        // Only whole 4096-frame blocks of channel 1: with 10,000 frames, p = 1 and p = 4097 are
        // read and p = 8193 stops the loop.
        for (int64_t p = 1; p + 4095 <= doc.WavWaveINos; p += 4096) {
            doc.QuickBuffGet(static_cast<int32_t>(p), 4096, 1, block, none);
            std::fill(levels.begin(), levels.end(), 0);
            FrequencyBandAnalysis(block, 10, Rate, 16, levels);
        }
        st.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}

} // namespace

// The job program: one job.
int RunJobProgram(const std::string& name) {
    // Kept before the job runs, so this job program's own run folder is removed at the end.
    const std::string run = SessionTempDir;
    for (const Job& j : Jobs())
        if (j.Name == name) {
            // The profile is made in the same program, from the 20 s noise file.
            if (name.rfind("noise", 0) == 0) MakeNoiseProfile();
            RunJobHere(j.Ours, j.Save);
            fs::remove_all(run);
            return 0;
        }
    // 2 when no job has that name, so the run ends without one.
    return 2;
}

int main(int argc, char** argv) {
    // Set before any job program or sox starts, so every child inherits it.
    if (!std::getenv("ZENTAVO_LIBDIR")) setenv("ZENTAVO_LIBDIR", ExecutableFolder().c_str(), 1);
    // Job mode only for exactly one argument beginning --zv-job=; everything after those 9
    // characters is the job's name.
    if (argc == 2 && std::strncmp(argv[1], "--zv-job=", 9) == 0) {
        // The folder and globals must exist before Jobs is built and the job runs.
        TheSetup();
        return RunJobProgram(argv[1] + 9);
    }
    // Initialize first, so the benchmark's own flags are taken out before anything else.
    benchmark::Initialize(&argc, argv);
    Setup& s = TheSetup();
    // Both profiles from the same 20 s of hiss, outside the timing.
    RunMeasured(SoxCommand({s.Noise, "-n", "noiseprof", "NOISEPROF"}));
    const std::vector<Job> jobs = Jobs();
    // Rounds outside, jobs inside: round 1 of every job runs before round 2 of any, so ours, sox
    // and floor alternate and a slow spell spreads over all jobs.
    for (int round = 1; round <= s.Rounds; ++round)
        for (const Job& j : jobs)
            if (Wanted(j.Name)) {
                // Rows come from round 1 only, so each job appears once.
                if (round == 1) Order.push_back(j.Name);
                Register(j, round);
            }
    // Registered once, after all rounds; its time goes only to the benchmark's own output, not the
    // table.
    if (Wanted("band_analysis"))
        benchmark::RegisterBenchmark("ours/band_analysis_10_bands_4096", BandAnalysisBench)
            ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
    // The load just before and after all benchmarks, printed in the table's heading.
    double loadBefore[1] = {0}, loadAfter[1] = {0};
    getloadavg(loadBefore, 1);
    benchmark::RunSpecifiedBenchmarks();
    getloadavg(loadAfter, 1);

    std::printf("\n%.0f s of 44.1 kHz 16-bit stereo; medians of %d alternating rounds; load average %.1f before, %.1f after\n",
                static_cast<double>(s.Frames) / Rate, s.Rounds, loadBefore[0], loadAfter[0]);
    std::printf("Each row: our program doing the job (open the WAVE file, the routine on both channels, write back, save the\n"
                "WAVE file) against sox doing the same job from and to WAVE files, each a whole program from its start to\n"
                "its end, on the processors given (2: processors 0 and 1, as under taskset -c 0,1). wall: seconds; cpu:\n"
                "processor seconds, user and system, of all its threads; ratio: ours / sox; load: the load average before\n"
                "the runs; floor: reading the input and writing as many bytes as ours wrote; MB: peak resident memory.\n");
    std::printf("%-26s %5s %5s %8s %8s %6s %8s %8s %6s %8s %8s %8s\n", "routine", "cores", "load", "ours s", "sox s", "ratio",
                "ours cpu", "sox cpu", "ratio", "floor s", "ours MB", "sox MB");
    // One row per job and core set. A ratio of -1 means the sox median was not above zero.
    for (const std::string& name : Order)
        for (const Cores& c : CoreSets()) {
            const Rounds& t = Table[name + "/" + c.Label];
            const double o = Median(t.Ours), x = Median(t.Sox), oc = Median(t.OursCpu), xc = Median(t.SoxCpu);
            std::printf("%-26s %5s %5.1f %8.2f %8.2f %6.2f %8.2f %8.2f %6.2f %8.2f %8.1f %8.1f\n", name.c_str(),
                        c.Label.c_str(), Median(t.Load), o, x, x > 0 ? o / x : -1, oc, xc, xc > 0 ? oc / xc : -1,
                        Median(Floors[name]), Median(t.OursMB), Median(t.SoxMB));
        }
    // The notes, in the job table's order, under the table.
    for (const Job& j : jobs)
        if (Wanted(j.Name)) std::printf("  %s: %s\n", j.Name.c_str(), j.Note.c_str());
    // Everything the run made (input, outputs, profile, temporaries) is in Dir.
    fs::remove_all(s.Dir);
    benchmark::Shutdown();
    return 0;
}
