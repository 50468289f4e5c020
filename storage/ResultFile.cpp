#include "storage/ResultFile.h"
#include "app/FileHelpers.h"
#include "platform/Env.h"
#include "platform/FileReplacer.h"
#include "platform/VbError.h"
#include "storage/WoroFileBlockMod.h"
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace zv {

namespace {

// Block offsets are 32-bit: a file holds at most this many bytes of frames.
constexpr int64_t MaxPartBytes = 2047LL * 1048576;
// Bytes gathered before one write.
constexpr size_t WriteRun = 1 << 20;
// Runs are handed over in whole pages, so no page of the file is copied into
// twice.
constexpr size_t DiskBlock = 4096;

void DeleteQuietly(const std::string& name) {
    if (!name.empty()) DeleteRunFolderFile(name);
}

// Writes n bytes to the part's file: 0, or the errno of the failure.
int WriteOut(int fd, WriteStart& start, const unsigned char* p, size_t n);

} // namespace

// The thread that writes the runs handed to it, in order, and the buffers
// they are gathered in: while it writes one, the next is gathered.
struct ResultFile::Writer {
    // A run is added while fewer than WriteRun bytes wait, after at most a
    // block's rest; the room is not cleared first.
    static constexpr size_t Room = 2 * WriteRun + DiskBlock;
    static constexpr int Buffers = 3;

    Writer() {
        for (int i = 0; i < Buffers; ++i) {
            void* room = std::aligned_alloc(DiskBlock, Room);
            if (!room) throw std::bad_alloc();
            Owned.emplace_back(static_cast<unsigned char*>(room));
            Free.push_back(Owned.back().get());
        }
    }
    ~Writer() {
        {
            std::lock_guard<std::mutex> hold(Lock);
            Stopping = true;
        }
        Wake.notify_all();
        if (Thread.joinable()) Thread.join();
    }

    // A free buffer, once the thread has finished with one.
    unsigned char* Take() {
        std::unique_lock<std::mutex> hold(Lock);
        Wake.wait(hold, [this] { return !Free.empty(); });
        unsigned char* b = Free.back();
        Free.pop_back();
        return b;
    }
    void Hand(Part& part, unsigned char* buf, size_t bytes) {
        {
            std::lock_guard<std::mutex> hold(Lock);
            Queue.push_back({&part, buf, bytes});
        }
        if (!Thread.joinable()) Thread = std::thread([this] { Run(); });
        Wake.notify_all();
    }
    // Waits until every run handed over is written; the first failure met
    // (errno, 0 for none) and its file.
    int Drain(std::string& file) {
        std::unique_lock<std::mutex> hold(Lock);
        Wake.wait(hold, [this] { return Queue.empty() && !Writing; });
        file = FailedFile;
        return Failure;
    }
    int FailureSoFar(std::string& file) {
        std::lock_guard<std::mutex> hold(Lock);
        file = FailedFile;
        return Failure;
    }

private:
    struct Job {
        Part* Into;
        unsigned char* Buf;
        size_t Bytes;
    };
    void Run() {
        std::unique_lock<std::mutex> hold(Lock);
        while (true) {
            Wake.wait(hold, [this] { return Stopping || !Queue.empty(); });
            if (Queue.empty()) return;
            const Job j = Queue.front();
            Queue.pop_front();
            Writing = true;
            const bool skip = Failure != 0;   // a file that failed gets no more
            hold.unlock();
            const int err = skip ? 0 : WriteOut(j.Into->Fd, j.Into->Start, j.Buf, j.Bytes);
            hold.lock();
            if (err != 0 && Failure == 0) {
                Failure = err;
                FailedFile = j.Into->Name;
            }
            Writing = false;
            Free.push_back(j.Buf);
            Wake.notify_all();
        }
    }

    struct FreeAligned {
        void operator()(unsigned char* p) const { std::free(p); }
    };
    std::vector<std::unique_ptr<unsigned char[], FreeAligned>> Owned;
    std::mutex Lock;   // guards what follows
    std::condition_variable Wake;
    std::vector<unsigned char*> Free;
    std::deque<Job> Queue;
    bool Writing = false, Stopping = false;
    int Failure = 0;
    std::string FailedFile;
    std::thread Thread;
};

ResultFile::ResultFile(int channels, int bits)
    : Channels(channels == 2 ? 2 : 1), Bits(bits == 8 ? 8 : 16), FrameBytes((bits == 8 ? 1 : 2) * (channels == 2 ? 2 : 1)),
      Disk(std::make_unique<Writer>()) {
    Out = Disk->Take();
}

ResultFile::~ResultFile() {
    Disk.reset();   // its runs written or dropped: the files go next
    for (Part& p : Parts) {
        if (p.Fd >= 0) ::close(p.Fd);
        DeleteQuietly(p.Name);
    }
}

void ResultFile::NewPart() {
    Part p;
    p.Name = NewTempFileName();
    if (p.Name.empty()) RaiseNoTempName();
    p.Fd = ::open(p.Name.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    const int err = errno;
    Parts.push_back(std::move(p));
    if (Parts.back().Fd < 0) RaiseFileError(err, Parts.back().Name);
}

namespace {

int WriteOut(int fd, WriteStart& start, const unsigned char* p, size_t n) {
    const size_t all = n;
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return w < 0 ? errno : ENOSPC;
        p += w;
        n -= static_cast<size_t>(w);
    }
    start.Written(fd, static_cast<int64_t>(all));
    return 0;
}

} // namespace

void ResultFile::WriteAll(Part& part, const unsigned char* p, size_t n) {
    if (int err = WriteFaults().BeforeWrite(part.Name)) RaiseFileError(err, part.Name);
    if (int err = WriteOut(part.Fd, part.Start, p, n)) RaiseFileError(err, part.Name);
}

void ResultFile::Reserve(int64_t frames) {
    const int64_t maxFrames = MaxPartBytes / FrameBytes;
    while (static_cast<int64_t>(Parts.size()) * maxFrames < frames) NewPart();
}

void ResultFile::CloseParts() {
    for (Part& p : Parts) {
        if (p.Fd < 0) continue;
        const int fd = p.Fd;
        p.Fd = -1;
        if (::close(fd) != 0) RaiseFileError(errno, p.Name);
    }
}

void ResultFile::Flush(bool last) {
    Part& part = Parts[Cur];
    std::string failed;
    if (int err = last ? Disk->Drain(failed) : Disk->FailureSoFar(failed)) RaiseFileError(err, failed);
    const size_t whole = OutUsed / DiskBlock * DiskBlock;
    const size_t rest = OutUsed - whole;
    if (last) {
        if (whole > 0) WriteAll(part, Out, whole);
        if (rest > 0) WriteAll(part, Out + whole, rest);
        OutUsed = 0;
        return;
    }
    if (whole == 0) return;
    if (int err = WriteFaults().BeforeWrite(part.Name)) RaiseFileError(err, part.Name);
    unsigned char* next = Disk->Take();
    if (rest > 0) std::memcpy(next, Out + whole, rest);
    Disk->Hand(part, Out, whole);
    Out = next;
    OutUsed = rest;
}

int64_t ResultFile::RoomInPart(int64_t frames) {
    const int64_t maxFrames = MaxPartBytes / FrameBytes;
    if (Parts.empty()) NewPart();
    if (Parts[Cur].Frames == maxFrames) {
        if (OutUsed > 0) Flush(true);
        if (Cur + 1 == Parts.size()) NewPart();
        ++Cur;
    }
    if (!Parts[Cur].Begun) {
        // Room for a WAVE header, so a save of the whole result can take the file as it is.
        std::memset(Out + OutUsed, 0, ResultHeaderRoom);
        OutUsed += ResultHeaderRoom;
        Parts[Cur].Begun = true;
    }
    return std::min(frames, maxFrames - Parts[Cur].Frames);
}

void ResultFile::WriteFrames(const int16_t* a, const int16_t* b, int64_t frames) {
    int64_t done = 0;
    while (done < frames) {
        const int64_t n = std::min(RoomInPart(frames - done), static_cast<int64_t>(WriteRun / FrameBytes));
        unsigned char* o = Out + OutUsed;
        const int16_t* l = a + done;
        const int16_t* r = b ? b + done : nullptr;
        if (Bits == 16 && Channels == 1) {
            std::memcpy(o, l, static_cast<size_t>(n) * 2);   // memory is little-endian already
        } else if (Bits == 16) {
            auto* w = reinterpret_cast<int16_t*>(o);
            for (int64_t i = 0; i < n; ++i) {
                w[2 * i] = l[i];
                w[2 * i + 1] = r[i];
            }
        } else {
            // 8-bit data is unsigned; a value outside -128..127 has no byte.
            int16_t lo = 0, hi = 0;
            if (Channels == 1) {
                for (int64_t i = 0; i < n; ++i) {
                    lo = std::min(lo, l[i]);
                    hi = std::max(hi, l[i]);
                    o[i] = static_cast<unsigned char>(l[i] + 128);
                }
            } else {
                for (int64_t i = 0; i < n; ++i) {
                    lo = std::min(lo, std::min(l[i], r[i]));
                    hi = std::max(hi, std::max(l[i], r[i]));
                    o[2 * i] = static_cast<unsigned char>(l[i] + 128);
                    o[2 * i + 1] = static_cast<unsigned char>(r[i] + 128);
                }
            }
            if (lo < -128 || hi > 127) RaiseVbError(vbErrOverflow);
        }
        OutUsed += static_cast<size_t>(n * FrameBytes);
        Parts[Cur].Frames += n;
        done += n;
        if (OutUsed >= WriteRun) Flush();
    }
}

void ResultFile::Append(int channel, const int16_t* v, int32_t n) {
    if (n <= 0) return;
    if (channel < 0 || channel >= Channels) RaiseVbError(vbErrSubscript);
    Made[channel] += n;
    if (Channels == 1) {
        WriteFrames(v, nullptr, n);
        return;
    }
    // At most one channel has samples waiting; the other's new ones pair with
    // them straight from v.
    const int other = 1 - channel;
    if (Pending[channel].empty() && !Pending[other].empty()) {
        const int32_t ready = static_cast<int32_t>(std::min<size_t>(Pending[other].size(), static_cast<size_t>(n)));
        const int16_t* from[2];
        from[channel] = v;
        from[other] = Pending[other].data();
        WriteFrames(from[0], from[1], ready);
        Pending[other].erase(Pending[other].begin(), Pending[other].begin() + ready);
        v += ready;
        n -= ready;
    }
    Pending[channel].insert(Pending[channel].end(), v, v + n);
}

void ResultFile::AppendFrames(const int16_t* left, const int16_t* right, int32_t n) {
    if (Channels == 1 || !Pending[0].empty() || !Pending[1].empty()) {
        Append(0, left, n);
        if (Channels == 2) Append(1, right, n);
        return;
    }
    if (n <= 0) return;
    Made[0] += n;
    Made[1] += n;
    WriteFrames(left, right, n);
}

void ResultFile::AppendCoded(const unsigned char* bytes, int64_t n) {
    if (n <= 0) return;
    if (!Pending[0].empty() || !Pending[1].empty()) RaiseVbError(vbErrSubscript);
    Made[0] += n;
    Made[1] += Channels == 2 ? n : 0;
    // Gathered as samples are, so the writes keep to whole disk blocks.
    while (n > 0) {
        const int64_t k = std::min(RoomInPart(n), static_cast<int64_t>(WriteRun / FrameBytes));
        std::memcpy(Out + OutUsed, bytes, static_cast<size_t>(k * FrameBytes));
        OutUsed += static_cast<size_t>(k * FrameBytes);
        Parts[Cur].Frames += k;
        bytes += k * FrameBytes;
        n -= k;
        if (OutUsed >= WriteRun) Flush();
    }
}

void ResultFile::Finish(BlockCarrBuffClass& Left, BlockCarrBuffClass* Right) {
    // The shorter channel is filled up to whole frames; its blocks stop at its
    // own length.
    if (Channels == 2 && Pending[0].size() != Pending[1].size()) {
        const size_t n = std::max(Pending[0].size(), Pending[1].size());
        Pending[0].resize(n, 0);
        Pending[1].resize(n, 0);
    }
    if (!Pending[0].empty()) WriteFrames(Pending[0].data(), Channels == 2 ? Pending[1].data() : nullptr, static_cast<int64_t>(Pending[0].size()));
    Pending[0].clear();
    Pending[1].clear();
    if (OutUsed > 0) Flush(true);
    CloseParts();

    std::vector<int32_t> lists[2] = {std::vector<int32_t>(1, 0), std::vector<int32_t>(1, 0)};
    try {
        const int64_t blockLen = StoreBlockLength();
        const int bps = Bits / 8;
        int64_t frameBase = 0;   // frames of the earlier parts
        for (Part& p : Parts) {
            if (p.Frames == 0) continue;   // reserved, never written: the destructor deletes it
            const int32_t slot = OrgFileAdd(p.Name, Channels, Bits);
            OrgFiles[slot].Result = true;
            p.Name.clear();   // the store owns the file now
            for (int64_t f = 0; f < p.Frames; f += blockLen) {
                int32_t made[2] = {0, 0};
                for (int c = 0; c < Channels; ++c) {
                    const int64_t len = std::min({blockLen, p.Frames - f, Made[c] - (frameBase + f)});
                    if (len <= 0) continue;
                    const int32_t b = BlockNew(static_cast<int32_t>(len), BlkSilence);
                    lists[c].push_back(b);
                    BlockInfo& blk = Blocks[b];
                    blk.Kind = BlkOrgFile;
                    blk.FileIndex = slot;
                    blk.FileOffset = static_cast<int32_t>(1 + ResultHeaderRoom + f * FrameBytes + c * bps);
                    blk.WavePos = static_cast<int32_t>(frameBase + f + 1);
                    OrgFiles[slot].UseCount += 1;
                    made[c] = b;
                }
                if (Channels == 2 && made[0] && made[1] && Blocks[made[0]].Length == Blocks[made[1]].Length &&
                    StorePolicy.FullOperations)
                    OrgBlockPairAdd(made[0], made[1]);
            }
            frameBase += p.Frames;
        }
        Left.BuffBlocksPutFresh(lists[0]);
        lists[0].assign(1, 0);
        if (Channels == 2 && Right) {
            Right->BuffBlocksPutFresh(lists[1]);
            lists[1].assign(1, 0);
        }
    } catch (...) {
        for (auto& l : lists)
            for (size_t i = 1; i < l.size(); ++i) BlockFree(l[i]);
        throw;
    }
    for (size_t i = 1; i < lists[1].size(); ++i) BlockFree(lists[1][i]);   // no carrier asked for them
    for (const Part& p : Parts) DeleteQuietly(p.Name);   // reserved, never written
    Parts.clear();
    Cur = 0;
    Made[0] = Made[1] = 0;
}

} // namespace zv
