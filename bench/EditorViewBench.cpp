// The editor window on stereo 16-bit WAVE at 44.1 kHz, one minute (10 MB) and
// one hour (635 MB) long, with wave pictures 1600 pixels wide and 400 high
// together: from opening the file to the first painted view; a full repaint
// of the whole-file view; the band strip's passes after a repaint. Next to
// them, sox reading the same file once (sox in.wav -n). The repaint reads
// only the samples it draws, so its time does not follow the file's length.
// Then a tour of scrolls and zooms over ten hours (11.025 kHz stereo,
// 1.6 GB), each view a whole repaint: its 50th, 90th and 99th percentile with
// the file's pages in memory (warm) and with them dropped before every view
// (cold, posix_fadvise DONTNEED), and per view the read calls made and the
// bytes the disk delivered (/proc/self/io). The file is written by the
// benchmark itself and taken from ZV_BENCH_TEN_HOURS when that names one.
// Runs offscreen; times are wall-clock.
#include "bench/BenchSupport.h"
#include "app/AppGlobals.h"
#include "app/DirectXMod.h"
#include "app/StartupMod.h"
#include "app/ui/QtUserInterface.h"
#include "formats/OpenAudioMod.h"
#include "platform/ChildProcess.h"
#include "platform/Paths.h"
#include "storage/FileRecords.h"
#include "storage/WoroFileBlockMod.h"
#include "view/DisplayMod.h"
#include "view/KvWavBoxClass.h"
#include "view/WaveEditor_Frm.h"
#include <QApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <unistd.h>

using namespace zv;

namespace {

std::string Folder() { return zvbench::ProgramBenchFolder("editor"); }

// Stereo 44.1 kHz 16-bit of the given length, made by sox once per length.
std::string Wave(int seconds) {
    static std::map<int, std::string> made;
    auto it = made.find(seconds);
    if (it != made.end()) return it->second;
    std::string path = seconds == 3600 ? zvbench::SoxHourWave(Folder()) : Folder() + "/w" + std::to_string(seconds) + ".wav";
    if (seconds != 3600) {
        ProcessResult r = RunProcess({"sox", "-V1", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth",
                                      std::to_string(seconds), "sine", "440", "sine", "660"});
        if (r.ExitStatus != 0) std::abort();
    }
    return made[seconds] = path;
}

// The editor window with 1600 x 400 pixels of wave pictures (two of 200).
WaveEditor_Frm& Editor() {
    static WaveEditor_Frm* f = [] {
        Folder();
        LoadScaleSettings();
        SchemeColors = BuiltInColorScheme(8);
        WaveFormDrawStyle = 3;
        BmStyle = 2;
        GridShowOnScreen = true;
        FrqScaleVisible = true;
        static QtUserInterface ui;   // view objects made as the program makes them
        SetUserInterface(&ui);
        auto* e = new WaveEditor_Frm();
        e->Paint.BookmarkHelpCount = 40;
        e->Paint.SelectionGuideCount = 15;
        WaveEditorForm = e;
        e->resize(1600, 400 + 16 + 49);
        e->show();
        QApplication::processEvents();
        e->ForcedFormResize();
        return e;
    }();
    return *f;
}

// Opens the file into a fresh record and shows it: the first painted view.
int32_t OpenAndShow(const std::string& path) {
    Editor();
    FileRecordsReset();
    int32_t no = 0;
    CreateFileRecord(no, 0, 0, 0, 0);
    OpenAudioOrBookmarkFile(FolderPart(path), NamePart(path), no);
    WavBoxOf(no)->MakeVisible();
    return no;
}

void BM_OpenToFirstPaint(benchmark::State& state) {
    const std::string path = Wave(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const int32_t no = OpenAndShow(path);
        benchmark::DoNotOptimize(StateOf(FileRecords[no]).PixelsPerSample);
    }
    if (Editor().Wave_Pic[1]->width() != 1600) state.SkipWithError("pictures are not 1600 wide");
}
BENCHMARK(BM_OpenToFirstPaint)->Arg(60)->Arg(3600)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RepaintWholeView(benchmark::State& state) {
    const int32_t no = OpenAndShow(Wave(static_cast<int>(state.range(0))));
    if (!FileRecords[no].View.ViewIsAll) state.SkipWithError("not the whole file");
    for (auto _ : state) RefreshWaveView();
    state.counters["pixels"] = double(Editor().Wave_Pic[1]->width()) *
                               (Editor().Wave_Pic[1]->height() + Editor().Wave_Pic[2]->height());
}
BENCHMARK(BM_RepaintWholeView)->Arg(60)->Arg(3600)->Unit(benchmark::kMillisecond)->UseRealTime();

// The five passes and the painting the band strip's timer spreads over six ticks.
void BM_BandStripAfterRepaint(benchmark::State& state) {
    OpenAndShow(Wave(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        state.PauseTiming();
        RefreshWaveView();
        state.ResumeTiming();
        for (int tick = 0; tick < 6; ++tick) Editor().FreqDispTimer_Timer();
    }
}
BENCHMARK(BM_BandStripAfterRepaint)->Arg(60)->Arg(3600)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ten hours of 11.025 kHz 16-bit stereo: a tone whose loudness wanders, over
// noise, written once in large pieces.
std::string TenHourWave() {
    static std::string path = [] {
        if (const char* given = std::getenv("ZV_BENCH_TEN_HOURS"); given && *given) return std::string(given);
        const std::string p = Folder() + "/tenhours.wav";
        const uint32_t rate = 11025, frames = 10u * 3600u * rate, data = frames * 4u;
        std::ofstream f(p, std::ios::binary);
        auto le32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
        auto le16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
        f.write("RIFF", 4);
        le32(36 + data);
        f.write("WAVEfmt ", 8);
        le32(16);
        le16(1);
        le16(2);
        le32(rate);
        le32(rate * 4);
        le16(4);
        le16(16);
        f.write("data", 4);
        le32(data);
        std::vector<int16_t> piece(1 << 20);
        uint32_t noise = 1;
        for (uint32_t done = 0; done < frames;) {
            const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(piece.size() / 2), frames - done);
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t k = done + i;
                const int32_t loud = 2000 + static_cast<int32_t>((k / 4410u) % 200u) * 120;   // wanders every 0.4 s
                const int32_t tone = static_cast<int32_t>(k % 50u) * loud / 25 - loud;          // 220 Hz triangle
                noise = noise * 1664525u + 1013904223u;
                const int32_t hiss = static_cast<int32_t>(noise >> 22) - 512;
                piece[2 * i] = static_cast<int16_t>(tone + hiss);
                piece[2 * i + 1] = static_cast<int16_t>(tone / 2 - hiss);
            }
            f.write(reinterpret_cast<const char*>(piece.data()), std::streamsize(n) * 4);
            done += n;
        }
        if (!f) std::abort();
        return p;
    }();
    return path;
}

// The views of the tour: from the whole file, zooms in and out by two and
// scrolls by a quarter or a whole view, at every zoom from the whole file down
// to a few thousand samples, from a fixed seed.
struct TourView {
    int32_t Start, Length;
};
std::vector<TourView> Tour(int32_t N, int count) {
    std::vector<TourView> views;
    int64_t start = 1, length = N;
    uint32_t seed = 12345;
    for (int i = 0; i < count; ++i) {
        views.push_back({static_cast<int32_t>(start), static_cast<int32_t>(length)});
        seed = seed * 1103515245u + 12345u;
        const int move = static_cast<int>((seed >> 16) % 6);
        const int64_t centre = start + length / 2;
        if (move == 0 && length > 4000) length /= 2;                       // zoom in
        else if (move == 1) length = std::min<int64_t>(length * 2, N);     // zoom out
        else if (move == 2) start += length / 4;                           // scroll right a little
        else if (move == 3) start -= length / 4;                           // and left
        else if (move == 4) start += length;                               // a page on
        else if (length > 4000) length /= 8;                               // a closer look
        if (move == 0 || move == 1 || move == 5) start = centre - length / 2;
        start = std::clamp<int64_t>(start, 1, N - length + 1);
    }
    return views;
}

// Arg 0: warm (the tour run once before it is timed); 1: cold.
void BM_RepaintTourTenHours(benchmark::State& state) {
    const bool cold = state.range(0) == 1;
    const std::string path = TenHourWave();
    const int32_t no = OpenAndShow(path);
    const std::vector<TourView> tour = Tour(FileRecords[no].FileMemo->WavWaveINos, 200);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    auto show = [&](const TourView& v) {
        ViewInfo& view = FileRecords[no].View;
        view.ViewIsAll = false;
        view.ViewStart = v.Start;
        view.ViewLength = v.Length;
        RefreshWaveView();
    };
    if (!cold)
        for (const TourView& v : tour) show(v);
    std::vector<double> ms;
    double calls = 0, bytes = 0;
    for (auto _ : state) {
        ms.clear();
        const auto [calls0, bytes0] = zvbench::ReadCounts();
        for (const TourView& v : tour) {
            if (cold) {
                state.PauseTiming();
                ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
                state.ResumeTiming();
            }
            const auto t0 = std::chrono::steady_clock::now();
            show(v);
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        const auto [calls1, bytes1] = zvbench::ReadCounts();
        calls = (calls1 - calls0) / double(tour.size());
        bytes = (bytes1 - bytes0) / double(tour.size());
    }
    ::close(fd);
    std::sort(ms.begin(), ms.end());
    auto percentile = [&](double q) { return ms[static_cast<size_t>(std::ceil(q * double(ms.size()))) - 1]; };
    state.counters["p50_ms"] = percentile(0.50);
    state.counters["p90_ms"] = percentile(0.90);
    state.counters["p99_ms"] = percentile(0.99);
    state.counters["reads_per_view"] = calls;
    state.counters["disk_KB_per_view"] = bytes / 1024.0;
}
BENCHMARK(BM_RepaintTourTenHours)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same ten hours in the real program on the X display, scrolled and
// zoomed from the keyboard through the display server (bench_EditorKeys, beside
// this program): each key from the moment it is due until the window answers,
// with the band strip's passes running between the keys as for a user. Arg 0:
// warm; 1: the file's pages dropped before every key. Skipped without DISPLAY
// (run under xvfb-run -a -s '-screen 0 1600x1000x24'); the program's table
// for every key goes to standard error.
void BM_KeysThroughX(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return state.SkipWithError("no X display");
    const bool cold = state.range(0) == 1;
    const std::string program = ExecutableFolder() + "/bench_EditorKeys";
    const std::string home = Folder() + "/keys-home", report = Folder() + "/keys-report.txt";
    std::filesystem::create_directories(home);
    zvbench::WriteText(home + "/Zentavo.ini", "[General]\r\nShowNewUserGuide=0\r\n");
    const std::string path = TenHourWave();
    std::string table;
    for (auto _ : state) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("ZENTAVO_HOME", home.c_str(), 1);
        setenv("ZENTAVO_AUDIO", "sim", 1);
        setenv("ZV_KEYS_COLD", cold ? "1" : "0", 1);
        setenv("ZV_KEYS_REPORT", report.c_str(), 1);
        const ProcessResult r = RunProcess({program, path});
        for (const char* v : {"ZENTAVO_HOME", "ZENTAVO_AUDIO", "ZV_KEYS_COLD", "ZV_KEYS_REPORT"}) unsetenv(v);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::ifstream f(report);
        table.assign(std::istreambuf_iterator<char>(f), {});
        if (r.ExitStatus != 0 || table.rfind("key ", 0) != 0) {
            std::fprintf(stderr, "%s\n%s", r.Output.c_str(), table.c_str());
            return state.SkipWithError("the program did not finish its keys");
        }
    }
    std::fprintf(stderr, "\n%s", table.c_str());
    // The line of all keys: name, count, p50, p90, p99, max, cpu ms, reads, disk KB.
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("all ", 0) != 0) continue;
        std::istringstream all(line.substr(4));
        double n = 0, p50 = 0, p90 = 0, p99 = 0, max = 0, cpu = 0, reads = 0, kb = 0;
        all >> n >> p50 >> p90 >> p99 >> max >> cpu >> reads >> kb;
        state.counters["keys"] = n;
        state.counters["p50_ms"] = p50;
        state.counters["p90_ms"] = p90;
        state.counters["p99_ms"] = p99;
        state.counters["cpu_ms_per_key"] = cpu;
        state.counters["disk_KB_per_key"] = kb;
    }
    std::filesystem::remove(report);
}
BENCHMARK(BM_KeysThroughX)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_SoxReadsTheFileOnce(benchmark::State& state) {
    const std::string path = Wave(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ProcessResult r = RunProcess({"sox", "-V1", path, "-n"});
        if (r.ExitStatus != 0) state.SkipWithError("sox failed");
    }
}
BENCHMARK(BM_SoxReadsTheFileOnce)->Arg(60)->Arg(3600)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FileRecordsReset();
    delete WaveEditorForm;
    BlockStoreReset();
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
    return 0;
}
