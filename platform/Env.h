#pragma once
// What the program asks of the machine, behind interfaces a test can replace:
// the clock, randomness, free disk space, memory status, the clipboard, and
// whether a write of the program's own files meets a full or failing disk.
#include <cstdint>
#include <string>

namespace zv {

class IClock {
public:
    virtual ~IClock() = default;
    virtual double SecondsSinceMidnight() = 0;   // VB Timer
    virtual int64_t MonotonicMs() = 0;
    virtual void SleepMs(int ms) = 0;
};

// The old runtime's Rnd: a 24-bit linear congruential generator, reproducible
// from a seed.
class IRandom {
public:
    virtual ~IRandom() = default;
    virtual float Rnd() = 0;          // [0, 1)
    virtual void Randomize(double seed) = 0;
};

class IFreeSpace {
public:
    virtual ~IFreeSpace() = default;
    virtual int64_t FreeBytes(const std::string& folder) = 0;  // -1 on failure
};

struct MemoryStatus {
    uint64_t TotalPhys = 0;
    int32_t LoadPercent = 0;
    bool Ok = false;
};
class IMemoryInfo {
public:
    virtual ~IMemoryInfo() = default;
    virtual MemoryStatus Query() = 0;
};

class IClipboard {
public:
    virtual ~IClipboard() = default;
    virtual std::string GetText() = 0;
    virtual void SetText(const std::string& text) = 0;
};

// Asked before each write of a block file, a routine's result file or a saved
// file: 0 lets it go on, an errno fails it as the system would (ENOSPC, EIO).
// A writer's helper thread may ask too.
class IWriteFaults {
public:
    virtual ~IWriteFaults() = default;
    virtual int BeforeWrite(const std::string& path) = 0;
};

IClock& Clock();
IRandom& Random();
IFreeSpace& FreeSpace();
IMemoryInfo& MemoryInfo();
IClipboard& Clipboard();
IWriteFaults& WriteFaults();

// nullptr restores the machine's own.
void SetClock(IClock* c);
void SetRandom(IRandom* r);
void SetFreeSpace(IFreeSpace* f);
void SetMemoryInfo(IMemoryInfo* m);
void SetClipboard(IClipboard* c);
void SetWriteFaults(IWriteFaults* w);

// The default generator, also usable on its own.
class VbRandom : public IRandom {
public:
    float Rnd() override;
    void Randomize(double seed) override;
    uint32_t State = 0x50000;  // the old runtime's seed at start
};

// Environment variable or a default.
std::string EnvOr(const char* name, const std::string& def);

// The soft limit of open descriptors raised to the hard one (a session holds
// one for each user's file it reads in place). Programs we start get the
// limit back as it was.
void RaiseDescriptorLimit();
// The soft limit as the process found it (0 when it was not raised).
uint64_t DescriptorLimitAtStart();
// True when at least 'count' more descriptors could be opened now (free
// numbers under the soft limit); asked without opening any.
bool DescriptorsFree(int count);

} // namespace zv
