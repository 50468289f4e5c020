// The real program (its own main.cpp) with a user who opens every WAVE file
// of the folder ZV_CLOSES_DIR (as a drop opens each), then closes them one by
// one with File Close, as the tool button does, each once the loop has come
// round. Printed: the program's CPU time for the closes ("closes-cpu-ms"),
// their wall time, the CPU time of what follows while the program sits idle
// for ZV_CLOSES_IDLE_MS (default 5000) after the last close ("idle-cpu-ms"),
// and the resident memory after the closes and after the idle time.
// bench/close_cost.sh runs it on a virtual display.
#include "app/ui/Main.h"
#include "filecmds/FileCmdsMod.h"
#include "mainwin/CommandNames.h"
#include "mainwin/CommandTable.h"
#include "mainwin/MotherFrm.h"
#include "storage/FileRecords.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

double CpuMs() {
    rusage u {};
    ::getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

long ResidentKb() {
    long size = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

int OpenCount() {
    int n = 0;
    for (int32_t i = 1; i <= zv::FileRecordsMax; ++i) n += !zv::FileRecords[i].IsFree;
    return n;
}

// Each step is an event of its own, as a user's click is: the step's timer
// comes round once what the step before queued has run.
struct ClosingUser {
    std::vector<std::string> Files;
    size_t Next = 0;
    int Before = 0, Opened = 0, Closed = 0, IdleMs = 5000;
    double Cpu0 = 0, Cpu1 = 0;
    long RssClosed = 0;
    QElapsedTimer Wall;
    qint64 WallMs = 0;
    QTimer Tick;

    void Start() {
        const char* dir = std::getenv("ZV_CLOSES_DIR");
        if (const char* idle = std::getenv("ZV_CLOSES_IDLE_MS")) IdleMs = std::atoi(idle);
        if (dir)
            for (const auto& e : std::filesystem::directory_iterator(dir))
                if (e.path().extension() == ".wav") Files.push_back(e.path().string());
        std::sort(Files.begin(), Files.end());
        Before = OpenCount();
        Tick.setInterval(0);
        QObject::connect(&Tick, &QTimer::timeout, [this] { Step(); });
        Tick.start();
    }
    void Step() {
        // Opening: one file a step, once the one before is open.
        if (Next < Files.size() || OpenCount() - Before < static_cast<int>(Next)) {
            if (OpenCount() - Before < static_cast<int>(Next)) return;
            int32_t effect = 0;
            zv::OpenDroppedFile(Files[Next++], effect);
            return;
        }
        if (Opened == 0) {
            Opened = OpenCount() - Before;
            Tick.stop();
            // Settled a moment, then the closes, one a step.
            QTimer::singleShot(1000, [this] {
                Cpu0 = CpuMs();
                Wall.start();
                QObject::disconnect(&Tick, nullptr, nullptr, nullptr);
                QObject::connect(&Tick, &QTimer::timeout, [this] { CloseOne(); });
                Tick.start();
            });
        }
    }
    void CloseOne() {
        if (OpenCount() > Before && Closed < Opened) {
            zv::Commands().Run(zv::cmd::FileClose);
            ++Closed;
            return;
        }
        Tick.stop();
        Cpu1 = CpuMs();
        WallMs = Wall.elapsed();
        RssClosed = ResidentKb();
        QTimer::singleShot(IdleMs, [this] { Report(); });
    }
    void Report() {
        std::printf("files %d closed %d closes-cpu-ms %.0f closes-wall-ms %lld idle-cpu-ms %.0f "
                    "rss-after-closes-kb %ld rss-after-idle-kb %ld\n",
                    Opened, Closed, Cpu1 - Cpu0, static_cast<long long>(WallMs), CpuMs() - Cpu1, RssClosed,
                    ResidentKb());
        std::fflush(stdout);
        if (zv::MotherForm) zv::MotherForm->close();
    }
};

// Set before the program's main() runs.
const bool UserSet = [] {
    zv::ProgramUser() = [] {
        static ClosingUser user;
        QTimer::singleShot(0, [] { user.Start(); });
    };
    return true;
}();

} // namespace
