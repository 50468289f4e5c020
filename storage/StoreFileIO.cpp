#include "storage/StoreFileIO.h"
#include "platform/Env.h"
#include "platform/FileReplacer.h"
#include "platform/VbError.h"
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace zv {

namespace {
int OpenForWrite(const std::string& path, bool truncate) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) RaiseFileError(errno, path);
    // Readers that deny writing hold a shared lock: honour it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        ::close(fd);
        RaiseFileError(err, path);
    }
    if (truncate && ::ftruncate(fd, 0) != 0) {
        int err = errno;
        ::close(fd);
        RaiseFileError(err, path);
    }
    return fd;
}
} // namespace

int StoreOpenForRead(const std::string& path, bool denyWrite) {
    if (path.empty()) RaiseVbError(vbErrBadFileName);
    // Non-blocking, so a name from outside that is a pipe cannot hang us; only
    // regular files hold blocks.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) RaiseFileError(errno, path);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        RaiseVbError(vbErrBadFileName, VbErrorText(vbErrBadFileName) + ": " + path);
    }
    if (denyWrite && ::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        int err = errno;
        ::close(fd);
        RaiseFileError(err, path);
    }
    return fd;
}

void StoreReadAt(int fd, int64_t pos, void* buf, size_t n) {
    if (pos < 1) RaiseVbError(vbErrBadFileMode, "Bad file position");
    auto* p = static_cast<char*>(buf);
    off_t off = static_cast<off_t>(pos - 1);
    while (n > 0) {
        ssize_t r = ::pread(fd, p, n, off);
        if (r < 0) {
            if (errno == EINTR) continue;
            RaiseVbError(vbErrDeviceIO);
        }
        if (r == 0) RaiseVbError(vbErrInputPastEnd);
        p += r;
        off += r;
        n -= static_cast<size_t>(r);
    }
}

void StoreCheckRegion(int fd, int64_t pos, int64_t n, int64_t& knownSize) {
    if (pos < 1 || n < 0) RaiseVbError(vbErrInputPastEnd);
    if (knownSize >= 0 && pos - 1 + n <= knownSize) return;
    struct stat st {};
    if (::fstat(fd, &st) != 0) RaiseVbError(vbErrDeviceIO);
    knownSize = static_cast<int64_t>(st.st_size);
    if (pos - 1 + n > knownSize) RaiseVbError(vbErrInputPastEnd);
}

namespace {
// Read-ahead off while the pieces are read, and back on however the read ends.
struct NoReadAhead {
    int Fd;
    explicit NoReadAhead(int fd) : Fd(fd) { ::posix_fadvise(Fd, 0, 0, POSIX_FADV_RANDOM); }
    ~NoReadAhead() { ::posix_fadvise(Fd, 0, 0, POSIX_FADV_NORMAL); }
};
} // namespace

void StoreReadRegions(int fd, const std::vector<StoreRegion>& regions) {
    NoReadAhead random(fd);
    // First what is in memory, without waiting: a piece that is not has its
    // pages asked for and is read in the second round.
    std::vector<size_t> waiting;
    bool nowait = true;
    for (size_t i = 0; i < regions.size(); ++i) {
        const StoreRegion& r = regions[i];
        if (r.Pos < 1) RaiseVbError(vbErrBadFileMode, "Bad file position");
        if (nowait) {
            iovec v{r.Buf, r.Bytes};
            const ssize_t got = ::preadv2(fd, &v, 1, static_cast<off_t>(r.Pos - 1), RWF_NOWAIT);
            if (got == static_cast<ssize_t>(r.Bytes)) continue;
            // A file system that cannot say so reads everything in the second round.
            if (got < 0 && errno != EAGAIN && errno != EINTR) nowait = false;
        }
        ::posix_fadvise(fd, static_cast<off_t>(r.Pos - 1), static_cast<off_t>(r.Bytes), POSIX_FADV_WILLNEED);
        waiting.push_back(i);
    }
    for (size_t i : waiting) StoreReadAt(fd, regions[i].Pos, regions[i].Buf, regions[i].Bytes);
}

size_t StoreReadAtMost(const std::string& path, int64_t pos, void* buf, size_t n) {
    int fd = StoreOpenForRead(path, false);
    auto* p = static_cast<char*>(buf);
    size_t done = 0;
    off_t off = static_cast<off_t>(pos - 1);
    while (done < n) {
        ssize_t r = ::pread(fd, p + done, n - done, off + static_cast<off_t>(done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        done += static_cast<size_t>(r);
    }
    ::close(fd);
    return done;
}

void StoreWriteAt(const std::string& path, int64_t pos, const void* data, size_t n, bool truncate) {
    if (path.empty()) RaiseVbError(vbErrBadFileName);
    if (pos < 1) RaiseVbError(vbErrBadFileMode, "Bad file position");
    int fd = OpenForWrite(path, truncate);
    if (int err = WriteFaults().BeforeWrite(path)) {
        ::close(fd);
        RaiseFileError(err, path);
    }
    const char* p = static_cast<const char*>(data);
    off_t off = static_cast<off_t>(pos - 1);
    while (n > 0) {
        ssize_t w = ::pwrite(fd, p, n, off);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            int err = w < 0 ? errno : ENOSPC;
            ::close(fd);
            RaiseFileError(err, path);
        }
        p += w;
        off += w;
        n -= static_cast<size_t>(w);
    }
    if (::close(fd) != 0) RaiseFileError(errno, path);
}

void StoreSetLength(const std::string& path, int64_t bytes) {
    int fd = OpenForWrite(path, false);
    int rc = ::ftruncate(fd, static_cast<off_t>(bytes));
    int err = errno;
    ::close(fd);
    if (rc != 0) RaiseFileError(err, path);
}

} // namespace zv
