#pragma once
// Hands what a long write has put in a file to the disk every few dozen
// megabytes, so a closing fsync finds little left to write instead of all of
// it. Written data also waits in the device's own cache until a flush asks for
// it, so each run is made durable (fdatasync) by a helper thread while the
// writing goes on; the closing fsync then has only the last run left.
//
// The helper starts with the first full run. Finish lets it end the flush
// asked for last, joins it and returns the first failure it met (an errno, 0 for none): a flush that saw a
// failure has taken it from the file, so a later fsync would not report it.
// Call Finish before the file is closed; the destructor finishes too.
#include <cstdint>
#include <memory>

namespace zv {

class WriteBehind {
public:
    WriteBehind();
    ~WriteBehind();
    WriteBehind(WriteBehind&&) noexcept;
    WriteBehind& operator=(WriteBehind&&) noexcept;
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // n more bytes were written to fd, after those counted before.
    void Written(int fd, int64_t n);
    int Finish();

private:
    struct Flusher;
    std::unique_ptr<Flusher> Helper;
    int64_t End = 0, Handed = 0;   // bytes written; those handed to the disk
};

// Asks the disk to start on what a long write has put in a file, every few
// dozen megabytes, and does not wait for it: the file's dirty pages stay few
// while nothing waits for the disk. For files that need not be durable when
// their writing ends (a save that takes one over makes it so itself).
class WriteStart {
public:
    // n more bytes were written to fd, after those counted before.
    void Written(int fd, int64_t n);

private:
    int64_t End = 0, Handed = 0;
};

} // namespace zv
