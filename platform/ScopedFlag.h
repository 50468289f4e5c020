#pragma once
// A flag that is set for a stretch of work and must be cleared after it (busy
// flags, undo switched off): set for the life of the object, and put back to
// what it was however the scope ends.
namespace zv {

class ScopedFlag {
public:
    explicit ScopedFlag(bool& flag, bool value = true) : Flag(flag), Before(flag) { Flag = value; }
    ~ScopedFlag() { Flag = Before; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& Flag;
    bool Before;
};

} // namespace zv
