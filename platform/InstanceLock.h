#pragma once
// The previous-instance test: a lock file held for the life of the process.
#include <string>

namespace zv {

class InstanceLock {
public:
    ~InstanceLock();
    // Takes the lock file; returns true when another running process held it
    // (an earlier instance). The lock is taken (shared) either way.
    bool Acquire(const std::string& lockFile);
    void Release();
private:
    int Fd = -1;
};

} // namespace zv
