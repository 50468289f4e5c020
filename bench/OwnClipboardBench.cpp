// Pasting another instance's clip whose block list is as large as an info file
// may be (16 MiB): about 168,000 entries of one sample each over one block file
// of that instance's run folder, 100 bytes an entry. Timed: the checks of the
// list (read a piece at a time and checked whole before anything is made), a
// paste refused at the end of those checks (a stated length one more than the
// list holds), and the whole paste (the checks, then every entry read into
// this instance), during which the window waits. There is nothing else a user
// could run instead; the figures stand alone.
#include "bench/BenchSupport.h"
#include "app/AppGlobals.h"
#include "app/BookmarkIni.h"
#include "edit/core/OwnClipboard.h"
#include "platform/Env.h"
#include "platform/Paths.h"
#include "storage/WoroFileBlockMod.h"
#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>

using namespace zv;

namespace {

constexpr int64_t CapBytes = int64_t(16) << 20;

struct TextClipboard : IClipboard {
    std::string Text;
    std::string GetText() override { return Text; }
    void SetText(const std::string& t) override { Text = t; }
};

// The other instance: its program folder with the two info files and its run
// folder with the block file, under this program's temporary root.
struct OtherInstance {
    std::string Home, BlockFile, Text;
    int32_t Entries = 0;
};

const OtherInstance& Other() {
    static OtherInstance o = [] {
        OtherInstance o;
        const std::string root = zvbench::ProgramBenchFolder("clip");
        o.Home = root + "/other";
        std::filesystem::create_directories(o.Home);
        std::filesystem::create_directories(root + "/kv9");
        // A name of 64 bytes gives a name block of 19 elements, 100 bytes with the entry's six.
        const std::string start = root + "/kv9/tm1";
        o.BlockFile = start + std::string(static_cast<size_t>(std::max<int64_t>(0, 64 - 4 - int64_t(start.size()))), 'x') + ".tmp";
        std::vector<int32_t> name;
        StringToBytes(o.BlockFile, name);
        o.Entries = static_cast<int32_t>((CapBytes - 4096) / (4 * (int64_t(name.size()) + 6)));
        {
            std::vector<int16_t> samples(static_cast<size_t>(o.Entries));
            for (int32_t i = 0; i < o.Entries; ++i) samples[size_t(i)] = static_cast<int16_t>(i * 7);
            std::ofstream(o.BlockFile, std::ios::binary)
                .write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * 2));
        }
        std::vector<int32_t> list{0, o.Entries};
        list.reserve(static_cast<size_t>(o.Entries) * (name.size() + 6) + 2);
        for (int32_t i = 0; i < o.Entries; ++i) {
            list.insert(list.end(), name.begin(), name.end());
            list.insert(list.end(), {1, FileListEntry::CodeBlockFile, i + 1, 2 * i + 1, 0, 0});
        }
        list[0] = static_cast<int32_t>(list.size()) - 1;
        const std::string bytes = ClipInfoBytes(list);
        std::ofstream(o.Home + "/InfoLeft.dat", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        std::ofstream(o.Home + "/InfoRight.dat", std::ios::binary).write("\0\0\0\0", 4);
        o.Text = OwnClipTextMake({"1", 1, o.Entries, 16, 44100, 4321, o.Home});
        return o;
    }();
    return o;
}

void BM_ForeignClipListChecksAtCap(benchmark::State& st) {
    const OtherInstance& o = Other();
    for (auto _ : st) {
        ClipInfo info;
        const bool ok = ReadClipInfoFile(o.Home + "/InfoLeft.dat", info) && CheckClipList(info, o.Entries) == ClipListCheck::Fits;
        if (!ok) st.SkipWithError("the list was refused");
    }
    st.counters["entries"] = o.Entries;
    st.counters["list_mb"] = double(FileLength(o.Home + "/InfoLeft.dat")) / (1 << 20);
}
BENCHMARK(BM_ForeignClipListChecksAtCap)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ForeignClipRefusedAtCap(benchmark::State& st) {
    const OtherInstance& o = Other();
    TextClipboard clip;
    clip.Text = OwnClipTextMake({"1", 1, o.Entries + 1, 16, 44100, 4321, o.Home});
    SetClipboard(&clip);
    BlockStoreReset();
    for (auto _ : st) {
        ClipPointer = 0;
        std::unique_ptr<BlockCarrBuffClass> l, r;
        if (PasteFromOwnClipboard(l, r, 1, nullptr)) st.SkipWithError("the paste was not refused");
    }
    st.counters["entries"] = o.Entries;
    BlockStoreReset();
    SetClipboard(nullptr);
}
BENCHMARK(BM_ForeignClipRefusedAtCap)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ForeignClipPasteAtCap(benchmark::State& st) {
    const OtherInstance& o = Other();
    TextClipboard clip;
    clip.Text = o.Text;
    SetClipboard(&clip);
    BlockStoreReset();
    for (auto _ : st) {
        ClipPointer = 0;
        std::unique_ptr<BlockCarrBuffClass> l, r;
        if (!PasteFromOwnClipboard(l, r, 1, nullptr) || l->WaveINos != o.Entries) st.SkipWithError("the paste failed");
    }
    st.counters["entries"] = o.Entries;
    ClipBufferLeft.reset();
    ClipBufferRight.reset();
    ClipPointer = 0;
    BlockStoreReset();
    SetClipboard(nullptr);
}
BENCHMARK(BM_ForeignClipPasteAtCap)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(zvbench::ProgramBenchFolder("clip"), ec);
    return 0;
}
