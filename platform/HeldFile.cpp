#include "platform/HeldFile.h"
#include "platform/Env.h"
#include "platform/FileReplacer.h"
#include "platform/VbError.h"
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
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

std::mutex g_folderLock;
std::string g_copyFolder;
std::mutex g_newsLock;
std::function<void()> g_onNews;
std::atomic<uint64_t> g_changed{0};
std::atomic<bool> g_useLeases{true};

int64_t MtimeNs(const struct stat& st) { return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec; }

void TellNews() {
    std::function<void()> fn;
    {
        std::lock_guard<std::mutex> l(g_newsLock);
        fn = g_onNews;
    }
    if (fn) fn();
}

int LeaseSignal() { return SIGRTMIN + 6; }

// The watcher's pipe, for the signal handler.
std::atomic<int> g_pipeIn{-1};

} // namespace

// Leased holds by descriptor, and the thread that answers their breaks. A
// break comes as a signal carrying the descriptor; the handler only passes it
// on through a pipe, and the thread does the work.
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

    // False where no watcher can run (then no lease is taken): also in a
    // forked child, which has no thread of it.
    bool Start() {
        std::lock_guard<std::mutex> l(Lock);
        if (Started) return Tid.load() != 0 && Pid == ::getpid();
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
        std::thread([this] { Run(); }).detach();
        while (Tid.load() == 0) std::this_thread::yield();
        return true;
    }

    void Run() {
        Tid = static_cast<pid_t>(::syscall(SYS_gettid));
        for (;;) {
            int fd = 0;
            ssize_t r = ::read(Pipe[0], &fd, sizeof fd);
            if (r < 0 && errno == EINTR) continue;
            if (r != static_cast<ssize_t>(sizeof fd)) return;
            std::vector<std::shared_ptr<HeldFile>> hit;
            {
                std::lock_guard<std::mutex> l(Lock);
                for (auto& [p, w] : Holds)
                    if (auto h = w.lock(); h && (fd < 0 || h->Fd_ == fd)) hit.push_back(std::move(h));
            }
            for (auto& h : hit) {
                std::lock_guard<std::mutex> busy(h->Busy_);
                h->Keep();
            }
        }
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

std::shared_ptr<HeldFile> HeldFile::Open(const std::string& path, bool watch) {
    std::shared_ptr<HeldFile> h(new HeldFile);
    h->Path_ = path;
    h->Fd_ = OpenFileToRead(path, true);
    h->Self_ = h;
    if (watch) h->Watch();
    return h;
}

HeldFile::~HeldFile() { Close(); }

void HeldFile::Close() {
    HeldFilesWatcher::Get().Remove(this);
    // A copy under way ends first.
    std::lock_guard<std::mutex> busy(Busy_);
    if (Fd_ < 0) return;
    if (State_ == HoldState::Leased) ::fcntl(Fd_, F_SETLEASE, F_UNLCK);
    ::close(Fd_);
    Fd_ = -1;
}

bool HeldFile::Baseline() {
    struct stat st {};
    if (::fstat(Fd_, &st) != 0) return false;
    Size_ = st.st_size;
    MtimeNs_ = MtimeNs(st);
    return true;
}

bool HeldFile::SameAsBaseline() const {
    struct stat st {};
    return ::fstat(Fd_, &st) == 0 && st.st_size == Size_ && MtimeNs(st) == MtimeNs_;
}

void HeldFile::Watch() {
    std::lock_guard<std::mutex> busy(Busy_);
    if (Fd_ < 0 || State_ != HoldState::Plain) return;
    HeldFilesWatcher& w = HeldFilesWatcher::Get();
    bool leased = false;
    if (g_useLeases.load() && w.Start()) {
        // Registered first: the break may come at once, and waits for Busy_.
        w.Add(this, Self_);
        ::fcntl(Fd_, F_SETSIG, LeaseSignal());
        leased = ::fcntl(Fd_, F_SETLEASE, F_RDLCK) == 0;
        if (leased) {
            // The break is told to the watcher's own thread, so the others'
            // waits are not cut short by it.
            f_owner_ex owner{F_OWNER_TID, w.Tid.load()};
            ::fcntl(Fd_, F_SETOWN_EX, &owner);
        } else {
            w.Remove(this);
        }
    }
    // Taken after the lease: a change after this point breaks it.
    if (!Baseline()) {
        TurnChanged(std::string("Its size could not be read (") + std::strerror(errno) + ").");
        return;
    }
    State_ = leased ? HoldState::Leased : HoldState::Watched;
}

void HeldFile::Unwatch() {
    std::lock_guard<std::mutex> busy(Busy_);
    if (State_ == HoldState::Leased) {
        HeldFilesWatcher::Get().Remove(this);
        ::fcntl(Fd_, F_SETLEASE, F_UNLCK);
    }
    if (State_ == HoldState::Leased || State_ == HoldState::Watched) State_ = HoldState::Plain;
}

void HeldFile::Unlock() {
    std::lock_guard<std::mutex> busy(Busy_);
    if (Fd_ >= 0) ::flock(Fd_, LOCK_UN);
}

void HeldFile::ReadsUpTo(int64_t bytes) { ReadLimit_ = bytes; }

bool HeldFile::Unchanged() {
    switch (State_.load()) {
    case HoldState::Changed: return false;
    case HoldState::Watched: break;
    default: return true;
    }
    if (SameAsBaseline()) return true;
    std::lock_guard<std::mutex> busy(Busy_);
    if (State_ == HoldState::Watched) TurnChanged("No lease could be held on it, so the change was only seen afterwards.");
    return false;
}

std::string HeldFile::WhyChanged() const {
    std::lock_guard<std::mutex> busy(Busy_);
    return State_ == HoldState::Changed ? Why_ : std::string();
}

void HeldFile::TurnChanged(const std::string& why) {
    const bool leased = State_ == HoldState::Leased;
    Why_ = why;
    // Changed before the writer may go on: a read that meets the change
    // afterwards sees Changed when it asks again.
    State_ = HoldState::Changed;
    ++g_changed;
    News = true;
    TellNews();
    if (leased) ::fcntl(Fd_, F_SETLEASE, F_UNLCK);
}

namespace {
// Copies the first 'bytes' of 'from' into 'to' (fewer where the file is
// shorter): 0 or an errno.
int CopyFileStart(int from, int to, int64_t bytes) {
    off_t in = 0, out = 0;
    bool plain = false;
    std::vector<char> buf;
    while (in < bytes) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(bytes - in, int64_t(1) << 30));
        if (!plain) {
            const ssize_t n = ::copy_file_range(from, &in, to, &out, want, 0);
            if (n > 0) continue;
            if (n == 0) return 0;
            if (errno == EINTR) continue;
            // Between file systems that cannot, or a kernel without it: by hand.
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
            plain = true;
            buf.resize(1 << 20);
        }
        const ssize_t r = ::pread(from, buf.data(), std::min(want, buf.size()), in);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return errno;
        if (r == 0) return 0;
        for (ssize_t done = 0; done < r;) {
            const ssize_t w = ::pwrite(to, buf.data() + done, static_cast<size_t>(r - done), out + done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return w < 0 ? errno : ENOSPC;
            done += w;
        }
        in += r;
        out += r;
    }
    return 0;
}

// An unnamed file in the copy folder, else in the system's temporary folder:
// its descriptor, or -1 with 'where' and errno telling the first refusal.
int UnnamedFile(std::string& where) {
    std::string first;
    {
        std::lock_guard<std::mutex> l(g_folderLock);
        first = g_copyFolder;
    }
    std::vector<std::string> folders;
    if (!first.empty()) folders.push_back(first);
    folders.push_back(EnvOr("TMPDIR", "/tmp"));
    int err = 0;
    where.clear();
    for (const std::string& f : folders) {
        const int fd = ::open(f.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) {
            where = f;
            return fd;
        }
        if (where.empty()) {
            where = f;
            err = errno;
        }
    }
    errno = err;
    return -1;
}
} // namespace

void HeldFile::Keep() {
    if (Fd_ < 0 || State_ != HoldState::Leased) return;
    // A signal that is no break (or one already answered) asks nothing.
    if (::fcntl(Fd_, F_GETLEASE) == F_RDLCK) return;
    if (!SameAsBaseline()) {
        TurnChanged("It was changed before it could be copied.");
        return;
    }
    std::string folder;
    const int copy = UnnamedFile(folder);
    if (copy < 0) {
        TurnChanged("No copy of it could be made: " + FileErrorText(errno, folder));
        return;
    }
    const int64_t limit = ReadLimit_.load();
    int err = WriteFaults().BeforeWrite(folder);
    if (err == 0) err = CopyFileStart(Fd_, copy, limit < 0 || limit > Size_ ? Size_ : limit);
    if (err != 0) {
        ::close(copy);
        TurnChanged("No copy of it could be made: " + FileErrorText(err, folder));
        return;
    }
    // The other program got in before the copy was whole (the lease ran out):
    // the copy may hold some of its bytes.
    if (!SameAsBaseline()) {
        ::close(copy);
        TurnChanged("The copy of it could not be finished before the other program went on writing.");
        return;
    }
    // Every later read meets the copy; then the writer may go on.
    const int original = ::dup(Fd_);
    if (original < 0 || ::dup3(copy, Fd_, O_CLOEXEC) < 0) {
        const int e = errno;
        if (original >= 0) ::close(original);
        ::close(copy);
        TurnChanged(std::string("No copy of it could be put in its place (") + std::strerror(e) + ").");
        return;
    }
    ::close(copy);
    State_ = HoldState::Kept;
    HeldFilesWatcher::Get().Remove(this);
    News = true;
    TellNews();
    ::fcntl(original, F_SETLEASE, F_UNLCK);
    ::close(original);
}

void HeldFilesCopyIn(const std::string& folder) {
    std::lock_guard<std::mutex> l(g_folderLock);
    g_copyFolder = folder;
}

void HeldFilesOnNews(std::function<void()> fn) {
    std::lock_guard<std::mutex> l(g_newsLock);
    g_onNews = std::move(fn);
}

uint64_t HeldFilesChanged() { return g_changed.load(); }

void HeldFilesUseLeases(bool on) { g_useLeases = on; }

} // namespace zv
