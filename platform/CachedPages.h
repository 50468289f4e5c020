#pragma once
// The part of a file that is in memory already, read without a read of the
// disk. A read through the page cache is no good for that: at a page another
// read marked for it the kernel starts its read-ahead, and a read that may not
// wait still asks the disk for the pages it misses. A mapping of the file
// (read at random: no read-ahead) is only looked at (mincore) and read by the
// kernel on our behalf (a write from it), so a page the file no longer has
// (cut short since) fails that write instead of raising a signal here.
#include <cstdint>
#include <utility>
#include <vector>

namespace zv {

class CachedPages {
public:
    // The bytes [from, to) of fd's file (opened for reading); Ok() is false
    // where it cannot be mapped (a file system that maps nothing).
    CachedPages(int fd, int64_t from, int64_t to);
    ~CachedPages();
    CachedPages(const CachedPages&) = delete;
    CachedPages& operator=(const CachedPages&) = delete;
    bool Ok() const { return Map_ != nullptr; }
    // The runs of [off, off + n) whose pages are all in memory now, in order.
    std::vector<std::pair<int64_t, int64_t>> InMemory(int64_t off, int64_t n) const;
    bool AllInMemory(int64_t off, int64_t n) const;
    // Bytes [off, off + n) written to the same place in 'to': the bytes
    // written, fewer where the file has become shorter (or -1 with errno).
    int64_t WriteTo(int to, int64_t off, int64_t n) const;
    // Bytes [off, off + n) into buf: the bytes read, fewer where the file
    // has become shorter (or -1 with errno).
    int64_t ReadInto(void* buf, int64_t off, int64_t n);

private:
    char* Map_ = nullptr;
    int64_t From_ = 0, Length_ = 0;   // the mapping: from a page's start, whole pages
    int Pipe_[2] = {-1, -1};
    int64_t PipeRoom_ = 0;
    bool Inside(int64_t off, int64_t n) const { return off >= From_ && n >= 0 && off + n <= From_ + Length_; }
};

} // namespace zv
