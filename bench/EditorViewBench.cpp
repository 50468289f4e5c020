// The editor window on stereo 16-bit WAVE at 44.1 kHz, one minute (10 MB) and
// one hour (635 MB) long, with wave pictures 1600 pixels wide and 400 high
// together: from opening the file to the first painted view; a full repaint
// of the whole-file view; the band strip's passes after a repaint. Next to
// them, sox reading the same file once (sox in.wav -n). The repaint reads
// only the samples it draws, so its time does not follow the file's length.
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
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <map>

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
