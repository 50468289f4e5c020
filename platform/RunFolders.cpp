/*
 * Creates and checks one user's private folders and manages run folders under a root, each guarded
 * by an exclusive flock held through an open directory descriptor. MakeLockedRunFolder and
 * SweepStaleRunFolders both wait for the root's lock first, so a sweep never sees a run folder
 * between its creation and its locking. A run folder whose own lock can be taken without waiting
 * is treated as left by a finished run, and the sweep keeps that lock until the folder is removed.
 * FolderLock owns its descriptor, and closing the descriptor drops the lock.
 */
#include "platform/RunFolders.h"
#include "platform/Paths.h"
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zv {

namespace {

// The folder must be a directory owned by the effective user, with no group or other permission
// bits set.
bool OursAndPrivate(const struct stat& st) {
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// Accepts the prefix followed by at least one character, all of them digits: with prefix "run",
// "run12" passes, while "run" and "run1a" fail.
bool RunFolderName(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    for (size_t i = prefix.size(); i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

} // namespace

int MakePrivateFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) == 0) return 0;
    if (errno != EEXIST) return errno;
    // O_NOFOLLOW: a link planted under the name is not followed.
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Something else under the name (a link, a file) is not ours to use.
    if (fd < 0) return errno == ELOOP || errno == ENOTDIR ? EPERM : errno;
    struct stat st;
    // fstat examines the directory actually opened, so the ownership check and the fchmod below
    // apply to that same object.
    int rc = ::fstat(fd, &st) != 0 ? errno : (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) ? EPERM : 0;
    // A folder of ours that others could enter (made by an older version) is closed.
    if (rc == 0 && (st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) rc = errno;
    ::close(fd);
    return rc;
}

bool IsPrivateFolder(const std::string& path) {
    struct stat st;
    // lstat does not follow a link, so a link that points to a private folder fails this check.
    return ::lstat(path.c_str(), &st) == 0 && OursAndPrivate(st);
}

FolderLock& FolderLock::operator=(FolderLock&& o) noexcept {
    if (this != &o) {
        // Releasing first closes this object's own descriptor, so its lock is not kept open.
        Release();
        Fd = o.Fd;
        o.Fd = -1;
    }
    return *this;
}

bool FolderLock::Acquire(const std::string& folder, bool wait) {
    Release();
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    int rc;
    // A signal interrupting flock causes a retry. Without wait, LOCK_NB makes the call fail at
    // once when another descriptor holds the lock.
    do rc = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return false;
    }
    Fd = fd;
    return true;
}

void FolderLock::Release() {
    if (Fd >= 0) ::close(Fd);   // closing drops the lock
    Fd = -1;
}

std::string MakeLockedRunFolder(const std::string& root, const std::string& prefix, int first, FolderLock& lock) {
    FolderLock rootLock;
    if (!rootLock.Acquire(root, true)) return {};
    // n is raised before each use, so the first name tried is first + 1. Past INT_MAX it wraps to
    // 1; being 64-bit, n itself cannot overflow.
    int64_t n = first;
    for (int tries = 0; tries < 1000000; ++tries) {
        if (++n > INT_MAX) n = 1;
        std::string name = JoinPath(root, prefix + std::to_string(n));
        if (PathExists(name)) continue;
        if (::mkdir(name.c_str(), 0700) != 0) {
            // A folder made by someone else since the PathExists check is skipped, just like an
            // existing one.
            if (errno == EEXIST) continue;
            return {};
        }
        if (lock.Acquire(name, false)) return name;
        // The lock's errno is saved across rmdir so that the caller sees why locking failed.
        int err = errno;
        ::rmdir(name.c_str());
        errno = err;
        return {};
    }
    return {};
}

std::vector<std::string> SweepStaleRunFolders(const std::string& root, const std::string& prefix,
                                              const std::function<bool(const std::string&)>& beforeRemoval) {
    // The taken locks move into this list, so they outlive the root lock that ends with the block
    // below; removal then runs without the root lock held.
    std::vector<std::pair<std::string, FolderLock>> stale;
    {
        FolderLock rootLock;
        if (!rootLock.Acquire(root, true)) return {};
        DIR* d = ::opendir(root.c_str());
        if (!d) return {};
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (!RunFolderName(name, prefix)) continue;
            std::string path = JoinPath(root, name);
            struct stat st;
            if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
            FolderLock l;
            // Held: its run is alive. Taken: its run is gone, and we keep it
            // until the folder is removed.
            if (l.Acquire(path, false)) stale.emplace_back(path, std::move(l));
        }
        ::closedir(d);
    }
    std::vector<std::string> removed;
    for (auto& [path, lock] : stale) {
        // A folder kept by beforeRemoval stays locked until the stale list is destroyed on return.
        if (beforeRemoval && !beforeRemoval(path)) continue;
        std::error_code ec;
        std::filesystem::remove_all(path, ec);   // links inside are removed, not followed
        // Only folders removed without an error are reported.
        if (!ec) removed.push_back(path);
    }
    return removed;
}

} // namespace zv
