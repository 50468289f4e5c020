#include "platform/HeldFile.h"
#include "platform/CachedPages.h"
#include "platform/Paths.h"
#include "platform/Env.h"
#include "platform/FileReplacer.h"
#include "platform/Text.h"
#include "platform/VbError.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <linux/fs.h>
#include <map>
#include <memory>
#include <poll.h>
#include <sstream>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zv {

int OpenFileToRead(const std::string& path, bool sharedLock) {
    if (path.empty()) RaiseVbError(vbErrBadFileName);
    // Non-blocking, so a name from outside that is a pipe cannot hang us.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) RaiseFileError(errno, path);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        RaiseVbError(vbErrBadFileName, VbErrorText(vbErrBadFileName) + ": " + path);
    }
    // A regular file reads the same either way; reads handed to the kernel in
    // a batch would give up on a page not in memory.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (sharedLock && ::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        int err = errno;
        ::close(fd);
        RaiseFileError(err, path);
    }
    return fd;
}

bool HeldByReaders(const std::string& path) {
    // Never waits: a pipe put in the file's place meanwhile would hold a plain
    // open until something wrote to it. Only a file has readers to ask.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    bool denied = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);   // also drops the lock when it was taken
    return denied;
}

namespace {
std::mutex g_timesLock;
std::atomic<bool> g_timesSet{false};
std::function<int64_t()> g_fileClock;
std::function<void(int64_t)> g_waitForFileClock;
std::function<void(FileStamp&)> g_timesKept;

template <class F> F TimesHook(const F& f) {
    if (!g_timesSet.load(std::memory_order_relaxed)) return {};
    std::lock_guard<std::mutex> l(g_timesLock);
    return f;
}

FileStamp StampOf(const struct stat& st) {
    FileStamp s;
    s.Dev = st.st_dev;
    s.Ino = st.st_ino;
    s.Size = st.st_size;
    s.MtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.CtimeNs = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    s.Links = st.st_nlink;
    if (auto fn = TimesHook(g_timesKept)) fn(s);
    return s;
}

constexpr int64_t Second = 1000000000;
// A change time further ahead of the clock than any grain explains is not
// this clock's (another machine's, or the clock was set back since): it can
// tell nothing, and the look is taken as it is, as before.
constexpr int64_t MostAhead = 2 * Second + Second / 10;

// The grain a time is kept to, as far as its digits tell: a file system that
// keeps nanoseconds gives a coarse clock's tick, one that keeps whole seconds
// gives no digit below them, and FAT keeps even seconds only.
int64_t GrainOf(int64_t ns) {
    const int64_t within = ((ns % Second) + Second) % Second;
    if (within == 0) return (ns / Second) % 2 == 0 ? 2 * Second : Second;
    int64_t grain = 1;
    while (within % (grain * 10) == 0) grain *= 10;
    return grain;
}
} // namespace

int64_t FileStamp::Clock() {
    if (auto fn = TimesHook(g_fileClock)) return fn();
    // The clock the kernel stamps file times with.
    struct timespec t {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &t);
    return int64_t(t.tv_sec) * Second + t.tv_nsec;
}

int64_t FileStamp::SureFrom() const {
    const int64_t grain = GrainOf(CtimeNs);
    return CtimeNs - ((CtimeNs % grain) + grain) % grain + grain;
}

bool FileStamp::RacyAt(int64_t clockNs) const {
    const int64_t sure = SureFrom();
    return Size >= 0 && clockNs < sure && sure - clockNs <= MostAhead;
}

bool FileStamp::ClockAt(int64_t ns) {
    const int64_t now = Clock();
    return now >= ns || ns - now > MostAhead;
}

void FileStamp::WaitForClock(int64_t ns, const std::atomic<bool>* stop) {
    if (auto fn = TimesHook(g_waitForFileClock)) {
        fn(ns);
        return;
    }
    for (;;) {
        const int64_t now = Clock();
        if (ClockAt(ns) || (stop && stop->load())) return;
        std::this_thread::sleep_for(std::chrono::nanoseconds(std::min<int64_t>(ns - now, 5000000)));
    }
}

bool FileStamp::Settled(int fd, FileStamp& look, const std::function<bool(int64_t ns)>& waitFor) {
    const int64_t at = Clock();
    look = Of(fd);
    if (!look.RacyAt(at)) return true;
    if (!waitFor) WaitForClock(look.SureFrom());
    else if (!waitFor(look.SureFrom())) return false;
    look = Of(fd);
    return true;
}

void FileTimesClockIs(std::function<int64_t()> now, std::function<void(int64_t)> waitFor) {
    std::lock_guard<std::mutex> l(g_timesLock);
    g_fileClock = std::move(now);
    g_waitForFileClock = std::move(waitFor);
    g_timesSet = g_fileClock || g_waitForFileClock || g_timesKept;
}

void FileTimesAre(std::function<void(FileStamp&)> kept) {
    std::lock_guard<std::mutex> l(g_timesLock);
    g_timesKept = std::move(kept);
    g_timesSet = g_fileClock || g_waitForFileClock || g_timesKept;
}

FileStamp::Diff FileStamp::To(const FileStamp& now) const {
    if (*this == now) return Diff::None;
    const bool same = Dev == now.Dev && Ino == now.Ino && now.Size >= 0;
    // The program's own saves link the file and rename over its name, and so
    // may another program's; neither touches a byte of it.
    // A look taken while a rename is under way may show the new count of
    // names with the old change time: no byte changed, and that look is not
    // one to compare with yet.
    if (same && Size == now.Size && MtimeNs == now.MtimeNs && Links != now.Links)
        return now.CtimeNs == CtimeNs ? Diff::None : Diff::Names;
    // A recorder adds to its file (and writes its header again as it does).
    if (same && Links == now.Links && now.Size > Size) return Diff::Grew;
    if (same && Links == now.Links && now.Size == Size) return Diff::Rewritten;
    return Diff::Bytes;
}

namespace {
// A look that asks the file system itself: FUSE keeps a file's attributes
// cached for a while (a second with most daemons), so a plain look may show
// what was before a change, even our own link to the file, and the change
// only at a later look.
bool FreshLook(int dirFd, const char* path, int flags, struct stat& st) {
    struct statx sx {};
    if (::statx(dirFd, path, flags | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, &sx) != 0) {
        if (errno != ENOSYS) return false;
        return flags & AT_EMPTY_PATH ? ::fstat(dirFd, &st) == 0 : ::stat(path, &st) == 0;
    }
    st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    st.st_ino = sx.stx_ino;
    st.st_nlink = sx.stx_nlink;
    st.st_mode = sx.stx_mode;
    st.st_size = static_cast<off_t>(sx.stx_size);
    st.st_mtim = {static_cast<time_t>(sx.stx_mtime.tv_sec), static_cast<long>(sx.stx_mtime.tv_nsec)};
    st.st_ctim = {static_cast<time_t>(sx.stx_ctime.tv_sec), static_cast<long>(sx.stx_ctime.tv_nsec)};
    return true;
}
} // namespace

FileStamp FileStamp::Of(int fd) {
    struct stat st {};
    if (fd < 0 || !FreshLook(fd, "", AT_EMPTY_PATH, st)) return {};
    return StampOf(st);
}

FileStamp FileStamp::OfPath(const std::string& path) {
    struct stat st {};
    if (path.empty() || !FreshLook(AT_FDCWD, path.c_str(), 0, st)) return {};
    return StampOf(st);
}

namespace {

std::mutex g_folderLock;
std::string g_copyFolder;
std::function<std::string()> g_newName;
std::mutex g_hooksLock;
std::function<void()> g_onNews;
std::function<long(int)> g_fsType;
std::function<bool(int64_t)> g_leaseHeld;
std::function<void()> g_beforeSwap;
std::function<void(int64_t)> g_afterPiece;
std::function<int(const std::string&)> g_unnamedFile;
std::function<void()> g_readOriginal;
std::function<void()> g_swapWaits, g_heldBack, g_watchedLooked;
bool g_copyAside = true;
std::atomic<uint64_t> g_changed{0};
std::atomic<int> g_descriptors{0};
std::atomic<int> g_readsElsewhere{0};

// Turns of the copies made aside: a few at a time, first opened first. More
// at once would only share the same disk, and keep more descriptors open.
class CopyTurns {
public:
    static CopyTurns& Get() {
        static CopyTurns* t = new CopyTurns;   // copy threads may outlive the statics
        return *t;
    }
    uint64_t Ticket() {
        std::lock_guard<std::mutex> l(Lock_);
        Waiting_.push_back(++Last_);
        return Last_;
    }
    // Waits for the ticket's turn; false (the ticket given back) once 'stop' is set.
    bool Take(uint64_t ticket, const std::atomic<bool>& stop) {
        std::unique_lock<std::mutex> l(Lock_);
        Turn_.wait(l, [&] {
            return stop.load() || (Running_ < CopiesAtOnce && !Waiting_.empty() && Waiting_.front() == ticket);
        });
        std::erase(Waiting_, ticket);
        if (stop.load()) {
            Turn_.notify_all();
            return false;
        }
        ++Running_;
        return true;
    }
    void GiveBack() {
        {
            std::lock_guard<std::mutex> l(Lock_);
            --Running_;
        }
        Turn_.notify_all();
    }
    // A stop was asked: whoever waits looks again.
    void Wake() {
        { std::lock_guard<std::mutex> l(Lock_); }
        Turn_.notify_all();
    }

private:
    std::mutex Lock_;
    std::condition_variable Turn_;
    std::vector<uint64_t> Waiting_;
    uint64_t Last_ = 0;
    int Running_ = 0;
};

// A copy is made in pieces, and after each the hold asks whether it counts
// (the lease still held, the file unchanged): what a change costs is the
// piece under way. Pieces are sized to take about PieceTime each, so a slow
// disk loses little more than a fast one, within these bounds. A copy aside
// keeps to small ones: every other read of its disk (the document's, the
// playback server's, the program's own files) waits behind the piece under
// way, a chain of them (a path looked up, a library loaded) once per read,
// and a disk that lets a burst through after a pause would grow them.
constexpr int64_t MinPiece = int64_t(64) << 10;
constexpr auto PieceTime = std::chrono::milliseconds(50);

class Pieces {
public:
    Pieces(int64_t first, int64_t most) : Size_(first), Most_(most) {}
    int64_t Next(int64_t left) const { return std::min(Size_, left); }
    void Took(std::chrono::steady_clock::duration d) {
        if (d < PieceTime / 2 && Size_ < Most_) Size_ *= 2;
        else if (d > PieceTime * 2 && Size_ > MinPiece) Size_ /= 2;
    }

private:
    int64_t Size_, Most_;
};
constexpr int64_t MostPiece = int64_t(8) << 20, MostPieceAside = int64_t(256) << 10;

template <class F> F Hook(const F& f) {
    std::lock_guard<std::mutex> l(g_hooksLock);
    return f;
}

void TellNews() {
    if (auto fn = Hook(g_onNews)) fn();
}

int LeaseSignal() { return SIGRTMIN + 6; }

// The watcher's pipe, for the signal handler.
std::atomic<int> g_pipeIn{-1};

// What a file system does with a lease.
enum class FsKind { LeaseBinds, ReadOnly, Other };
struct FsType {
    long Magic;
    const char* Name;
    FsKind Kind;
};
// Local disk and memory file systems: every writer of a file goes through its
// one inode, which the lease is on. File systems that only read. Everything
// else (FUSE, overlay, network) may let a writer past a lease it granted.
constexpr FsType KnownTypes[] = {
    {0xEF53, "ext2/3/4", FsKind::LeaseBinds},       {0x58465342, "xfs", FsKind::LeaseBinds},
    {0x9123683E, "btrfs", FsKind::LeaseBinds},      {0x01021994, "tmpfs", FsKind::LeaseBinds},
    {0x858458F6, "ramfs", FsKind::LeaseBinds},      {0xF2F52010, "f2fs", FsKind::LeaseBinds},
    {0x3153464A, "jfs", FsKind::LeaseBinds},        {0x52654973, "reiserfs", FsKind::LeaseBinds},
    {0x4D44, "vfat", FsKind::LeaseBinds},           {0x2011BAB0, "exfat", FsKind::LeaseBinds},
    {0x5346544E, "ntfs", FsKind::LeaseBinds},       {0x7366746E, "ntfs3", FsKind::LeaseBinds},
    {0x482B, "hfsplus", FsKind::LeaseBinds},
    {0x3434, "nilfs2", FsKind::LeaseBinds},         {0xCA451A4E, "bcachefs", FsKind::LeaseBinds},
    {0x2FC12FC1, "zfs", FsKind::LeaseBinds},        {0x15013346, "udf", FsKind::LeaseBinds},
    {0x73717368, "squashfs", FsKind::ReadOnly},     {0x9660, "iso9660", FsKind::ReadOnly},
    {0xE0F5E1E2, "erofs", FsKind::ReadOnly},        {0x28CD3D45, "cramfs", FsKind::ReadOnly},
    {0x7275, "romfs", FsKind::ReadOnly},            {0x65735546, "fuse", FsKind::Other},
    {0x794C7630, "overlay", FsKind::Other},         {0x6969, "nfs", FsKind::Other},
    {0xFF534D42, "cifs", FsKind::Other},            {0xFE534D42, "smb2", FsKind::Other},
    {0x01021997, "9p", FsKind::Other},              {0x00C36400, "ceph", FsKind::Other},
    {0xF15F, "ecryptfs", FsKind::Other},            {0x6B414653, "afs", FsKind::Other},
};

FsType FileSystemOf(int fd) {
    long magic = 0;
    if (auto fn = Hook(g_fsType)) {
        magic = fn(fd);
    } else {
        struct statfs s {};
        if (::fstatfs(fd, &s) != 0) return {0, "unknown", FsKind::Other};
        magic = static_cast<long>(s.f_type);
    }
    for (const FsType& t : KnownTypes)
        if (t.Magic == magic) return t;
    return {magic, "unknown", FsKind::Other};
}

// What the kernel says of our descriptor fd ("" with errno set when it
// cannot be read: no descriptor is free to read it with, say).
std::string FdInfo(int fd) {
    const int in = ::open(("/proc/self/fdinfo/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return {};
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(in, buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(in);
    if (text.empty()) errno = EIO;
    return text;
}

// The file's file system is mounted read-only itself (not only this mount of
// it, which another mount could write past): from mountinfo's super options.
bool SuperblockReadOnly(int fd) {
    std::istringstream info(FdInfo(fd));
    std::string line, mnt;
    while (std::getline(info, line))
        if (line.rfind("mnt_id:", 0) == 0) std::istringstream(line.substr(7)) >> mnt;
    if (mnt.empty()) return false;
    std::ifstream mounts("/proc/self/mountinfo");
    while (std::getline(mounts, line)) {
        if (line.compare(0, mnt.size() + 1, mnt + " ") != 0) continue;
        const size_t dash = line.find(" - ");
        if (dash == std::string::npos) return false;
        std::istringstream rest(line.substr(dash + 3));
        std::string type, source, options;
        rest >> type >> source >> options;
        return options == "ro" || options.rfind("ro,", 0) == 0;
    }
    return false;
}

// Whether the lease on fd (on this open file, not another's) is still there:
// held, or breaking with the writer still waiting; gone once the wait ran
// out. 0 for held, else why it cannot be counted on: ETIME for gone, or the
// errno that kept the kernel from being asked (EMFILE: no descriptor free).
int LeaseGone(int fd, int64_t copied) {
    if (auto fn = Hook(g_leaseHeld)) return fn(copied) ? 0 : ETIME;
    const std::string info = FdInfo(fd);
    if (info.empty()) return errno != 0 ? errno : EIO;
    return info.find(" LEASE ") != std::string::npos ? 0 : ETIME;
}

std::string NoLeaseText(int err) {
    switch (err) {
    case EAGAIN: return "Another program has it open for writing.";
    case EACCES:
    case EPERM: return "It belongs to another user.";
    case EINVAL:
    case ENOSYS:
    case EOPNOTSUPP: return "Its file system gives no leases.";
    default: return std::string("No lease could be had (") + std::strerror(err) + ").";
    }
}

// Room for one more descriptor kept open for a lease, with enough left for
// everything else the program opens (saves, copies, the server, the display).
bool DescriptorRoom() {
    struct rlimit r {};
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return true;
    const int64_t soft = static_cast<int64_t>(std::min<rlim_t>(r.rlim_cur, INT_MAX));
    return g_descriptors.load() < soft - std::max<int64_t>(64, soft / 4);
}

// How a copy goes: the file system copies (cloning where it can); between
// file systems that cannot, the kernel still moves the bytes (sendfile, about
// twice as fast as through our memory); else through a buffer of ours.
struct CopyWay {
    enum { FileSystem, Kernel, Buffer } Way = FileSystem;
    std::vector<char> Buf;
};

bool CannotCopyThisWay(int err) { return err == EXDEV || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP; }

// Bytes [off, off+n) of 'from' to the same place in 'to' (fewer where the
// file is shorter): 0 or an errno. 'way' learns, once, what the two files take.
int CopyRange(int from, int to, int64_t off, int64_t n, CopyWay& way) {
    off_t in = off, out = off;
    const int64_t end = off + n;
    while (in < end && way.Way == CopyWay::FileSystem) {
        const ssize_t c = ::copy_file_range(from, &in, to, &out, static_cast<size_t>(end - in), 0);
        if (c > 0) continue;
        if (c == 0) return 0;
        if (errno == EINTR) continue;
        if (!CannotCopyThisWay(errno)) return errno;
        way.Way = CopyWay::Kernel;
    }
    if (in < end && way.Way == CopyWay::Kernel && ::lseek(to, out, SEEK_SET) != out) way.Way = CopyWay::Buffer;
    while (in < end && way.Way == CopyWay::Kernel) {
        const off_t was = in;
        const ssize_t c = ::sendfile(to, from, &in, static_cast<size_t>(end - in));
        if (c > 0) {
            out += in - was;
            continue;
        }
        if (c == 0) return 0;
        if (errno == EINTR) continue;
        if (!CannotCopyThisWay(errno)) return errno;
        way.Way = CopyWay::Buffer;
    }
    if (in < end && way.Buf.empty()) way.Buf.resize(size_t(1) << 20);
    while (in < end) {
        const ssize_t r = ::pread(from, way.Buf.data(), std::min<size_t>(way.Buf.size(), static_cast<size_t>(end - in)), in);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return errno;
        if (r == 0) return 0;
        for (ssize_t done = 0; done < r;) {
            const ssize_t w = ::pwrite(to, way.Buf.data() + done, static_cast<size_t>(r - done), out + done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return w < 0 ? errno : ENOSPC;
            done += w;
        }
        in += r;
        out += r;
    }
    return 0;
}

// The pieces of a copy aside, each asked of the disk whole and nothing with
// it: cloned where the file system clones (nothing is read); else what of it
// is in memory already taken from there, and only the rest read straight
// from the disk through a buffer of ours where 'from' was opened so (no
// read-ahead of the page cache comes with it). A file system that turns
// either down leaves the pieces to the other ways from then on.
class StraightPieces {
public:
    static constexpr size_t Align = 4096;   // where such a read may start and end, in memory and the file
    StraightPieces(int from, int64_t most) : From_(from) {
        if (from < 0) return;
        Clones_ = true;
        if (!(::fcntl(from, F_GETFL) & O_DIRECT)) return;
        // A piece may start off a page (after a short one at the file's end
        // of then): one page more.
        Size_ = Round(static_cast<size_t>(most)) + Align;
        Buf_.reset(static_cast<char*>(std::aligned_alloc(Align, Size_)));
        if (!Buf_) ::fcntl(from, F_SETFL, ::fcntl(from, F_GETFL) & ~O_DIRECT);   // the other ways, then
        // In memory before the first read: btrfs reads straight only into
        // pages there at once, the rest through the page cache.
        else std::memset(Buf_.get(), 0, Size_);
    }
    // Bytes [off, off+n) of the file to the same place in 'to' (fewer where
    // the file is shorter): 0 or an errno. Done() says whether it was made.
    int Copy(int to, int64_t off, int64_t n) {
        Done_ = false;
        if (From_ < 0) return 0;
        if (Clones_) {
            file_clone_range r{};
            r.src_fd = From_;
            r.src_offset = static_cast<uint64_t>(off);
            r.src_length = static_cast<uint64_t>(n);
            r.dest_offset = static_cast<uint64_t>(off);
            if (::ioctl(to, FICLONERANGE, &r) == 0) {
                Done_ = true;
                return 0;
            }
            Clones_ = false;   // this file system clones nothing (or not a piece off its blocks)
        }
        const CachedPages cached(From_, off, off + n);
        int64_t at = off;
        for (const auto& [a, b] : cached.InMemory(off, n)) {
            if (a > at)
                if (const int err = Straight(to, at, a - at); err != 0 || !Done_) return err;
            const int64_t w = cached.WriteTo(to, a, b - a);
            if (w < 0) return errno;
            Done_ = true;
            if (w < b - a) return 0;   // the file ends there now
            at = b;
        }
        if (at < off + n) return Straight(to, at, off + n - at);
        Done_ = true;
        return 0;
    }
    bool Done() const { return Done_; }

private:
    // [off, off+n) read straight from the disk.
    int Straight(int to, int64_t off, int64_t n) {
        Done_ = false;
        const int64_t start = off / static_cast<int64_t>(Align) * static_cast<int64_t>(Align);
        const size_t skip = static_cast<size_t>(off - start);
        const size_t ask = Round(skip + static_cast<size_t>(n));
        if (!Buf_ || ask > Size_) return 0;
        size_t got = 0;
        while (got < ask) {
            const ssize_t r = ::pread(From_, Buf_.get() + got, ask - got, static_cast<off_t>(start) + static_cast<off_t>(got));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0 && errno == EINVAL) {
                // Not read this way here after all: as any other description.
                Buf_.reset();
                ::fcntl(From_, F_SETFL, ::fcntl(From_, F_GETFL) & ~O_DIRECT);
                return 0;
            }
            if (r < 0) return errno;
            got += static_cast<size_t>(r);
            if (r == 0 || got % Align != 0) break;   // the end of the file
        }
        const size_t keep = got > skip ? std::min(got - skip, static_cast<size_t>(n)) : 0;
        for (size_t put = 0; put < keep;) {
            const ssize_t w = ::pwrite(to, Buf_.get() + skip + put, keep - put, static_cast<off_t>(off) + static_cast<off_t>(put));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return w < 0 ? errno : ENOSPC;
            put += static_cast<size_t>(w);
        }
        Done_ = true;
        return 0;
    }
    static size_t Round(size_t n) { return (n + Align - 1) / Align * Align; }
    int From_;
    bool Clones_ = false;
    size_t Size_ = 0;
    std::unique_ptr<char, decltype(&std::free)> Buf_{nullptr, &std::free};
    bool Done_ = false;
};

// Bytes [off, off+n) of fd's file are in memory now.
bool InMemory(int fd, int64_t off, int64_t n) {
    return fd >= 0 && n > 0 && CachedPages(fd, off, off + n).AllInMemory(off, n);
}

// An unnamed file in 'folder': a descriptor, or -1 with errno.
int UnnamedFileIn(const std::string& folder) {
    if (auto fn = Hook(g_unnamedFile)) return fn(folder);
    return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

// Room for 'bytes' more in 'folder': 0, or ENOSPC (or what a test's fault says).
int RoomFor(const std::string& folder, int64_t bytes) {
    if (const int err = WriteFaults().BeforeWrite(folder)) return err;
    struct statvfs v {};
    if (::statvfs(folder.c_str(), &v) != 0) return 0;   // not known: the copy will tell
    const long double free = static_cast<long double>(v.f_bavail) * static_cast<long double>(v.f_frsize);
    return free < static_cast<long double>(bytes) ? ENOSPC : 0;
}

// Worded as every other message words a size.
std::string MbText(int64_t bytes) { return RoomText(bytes); }

// A fault met at a place of the program's own: the folder of a copy (the
// run folder, or the system's temporary folder), the kernel's descriptor
// table. Where no descriptor was free the place is not named: nothing ran
// out there, and its path tells the user nothing.
std::string OwnFaultText(int err, const std::string& where) {
    return NoDescriptorFree(err) ? TooManyFilesText(err) : FileErrorText(err, where);
}

// Why a copy was not whole: the errno that stopped it, where, and how much of
// it was made first (all of which is kept).
std::string CopyStoppedText(int err, const std::string& folder, int64_t kept, int64_t limit) {
    const std::string fault = OwnFaultText(err, folder);
    if (kept <= 0) return "No copy of it could be made: " + fault;
    return "Its copy stopped after " + KeptText(kept) + " of " + MbText(limit) + " (" + fault +
           "); what was copied by then is kept.";
}

const char* const RanOutText =
    "A program that writes waits only so long for a copy to be made, and that time ran out before the copy was done.";

} // namespace

// Leased and watched holds, and the thread that hears of their breaks. A
// break comes as a signal carrying the descriptor; the handler only passes it
// on through a pipe, and each break is answered on a thread of its own, as is
// each look at a watched file: this thread never waits for a copy or a read,
// so every writer is answered within its time whatever another file's read
// or copy does.
struct HeldFilesWatcher {
    std::mutex Lock;
    std::map<HeldFile*, std::weak_ptr<HeldFile>> Holds;
    int Pipe[2] = {-1, -1};
    std::atomic<pid_t> Tid{0};
    pid_t Pid = 0;
    bool Started = false;

    static HeldFilesWatcher& Get() {
        static HeldFilesWatcher* w = new HeldFilesWatcher;   // lives as long as the process and its thread
        return *w;
    }

    static void OnSignal(int, siginfo_t* si, void*) {
        const int saved = errno;
        // A queue that overflowed brings SIGIO without a descriptor: look at all.
        int fd = si && si->si_code == POLL_MSG ? si->si_fd : -1;
        if (const int in = g_pipeIn.load(); in >= 0) {
            ssize_t w = ::write(in, &fd, sizeof fd);
            (void)w;
        }
        errno = saved;
    }

    // False where no watcher can run (then no lease is taken). A forked
    // child, which has no thread of it, starts its own.
    bool Start() {
        std::lock_guard<std::mutex> l(Lock);
        if (Started && Pid == ::getpid()) return Tid.load() != 0;
        if (Started) {
            Holds.clear();
            Tid = 0;
        }
        Started = true;
        Pid = ::getpid();
        if (::pipe2(Pipe, O_CLOEXEC) != 0) return false;
        ::fcntl(Pipe[1], F_SETFL, ::fcntl(Pipe[1], F_GETFL) | O_NONBLOCK);
        g_pipeIn = Pipe[1];
        struct sigaction sa {};
        sa.sa_sigaction = &OnSignal;
        sa.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&sa.sa_mask);
        if (::sigaction(LeaseSignal(), &sa, nullptr) != 0 || ::sigaction(SIGIO, &sa, nullptr) != 0) return false;
        try {
            std::thread([this] { Run(); }).detach();
        } catch (...) {
            return false;
        }
        while (Tid.load() == 0) std::this_thread::yield();
        return true;
    }

    // fn(h) on a thread of its own; where none can be had, here.
    template <class F> static void Aside(const std::shared_ptr<HeldFile>& h, F fn) {
        try {
            std::thread([h, fn] { fn(h); }).detach();
        } catch (...) {
            fn(h);
        }
    }

    static void Answer(const std::shared_ptr<HeldFile>& h) {
        std::lock_guard<std::mutex> busy(h->Busy_);
        h->Keep();
    }

    // A watched file is asked every second, so its change is told at once,
    // not only at the next read. A look still under way (behind a long read)
    // is not begun again.
    void AskWatched() {
        for (auto& h : All())
            if (h->State_.load() == HoldState::Watched && !h->Checking_.exchange(true))
                Aside(h, [](const std::shared_ptr<HeldFile>& w) {
                    w->Settle();
                    w->Checking_ = false;
                    if (auto fn = Hook(g_watchedLooked)) fn();
                });
    }

    // Every hold still alive. Taken under Lock, let go of outside it: the
    // last owner of a hold may be this copy, and a hold going asks for Lock.
    std::vector<std::shared_ptr<HeldFile>> All() {
        std::vector<std::shared_ptr<HeldFile>> all;
        std::lock_guard<std::mutex> l(Lock);
        for (auto& [p, w] : Holds)
            if (auto h = w.lock()) all.push_back(std::move(h));
        return all;
    }

    void Run() {
        Tid = static_cast<pid_t>(::syscall(SYS_gettid));
        auto nextLook = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        for (;;) {
            bool anyWatched = false;
            for (auto& h : All()) anyWatched = anyWatched || h->State_.load() == HoldState::Watched;
            const auto now = std::chrono::steady_clock::now();
            if (anyWatched && now >= nextLook) {
                AskWatched();
                nextLook = now + std::chrono::seconds(1);
            }
            // Until the next look; with nothing watched, until a break.
            const int wait =
                anyWatched ? std::max(0, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(nextLook - now).count())) : -1;
            pollfd p{Pipe[0], POLLIN, 0};
            const int ready = ::poll(&p, 1, wait);
            if (ready <= 0) continue;
            int fd = 0;
            ssize_t r = ::read(Pipe[0], &fd, sizeof fd);
            if (r < 0 && errno == EINTR) continue;
            if (r != static_cast<ssize_t>(sizeof fd)) return;
            if (fd == WakeUp) continue;
            for (auto& h : All()) {
                if (fd >= 0 && h->Fd_.load() != fd) continue;
                if (h->State_.load() == HoldState::Leased) Aside(h, Answer);
            }
        }
    }

    // Its thread looks at its holds again (one more is watched).
    static constexpr int WakeUp = -2;
    void Wake() {
        const int v = WakeUp;
        ssize_t w = ::write(Pipe[1], &v, sizeof v);
        (void)w;
    }

    void Add(HeldFile* h, const std::weak_ptr<HeldFile>& w) {
        std::lock_guard<std::mutex> l(Lock);
        Holds[h] = w;
    }
    void Remove(HeldFile* h) {
        std::lock_guard<std::mutex> l(Lock);
        Holds.erase(h);
    }
};

std::shared_ptr<HeldFile> HeldFile::Hold(const std::string& path, int fd, int64_t readsUpTo, const FileStamp* asRead,
                                          const GrowingHeader& header) {
    std::shared_ptr<HeldFile> h(new HeldFile);
    h->Path_ = path;
    h->Header_ = header;
    h->Self_ = h;
    h->ReadLimit_ = readsUpTo < 0 ? -1 : readsUpTo;
    // A description of its own (the lease and the lock are on it), of the
    // very file the reader opened.
    int own = -1;
    if (fd < 0) {
        own = OpenFileToRead(path, false);
    } else if ((own = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) < 0) {
        RaiseFileError(errno, path);
    } else {
        ::fcntl(own, F_SETFL, ::fcntl(own, F_GETFL) & ~O_NONBLOCK);
    }
    h->Fd_ = own;
    ++g_descriptors;
    // Another instance asks for the shared lock before replacing a file.
    if (::flock(own, LOCK_SH | LOCK_NB) != 0) RaiseFileError(errno, path);
    h->Protect(asRead);
    return h;
}

std::shared_ptr<HeldFile> HeldFile::Open(const std::string& path, int64_t readsUpTo) {
    return Hold(path, -1, readsUpTo);
}

HeldFile::~HeldFile() { Close(); }

// The descriptor's file or the hold's state changes under it. Readings that
// come while it waits wait behind it, so a run of reads never keeps a copy
// (and the writer waiting for it) out.
struct HeldFile::SwapLock {
    explicit SwapLock(HeldFile& h) : H(h) {
        ++H.SwapsWanted_;
        Lock = std::unique_lock<std::shared_mutex>(H.Swap_, std::try_to_lock);
        if (!Lock.owns_lock()) {
            if (auto fn = Hook(g_swapWaits)) fn();
            Lock.lock();
        }
    }
    ~SwapLock() {
        Lock.unlock();
        --H.SwapsWanted_;
    }
    HeldFile& H;
    std::unique_lock<std::shared_mutex> Lock;
};

HeldFile::Reading::Reading(HeldFile& h, int64_t offset, int64_t bytes) : H_(h) {
    while (h.SwapsWanted_.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Lock_ = std::shared_lock<std::shared_mutex>(h.Swap_);
    // Once it has grown, a read past what is sure is the file as it is then.
    Vouched_ = h.Settled_.load() || h.Grew();
    // What the copy holds already is read there: a slow original is left to
    // the copy, and to the reads only it can serve. Once the file has grown,
    // only the copy holds its start as it was opened: a read that begins
    // there is read there whole, the rest of it brought from the file first.
    if (const int copy = h.CopyFd_.load(); copy >= 0 && offset >= 0 && bytes >= 0) {
        const int64_t copied = h.Copied_.load();
        const bool whole = offset + bytes <= copied;
        if (whole || (h.Grew() && offset < copied && h.BringIntoCopy(copy, copied, offset + bytes))) {
            Fd_ = copy;
            FromCopy_ = true;
            Brought_ = !whole;
            return;
        }
    }
    Fd_ = h.Fd_.load();
    ++h.Readings_;
    if (auto fn = Hook(g_readOriginal)) fn();
}

HeldFile::Reading::~Reading() {
    if (FromCopy_) return;
    H_.LastRead_ = std::chrono::steady_clock::now().time_since_epoch().count();
    --H_.Readings_;
}

namespace {
// A copy from the open waits this long after the document's last read before
// its next piece (the painter's reads come in quick runs), at most MostWait a
// piece, and FirstWait for the first reads of all to begin. A read in the
// kernel is never queued behind a piece: the copy waits for its end, however
// slow the disk, MostReadWait at most.
constexpr auto QuietTime = std::chrono::milliseconds(30), MostWait = std::chrono::milliseconds(250),
               FirstWait = std::chrono::milliseconds(500), MostReadWait = std::chrono::milliseconds(10000);
// The last bytes read that a growing file must still hold.
constexpr int64_t LastBytesKept = int64_t(64) << 10;
// Looks a file's names may change on before it is taken as changed.
constexpr int MostLooks = 4;
} // namespace

void HeldFile::MakeWayForReads(bool first) const {
    using clock = std::chrono::steady_clock;
    const auto began = clock::now();
    const auto until = began + (first ? FirstWait : MostWait), readsUntil = began + MostReadWait;
    auto waitedFor = [&] { return StopCopy_.load() || Hurried_.load() || WakeCopy_.load(); };
    // Another process's reads for the window: as long as they last (they are
    // few, and the window waits on them).
    if (g_readsElsewhere.load() > 0 && !waitedFor())
        if (auto fn = Hook(g_heldBack)) fn();
    while (g_readsElsewhere.load() > 0 && !waitedFor()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    while (!waitedFor()) {
        const auto now = clock::now();
        const bool reading = Readings_.load() > 0;
        if (now >= (reading ? readsUntil : until)) return;
        const int64_t lastRead = LastRead_.load();
        const auto last = clock::time_point(clock::duration(lastRead));
        if (!reading && (lastRead != 0 || !first) && now - last >= QuietTime) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

HeldFilesReadElsewhere::HeldFilesReadElsewhere() { ++g_readsElsewhere; }
HeldFilesReadElsewhere::~HeldFilesReadElsewhere() { --g_readsElsewhere; }

void HeldFile::CloseFd() {
    const int fd = Fd_.exchange(-1);
    if (fd < 0) return;
    ::close(fd);   // the lease and the lock go with it
    --g_descriptors;
}

void HeldFile::Close() {
    HeldFilesWatcher::Get().Remove(this);
    // A copy under way stops at its next piece, and leaves nothing; one
    // waiting for its turn waits no longer.
    StopCopy_ = true;
    WakeCopy_ = true;
    CopyTurns::Get().Wake();
    if (Copier_.joinable() && Copier_.get_id() != std::this_thread::get_id()) Copier_.join();
    std::lock_guard<std::mutex> busy(Busy_);
    SwapLock swap(*this);
    CloseFd();
    if (!CopyName_.empty()) ::unlink(CopyName_.c_str());
    CopyName_.clear();
}

void HeldFile::ChangedWhileOpening() {
    Close();
    RaiseVbError(vbErrPathFileAccess, "Another program changed this file while it was being opened:" + CRLF + Path_ +
                                          CRLF + "Open it again once the other program is done with it.");
}

// The file as opened: what another program adds to it later is never read.
int64_t HeldFile::CopyLimit() const {
    const int64_t limit = ReadLimit_.load();
    return limit < 0 || limit > Opened_.Size ? Opened_.Size : limit;
}

int64_t HeldFile::ReadableSize() const {
    return State_.load() == HoldState::Copied ? CopySize_.load() : Opened_.Size;
}

void HeldFile::Protect(const FileStamp* asRead) {
    const int64_t at = FileStamp::Clock();
    Stamp_ = Opened_ = FileStamp::Of(Fd_);
    if (Stamp_.Size < 0) RaiseFileError(errno, Path_);
    if (asRead && !asRead->SameBytes(Stamp_)) ChangedWhileOpening();
    // Changed in the clock's current tick: nothing read or copied is vouched
    // for until a look once the clock is past finds it the same.
    Settled_ = !Stamp_.RacyAt(at);
    const FsType fs = FileSystemOf(Fd_);
    if (fs.Kind == FsKind::ReadOnly) return;   // Plain: no one writes there
    std::string noLease;
    if (fs.Kind != FsKind::LeaseBinds) {
        noLease = std::string("Its file system (") + fs.Name + ") may let other programs write past a lease.";
    } else if (!DescriptorRoom()) {
        noLease = "Too many files are open here to hold one more.";
    } else {
        bool leased = false, changed = false;
        {
            // A break that comes at once is answered once the hold is Leased
            // and looked at: its answer may close the descriptor.
            std::lock_guard<std::mutex> busy(Busy_);
            leased = TakeLease(noLease);
            if (leased) State_ = HoldState::Leased;
            // A change between the reader's look and the lease broke no lease.
            const FileStamp::Diff d = Stamp_.To(FileStamp::Of(Fd_));
            changed = leased && d != FileStamp::Diff::None && d != FileStamp::Diff::Names;
        }
        if (leased) {
            if (changed) ChangedWhileOpening();
            return;
        }
    }
    // No one can write a file system that is read-only itself.
    if (fs.Kind == FsKind::LeaseBinds && SuperblockReadOnly(Fd_)) return;
    NoLease_ = noLease;
    TakeLastBytes();
    if (!BeginCopy()) return;
    // A small copy is whole before the open goes on, as if read at once; a
    // larger one is news: the user sees it go on.
    if (State_.load() == HoldState::Copying) TellNews();
    if (State_.load() == HoldState::Copied && GoodUpTo_.load() >= 0) ChangedWhileOpening();
}

bool HeldFile::TakeLease(std::string& why) {
    HeldFilesWatcher& w = HeldFilesWatcher::Get();
    if (!w.Start()) {
        why = "No lease can be taken in this process.";
        return false;
    }
    // Registered first: the break may come at once, and waits for Busy_.
    w.Add(this, Self_);
    ::fcntl(Fd_, F_SETSIG, LeaseSignal());
    if (::fcntl(Fd_, F_SETLEASE, F_RDLCK) != 0) {
        why = NoLeaseText(errno);
        w.Remove(this);
        return false;
    }
    // The break is told to the watcher's own thread, so the others' waits
    // are not cut short by it.
    f_owner_ex owner{F_OWNER_TID, w.Tid.load()};
    ::fcntl(Fd_, F_SETOWN_EX, &owner);
    return true;
}

int HeldFile::CopyFile(std::string& folder, std::string& name) {
    std::string first;
    std::function<std::string()> newName;
    {
        std::lock_guard<std::mutex> l(g_folderLock);
        first = g_copyFolder;
        newName = g_newName;
    }
    int err = 0;
    folder.clear();
    name.clear();
    if (!first.empty()) {
        int fd = UnnamedFileIn(first);
        if (fd >= 0) {
            folder = first;
            return fd;
        }
        err = errno;
        folder = first;
        // A file system that makes no unnamed file (FUSE, network ones): a
        // named one, only its user's, which the copy's reader may go on to
        // read by that name.
        if (err != ENOSPC && err != EDQUOT && err != EMFILE && err != ENFILE && newName) {
            if (std::string made = newName(); !made.empty()) {
                fd = ::open(made.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_TRUNC);
                if (fd >= 0 && ::fchmod(fd, 0600) == 0) {
                    name = std::move(made);
                    return fd;
                }
                err = errno;
                if (fd >= 0) ::close(fd);
                ::unlink(made.c_str());
            } else if (errno != 0) {
                err = errno;
            }
        }
    }
    // Else the system's temporary folder.
    const std::string tmp = EnvOr("TMPDIR", "/tmp");
    if (tmp != first) {
        const int fd = UnnamedFileIn(tmp);
        if (fd >= 0) {
            folder = tmp;
            return fd;
        }
        if (folder.empty()) {
            folder = tmp;
            err = errno;
        }
    }
    errno = err;
    return -1;
}

void HeldFile::DropCopyFile(int copy, const std::string& name) {
    ::close(copy);
    if (!name.empty()) ::unlink(name.c_str());
}

std::string HeldFile::TakeCopyName() {
    std::lock_guard<std::mutex> busy(Busy_);
    if (State_.load() != HoldState::Copied) return {};
    return std::exchange(CopyName_, {});
}

void HeldFile::Watch(const std::string& folder, int err) {
    {
        std::lock_guard<std::mutex> busy(Busy_);
        NoCopy_ = {folder, err, CopyLimit()};
        State_ = HoldState::Watched;
    }
    if (HeldFilesWatcher& w = HeldFilesWatcher::Get(); w.Start()) {
        w.Add(this, Self_);
        w.Wake();
    }
}

bool HeldFile::BeginCopy() {
    std::string folder;
    bool aside = CopyLimit() > CopiedAtOnce;
    {
        std::lock_guard<std::mutex> l(g_folderLock);
        folder = g_copyFolder.empty() ? EnvOr("TMPDIR", "/tmp") : g_copyFolder;
        // A process whose reads another one's copy serves copies nothing
        // aside: the file is watched.
        if (aside && !g_copyAside) {
            Watch(folder, 0);
            return false;
        }
    }
    // No room is told now, at the open, rather than part way.
    if (const int err = RoomFor(folder, CopyLimit())) {
        Watch(folder, err);
        return false;
    }
    State_ = HoldState::Copying;
    if (!aside) return Copy(false);
    try {
        Copier_ = std::thread([this] {
            CopyTurns& turns = CopyTurns::Get();
            if (!turns.Take(turns.Ticket(), WakeCopy_)) {
                // Stopped, or changed before its turn came: nothing was copied.
                if (!StopCopy_.load()) {
                    std::lock_guard<std::mutex> busy(Busy_);
                    Lose(0, "Another program changed it before any of it could be copied here.");
                }
                { std::lock_guard<std::mutex> busy(Busy_); }
                CopyEnded_.notify_all();
                return;
            }
            Copy(true);
            turns.GiveBack();
        });
    } catch (...) {
        Watch(folder, EAGAIN);
        return false;
    }
    return true;
}

int HeldFile::OwnDescription() const {
    // Nothing ahead of the piece under way is read: the document's reads
    // queue behind that piece at most. Advice alone does not keep to that: a
    // page another read of the file marked for read-ahead (a file dialog's
    // look at its start, the header's reads) sets the kernel reading ahead
    // of the copy a window at a time. Straight from the disk nothing is;
    // where the file system reads nothing that way, the advice is all.
    const std::string self = "/proc/self/fd/" + std::to_string(Fd_.load());
    int fd = ::open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_DIRECT);
    if (fd < 0) fd = ::open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    ++g_descriptors;
    return fd;
}

bool HeldFile::Copy(bool aside) {
    // However it ends, whoever waits for it hears so.
    struct Ended {
        HeldFile& H;
        ~Ended() {
            { std::lock_guard<std::mutex> busy(H.Busy_); }
            H.CopyEnded_.notify_all();
        }
    } ended{*this};
    std::string folder, name;
    const int copy = CopyFile(folder, name);
    if (copy < 0) {
        Watch(folder, errno);
        if (aside) {
            News = true;
            TellNews();
        }
        return false;
    }
    ++g_descriptors;
    {
        SwapLock swap(*this);
        CopyFd_ = copy;
    }
    // The document's first reads (its first paint) go first: the copy
    // begins once they are done, or after FirstWait at most. A copy the open
    // waits for makes way for nothing.
    if (aside) MakeWayForReads(true);
    // Read through a description of its own, so that its pieces are asked of
    // the disk exactly and the document's reads keep their own read-ahead.
    const int own = aside ? OwnDescription() : -1;
    const auto began = std::chrono::steady_clock::now();
    int64_t copied = 0;
    // The look after a piece vouches for it only where the look before it
    // could: a file changed in the clock's current tick waits for it first.
    bool changed = !Settled_.load() && !StillAsHeld();
    const int err = changed ? 0 : CopyInPieces(own >= 0 ? own : Fd_.load(), copy, folder, copied, own >= 0, [&](int64_t done) {
        // A piece counts only when the file is as held after it: a change
        // keeps what was copied before it.
        if (!StillAsHeld()) {
            changed = true;
            return false;
        }
        Copied_ = done;
        PaceNs_ = (std::chrono::steady_clock::now() - began).count();
        PaceBytes_ = done;
        if (auto fn = Hook(g_afterPiece)) fn(done);
        // The document's reads (a paint, a play) go first: the copy is
        // no one's wait. A piece in memory already keeps no disk from them.
        if (aside && !InMemory(own, done, std::min(MostPieceAside, CopyLimit() - done))) MakeWayForReads(false);
        return !StopCopy_.load();
    });
    if (own >= 0) {
        ::close(own);
        --g_descriptors;
    }
    if (StopCopy_.load()) {
        DropCopyUnderWay(copy, name);
        return true;
    }
    if (err != 0 && !Grew() && StillAsHeld()) {
        // No copy after all (the disk filled up meanwhile): the file is only
        // watched, as if there had been no room at the open, and the user told.
        // A file that has grown keeps what was copied instead: read in place,
        // nothing of it would be sure.
        DropCopyUnderWay(copy, name);
        Watch(folder, err);
        News = true;
        TellNews();
        return true;
    }
    {
        std::lock_guard<std::mutex> busy(Busy_);
        const int64_t limit = CopyLimit();
        if (copied < limit)
            Why_ = !changed    ? CopyStoppedText(err, folder, copied, limit)
                   : copied > 0 ? "Another program changed it while it was being copied here, after " + KeptText(copied) +
                                      " of " + MbText(limit) + "; what was copied by then is kept."
                                : "Another program changed it before any of it could be copied here.";
        if (auto fn = Hook(g_beforeSwap)) fn();
        if (const int swapErr = PutInPlace(copy, copied, limit); swapErr != 0) {
            DropCopyUnderWay(copy, name);
            Lose(0, "No copy of it could be put in its place: " + OwnFaultText(swapErr, folder));
            return true;
        }
        ::close(copy);
        --g_descriptors;
        CopyName_ = name;
        if (copied < limit) {
            ++g_changed;
            News = true;
        }
    }
    // The copy is whole (or what could be kept of it is): its reader may read it by name now.
    TellNews();
    return true;
}

int HeldFile::CopyInPieces(int from, int copy, const std::string& folder, int64_t& copied, bool exact,
                           const std::function<bool(int64_t)>& goOn) {
    copied = 0;
    if (const int err = WriteFaults().BeforeWrite(folder)) return err;
    Pieces pieces = exact ? Pieces(MinPiece, MostPieceAside) : Pieces(int64_t(1) << 20, MostPiece);
    CopyWay way;
    StraightPieces straight(exact ? from : -1, MostPieceAside);
    for (;;) {
        const int64_t limit = CopyLimit();
        if (copied >= limit) return 0;
        const int64_t n = pieces.Next(limit - copied);
        const auto t0 = std::chrono::steady_clock::now();
        if (const int err = straight.Copy(copy, copied, n); err != 0) return err;
        if (!straight.Done()) {
            // The whole piece asked of the disk at once, and nothing past it.
            if (exact) ::posix_fadvise(from, static_cast<off_t>(copied), static_cast<off_t>(n), POSIX_FADV_WILLNEED);
            if (const int err = CopyRange(from, copy, copied, n, way)) return err;
        }
        pieces.Took(std::chrono::steady_clock::now() - t0);
        if (!goOn(copied + n)) return 0;
        copied += n;
    }
}

int HeldFile::PutInPlace(int copy, int64_t size, int64_t limit) {
    // Waits for the reads in the kernel. The original closes here, and with
    // it any lease: a writer goes on, and every read meets the copy.
    SwapLock swap(*this);
    // Our descriptor's number is past a soft limit lowered since: no number
    // that high can be made again.
    if (::dup3(copy, Fd_, O_CLOEXEC) < 0) return errno == EBADF ? EMFILE : errno;
    CopyFd_ = -1;
    CopySize_ = size;
    State_ = HoldState::Copied;
    if (size < limit) GoodUpTo_ = size;
    return 0;
}

void HeldFile::DropCopyUnderWay(int copy, const std::string& name) {
    {
        // Once no read meets it any more.
        SwapLock swap(*this);
        if (CopyFd_.load() == copy) CopyFd_ = -1;
    }
    DropCopyFile(copy, name);
    --g_descriptors;
}

void HeldFile::Keep() {
    const int fd = Fd_.load();
    if (fd < 0 || State_ != HoldState::Leased) return;
    // A signal that is no break (or one already answered) asks nothing.
    if (::fcntl(fd, F_GETLEASE) == F_RDLCK) return;
    const int64_t limit = CopyLimit();
    // Why the wait could not be counted on: it ran out, or the kernel could
    // not be asked (no descriptor free).
    auto unsure = [&](int gone) {
        return gone == ETIME ? std::string(RanOutText)
                             : "Whether the other program still waited for a copy could not be asked: " +
                                   OwnFaultText(gone, "/proc/self/fdinfo");
    };
    // Not asked: a copy is tried all the same (it says what ran out).
    if (const int gone = LeaseGone(fd, 0); gone == ETIME) {
        Lose(0, RanOutText);
        return;
    }
    std::string folder, name;
    const int copy = CopyFile(folder, name);
    if (copy < 0) {
        Lose(0, "No copy of it could be made: " + OwnFaultText(errno, folder));
        return;
    }
    // Only what is read is copied. A piece counts once the lease is seen
    // still held after it: up to then no writer was let in.
    int64_t kept = 0;
    int gone = 0;
    const int err =
        CopyInPieces(fd, copy, folder, kept, false, [&](int64_t done) { return (gone = LeaseGone(fd, done)) == 0; });
    const std::string why = err != 0 ? CopyStoppedText(err, folder, kept, limit) : unsure(gone);
    if (kept == 0 && limit > 0) {
        DropCopyFile(copy, name);
        Lose(0, why);
        return;
    }
    if (auto fn = Hook(g_beforeSwap)) fn();
    const int swapErr = PutInPlace(copy, kept, limit);
    DropCopyFile(copy, swapErr != 0 ? name : std::string());
    if (swapErr == 0) CopyName_ = name;
    if (swapErr != 0) {
        Lose(0, "No copy of it could be put in its place: " + OwnFaultText(swapErr, folder));
        return;
    }
    HeldFilesWatcher::Get().Remove(this);
    if (kept < limit) {
        Why_ = why;
        ++g_changed;
    }
    News = true;
    TellNews();
}

void HeldFile::Lose(int64_t good, const std::string& why) {
    {
        SwapLock swap(*this);
        const int64_t was = GoodUpTo_.load();
        if (was < 0 || good < was) GoodUpTo_ = good;
        if (State_ != HoldState::Copied) {
            // Nothing more is read from the original: it goes, and the lease with it.
            State_ = HoldState::Lost;
            CloseFd();
        }
    }
    HeldFilesWatcher::Get().Remove(this);
    Why_ = why;
    ++g_changed;
    News = true;
    TellNews();
}

bool HeldFile::Reading::Intact(int64_t offset, int64_t bytes) const {
    const int64_t good = H_.GoodUpTo_.load();
    if (good >= 0 && offset + bytes > good) return false;
    // What the copy holds was seen as held when it was copied.
    if (FromCopy_ && !Brought_) return true;
    const int fd = H_.Fd_.load();
    switch (H_.State_.load()) {
    case HoldState::Plain:
    case HoldState::Copied: return true;
    // No writer was let in: none asked, or the one that asked still waits.
    case HoldState::Leased: return ::fcntl(fd, F_GETLEASE) == F_RDLCK || LeaseGone(fd, -1) == 0;
    // Only a look that finds the file as held: one that finds its names
    // changed, or its growth first, takes the new look first (Settle). Once
    // the file has grown, what it held when it was opened is only in the
    // copy: a read of that from the file may hold the other program's bytes.
    case HoldState::Copying:
    case HoldState::Watched:
        if (!FromCopy_ && H_.Grew() && offset < H_.AsOpenedUpTo()) return false;
        // Read while the look to compare with could not vouch yet (the file
        // changed in the clock's tick): read again once it can.
        if (!Vouched_) return false;
        return H_.LooksAsHeld(FileStamp::Of(fd), fd);
    default: return false;
    }
}

bool HeldFile::LooksAsHeld(const FileStamp& now, int fd) const {
    // A rename caught half way, or one whose change time stayed in the tick
    // of the look held, changed no byte: as StillAsHeld takes it.
    const FileStamp::Diff diff = Stamp_.To(now);
    if (diff == FileStamp::Diff::None) return true;
    // A recording goes on growing between a read and its check.
    return Grew() && (diff == FileStamp::Diff::Grew || diff == FileStamp::Diff::Rewritten) && OnlyAdded(fd, false);
}

void HeldFile::Settle() {
    // A copy under way that a change of names alone met goes on; one that
    // met a change ends at its next piece, and one still waiting for its
    // turn ends at once.
    if (State_.load() == HoldState::Copying) {
        if (!StillAsHeld()) {
            WakeCopy_ = true;
            CopyTurns::Get().Wake();
            WaitForCopy();
        }
        return;
    }
    std::lock_guard<std::mutex> busy(Busy_);
    switch (State_.load()) {
    case HoldState::Leased: Keep(); break;
    case HoldState::Watched:
        if (bool grew = false; !StillAsHeld(&grew))
            Lose(0, grew ? "Another program is still writing it: it has grown since it was opened. With no copy of it "
                           "made when it was opened, what it held then cannot be told from what that program wrote."
                         : "No copy of it could be made when it was opened, so the change was only seen afterwards.");
        break;
    default: break;
    }
}

bool HeldFile::CopyOver() const { return State_.load() != HoldState::Copying || StopCopy_.load(); }

void HeldFile::WaitForCopy() {
    std::unique_lock<std::mutex> busy(Busy_);
    CopyEnded_.wait(busy, [&] { return CopyOver(); });
}

bool HeldFile::WaitForCopy(std::chrono::milliseconds upTo) {
    std::unique_lock<std::mutex> busy(Busy_);
    return CopyEnded_.wait_for(busy, upTo, [&] { return CopyOver(); });
}

double HeldFile::CopyDone() const {
    const int64_t limit = CopyLimit();
    return limit > 0 ? std::min(1.0, static_cast<double>(Copied_.load()) / static_cast<double>(limit)) : 1.0;
}

int64_t HeldFile::CopiedUpTo() const { return State_.load() == HoldState::Copying && CopyFd_.load() >= 0 ? Copied_.load() : 0; }

bool HeldFile::CopyEndsWithin(std::chrono::milliseconds within) const {
    if (State_.load() != HoldState::Copying) return true;
    const int64_t bytes = PaceBytes_.load(), ns = PaceNs_.load();
    if (bytes <= 0 || ns <= 0) return true;
    const double left = static_cast<double>(CopyLimit() - bytes);
    return left * static_cast<double>(ns) / static_cast<double>(bytes) <=
           static_cast<double>(std::chrono::nanoseconds(within).count());
}

void HeldFile::Hurry(bool waited) { Hurried_ = waited; }

void HeldFile::TakeLastBytes() {
    const int64_t end = CopyLimit(), n = std::min(LastBytesKept, end);
    LastBytesAt_ = end - n;
    LastBytes_.assign(static_cast<size_t>(std::max<int64_t>(n, 0)), '\0');
    if (n <= 0 || ReadAtMost(Fd_.load(), LastBytes_.data(), LastBytes_.size(), LastBytesAt_) != n) LastBytes_.clear();
    // Its sizes must lie inside it, or nothing of it is known.
    const int64_t head = std::min(Header_.Bytes, end);
    bool fits = head > 0;
    for (const int64_t at : Header_.Sizes) fits = fits && at >= 0 && at + 4 <= head;
    HeaderBytes_.assign(fits ? static_cast<size_t>(head) : 0, '\0');
    if (fits && ReadAtMost(Fd_.load(), HeaderBytes_.data(), HeaderBytes_.size(), 0) != head) HeaderBytes_.clear();
}

bool HeldFile::LastBytesStillThere(int fd) const {
    if (LastBytes_.empty()) return false;
    std::string now(LastBytes_.size(), '\0');
    return ReadAtMost(fd, now.data(), now.size(), LastBytesAt_) == static_cast<int64_t>(now.size()) && now == LastBytes_;
}

bool HeldFile::OnlyAdded(int fd, bool sizesMustGrow) const {
    if (!LastBytesStillThere(fd)) return false;
    // No header known: nothing tells a recorder's from another write but growth.
    if (HeaderBytes_.empty()) return !sizesMustGrow;
    std::string now(HeaderBytes_.size(), '\0');
    if (ReadAtMost(fd, now.data(), now.size(), 0) != static_cast<int64_t>(now.size())) return false;
    auto size = [](const std::string& b, int64_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[static_cast<size_t>(at + i)]);
        return v;
    };
    bool grew = false;
    for (const int64_t at : Header_.Sizes) {
        const uint32_t was = size(HeaderBytes_, at), is = size(now, at);
        // A recorder's sizes only grow, but for its last header, which may
        // put a stand-in (a size it could not know yet) right.
        if (sizesMustGrow && is < was) return false;
        grew = grew || is > was;
        std::copy_n(HeaderBytes_.begin() + at, 4, now.begin() + at);
    }
    return now == HeaderBytes_ && (grew || !sizesMustGrow);
}

bool HeldFile::BringIntoCopy(int copy, int64_t from, int64_t to) {
    if (to > CopyLimit()) return false;
    // A read of the file on the document's behalf: the copy makes way for it.
    ++Readings_;
    if (auto fn = Hook(g_readOriginal)) fn();
    std::vector<char> buf(static_cast<size_t>(std::min<int64_t>(to - from, int64_t(1) << 20)));
    bool whole = true;
    for (int64_t at = from; whole && at < to;) {
        const int64_t n = std::min<int64_t>(static_cast<int64_t>(buf.size()), to - at);
        whole = ReadAtMost(Fd_.load(), buf.data(), static_cast<size_t>(n), at) == n;
        // At its own places, whatever the copy's thread writes meanwhile.
        for (int64_t done = 0; whole && done < n;) {
            const ssize_t w = ::pwrite(copy, buf.data() + done, static_cast<size_t>(n - done), at + done);
            if (w < 0 && errno == EINTR) continue;
            whole = w > 0;
            done += std::max<ssize_t>(w, 0);
        }
        at += n;
    }
    LastRead_ = std::chrono::steady_clock::now().time_since_epoch().count();
    --Readings_;
    return whole;
}

bool HeldFile::StillAsHeld(bool* grew) {
    bool first = false;
    {
        std::lock_guard<std::mutex> l(StampLock_);
        const int fd = Fd_.load();
        for (int looks = 1;; ++looks) {
            const int64_t at = FileStamp::Clock();
            const FileStamp now = FileStamp::Of(fd);
            const FileStamp::Diff diff = Stamp_.To(now);
            if (diff == FileStamp::Diff::None) {
                if (Settled_.load() || Grew()) return true;
                if (!Stamp_.RacyAt(at)) {
                    Settled_ = true;
                    return true;
                }
            } else if (diff == FileStamp::Diff::Names) {
                // The new look is the one a later change is told from; no read is
                // under way while it is taken (its size and times are the same).
                SwapLock swap(*this);
                Stamp_.CtimeNs = now.CtimeNs;
                Stamp_.Links = now.Links;
                Settled_ = Grew() || !Stamp_.RacyAt(at);
                if (Settled_.load()) return true;
            } else if (diff == FileStamp::Diff::Grew || diff == FileStamp::Diff::Rewritten) {
                // Added to, as a recording is, while its last bytes read at the
                // open and its header but for the sizes are still there. A
                // look between an append and the header written again, or a
                // header on a timer of its own, finds it as long with new
                // times: once it has grown, or where the sizes grew, more of
                // the same. What else the writer did meanwhile cannot be
                // seen: only what was copied before is sure from now on, and
                // the user hears once from where it is not. A watched file
                // has no copy to be sure of.
                const bool added = OnlyAdded(fd, diff == FileStamp::Diff::Rewritten && !Grew());
                if (grew) *grew = added;
                if (State_.load() != HoldState::Copying || !added) return false;
                SwapLock swap(*this);
                Stamp_ = now;
                if (AsOpenedUpTo_.load() < 0) {
                    AsOpenedUpTo_ = Copied_.load();
                    first = true;
                }
                break;
            } else {
                return false;
            }
            // Changed in the clock's current tick: a write in that same tick
            // would not show. Looked at again once the clock is past it; a file
            // whose names change on and on is taken as changed. A hold let go
            // of meanwhile reads nothing more.
            if (StopCopy_.load()) return true;
            if (looks >= MostLooks) return false;
            FileStamp::WaitForClock(Stamp_.SureFrom(), &StopCopy_);
        }
    }
    if (first) {
        News = true;
        TellNews();
    }
    return true;
}

bool HeldFile::LostSome() const { return GoodUpTo_.load() >= 0; }

std::string HeldFile::Why() const {
    std::lock_guard<std::mutex> busy(Busy_);
    return LostSome() ? Why_ : std::string();
}

HeldFile::NoCopy HeldFile::NoCopyMade() const {
    std::lock_guard<std::mutex> busy(Busy_);
    return NoCopy_;
}

std::string HeldFile::NoLeaseWhy() const {
    std::lock_guard<std::mutex> busy(Busy_);
    return NoLease_;
}

void HeldFile::ReadsUpTo(int64_t bytes) {
    int64_t cur = ReadLimit_.load();
    while (cur >= 0 && (bytes < 0 || bytes > cur) && !ReadLimit_.compare_exchange_weak(cur, bytes < 0 ? -1 : bytes)) {
    }
}

void HeldFile::Unlock() {
    std::lock_guard<std::mutex> busy(Busy_);
    if (const int fd = Fd_.load(); fd >= 0) ::flock(fd, LOCK_UN);
}

void HeldFile::LetGoOfDescriptor() {
    HeldFilesWatcher::Get().Remove(this);
    std::lock_guard<std::mutex> busy(Busy_);
    SwapLock swap(*this);
    CloseFd();
}

void HeldFilesCopyIn(const std::string& folder, std::function<std::string()> newName, bool aside) {
    std::lock_guard<std::mutex> l(g_folderLock);
    g_copyFolder = folder;
    g_newName = std::move(newName);
    g_copyAside = aside;
}

bool HeldFilesRoomForOneMore() { return DescriptorRoom(); }

void HeldFilesOnNews(std::function<void()> fn) {
    std::lock_guard<std::mutex> l(g_hooksLock);
    g_onNews = std::move(fn);
}

void HeldFilesTellNews() { TellNews(); }

uint64_t HeldFilesChanged() { return g_changed.load(); }

int HeldFilesDescriptors() { return g_descriptors.load(); }

void HeldFilesFileSystemTypeIs(std::function<long(int)> type) {
    std::lock_guard<std::mutex> l(g_hooksLock);
    g_fsType = std::move(type);
}

void HeldFilesLeaseStillHeldIs(std::function<bool(int64_t)> held) {
    std::lock_guard<std::mutex> l(g_hooksLock);
    g_leaseHeld = std::move(held);
}

void HeldFilesBeforeSwap(std::function<void()> fn) {
    std::lock_guard<std::mutex> l(g_hooksLock);
    g_beforeSwap = std::move(fn);
}

void HeldFilesAfterPiece(std::function<void(int64_t)> fn) {
    std::lock_guard<std::mutex> l(g_hooksLock);
    g_afterPiece = std::move(fn);
}

void HeldFilesUnnamedFileIs(std::function<int(const std::string&)> make) {
    std::lock_guard<std::mutex> l(g_hooksLock);
    g_unnamedFile = std::move(make);
}

void HeldFilesOriginalReadIs(std::function<void()> fn) {
    std::lock_guard<std::mutex> l(g_hooksLock);
    g_readOriginal = std::move(fn);
}

void HeldFilesSwapWaits(std::function<void()> fn) {
    std::lock_guard<std::mutex> l(g_hooksLock);
    g_swapWaits = std::move(fn);
}

void HeldFilesHeldBack(std::function<void()> fn) {
    std::lock_guard<std::mutex> l(g_hooksLock);
    g_heldBack = std::move(fn);
}

void HeldFilesWatchedLooked(std::function<void()> fn) {
    std::lock_guard<std::mutex> l(g_hooksLock);
    g_watchedLooked = std::move(fn);
}

} // namespace zv
