/*
 * Keeps one channel as an ordered list of block-store block numbers that the buffer owns, with
 * WaveINos as its length in samples. Single-sample access goes through a cache pointing either at
 * the current memory block's samples or at a window read from a file block; the cache counts only
 * while the store's BlockSamplesEpoch is unchanged. Range reads and QuickBuffGet read blocks in
 * place with BlockReadRange. BuffBlocksPutFresh, ReDimSize and FreeAll change the list, free the
 * blocks it no longer holds and reset CurrentBlock. Moves hand the list over and zero the source's
 * length and current block.
 */
#include "storage/BlockCarrBuffClass.h"
#include "platform/Dialogs.h"
#include "platform/VbError.h"
#include <algorithm>
#include <climits>
#include <unordered_set>

namespace zv {

// BlockLength is read from the store once, here, and later sets the size of each silence block
// ReDimSize appends.
BlockCarrBuffClass::BlockCarrBuffClass() : BlockLength(StoreBlockLength()) {}

BlockCarrBuffClass::~BlockCarrBuffClass() {
    // When the store reports it is no longer alive, nothing is freed or purged.
    if (!BlockStoreAlive()) return;
    try {
        FreeAll();
        BlockFilesPurge();
    } catch (...) {
        // A file fault while releasing must not escape a destructor; the blocks
        // are freed as far as they could be.
    }
}

BlockCarrBuffClass::BlockCarrBuffClass(BlockCarrBuffClass&& other) noexcept
    : WaveINos(other.WaveINos), BlockList(std::move(other.BlockList)), CurrentBlock(other.CurrentBlock),
      BlockLength(other.BlockLength) {
    // With its length and current block zeroed and its cache dropped, the source holds no pointer
    // into the moved blocks.
    other.WaveINos = 0;
    other.CurrentBlock = 0;
    other.DropCache();
}

BlockCarrBuffClass& BlockCarrBuffClass::operator=(BlockCarrBuffClass&& other) noexcept {
    if (this == &other) return *this;
    // Errors while freeing the old blocks are swallowed so the move stays noexcept.
    try {
        FreeAll();
        BlockFilesPurge();
    } catch (...) {
    }
    WaveINos = other.WaveINos;
    BlockList = std::move(other.BlockList);
    CurrentBlock = other.CurrentBlock;
    BlockLength = other.BlockLength;
    DropCache();
    other.WaveINos = 0;
    other.CurrentBlock = 0;
    other.DropCache();
    return *this;
}

void BlockCarrBuffClass::FreeAll() {
    DropCache();
    // Leave the list consistent even when a free raises half way.
    while (!BlockList.Empty()) {
        int32_t b = BlockList.TakeLast();
        // Only positive numbers are freed; a 0 entry owns nothing.
        if (b > 0) BlockFree(b);
    }
    BlockList.Clear();
    WaveINos = 0;
    CurrentBlock = 0;
}

void BlockCarrBuffClass::BuffBlocksGet(std::vector<int32_t>& BlkSet) const {
    // Element 0 is a 0 placeholder so the copy is 1-based like BlockList: blocks 7 and 9 give {0,
    // 7, 9}.
    BlkSet.assign(1, 0);
    BlkSet.insert(BlkSet.end(), BlockList.begin(), BlockList.end());
}

void BlockCarrBuffClass::BuffBlocksGetCopy(std::vector<int32_t>& BlkSet) const {
    BlkSet.assign(static_cast<size_t>(BlockCount()) + 1, 0);
    try {
        // Each duplicate is a new block owned by the caller, not by this buffer.
        for (int32_t i = 1; i <= BlockCount(); ++i) BlkSet[i] = BlockDuplicate(BlockList[i]);
    } catch (...) {
        // A list half made reaches no caller: its duplicates go here.
        for (int32_t b : BlkSet)
            if (b > 0) BlockFree(b);
        BlkSet.assign(1, 0);
        throw;
    }
}

void BlockCarrBuffClass::BuffBlocksPutFresh(const std::vector<int32_t>& NewBlkSet) {
    // An empty vector and {0} both mean no blocks.
    int32_t n = NewBlkSet.empty() ? 0 : static_cast<int32_t>(NewBlkSet.size()) - 1;
    int64_t total = 0;
    for (int32_t i = 1; i <= n; ++i) {
        int32_t b = NewBlkSet[i];
        // Every number, the total length and duplicates are all checked before any block is freed,
        // so a refused list leaves the buffer as it was.
        if (b < 1 || b > BlocksCount()) RaiseVbError(vbErrSubscript);
        total += Blocks[b].Length;
    }
    // A buffer's length is 32-bit: refuse, do not wrap.
    if (total > INT32_MAX) RaiseVbError(vbErrOverflow, "The audio is longer than a buffer can hold");
    // Blocks handed back in the new list stay; only the others are freed.
    std::unordered_set<int32_t> keep(NewBlkSet.begin() + (n > 0 ? 1 : NewBlkSet.size()), NewBlkSet.end());
    // One owner per block: a block listed twice would be freed twice.
    if (static_cast<int32_t>(keep.size()) != n) RaiseVbError(vbErrInvalidCall, "A block is listed twice");
    DropCache();
    while (!BlockList.Empty()) {
        int32_t b = BlockList.TakeLast();
        if (b > 0 && !keep.count(b)) BlockFree(b);
    }
    BlockList = OneBased<int32_t>::FromSlotZero(NewBlkSet);
    WaveINos = static_cast<int32_t>(total);
    CurrentBlock = n > 0 ? BlockList[1] : 0;
}

void BlockCarrBuffClass::ReDimSize(int32_t NewSz) {
    if (NewSz <= 0) {
        // Shows a message and returns with the buffer unchanged; no error is raised.
        MsgBox("Error:\r\nCan not create buffer with zero size", vbOKOnly);
        return;
    }
    DropCache();
    if (NewSz > WaveINos) {
        while (WaveINos < NewSz) {
            // For example BlockLength 1000, WaveINos 2500 and NewSz 4200 append blocks of 1000 and
            // 700 samples at WavePos 2501 and 3501.
            int32_t len = std::min(BlockLength, NewSz - WaveINos);
            int32_t b = BlockNew(len, BlkSilence);
            Blocks[b].WavePos = WaveINos + 1;
            BlockList.Add(b);
            WaveINos += len;
        }
    } else {
        // c is the first position to drop. A block holding c anywhere but at its first sample is
        // split there: a block at 1001 of length 1000 with NewSz 1500 has c = 1501 and keeps
        // 1001..1500.
        int64_t c = int64_t(NewSz) + 1;
        for (int32_t i = 1; i <= BlockCount(); ++i) {
            const BlockInfo& bi = Blocks[BlockList[i]];
            if (bi.WavePos < c && c < int64_t(bi.WavePos) + bi.Length) {
                int32_t blk = BlockList[i], first = 0, second = 0;
                BlockSplit(blk, static_cast<int32_t>(c), first, second);
                if (first == 0) break;
                BlockList[i] = first;
                BlockFree(blk);
                BlockFree(second);
                break;
            }
        }
        // Blocks that begin after NewSz are freed and the rest are compacted in place, keeping
        // their order.
        int32_t w = 1;
        for (int32_t i = 1; i <= BlockCount(); ++i) {
            int32_t b = BlockList[i];
            if (Blocks[b].WavePos > NewSz) BlockFree(b);
            else BlockList[w++] = b;
        }
        BlockList.Resize(w - 1);
        WaveINos = NewSz;
    }
    CurrentBlock = BlockList.Empty() ? 0 : BlockList[1];
}

bool BlockCarrBuffClass::InCurrentBlock(int32_t WavPos) const {
    // A stale or freed CurrentBlock fails here, so a lookup follows.
    if (CurrentBlock <= 0 || CurrentBlock > BlocksCount()) return false;
    const BlockInfo& b = Blocks[CurrentBlock];
    return b.Kind != BlkFree && b.WavePos <= WavPos && int64_t(WavPos) < int64_t(b.WavePos) + b.Length;
}

bool BlockCarrBuffClass::FindBlockAt(int32_t WavPos) {
    CurrentBlock = 0;
    for (int32_t i = 1; i <= BlockCount(); ++i) {
        const BlockInfo& b = Blocks[BlockList[i]];
        if (b.WavePos <= WavPos && int64_t(WavPos) < int64_t(b.WavePos) + b.Length) {
            CurrentBlock = BlockList[i];
            // The found block gets a fresh use stamp from the store.
            Blocks[CurrentBlock].UseStamp = NextUseStamp();
            return true;
        }
    }
    return false;
}

void BlockCarrBuffClass::CacheCurrent() {
    const BlockInfo& b = Blocks[CurrentBlock];
    if (b.Kind != BlkMemAndFile && b.Kind != BlkMemory) {
        DropCache();
        return;
    }
    // Only BlkMemory is cached as writable; a write into a BlkMemAndFile block goes through
    // WaveLRWrite, which makes the block memory-only first.
    CacheData = const_cast<int16_t*>(b.Samples.data());
    CacheStart = b.WavePos;
    CacheCount = static_cast<uint32_t>(b.Length);
    CacheEpoch = BlockSamplesEpoch;
    CacheWritable = b.Kind == BlkMemory;
}

int16_t BlockCarrBuffClass::WaveLRRead(int32_t WavPos) {
    if (!InCurrentBlock(WavPos) && !FindBlockAt(WavPos)) {
        DropCache();
        return 0;
    }
    BlockKind k = Blocks[CurrentBlock].Kind;
    if (k == BlkFile || k == BlkOrgFile) {
        // Reading does not load the block: a window of it is read in place, so a
        // pass over a long file neither fills memory nor writes spilled blocks.
        const BlockInfo& f = Blocks[CurrentBlock];
        // The window centres on WavPos and is clipped to the block. With a block at 1 of length
        // 100000 and WavPos 50000 it covers 17232..82767, and later WaveLR calls inside it hit the
        // cache.
        int64_t first = std::max<int64_t>(f.WavePos, int64_t(WavPos) - ReadWindowSize / 2);
        int64_t last = std::min<int64_t>(int64_t(f.WavePos) + f.Length - 1, first + ReadWindowSize - 1);
        ReadWindow.resize(static_cast<size_t>(last - first + 1));
        BlockReadRange(CurrentBlock, static_cast<int32_t>(first), static_cast<int32_t>(last), ReadWindow.data());
        CacheData = ReadWindow.data();
        CacheStart = static_cast<int32_t>(first);
        CacheCount = static_cast<uint32_t>(ReadWindow.size());
        CacheEpoch = BlockSamplesEpoch;
        CacheWritable = false;
        return ReadWindow[static_cast<size_t>(WavPos - first)];
    }
    const BlockInfo& b = Blocks[CurrentBlock];
    // Other kinds, such as silence, read 0.
    if (b.Kind != BlkMemAndFile && b.Kind != BlkMemory) {
        DropCache();
        return 0;
    }
    CacheCurrent();
    return b.Samples[static_cast<size_t>(WavPos - b.WavePos)];
}

void BlockCarrBuffClass::WaveLRWrite(int32_t WavPos, int16_t NewVal) {
    if (!InCurrentBlock(WavPos) && !FindBlockAt(WavPos)) {
        DropCache();
        return;
    }
    if (Blocks[CurrentBlock].Kind != BlkMemory) BlockMakeMemoryOnly(CurrentBlock);
    BlockInfo& b = Blocks[CurrentBlock];
    // If the block is still not memory-only after the conversion, the write is dropped.
    if (b.Kind != BlkMemory) return;
    CacheCurrent();
    b.Samples[static_cast<size_t>(WavPos - b.WavePos)] = NewVal;
    // Written over: what it holds is no loss any more.
    b.LostSlot = b.LostTail = 0;
}

void BlockCarrBuffClass::ReadRange(int32_t Start, int32_t Count, int16_t* Out) {
    int64_t pos = Start, end = int64_t(Start) + Count;   // end exclusive
    int16_t* out = Out;
    while (pos < end) {
        if (pos < 1 || pos > WaveINos) {
            // Outside the buffer: zeros up to where it begins, or to the end.
            int64_t stop = pos < 1 ? std::min<int64_t>(end, 1) : end;
            std::fill(out, out + (stop - pos), int16_t{0});
            out += stop - pos;
            pos = stop;
            continue;
        }
        int32_t p = static_cast<int32_t>(pos);
        if (!InCurrentBlock(p) && !FindBlockAt(p)) {
            *out++ = 0;
            ++pos;
            continue;
        }
        // Read in place: long stretches neither fill memory nor cause spilling.
        const BlockInfo& b = Blocks[CurrentBlock];
        // n is the part of this block that the request covers, read in a single call.
        int64_t n = std::min<int64_t>(end, int64_t(b.WavePos) + b.Length) - pos;
        BlockReadRange(CurrentBlock, p, static_cast<int32_t>(pos + n - 1), out);
        out += n;
        pos += n;
    }
    DropCache();
}

void BlockCarrBuffClass::WriteRange(int32_t Start, int32_t Count, const int16_t* In) {
    int64_t pos = Start, end = int64_t(Start) + Count;
    const int16_t* in = In;
    while (pos < end) {
        if (pos < 1) {
            int64_t stop = std::min<int64_t>(end, 1);
            in += stop - pos;
            pos = stop;
            continue;
        }
        // Writing stops at the buffer's end; the remaining input is ignored.
        if (pos > WaveINos) break;
        int32_t p = static_cast<int32_t>(pos);
        if (!InCurrentBlock(p) && !FindBlockAt(p)) {
            ++in;
            ++pos;
            continue;
        }
        if (Blocks[CurrentBlock].Kind != BlkMemory) BlockMakeMemoryOnly(CurrentBlock);
        BlockInfo& b = Blocks[CurrentBlock];
        int64_t n = std::min<int64_t>(end, int64_t(b.WavePos) + b.Length) - pos;
        // A stretch whose block did not become memory-only is skipped, but the input still
        // advances past it.
        if (b.Kind == BlkMemory) {
            std::copy_n(in, n, b.Samples.begin() + (pos - b.WavePos));
            b.LostSlot = b.LostTail = 0;
        }
        in += n;
        pos += n;
    }
    DropCache();
}

void BlockCarrBuffClass::QuickBuffGet(int32_t FromPos, int16_t* Out, int32_t Count) {
    if (Count <= 0) return;
    int64_t last = int64_t(FromPos) + Count - 1;
    for (int32_t i = 1; i <= BlockCount(); ++i) {
        int32_t blk = BlockList[i];
        const BlockInfo& b = Blocks[blk];
        int64_t s = b.WavePos, e = s + b.Length - 1;
        // Each block is clipped to FromPos..last. FromPos 900 with Count 200 reads block 1..1000
        // into Out[0..100] and the next block into Out[101..199].
        int64_t from = std::max<int64_t>(s, FromPos), to = std::min<int64_t>(e, last);
        if (from > to) continue;
        BlockReadRange(blk, static_cast<int32_t>(from), static_cast<int32_t>(to), Out + (from - FromPos));
    }
}

void BlockCarrBuffClass::QuickBuffGet(int32_t FromPos, std::vector<int16_t>& QBuff) {
    if (QBuff.size() < 2) return;
    // Element 0 is left alone and the count is capped at INT32_MAX.
    QuickBuffGet(FromPos, QBuff.data() + 1, static_cast<int32_t>(std::min<size_t>(QBuff.size() - 1, INT32_MAX)));
}

void ReadRanges(BlockCarrBuffClass* const* Bufs, int Channels, int32_t Start, int32_t Count, int16_t* const* Out) {
    if (Count <= 0) return;
    // There are two views, one per channel, so Channels can be at most 2; each is built from the
    // list's slot-zero form.
    BlockListView views[2];
    for (int c = 0; c < Channels; ++c) views[c] = {Bufs[c]->BlockList.WithSlotZero().data(), Bufs[c]->BlockCount()};
    std::vector<ChannelStretch> stretches;
    ChannelStretches(views, Channels, Start, Count, stretches);
    for (const ChannelStretch& s : stretches) {
        int16_t* at[2] = {nullptr, nullptr};
        // Each stretch is written at the same offset, s.From - Start, in every channel's output.
        for (int c = 0; c < Channels; ++c) at[c] = Out[c] + (s.From - Start);
        ChannelStretchRead(s, Channels, at);
    }
}

} // namespace zv
