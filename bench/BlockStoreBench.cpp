// The block store on an hour of stereo 16-bit audio (44.1 kHz): registering the
// opened file as original-file blocks, reading it sequentially through carrier
// buffers, copying its block lists; next to a plain std::vector pass over the
// same number of samples and sox reading the same file. Peak memory (maxrss) is
// reported with each store benchmark; the vector baseline runs last because it
// holds the whole hour in memory.
#include "bench/BenchSupport.h"
#include "app/AppGlobals.h"
#include "app/FileHelpers.h"
#include "platform/ChildProcess.h"
#include "platform/Paths.h"
#include "storage/BlockCarrBuffClass.h"
#include "storage/WoroFileBlockMod.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

using namespace zv;

namespace {

const int32_t Rate = 44100;
const int32_t Frames = 3600 * Rate;   // one hour per channel

std::string Folder() {
    static std::string f = [] {
        std::string d = zvbench::BenchFolder("store");
        return d;
    }();
    return f;
}

int16_t Left(int64_t i) { return static_cast<int16_t>((i * 7) & 0x7fff); }
int16_t Right(int64_t i) { return static_cast<int16_t>(-((i * 13) & 0x7fff)); }

// A canonical 44-byte WAVE header and the data, written in pieces.
std::string WaveFile() {
    static std::string path = [] {
        std::string p = Folder() + "/hour.wav";
        std::ofstream f(p, std::ios::binary);
        auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
        uint32_t data = static_cast<uint32_t>(Frames) * 4;
        f.write("RIFF", 4); u32(36 + data); f.write("WAVEfmt ", 8); u32(16); u16(1); u16(2);
        u32(Rate); u32(Rate * 4); u16(4); u16(16); f.write("data", 4); u32(data);
        std::vector<int16_t> buf;
        for (int64_t i = 0; i < Frames; i += 65536) {
            buf.clear();
            for (int64_t j = i; j < std::min<int64_t>(Frames, i + 65536); ++j) {
                buf.push_back(Left(j));
                buf.push_back(Right(j));
            }
            f.write(reinterpret_cast<const char*>(buf.data()), static_cast<std::streamsize>(buf.size() * 2));
        }
        return p;
    }();
    return path;
}

void PrepareStore() {
    static bool once = [] {
        MemoryBudget = 67108864;
        SessionTempDir = Folder() + "/run";
        TempRoot = Folder();
        TempFileCounter = 0;
        return true;
    }();
    (void)once;
    BlockStoreReset();
}

double MaxRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

// What the WAVE reader does: one original file, per region a left and a right
// block over it, paired.
void Register(BlockCarrBuffClass& L, BlockCarrBuffClass& R) {
    int32_t slot = OrgFileAdd(WaveFile(), 2, 16);
    int32_t len = StoreBlockLength();
    std::vector<int32_t> left(1, 0), right(1, 0);
    for (int64_t p = 1; p <= Frames; p += len) {
        int32_t n = static_cast<int32_t>(std::min<int64_t>(len, Frames - p + 1));
        for (int ch = 0; ch < 2; ++ch) {
            int32_t b = BlockNew(n, BlkSilence);
            Blocks[b].Kind = BlkOrgFile;
            Blocks[b].FileIndex = slot;
            Blocks[b].FileOffset = static_cast<int32_t>(45 + (p - 1) * 4 + ch * 2);
            Blocks[b].WavePos = static_cast<int32_t>(p);
            OrgFiles[slot].UseCount += 1;
            (ch == 0 ? left : right).push_back(b);
        }
        OrgBlockPairAdd(left.back(), right.back());
    }
    L.BuffBlocksPutFresh(left);
    R.BuffBlocksPutFresh(right);
}

void BM_RegisterOriginalFile(benchmark::State& st) {
    PrepareStore();
    WaveFile();
    for (auto _ : st) {
        BlockCarrBuffClass L, R;
        Register(L, R);
        benchmark::DoNotOptimize(L.WaveINos);
    }
    st.counters["maxrss_MB"] = MaxRssMb();
}

// Every sample of both channels through WaveLR, as the per-sample routines read.
void BM_CarrierWaveLRSequential(benchmark::State& st) {
    PrepareStore();
    int64_t sum = 0;
    for (auto _ : st) {
        BlockCarrBuffClass L, R;
        Register(L, R);
        for (int32_t i = 1; i <= Frames; ++i) sum += L.WaveLR(i) + R.WaveLR(i);
        benchmark::DoNotOptimize(sum);
        if (L.WaveLR(Frames) != Left(Frames - 1) || R.WaveLR(7) != Right(6)) st.SkipWithError("wrong samples");
    }
    st.SetItemsProcessed(st.iterations() * 2LL * Frames);
    st.counters["maxrss_MB"] = MaxRssMb();
}

// The same through ReadRange in stretches of 65536 samples.
void BM_CarrierReadRangeSequential(benchmark::State& st) {
    PrepareStore();
    int64_t sum = 0;
    std::vector<int16_t> l(65536), r(65536);
    for (auto _ : st) {
        BlockCarrBuffClass L, R;
        Register(L, R);
        for (int32_t i = 1; i <= Frames; i += 65536) {
            int32_t n = std::min<int32_t>(65536, Frames - i + 1);
            L.ReadRange(i, n, l.data());
            R.ReadRange(i, n, r.data());
            for (int32_t k = 0; k < n; ++k) sum += l[k] + r[k];
        }
        benchmark::DoNotOptimize(sum);
    }
    st.SetItemsProcessed(st.iterations() * 2LL * Frames);
    st.counters["maxrss_MB"] = MaxRssMb();
}

// Copying both block lists of the hour into new buffers and freeing them again.
void BM_CopyBlockList(benchmark::State& st) {
    PrepareStore();
    BlockCarrBuffClass L, R;
    Register(L, R);
    for (auto _ : st) {
        std::vector<int32_t> cl, cr;
        L.BuffBlocksGetCopy(cl);
        R.BuffBlocksGetCopy(cr);
        BlockCarrBuffClass L2, R2;
        L2.BuffBlocksPutFresh(cl);
        R2.BuffBlocksPutFresh(cr);
        benchmark::DoNotOptimize(L2.WaveINos + R2.WaveINos);
    }
    st.counters["blocks"] = L.BlockCount() + R.BlockCount();
    st.counters["maxrss_MB"] = MaxRssMb();
}

void BM_SoxReadToNull(benchmark::State& st) {
    std::string f = WaveFile();
    for (auto _ : st) {
        ProcessResult r = RunProcess({"sox", f, "-t", "raw", "/dev/null"}, true);
        if (!r.Started || r.ExitStatus != 0) {
            st.SkipWithError(("sox failed: " + r.Error + r.Output).c_str());
            break;
        }
    }
    st.SetItemsProcessed(st.iterations() * 2LL * Frames);
}

void BM_SoxStat(benchmark::State& st) {
    std::string f = WaveFile();
    for (auto _ : st) {
        ProcessResult r = RunProcess({"sox", f, "-n", "stat"}, true);
        if (!r.Started || r.ExitStatus != 0) {
            st.SkipWithError(("sox failed: " + r.Error).c_str());
            break;
        }
    }
    st.SetItemsProcessed(st.iterations() * 2LL * Frames);
}

// Five minutes of stereo whose blocks all sit in memory (under the budget):
// the cost of per-sample access itself, next to the same pass over vectors.
const int32_t WarmFrames = 300 * Rate;

void BM_CarrierWaveLRInMemory(benchmark::State& st) {
    PrepareStore();
    BlockCarrBuffClass L, R;
    L.ReDimSize(WarmFrames);
    R.ReDimSize(WarmFrames);
    for (int32_t i = 1; i <= WarmFrames; ++i) {
        L.WaveLR(i, Left(i));
        R.WaveLR(i, Right(i));
    }
    int64_t sum = 0;
    for (auto _ : st) {
        for (int32_t i = 1; i <= WarmFrames; ++i) sum += L.WaveLR(i) + R.WaveLR(i);
        benchmark::DoNotOptimize(sum);
    }
    st.SetItemsProcessed(st.iterations() * 2LL * WarmFrames);
    st.counters["maxrss_MB"] = MaxRssMb();
}

// Both channels held in vectors, summed in the same order as the carriers.
void PlainVectorPass(benchmark::State& st, int32_t frames, bool reportRss) {
    std::vector<int16_t> l(frames), r(frames);
    for (int64_t i = 0; i < frames; ++i) {
        l[i] = Left(i);
        r[i] = Right(i);
    }
    int64_t sum = 0;
    for (auto _ : st) {
        for (int32_t i = 0; i < frames; ++i) sum += l[i] + r[i];
        benchmark::DoNotOptimize(sum);
    }
    st.SetItemsProcessed(st.iterations() * 2LL * frames);
    if (reportRss) st.counters["maxrss_MB"] = MaxRssMb();
}

void BM_PlainVectorPassFiveMinutes(benchmark::State& st) { PlainVectorPass(st, WarmFrames, false); }
// The whole hour in memory: runs last, it raises the peak.
void BM_PlainVectorPass(benchmark::State& st) { PlainVectorPass(st, Frames, true); }

} // namespace

BENCHMARK(BM_RegisterOriginalFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CarrierWaveLRSequential)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_CarrierReadRangeSequential)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_CopyBlockList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoxReadToNull)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_SoxStat)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CarrierWaveLRInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainVectorPassFiveMinutes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainVectorPass)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BlockStoreReset();
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
    return 0;
}
