#include "storage/StoreFileIO.h"
#include "platform/CachedPages.h"
#include "platform/Env.h"
#include "platform/FileReplacer.h"
#include "platform/HeldFile.h"
#include "platform/Paths.h"
#include "platform/VbError.h"
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/io_uring.h>
#include <memory>
#include <mutex>
#include <new>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

namespace zv {

namespace {
int OpenForWrite(const std::string& path, bool truncate) {
    // Readers that deny writing hold a shared lock: honour it, asked before
    // the file is opened for writing, which would make a reader holding a
    // lease let go of it.
    if (HeldByReaders(path)) RaiseFileError(EWOULDBLOCK, path);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) RaiseFileError(errno, path);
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

int StoreOpenForRead(const std::string& path, bool denyWrite) { return OpenFileToRead(path, denyWrite); }

void StoreReadAt(int fd, int64_t pos, void* buf, size_t n) {
    if (pos < 1) RaiseVbError(vbErrBadFileMode, "Bad file position");
    const int64_t got = ReadAtMost(fd, buf, n, pos - 1);
    if (got < 0) RaiseVbError(vbErrDeviceIO);
    if (got < static_cast<int64_t>(n)) RaiseVbError(vbErrInputPastEnd);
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
// A region a read that may not wait was refused for (tmpfs, FUSE): whether
// its pages are in memory was not asked.
constexpr char Refused = 2;

// Read-ahead off while the pieces are read, and back on however the read ends.
struct NoReadAhead {
    int Fd;
    explicit NoReadAhead(int fd) : Fd(fd) { ::posix_fadvise(Fd, 0, 0, POSIX_FADV_RANDOM); }
    ~NoReadAhead() { ::posix_fadvise(Fd, 0, 0, POSIX_FADV_NORMAL); }
};

// Many reads handed to the kernel in one call (an io_uring): a piece in memory
// is read within the call, the others go to the disk together and are waited
// for together. A call to the kernel costs more than the read of a piece in
// memory, and a repaint reads thousands. One ring for the process, made on
// first use; a kernel that offers none, or a ring in use by another thread,
// leaves the reads to the plain calls.
class ReadRing {
public:
    static constexpr unsigned Entries = 256;

    // Locked for the caller, or nullptr.
    static ReadRing* Take() {
        static ReadRing ring;
        if (!ring.Ok() || !ring.Lock.try_lock()) return nullptr;
        return &ring;
    }
    void Give() { Lock.unlock(); }

    // Reads every region; 'whole' gets 1 for each read in full (Refused
    // where the file system cannot read without waiting). Returns with
    // nothing in flight, whatever happened. 'nowait': a region not in memory
    // is left unread.
    void Read(int fd, const std::vector<StoreRegion>& regions, std::vector<char>& whole, bool nowait = false) {
        whole.assign(regions.size(), 0);
        size_t next = 0, inFlight = 0;
        unsigned queued = 0;   // in the ring, not yet taken by the kernel
        while ((!Broken && next < regions.size()) || queued > 0 || inFlight > 0) {
            unsigned tail = *SqTail;
            while (!Broken && next < regions.size() && inFlight + queued < Entries) {
                const unsigned at = tail & *SqMask;
                io_uring_sqe& e = Sqes[at];
                std::memset(&e, 0, sizeof e);
                e.opcode = IORING_OP_READ;
                e.fd = fd;
                e.addr = reinterpret_cast<uint64_t>(regions[next].Buf);
                e.len = static_cast<uint32_t>(regions[next].Bytes);
                e.off = static_cast<uint64_t>(regions[next].Pos - 1);
                e.rw_flags = nowait ? RWF_NOWAIT : 0;
                e.user_data = next;
                SqArray[at] = at;
                ++tail;
                ++queued;
                ++next;
            }
            __atomic_store_n(SqTail, tail, __ATOMIC_RELEASE);
            const long took = ::syscall(__NR_io_uring_enter, Fd, queued, inFlight + queued > 0 ? 1u : 0u,
                                        IORING_ENTER_GETEVENTS, nullptr, 0);
            if (took >= 0) {
                queued -= static_cast<unsigned>(took);
                inFlight += static_cast<size_t>(took);
            } else if (errno != EINTR && errno != EAGAIN && errno != EBUSY) {
                // What the kernel did not take is taken back; what it took is waited for.
                Broken = true;
                __atomic_store_n(SqTail, __atomic_load_n(SqHead, __ATOMIC_ACQUIRE), __ATOMIC_RELEASE);
                queued = 0;
            }
            unsigned head = *CqHead;
            while (head != __atomic_load_n(CqTail, __ATOMIC_ACQUIRE)) {
                const io_uring_cqe& c = Cqes[head & *CqMask];
                const size_t i = static_cast<size_t>(c.user_data);
                if (i < regions.size() && c.res >= 0 && static_cast<size_t>(c.res) == regions[i].Bytes) whole[i] = 1;
                else if (i < regions.size() && c.res == -EOPNOTSUPP) whole[i] = Refused;
                ++head;
                --inFlight;
            }
            __atomic_store_n(CqHead, head, __ATOMIC_RELEASE);
        }
    }

private:
    std::mutex Lock;
    int Fd = -1;
    bool Broken = false;
    void* SqRing = nullptr;
    void* CqRing = nullptr;
    size_t SqSize = 0, CqSize = 0, SqesSize = 0;
    unsigned *SqHead = nullptr, *SqTail = nullptr, *SqMask = nullptr, *SqArray = nullptr;
    unsigned *CqHead = nullptr, *CqTail = nullptr, *CqMask = nullptr;
    io_uring_sqe* Sqes = nullptr;
    io_uring_cqe* Cqes = nullptr;

    bool Ok() const { return Fd >= 0 && !Broken; }

    ReadRing() {
        io_uring_params p{};
        Fd = static_cast<int>(::syscall(__NR_io_uring_setup, Entries, &p));
        if (Fd < 0) return;
        SqSize = p.sq_off.array + p.sq_entries * sizeof(unsigned);
        CqSize = p.cq_off.cqes + p.cq_entries * sizeof(io_uring_cqe);
        SqesSize = p.sq_entries * sizeof(io_uring_sqe);
        SqRing = ::mmap(nullptr, SqSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, Fd, IORING_OFF_SQ_RING);
        CqRing = ::mmap(nullptr, CqSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, Fd, IORING_OFF_CQ_RING);
        void* sqes = ::mmap(nullptr, SqesSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, Fd, IORING_OFF_SQES);
        if (SqRing == MAP_FAILED || CqRing == MAP_FAILED || sqes == MAP_FAILED || p.sq_entries < Entries ||
            p.cq_entries < Entries) {
            if (sqes != MAP_FAILED) ::munmap(sqes, SqesSize);
            Release();
            return;
        }
        auto* sq = static_cast<char*>(SqRing);
        auto* cq = static_cast<char*>(CqRing);
        SqHead = reinterpret_cast<unsigned*>(sq + p.sq_off.head);
        SqTail = reinterpret_cast<unsigned*>(sq + p.sq_off.tail);
        SqMask = reinterpret_cast<unsigned*>(sq + p.sq_off.ring_mask);
        SqArray = reinterpret_cast<unsigned*>(sq + p.sq_off.array);
        CqHead = reinterpret_cast<unsigned*>(cq + p.cq_off.head);
        CqTail = reinterpret_cast<unsigned*>(cq + p.cq_off.tail);
        CqMask = reinterpret_cast<unsigned*>(cq + p.cq_off.ring_mask);
        Cqes = reinterpret_cast<io_uring_cqe*>(cq + p.cq_off.cqes);
        Sqes = static_cast<io_uring_sqe*>(sqes);
    }
    ~ReadRing() {
        if (Sqes) ::munmap(Sqes, SqesSize);
        Release();
    }
    void Release() {
        if (SqRing && SqRing != MAP_FAILED) ::munmap(SqRing, SqSize);
        if (CqRing && CqRing != MAP_FAILED) ::munmap(CqRing, CqSize);
        SqRing = CqRing = nullptr;
        Sqes = nullptr;
        if (Fd >= 0) ::close(Fd);
        Fd = -1;
    }
};
} // namespace

namespace {
void CheckRegionPositions(const std::vector<StoreRegion>& regions) {
    for (const StoreRegion& r : regions)
        if (r.Pos < 1) RaiseVbError(vbErrBadFileMode, "Bad file position");
}

// Through the ring when it is free; else empty.
std::vector<char> ReadThroughRing(int fd, const std::vector<StoreRegion>& regions, bool nowait) {
    std::vector<char> whole;
    if (ReadRing* ring = ReadRing::Take()) {
        ring->Read(fd, regions, whole, nowait);
        ring->Give();
    }
    return whole;
}

// What is in memory, one plain call a region, without waiting: 1 for each
// region read whole. A file system that cannot say so leaves every region
// unread from the first it refuses on (Refused).
std::vector<char> ReadInMemoryPlainly(int fd, const std::vector<StoreRegion>& regions) {
    std::vector<char> whole(regions.size(), 0);
    for (size_t i = 0; i < regions.size(); ++i) {
        iovec v{regions[i].Buf, regions[i].Bytes};
        const ssize_t got = ::preadv2(fd, &v, 1, static_cast<off_t>(regions[i].Pos - 1), RWF_NOWAIT);
        if (got == static_cast<ssize_t>(regions[i].Bytes)) {
            whole[i] = 1;
        } else if (got < 0 && errno == EOPNOTSUPP) {
            std::fill(whole.begin() + static_cast<std::ptrdiff_t>(i), whole.end(), Refused);
            break;
        } else if (got < 0 && errno != EAGAIN && errno != EINTR) {
            break;
        }
    }
    return whole;
}
} // namespace

namespace {
// Each region's pages read straight from the disk, nothing ahead of them.
void ReadStraightFromDisk(int fd, const std::vector<StoreRegion>& regions);
} // namespace

std::vector<char> StoreReadRegionsInMemory(int fd, const std::vector<StoreRegion>& regions) {
    CheckRegionPositions(regions);
    NoReadAhead random(fd);
    std::vector<char> whole = ReadThroughRing(fd, regions, true);
    if (whole.empty()) whole = ReadInMemoryPlainly(fd, regions);
    // Where the file system reads nothing without waiting (tmpfs, FUSE), what
    // is in memory is found through a mapping instead, and the pages that are
    // not are asked of the disk, as a read that may not wait would have.
    std::vector<StoreRegion> refused;
    for (size_t i = 0; i < regions.size(); ++i)
        if (whole[i] == Refused) refused.push_back(regions[i]);
    if (refused.empty()) return whole;
    const std::vector<char> mapped = StoreReadRegionsInMemoryExactly(fd, refused);
    std::vector<StoreRegion> missing;
    for (size_t i = 0, k = 0; i < regions.size(); ++i) {
        if (whole[i] != Refused) continue;
        whole[i] = mapped[k];
        if (!mapped[k]) missing.push_back(regions[i]);
        ++k;
    }
    StoreAskForRegions(fd, missing);
    return whole;
}

void StoreReadRegions(int fd, const std::vector<StoreRegion>& regions) {
    CheckRegionPositions(regions);
    NoReadAhead random(fd);
    std::vector<char> whole = ReadThroughRing(fd, regions, false);
    // Else first what is in memory, without waiting.
    if (whole.empty()) whole = ReadInMemoryPlainly(fd, regions);
    // A piece not read whole has its pages asked for and is read in the
    // second round, where a file that ends early raises.
    std::vector<size_t> waiting;
    for (size_t i = 0; i < regions.size(); ++i) {
        if (whole[i] == 1) continue;
        const StoreRegion& r = regions[i];
        ::posix_fadvise(fd, static_cast<off_t>(r.Pos - 1), static_cast<off_t>(r.Bytes), POSIX_FADV_WILLNEED);
        waiting.push_back(i);
    }
    for (size_t i : waiting) StoreReadAt(fd, regions[i].Pos, regions[i].Buf, regions[i].Bytes);
}

void StoreReadRegionsExactly(int fd, const std::vector<StoreRegion>& regions) {
    // Advice for no read-ahead holds only until a read meets a page another
    // read marked for it (a file dialog's look at the file, its header's
    // reads, a player's): from there the kernel reads ahead for this
    // description too, a window at a time, and reads spread over the file
    // meet the next window's mark each time: a paint read all of it. What is
    // in memory already (a file just written, or read before) is taken from
    // there without a read of the disk; only the rest is asked of the disk,
    // straight.
    const std::vector<char> whole = StoreReadRegionsInMemoryExactly(fd, regions);
    std::vector<StoreRegion> disk;
    for (size_t i = 0; i < regions.size(); ++i)
        if (!whole[i]) disk.push_back(regions[i]);
    if (!disk.empty()) ReadStraightFromDisk(fd, disk);
}

std::vector<char> StoreReadRegionsInMemoryExactly(int fd, const std::vector<StoreRegion>& regions) {
    CheckRegionPositions(regions);
    std::vector<char> whole(regions.size(), 0);
    if (regions.empty()) return whole;
    int64_t from = INT64_MAX, to = 0;
    for (const StoreRegion& r : regions) {
        from = std::min(from, r.Pos - 1);
        to = std::max(to, r.Pos - 1 + static_cast<int64_t>(r.Bytes));
    }
    CachedPages cached(fd, from, to);
    if (!cached.Ok()) return whole;
    for (size_t i = 0; i < regions.size(); ++i) {
        const auto n = static_cast<int64_t>(regions[i].Bytes);
        whole[i] = cached.AllInMemory(regions[i].Pos - 1, n) && cached.ReadInto(regions[i].Buf, regions[i].Pos - 1, n) == n;
    }
    return whole;
}

namespace {
// Where a read straight from the disk may start and end, in the file and in
// memory: what the file system says (a disk's sector, 512 bytes on most),
// else a page. A paint's samples far apart take a sector each, not a page.
int64_t DirectReadUnit(int fd) {
    constexpr int64_t Page = 4096;
    struct statx st {};
#ifdef STATX_DIOALIGN
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_DIOALIGN, &st) == 0 && (st.stx_mask & STATX_DIOALIGN)) {
        const int64_t unit = std::max<int64_t>(st.stx_dio_offset_align, st.stx_dio_mem_align);
        if (unit >= 512 && unit <= Page && (unit & (unit - 1)) == 0) return unit;
    }
#endif
    return Page;
}

void ReadStraightFromDisk(int fd, const std::vector<StoreRegion>& regions) {
    const int direct = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_DIRECT);
    if (direct < 0) return StoreReadRegions(fd, regions);
    struct Closer {
        int Fd;
        ~Closer() { ::close(Fd); }
    } closer{direct};
    ::fcntl(direct, F_SETFL, ::fcntl(direct, F_GETFL) & ~O_NONBLOCK);
    // Each region's sectors; regions whose sectors touch share one read. A
    // batch at a time, as many as the ring keeps under way.
    const int64_t Unit = DirectReadUnit(direct);
    constexpr int64_t MostSpan = int64_t(256) << 10;
    std::vector<StoreRegion> rest;   // left to the page cache: the file's end, a refusal
    for (size_t first = 0; first < regions.size();) {
        struct Span {
            int64_t From, To;     // bytes, from 0
            size_t First, Last;   // its regions [First, Last)
        };
        std::vector<Span> spans;
        size_t next = first;
        for (; next < regions.size() && spans.size() < ReadRing::Entries; ++next) {
            const int64_t from = (regions[next].Pos - 1) / Unit * Unit;
            const int64_t to = (regions[next].Pos - 1 + static_cast<int64_t>(regions[next].Bytes) + Unit - 1) / Unit * Unit;
            if (!spans.empty() && from <= spans.back().To && to - spans.back().From <= MostSpan) {
                spans.back().From = std::min(spans.back().From, from);
                spans.back().To = std::max(spans.back().To, to);
                spans.back().Last = next + 1;
            } else {
                spans.push_back({from, to, next, next + 1});
            }
        }
        int64_t total = 0;
        for (const Span& sp : spans) total += sp.To - sp.From;
        std::unique_ptr<char, decltype(&std::free)> buf(static_cast<char*>(std::aligned_alloc(4096, static_cast<size_t>((total + 4095) / 4096 * 4096))), &std::free);
        if (!buf) throw std::bad_alloc();
        // Its pages in memory before the kernel reads into them: btrfs reads
        // straight only into pages there at once, and reads what it could not
        // so through the page cache, with the read-ahead that sets going.
        std::memset(buf.get(), 0, static_cast<size_t>(total));
        std::vector<StoreRegion> reads;
        int64_t off = 0;
        for (const Span& sp : spans) {
            reads.push_back({sp.From + 1, static_cast<size_t>(sp.To - sp.From), buf.get() + off});
            off += sp.To - sp.From;
        }
        std::vector<char> whole = ReadThroughRing(direct, reads, false);
        if (whole.empty()) {
            whole.assign(reads.size(), 0);
            for (size_t i = 0; i < reads.size(); ++i)
                whole[i] = ReadAtMost(direct, reads[i].Buf, reads[i].Bytes, reads[i].Pos - 1) == static_cast<int64_t>(reads[i].Bytes);
        }
        for (size_t i = 0; i < spans.size(); ++i) {
            for (size_t k = spans[i].First; k < spans[i].Last; ++k) {
                if (!whole[i]) {
                    rest.push_back(regions[k]);
                    continue;
                }
                const char* at = static_cast<const char*>(reads[i].Buf) + (regions[k].Pos - 1 - spans[i].From);
                std::memcpy(regions[k].Buf, at, regions[k].Bytes);
            }
        }
        first = next;
    }
    if (!rest.empty()) StoreReadRegions(fd, rest);
}
} // namespace

void StoreAskForRegions(int fd, const std::vector<StoreRegion>& regions) {
    for (const StoreRegion& r : regions)
        if (r.Pos >= 1)
            ::posix_fadvise(fd, static_cast<off_t>(r.Pos - 1), static_cast<off_t>(r.Bytes), POSIX_FADV_WILLNEED);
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
