#include "platform/InstanceLock.h"
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zv {

InstanceLock::~InstanceLock() { Release(); }

bool InstanceLock::Acquire(const std::string& lockFile) {
    Release();
    Fd = ::open(lockFile.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (Fd < 0) return false;
    // Every running instance holds the lock shared; an exclusive try that
    // fails means someone else is running.
    bool alone = ::flock(Fd, LOCK_EX | LOCK_NB) == 0;
    ::flock(Fd, LOCK_SH);
    return !alone;
}

void InstanceLock::Release() {
    if (Fd >= 0) {
        ::flock(Fd, LOCK_UN);
        ::close(Fd);
    }
    Fd = -1;
}

} // namespace zv
