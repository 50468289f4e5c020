#include "platform/WriteBehind.h"
#include <cerrno>
#include <fcntl.h>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace zv {

// The helper: flushes the file whenever a run is due, until told to stop.
struct WriteBehind::Flusher {
    explicit Flusher(int fd) : Fd(fd), Thread([this] { Run(); }) {}
    ~Flusher() { Stop(); }

    void Ask() {
        {
            std::lock_guard<std::mutex> hold(Lock);
            Due = true;
        }
        Wake.notify_one();
    }
    // Joins the thread once the flush asked for last is done.
    int Stop() {
        {
            std::lock_guard<std::mutex> hold(Lock);
            Stopping = true;
        }
        Wake.notify_one();
        if (Thread.joinable()) Thread.join();
        return Failure;
    }

private:
    void Run() {
        std::unique_lock<std::mutex> hold(Lock);
        while (true) {
            Wake.wait(hold, [this] { return Due || Stopping; });
            if (!Due) return;
            Due = false;
            hold.unlock();
            const int rc = ::fdatasync(Fd);
            const int err = rc == 0 ? 0 : errno;
            hold.lock();
            if (err != 0 && Failure == 0) Failure = err;
        }
    }

    const int Fd;
    std::mutex Lock;                 // guards Due, Stopping and Failure
    std::condition_variable Wake;
    bool Due = false, Stopping = false;
    int Failure = 0;
    std::thread Thread;              // last: starts once the rest is set
};

WriteBehind::WriteBehind() = default;
WriteBehind::~WriteBehind() { Finish(); }
WriteBehind::WriteBehind(WriteBehind&&) noexcept = default;

WriteBehind& WriteBehind::operator=(WriteBehind&& other) noexcept {
    if (this != &other) {
        Finish();
        Helper = std::move(other.Helper);
        End = other.End;
        Handed = other.Handed;
    }
    return *this;
}

namespace {
// Bytes written between two hand-overs to the disk.
constexpr int64_t Run = 32LL << 20;
} // namespace

void WriteBehind::Written(int fd, int64_t n) {
    End += n;
    if (End - Handed < Run) return;
    if (!Helper) Helper = std::make_unique<Flusher>(fd);
    Helper->Ask();
    Handed = End;
}

int WriteBehind::Finish() {
    if (!Helper) return 0;
    const int err = Helper->Stop();
    Helper.reset();
    return err;
}

void WriteStart::Written(int fd, int64_t n) {
    End += n;
    if (End - Handed < Run) return;
    // Only starts the writing: a failure is met by the write or fsync that follows.
    ::sync_file_range(fd, Handed, End - Handed, SYNC_FILE_RANGE_WRITE);
    Handed = End;
}

} // namespace zv
