#pragma once
// The block store: every sample the program holds lives in a block of one
// global table. A block is a run of 16-bit samples of one channel held in
// memory, in a block file of the run folder, in both, as a range of an opened
// audio file read in place, or as silence with no data at all. Memory blocks
// are kept under MemoryBudget by spilling the least recently used ones.
//
// The playback server links the same code with the server policy (see
// UseServerStorePolicy): it deletes no file, makes no temporary name, writes no
// block out and offers only the operations it needs.
#include "platform/HeldFile.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zv {


// Block kinds (BlockInfo::Kind), numbered as they have always been; the
// names are used unqualified.
enum class BlockKind : int32_t {
    BlkFree = 0,       // free slot
    BlkMemAndFile = 1, // memory copy identical to the block file's data
    BlkMemory = 2,     // memory only
    BlkFile = 3,       // block file only
    BlkOrgFile = 4,    // range of an opened audio file, read in place
    BlkSilence = 5,    // no data; reads as 0
};
using enum BlockKind;

struct BlockInfo {
    int32_t FileIndex = 0;   // slot in BlockFiles (kinds 1, 3) or OrgFiles (kind 4)
    int32_t FileOffset = 0;  // byte position of the first sample, counted from 1
    int32_t WavePos = 0;     // position of the first sample in the owner's wave, from 1
    BlockKind Kind = BlkFree;
    std::vector<int16_t> Samples;  // kinds 1 and 2 only, indexed from 0
    int32_t Length = 0;      // samples
    int32_t UseStamp = 0;
    // Loaded from opened file LostSlot whose copy could not keep its last
    // LostTail samples: they read silence, and are still told as lost.
    int32_t LostSlot = 0;
    int32_t LostTail = 0;
};

struct BlockFileInfo {
    std::string FileName;    // run-folder file "tmN.tmp"
    int32_t UseCount = 0;    // blocks of kinds 1 and 3 on it; 0 = slot free
};

struct OrgFileInfo {
    std::string FileName;    // opened audio file (or decoded intermediate in the run folder)
    int32_t Channels = 0;    // 1 or 2
    int32_t Bits = 0;        // 8 or 16
    int32_t UseCount = 0;    // kind-4 blocks on it; 0 = slot free
    // A routine's result written to the run folder (storage/ResultFile.h): its
    // frames follow ResultHeaderRoom bytes left for a WAVE header.
    bool Result = false;
    // A user's file (not one of the run folder's): read through Hold, made
    // on its first read and kept while a block reads it (storage/OrgFileHolds.h).
    bool UsersFile = false;
    std::shared_ptr<HeldFile> Hold;
    // Bytes from the file's start that its blocks read; -1: all of it.
    int64_t ReadsUpTo = -1;
    // The name the file was opened under, once its data is read from the run
    // folder instead (a link or a copy there): lists naming it still find it.
    std::string FormerName;
    // The name the user knows it by.
    const std::string& OpenedAs() const { return FormerName.empty() ? FileName : FormerName; }
    // A user's file as it was when it was opened (Size -1: not one).
    FileStamp Opened;
};

inline constexpr int64_t ResultHeaderRoom = 44;

struct OrgBlockPair {
    int32_t Left = 0;
    int32_t Right = 0;
};

// Tables: element 0 of each is never used; the count is size() - 1.
extern std::vector<BlockInfo> Blocks;
extern std::vector<BlockFileInfo> BlockFiles;
extern std::vector<OrgFileInfo> OrgFiles;
extern std::vector<OrgBlockPair> OrgBlockPairs;

inline int32_t BlocksCount() { return static_cast<int32_t>(Blocks.size()) - 1; }
inline int32_t BlockFilesCount() { return static_cast<int32_t>(BlockFiles.size()) - 1; }
inline int32_t OrgFilesCount() { return static_cast<int32_t>(OrgFiles.size()) - 1; }
inline int32_t OrgBlockPairsCount() { return static_cast<int32_t>(OrgBlockPairs.size()) - 1; }

// Bytes of samples held in memory: 2 x the lengths of all kind-1 and kind-2 blocks.
// (64-bit so a large table can never wrap it.)
extern int64_t MemoryInUse;
extern int32_t UseStampCounter;
extern int32_t SpillCallCounter;

// Raised whenever any block's memory copy is dropped, replaced or changes kind;
// carrier buffers compare it to know whether their cached sample pointer holds.
extern uint32_t BlockSamplesEpoch;

// ---- the build's policy -------------------------------------------------------
struct BlockStorePolicy {
    bool DeletesFiles = true;     // server: false
    bool CreatesFiles = true;     // server: false (no temporary names, nothing written out)
    bool FullOperations = true;   // server: false (only the operations the server uses)
    // Opened files that must be copied are copied aside as they are read.
    // The server: false; the editor's copy is the one that counts, and a
    // second one would only slow the disk the document is read from.
    bool CopiesAside = true;
    // The server: the editor's run folder, whose files only the editor writes
    // (the main program's is SessionTempDir).
    std::string RunFolder;
};
extern BlockStorePolicy StorePolicy;

// The playback server's build: the budget is the value the main program sends
// (MemorySizeToUse). The run folder it sends (AppTmpDir) is the editor's and
// never becomes SessionTempDir here: that names the folder whose files this
// process may delete as its own.
void UseServerStorePolicy(int32_t memorySizeToUse);
void UseMainStorePolicy();

// Empties every table and closes the cached handles, deleting nothing. For a
// fresh store in tests and at server start.
void BlockStoreReset();

// The standard block length for the current MemoryBudget.
int32_t StoreBlockLength();

// ---- blocks -------------------------------------------------------------------
int32_t BlockNew(int32_t Length, BlockKind Kind);             // Kind 2, 3 or 5
int32_t BlockDuplicate(int32_t Block);
int32_t BlockCopyPart(int32_t Block, int32_t FromPos, int32_t ToPos); // 0: no overlap
// Two new blocks for the parts before and from SplitPos; both 0 when refused (after a message).
void BlockSplit(int32_t Block, int32_t SplitPos, int32_t& First, int32_t& Second);
void BlockFree(int32_t Block);
int16_t BlockReadSample(int32_t Block, int32_t Pos);
// Samples FromPos..ToPos (wave positions) without changing where the block lives.
void BlockReadRange(int32_t Block, int32_t FromPos, int32_t ToPos, std::vector<int16_t>& Buf);
void BlockReadRange(int32_t Block, int32_t FromPos, int32_t ToPos, int16_t* Out);
// Single samples of many blocks at once, for the painter: Out[i] is the sample
// at wave position At[i].Pos of block At[i].Block (0 outside it), no block
// changing where it lives. Samples in files are read without read-ahead, the
// disk asked for all of them before any is waited for, and samples near one
// another in a file (the two channels of a frame) share one read.
struct BlockSampleAt {
    int32_t Block;
    int32_t Pos;
};
void BlockReadSamples(const std::vector<BlockSampleAt>& At, int16_t* Out);
// The same, but only those in memory, never waiting for the disk: Got gets 1
// for each sample read (or in no file at all), 0 for the others.
void BlockReadSamplesInMemory(const std::vector<BlockSampleAt>& At, int16_t* Out, char* Got);
// The same samples' pages asked of the disk without waiting for them.
void BlockAskForSamples(const std::vector<BlockSampleAt>& At);
void BlockLoadToMemory(int32_t Block);
void BlockMakeMemoryOnly(int32_t Block);
void BlockWriteToFile(int32_t Block);
void BlockSpillToFile(int32_t Block);
void MemoryBudgetEnforce();
int32_t NextUseStamp();

// ---- block files and original files -----------------------------------------
int32_t BlockFileNew();
// A file on its way into the store as a block file (a recorded take being
// inserted) is held by its owner: while held, no purge deletes it and no new
// block file takes its slot, even when no block uses it for a moment. Let go
// with giveBack (the insertion failed): a slot that carries it and that no
// block uses forgets its name, and the file stays the owner's; without, the
// store has it as any block file.
void BlockFileHold(const std::string& FileName);
void BlockFileLetGo(const std::string& FileName, bool giveBack);
int32_t OrgFileAdd(const std::string& FileName, int32_t Channels, int32_t Bits);
void OrgBlockPairAdd(int32_t Left, int32_t Right);
void OrgFileRelease(int32_t Slot);
// Afterwards no block reads FileName in place: the blocks reading it go on
// reading its data under a second name in the run folder (a hard link), or,
// where none can be made, move into memory (and on to block files over the
// budget). A result saved as that file keeps its blocks, and our hold on it
// goes: the file is only ever replaced by a new one under its name. False
// when the user stopped the wait for a copy under way (nothing moved then
// that was not moved before).
bool OrgFileBlocksToTemp(const std::string& FileName);
// Cached handles, by table slot: one open original file (read, writing denied to
// others through an advisory lock) and one open block file (shared read).
void OrgFileOpenCached(int32_t FileNo);
void BlockFileOpenCached(int32_t FileNo);
void OrgFileCloseCached(int32_t FileNo);
void BlockFileCloseCached(int32_t FileNo);
void BlockFilesPurge();
void BlockFilesCloseAll();

// True while some reader (ours or the playback server's) holds the file open
// with writing denied. Writers of audio files check this before replacing one.
bool FileWriteDenied(const std::string& path);

// ---- one or two channels read in long runs ---------------------------------------
// A block list as the carriers and documents hold it: Items[1..Count] are
// blocks, in any order, each with its WavePos.
struct BlockListView {
    const int32_t* Items = nullptr;
    int32_t Count = 0;
};
// A stretch of positions over which each channel's samples lie in one block,
// or in none (zeros). Where every channel's block is a range of the same
// opened file, frame after frame, the stretch's frames lie there in place.
struct ChannelStretch {
    int64_t From = 0;
    int64_t Count = 0;
    int32_t Block[2] = {0, 0};
    int32_t InPlaceFile = 0;   // OrgFiles slot holding the frames; 0 none
    int64_t InPlacePos = 0;    // byte position of the first frame there
};
// The stretches covering From..From+Count-1 of one or two lists, in order.
void ChannelStretches(const BlockListView* lists, int channels, int64_t From, int64_t Count,
                      std::vector<ChannelStretch>& Out);
// Positions From+skip .. From+skip+count-1 of a stretch, as a stretch.
ChannelStretch ChannelStretchPart(const ChannelStretch& s, int64_t skip, int64_t count);
// The samples of a stretch into Out[c][0..Count-1] (a null Out[c] is skipped);
// frames in place are read once for both channels.
void ChannelStretchRead(const ChannelStretch& s, int channels, int16_t* const* Out);
// The result file whose frames from just after its header room on are, in
// order, exactly the stretches' frames of 'channels' channels and 'bits' bits
// (its size still to be checked); "" when the stretches lie elsewhere.
std::string ResultFileOfStretches(const std::vector<ChannelStretch>& s, int channels, int bits);
// 'count' samples of one channel of an opened audio file from its bytes:
// 'stride' values apart (1 mono, 2 stereo), 8-bit values unsigned, 16-bit
// little-endian. A block file's samples are 16-bit with stride 1.
void DecodeOrgSamples(const uint8_t* bytes, int64_t count, int stride, int bytesPerSample, int16_t* out);

// ---- block list Long-array form ----------------------------------------------
// Blocks: block numbers in elements 1..last (element 0 unused).
void BlocksToFileList(const std::vector<int32_t>& BlockNos, std::vector<int32_t>& List);
// One entry of the form, as read.
struct FileListEntry {
    static constexpr int32_t CodeBlockFile = 3, CodeOrgFile = 4, CodeSilence = 5;
    std::string Name;
    int32_t Length = 0, Code = 0, WavePos = 0, FileOffset = 0, Channels = 0, Bits = 0;
};
// Every entry of an array, checked for its shape (counts, name blocks, signs,
// lengths that fit 32 bits, formats of opened files); a damaged array raises
// a VbError.
std::vector<FileListEntry> ParseFileList(const std::vector<int32_t>& List);
// The same entries and checks, one at a time and nothing copied: the name
// views the array (or a decoding of it) until the next entry. f returns false
// to stop the walk.
struct FileListEntryView {
    std::string_view Name;
    int32_t Length = 0, Code = 0, WavePos = 0, FileOffset = 0, Channels = 0, Bits = 0;
};
void ForEachFileListEntry(const std::vector<int32_t>& List, const std::function<bool(const FileListEntryView&)>& f);
// The entry that starts at element p of 'at', which may hold only a piece of
// a list: Ok moves p past it; Short, the piece ends inside it; Damaged, 'why'
// names what is wrong. The name views 'at' or 'decoded'.
enum class EntryDecode { Ok, Short, Damaged };
EntryDecode DecodeFileListEntry(std::span<const int32_t> at, size_t& p, FileListEntryView& e, std::string& decoded,
                                std::string& why);
// Checks the array completely before making any block; a damaged array raises a
// VbError and makes nothing. BlockNos gets elements 0..N (element 0 is 0).
void BlocksFromFileList(const std::vector<int32_t>& List, std::vector<int32_t>& BlockNos, bool LoadNow);
// A new block over the entry's file where this instance holds that file
// already (a block file of its own, an audio file it opened), as
// BlocksFromFileList makes it; 0 where it does not.
int32_t BlockOverHeldFile(const FileListEntryView& e);

// ---- for the carriers and the list reader -------------------------------------
// Raises when the build's policy leaves 'op' out (the playback server's store).
void RequireFullStore(const char* op);
// False once the tables are being destroyed at process exit.
bool BlockStoreAlive();
// A block-file slot (taken the way BlockFileNew takes one) named 'name', use
// count 0; a free slot already carrying that name is reused and its file kept.
int32_t BlockFileSlotForName(const std::string& name);

// ---- for the opened files' holds (storage/OrgFileHolds.h) -------------------------
// Reads bytes pos..pos+n-1 of a slot's file by its name, through the cached
// handle: read(fd, n) (a null read only checks the region).
void OrgFileReadByName(int32_t Slot, int64_t pos, int64_t n, const std::function<void(int fd, int64_t n)>& read);
// The run folder whose files only this program writes (the server: the editor's).
const std::string& OwnRunFolder();
// A new name in the run folder ("" in the server, which makes none), and a
// file deleted when it is one of the run folder's (never in the server).
std::string StoreNewTempName();
bool StoreDeleteFile(const std::string& name);

// A block list in a file: raw little-endian 32-bit values from element 0.
bool WriteLongArrayFile(const std::string& path, const std::vector<int32_t>& List);
// Element 0 must match the file's size; false (and List empty) otherwise.
bool ReadLongArrayFile(const std::string& path, std::vector<int32_t>& List);

} // namespace zv
