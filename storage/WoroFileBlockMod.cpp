#include "storage/WoroFileBlockMod.h"
#include "app/AppGlobals.h"
#include "app/FileHelpers.h"
#include "app/ProgressSeam.h"
#include "platform/Dialogs.h"
#include "platform/HeldFile.h"
#include "platform/LittleEndian.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/VbError.h"
#include "storage/OrgFileHolds.h"
#include "storage/StoreFileIO.h"
#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <tuple>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

static_assert(std::endian::native == std::endian::little, "block files hold little-endian samples");

namespace zv {

std::vector<BlockInfo> Blocks(1);
std::vector<BlockFileInfo> BlockFiles(1);
std::vector<OrgFileInfo> OrgFiles(1);
std::vector<OrgBlockPair> OrgBlockPairs(1);
int64_t MemoryInUse = 0;
int32_t UseStampCounter = 0;
int32_t SpillCallCounter = 0;
uint32_t BlockSamplesEpoch = 1;
BlockStorePolicy StorePolicy;

namespace {

// Destroyed before the tables above (same unit, declared later): buffers that
// outlive it at process exit leave the tables alone.
bool g_storeAlive = true;
struct StoreLifetime {
    ~StoreLifetime();
} g_storeLifetime;

struct CachedHandle {
    int32_t Slot = 0;
    int Fd = -1;
    int64_t Size = -1;   // the file's length as last seen; -1 unknown
};
CachedHandle CachedOrgFile;
CachedHandle CachedBlockFile;
int32_t FreeBlockHint = 1;   // no free block slot below this one

void StoreMsg(const std::string& text) { MsgBox(text, vbOKOnly); }

void Touch() { ++BlockSamplesEpoch; }

BlockInfo& B(int32_t block) {
    if (block < 1 || block >= static_cast<int32_t>(Blocks.size())) RaiseVbError(vbErrSubscript);
    return Blocks[block];
}

void DropSamples(BlockInfo& b) {
    std::vector<int16_t>().swap(b.Samples);
    Touch();
}

// 32-bit values stay 32-bit where the block list stores them.
int32_t Narrow32(int64_t v) {
    if (v < INT32_MIN || v > INT32_MAX) RaiseVbError(vbErrOverflow);
    return static_cast<int32_t>(v);
}

// ---- file access ----------------------------------------------------------------
void CloseHandle(CachedHandle& h) {
    if (h.Fd >= 0) ::close(h.Fd);
    h.Fd = -1;
    h.Slot = 0;
    h.Size = -1;
}

// The cached handle of a file, its region pos..pos+bytes-1 checked.
CachedHandle& BlockFileRegion(int32_t slot, int64_t pos, int64_t bytes) {
    BlockFileOpenCached(slot);
    StoreCheckRegion(CachedBlockFile.Fd, pos, bytes, CachedBlockFile.Size);
    return CachedBlockFile;
}

// A block file holds its block's samples from byte position 1.
void WriteBlockFile(const std::string& path, const int16_t* data, int64_t count) {
    if (!StorePolicy.CreatesFiles) RaiseVbError(vbErrPermissionDenied, "The playback server writes no block file");
    if (path.empty()) RaiseNoTempName();
    StoreWriteAt(path, 1, data, static_cast<size_t>(count) * 2, true);
}

void WriteZeroBlockFile(const std::string& path, int64_t count) {
    std::vector<int16_t> zeros(static_cast<size_t>(count), 0);
    WriteBlockFile(path, zeros.data(), count);
}

} // namespace

bool StoreDeleteFile(const std::string& name) {
    if (!StorePolicy.DeletesFiles) return false;
    return DeleteRunFolderFile(name);
}

std::string StoreNewTempName() {
    if (!StorePolicy.CreatesFiles) return {};
    return NewTempFileName();
}

const std::string& OwnRunFolder() { return StorePolicy.CreatesFiles ? SessionTempDir : StorePolicy.RunFolder; }

namespace {

int32_t OrgBytesPerSample(const OrgFileInfo& f) { return f.Bits == 8 ? 1 : 2; }
int32_t OrgBytesPerFrame(const OrgFileInfo& f) { return OrgBytesPerSample(f) * (f.Channels == 2 ? 2 : 1); }

OrgFileInfo& OrgOf(const BlockInfo& b) {
    if (b.FileIndex < 1 || b.FileIndex >= static_cast<int32_t>(OrgFiles.size())) RaiseVbError(vbErrSubscript);
    return OrgFiles[b.FileIndex];
}
BlockFileInfo& BlockFileOf(const BlockInfo& b) {
    if (b.FileIndex < 1 || b.FileIndex >= static_cast<int32_t>(BlockFiles.size())) RaiseVbError(vbErrSubscript);
    return BlockFiles[b.FileIndex];
}

// One sample of an original file from its bytes.
inline int16_t OrgSample8(unsigned char v) { return static_cast<int16_t>(int(v) - 128); }

// Reads 'count' samples of one channel of an original file: 'stride' values
// apart (1 mono, 2 stereo), reading stride*count-(stride-1) values in one piece
// so the read ends at the block's own last sample. Samples that could not be
// kept read as silence.
void ReadOrgSamples(int32_t slot, int64_t pos, int64_t count, int stride, int16_t* out) {
    if (count <= 0) return;
    const OrgFileInfo& f = OrgFiles[slot];
    const int bps = OrgBytesPerSample(f);
    const int64_t values = stride * count - (stride - 1);
    // The samples wholly inside the first n bytes.
    auto within = [&](int64_t n) { return n < bps ? 0 : std::min<int64_t>(count, (n - bps) / (stride * bps) + 1); };
    const int64_t good = OrgFileRead(slot, pos, values * bps, [&](int fd, int64_t n) {
        const int64_t k = within(n);
        if (bps == 2 && stride == 1) {
            // 16-bit mono is already the memory layout.
            StoreReadAt(fd, pos, out, static_cast<size_t>(k) * 2);
            return;
        }
        // Read in pieces so a long block needs no second copy of its size.
        const int64_t piece = 1 << 18;   // samples per read
        std::vector<int16_t> raw;
        for (int64_t done = 0; done < k; done += piece) {
            int64_t m = std::min(piece, k - done);
            int64_t v = stride * m - (stride - 1);
            raw.resize(static_cast<size_t>(v * bps + 1) / 2);
            StoreReadAt(fd, pos + done * stride * bps, raw.data(), static_cast<size_t>(v * bps));
            DecodeOrgSamples(reinterpret_cast<const uint8_t*>(raw.data()), m, stride, bps, out + done);
        }
    });
    const int64_t kept = within(good);
    std::fill(out + kept, out + count, int16_t{0});
}

// A stereo pair from one read of 2L values: value 2i to left[i], 2i+1 to right[i]
// (the right block keeps zeros past its own length). Read in pieces, so no
// second copy of the pair's size is held. Frames that could not be kept read
// as silence.
void ReadOrgPair(int32_t slot, int64_t pos, int64_t L, int16_t* left, int16_t* right, int64_t rightLen) {
    if (L <= 0) return;
    const int bps = OrgBytesPerSample(OrgFiles[slot]);
    const int64_t good = OrgFileRead(slot, pos, 2 * L * bps, [&](int fd, int64_t n) {
        const int64_t frames = n / (2 * bps);
        const int64_t piece = 1 << 17;   // frames per read
        std::vector<int16_t> raw;
        for (int64_t done = 0; done < frames; done += piece) {
            const int64_t m = std::min(piece, frames - done);
            const int64_t nr = std::clamp<int64_t>(rightLen - done, 0, m);
            raw.resize(static_cast<size_t>(m * bps));
            StoreReadAt(fd, pos + done * 2 * bps, raw.data(), static_cast<size_t>(2 * m * bps));
            int16_t* l = left + done;
            int16_t* r = right + done;
            if (bps == 1) {
                const auto* b = reinterpret_cast<const unsigned char*>(raw.data());
                for (int64_t i = 0; i < m; ++i) l[i] = OrgSample8(b[2 * i]);
                for (int64_t i = 0; i < nr; ++i) r[i] = OrgSample8(b[2 * i + 1]);
            } else {
                const auto* b = reinterpret_cast<const uint8_t*>(raw.data());
                for (int64_t i = 0; i < m; ++i) l[i] = GetSampleLe16(b + 4 * i);
                for (int64_t i = 0; i < nr; ++i) r[i] = GetSampleLe16(b + 4 * i + 2);
            }
        }
    });
    const int64_t kept = good / (2 * bps);
    std::fill(left + kept, left + L, int16_t{0});
    if (rightLen > kept) std::fill(right + kept, right + std::min(rightLen, L), int16_t{0});
}

void ReadBlockFileSamples(int32_t slot, int64_t pos, int64_t count, int16_t* out) {
    if (count <= 0) return;
    int fd = BlockFileRegion(slot, pos, count * 2).Fd;
    StoreReadAt(fd, pos, out, static_cast<size_t>(count) * 2);
}

// The store's slot taking, shared by BlockNew, BlockDuplicate and the parts.
int32_t TakeBlockSlot() {
    for (int32_t i = std::max<int32_t>(FreeBlockHint, 1); i < static_cast<int32_t>(Blocks.size()); ++i) {
        if (Blocks[i].Kind == BlkFree) {
            FreeBlockHint = i + 1;
            return i;
        }
    }
    Blocks.emplace_back();
    FreeBlockHint = static_cast<int32_t>(Blocks.size());
    return static_cast<int32_t>(Blocks.size()) - 1;
}

void ClearBlockRecord(BlockInfo& b, int32_t slot) {
    if (!b.Samples.empty()) DropSamples(b);
    b.Kind = BlkFree;
    b.FileIndex = 0;
    b.Length = 0;
    b.FileOffset = 0;
    b.UseStamp = 0;
    b.LostSlot = b.LostTail = 0;
    Touch();
    if (slot < FreeBlockHint) FreeBlockHint = slot;
}

// A memory block of 'length' zeros, counted in MemoryInUse, without enforcing
// the budget: the callers fill it first and enforce afterwards.
int32_t NewMemoryBlockNoEnforce(int32_t length) {
    int32_t n = TakeBlockSlot();
    BlockInfo& b = Blocks[n];
    b = BlockInfo{};
    b.Kind = BlkMemory;
    b.Length = length;
    b.UseStamp = NextUseStamp();
    b.Samples.assign(static_cast<size_t>(length), 0);
    MemoryInUse += 2LL * length;
    Touch();
    return n;
}

int32_t NewEmptyBlock(int32_t length) {
    int32_t n = TakeBlockSlot();
    Blocks[n] = BlockInfo{};
    Blocks[n].Kind = BlkSilence;
    Blocks[n].Length = length;
    return n;
}

void RemovePairOf(int32_t block) {
    for (size_t i = 1; i < OrgBlockPairs.size(); ++i) {
        if (OrgBlockPairs[i].Left == block || OrgBlockPairs[i].Right == block) {
            OrgBlockPairs.erase(OrgBlockPairs.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

int32_t FindPair(int32_t block) {
    for (size_t i = 1; i < OrgBlockPairs.size(); ++i)
        if (OrgBlockPairs[i].Left == block || OrgBlockPairs[i].Right == block) return static_cast<int32_t>(i);
    return 0;
}

// Closes, deletes (run-folder files only) and forgets a free original-file slot.
void ForgetOrgSlot(int32_t slot) {
    OrgFileInfo& f = OrgFiles[slot];
    OrgFileCloseCached(slot);
    if (f.UseCount == 0) OrgFileLetGoOfHold(slot);
    if (f.UseCount == 0 && !f.FileName.empty()) {
        // Its loss is told no more: the slot may name another file next.
        for (BlockInfo& b : Blocks)
            if (b.LostSlot == slot) b.LostSlot = b.LostTail = 0;
        StoreDeleteFile(f.FileName);
        f.FileName.clear();
        f.FormerName.clear();
    }
}

// Files their owners hold (BlockFileHold), one entry per hold.
std::vector<std::string> HeldBlockFiles;

bool IsHeldBlockFile(const std::string& name) {
    return !name.empty() && std::find(HeldBlockFiles.begin(), HeldBlockFiles.end(), name) != HeldBlockFiles.end();
}

// Takes a block-file slot the way BlockFileNew does, without giving it a name.
// A free slot that already carries 'keepName' is preferred and its file kept.
int32_t TakeBlockFileSlot(const std::string& keepName) {
    if (!keepName.empty()) {
        for (int32_t i = 1; i < static_cast<int32_t>(BlockFiles.size()); ++i)
            if (BlockFiles[i].UseCount == 0 && BlockFiles[i].FileName == keepName) {
                BlockFileCloseCached(i);
                return i;
            }
    }
    for (int32_t i = 1; i < static_cast<int32_t>(BlockFiles.size()); ++i) {
        if (BlockFiles[i].UseCount == 0 && !IsHeldBlockFile(BlockFiles[i].FileName)) {
            BlockFileCloseCached(i);
            StoreDeleteFile(BlockFiles[i].FileName);
            BlockFiles[i].FileName.clear();
            return i;
        }
    }
    BlockFiles.emplace_back();
    return static_cast<int32_t>(BlockFiles.size()) - 1;
}

StoreLifetime::~StoreLifetime() {
    g_storeAlive = false;
    CloseHandle(CachedOrgFile);
    CloseHandle(CachedBlockFile);
    for (int32_t i = 1; i < static_cast<int32_t>(OrgFiles.size()); ++i) OrgFileLetGoOfHold(i);
}

} // namespace

bool BlockStoreAlive() { return g_storeAlive; }

void RequireFullStore(const char* op) {
    if (!StorePolicy.FullOperations)
        RaiseVbError(vbErrInvalidCall, std::string(op) + " is not available in the playback server");
}

// Internal entry for the carriers: taking a named block-file slot.
int32_t BlockFileSlotForName(const std::string& name) {
    int32_t s = TakeBlockFileSlot(name);
    BlockFiles[s].FileName = name;
    BlockFiles[s].UseCount = 0;
    return s;
}

void UseServerStorePolicy(int32_t memorySizeToUse) {
    StorePolicy.DeletesFiles = false;
    StorePolicy.CreatesFiles = false;
    StorePolicy.FullOperations = false;
    StorePolicy.CopiesAside = false;
    MemoryBudget = memorySizeToUse;
}

void UseMainStorePolicy() { StorePolicy = BlockStorePolicy{}; }

void BlockStoreReset() {
    CloseHandle(CachedOrgFile);
    CloseHandle(CachedBlockFile);
    for (int32_t i = 1; i < static_cast<int32_t>(OrgFiles.size()); ++i) OrgFileLetGoOfHold(i);
    Blocks.assign(1, BlockInfo{});
    BlockFiles.assign(1, BlockFileInfo{});
    OrgFiles.assign(1, OrgFileInfo{});
    OrgBlockPairs.assign(1, OrgBlockPair{});
    MemoryInUse = 0;
    UseStampCounter = 0;
    SpillCallCounter = 0;
    FreeBlockHint = 1;
    Touch();
}

int32_t StoreBlockLength() { return StandardBlockLength(MemoryBudget); }

int32_t NextUseStamp() {
    if (UseStampCounter == INT32_MAX) {
        // Renumber in order rather than wrap: the spill order must stay true.
        std::vector<int32_t> order;
        for (int32_t i = 1; i < static_cast<int32_t>(Blocks.size()); ++i)
            if (Blocks[i].UseStamp > 0) order.push_back(i);
        std::stable_sort(order.begin(), order.end(),
                         [](int32_t a, int32_t b) { return Blocks[a].UseStamp < Blocks[b].UseStamp; });
        int32_t s = 0;
        for (int32_t i : order) Blocks[i].UseStamp = ++s;
        UseStampCounter = s;
    }
    return ++UseStampCounter;
}

// ---- blocks -------------------------------------------------------------------

// A new block whose making spills others: when the spill fails the caller
// never gets the block's number, so it is freed here rather than leaked.
static void EnforceBudgetOrFree(int32_t n) {
    try {
        MemoryBudgetEnforce();
    } catch (...) {
        BlockFree(n);
        throw;
    }
}

int32_t BlockNew(int32_t Length, BlockKind Kind) {
    if (Length < 0) RaiseVbError(vbErrInvalidCall, "Negative block length");
    if (Kind == BlkMemory) {
        int32_t n = NewMemoryBlockNoEnforce(Length);
        EnforceBudgetOrFree(n);
        return n;
    }
    int32_t n = TakeBlockSlot();
    BlockInfo& b = Blocks[n];
    b = BlockInfo{};
    b.Length = Length;
    switch (Kind) {
    case BlkFile: {
        int32_t f = BlockFileNew();
        BlockFiles[f].UseCount = 1;
        b.Kind = BlkFile;
        b.FileIndex = f;
        b.FileOffset = 1;
        try {
            WriteZeroBlockFile(BlockFiles[f].FileName, Length);
        } catch (...) {
            BlockFiles[f].UseCount = 0;
            ClearBlockRecord(Blocks[n], n);
            throw;
        }
        break;
    }
    case BlkSilence:
        b.Kind = BlkSilence;
        break;
    case BlkFree:
        b.Length = 0;
        StoreMsg("Error - can not make free block");
        break;
    default:
        b.Length = 0;
        StoreMsg("Error - Can not create buffer block in both (memory and file) or in Orgfile");
        break;
    }
    if (b.Kind == BlkFree && n < FreeBlockHint) FreeBlockHint = n;
    return n;
}

int32_t BlockDuplicate(int32_t Block) {
    B(Block);
    int32_t n = TakeBlockSlot();
    const BlockInfo& s = Blocks[Block];
    if (s.Kind == BlkFree) {
        Blocks[n] = BlockInfo{};
        if (n < FreeBlockHint) FreeBlockHint = n;
        StoreMsg("Error - free block can not be copied");
        return n;
    }
    Blocks[n] = s;   // separate copy of Samples
    BlockInfo& d = Blocks[n];
    switch (d.Kind) {
    case BlkMemAndFile:
        MemoryInUse += 2LL * d.Length;
        BlockFileOf(d).UseCount += 1;
        d.UseStamp = NextUseStamp();
        EnforceBudgetOrFree(n);
        break;
    case BlkMemory:
        MemoryInUse += 2LL * d.Length;
        d.UseStamp = NextUseStamp();
        EnforceBudgetOrFree(n);
        break;
    case BlkFile:
        BlockFileOf(d).UseCount += 1;
        d.UseStamp = NextUseStamp();
        break;
    case BlkOrgFile:
        OrgOf(d).UseCount += 1;
        d.UseStamp = NextUseStamp();
        break;
    default:
        break;
    }
    return n;
}

namespace {
// Part 'part' holds the samples of 'whole' from 'from' (0-based) on: of the
// samples 'whole' could not keep (its end), those in the part.
void KeepLossOfPart(int32_t whole, int32_t part, int64_t from) {
    const BlockInfo& w = Blocks[whole];
    BlockInfo& p = Blocks[part];
    const int64_t lostFrom = int64_t(w.Length) - w.LostTail;
    const int64_t lost = w.LostTail > 0 ? std::max<int64_t>(0, from + p.Length - std::max<int64_t>(from, lostFrom)) : 0;
    p.LostTail = static_cast<int32_t>(std::min<int64_t>(lost, p.Length));
    p.LostSlot = p.LostTail > 0 ? w.LostSlot : 0;
}
} // namespace

int32_t BlockCopyPart(int32_t Block, int32_t FromPos, int32_t ToPos) {
    RequireFullStore("BlockCopyPart");
    B(Block);
    int64_t S = Blocks[Block].WavePos, E = S + Blocks[Block].Length - 1;
    int64_t start = 0, count = 0;
    if (S <= FromPos && E >= ToPos) { start = FromPos; count = int64_t(ToPos) - FromPos + 1; }
    else if (S >= FromPos && E <= ToPos) { start = S; count = Blocks[Block].Length; }
    else if (S <= FromPos && FromPos <= E && E < ToPos) { start = FromPos; count = E - FromPos + 1; }
    else if (FromPos < S && S <= ToPos && ToPos <= E) { start = S; count = ToPos - S + 1; }
    else return 0;
    if (count < 1 || Blocks[Block].Kind == BlkFree) return 0;
    int64_t d = start - S;
    int32_t wavePos = Narrow32(start - FromPos + 1);
    int32_t n = 0;
    switch (Blocks[Block].Kind) {
    case BlkMemAndFile:
    case BlkMemory: {
        Blocks[Block].UseStamp = NextUseStamp();
        int32_t off = 0;
        if (Blocks[Block].Kind == BlkMemAndFile) off = Narrow32(Blocks[Block].FileOffset + 2 * d);
        n = NewMemoryBlockNoEnforce(static_cast<int32_t>(count));
        const BlockInfo& s = Blocks[Block];
        std::copy_n(s.Samples.begin() + d, count, Blocks[n].Samples.begin());
        if (s.Kind == BlkMemAndFile) {
            Blocks[n].FileIndex = s.FileIndex;
            Blocks[n].FileOffset = off;
            Blocks[n].Kind = BlkMemAndFile;
            BlockFiles[s.FileIndex].UseCount += 1;
        }
        Blocks[n].WavePos = wavePos;
        KeepLossOfPart(Block, n, d);
        EnforceBudgetOrFree(n);
        return n;
    }
    case BlkFile: {
        int32_t off = Narrow32(Blocks[Block].FileOffset + 2 * d);
        n = NewEmptyBlock(static_cast<int32_t>(count));
        Blocks[n].Kind = BlkFile;
        Blocks[n].FileIndex = Blocks[Block].FileIndex;
        Blocks[n].FileOffset = off;
        BlockFileOf(Blocks[n]).UseCount += 1;
        break;
    }
    case BlkOrgFile: {
        const OrgFileInfo& f = OrgOf(Blocks[Block]);
        int32_t off = Narrow32(Blocks[Block].FileOffset + d * OrgBytesPerFrame(f));
        n = NewEmptyBlock(static_cast<int32_t>(count));
        Blocks[n].Kind = BlkOrgFile;
        Blocks[n].FileIndex = Blocks[Block].FileIndex;
        Blocks[n].FileOffset = off;
        OrgOf(Blocks[n]).UseCount += 1;
        break;
    }
    default:
        n = NewEmptyBlock(static_cast<int32_t>(count));
        break;
    }
    Blocks[n].WavePos = wavePos;
    KeepLossOfPart(Block, n, d);
    return n;
}

namespace {
// The two parts of a split share the source's block file.
void PutPartsOnFile(int32_t src, int32_t first, int32_t second, int32_t secondOffset, BlockKind kind) {
    for (int32_t x : {first, second}) {
        Blocks[x].Kind = kind;
        Blocks[x].FileIndex = Blocks[src].FileIndex;
    }
    Blocks[first].FileOffset = Blocks[src].FileOffset;
    Blocks[second].FileOffset = secondOffset;
    BlockFiles[Blocks[src].FileIndex].UseCount += 2;
}
} // namespace

void BlockSplit(int32_t Block, int32_t SplitPos, int32_t& First, int32_t& Second) {
    // A refused split leaves no block in either output.
    First = 0;
    Second = 0;
    B(Block);
    int64_t a = int64_t(SplitPos) - Blocks[Block].WavePos;
    int64_t b = Blocks[Block].Length - a;
    if (a < 1 || b < 1 || Blocks[Block].Kind == BlkFree) {
        StoreMsg("Error - Could not break a block");
        return;
    }
    BlockKind kind = Blocks[Block].Kind;
    int32_t f = 0, s = 0;
    if (kind == BlkFile) {
        int32_t off2 = Narrow32(Blocks[Block].FileOffset + 2 * a);
        f = NewEmptyBlock(static_cast<int32_t>(a));
        s = NewEmptyBlock(static_cast<int32_t>(b));
        PutPartsOnFile(Block, f, s, off2, BlkFile);
    } else {
        if (kind == BlkOrgFile || kind == BlkSilence) BlockLoadToMemory(Block);
        int32_t off2 = kind == BlkMemAndFile ? Narrow32(Blocks[Block].FileOffset + 2 * a) : 0;
        Blocks[Block].UseStamp = NextUseStamp();
        f = NewMemoryBlockNoEnforce(static_cast<int32_t>(a));
        s = NewMemoryBlockNoEnforce(static_cast<int32_t>(b));
        const BlockInfo& src = Blocks[Block];
        std::copy_n(src.Samples.begin(), a, Blocks[f].Samples.begin());
        std::copy_n(src.Samples.begin() + a, b, Blocks[s].Samples.begin());
        if (kind == BlkMemAndFile) PutPartsOnFile(Block, f, s, off2, BlkMemAndFile);
    }
    Blocks[f].WavePos = Blocks[Block].WavePos;
    Blocks[s].WavePos = Narrow32(Blocks[Block].WavePos + a);
    KeepLossOfPart(Block, f, 0);
    KeepLossOfPart(Block, s, a);
    // A spill that fails leaves the caller no parts to free: they go here.
    try {
        MemoryBudgetEnforce();
    } catch (...) {
        BlockFree(f);
        BlockFree(s);
        throw;
    }
    First = f;
    Second = s;
}

void BlockFree(int32_t Block) {
    BlockInfo& b = B(Block);
    switch (b.Kind) {
    case BlkMemAndFile:
        MemoryInUse -= 2LL * b.Length;
        BlockFileOf(b).UseCount -= 1;
        break;
    case BlkMemory:
        MemoryInUse -= 2LL * b.Length;
        break;
    case BlkFile:
        BlockFileOf(b).UseCount -= 1;
        break;
    case BlkOrgFile: {
        int32_t slot = b.FileIndex;
        OrgOf(b).UseCount -= 1;
        RemovePairOf(Block);
        if (OrgFiles[slot].UseCount <= 0) {
            OrgFiles[slot].UseCount = 0;
            ClearBlockRecord(Blocks[Block], Block);
            OrgFileRelease(slot);
        }
        break;
    }
    default:
        break;
    }
    ClearBlockRecord(Blocks[Block], Block);
}

int16_t BlockReadSample(int32_t Block, int32_t Pos) {
    RequireFullStore("BlockReadSample");
    const BlockInfo& b = B(Block);
    int64_t d = int64_t(Pos) - b.WavePos;
    if (b.Kind == BlkFree || d < 0 || d >= b.Length) return 0;
    switch (b.Kind) {
    case BlkMemAndFile:
    case BlkMemory:
        return b.Samples[static_cast<size_t>(d)];
    case BlkFile: {
        int16_t v = 0;
        ReadBlockFileSamples(b.FileIndex, b.FileOffset + 2 * d, 1, &v);
        return v;
    }
    case BlkOrgFile: {
        int16_t v = 0;
        ReadOrgSamples(b.FileIndex, b.FileOffset + d * OrgBytesPerFrame(OrgOf(b)), 1, 1, &v);
        return v;
    }
    default:
        return 0;
    }
}

void BlockReadRange(int32_t Block, int32_t FromPos, int32_t ToPos, int16_t* Out) {
    const BlockInfo& b = B(Block);
    int64_t n = int64_t(ToPos) - FromPos + 1;
    if (n <= 0) return;
    std::fill_n(Out, n, int16_t{0});
    if (b.Kind == BlkFree) {
        StoreMsg("Error - A block can not be read for quick buffer");
        return;
    }
    // Only the part inside the block is read; the rest stays zero.
    int64_t d = int64_t(FromPos) - b.WavePos;
    int64_t skip = d < 0 ? -d : 0;
    d += skip;
    int64_t count = std::min<int64_t>(n - skip, b.Length - d);
    if (count <= 0) return;
    int16_t* out = Out + skip;
    switch (b.Kind) {
    case BlkMemAndFile:
    case BlkMemory:
        std::copy_n(b.Samples.begin() + d, count, out);
        break;
    case BlkFile:
        ReadBlockFileSamples(b.FileIndex, b.FileOffset + 2 * d, count, out);
        break;
    case BlkOrgFile: {
        const OrgFileInfo& f = OrgOf(b);
        ReadOrgSamples(b.FileIndex, b.FileOffset + d * OrgBytesPerFrame(f), count, f.Channels == 2 ? 2 : 1, out);
        break;
    }
    default:
        break;
    }
}

void BlockReadRange(int32_t Block, int32_t FromPos, int32_t ToPos, std::vector<int16_t>& Buf) {
    int64_t n = int64_t(ToPos) - FromPos + 1;
    Buf.assign(static_cast<size_t>(std::max<int64_t>(n, 0)), 0);
    BlockReadRange(Block, FromPos, ToPos, Buf.data());
}

namespace {
// One sample to read from a file: its table (0 original files, 1 block files),
// slot, byte position and the request it answers.
struct FileSampleAt {
    int Table;
    int32_t Slot;
    int64_t Pos;
    int Bytes;   // 1 for 8-bit originals, else 2
    size_t Index;
};
// Samples closer than this share a read: one page.
constexpr int64_t SharedReadSpan = 4096;

// In file order. Requests come as a few runs already in order (a repaint's
// samples, channel after channel): the runs are merged, and only requests in
// no order at all are sorted.
void SortByFile(std::vector<FileSampleAt>& at) {
    auto before = [](const FileSampleAt& a, const FileSampleAt& b) {
        return std::tie(a.Table, a.Slot, a.Pos) < std::tie(b.Table, b.Slot, b.Pos);
    };
    std::vector<size_t> runs{0};
    for (size_t i = 1; i < at.size(); ++i)
        if (before(at[i], at[i - 1])) runs.push_back(i);
    if (runs.size() > 8) {
        std::sort(at.begin(), at.end(), before);
        return;
    }
    for (size_t k = 1; k < runs.size(); ++k) {
        const auto end = k + 1 < runs.size() ? at.begin() + static_cast<std::ptrdiff_t>(runs[k + 1]) : at.end();
        std::inplace_merge(at.begin(), at.begin() + static_cast<std::ptrdiff_t>(runs[k]), end, before);
    }
}

// Out null: the pages are only asked for, nothing is waited for. With Got,
// only what is in memory is read, and Got marks each sample read.
void ReadFileSamples(std::vector<FileSampleAt>& at, int16_t* Out, char* Got = nullptr) {
    SortByFile(at);
    std::vector<uint8_t> bytes;
    std::vector<StoreRegion> regions;
    std::vector<size_t> regionAt, regionTo;   // each region's requests: [at, to)
    for (size_t first = 0; first < at.size();) {
        // One file's samples, in pieces of at most a page each.
        size_t end = first;
        while (end < at.size() && at[end].Table == at[first].Table && at[end].Slot == at[first].Slot) ++end;
        // Of a file being copied, what the copy holds already is read there
        // and the rest from the file: two runs, split where the copy ends.
        // The rest is read exactly: the copy keeps that disk busy, and a
        // read-ahead would queue there before the reads the window waits for.
        bool exact = false;
        if (at[first].Table != 1) {
            const int64_t copied = OrgFileCopiedUpTo(at[first].Slot);
            auto inCopy = [&](size_t i) { return at[i].Pos - 1 + at[i].Bytes <= copied; };
            if (copied > 0)
                for (size_t k = first + 1; k < end; ++k)
                    if (inCopy(k) != inCopy(first)) {
                        end = k;
                        break;
                    }
            exact = !inCopy(first) && OrgFileCopyUnderWay(at[first].Slot);
        }
        const FileSampleAt& f = at[first];
        // The requests whose bytes end before 'stop' (a byte position), read
        // through fd; with 'h' each region is checked against its file first.
        auto read = [&](int fd, int64_t stop, CachedHandle* h) {
            regions.clear();
            regionAt.clear();
            regionTo.clear();
            size_t total = 0;
            // In file order: the requests read are the first ones.
            for (size_t i = first; i < end && at[i].Pos + at[i].Bytes <= stop;) {
                size_t j = i + 1;
                while (j < end && at[j].Pos + at[j].Bytes <= stop && at[j].Pos + at[j].Bytes - at[i].Pos <= SharedReadSpan)
                    ++j;
                const int64_t n = at[j - 1].Pos + at[j - 1].Bytes - at[i].Pos;
                if (h) StoreCheckRegion(fd, at[i].Pos, n, h->Size);
                regions.push_back({at[i].Pos, static_cast<size_t>(n), nullptr});
                regionAt.push_back(i);
                regionTo.push_back(j);
                total += static_cast<size_t>(n);
                i = j;
            }
            if (!Out) {
                StoreAskForRegions(fd, regions);
                return;
            }
            bytes.resize(total);
            size_t off = 0;
            for (StoreRegion& r : regions) {
                r.Buf = bytes.data() + off;
                off += r.Bytes;
            }
            std::vector<char> whole;
            // A plain look there may set a read-ahead going, or ask the disk.
            if (Got) whole = exact ? StoreReadRegionsInMemoryExactly(fd, regions) : StoreReadRegionsInMemory(fd, regions);
            else if (exact) StoreReadRegionsExactly(fd, regions);
            else StoreReadRegions(fd, regions);
            for (size_t k = 0; k < regions.size(); ++k) {
                if (Got && !whole[k]) continue;
                const auto* base = static_cast<const uint8_t*>(regions[k].Buf);
                for (size_t i = regionAt[k]; i < regionTo[k]; ++i) {
                    const uint8_t* p = base + (at[i].Pos - regions[k].Pos);
                    Out[at[i].Index] = at[i].Bytes == 1 ? OrgSample8(*p) : GetSampleLe16(p);
                    if (Got) Got[at[i].Index] = 1;
                }
            }
        };
        if (f.Table == 1) {
            CachedHandle& h = BlockFileRegion(f.Slot, f.Pos, f.Bytes);
            read(h.Fd, INT64_MAX, &h);
        } else {
            // Samples of an opened file that could not be kept read as silence.
            const int64_t from = at[first].Pos, span = at[end - 1].Pos + at[end - 1].Bytes - from;
            const int64_t good = OrgFileRead(f.Slot, from, span, [&](int fd, int64_t n) { read(fd, from + n, nullptr); });
            for (size_t i = first; i < end; ++i) {
                if (at[i].Pos + at[i].Bytes <= from + good) continue;
                if (Out) Out[at[i].Index] = 0;
                if (Got) Got[at[i].Index] = 1;
            }
        }
        first = end;
    }
}
} // namespace

namespace {
// The samples of At that lie in files, as requests; the others (in memory, or
// silence) go straight into Out, when given.
std::vector<FileSampleAt> FileRequests(const std::vector<BlockSampleAt>& At, int16_t* Out) {
    std::vector<FileSampleAt> files;
    for (size_t i = 0; i < At.size(); ++i) {
        if (Out) Out[i] = 0;
        const BlockInfo& b = B(At[i].Block);
        const int64_t d = int64_t(At[i].Pos) - b.WavePos;
        if (d < 0 || d >= b.Length) continue;
        switch (b.Kind) {
        case BlkMemAndFile:
        case BlkMemory:
            if (Out) Out[i] = b.Samples[static_cast<size_t>(d)];
            break;
        case BlkFile:
            BlockFileOf(b);
            files.push_back({1, b.FileIndex, b.FileOffset + 2 * d, 2, i});
            break;
        case BlkOrgFile: {
            const OrgFileInfo& f = OrgOf(b);
            files.push_back({0, b.FileIndex, b.FileOffset + d * OrgBytesPerFrame(f), OrgBytesPerSample(f), i});
            break;
        }
        default:
            break;
        }
    }
    return files;
}
} // namespace

void BlockReadSamples(const std::vector<BlockSampleAt>& At, int16_t* Out) {
    std::vector<FileSampleAt> files = FileRequests(At, Out);
    ReadFileSamples(files, Out);
}

void BlockReadSamplesInMemory(const std::vector<BlockSampleAt>& At, int16_t* Out, char* Got) {
    std::vector<FileSampleAt> files = FileRequests(At, Out);
    std::fill(Got, Got + At.size(), char(1));
    for (const FileSampleAt& f : files) Got[f.Index] = 0;
    ReadFileSamples(files, Out, Got);
}

void BlockAskForSamples(const std::vector<BlockSampleAt>& At) {
    // Only a hint: a file that cannot serve it raises when it is read.
    try {
        std::vector<FileSampleAt> files = FileRequests(At, nullptr);
        ReadFileSamples(files, nullptr);
    } catch (...) {
    }
}

void BlockLoadToMemory(int32_t Block) {
    BlockInfo& b = B(Block);
    switch (b.Kind) {
    case BlkMemAndFile:
    case BlkMemory:
        b.UseStamp = NextUseStamp();
        return;
    case BlkFile: {
        // The file must hold the block before its length sizes anything.
        BlockFileRegion(b.FileIndex, b.FileOffset, int64_t(b.Length) * 2);
        std::vector<int16_t> s(static_cast<size_t>(b.Length));
        ReadBlockFileSamples(b.FileIndex, b.FileOffset, b.Length, s.data());
        BlockInfo& bb = Blocks[Block];
        bb.Samples = std::move(s);
        MemoryInUse += 2LL * bb.Length;
        bb.Kind = BlkMemAndFile;
        bb.UseStamp = NextUseStamp();
        Touch();
        MemoryBudgetEnforce();
        return;
    }
    case BlkOrgFile: {
        int32_t slot = b.FileIndex;
        OrgFileInfo& f = OrgOf(b);
        int32_t pair = f.Channels == 2 ? FindPair(Block) : 0;
        // What could not be kept loads as silence; it stays told as lost.
        auto keepLoss = [&](int32_t x) {
            Blocks[x].LostTail = static_cast<int32_t>(OrgBlockLostSamples(x));
            Blocks[x].LostSlot = Blocks[x].LostTail > 0 ? slot : 0;
        };
        if (pair != 0) {
            keepLoss(OrgBlockPairs[pair].Left);
            keepLoss(OrgBlockPairs[pair].Right);
        } else {
            keepLoss(Block);
        }
        if (pair != 0) {
            int32_t l = OrgBlockPairs[pair].Left, r = OrgBlockPairs[pair].Right;
            int64_t L = Blocks[l].Length, RL = Blocks[r].Length;
            // The file must hold the pair before its length sizes anything.
            OrgFileRead(slot, Blocks[l].FileOffset, 2 * L * OrgBytesPerSample(f), nullptr);
            std::vector<int16_t> left(static_cast<size_t>(L)), right(static_cast<size_t>(RL), 0);
            ReadOrgPair(slot, Blocks[l].FileOffset, L, left.data(), right.data(), std::min(L, RL));
            OrgBlockPairs.erase(OrgBlockPairs.begin() + pair);
            for (int32_t x : {l, r}) {
                Blocks[x].Samples = x == l ? std::move(left) : std::move(right);
                MemoryInUse += 2LL * Blocks[x].Length;
                Blocks[x].FileIndex = 0;
                Blocks[x].Kind = BlkMemory;
            }
            OrgFiles[slot].UseCount -= 2;
        } else {
            int stride = f.Channels == 2 ? 2 : 1;
            const int64_t bytes = (stride * int64_t(b.Length) - (stride - 1)) * OrgBytesPerSample(f);
            OrgFileRead(slot, b.FileOffset, bytes, nullptr);
            std::vector<int16_t> s(static_cast<size_t>(b.Length));
            ReadOrgSamples(slot, b.FileOffset, b.Length, f.Channels == 2 ? 2 : 1, s.data());
            BlockInfo& bb = Blocks[Block];
            bb.Samples = std::move(s);
            MemoryInUse += 2LL * bb.Length;
            OrgFiles[slot].UseCount -= 1;
            bb.FileIndex = 0;
            bb.Kind = BlkMemory;
        }
        if (OrgFiles[slot].UseCount < 0) OrgFiles[slot].UseCount = 0;
        Blocks[Block].UseStamp = NextUseStamp();
        Touch();
        MemoryBudgetEnforce();
        return;
    }
    case BlkSilence:
        b.UseStamp = NextUseStamp();
        b.Samples.assign(static_cast<size_t>(b.Length), 0);
        MemoryInUse += 2LL * b.Length;
        b.Kind = BlkMemory;
        Touch();
        MemoryBudgetEnforce();
        return;
    default:
        StoreMsg("Error - Free block can not be copied to buffer");
        return;
    }
}

void BlockMakeMemoryOnly(int32_t Block) {
    BlockLoadToMemory(Block);
    BlockInfo& b = Blocks[Block];
    if (b.Kind == BlkMemAndFile) {
        BlockFileOf(b).UseCount -= 1;
        b.FileIndex = 0;
        b.Kind = BlkMemory;
        Touch();
    } else if (b.Kind != BlkMemory) {
        StoreMsg("Error - Block type has a problem in moving to buff");
    }
}

void BlockWriteToFile(int32_t Block) {
    RequireFullStore("BlockWriteToFile");
    BlockInfo& b = B(Block);
    if (b.Kind == BlkFree) {
        StoreMsg("Error - Free block can not be written to file");
        return;
    }
    if (b.Kind != BlkMemory && b.Kind != BlkSilence) return;
    if (b.Kind == BlkSilence) {
        b.Samples.assign(static_cast<size_t>(b.Length), 0);
        MemoryInUse += 2LL * b.Length;
        b.Kind = BlkMemory;
    }
    int32_t f = BlockFileNew();
    BlockFiles[f].UseCount = 1;
    BlockInfo& bb = Blocks[Block];
    try {
        WriteBlockFile(BlockFiles[f].FileName, bb.Samples.data(), bb.Length);
    } catch (...) {
        BlockFiles[f].UseCount = 0;   // the file half written goes with the next purge
        throw;
    }
    bb.FileIndex = f;
    bb.FileOffset = 1;
    bb.Kind = BlkMemAndFile;
    Touch();
}

void BlockSpillToFile(int32_t Block) {
    BlockInfo& b = B(Block);
    switch (b.Kind) {
    case BlkFree:
        StoreMsg("Error - Free block can not be written to file");
        return;
    case BlkMemAndFile:
        DropSamples(b);
        MemoryInUse -= 2LL * b.Length;
        b.Kind = BlkFile;
        return;
    case BlkMemory: {
        // The server writes nothing out: its memory blocks stay where they are.
        if (!StorePolicy.CreatesFiles) return;
        int32_t f = BlockFileNew();
        BlockFiles[f].UseCount = 1;
        BlockInfo& bb = Blocks[Block];
        try {
            WriteBlockFile(BlockFiles[f].FileName, bb.Samples.data(), bb.Length);
        } catch (...) {
            BlockFiles[f].UseCount = 0;
            throw;
        }
        bb.FileIndex = f;
        bb.FileOffset = 1;
        DropSamples(bb);
        MemoryInUse -= 2LL * bb.Length;
        bb.Kind = BlkFile;
        return;
    }
    default:
        return;
    }
}

void MemoryBudgetEnforce() {
    if (MemoryInUse <= MemoryBudget) return;
    std::vector<int32_t> cand;
    for (int32_t i = 1; i < static_cast<int32_t>(Blocks.size()); ++i)
        if (Blocks[i].Kind == BlkMemAndFile || Blocks[i].Kind == BlkMemory) cand.push_back(i);
    if (++SpillCallCounter >= 100) {
        SpillCallCounter = 0;
        int64_t sum = 0;
        for (int32_t i : cand) sum += Blocks[i].Length;
        MemoryInUse = 2 * sum;
    }
    if (cand.size() < 5) return;
    bool swapped = true;
    while (true) {
        if (swapped) {
            swapped = false;
            for (size_t i = 0; i + 1 < cand.size(); ++i) {
                if (Blocks[cand[i]].UseStamp < Blocks[cand[i + 1]].UseStamp) {
                    std::swap(cand[i], cand[i + 1]);
                    swapped = true;
                }
            }
        }
        BlockSpillToFile(cand.back());
        cand.pop_back();
        if (cand.size() < 5 || MemoryInUse < MemoryBudget) break;
    }
}

// ---- block files and original files -------------------------------------------

int32_t BlockFileNew() {
    int32_t s = TakeBlockFileSlot({});
    BlockFiles[s].FileName = StoreNewTempName();
    BlockFiles[s].UseCount = 0;
    return s;
}

int32_t OrgFileAdd(const std::string& FileName, int32_t Channels, int32_t Bits) {
    int32_t take = 0;
    for (int32_t i = 1; i < static_cast<int32_t>(OrgFiles.size()); ++i) {
        OrgFileInfo& f = OrgFiles[i];
        if (f.UseCount != 0) continue;
        OrgFileCloseCached(i);
        // A free slot of the file being added keeps it: deleting it would lose
        // the very data about to be read.
        if (!f.FileName.empty() && f.FileName != FileName) StoreDeleteFile(f.FileName);
        take = i;
    }
    if (take == 0) {
        OrgFiles.emplace_back();
        take = static_cast<int32_t>(OrgFiles.size()) - 1;
    }
    OrgFileLetGoOfHold(take);
    OrgFiles[take] = OrgFileInfo{};
    OrgFiles[take].FileName = FileName;
    // Others may write a file outside the run folder: it is held on its first read.
    OrgFiles[take].UsersFile = !PathInside(FileName, OwnRunFolder());
    OrgFiles[take].Channels = Channels;
    OrgFiles[take].Bits = Bits;
    return take;
}

void OrgBlockPairAdd(int32_t Left, int32_t Right) {
    RequireFullStore("OrgBlockPairAdd");
    OrgBlockPairs.push_back({Left, Right});
}

void OrgFileRelease(int32_t Slot) {
    if (Slot < 1 || Slot >= static_cast<int32_t>(OrgFiles.size())) RaiseVbError(vbErrSubscript);
    for (int32_t i = 1; i < static_cast<int32_t>(Blocks.size()); ++i)
        if (Blocks[i].Kind == BlkOrgFile && Blocks[i].FileIndex == Slot) BlockLoadToMemory(i);
    ForgetOrgSlot(Slot);
}

namespace {
// Every block of the slot moves into memory (and on to block files over the
// budget); the slot is let go.
void LoadOrgSlotToMemory(int32_t slot) {
    int32_t total = 0;
    for (int32_t i = 1; i < static_cast<int32_t>(Blocks.size()); ++i)
        if (Blocks[i].Kind == BlkOrgFile && Blocks[i].FileIndex == slot) ++total;
    // Inside a save that shows the bar: its colour comes back afterwards.
    ProgressShown progress(ProgressShown::Join, 16711680);
    int32_t loaded = 0;
    for (int32_t i = 1; i < static_cast<int32_t>(Blocks.size()); ++i) {
        if (Blocks[i].Kind != BlkOrgFile || Blocks[i].FileIndex != slot) continue;
        BlockLoadToMemory(i);
        ++loaded;
        if (total > 0) progress.Set(static_cast<float>(loaded) / static_cast<float>(total));
    }
    ForgetOrgSlot(slot);
}
} // namespace

bool OrgFileBlocksToTemp(const std::string& FileName) {
    RequireFullStore("OrgFileBlocksToTemp");
    for (int32_t slot = 1; slot < static_cast<int32_t>(OrgFiles.size()); ++slot) {
        if (OrgFiles[slot].FileName.empty() || !SamePath(OrgFiles[slot].FileName, FileName)) continue;
        if (OrgFiles[slot].UseCount > 0) {
            const RunFolderLink link = OrgFileLinkIntoRunFolder(slot);
            if (link == RunFolderLink::Cancelled) return false;
            if (link == RunFolderLink::Made) continue;
        }
        LoadOrgSlotToMemory(slot);
    }
    // The file may still be ours under another name: its run-folder link
    // (made above, or by an earlier save that failed) or a saved result's
    // run-folder name. Replacing the name leaves that file alone, so our own
    // lock on it goes (and the cached handle's): it is never another program's.
    CloseHandle(CachedOrgFile);
    struct stat a, b;
    if (::stat(FileName.c_str(), &a) != 0) return true;
    for (OrgFileInfo& f : OrgFiles)
        if (f.Hold && ::fstat(f.Hold->Fd(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino) f.Hold->Unlock();
    return true;
}

namespace {
// Points a cached handle at a table's file; the file held there before is closed.
void OpenCached(CachedHandle& h, int32_t FileNo, int32_t count, const std::string& name, bool denyWrite) {
    if (FileNo < 1 || FileNo > count) RaiseVbError(vbErrSubscript);
    if (h.Slot == FileNo && h.Fd >= 0) return;
    CloseHandle(h);
    h.Fd = StoreOpenForRead(name, denyWrite);
    h.Slot = FileNo;
}
} // namespace

void OrgFileOpenCached(int32_t FileNo) {
    OpenCached(CachedOrgFile, FileNo, OrgFilesCount(),
               FileNo >= 1 && FileNo <= OrgFilesCount() ? OrgFiles[FileNo].FileName : std::string(), true);
}

void OrgFileReadByName(int32_t Slot, int64_t pos, int64_t n, const std::function<void(int fd, int64_t n)>& read) {
    OrgFileOpenCached(Slot);
    StoreCheckRegion(CachedOrgFile.Fd, pos, n, CachedOrgFile.Size);
    if (read && n > 0) read(CachedOrgFile.Fd, n);
}

void BlockFileOpenCached(int32_t FileNo) {
    OpenCached(CachedBlockFile, FileNo, BlockFilesCount(),
               FileNo >= 1 && FileNo <= BlockFilesCount() ? BlockFiles[FileNo].FileName : std::string(), false);
}

void OrgFileCloseCached(int32_t FileNo) {
    if (CachedOrgFile.Slot == FileNo) CloseHandle(CachedOrgFile);
}

void BlockFileCloseCached(int32_t FileNo) {
    if (CachedBlockFile.Slot == FileNo) CloseHandle(CachedBlockFile);
}

void BlockFilesPurge() {
    for (int32_t i = 1; i < static_cast<int32_t>(BlockFiles.size()); ++i) {
        if (BlockFiles[i].UseCount != 0 || BlockFiles[i].FileName.empty() || IsHeldBlockFile(BlockFiles[i].FileName))
            continue;
        BlockFileCloseCached(i);
        StoreDeleteFile(BlockFiles[i].FileName);
        BlockFiles[i].FileName.clear();
    }
    for (int32_t i = 1; i < static_cast<int32_t>(OrgFiles.size()); ++i)
        if (OrgFiles[i].UseCount == 0 && !OrgFiles[i].FileName.empty()) ForgetOrgSlot(i);
}

void BlockFileHold(const std::string& FileName) {
    if (!FileName.empty()) HeldBlockFiles.push_back(FileName);
}

void BlockFileLetGo(const std::string& FileName, bool giveBack) {
    const auto it = std::find(HeldBlockFiles.begin(), HeldBlockFiles.end(), FileName);
    if (it == HeldBlockFiles.end()) return;
    HeldBlockFiles.erase(it);
    if (!giveBack || IsHeldBlockFile(FileName)) return;
    for (int32_t i = 1; i < static_cast<int32_t>(BlockFiles.size()); ++i)
        if (BlockFiles[i].UseCount == 0 && BlockFiles[i].FileName == FileName) {
            BlockFileCloseCached(i);
            BlockFiles[i].FileName.clear();
        }
}

void BlockFilesCloseAll() {
    RequireFullStore("BlockFilesCloseAll");
    for (int32_t i = 1; i < static_cast<int32_t>(BlockFiles.size()); ++i) {
        BlockFileCloseCached(i);
        StoreDeleteFile(BlockFiles[i].FileName);
        BlockFiles[i].FileName.clear();
    }
    for (int32_t i = 1; i < static_cast<int32_t>(OrgFiles.size()); ++i) {
        OrgFileCloseCached(i);
        OrgFileLetGoOfHold(i);
    }
    CloseHandle(CachedOrgFile);
    CloseHandle(CachedBlockFile);
}

// ---- one or two channels read in long runs ---------------------------------------

namespace {
struct Span {
    int64_t Start, End;   // positions, inclusive
    int32_t Block;
};
} // namespace

void ChannelStretches(const BlockListView* lists, int channels, int64_t From, int64_t Count,
                      std::vector<ChannelStretch>& Out) {
    Out.clear();
    if (Count <= 0) return;
    const int64_t last = From + Count - 1;
    std::vector<Span> spans[2];
    for (int c = 0; c < channels; ++c) {
        for (int32_t i = 1; i <= lists[c].Count; ++i) {
            const int32_t b = lists[c].Items[i];
            const BlockInfo& bi = B(b);
            const int64_t s = bi.WavePos, e = s + bi.Length - 1;
            if (bi.Kind != BlkFree && e >= From && s <= last) spans[c].push_back({s, e, b});
        }
        std::sort(spans[c].begin(), spans[c].end(), [](const Span& a, const Span& b) { return a.Start < b.Start; });
    }
    size_t at[2] = {0, 0};
    for (int64_t pos = From; pos <= last;) {
        ChannelStretch st;
        st.From = pos;
        int64_t end = last;
        for (int c = 0; c < channels; ++c) {
            std::vector<Span>& v = spans[c];
            while (at[c] < v.size() && v[at[c]].End < pos) ++at[c];
            if (at[c] < v.size() && v[at[c]].Start <= pos) {
                st.Block[c] = v[at[c]].Block;
                end = std::min(end, v[at[c]].End);
            } else if (at[c] < v.size()) {
                end = std::min(end, v[at[c]].Start - 1);   // zeros up to the next block
            }
        }
        st.Count = end - pos + 1;
        // In place: every channel a range of one opened file, frame after frame.
        const BlockInfo& first = Blocks[st.Block[0]];
        if (st.Block[0] != 0 && first.Kind == BlkOrgFile) {
            const OrgFileInfo& f = OrgOf(first);
            const int64_t frame = OrgBytesPerFrame(f);
            const int64_t at0 = first.FileOffset + (pos - first.WavePos) * frame;
            bool inPlace = f.Channels == channels;
            if (inPlace && channels == 2) {
                const BlockInfo& second = Blocks[st.Block[1]];
                inPlace = st.Block[1] != 0 && second.Kind == BlkOrgFile && second.FileIndex == first.FileIndex &&
                          second.FileOffset + (pos - second.WavePos) * frame == at0 + OrgBytesPerSample(f);
            }
            if (inPlace) {
                st.InPlaceFile = first.FileIndex;
                st.InPlacePos = at0;
            }
        }
        Out.push_back(st);
        pos = end + 1;
    }
}

ChannelStretch ChannelStretchPart(const ChannelStretch& s, int64_t skip, int64_t count) {
    ChannelStretch p = s;
    p.From = s.From + skip;
    p.Count = count;
    if (s.InPlaceFile != 0) p.InPlacePos = s.InPlacePos + skip * OrgBytesPerFrame(OrgFiles[s.InPlaceFile]);
    return p;
}

void ChannelStretchRead(const ChannelStretch& s, int channels, int16_t* const* Out) {
    if (s.Count <= 0) return;
    if (s.InPlaceFile != 0 && channels == 2 && Out[0] && Out[1]) {
        ReadOrgPair(s.InPlaceFile, s.InPlacePos, s.Count, Out[0], Out[1], s.Count);
        return;
    }
    for (int c = 0; c < channels; ++c) {
        if (!Out[c]) continue;
        if (s.Block[c] == 0) std::fill_n(Out[c], s.Count, int16_t{0});
        else BlockReadRange(s.Block[c], static_cast<int32_t>(s.From), static_cast<int32_t>(s.From + s.Count - 1), Out[c]);
    }
}

std::string ResultFileOfStretches(const std::vector<ChannelStretch>& s, int channels, int bits) {
    if (s.empty()) return {};
    const int32_t slot = s[0].InPlaceFile;
    if (slot < 1 || slot >= static_cast<int32_t>(OrgFiles.size())) return {};
    const OrgFileInfo& f = OrgFiles[slot];
    if (!f.Result || f.Channels != channels || f.Bits != bits) return {};
    int64_t pos = ResultHeaderRoom + 1;
    for (const ChannelStretch& st : s) {
        if (st.InPlaceFile != slot || st.InPlacePos != pos) return {};
        pos += st.Count * OrgBytesPerFrame(f);
    }
    return f.FileName;
}

bool FileWriteDenied(const std::string& path) { return HeldByReaders(path); }

void DecodeOrgSamples(const uint8_t* bytes, int64_t count, int stride, int bytesPerSample, int16_t* out) {
    if (bytesPerSample == 1)
        for (int64_t i = 0; i < count; ++i) out[i] = OrgSample8(bytes[i * stride]);
    else
        for (int64_t i = 0; i < count; ++i) out[i] = GetSampleLe16(bytes + 2 * i * stride);
}

} // namespace zv
