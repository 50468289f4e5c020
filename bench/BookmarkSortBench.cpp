// Sorting a file's bookmarks by their start, as the bookmark manager does when
// it opens: 40,000 and 80,000 bookmarks from an imported list, in reverse order
// with every start given twice. Beside it coreutils' stable numeric sort of the
// same starts as text lines, what a user would reach for instead.
#include "bench/BenchSupport.h"
#include "app/BookmarkIni.h"
#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>

using namespace zv;

namespace {

BookmarkSet Reversed(int32_t n) {
    BookmarkSet s;
    s.Items.resize(static_cast<size_t>(n) + 1);
    s.Count = n;
    for (int32_t i = 1; i <= n; ++i) {
        BookmarkInfo& b = s.Items[size_t(i)];
        b.Name = (i % 2 ? "F" : "R") + std::to_string(i);
        b.StartPos = (n - i) / 2 * 100 + 1;
        b.EndPos = b.StartPos + 50;
    }
    return s;
}

void BM_SortBookmarksByStart(benchmark::State& state) {
    const BookmarkSet list = Reversed(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        BookmarkSet s = list;
        state.ResumeTiming();
        SortBookmarksByStart(s);
        benchmark::DoNotOptimize(s.Items.data());
    }
}
BENCHMARK(BM_SortBookmarksByStart)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond);

void BM_CoreutilsStableSort(benchmark::State& state) {
    const std::string folder = zvbench::BenchFolder("sort");
    const std::string in = folder + "/starts.txt";
    {
        const BookmarkSet list = Reversed(static_cast<int32_t>(state.range(0)));
        std::ofstream f(in);
        for (int32_t i = 1; i <= list.Count; ++i) f << list.Items[size_t(i)].StartPos << ' ' << list.Items[size_t(i)].Name << '\n';
    }
    for (auto _ : state) {
        const zvbench::MeasuredRun r = zvbench::RunMeasured({"/usr/bin/sort", "-s", "-n", "-k1,1", "-o", folder + "/out.txt", in});
        if (!r.Ok) state.SkipWithError("sort failed");
        state.SetIterationTime(r.Seconds);
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_CoreutilsStableSort)->Arg(40000)->Arg(80000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
