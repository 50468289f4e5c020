// Auto Dump and transcript files at a size a long study reaches. Auto Dump of
// 200 bookmark pairs on an hour of 44.1 kHz stereo: each pair's forward
// passage (3 s) and reversal (2 s, reversed, with its 85 % and 70 % copies)
// read from the document and laid out, and one dump written as WAVE; next to sox cutting,
// reversing and slowing the same reversal (one pair per sox run, as a user
// would script it). Saving and loading a transcript of 2,000 entries with its
// 2,000 bookmarks, next to unrtf reading the same RTF file. Loading a
// transcript file as large as Load takes, into the window's transcript box
// (offscreen), at a quarter, half and all of that size, and at all of it
// cycling through 4,000 fonts: the time grows with the size alone. Peak
// memory is reported as a counter (MB).
#include "bench/BenchSupport.h"
#include "app/AppGlobals.h"
#include "bookmarks/core/AutoDumpMod.h"
#include "bookmarks/core/TranscriptFileMod.h"
#include "bookmarks/core/TranscriptMod.h"
#include "app/TimeText.h"
#include "formats/OpenSaveClass.h"
#include "platform/ChildProcess.h"
#include "platform/Paths.h"
#include "platform/qt/RichTextBox.h"
#include "storage/FileMemoClass.h"
#include "storage/FileRecords.h"
#include "storage/WoroFileBlockMod.h"
#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>

using namespace zv;

namespace {

constexpr int Pairs = 200;
constexpr int Entries = 2000;
constexpr int32_t Rate = 44100;

std::string Folder() { return zvbench::ProgramBenchFolder("transcripts"); }

// Pair k: the forward passage at 15 k s, its reversal 5 s later.
BookmarkInfo Forward(int k) { return {"F" + std::to_string(k), "", PointKind::Range, 15 * k * Rate + 1, (15 * k + 3) * Rate}; }
BookmarkInfo Reversal(int k) { return {"R" + std::to_string(k), "", PointKind::Range, (15 * k + 5) * Rate + 1, (15 * k + 7) * Rate}; }

void BM_AutoDump200Pairs(benchmark::State& state) {
    const std::string in = zvbench::SoxHourWave(Folder());
    FileMemoClass doc;
    if (!OpenSaveClass().FileLoadWave(doc, in)) state.SkipWithError("open failed");
    zvbench::ResetPeakMemory();
    // The window keeps its parts and its dump between uses.
    AudioPart org, rev, r85, r70, dump;
    for (auto _ : state) {
        for (int k = 0; k < Pairs; ++k) {
            if (!CollectBookmarkPart(doc, Forward(k), false, org) || !CollectBookmarkPart(doc, Reversal(k), true, rev))
                state.SkipWithError("read failed");
            StretchPartCopy(rev, Tempo85, Tempo85, r85);
            StretchPartCopy(rev, Tempo70, Tempo70, r70);
            if (!BuildDumpPart(org, rev, r85, r70, dump)) state.SkipWithError("dump failed");
            benchmark::DoNotOptimize(dump.Left.data());
        }
    }
    state.counters["pair_ms"] = benchmark::Counter(double(Pairs) * state.iterations() / 1000.0,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["peak_MB"] = zvbench::PeakMemoryMB();
}
BENCHMARK(BM_AutoDump200Pairs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// One dump (12 s of stereo) saved as WAVE, as the save button writes it.
void BM_AutoDumpSaveWave(benchmark::State& state) {
    const std::string in = zvbench::SoxHourWave(Folder());
    FileMemoClass doc;
    AudioPart org, rev;
    if (!OpenSaveClass().FileLoadWave(doc, in) || !CollectBookmarkPart(doc, Forward(1), false, org) ||
        !CollectBookmarkPart(doc, Reversal(1), true, rev))
        state.SkipWithError("read failed");
    AudioPart dump;
    if (!BuildDumpPart(org, rev, StretchPartCopy(rev, Tempo85, Tempo85), StretchPartCopy(rev, Tempo70, Tempo70), dump))
        state.SkipWithError("dump failed");
    const std::string out = Folder() + "/dump.wav";
    for (auto _ : state)
        if (!WriteWaveFile(dump, out)) state.SkipWithError("write failed");
}
BENCHMARK(BM_AutoDumpSaveWave)->Unit(benchmark::kMillisecond)->UseRealTime();

// sox: one pair's reversal cut, reversed and slowed to 70 %, per run (20 runs).
void BM_SoxReversalCopy20Pairs(benchmark::State& state) {
    const std::string in = zvbench::SoxHourWave(Folder());
    const std::string out = Folder() + "/sox-rev.wav";
    double peak = 0;
    for (auto _ : state) {
        for (int k = 0; k < 20; ++k) {
            const BookmarkInfo r = Reversal(k);
            zvbench::MeasuredRun m = zvbench::RunMeasured(
                {"/usr/bin/sox", "-V1", in, out, "trim", std::to_string(r.StartPos - 1) + "s",
                 std::to_string(r.EndPos - r.StartPos + 1) + "s", "reverse", "speed", "0.7"});
            if (!m.Ok) state.SkipWithError("sox failed");
            peak = std::max(peak, m.PeakMB);
        }
    }
    state.counters["pair_ms"] = benchmark::Counter(20.0 * state.iterations() / 1000.0,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_SoxReversalCopy20Pairs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// A file record with 2,000 bookmarks and a transcript of 2,000 entries.
int32_t TranscriptFile(RichTextDoc& transcript) {
    static int32_t file = [] {
        Folder();
        int32_t n = 0;
        CreateFileRecord(n, Rate, 16, 2, 3600 * Rate);
        FileRecord& r = FileRecords[static_cast<size_t>(n)];
        r.FileName = "talk.wav";
        r.FilePath = Folder() + "/talk.wav";
        for (int k = 1; k <= Entries; ++k) {
            const int32_t at = k * Rate + 1;
            r.Bookmarks.Items.push_back({"R" + std::to_string(k), "what is said/what it says " + std::to_string(k), PointKind::Range, at, at + Rate});
            r.Bookmarks.Count += 1;
        }
        return n;
    }();
    if (transcript.Length() == 0) {
        // Entries as Add writes them: the reversal line bold.
        std::vector<RichRun> runs;
        RichFormat bold = RichTextDoc::DefaultFormat();
        bold.Bold = true;
        auto chars = [](const std::string& s) { return Utf8ToChars(s); };
        for (int k = 1; k <= Entries; ++k) {
            runs.push_back({chars("what is said\r\n"), RichTextDoc::DefaultFormat()});
            runs.push_back({chars("what it says " + std::to_string(k) + "\r\n"), bold});
            runs.push_back({chars("Time: " + SecondsToTimeText(float(k)) + " - " + SecondsToTimeText(float(k + 1)) +
                                  "\r\n\r\n"),
                            RichTextDoc::DefaultFormat()});
        }
        transcript.SetRuns(runs);
    }
    return file;
}

void BM_TranscriptSave2000(benchmark::State& state) {
    RichTextDoc transcript;
    const int32_t file = TranscriptFile(transcript);
    AddQuickEntry(transcript, "last", "bold line", "Time: 1:00:00 - 1:00:01", 3600);
    const std::string out = Folder() + "/talk.rtf";
    zvbench::ResetPeakMemory();
    for (auto _ : state)
        if (!SaveTranscriptFile(out, transcript, file)) state.SkipWithError("save failed");
    state.counters["peak_MB"] = zvbench::PeakMemoryMB();
}
BENCHMARK(BM_TranscriptSave2000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TranscriptLoad2000(benchmark::State& state) {
    RichTextDoc transcript;
    const int32_t file = TranscriptFile(transcript);
    const std::string in = Folder() + "/talk.rtf";
    if (!SaveTranscriptFile(in, transcript, file)) state.SkipWithError("save failed");
    FileRecord& r = FileRecords[static_cast<size_t>(file)];
    const BookmarkSet kept = r.Bookmarks;
    zvbench::ResetPeakMemory();
    for (auto _ : state) {
        state.PauseTiming();
        r.Bookmarks = BookmarkSet{};
        state.ResumeTiming();
        RichTextDoc box;
        if (LoadTranscriptFile(in, box, file, &BookmarkSet::QtTranscript,
                               [&] { box.SetRtf(r.Bookmarks.QtTranscript); }) != TranscriptLoadResult::Loaded ||
            r.Bookmarks.Count != Entries)
            state.SkipWithError("load failed");
    }
    r.Bookmarks = kept;
    state.counters["peak_MB"] = zvbench::PeakMemoryMB();
}
BENCHMARK(BM_TranscriptLoad2000)->Unit(benchmark::kMillisecond)->UseRealTime();

// An RTF transcript file of about 'bytes' bytes (never more): entries as Add
// writes them, each in the next of 'fonts' fonts, then the bookmark block.
std::string SizedTranscript(int64_t bytes, int fonts) {
    const std::string path = Folder() + "/sized-" + std::to_string(bytes) + "-" + std::to_string(fonts) + ".rtf";
    if (std::filesystem::exists(path)) return path;
    std::string head = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
    for (int f = 0; f < fonts; ++f) head += "{\\f" + std::to_string(f) + "\\fnil\\fcharset0 Font" + std::to_string(f) + ";}";
    head += "}\r\n\\viewkind4\\uc1\\pard\\f0\\fs20 ";
    const std::string tail = "Do not edit anything below here. They are used for loading.\\par\r\n"
                             "***BookmarkForLoadingStart***\\par\r\n[Bookmarks]\\par\r\nTotal Nos=1\\par\r\n"
                             "Mark1-Name=R1\\par\r\nMark1-Samples=1~8000\\par\r\n***BookmarkForLoadingEnd***\\par\r\n}\r\n";
    std::string body;
    for (int k = 1;; ++k) {
        const std::string entry = "\\f" + std::to_string(k % fonts) + " what is said\\par\r\n\\b what it says " +
                                  std::to_string(k) + "\\b0\\par\r\nTime: " + SecondsToTimeText(float(k)) + " - " +
                                  SecondsToTimeText(float(k + 1)) + "\\par\r\n\\par\r\n";
        if (int64_t(head.size() + body.size() + entry.size() + tail.size()) > bytes) break;
        body += entry;
    }
    WriteFileAtomic(path, head + body + tail);
    return path;
}

// Load as the window does it: the file read, the bookmarks imported, the
// transcript taken apart; with 'shown', the box refilled from the record and
// shown (offscreen) as well.
void LoadSized(benchmark::State& state, bool shown) {
    RichTextDoc unused;
    const int32_t file = TranscriptFile(unused);
    const int64_t bytes = TranscriptMaxBytes * state.range(0) / 4;
    const std::string in = SizedTranscript(bytes, static_cast<int>(state.range(1)));
    FileRecord& r = FileRecords[static_cast<size_t>(file)];
    const BookmarkSet kept = r.Bookmarks;
    RichTextBox box;
    zvbench::ResetPeakMemory();
    for (auto _ : state) {
        state.PauseTiming();
        r.Bookmarks = BookmarkSet{};
        state.ResumeTiming();
        const auto refill = [&] {
            if (shown) box.SetRtf(r.Bookmarks.QtTranscript);
            else box.Doc().SetRtf(r.Bookmarks.QtTranscript);
        };
        if (LoadTranscriptFile(in, box.Doc(), file, &BookmarkSet::QtTranscript, refill) != TranscriptLoadResult::Loaded ||
            r.Bookmarks.Count != 1)
            state.SkipWithError("load failed");
        if (shown) box.ShowDoc();
    }
    r.Bookmarks = kept;
    const double mb = double(std::filesystem::file_size(in)) / (1 << 20);
    state.counters["file_MB"] = mb;
    state.counters["MB_per_s"] = benchmark::Counter(mb * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = zvbench::PeakMemoryMB();
}
void BM_TranscriptLoad(benchmark::State& state) { LoadSized(state, false); }
void BM_TranscriptLoadIntoTheWindow(benchmark::State& state) { LoadSized(state, true); }
// Arguments: quarters of the limit, fonts.
BENCHMARK(BM_TranscriptLoad)->Args({1, 1})->Args({2, 1})->Args({4, 1})->Args({4, 4000})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TranscriptLoadIntoTheWindow)
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({4, 1})
    ->Args({4, 4000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// unrtf reading the same file to text.
void BM_UnrtfReadsTranscript(benchmark::State& state) {
    RichTextDoc transcript;
    const int32_t file = TranscriptFile(transcript);
    const std::string in = Folder() + "/talk.rtf";
    if (!SaveTranscriptFile(in, transcript, file)) state.SkipWithError("save failed");
    if (RunProcess({"unrtf", "--version"}).ExitStatus < 0) state.SkipWithError("unrtf is not installed");
    double peak = 0;
    for (auto _ : state) {
        zvbench::MeasuredRun m = zvbench::RunMeasured({"/usr/bin/unrtf", "--text", "--quiet", in});
        if (!m.Ok) state.SkipWithError("unrtf failed");
        peak = std::max(peak, m.PeakMB);
    }
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_UnrtfReadsTranscript)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FileRecordsReset();
    BlockFilesCloseAll();
    std::filesystem::remove_all(zvbench::BenchFolder("transcripts"));
    return 0;
}
