#pragma once
// Small helpers the benchmark programs share.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace zvbench {

// Peak resident memory since the last reset, in MB (VmHWM).
inline void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }
inline double PeakMemoryMB() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return -1;
}

// A working folder per program run, with a "run" folder inside it.
inline std::string BenchFolder(const std::string& tag) {
    const char* t = std::getenv("TMPDIR");
    std::string d = std::string(t && *t ? t : "/tmp") + "/zvbench-" + tag + "-" + std::to_string(getpid());
    std::filesystem::create_directories(d + "/run");
    return d;
}

} // namespace zvbench
