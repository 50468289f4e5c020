#pragma once
// One channel of samples held as a list of blocks of the block store: the
// carrier in and out of every processing routine. The buffer owns the blocks in
// its list and frees them when it is emptied, refilled, cut or destroyed.
//
// Positions are counted from 1. Reading a position outside 1..WaveINos gives 0;
// writing there is ignored. Reading through WaveLR loads each block it touches
// (letting the store spill older ones); QuickBuffGet reads without loading.
#include "platform/OneBased.h"
#include "storage/WoroFileBlockMod.h"
#include <cstdint>
#include <vector>

namespace zv {

class BlockCarrBuffClass {
public:
    BlockCarrBuffClass();
    ~BlockCarrBuffClass();
    BlockCarrBuffClass(const BlockCarrBuffClass&) = delete;
    BlockCarrBuffClass& operator=(const BlockCarrBuffClass&) = delete;
    // Moving hands the blocks over; the source is left empty.
    BlockCarrBuffClass(BlockCarrBuffClass&& other) noexcept;
    BlockCarrBuffClass& operator=(BlockCarrBuffClass&& other) noexcept;

    // Length in samples. Read it; never set it.
    int32_t WaveINos = 0;
    // The blocks, in the order of their samples.
    OneBased<int32_t> BlockList;
    int32_t BlockCount() const { return BlockList.Count(); }
    int32_t CurrentBlock = 0;   // block the last single-sample access found
    int32_t BlockLength = 0;    // length of the silence blocks added on growth

    // A copy of the list (elements 0..BlockCount); the blocks stay the buffer's.
    void BuffBlocksGet(std::vector<int32_t>& BlkSet) const;
    // New duplicates of the blocks (elements 0..BlockCount); the caller owns them.
    void BuffBlocksGetCopy(std::vector<int32_t>& BlkSet) const;
    // Frees the present blocks and takes the given ones (elements 1..last, each
    // with its WavePos set). An empty list leaves the buffer empty.
    void BuffBlocksPutFresh(const std::vector<int32_t>& NewBlkSet);
    // Grows with silence or cuts to NewSz samples; 0 is refused with a message.
    void ReDimSize(int32_t NewSz);

    // One sample.
    int16_t WaveLR(int32_t WavPos) {
        uint32_t d = static_cast<uint32_t>(WavPos) - static_cast<uint32_t>(CacheStart);
        if (d < CacheCount && CacheEpoch == BlockSamplesEpoch) return CacheData[d];
        return WaveLRRead(WavPos);
    }
    void WaveLR(int32_t WavPos, int16_t NewVal) {
        uint32_t d = static_cast<uint32_t>(WavPos) - static_cast<uint32_t>(CacheStart);
        if (d < CacheCount && CacheWritable && CacheEpoch == BlockSamplesEpoch) {
            CacheData[d] = NewVal;
            return;
        }
        WaveLRWrite(WavPos, NewVal);
    }

    // Count samples from Start into Out[0..Count-1]: the values WaveLR reads
    // (positions outside the buffer give 0), read in place without loading.
    void ReadRange(int32_t Start, int32_t Count, int16_t* Out);
    // Count samples from In[0..Count-1] to Start.., as WaveLR writes them
    // (positions outside the buffer are ignored).
    void WriteRange(int32_t Start, int32_t Count, const int16_t* In);

    // QBuff(1..n), n = QBuff.size() - 1, from FromPos on, without loading any
    // block; elements no block covers keep their values; element 0 untouched.
    void QuickBuffGet(int32_t FromPos, std::vector<int16_t>& QBuff);
    // The same into Out[0..Count-1].
    void QuickBuffGet(int32_t FromPos, int16_t* Out, int32_t Count);

private:
    int16_t WaveLRRead(int32_t WavPos);
    void WaveLRWrite(int32_t WavPos, int16_t NewVal);
    bool FindBlockAt(int32_t WavPos);       // sets CurrentBlock; false when none holds it
    bool InCurrentBlock(int32_t WavPos) const;
    void CacheCurrent();                    // points the cache at CurrentBlock's samples
    void DropCache() { CacheCount = 0; CacheData = nullptr; CacheWritable = false; }
    void FreeAll();

    // Sample cache of the current memory block: valid while the store's epoch is
    // unchanged.
    int16_t* CacheData = nullptr;
    int32_t CacheStart = 0;
    uint32_t CacheCount = 0;
    uint32_t CacheEpoch = 0;
    bool CacheWritable = false;
    // Samples of a block-file or opened-file block read in place for WaveLR.
    static constexpr int32_t ReadWindowSize = 65536;
    std::vector<int16_t> ReadWindow;
};

// Count samples from Start of one or two carriers into Out[c][0..Count-1], as
// ReadRange reads them; frames that lie in place in an opened file are read
// once for both channels.
void ReadRanges(BlockCarrBuffClass* const* Bufs, int Channels, int32_t Start, int32_t Count, int16_t* const* Out);

} // namespace zv
