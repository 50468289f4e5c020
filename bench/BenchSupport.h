#pragma once
// Small helpers the benchmark programs share.
#include "app/AppGlobals.h"
#include "platform/ChildProcess.h"
#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <sched.h>
#include <string>
#include <utility>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zvbench {

// A memory figure of this process's status, in MB ("VmHWM:", "VmRSS:").
inline double StatusMB(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string line;
    const size_t n = std::char_traits<char>::length(key);
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + n) / 1024.0;
    return -1;
}
// Peak resident memory since the last reset, in MB (VmHWM).
inline void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }
inline double PeakMemoryMB() { return StatusMB("VmHWM:"); }
// Resident memory now, in MB (VmRSS).
inline double ResidentMB() { return StatusMB("VmRSS:"); }

// A number from the environment, or a default.
inline double EnvNumber(const char* name, double def) {
    const char* v = std::getenv(name);
    return v && *v ? std::atof(v) : def;
}

// True when ZV_BENCH_ONLY is unset or names 'name' in its comma list.
inline bool Wanted(const std::string& name) {
    const char* only = std::getenv("ZV_BENCH_ONLY");
    if (!only || !*only) return true;
    std::stringstream ss(only);
    std::string item;
    while (std::getline(ss, item, ','))
        if (item == name) return true;
    return false;
}

// The median of the rounds' figures (-1 for none).
inline double Median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// CPU seconds (user and system) of this process's threads, or of its waited-for
// children.
inline double CpuSeconds(int who = RUSAGE_SELF) {
    rusage u{};
    ::getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
inline double ChildrenCpuSeconds() { return CpuSeconds(RUSAGE_CHILDREN); }

// Where a process's time went: user and system seconds, page faults (minor:
// no disk; major: read from the disk), context switches (voluntary: it waited;
// involuntary: it was preempted) and 512-byte blocks read and written.
struct Usage {
    double User = 0, Sys = 0, MinFlt = 0, MajFlt = 0, Nvcsw = 0, Nivcsw = 0, InBlock = 0, OuBlock = 0;
    Usage operator-(const Usage& o) const {
        return {User - o.User, Sys - o.Sys, MinFlt - o.MinFlt, MajFlt - o.MajFlt, Nvcsw - o.Nvcsw, Nivcsw - o.Nivcsw,
                InBlock - o.InBlock, OuBlock - o.OuBlock};
    }
    std::string Text() const {
        char b[256];
        std::snprintf(b, sizeof b, "%.6f %.6f %.0f %.0f %.0f %.0f %.0f %.0f", User, Sys, MinFlt, MajFlt, Nvcsw, Nivcsw,
                      InBlock, OuBlock);
        return b;
    }
    static Usage FromText(const std::string& t) {
        Usage u;
        std::sscanf(t.c_str(), "%lf %lf %lf %lf %lf %lf %lf %lf", &u.User, &u.Sys, &u.MinFlt, &u.MajFlt, &u.Nvcsw,
                    &u.Nivcsw, &u.InBlock, &u.OuBlock);
        return u;
    }
};
inline Usage UsageNow(int who = RUSAGE_SELF) {
    rusage r{};
    ::getrusage(who, &r);
    auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return {s(r.ru_utime), s(r.ru_stime), static_cast<double>(r.ru_minflt), static_cast<double>(r.ru_majflt),
            static_cast<double>(r.ru_nvcsw), static_cast<double>(r.ru_nivcsw), static_cast<double>(r.ru_inblock),
            static_cast<double>(r.ru_oublock)};
}

inline void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The processors this program may run on.
inline std::vector<int> AllCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set)) cpus.push_back(c);
    return cpus;
}

// This process's read calls so far and the bytes the disk delivered to it
// (/proc/self/io).
inline std::pair<double, double> ReadCounts() {
    std::ifstream f("/proc/self/io");
    std::string key;
    double v = 0, calls = 0, bytes = 0;
    while (f >> key >> v) {
        if (key == "syscr:") calls = v;
        if (key == "read_bytes:") bytes = v;
    }
    return {calls, bytes};
}

// The machine's load average over the last minute.
inline double LoadAverage() {
    double l[1] = {-1};
    getloadavg(l, 1);
    return l[0];
}

// Another program run to its end: its wall-clock time, its processor time
// (user and system, all its threads and its own children) and its own peak
// resident memory (the child's maximum resident set). With 'cpus' it runs on
// those processors only, as under taskset.
struct MeasuredRun {
    bool Ok = false;
    double Seconds = 0;
    double CpuSeconds = 0;
    double PeakMB = 0;
};
inline MeasuredRun RunMeasured(const std::vector<std::string>& args, const std::vector<int>& cpus = {}) {
    // GNU time reports the program's own peak: a forked child's would count
    // the copy of our memory it starts with.
    const std::string report = std::filesystem::temp_directory_path().string() + "/zvbench-time-" + std::to_string(getpid());
    std::vector<std::string> cmd{"/usr/bin/time", "-f", "%M", "-o", report};
    cmd.insert(cmd.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (const std::string& a : cmd) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    MeasuredRun r;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cpus) CPU_SET(c, &set);
    const double cpu0 = ChildrenCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!cpus.empty() && sched_setaffinity(0, sizeof set, &set) != 0) ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (pid < 0) return r;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return r;
    r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.CpuSeconds = ChildrenCpuSeconds() - cpu0;
    r.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::ifstream f(report);
    double kb = -1;
    f >> kb;
    r.PeakMB = kb / 1024.0;
    std::filesystem::remove(report);
    return r;
}

// A working folder per program run, with a "run" folder inside it.
inline std::string BenchFolder(const std::string& tag) {
    const char* t = std::getenv("TMPDIR");
    std::string d = std::string(t && *t ? t : "/tmp") + "/zvbench-" + tag + "-" + std::to_string(getpid());
    std::filesystem::create_directories(d + "/run");
    return d;
}

// A working folder that is also the program's folder and run folder, with a
// budget large enough that nothing spills while measuring.
inline std::string ProgramBenchFolder(const std::string& tag) {
    static std::string f = [&] {
        std::string d = BenchFolder(tag);
        zv::SessionTempDir = d + "/run";
        zv::TempRoot = d;
        zv::AppPath = d;
        zv::MemoryBudget = 256 * 1024 * 1024;
        zv::ErrTrap = true;
        return d;
    }();
    return f;
}

// One hour of 44.1 kHz 16-bit stereo made by sox in 'folder' (made once).
inline std::string SoxHourWave(const std::string& folder) {
    static std::string p = [&] {
        std::string path = folder + "/hour.wav";
        zv::ProcessResult r = zv::RunProcess({"sox", "-V1", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth",
                                              "3600", "sine", "440", "sine", "660"});
        if (r.ExitStatus != 0) std::abort();
        return path;
    }();
    return p;
}

} // namespace zvbench
