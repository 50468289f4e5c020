#pragma once
// A chosen background beside a measured run, to see what a busy machine takes
// away from a command: each job a process of its own (this benchmark program
// started again with --zv-background=KIND), pinned to the processors chosen
// for the background, ended when the measured run is over (and with us, should
// we die first; in any case after two hours).
//
//   busy     a loop of arithmetic in registers: processors busy, memory,
//            caches and disk quiet;
//   memory   a copy over arrays far larger than the caches: the memory bus and
//            the shared cache busy;
//   disk     writes of 1 MB runs into a file of its own, 1 GB and then a new
//            one, never flushed by itself: the page cache fills with dirty
//            pages, and the kernel writes them out and reclaims them.
//
// ZV_BENCH_BACKGROUND is a comma list of kinds ("busy,memory,disk"; a kind
// given twice runs twice as many jobs), ZV_BENCH_BACKGROUND_CPUS the
// processors ("4-7", "0,1,6"; default: every one of the machine's), and
// ZV_BENCH_BACKGROUND_JOBS the jobs of each kind (default: one per background
// processor).
#include "bench/BenchSupport.h"
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/prctl.h>
#include <thread>

namespace zvbench {

struct BackgroundChoice {
    std::vector<std::string> Kinds;   // one entry per kind given
    std::vector<int> Cpus;
    int PerKind = 0;
    bool Any() const { return !Kinds.empty(); }
    // "busy,disk on cores 4-7, 4 jobs of each"
    std::string Describe() const {
        std::string s;
        for (const std::string& k : Kinds) s += (s.empty() ? "" : ",") + k;
        std::string cpus;
        for (int c : Cpus) cpus += (cpus.empty() ? "" : ",") + std::to_string(c);
        return s + " on cores " + cpus + ", " + std::to_string(PerKind) + " jobs of each";
    }
};

inline bool KnownBackground(const std::string& kind) { return kind == "busy" || kind == "memory" || kind == "disk"; }

// "4-7,9" as processor numbers; empty on a malformed list.
inline std::vector<int> ParseCpuList(const std::string& text) {
    std::vector<int> cpus;
    std::stringstream ss(text);
    std::string item;
    while (std::getline(ss, item, ',')) {
        int a = -1, b = -1;
        char extra = 0;
        if (std::sscanf(item.c_str(), "%d-%d%c", &a, &b, &extra) == 2 && a >= 0 && b >= a && b < CPU_SETSIZE) {
            for (int c = a; c <= b; ++c) cpus.push_back(c);
        } else if (std::sscanf(item.c_str(), "%d%c", &a, &extra) == 1 && a >= 0 && a < CPU_SETSIZE) {
            cpus.push_back(a);
        } else {
            return {};
        }
    }
    return cpus;
}

// The background the environment asks for; an unknown kind or a bad list of
// processors stops the program with a message.
inline BackgroundChoice BackgroundFromEnv() {
    BackgroundChoice b;
    const char* kinds = std::getenv("ZV_BENCH_BACKGROUND");
    if (!kinds || !*kinds) return b;
    std::stringstream ss(kinds);
    std::string item;
    while (std::getline(ss, item, ',')) {
        if (!KnownBackground(item)) {
            std::fprintf(stderr, "ZV_BENCH_BACKGROUND: unknown kind '%s' (busy, memory, disk)\n", item.c_str());
            std::exit(2);
        }
        b.Kinds.push_back(item);
    }
    const char* cpus = std::getenv("ZV_BENCH_BACKGROUND_CPUS");
    if (cpus && *cpus) {
        b.Cpus = ParseCpuList(cpus);
        if (b.Cpus.empty()) {
            std::fprintf(stderr, "ZV_BENCH_BACKGROUND_CPUS: '%s' is no list of processors\n", cpus);
            std::exit(2);
        }
    } else {
        for (unsigned c = 0; c < std::max(1u, std::thread::hardware_concurrency()); ++c) b.Cpus.push_back(static_cast<int>(c));
    }
    b.PerKind = static_cast<int>(EnvNumber("ZV_BENCH_BACKGROUND_JOBS", static_cast<double>(b.Cpus.size())));
    if (b.PerKind < 1) b.PerKind = 1;
    return b;
}

// ---- the jobs, each in a process of its own ---------------------------------------------

namespace background_detail {

inline volatile std::sig_atomic_t g_stop = 0;
inline void OnStop(int) { g_stop = 1; }

inline bool OverTime(std::chrono::steady_clock::time_point t0) {
    return std::chrono::steady_clock::now() - t0 > std::chrono::hours(2);
}

inline void Busy(std::chrono::steady_clock::time_point t0) {
    volatile uint64_t sink = 0;
    uint64_t x = 88172645463325252ULL;
    while (!g_stop && !OverTime(t0)) {
        for (int i = 0; i < 1 << 22; ++i) {   // xorshift: registers only
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
        }
        sink = x;
    }
    (void)sink;
}

inline void Memory(std::chrono::steady_clock::time_point t0) {
    // Three arrays of 32 MB: each pass reads two and writes one, missing every cache.
    const size_t n = (32u << 20) / sizeof(double);
    std::vector<double> a(n, 1.0), b(n, 2.0), c(n, 0.5);
    while (!g_stop && !OverTime(t0)) {
        for (size_t i = 0; i < n; ++i) a[i] = b[i] + 0.5 * c[i];
        std::swap(a, b);
    }
}

inline void Disk(const std::string& folder, std::chrono::steady_clock::time_point t0) {
    const std::string path = folder + "/background-disk-" + std::to_string(getpid());
    std::vector<char> run(1 << 20);
    for (size_t i = 0; i < run.size(); ++i) run[i] = static_cast<char>(i * 131 + 7);
    while (!g_stop && !OverTime(t0)) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return;
        for (int m = 0; m < 1024 && !g_stop; ++m) {
            run[static_cast<size_t>(m) % run.size()] ^= 1;   // no two runs alike
            if (::write(fd, run.data(), run.size()) != static_cast<ssize_t>(run.size())) break;
        }
        ::close(fd);
        ::unlink(path.c_str());
    }
    ::unlink(path.c_str());
}

} // namespace background_detail

// The body of a background process: runs until SIGTERM, its parent's death or
// two hours.
inline int RunBackgroundJob(const std::string& kind, const std::string& folder) {
    using namespace background_detail;
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    std::signal(SIGTERM, OnStop);
    if (getppid() == 1) return 0;   // the parent is gone already
    const auto t0 = std::chrono::steady_clock::now();
    if (kind == "busy") Busy(t0);
    else if (kind == "memory") Memory(t0);
    else if (kind == "disk") Disk(folder, t0);
    else return 2;
    return 0;
}

// The background's processes while the object lives.
class Background {
public:
    Background(const BackgroundChoice& choice, const std::string& folder) {
        size_t next = 0;
        for (const std::string& kind : choice.Kinds)
            for (int j = 0; j < choice.PerKind; ++j) Start(kind, folder, choice.Cpus[next++ % choice.Cpus.size()]);
        // A moment for the jobs to reach their pace (the disk writer to fill the page cache).
        std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(EnvNumber("ZV_BENCH_BACKGROUND_WARMUP_MS", 3000))));
    }
    ~Background() {
        for (pid_t p : Pids) ::kill(p, SIGTERM);
        for (pid_t p : Pids) {
            int status = 0;
            ::waitpid(p, &status, 0);
        }
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

private:
    void Start(const std::string& kind, const std::string& folder, int cpu) {
        const std::string self = "/proc/self/exe", arg = "--zv-background=" + kind, dir = "--zv-dir=" + folder;
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(cpu, &set);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::sched_setaffinity(0, sizeof set, &set);
            ::execl(self.c_str(), self.c_str(), arg.c_str(), dir.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (pid > 0) Pids.push_back(pid);
    }
    std::vector<pid_t> Pids;
};

} // namespace zvbench
