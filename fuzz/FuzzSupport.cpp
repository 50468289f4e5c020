#include "fuzz/FuzzSupport.h"
#include "app/AppGlobals.h"
#include "app/FileHelpers.h"
#include "platform/Env.h"
#include "platform/Paths.h"
#include "storage/FileRecords.h"
#include "storage/WoroFileBlockMod.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace zvfuzz {

namespace {

// Waits of the code under test (the decoder's polling) only let the other
// threads run: a decoder's thread is waited for, no more.
class QuickClock : public zv::IClock {
public:
    double SecondsSinceMidnight() override { return 0; }
    int64_t MonotonicMs() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void SleepMs(int) override { std::this_thread::yield(); }
};

std::string g_root, g_run;
int g_startFolder = -1;   // the current folder before an input
QuickClock g_clock;
FuzzUserInterface g_ui;

void RemoveRoot() {
    if (g_root.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(g_root, ec);
}

// Each input is written, decoded into an intermediate and deleted again: in
// memory (/dev/shm) where there is such a folder, else in the temporary folder.
std::string ScratchRoot() {
    if (::access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
    const char* t = std::getenv("TMPDIR");
    return t && *t ? t : "/tmp";
}

void Prepare() {
    std::string tmpl = ScratchRoot() + "/zvfuzz-XXXXXX";
    if (!::mkdtemp(tmpl.data())) std::abort();
    g_root = zv::CanonicalPath(tmpl);
    g_run = g_root + "/run";
    std::atexit(RemoveRoot);
    zv::MakeDirectory(g_run);
    g_startFolder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    zv::ErrTrap = true;
    zv::SetClock(&g_clock);
    zv::SetUserInterface(&g_ui);
}

// The globals as the harness set them: an input (the playback server's calls)
// may have moved them.
void PutBackFolders() {
    zv::AppPath = g_root;
    zv::SysTempDir = g_root;
    zv::TempRoot = g_root;
    zv::SessionTempDir = g_run;
    zv::MemoryBudget = 10000000;
    zv::UseMainStorePolicy();
}

} // namespace

FuzzUserInterface& Ui() { return g_ui; }

const std::string& Root() { return g_root; }

void BeginInput() {
    if (g_root.empty()) Prepare();
    PutBackFolders();
    if (::chdir(g_root.c_str()) != 0) std::abort();
    g_ui.Script.Clear();
    zv::BlockStoreReset();
    zv::FileRecordsReset();
}

std::string InputFile(const uint8_t* data, size_t size, const std::string& name) {
    std::string path = zv::JoinPath(g_run, name);
    // Plainly written: flushing each input to the disk would halve the runs.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

void ReadBack(const zv::FileMemoClass& doc) {
    std::vector<int16_t> l, r;
    int32_t n = std::min<int32_t>(doc.WavWaveINos, 1 << 16);
    if (n > 0) doc.QuickBuffGet(1, n, 0, l, r);
}

void EndInput() {
    // ZVFUZZ_VERBOSE=1 shows what each input made the program say.
    static const bool verbose = std::getenv("ZVFUZZ_VERBOSE") != nullptr;
    if (verbose)
        for (const auto& m : g_ui.Script.Shown) std::fprintf(stderr, "[%s] %s\n", m.Title.c_str(), m.Text.c_str());
    if (zv::SessionTempDir != g_run) {
        std::fprintf(stderr, "the input moved the run folder to \"%s\"\n", zv::SessionTempDir.c_str());
        std::abort();
    }
    PutBackFolders();
    zv::FileRecordsReset();
    zv::BlockFilesCloseAll();
    zv::BlockStoreReset();
    for (const std::string& f : zv::ListFiles(g_run)) zv::RemoveFile(f);
    if (g_startFolder >= 0 && ::fchdir(g_startFolder) != 0) std::abort();
}

} // namespace zvfuzz
