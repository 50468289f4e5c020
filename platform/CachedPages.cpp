/*
 * Maps a page-aligned span of a file. InMemory asks mincore which pages are resident. WriteTo and
 * ReadInto hand the mapped bytes to the kernel as the source of a write, so a page lost to
 * truncation ends the copy with EFAULT and a short count. Without a mapping, each method gives
 * EINVAL, an empty result or false.
 */
#include "platform/CachedPages.h"
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace zv {

namespace {
int64_t MapPageSize() {
    static const int64_t page = [] {
        const long p = ::sysconf(_SC_PAGESIZE);
        return p > 0 ? static_cast<int64_t>(p) : int64_t(4096);
    }();
    return page;
}
} // namespace

CachedPages::CachedPages(int fd, int64_t from, int64_t to) {
    const int64_t page = MapPageSize();
    if (fd < 0 || from < 0 || to <= from) return;
    // The mapping starts at the page holding from and ends on a page boundary: with 4096-byte
    // pages, from 5000 and to 9000 give From_ 4096 and Length_ (9000 − 4096 + 4095) / 4096 × 4096
    // = 8192.
    From_ = from / page * page;
    Length_ = (to - From_ + page - 1) / page * page;
    void* map = ::mmap(nullptr, static_cast<size_t>(Length_), PROT_READ, MAP_SHARED, fd, static_cast<off_t>(From_));
    if (map == MAP_FAILED) return;
    // A page the kernel reads for us is that page only.
    ::madvise(map, static_cast<size_t>(Length_), MADV_RANDOM);
    Map_ = static_cast<char*>(map);
}

CachedPages::~CachedPages() {
    if (Map_) ::munmap(Map_, static_cast<size_t>(Length_));
    for (int p : Pipe_)
        if (p >= 0) ::close(p);
}

std::vector<std::pair<int64_t, int64_t>> CachedPages::InMemory(int64_t off, int64_t n) const {
    std::vector<std::pair<int64_t, int64_t>> runs;
    if (!Map_ || n <= 0 || !Inside(off, n)) return runs;
    const int64_t page = MapPageSize();
    // These are page indexes within the mapping: From_ 4096, off 5000 and n 4000 give first 0 and
    // last (8999 − 4096) / 4096 = 1.
    const int64_t first = (off - From_) / page, last = (off + n - 1 - From_) / page;
    std::vector<unsigned char> in(static_cast<size_t>(last - first + 1));
    if (::mincore(Map_ + first * page, static_cast<size_t>(last - first + 1) * static_cast<size_t>(page), in.data()) != 0)
        return runs;
    for (size_t i = 0; i < in.size(); ++i) {
        // Only the low bit of each mincore byte marks a resident page.
        if (!(in[i] & 1)) continue;
        // Each resident page is clipped to [off, off + n) and joined to the previous run when the
        // two touch.
        const int64_t a = std::max(off, From_ + (first + static_cast<int64_t>(i)) * page);
        const int64_t b = std::min(off + n, From_ + (first + static_cast<int64_t>(i) + 1) * page);
        if (!runs.empty() && runs.back().second == a) runs.back().second = b;
        else runs.emplace_back(a, b);
    }
    return runs;
}

bool CachedPages::AllInMemory(int64_t off, int64_t n) const {
    const auto runs = InMemory(off, n);
    // This is true only for one run covering the whole range, so n ≤ 0 gives false.
    return runs.size() == 1 && runs[0].first == off && runs[0].second == off + n;
}

int64_t CachedPages::WriteTo(int to, int64_t off, int64_t n) const {
    if (!Map_ || !Inside(off, n)) {
        errno = EINVAL;
        return -1;
    }
    int64_t done = 0;
    while (done < n) {
        const ssize_t w = ::pwrite(to, Map_ + (off - From_) + done, static_cast<size_t>(n - done), static_cast<off_t>(off + done));
        if (w < 0 && errno == EINTR) continue;
        // A page past the file's end now: what came before it is all there is.
        if (w < 0 && errno == EFAULT) break;
        // A failure after some bytes reports those bytes and leaves errno set.
        if (w < 0) return done > 0 ? done : -1;
        if (w == 0) break;
        done += w;
    }
    return done;
}

int64_t CachedPages::ReadInto(void* buf, int64_t off, int64_t n) {
    if (!Map_ || !Inside(off, n)) {
        errno = EINVAL;
        return -1;
    }
    // Through a pipe of our own: the kernel reads the mapping, never this thread.
    if (Pipe_[0] < 0) {
        if (::pipe2(Pipe_, O_CLOEXEC) != 0) return -1;
        const int room = ::fcntl(Pipe_[1], F_GETPIPE_SZ);
        PipeRoom_ = room > 0 ? room : 4096;
    }
    auto* out = static_cast<char*>(buf);
    int64_t done = 0;
    while (done < n) {
        // Each chunk fits the pipe, which is empty here, so the write never waits for a reader on
        // this same thread.
        const ssize_t w = ::write(Pipe_[1], Map_ + (off - From_) + done, static_cast<size_t>(std::min(n - done, PipeRoom_)));
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno == EFAULT) break;
        if (w <= 0) return done > 0 ? done : -1;
        // The whole chunk is read back before the next write, so the pipe is empty again.
        for (ssize_t got = 0; got < w;) {
            const ssize_t r = ::read(Pipe_[0], out + done + got, static_cast<size_t>(w - got));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return -1;   // cannot be: the bytes are in the pipe
            got += r;
        }
        done += w;
    }
    return done;
}

} // namespace zv
