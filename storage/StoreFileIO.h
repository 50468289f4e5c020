#pragma once
// Raw-byte file access of the block store and the file carrier. Byte positions
// are counted from 1. Faults raise VbError and end the calling operation.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zv {

// Opens for reading; with denyWrite a shared advisory lock (flock) is held on
// the descriptor, which every writer of ours honours.
int StoreOpenForRead(const std::string& path, bool denyWrite);
// Reads exactly n bytes at pos; a file that ends early raises.
void StoreReadAt(int fd, int64_t pos, void* buf, size_t n);
// The region pos..pos+n-1 must lie inside the file. knownSize is the caller's
// record of the file's length (-1: unknown): the file is asked again only when
// the region passes it, so a long run of reads costs one check.
void StoreCheckRegion(int fd, int64_t pos, int64_t n, int64_t& knownSize);
// Pieces of one file far apart: each region's bytes into its buffer. The file
// is read without read-ahead (only the pages asked for come from the disk),
// and every piece not in memory is asked of the disk before any is waited
// for, so the disk serves them together. A file that ends early raises.
struct StoreRegion {
    int64_t Pos;    // from 1
    size_t Bytes;
    void* Buf;
};
void StoreReadRegions(int fd, const std::vector<StoreRegion>& regions);
// The same, each region read exactly: from memory where its pages are all
// there already, else only the pages that hold it, straight from the disk
// where the file system reads so (the page cache's read-ahead never comes
// with them, whatever another read of the file left marked for it), all
// asked of the disk at once. For a file whose disk is slow and busy.
void StoreReadRegionsExactly(int fd, const std::vector<StoreRegion>& regions);
// The same, but only what is in memory, never waiting for the disk: 1 for
// each region read whole. (A read that may not wait still has the pages it
// misses asked of the disk.)
std::vector<char> StoreReadRegionsInMemory(int fd, const std::vector<StoreRegion>& regions);
// Only the regions whose pages are all in memory, with nothing asked of the
// disk nor read ahead: 1 for each region read whole.
std::vector<char> StoreReadRegionsInMemoryExactly(int fd, const std::vector<StoreRegion>& regions);
// Asks the disk for the regions' pages and returns at once (no buffer is used):
// a later read of them then finds them in memory.
void StoreAskForRegions(int fd, const std::vector<StoreRegion>& regions);
// Reads up to n bytes of 'path' at pos (no lock); returns the bytes read.
size_t StoreReadAtMost(const std::string& path, int64_t pos, void* buf, size_t n);
// Writes n bytes at pos, creating the file when missing; 'truncate' empties it
// first. Refused while a reader holds the file with writing denied.
void StoreWriteAt(const std::string& path, int64_t pos, const void* data, size_t n, bool truncate = false);
// Sets the file's length (lengthening with zeros).
void StoreSetLength(const std::string& path, int64_t bytes);

} // namespace zv
