#pragma once
// The store's opened files that another program may write, and how each is
// held (platform/HeldFile.h): the hold taken when a file is opened, every
// read of such a file, the names its copies get, what was lost and what the
// user is told.
//
// An OrgFiles slot reads either
// - a file of the program's own (a decoded intermediate, a routine's result,
//   a copy: a file of the run folder no other name reaches): read by name
//   through the store's one cached handle, no descriptor kept for it; or
// - a user's file: held by OrgFileInfo::Hold for as long as a block reads it.
//   The hold is the one account of what became of the file: Leased, Copied,
//   and from which byte on (GoodUpTo) its sound was lost. Once a copy has a
//   name in the run folder the slot reads that, and the hold's descriptor
//   goes (a hold that lost nothing goes altogether).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zv {

class HeldFile;
struct FileStamp;
struct GrowingHeader;

// ---- opening ------------------------------------------------------------------
// A reader's file held from now on (in Hold), after the reader read its
// header through fdRead, which saw the file as 'asRead'. Null for a file of
// the program's own. Raises (holding nothing) when the file is no longer as
// it was read. A copy it needs goes on on a thread of its own
// (OrgFilesBeingCopied) unless it is whole in a moment; where none can be
// made the user is told before any edit. Where the holds keep as many
// descriptors open as they may, the open waits for the copies under way
// (with the windows alive): false when the user stopped it there.
// Header: what a recorder still writing the file may write again.
bool OrgFileHoldAsRead(const std::string& FileName, int fdRead, const FileStamp& asRead, int64_t ReadsUpTo,
                       std::shared_ptr<HeldFile>& Hold, const GrowingHeader& Header = {});
// The hold found no room for a copy of its file: the box that tells so names
// the room needed and the room free, which says more than a warning of low room.
bool OrgFileHadNoRoom(const HeldFile& Hold);
// The slot's file is held by Hold (null: the program's own).
void OrgFileTakeHold(int32_t Slot, std::shared_ptr<HeldFile> Hold);
// A block of the slot reads up to byte End (from 1): a copy takes that much.
void OrgFileReadsUpTo(int32_t Slot, int64_t End);
// No block reads the slot's file any more: its hold (if any) lets go.
void OrgFileLetGoOfHold(int32_t Slot);

// ---- reading ------------------------------------------------------------------
// Reads the slot's bytes pos..pos+bytes-1 (from 1) as the file was opened:
// read(fd, n) reads the first n of them through fd, and may be called again
// (a copy took the file's place meanwhile). Returns how many bytes from pos
// were read so; the rest could not be kept and is the caller's to fill with
// silence. A null read only checks that the file holds the region. Raises as
// a read of the file does.
using OrgRead = std::function<void(int fd, int64_t n)>;
int64_t OrgFileRead(int32_t Slot, int64_t pos, int64_t bytes, const OrgRead& read);
// Copies the region as bytes through copy(fd), once: Whole, it was the file as
// opened; NotWhole, part of it was lost before (nothing was run: read it as
// samples); Spoiled, the file turned out changed under the copy, which may
// hold another program's bytes.
enum class OrgCopy { Whole, NotWhole, Spoiled };
OrgCopy OrgFileCopyAsOpened(int32_t Slot, int64_t pos, int64_t bytes, const std::function<void(int fd)>& copy);
// Bytes from the file's start that a copy under way holds already (0: none):
// a read of them is read there, not from the file.
int64_t OrgFileCopiedUpTo(int32_t Slot);
// The slot's file is being copied: what the copy does not hold yet is read
// from a disk the copy keeps busy.
bool OrgFileCopyUnderWay(int32_t Slot);
// Samples of the block that could not be kept (read as silence).
int64_t OrgBlockLostSamples(int32_t Block);
// Samples of the block (its last ones) that lie, whole or in part, past the
// first 'bytes' of its file.
int64_t OrgBlockSamplesPast(int32_t Block, int64_t bytes);
// The slot's file was lost from some byte on.
bool OrgFileLostSome(int32_t Slot);

// ---- names ---------------------------------------------------------------------
// Before block lists are made: every copy has a name, and a file that turned
// out to be the program's own (its only name is in the run folder) is let go
// of, so no list names a file another program changed.
void OrgFilesReadyForLists();
// Before FileName is replaced: the blocks reading it read it under a second
// name in the run folder (a link to the file as held, or to its copy, which
// a copy under way finishes first, with the windows alive and a window that
// shows how far it is); NotMade where no such link can be made, Cancelled
// where the user stopped the wait. The hold stays until the file has no
// other name; our own lock on it goes, so our writer may replace the name.
enum class RunFolderLink { Made, NotMade, Cancelled };
RunFolderLink OrgFileLinkIntoRunFolder(int32_t Slot);
// A file of the run folder got a name outside it, OutsideName (a save took a
// result as the user's file): it is held from now on.
void OrgFileNamedOutside(const std::string& FileName, const std::string& OutsideName);
// The program is about to write a file of its run folder that it reads in
// place (a result a save takes): where the file has no other name, its holds
// let go (a lease would make the program's own writer wait).
void OrgFileWrittenByUs(const std::string& FileName);

// ---- news ------------------------------------------------------------------------
struct ChangedOrgFile {
    std::string Path;    // the name it was opened under
    int32_t Slot = 0;
    bool Kept = false;   // its data was copied first: nothing is lost
    std::string Why;     // not kept: why
    std::string NoCopy;  // kept, but a copy under way could go no further: what to tell
    // It grew since it was opened (still being written): the bytes from its
    // start copied before, known to be as it was opened; -1: it did not grow.
    int64_t GrewAfter = -1;
};
// What the holds have seen since the last call: a copy gets its name, a
// file the program owns now is let go of. Between commands.
std::vector<ChangedOrgFile> TakeChangedOrgFiles();

// Files copied on a thread of their own since they were opened, and how far.
struct OrgFileBeingCopied {
    std::string Path;   // the name it was opened under
    double Done = 0;    // 0 to 1
};
std::vector<OrgFileBeingCopied> OrgFilesBeingCopied();

} // namespace zv
