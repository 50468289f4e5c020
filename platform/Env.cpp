/*
 * Supplies the machine's defaults behind each Env interface: wall clock, the 24-bit generator,
 * statvfs free space, /proc/meminfo status, an in-process clipboard and a write hook that lets
 * every write go on. Each accessor returns the replacement installed through its setter, or the
 * default while the pointer is null. It also reads environment variables and manages the soft
 * limit of open descriptors.
 */
#include "platform/Env.h"
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <thread>

namespace zv {

namespace {
class SystemClock : public IClock {
public:
    // The milliseconds come from the epoch count modulo 1000; for example 13:05:07.250 local gives
    // 46800 + 300 + 7 + 0.25 = 47107.25.
    double SecondsSinceMidnight() override {
        auto now = std::chrono::system_clock::now();
        std::time_t t = std::chrono::system_clock::to_time_t(now);
        std::tm lt{};
        localtime_r(&t, &lt);
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
        return lt.tm_hour * 3600.0 + lt.tm_min * 60.0 + lt.tm_sec + ms / 1000.0;
    }
    int64_t MonotonicMs() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void SleepMs(int ms) override {
        // Zero or negative waits return at once.
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
};

class SystemFreeSpace : public IFreeSpace {
public:
    int64_t FreeBytes(const std::string& folder) override {
        struct statvfs v;
        if (statvfs(folder.c_str(), &v) != 0) return -1;
        // Available blocks (those open to unprivileged users) times the fragment size give bytes.
        return static_cast<int64_t>(v.f_bavail) * static_cast<int64_t>(v.f_frsize);
    }
};

class SystemMemory : public IMemoryInfo {
public:
    MemoryStatus Query() override {
        MemoryStatus s;
        std::ifstream f("/proc/meminfo");
        std::string key;
        uint64_t val = 0, total = 0, avail = 0;
        std::string unit;
        bool haveAvail = false;
        // Each line is "Key: value kB"; getline swallows the unit, and the values are kibibytes,
        // hence times 1024.
        while (f >> key >> val) {
            std::getline(f, unit);
            if (key == "MemTotal:") total = val * 1024;
            else if (key == "MemAvailable:") { avail = val * 1024; haveAvail = true; }
        }
        // An unreadable file or no MemTotal leaves Ok false.
        if (total == 0) return s;
        s.TotalPhys = total;
        // For example 8 GiB total and 2 GiB available give 75; without MemAvailable the load reads
        // 0.
        s.LoadPercent = haveAvail ? static_cast<int32_t>(((total - avail) * 100) / total) : 0;
        s.Ok = true;
        return s;
    }
};

// Until a window system is connected, text stays inside the process.
class ProcessClipboard : public IClipboard {
public:
    std::string GetText() override { return Text; }
    void SetText(const std::string& t) override { Text = t; }
    std::string Text;
};

// The machine's own disk fails what it fails by itself.
class NoWriteFaults : public IWriteFaults {
public:
    int BeforeWrite(const std::string&) override { return 0; }
};

SystemClock g_clock;
VbRandom g_random;
SystemFreeSpace g_free;
SystemMemory g_mem;
ProcessClipboard g_clip;
NoWriteFaults g_faults;
IClock* p_clock = nullptr;
IRandom* p_random = nullptr;
IFreeSpace* p_free = nullptr;
IMemoryInfo* p_mem = nullptr;
IClipboard* p_clip = nullptr;
// Atomic with acquire and release because a writer's helper thread may read it while a test
// installs or removes its hook.
std::atomic<IWriteFaults*> p_faults{nullptr};
} // namespace

IClock& Clock() { return p_clock ? *p_clock : g_clock; }
IRandom& Random() { return p_random ? *p_random : g_random; }
IFreeSpace& FreeSpace() { return p_free ? *p_free : g_free; }
IMemoryInfo& MemoryInfo() { return p_mem ? *p_mem : g_mem; }
IClipboard& Clipboard() { return p_clip ? *p_clip : g_clip; }
void SetClock(IClock* c) { p_clock = c; }
void SetRandom(IRandom* r) { p_random = r; }
void SetFreeSpace(IFreeSpace* f) { p_free = f; }
void SetMemoryInfo(IMemoryInfo* m) { p_mem = m; }
void SetClipboard(IClipboard* c) { p_clip = c; }
IWriteFaults& WriteFaults() {
    IWriteFaults* f = p_faults.load(std::memory_order_acquire);
    return f ? *f : g_faults;
}
void SetWriteFaults(IWriteFaults* w) { p_faults.store(w, std::memory_order_release); }

float VbRandom::Rnd() {
    // The mask keeps 24 bits, and dividing by 16777216 (2^24) keeps the result in [0, 1).
    State = (State * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFFu;
    return static_cast<float>(State) / 16777216.0f;
}

void VbRandom::Randomize(double seed) {
    uint64_t bits;
    std::memcpy(&bits, &seed, sizeof bits);
    uint32_t hi = static_cast<uint32_t>(bits >> 32);
    // The two 16-bit halves of the seed's high 32 bits are XORed into bits 8 to 23; State's lowest
    // byte is kept.
    uint32_t mixed = ((hi & 0xFFFFu) ^ (hi >> 16)) << 8;
    State = ((State & 0xFF0000FFu) | mixed) & 0xFFFFFFu;
}

std::string EnvOr(const char* name, const std::string& def) {
    const char* v = std::getenv(name);
    // An unset or empty variable gives the default.
    return (v && *v) ? std::string(v) : def;
}

namespace {
std::atomic<uint64_t> g_limitAtStart{0};
} // namespace

void RaiseDescriptorLimit() {
    struct rlimit r {};
    // Nothing is done when the limit cannot be read or is already at the hard one, so
    // g_limitAtStart stays 0 meaning not raised.
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur >= r.rlim_max) return;
    const rlim_t was = r.rlim_cur;
    r.rlim_cur = r.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &r) == 0) g_limitAtStart = was;
}

uint64_t DescriptorLimitAtStart() { return g_limitAtStart.load(); }

bool DescriptorsFree(int count) {
    struct rlimit r {};
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0) return false;
    if (r.rlim_cur == RLIM_INFINITY) return true;
    // Clamped so a huge soft limit still fits the int loop counters.
    const int limit = static_cast<int>(std::min<rlim_t>(r.rlim_cur, INT_MAX));
    // A number no descriptor has polls as invalid; a few hundred at a time
    // (poll takes no more than the limit at once).
    std::array<pollfd, 256> slots {};
    int free = 0;
    // Stops as soon as enough free numbers are seen; for example with limit 1024 and count 10, a
    // first chunk of 0 to 255 holding ten closed numbers ends the scan.
    for (int from = 0; from < limit && free < count; from += static_cast<int>(slots.size())) {
        const int n = std::min(static_cast<int>(slots.size()), limit - from);
        // No events are asked for, so only POLLNVAL for a closed number comes back.
        for (int i = 0; i < n; ++i) slots[static_cast<size_t>(i)] = {from + i, 0, 0};
        if (::poll(slots.data(), static_cast<nfds_t>(n), 0) < 0) return false;
        free += static_cast<int>(std::count_if(slots.begin(), slots.begin() + n,
                                               [](const pollfd& p) { return (p.revents & POLLNVAL) != 0; }));
    }
    return free >= count;
}

} // namespace zv
