#include "formats/OpenSaveClass.h"
#include "app/AppGlobals.h"
#include "app/FileHelpers.h"
#include "app/ProgressSeam.h"
#include "app/UserInterface.h"
#include "platform/CommandTrap.h"
#include "platform/Dialogs.h"
#include "platform/FileReplacer.h"
#include "platform/LittleEndian.h"
#include "platform/Paths.h"
#include "platform/ScopedFlag.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include "platform/WriteBehind.h"
#include "platform/HeldFile.h"
#include "platform/Text.h"
#include "storage/ChangedFiles.h"
#include "storage/OrgFileHolds.h"
#include "storage/WoroFileBlockMod.h"
#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zv {

static_assert(std::endian::native == std::endian::little, "sample buffers are written as they lie in memory");

int32_t AuSndEncoding = 0;
DecoderEntryPoints FormatDecoders;

namespace {

// The largest file the WAVE reader uses in place: block offsets are 32-bit.
constexpr int64_t WaveMaxLen = 2146435072;   // 2047 x 1,048,576

// ---- raw file access ------------------------------------------------------------

int OpenRead(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // The real reason: a file we may not read is not a missing one.
    if (fd < 0) RaiseFileError(errno, path);
    return fd;
}

// Exactly n bytes at pos (counted from 1); a file that ends early raises.
void ReadAt(int fd, int64_t pos, void* buf, size_t n) {
    if (ReadAtMost(fd, buf, n, pos - 1) != static_cast<int64_t>(n)) RaiseVbError(vbErrInputPastEnd);
}

int32_t ReadLe32(int fd, int64_t pos) {
    uint8_t b[4];
    ReadAt(fd, pos, b, 4);
    return static_cast<int32_t>(GetLe32(b));
}
int16_t ReadLe16(int fd, int64_t pos) {
    uint8_t b[2];
    ReadAt(fd, pos, b, 2);
    return static_cast<int16_t>(GetLe16(b));
}
std::string ReadText(int fd, int64_t pos, size_t n) {
    std::string s(n, '\0');
    ReadAt(fd, pos, s.data(), n);
    return s;
}

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Blocks made by a reader that no carrier owns yet; freed when the read fails.
class LooseBlocks {
public:
    ~LooseBlocks() {
        for (int32_t b : list_[0]) BlockFree(b);
        for (int32_t b : list_[1]) BlockFree(b);
    }
    void Add(int c, int32_t b) { list_[c].push_back(b); }
    // Hands the lists over to the carriers (element 0 unused).
    void PutInto(BlockCarrBuffClass& left, BlockCarrBuffClass& right) {
        for (int c = 0; c < 2; ++c) {
            if (list_[c].empty()) continue;
            std::vector<int32_t> l(1, 0);
            l.insert(l.end(), list_[c].begin(), list_[c].end());
            list_[c].clear();
            (c == 0 ? left : right).BuffBlocksPutFresh(l);
        }
    }

private:
    std::vector<int32_t> list_[2];
};

// Common completion of the readers: the audio goes in with no undo step.
bool InsertLoaded(FileMemoClass& doc, BlockCarrBuffClass& left, BlockCarrBuffClass& right, int32_t channels) {
    bool ok;
    {
        ScopedFlag off(doc.SwitchUndoOff);
        ok = doc.WaveDataInsert(1, channels == 2 ? 0 : 1, left, right, "", true);
    }
    doc.DataChanged = false;
    return ok;
}

// A message the Parts give, with the reason the reader found under it.
std::string Why(const std::string& message, const std::string& reason) {
    return reason.empty() ? message : message + CRLF + reason;
}

// Why a file too short for a WAVE header is refused.
std::string ShortFileReason(int fd, int64_t len) {
    if (len <= 0) return "The file is empty.";
    std::string start(static_cast<size_t>(std::min<int64_t>(len, 4)), '\0');
    ReadAt(fd, 1, start.data(), start.size());
    return "The file holds only " + NumText(len) + (len == 1 ? " byte" : " bytes") +
           (EqualsNoCase(start, "RIFF") ? ", too few for a wave header and its sound."
                                        : " and does not start with \"RIFF\".");
}

// The size message shared by the WAVE and AU readers.
void ShowSizeMessage(int64_t claimed, int64_t held, int32_t rate) {
    MsgBox("Header shows that the size of audio is" + CRLF + NumText(claimed) + " Samples (" +
               Format(static_cast<double>(claimed) / rate, "0.000") + " Seconds)" + CRLF +
               "But as per the size of the file it will be" + CRLF + NumText(held) + " Samples (" +
               Format(static_cast<double>(held) / rate, "0.000") + " Seconds)",
           vbOKOnly);
}

// The frame of a reader: the file handle, the progress bar and the failure exit.
// A fault unwinds it (file closed, bar hidden) before the trap shows it.
struct ReaderRun {
    const char* FinalMsg;
    int Fd = -1;
    FileStamp Opened;   // the file as Fd first saw it, before anything was read
    ProgressShown Bar;
    ReaderRun(const char* finalMsg, bool showBar) : FinalMsg(finalMsg), Bar(25600, showBar) {}
    ~ReaderRun() { CloseFd(Fd); }
    bool Fail() {
        CloseFd(Fd);
        Bar.Hide();
        MsgBox(FinalMsg, vbOKOnly);
        return false;
    }
    bool Fail(const std::string& msg, const std::string& title) {
        MsgBox(msg, vbOKOnly, title);
        return Fail();
    }
    // Common completion: the file closed, the audio in with no undo step.
    bool Complete(FileMemoClass& doc, BlockCarrBuffClass& left, BlockCarrBuffClass& right, int32_t channels) {
        CloseFd(Fd);
        if (!InsertLoaded(doc, left, right, channels)) return Fail();
        Bar.Hide();
        return true;
    }
};

// A reader's body in its frame; a run-time fault is shown with the reader's title.
template <class F>
bool RunReader(const char* finalMsg, const char* trapTitle, bool showBar, F&& body) {
    return TrapOperation(trapTitle, [&] {
        ReaderRun run(finalMsg, showBar);
        return body(run);
    });
}

// An empty or missing name fails quietly; a name we may not even look at says why.
bool NameUsable(const std::string& name) {
    if (Trim(name).empty()) return false;
    struct stat st;
    if (::stat(name.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return false;
        RaiseFileError(errno, name);
    }
    return S_ISREG(st.st_mode);
}

// Reads frames of a file in chunks and converts them into memory blocks, one
// per channel per chunk. decode(bytes, n, left, right) fills n samples.
template <class Decode>
void LoadConverted(LooseBlocks& made, int fd, int64_t startPos, int64_t frames, int32_t frameBytes,
                   int32_t channels, int64_t chunkFrames, ProgressShown& bar, Decode&& decode) {
    std::vector<unsigned char> raw;
    for (int64_t done = 0; done < frames;) {
        bar.Set(static_cast<double>(done) / static_cast<double>(frames));
        int32_t n = static_cast<int32_t>(std::min(chunkFrames, frames - done));
        raw.resize(static_cast<size_t>(n) * frameBytes);
        ReadAt(fd, startPos + done * frameBytes, raw.data(), raw.size());
        int32_t l = BlockNew(n, BlkMemory);
        made.Add(0, l);
        int32_t r = 0;
        if (channels == 2) {
            r = BlockNew(n, BlkMemory);
            made.Add(1, r);
        }
        // BlockNew may grow the table: take the pointers only now.
        decode(raw.data(), n, Blocks[l].Samples.data(), channels == 2 ? Blocks[r].Samples.data() : nullptr);
        Blocks[l].WavePos = static_cast<int32_t>(done + 1);
        if (r) Blocks[r].WavePos = static_cast<int32_t>(done + 1);
        ++BlockSamplesEpoch;
        done += n;
    }
}

// ---- writing: an unnamed file beside the target, put in its place at the end --------
void SwapSampleBytes(unsigned char* p, size_t n);
class TargetWriter {
public:
    // With 'adopt' (a result file of 'adoptSize' bytes that may become the new
    // file, see FileReplacer::OpenAdopting), that file is taken where it can be,
    // else a new one is written.
    explicit TargetWriter(const std::string& target, const std::string& adopt = {}, int64_t adoptSize = 0)
        : out_(target) {
        Adopted_ = !adopt.empty() && out_.OpenAdopting(adopt, adoptSize) == 0;
        if (Adopted_) return;
        if (int e = out_.Open()) RaiseFileError(e, out_.RealTarget());
    }
    bool Adopted() const { return Adopted_; }
    void Write(const void* data, size_t n) {
        if (int e = out_.Write(data, n)) RaiseFileError(e, out_.RealTarget());
        Behind.Written(out_.Fd(), static_cast<int64_t>(n));
    }
    // n bytes of another file from byte position pos (from 1), as they are:
    // the kernel copies them where it can.
    void CopyFrom(int fd, int64_t pos, int64_t n) {
        off_t off = static_cast<off_t>(pos - 1);
        while (n > 0) {
            const ssize_t c = ::copy_file_range(fd, &off, out_.Fd(), nullptr, static_cast<size_t>(std::min<int64_t>(n, 1 << 30)), 0);
            if (c < 0 && errno == EINTR) continue;
            if (c < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) break;
            if (c < 0) RaiseFileError(errno, out_.RealTarget());
            if (c == 0) RaiseVbError(vbErrInputPastEnd);
            n -= c;
            Behind.Written(out_.Fd(), c);
        }
        std::vector<char> buf;
        while (n > 0) {
            buf.resize(static_cast<size_t>(std::min<int64_t>(n, 1 << 20)));
            const ssize_t r = ::pread(fd, buf.data(), buf.size(), off);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) RaiseVbError(vbErrInputPastEnd);
            Write(buf.data(), static_cast<size_t>(r));
            off += r;
            n -= r;
        }
    }
    // n bytes of 16-bit samples of another file from byte position pos (from
    // 1), written with the two bytes of each sample swapped.
    void CopySwapped(int fd, int64_t pos, int64_t n, std::vector<unsigned char>& buf) {
        while (n > 0) {
            buf.resize(static_cast<size_t>(std::min<int64_t>(n, 1 << 20)));
            ReadAt(fd, pos, buf.data(), buf.size());
            SwapSampleBytes(buf.data(), buf.size());
            Write(buf.data(), buf.size());
            pos += static_cast<int64_t>(buf.size());
            n -= static_cast<int64_t>(buf.size());
        }
    }
    void Commit() {
        if (int e = Behind.Finish()) RaiseFileError(e, out_.RealTarget());
        if (int e = out_.Commit()) RaiseFileError(e, out_.RealTarget());
    }

private:
    FileReplacer out_;
    bool Adopted_ = false;
    WriteBehind Behind;
};

// Swaps the bytes of each 16-bit sample in p[0..n-1] (n even).
void SwapSampleBytes(unsigned char* p, size_t n) {
    for (size_t i = 0; i + 1 < n; i += 2) {
        uint16_t v;
        std::memcpy(&v, p + i, 2);
        v = static_cast<uint16_t>(v << 8 | v >> 8);
        std::memcpy(p + i, &v, 2);
    }
}

void PutBe32(std::string& s, uint32_t v) { AppendLe32(s, static_cast<uint32_t>(SwapLongBytes(static_cast<int32_t>(v)))); }

std::string WaveHeader(int32_t channels, int32_t bits, int32_t rate, uint32_t dataBytes) {
    int32_t frameBytes = bits / 8 * channels;
    std::string h = "RIFF";
    AppendLe32(h, dataBytes + 36);
    h += "WAVEfmt ";
    AppendLe32(h, 16);
    AppendLe16(h, 1);
    AppendLe16(h, static_cast<uint16_t>(channels));
    AppendLe32(h, static_cast<uint32_t>(rate));
    AppendLe32(h, static_cast<uint32_t>(int64_t(rate) * frameBytes));
    AppendLe16(h, static_cast<uint16_t>(frameBytes));
    AppendLe16(h, static_cast<uint16_t>(bits));
    h += "data";
    AppendLe32(h, dataBytes);
    return h;
}

// An 8-bit sample as its unsigned byte; values outside the 8-bit range are an
// overflow, as the document never holds them.
inline unsigned char Unsigned8(int16_t s) {
    if (s < -128 || s > 127) RaiseVbError(vbErrOverflow);
    return static_cast<unsigned char>(s + 128);
}

// Before a file is replaced: the server lets go, our blocks move off it, and no
// other reader may still hold it. False (after a message) when it is held or
// is no file at all; a read-only file is kept and raises Permission denied. A
// link is followed: the file it names is the one replaced.
bool ReadyToReplace(const std::string& target, const std::string& title) {
    if (RefuseNotAFile(target, title)) return false;
    std::string real = FollowLinks(target);
    if (!PathExists(real)) return true;
    if (IsReadOnlyFile(real)) RaiseFileError(EACCES, real);
    Ui().ReleasePlayingFiles();
    if (!OrgFileBlocksToTemp(real)) return false;   // the user stopped the wait: nothing to say
    if (FileWriteDenied(real)) {
        MsgBox("This file is in use by another program and cannot be replaced:" + CRLF + real, vbOKOnly, title);
        return false;
    }
    return true;
}

bool RefuseTooLongFor(int64_t headerAndData, const std::string& kind) {
    if (headerAndData <= int64_t(UINT32_MAX) - 1) return false;
    MsgBox("The audio is too long to be saved as a " + kind + " file." + CRLF +
               "Its size would pass the 4 GB the file format can describe.",
           vbOKOnly, "Writing wave error");
    return true;
}

// Samples into file bytes, frames interleaved left first. Coding: -1 16-bit
// little-endian, 0 8-bit unsigned (WAVE, RAW); AU 1 µ-law, 2 8-bit signed,
// 3 16-bit big-endian. One loop per coding so the inner loops stay simple.
void EncodeFrames(int coding, int32_t chOut, const int16_t* l, const int16_t* r, const int16_t* mono, int32_t n,
                  unsigned char* p);

const std::array<int16_t, 256>& MuLawTable() {
    static const std::array<int16_t, 256> t = [] {
        std::array<int16_t, 256> a{};
        BuildMuLawTable(a);
        return a;
    }();
    return t;
}

} // namespace

// ---- helpers ------------------------------------------------------------------------

int32_t SwapLongBytes(int32_t X) {
    uint32_t u = static_cast<uint32_t>(X);
    return static_cast<int32_t>((u >> 24) | ((u >> 8) & 0xff00u) | ((u << 8) & 0xff0000u) | (u << 24));
}

int16_t SwapIntegerBytes(int16_t X) {
    uint16_t u = static_cast<uint16_t>(X);
    return static_cast<int16_t>(static_cast<uint16_t>((u >> 8) | (u << 8)));
}

void BuildMuLawTable(std::array<int16_t, 256>& Table) {
    static const int32_t base[8] = {0, 132, 396, 924, 1980, 4092, 8316, 16764};
    for (int c = 0; c < 256; ++c) {
        int u = c ^ 255;
        int e = (u & 112) / 16;
        int m = u & 15;
        int32_t mag = base[e] + m * (1 << (e + 3));
        Table[c] = static_cast<int16_t>((u & 128) == 128 ? -mag : mag);
    }
}

uint8_t MuLawCode(int16_t s) {
    // For every sample value the code nearest to it, searched from the largest
    // magnitude down so that of two equally near codes the larger one wins.
    static const std::vector<uint8_t> codes = [] {
        const auto& T = MuLawTable();
        std::vector<uint8_t> c(65536);
        for (int32_t v = -32768; v <= 32767; ++v) {
            int first = v >= 0 ? 128 : 0;
            int best = first;
            int32_t bestD = std::abs(T[first] - v);
            for (int k = first + 1; k < first + 128; ++k) {
                int32_t d = std::abs(T[k] - v);
                if (d < bestD) {
                    bestD = d;
                    best = k;
                }
            }
            c[v + 32768] = static_cast<uint8_t>(best);
        }
        return c;
    }();
    return codes[s + 32768];
}

OpenSaveClass::OpenSaveClass() : BlockLength(StoreBlockLength()) {}

// ---- WAVE reader ----------------------------------------------------------------------

namespace {
// A chunk identifier as a user can read it.
std::string ChunkIdText(const std::string& id) {
    std::string t;
    static const char digits[] = "0123456789ABCDEF";
    for (unsigned char c : id)
        t += c >= 32 && c < 127 ? std::string(1, char(c)) : std::string("\\x") + digits[c >> 4] + digits[c & 15];
    return "\"" + t + "\"";
}
} // namespace

RiffChunk OpenSaveClass::FindRiffChunk(const std::string& Name, int fd, int64_t FileLen, int64_t StartPos,
                                       int64_t RegionEnd) {
    // Chunks of odd size are followed by a pad byte. Some writers leave it out,
    // so a search that finds nothing is repeated without it.
    std::string walk;
    for (int pad = 1; pad >= 0; --pad) {
        int64_t pos = StartPos;
        int64_t walkEnd = std::min(RegionEnd, FileLen);
        std::vector<std::string> seen;
        std::string stop;
        while (pos + 7 <= walkEnd) {
            std::string id = ReadText(fd, pos, 4);
            int32_t size = ReadLe32(fd, pos + 4);
            if (EqualsNoCase(id, Name)) {
                RiffChunk c;
                c.DataPos = pos + 8;
                // A size that reaches past the region (measured from the region's
                // start, as files have always been read) runs to the region's
                // end, and no further than the file: a size not given (the
                // largest RIFF size) claims no more than what is there.
                c.SizeGiven = size >= 1 && StartPos + size - 1 <= RegionEnd;
                c.DataLen = c.SizeGiven ? size : std::min(RegionEnd, FileLen) - c.DataPos + 1;
                if (c.DataLen < 0) c.DataLen = 0;
                return c;
            }
            seen.push_back(ChunkIdText(id) + " at byte " + NumText(pos));
            // A size that does not move forward ends the walk.
            int64_t next = size < 0 ? pos : pos + 8 + int64_t(size) + (pad ? (size & 1) : 0);
            if (next <= pos) {
                stop = "The chunk at byte " + NumText(pos) + " gives a size of " + NumText(size) + ".";
                break;
            }
            if (next > FileLen + 1)
                stop = "The chunk at byte " + NumText(pos) + " claims " + NumText(size) + " bytes, past the end of the file.";
            pos = next;
        }
        if (pad == 1) {
            walk = seen.empty() ? "No chunk was found." : "Chunks found: ";
            for (size_t i = 0; i < seen.size() && i < 8; ++i) walk += (i ? ", " : "") + seen[i];
            if (seen.size() > 8) walk += ", ...";
            if (!seen.empty()) walk += ".";
            if (!stop.empty()) walk += "\r\n" + stop;
        }
    }
    RiffChunk none;
    none.Walk = walk;
    return none;
}

namespace {
// Before anything is read: a file changed in the clock's current tick is
// looked at again once the clock is past it, so a write in that tick shows.
// Where times are kept to whole seconds (FAT, ext2) that is up to two
// seconds, waited for with the windows alive. False when the wait was cut
// short, as its Cancel would.
bool SettledLook(int fd, FileStamp& look) {
    return FileStamp::Settled(fd, look, [](int64_t sure) {
        return Ui().WaitWithWindowsAlive({}, {}, [&](int ms) {
            FileStamp::WaitForClock(std::min(sure, FileStamp::Clock() + int64_t(ms) * 1000000));
            return FileStamp::ClockAt(sure);
        }, {});
    });
}

std::string ChannelsRefused(uint16_t declared) {
    return Why("Channel info invalid at byte location 23",
               "The format gives " + NumText(int32_t(declared)) + " channels; 1 or 2 can be read.");
}

// The PCM part of the WAVE reader, on the file itself or on a decoded intermediate.
bool LoadWavePcm(int32_t BlockLength, FileMemoClass& doc, const std::string& shownName, const std::string& readName,
                 int fd, int64_t len, int64_t regionEnd, const RiffChunk& fmt, ReaderRun& run) {
    const std::string errTitle = "Error Loading " + shownName;
    if (len > WaveMaxLen) {
        MsgBox("This wav file is too large" + CRLF + "Only about 2GB will be opened", vbOKOnly);
        len = WaveMaxLen;
    }
    RiffChunk data = OpenSaveClass::FindRiffChunk("DATA", fd, len, 13, regionEnd);
    if (data.DataPos == 0) return run.Fail(Why("Data chunk is not found in this file", data.Walk), errTitle);
    int32_t rate = ReadLe32(fd, fmt.DataPos + 4);
    if (rate < 1000 || rate > 200000)
        return run.Fail("Sampling rate " + NumText(rate) + " Hz is not supported", "");
    unsigned char chByte = 0;
    ReadAt(fd, fmt.DataPos + 2, &chByte, 1);
    int32_t channels = chByte;
    // The titles name the file the user opened, also when a decoded
    // intermediate is what was read.
    if (channels != 1 && channels != 2)
        return run.Fail(ChannelsRefused(uint16_t(ReadLe16(fd, fmt.DataPos + 2))), errTitle);
    int32_t bits = ReadLe16(fd, fmt.DataPos + 14);
    if (bits != 8 && bits != 16)
        return run.Fail("Bits per sample " + NumText(bits) + " is invalid or not supported (at byte location 35)",
                        errTitle);
    int32_t frameBytes = bits / 8 * channels;
    if (data.DataLen < frameBytes)
        return run.Fail(Why("Data chunk is too small in this file",
                            "It holds " + NumText(data.DataLen) + " bytes; one frame takes " + NumText(frameBytes) + "."),
                        errTitle);
    // Only a size the header gives is a claim; the room there is holds whole frames.
    int64_t frames = data.SizeGiven ? static_cast<int64_t>(RoundHalfEven(static_cast<double>(data.DataLen) / frameBytes))
                                    : data.DataLen / frameBytes;
    int64_t fileFrames = (len - data.DataPos + 1) / frameBytes;
    if (fileFrames < 0) fileFrames = 0;
    if (frames > fileFrames) {
        ShowSizeMessage(frames, fileFrames, rate);
        frames = fileFrames;
    }

    // Held from here on, as it was read: another program's writing waits for
    // a copy, or the file is copied now.
    const int64_t readsUpTo = data.DataPos - 1 + frames * frameBytes;
    // A recorder still writing it writes the RIFF and data sizes again.
    const GrowingHeader header{data.DataPos - 1, {4, data.DataPos - 5}};
    std::shared_ptr<HeldFile> hold;
    if (!OrgFileHoldAsRead(readName, fd, run.Opened, readsUpTo, hold, header)) return false;   // stopped by the user
    // Every check passed: the document is replaced by blocks reading the file in place.
    doc.StorageReset();
    doc.WavFmtFreq = rate;
    doc.WavFmtChannel = channels;
    BlockCarrBuffClass left, right;
    AuSndEncoding = 0;
    int32_t org = OrgFileAdd(readName, channels, bits);
    OrgFileTakeHold(org, hold);
    doc.OrgRoFileInUse = org;
    doc.WavFmtBits = bits;
    int64_t perChunk = int64_t(BlockLength) * 2 / frameBytes;
    int32_t bytesPerSample = bits / 8;
    {
        LooseBlocks made;
        for (int64_t done = 0; done < frames;) {
            run.Bar.Set(static_cast<double>(done) / static_cast<double>(frames));
            int32_t n = static_cast<int32_t>(std::min(perChunk, frames - done));
            int32_t pair[2] = {0, 0};
            for (int c = 0; c < channels; ++c) {
                int32_t b = BlockNew(n, BlkSilence);
                made.Add(c, b);
                BlockInfo& blk = Blocks[b];
                blk.Kind = BlkOrgFile;
                blk.FileIndex = org;
                blk.FileOffset = static_cast<int32_t>(data.DataPos + done * frameBytes + c * bytesPerSample);
                blk.WavePos = static_cast<int32_t>(done + 1);
                OrgFiles[org].UseCount += 1;
                pair[c] = b;
            }
            if (channels == 2) OrgBlockPairAdd(pair[0], pair[1]);
            done += n;
        }
        made.PutInto(left, right);
    }
    if (!run.Complete(doc, left, right, channels)) return false;
    // The document holds copies of the blocks made here: pair them again so a
    // stereo range is read from the file in one pass.
    if (channels == 2) {
        const auto& L = doc.BlockListL();
        const auto& R = doc.BlockListR();
        for (size_t i = 1; i < L.size() && i < R.size(); ++i) {
            const BlockInfo& a = Blocks[L[i]];
            const BlockInfo& b = Blocks[R[i]];
            if (a.Kind == BlkOrgFile && b.Kind == BlkOrgFile && a.FileIndex == org && b.FileIndex == org &&
                a.WavePos == b.WavePos && a.Length == b.Length && b.FileOffset == a.FileOffset + bytesPerSample)
                OrgBlockPairAdd(L[i], R[i]);
        }
    }
    // Told once the file is held where its news are heard (a copy under way
    // may stop meanwhile). Where the copy found no room, at the open or
    // since (the disk filled meanwhile), its own box says it all: asked
    // after the room is looked at, so a stop that left the disk short is seen.
    if (GetFreeDiskSpace() <= 2 * len && !(hold && OrgFileHadNoRoom(*hold))) WarnIfDiskSpaceLow(2 * len);
    return true;
}
} // namespace

namespace {
// The codec exit: the tag looked up, the user told which codec is missing,
// and what the decoder itself found.
bool CodecExit(ReaderRun& run, int16_t tag, const std::string& decoderSaid) {
    CloseFd(run.Fd);
    run.Bar.Hide();
    std::string hex, name, company, desc;
    if (FormatDecoders.GetCodedInfo) FormatDecoders.GetCodedInfo(tag, hex, name, company, desc);
    if (hex.empty()) hex = "????";
    if (name.empty()) name = "Unknown";
    if (company.empty()) company = "Unknown";
    if (desc.empty()) desc = "Unknown";
    std::string said;
    for (char c : decoderSaid) said += c == '\n' ? CRLF : std::string(1, c);
    MsgBox("Failed to decode the compressed wave file." + CRLF + "You need to install the codec needed to open this file." +
               CRLF + "Contact us if you need help and write us the format tag number." + CRLF + CRLF +
               "Format Tag No = " + NumText(int32_t(tag)) + CRLF + "Format Tag Hex No = " + hex + CRLF +
               "Format Name = " + name + CRLF + "Format's Company Name = " + company + CRLF +
               "Codec Description = " + desc + (said.empty() ? "" : CRLF + CRLF + "The decoder said: " + said),
           vbOKOnly);
    return false;
}

// A compressed file: decoded into a PCM intermediate in the run folder, which
// is then used in place. The intermediate goes on every way out but success,
// and every message names the file the user opened.
bool LoadDecodedWave(int32_t BlockLength, FileMemoClass& doc, const std::string& FileName1,
                     const std::string& shownName, int16_t tag, ReaderRun& run) {
    const std::string errTitle = "Error Loading " + shownName;
    CloseFd(run.Fd);
    if (!OrgFileBlocksToTemp(FileName1)) return false;
    struct Intermediate {
        std::string Name;
        bool Keep = false;
        ~Intermediate() {
            if (!Keep) DeleteRunFolderFile(Name);
        }
    } tmp{NewTempFileName()};
    if (!FormatDecoders.AcmDecodeFile) return CodecExit(run, tag, "");
    std::string decoderSaid;
    int decoded = FormatDecoders.AcmDecodeFile(FileName1, tmp.Name, 0.8f, decoderSaid);
    if (decoded < 0) return false;
    if (decoded == 0) return CodecExit(run, tag, decoderSaid);
    if (!IsRegularFile(tmp.Name)) {
        MsgBox("There was some problem opening this compressed wave file." + CRLF +
                   "The decoding was started but could not continue." + CRLF +
                   "If the free space in the disk is low, you can try again by freeing up the space.",
               vbOKOnly);
        return CodecExit(run, tag, decoderSaid);
    }
    int64_t tlen = FileLength(tmp.Name);
    if (tlen < 45)
        return run.Fail(Why("No wave Data found in file", "The decoder made only " + NumText(tlen) + " bytes of it."),
                        errTitle);
    run.Fd = OpenRead(tmp.Name);
    run.Opened = FileStamp::Of(run.Fd);
    int32_t tRiff = ReadLe32(run.Fd, 5);
    int64_t tEnd = int64_t(tRiff) - 12 > 0 ? int64_t(tRiff) + 8 : INT64_MAX / 2;
    RiffChunk tfmt = OpenSaveClass::FindRiffChunk("fmt ", run.Fd, tlen, 13, tEnd);
    if (tfmt.DataPos == 0) return run.Fail(Why("Format chunk is not found in the decoded file", tfmt.Walk), errTitle);
    if (tfmt.DataLen < 16) return run.Fail("Format chunk is smaller than required in the decoded file", errTitle);
    tmp.Keep = LoadWavePcm(BlockLength, doc, shownName, tmp.Name, run.Fd, tlen, tEnd, tfmt, run);
    return tmp.Keep;
}
} // namespace

bool OpenSaveClass::FileLoadWave(FileMemoClass& FilMemOb, const std::string& FileName1) {
    return FileLoadDecodedWave(FilMemOb, FileName1, FileName1);
}

bool OpenSaveClass::FileLoadDecodedWave(FileMemoClass& FilMemOb, const std::string& FileName1,
                                        const std::string& shownName) {
    const std::string errTitle = "Error Loading " + shownName;
    const bool decoded = FileName1 != shownName;
    return RunReader("Wave file loading failed", "Wave file load error", true,
                     [&](ReaderRun& run) -> bool {
        if (!NameUsable(FileName1)) return run.Fail();
        int64_t len = FileLength(FileName1);
        run.Fd = OpenRead(FileName1);
        if (!SettledLook(run.Fd, run.Opened)) return false;   // the program's close came meanwhile
        if (len < 45)
            return run.Fail(Why("No wave Data found in file",
                                decoded ? "The decoder made only " + NumText(len) + " bytes of it."
                                        : ShortFileReason(run.Fd, len)),
                            errTitle);
        const std::string riff = ReadText(run.Fd, 1, 4);
        if (!EqualsNoCase(riff, "RIFF"))
            return run.Fail(Why("\"RIFF\" chunk is not found in this file", "It starts with " + ChunkIdText(riff) + "."),
                            errTitle);
        int32_t riffSize = ReadLe32(run.Fd, 5);
        // The chunks lie inside the RIFF chunk: from position 13 to 8 + its size.
        int64_t regionEnd = INT64_MAX / 2;
        if (int64_t(riffSize) - 12 > 0) {
            regionEnd = int64_t(riffSize) + 8;
            if (len < riffSize)
                MsgBox("\"RIFF\" chunk is shown as bigger than the file size." + CRLF +
                           "If loading this file fails you can try renaming it to .raw file",
                       vbOKOnly, errTitle);
        }
        const std::string wave = ReadText(run.Fd, 9, 4);
        if (!EqualsNoCase(wave, "WAVE"))
            return run.Fail(Why("\"RIFF\" chunk is not starting with \"WAVE\" in this file",
                                "It holds " + ChunkIdText(wave) + "."),
                            errTitle);
        RiffChunk fmt = FindRiffChunk("fmt ", run.Fd, len, 13, regionEnd);
        if (fmt.DataPos == 0) return run.Fail(Why("Format chunk is not found in this file", fmt.Walk), errTitle);
        if (fmt.DataLen < 16)
            return run.Fail(Why("Format chunk is smaller than required in this file",
                                "It holds " + NumText(fmt.DataLen) + " bytes; 16 are needed."),
                            errTitle);
        int16_t tag = ReadLe16(run.Fd, fmt.DataPos);
        if (tag == 1) return LoadWavePcm(BlockLength, FilMemOb, shownName, FileName1, run.Fd, len, regionEnd, fmt, run);
        // More channels than can be opened is known before anything is decoded.
        const auto declared = static_cast<uint16_t>(ReadLe16(run.Fd, fmt.DataPos + 2));
        if (declared > 2) return run.Fail(ChannelsRefused(declared), errTitle);
        return LoadDecodedWave(BlockLength, FilMemOb, FileName1, shownName, tag, run);
    });
}

// ---- RAW reader -----------------------------------------------------------------------

bool OpenSaveClass::FileLoadRaw(FileMemoClass& FilMemOb, const std::string& FileName1) {
    return RunReader("Raw file loading failed", "Raw file load error", false,
                     [&](ReaderRun& run) -> bool {
        if (!NameUsable(FileName1)) return run.Fail();
        int64_t len = FileLength(FileName1);
        if (len < 8) return run.Fail("File size is too small to load", "Error Loading " + FileName1);
        RawFormatChoice fmt;
        if (!Ui().AskRawFormat(fmt)) return false;
        run.Bar.Show();
        WarnIfDiskSpaceLow(2 * len);
        run.Fd = OpenRead(FileName1);
        int32_t frameBytes = fmt.Bits / 8 * fmt.Channels;
        int64_t frames = (len - fmt.StartPos + 1) / frameBytes;
        if (frames > INT32_MAX)
            return run.Fail("This file is too large to load as audio", "Error Loading " + FileName1);
        FilMemOb.StorageReset();
        FilMemOb.WavFmtFreq = fmt.Rate;
        FilMemOb.WavFmtChannel = fmt.Channels;
        FilMemOb.WavFmtBits = fmt.Bits;
        BlockCarrBuffClass left, right;
        AuSndEncoding = 0;
        {
            LooseBlocks made;
            int64_t chunk = int64_t(BlockLength) * 2 / frameBytes;
            bool eight = fmt.Bits == 8;
            LoadConverted(made, run.Fd, fmt.StartPos, frames, frameBytes, fmt.Channels, chunk, run.Bar,
                          [&](const unsigned char* p, int32_t n, int16_t* l, int16_t* r) {
                              for (int32_t i = 0; i < n; ++i) {
                                  for (int c = 0; c < (r ? 2 : 1); ++c) {
                                      int16_t v = eight ? static_cast<int16_t>(int(*p++) - 128)
                                                        : GetSampleLe16(p);
                                      if (!eight) p += 2;
                                      (c == 0 ? l : r)[i] = v;
                                  }
                              }
                          });
            made.PutInto(left, right);
        }
        return run.Complete(FilMemOb, left, right, fmt.Channels);
    });
}

// ---- AU/SND reader ----------------------------------------------------------------------

bool OpenSaveClass::FileLoadAuSnd(FileMemoClass& FilMemOb, const std::string& FileName1) {
    const std::string errTitle = "Error Loading " + FileName1;
    return RunReader("Sound Clip (Au) file loading failed", "Sound Clip (Au) file load error", true,
                     [&](ReaderRun& run) -> bool {
        if (!NameUsable(FileName1)) return run.Fail();
        int64_t len = FileLength(FileName1);
        if (len < 45) return run.Fail("No audio Data found in file", errTitle);
        WarnIfDiskSpaceLow(2 * len);
        run.Fd = OpenRead(FileName1);
        if (!EqualsNoCase(ReadText(run.Fd, 1, 4), ".snd"))
            return run.Fail("This is not a Sound Clip (au) file", errTitle);
        auto be32 = [&](int64_t off) { return static_cast<uint32_t>(SwapLongBytes(ReadLe32(run.Fd, off + 1))); };
        uint32_t dataOffset = be32(4), dataSize = be32(8), encoding = be32(12);
        int32_t rate = static_cast<int32_t>(be32(16));
        if (rate < 1000 || rate > 200000) return run.Fail("Sampling rate " + NumText(rate) + " Hz is not supported", "");
        int32_t channels = static_cast<int32_t>(be32(20));
        if (channels != 1 && channels != 2) return run.Fail("Channel info invalid", errTitle);
        int32_t bits = 0;
        switch (encoding) {
        case 1:
        case 2: bits = 8; break;
        case 3: bits = 16; break;
        default: {
            static const std::pair<uint32_t, const char*> named[] = {
                {4, "24-bit linear PCM"},           {5, "32-bit linear PCM"},
                {6, "32-bit IEEE floating point"}, {7, "64-bit IEEE floating point"},
                {23, "8-bit ISDN u-law compressed (CCITT)"}};
            std::string msg = "Could not open this format .au file";
            for (const auto& [code, name] : named)
                if (code == encoding) msg += CRLF + name;
            return run.Fail(msg, "");
        }
        }
        int32_t B = bits / 8 * channels;
        // The data must start after the 24-byte header and inside the file.
        if (dataOffset < 24 || int64_t(dataOffset) >= len) return run.Fail("No audio Data found in file", errTitle);
        int64_t F = (len - dataOffset) / B;
        // All bits set is the format's "size unknown": the data run to the end of the file.
        int64_t H = dataSize == 0xffffffffu ? F
                                            : static_cast<int64_t>(RoundHalfEven(static_cast<double>(dataSize) / B));
        int64_t N = H;
        if (H > F) {
            ShowSizeMessage(H, F, rate);
            N = F;
        }
        if (N < 1) return run.Fail("No audio Data found in file", errTitle);
        if (N > INT32_MAX) return run.Fail("This file is too large to load as audio", errTitle);

        FilMemOb.StorageReset();
        FilMemOb.WavFmtFreq = rate;
        FilMemOb.WavFmtChannel = channels;
        FilMemOb.WavFmtBits = bits;
        BlockCarrBuffClass left, right;
        AuSndEncoding = static_cast<int32_t>(encoding);
        int64_t L = BlockLength;
        int64_t C = bits == 8 ? (channels == 1 ? 2 * L : L) : (channels == 1 ? L : CLng(L / 2.0));
        if (encoding == 1) FilMemOb.WavFmtBits = 16;
        const auto& T = MuLawTable();
        {
            LooseBlocks made;
            LoadConverted(made, run.Fd, int64_t(dataOffset) + 1, N, B, channels, C, run.Bar,
                          [&](const unsigned char* p, int32_t n, int16_t* l, int16_t* r) {
                              for (int32_t i = 0; i < n; ++i) {
                                  for (int c = 0; c < channels; ++c) {
                                      int16_t v;
                                      if (encoding == 1) v = T[*p++];
                                      else if (encoding == 2) v = static_cast<int8_t>(*p++);   // signed, as AU defines it
                                      else {
                                          v = static_cast<int16_t>(uint16_t(p[0] << 8 | p[1]));
                                          p += 2;
                                      }
                                      (c == 0 ? l : r)[i] = v;
                                  }
                              }
                          });
            made.PutInto(left, right);
        }
        return run.Complete(FilMemOb, left, right, channels);
    });
}

bool ReadyToReplaceFile(const std::string& target, const std::string& title) { return ReadyToReplace(target, title); }

// ---- MP3 ------------------------------------------------------------------------------------

void ShowMp3DecodeFailure(const std::string& mp3, const std::string& why) {
    MsgBox("Failed in decoding to intermediate wave file" + CRLF + mp3 + CRLF + why, vbOKOnly);
}

bool OpenSaveClass::FileLoadMp3(FileMemoClass& FilMemOb, const std::string& FileName1) {
    if (FormatDecoders.LoadMp3) return FormatDecoders.LoadMp3(*this, FilMemOb, FileName1);
    // No decoder built in: the program's own "no intermediate wave file" failure.
    ShowMp3DecodeFailure(FileName1, "This program has no MP3 decoder.");
    return false;
}

namespace {
template <class Put>
void EachSample(int32_t chOut, const int16_t* l, const int16_t* r, const int16_t* mono, int32_t n, Put&& put) {
    if (chOut == 2) {
        for (int32_t i = 0; i < n; ++i) {
            put(l[i]);
            put(r[i]);
        }
    } else {
        for (int32_t i = 0; i < n; ++i) put(mono[i]);
    }
}

void EncodeFrames(int coding, int32_t chOut, const int16_t* l, const int16_t* r, const int16_t* mono, int32_t n,
                  unsigned char* p) {
    switch (coding) {
    case -1:
        if (chOut == 1) {
            std::memcpy(p, mono, static_cast<size_t>(n) * 2);   // memory is little-endian already
            return;
        }
        EachSample(chOut, l, r, mono, n, [&](int16_t s) {
            std::memcpy(p, &s, 2);
            p += 2;
        });
        return;
    case 0: EachSample(chOut, l, r, mono, n, [&](int16_t s) { *p++ = Unsigned8(s); }); return;
    case 1: EachSample(chOut, l, r, mono, n, [&](int16_t s) { *p++ = MuLawCode(s); }); return;
    case 2:
        EachSample(chOut, l, r, mono, n, [&](int16_t s) {
            *p++ = static_cast<unsigned char>(static_cast<int8_t>(std::clamp<int>(s, -128, 127)));
        });
        return;
    default:
        EachSample(chOut, l, r, mono, n, [&](int16_t s) {
            *p++ = static_cast<unsigned char>(uint16_t(s) >> 8);
            *p++ = static_cast<unsigned char>(s & 0xff);
        });
    }
}
} // namespace

// ---- writers -----------------------------------------------------------------------------

namespace {
int g_faultsToCaller = 0;
} // namespace

WriterFaultsToCaller::WriterFaultsToCaller() { ++g_faultsToCaller; }
WriterFaultsToCaller::~WriterFaultsToCaller() { --g_faultsToCaller; }

bool OpenSaveClass::WriteRange(Fmt fmt, FileMemoClass& doc, int32_t from, int32_t to, int32_t WorkChn,
                               const std::string& target, int32_t auEncoding) {
    const std::string trapTitle = fmt == Fmt::Au ? "Sound Clip (.au) file write error" : "Wave file write error";
    auto trap = [&](auto&& body) { return g_faultsToCaller > 0 ? body() : TrapOperation(trapTitle, body); };
    return trap([&] {
        ProgressShown bar(255);
        if (doc.WavWaveINos == 0) {
            MsgBox("Zero size wave found", vbOKOnly, "Writing wave error");
            return false;
        }
        if (!(from >= 1 && to <= doc.WavWaveINos && to >= from)) {
            MsgBox("Invalid selection to save selected", vbOKOnly);
            return false;
        }
        if (target.empty()) {
            MsgBox("No file name given to write", vbOKOnly);
            return false;
        }
        if (fmt != Fmt::Raw && doc.WavFmtBits != 8 && doc.WavFmtBits != 16) {
            MsgBox("Format not Known to write wave file", vbOKOnly);
            return false;
        }
        int64_t frames = int64_t(to) - from + 1;
        int32_t readChoice = doc.WavFmtChannel == 2 ? WorkChn : 1;
        if (readChoice < 0 || readChoice > 2) readChoice = 0;
        int32_t chOut = readChoice == 0 ? 2 : 1;
        int32_t bytesPerSample = fmt == Fmt::Au ? (auEncoding == 3 ? 2 : 1) : doc.WavFmtBits / 8;
        int32_t frameBytes = bytesPerSample * chOut;
        int64_t dataBytes = frames * frameBytes;
        if (fmt == Fmt::Wave && RefuseTooLongFor(dataBytes + 36, "WAVE")) return false;
        if (fmt == Fmt::Au && RefuseTooLongFor(dataBytes, "Sound Clip (au)")) return false;
        // Nothing is written from a file another program changed under it.
        const uint64_t changedAt = HeldFilesChanged();
        RefuseSaveOverChangedFiles(changedAt);
        if (!ReadyToReplace(target, trapTitle)) return false;

        int64_t perStep = std::max<int64_t>(1, std::min<int64_t>(int64_t(BlockLength) * 2, 1 << 20) / frameBytes);
        BlockListView views[2];
        if (readChoice != 2) views[0] = {doc.BlockListL().data(), doc.BlockCountL()};
        if (readChoice != 1) views[readChoice == 0 ? 1 : 0] = {doc.BlockListR().data(), doc.BlockCountR()};
        std::vector<ChannelStretch> stretches;
        ChannelStretches(views, chOut, from, frames, stretches);
        // A routine's result that holds these frames as this file holds them,
        // and nothing more, becomes the file itself: only its header is written.
        const std::string adopt = fmt == Fmt::Wave ? ResultFileOfStretches(stretches, chOut, doc.WavFmtBits) : "";
        if (!adopt.empty()) OrgFileWrittenByUs(adopt);
        TargetWriter out(target, adopt, ResultHeaderRoom + dataBytes);
        if (fmt == Fmt::Wave) {
            out.Write(WaveHeader(chOut, doc.WavFmtBits, doc.WavFmtFreq, static_cast<uint32_t>(dataBytes)).data(), 44);
        } else if (fmt == Fmt::Au) {
            std::string h = ".snd";
            PutBe32(h, 24);
            PutBe32(h, static_cast<uint32_t>(dataBytes));
            PutBe32(h, static_cast<uint32_t>(auEncoding));
            PutBe32(h, static_cast<uint32_t>(doc.WavFmtFreq));
            PutBe32(h, static_cast<uint32_t>(chOut));
            out.Write(h.data(), h.size());
        }
        if (out.Adopted()) stretches.clear();
        // Frames that lie in an opened file exactly as this file holds them are
        // copied as bytes; the rest is read in steps of at most 2 x BlockLength
        // bytes of output, and at most 1 MB, so the samples stay in the cache
        // between reading, coding and writing.
        const int coding = fmt == Fmt::Au ? auEncoding : (bytesPerSample == 1 ? 0 : -1);
        std::vector<int16_t> S[2];
        std::vector<unsigned char> buf;
        int64_t done = 0;
        // Copied as bytes a piece at a time: a writer of the opened file that
        // comes meanwhile waits for one piece, never for the whole save.
        const int64_t copyPiece = std::max<int64_t>(1, (int64_t(64) << 20) / frameBytes);
        for (const ChannelStretch& st : stretches) {
            // 16-bit big-endian Sun audio is such frames with each sample's bytes swapped.
            const bool swapped = fmt == Fmt::Au && coding == 3;
            bool asTheyAre = st.InPlaceFile != 0 && (fmt != Fmt::Au || swapped) &&
                             OrgFiles[st.InPlaceFile].Channels == chOut && OrgFiles[st.InPlaceFile].Bits == doc.WavFmtBits;
            for (int64_t k = 0; k < st.Count;) {
                if (asTheyAre) {
                    const int64_t n = std::min(copyPiece, st.Count - k);
                    const int64_t at = ChannelStretchPart(st, k, n).InPlacePos, bytes = n * frameBytes;
                    const OrgCopy c = OrgFileCopyAsOpened(st.InPlaceFile, at, bytes, [&](int fd) {
                        if (swapped) out.CopySwapped(fd, at, bytes, buf);
                        else out.CopyFrom(fd, at, bytes);
                    });
                    if (c == OrgCopy::Spoiled) RefuseSpoiledSave(changedAt, OrgFiles[st.InPlaceFile].OpenedAs());
                    if (c == OrgCopy::Whole) {
                        k += n;
                        done += n;
                        bar.Set(static_cast<double>(done) / static_cast<double>(frames));
                        continue;
                    }
                    // The rest could not be kept: read as samples, which are silence there.
                    asTheyAre = false;
                }
                const int32_t n = static_cast<int32_t>(std::min(perStep, st.Count - k));
                int16_t* at[2] = {nullptr, nullptr};
                for (int c = 0; c < chOut; ++c) {
                    S[c].resize(static_cast<size_t>(n));
                    at[c] = S[c].data();
                }
                ChannelStretchRead(ChannelStretchPart(st, k, n), chOut, at);
                buf.resize(static_cast<size_t>(n) * frameBytes);
                EncodeFrames(coding, chOut, at[0], at[1], at[0], n, buf.data());
                out.Write(buf.data(), buf.size());
                k += n;
                done += n;
                bar.Set(static_cast<double>(done) / static_cast<double>(frames));
            }
        }
        RefuseSaveOverChangedFiles(changedAt);
        out.Commit();
        // The result read in place is the user's file now, which others may write.
        if (out.Adopted()) OrgFileNamedOutside(adopt, FollowLinks(target));
        return true;
    });
}

bool OpenSaveClass::FileWriteWavePart(FileMemoClass& FilMemOb, int32_t SavFromPos, int32_t SavToPos,
                                      int32_t WorkChn, const std::string& FileName1) {
    return WriteRange(Fmt::Wave, FilMemOb, SavFromPos, SavToPos, WorkChn, FileName1, 0);
}

bool OpenSaveClass::FileWriteWave(FileMemoClass& FilMemOb, const std::string& FileName1) {
    return FileWriteWavePart(FilMemOb, 1, FilMemOb.WavWaveINos, 0, FileName1);
}

bool OpenSaveClass::FileWriteRawPart(FileMemoClass& FilMemOb, int32_t SavFromPos, int32_t SavToPos, int32_t WorkChn,
                                     const std::string& FileName1) {
    return WriteRange(Fmt::Raw, FilMemOb, SavFromPos, SavToPos, WorkChn, FileName1, 0);
}

bool OpenSaveClass::FileWriteRaw(FileMemoClass& FilMemOb, const std::string& FileName1) {
    return FileWriteRawPart(FilMemOb, 1, FilMemOb.WavWaveINos, 0, FileName1);
}

namespace {
// A remembered encoding holds only where it suits the document: 8-bit audio is
// written 8-bit linear, and 16-bit audio is never narrowed to 8-bit linear.
bool EncodingSuits(int32_t enc, int32_t bits) { return bits == 16 ? (enc == 1 || enc == 3) : enc == 2; }

int32_t AskAuEncoding(int32_t bits, const std::string& middleLine) {
    if (bits != 16) return 2;
    int a = MsgBox("Do you wish to compress the 16-bit data to 8-bit uLaw?" + CRLF + middleLine + CRLF +
                       "Click 'No' - retain quality",
                   vbYesNo | vbDefaultButton2, "Choose .au file compress option");
    return a == vbYes ? 1 : 3;
}
} // namespace

bool OpenSaveClass::FileWriteAuSnd(FileMemoClass& FilMemOb, const std::string& FileName1) {
    if (!EncodingSuits(AuSndEncoding, FilMemOb.WavFmtBits))
        AuSndEncoding = AskAuEncoding(FilMemOb.WavFmtBits, "Click 'Yes' - save space & lose quality");
    return FileWriteAuSndPart(FilMemOb, 1, FilMemOb.WavWaveINos, 0, FileName1);
}

bool OpenSaveClass::FileWriteAuSndPart(FileMemoClass& FilMemOb, int32_t SavFromPos, int32_t SavToPos,
                                       int32_t WorkChn, const std::string& FileName1) {
    // The question comes only once the arguments are known to be good.
    bool argsOk = FilMemOb.WavWaveINos != 0 && SavFromPos >= 1 && SavToPos <= FilMemOb.WavWaveINos &&
                  SavToPos >= SavFromPos && !FileName1.empty() && (FilMemOb.WavFmtBits == 8 || FilMemOb.WavFmtBits == 16);
    int32_t enc = AuSndEncoding;
    if (argsOk && !EncodingSuits(enc, FilMemOb.WavFmtBits))
        enc = AskAuEncoding(FilMemOb.WavFmtBits, "Click 'Yes' - save space & lose quality");
    return WriteRange(Fmt::Au, FilMemOb, SavFromPos, SavToPos, WorkChn, FileName1, enc);
}

bool WriteWaveFile(const AudioPart& Part, const std::string& FileName1) {
    return TrapOperation("Wav file Write error", [&] {
        if (FileName1.empty()) {
            MsgBox("No file name given to write", vbOKOnly);
            return false;
        }
        if (Part.Length <= 0) {
            MsgBox("Zero size wave found", vbOKOnly, "Writing wave error");
            return false;
        }
        if ((Part.Channels != 1 && Part.Channels != 2) || (Part.Bits != 8 && Part.Bits != 16)) {
            MsgBox("Format not Known to write wave file", vbOKOnly);
            return false;
        }
        size_t need = static_cast<size_t>(Part.Length) + 1;
        if (Part.Left.size() < need || (Part.Channels == 2 && Part.Right.size() < need)) RaiseVbError(vbErrSubscript);
        int32_t frameBytes = Part.Bits / 8 * Part.Channels;
        int64_t dataBytes = int64_t(frameBytes) * Part.Length;
        if (RefuseTooLongFor(dataBytes + 36, "WAVE")) return false;
        if (!ReadyToReplace(FileName1, "Wav file Write error")) return false;
        std::string bytes = WaveHeader(Part.Channels, Part.Bits, Part.Rate, static_cast<uint32_t>(dataBytes));
        bytes.reserve(bytes.size() + static_cast<size_t>(dataBytes));
        for (int32_t i = 1; i <= Part.Length; ++i) {
            for (int c = 0; c < Part.Channels; ++c) {
                int16_t s = c == 0 ? Part.Left[i] : Part.Right[i];
                if (Part.Bits == 8) bytes += static_cast<char>(Unsigned8(s));
                else AppendLe16(bytes, static_cast<uint16_t>(s));
            }
        }
        TargetWriter out(FileName1);
        out.Write(bytes.data(), bytes.size());
        out.Commit();
        return true;
    });
}

} // namespace zv
