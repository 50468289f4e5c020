// Cut, paste and undo on a long stereo document whose blocks are ranges of the
// opened file (as the WAVE reader leaves them), 1,000 rounds, for 10 minutes and
// for an hour of 44.1 kHz audio: one round copies one second out, deletes it,
// pastes it elsewhere and undoes both. The per-round time should not depend on
// the length. Beside it the same round on the audio held in one vector, and sox
// making the cut alone (it rewrites the whole file each time).
#include "bench/BenchSupport.h"
#include "app/AppGlobals.h"
#include "app/FileHelpers.h"
#include "edit/core/OwnClipboard.h"
#include "platform/ChildProcess.h"
#include "storage/FileMemoClass.h"
#include "storage/WoroFileBlockMod.h"
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

using namespace zv;

namespace {

const int32_t Rate = 44100;
const int32_t Second = Rate;
const int32_t Rounds = 1000;

std::string Folder() {
    static std::string f = [] {
        std::string d = zvbench::BenchFolder("doc");
        return d;
    }();
    return f;
}

int16_t Sample(int64_t i, int ch) { return static_cast<int16_t>(ch == 0 ? (i * 7) & 0x7fff : -((i * 13) & 0x7fff)); }

// A canonical 44-byte stereo WAVE of 'minutes' minutes.
std::string WaveFile(int minutes) {
    std::string p = Folder() + "/m" + std::to_string(minutes) + ".wav";
    if (std::filesystem::exists(p)) return p;
    int64_t frames = int64_t(minutes) * 60 * Rate;
    std::ofstream f(p, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    uint32_t data = static_cast<uint32_t>(frames * 4);
    f.write("RIFF", 4); u32(36 + data); f.write("WAVEfmt ", 8); u32(16); u16(1); u16(2);
    u32(Rate); u32(Rate * 4); u16(4); u16(16); f.write("data", 4); u32(data);
    std::vector<int16_t> buf;
    for (int64_t i = 0; i < frames; i += 65536) {
        buf.clear();
        for (int64_t j = i; j < std::min<int64_t>(frames, i + 65536); ++j) {
            buf.push_back(Sample(j, 0));
            buf.push_back(Sample(j, 1));
        }
        f.write(reinterpret_cast<const char*>(buf.data()), static_cast<std::streamsize>(buf.size() * 2));
    }
    return p;
}

void PrepareStore() {
    MemoryBudget = 67108864;
    SessionTempDir = Folder() + "/run";
    TempRoot = Folder();
    UndoOptionON = true;
    BlockStoreReset();
}

// The document the WAVE reader makes: pairs of kind-4 blocks of the standard
// length over the file's data, inserted with undo off.
void OpenAsOriginalBlocks(FileMemoClass& doc, const std::string& path, int64_t frames) {
    int32_t slot = OrgFileAdd(path, 2, 16);
    int32_t len = StoreBlockLength();
    std::vector<int32_t> l(1, 0), r(1, 0);
    for (int64_t pos = 0; pos < frames; pos += len) {
        int32_t n = static_cast<int32_t>(std::min<int64_t>(len, frames - pos));
        int32_t bl = BlockNew(n, BlkSilence), br = BlockNew(n, BlkSilence);
        for (int32_t b : {bl, br}) {
            Blocks[b].Kind = BlkOrgFile;
            Blocks[b].FileIndex = slot;
            Blocks[b].WavePos = static_cast<int32_t>(pos + 1);
            OrgFiles[slot].UseCount += 1;
        }
        Blocks[bl].FileOffset = static_cast<int32_t>(45 + pos * 4);
        Blocks[br].FileOffset = static_cast<int32_t>(47 + pos * 4);
        OrgBlockPairAdd(bl, br);
        l.push_back(bl);
        r.push_back(br);
    }
    BlockCarrBuffClass cl, cr;
    cl.BuffBlocksPutFresh(l);
    cr.BuffBlocksPutFresh(r);
    doc.WavFmtChannel = 2;
    doc.WavFmtBits = 16;
    doc.WavFmtFreq = Rate;
    doc.SwitchUndoOff = true;
    doc.WaveDataInsert(1, 0, cl, cr, "", false);
    doc.SwitchUndoOff = false;
    doc.DataChanged = false;
}

// Deterministic positions spread over the whole document.
struct Positions {
    uint64_t s = 0x9E3779B97F4A7C15ull;
    int32_t Next(int32_t below) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<int32_t>(s % static_cast<uint64_t>(below)) + 1;
    }
};

double MaxRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

void BM_DocumentCutPasteUndo(benchmark::State& st) {
    int minutes = static_cast<int>(st.range(0));
    std::string path = WaveFile(minutes);
    PrepareStore();
    int64_t frames = int64_t(minutes) * 60 * Rate;
    int64_t check = 0;
    {
        FileMemoClass doc;
        OpenAsOriginalBlocks(doc, path, frames);
        Positions pos;
        for (auto _ : st) {
            int32_t n = doc.WavWaveINos;
            int32_t from = pos.Next(n - Second);
            BlockCarrBuffClass l, r;
            doc.WaveCollectData(from, from + Second - 1, 0, l, r);
            doc.WaveDataDelete(from, 0, Second, "Cut", true);
            int32_t to = pos.Next(doc.WavWaveINos);
            doc.WaveDataInsert(to, 0, l, r, "Paste", true);
            doc.Undo();
            doc.Undo();
            check += doc.WaveL(from);
        }
        if (doc.WavWaveINos != frames) st.SkipWithError("length changed");
        st.counters["blocks_per_channel"] = doc.BlockCountL();
    }
    benchmark::DoNotOptimize(check);
    st.counters["maxrss_mb"] = MaxRssMb();
    BlockFilesCloseAll();
    BlockStoreReset();
}
BENCHMARK(BM_DocumentCutPasteUndo)->Arg(10)->Arg(60)->Iterations(Rounds)->Unit(benchmark::kMicrosecond);

// The editor's own clipboard on one minute in the middle of the document,
// each step timed alone (goal: each under a millisecond, whatever the
// length): copy (the selection collected and made the clip), cut (the same
// and the deletion), paste (the clip's private copy and its insertion) and
// the undo of the paste and of the cut.
void BM_ClipboardMinute(benchmark::State& st) {
    const int minutes = static_cast<int>(st.range(0));
    const std::string path = WaveFile(minutes);
    PrepareStore();
    AppPath = Folder();
    const int64_t frames = int64_t(minutes) * 60 * Rate;
    const int32_t minute = 60 * Rate, mid = static_cast<int32_t>(frames / 2);
    double copyUs = 0, cutUs = 0, pasteUs = 0, undoUs = 0;
    auto us = [](auto t0) {
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    };
    {
        FileMemoClass doc;
        OpenAsOriginalBlocks(doc, path, frames);
        for (auto _ : st) {
            auto t0 = std::chrono::steady_clock::now();
            {
                BlockCarrBuffClass l, r;
                doc.WaveCollectData(mid, mid + minute - 1, 0, l, r);
                CopyToOwnClipboard(0, 16, Rate, l, r);
            }
            copyUs += us(t0);
            t0 = std::chrono::steady_clock::now();
            {
                BlockCarrBuffClass l, r;
                doc.WaveCollectData(mid, mid + minute - 1, 0, l, r);
                CopyToOwnClipboard(0, 16, Rate, l, r);
                doc.WaveDataDelete(mid, 0, minute, "Cut", true);
            }
            cutUs += us(t0);
            t0 = std::chrono::steady_clock::now();
            {
                std::unique_ptr<BlockCarrBuffClass> l, r;
                PasteFromOwnClipboard(l, r, 0, &doc);
                doc.WaveDataInsert(mid / 2, 0, *l, *r, "Paste Insert", true);
            }
            pasteUs += us(t0);
            t0 = std::chrono::steady_clock::now();
            doc.Undo();
            doc.Undo();
            undoUs += us(t0);
        }
        if (doc.WavWaveINos != frames) st.SkipWithError("length changed");
    }
    const double n = static_cast<double>(st.iterations());
    st.counters["copy_us"] = copyUs / n;
    st.counters["cut_us"] = cutUs / n;
    st.counters["paste_us"] = pasteUs / n;
    st.counters["undo_us"] = undoUs / n;
    st.counters["maxrss_mb"] = MaxRssMb();
    ClearOwnClipboard();
    BlockFilesCloseAll();
    BlockStoreReset();
}
BENCHMARK(BM_ClipboardMinute)->Arg(10)->Arg(60)->Iterations(200)->Unit(benchmark::kMicrosecond);

// The same round on the whole audio held in one interleaved vector.
void BM_VectorCutPasteUndo(benchmark::State& st) {
    int minutes = static_cast<int>(st.range(0));
    int64_t frames = int64_t(minutes) * 60 * Rate;
    std::vector<int16_t> v(static_cast<size_t>(frames * 2));
    for (int64_t i = 0; i < frames; ++i) {
        v[2 * i] = Sample(i, 0);
        v[2 * i + 1] = Sample(i, 1);
    }
    Positions pos;
    for (auto _ : st) {
        int64_t from = pos.Next(static_cast<int32_t>(frames - Second)) - 1;
        std::vector<int16_t> cut(v.begin() + from * 2, v.begin() + (from + Second) * 2);
        v.erase(v.begin() + from * 2, v.begin() + (from + Second) * 2);
        int64_t to = pos.Next(static_cast<int32_t>(frames - Second)) - 1;
        v.insert(v.begin() + to * 2, cut.begin(), cut.end());
        v.erase(v.begin() + to * 2, v.begin() + (to + Second) * 2);
        v.insert(v.begin() + from * 2, cut.begin(), cut.end());
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(BM_VectorCutPasteUndo)->Arg(10)->Arg(60)->Iterations(20)->Unit(benchmark::kMicrosecond);

// sox: the cut alone, written as a new file (what an editor without block
// storage does for every edit).
void BM_SoxCut(benchmark::State& st) {
    if (!RunProcess({"sox", "--version"}).Started) {
        st.SkipWithError("sox not found");
        return;
    }
    int minutes = static_cast<int>(st.range(0));
    std::string in = WaveFile(minutes), out = Folder() + "/sox-out.wav";
    int64_t frames = int64_t(minutes) * 60 * Rate;
    Positions pos;
    for (auto _ : st) {
        int64_t from = pos.Next(static_cast<int32_t>(frames - Second)) - 1;
        ProcessResult r = RunProcess({"sox", in, out, "trim", "0", "=" + std::to_string(from) + "s",
                                      "=" + std::to_string(from + Second) + "s"},
                                     true);
        if (r.ExitStatus != 0) {
            st.SkipWithError(("sox failed: " + r.Error).c_str());
            break;
        }
    }
    std::filesystem::remove(out);
}
BENCHMARK(BM_SoxCut)->Arg(10)->Arg(60)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(Folder());
    return 0;
}
