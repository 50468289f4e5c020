#include "storage/OrgFileHolds.h"
#include "app/AppGlobals.h"
#include "app/FileHelpers.h"
#include "app/ProgressSeam.h"
#include "app/UserInterface.h"
#include "platform/Env.h"
#include "platform/FileReplacer.h"
#include "platform/Dialogs.h"
#include "platform/HeldFile.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/VbError.h"
#include "storage/StoreFileIO.h"
#include "storage/WoroFileBlockMod.h"
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zv {

namespace {

// What the holds had to tell and was not taken yet (a copy named before the
// news was taken keeps its notice here).
std::vector<ChangedOrgFile> Pending;

OrgFileInfo& Slot(int32_t slot) {
    if (slot < 1 || slot >= static_cast<int32_t>(OrgFiles.size())) RaiseVbError(vbErrSubscript);
    return OrgFiles[slot];
}

// Bytes pos..pos+bytes-1 (from 1) that still read as the file was opened.
int64_t GoodBytes(const OrgFileInfo& f, int64_t pos, int64_t bytes) {
    const int64_t good = f.Hold ? f.Hold->GoodUpTo() : -1;
    if (good < 0) return bytes;
    return std::clamp<int64_t>(good - (pos - 1), 0, bytes);
}

// Copies go to the run folder: unnamed, or where its file system makes no
// unnamed file, under a run-folder name (where this process makes names).
void CopiesInRunFolder() {
    HeldFilesCopyIn(OwnRunFolder(),
                    StorePolicy.CreatesFiles ? std::function<std::string()>(StoreNewTempName) : std::function<std::string()>(),
                    StorePolicy.CopiesAside);
}

// A user's file held by its name from now on.
void HoldByName(OrgFileInfo& f) {
    CopiesInRunFolder();
    f.Hold = HeldFile::Open(f.FileName, f.ReadsUpTo);
    f.Opened = f.Hold->Stamp();
}

// The hold to read the slot's file through, made on the first read of a
// user's file; null where the file is read by its name (the program's own,
// or a copy that has its name).
HeldFile* HoldToRead(int32_t slot) {
    OrgFileInfo& f = OrgFiles[slot];
    if (!f.Hold && f.UsersFile) HoldByName(f);
    return f.Hold && f.Hold->Fd() >= 0 ? f.Hold.get() : nullptr;
}

// One read of bytes pos..pos+bytes-1 (from 1) through the hold: true when
// what it read is the file as held. A read cut short by the change itself
// is the change, not a fault.
bool ReadOnce(HeldFile& h, int64_t pos, int64_t bytes, const std::function<void(int fd)>& read) {
    HeldFile::Reading r(h, pos - 1, bytes);
    try {
        int64_t size = r.Size();
        StoreCheckRegion(r.Fd(), pos, bytes, size);
        read(r.Fd());
        return r.Intact(pos - 1, bytes);
    } catch (...) {
        if (r.Intact(pos - 1, bytes)) throw;
        return false;
    }
}

void LetGoOfHold(OrgFileInfo& f) {
    if (f.Hold) f.Hold->Close();
    f.Hold.reset();
    f.UsersFile = false;
}

// The slot reads its file by 'name' (in the run folder) from now on.
void ReadByName(int32_t slot, const std::string& name) {
    OrgFileInfo& f = OrgFiles[slot];
    const std::string old = f.FileName;
    OrgFileCloseCached(slot);
    if (f.FormerName.empty()) f.FormerName = old;
    f.FileName = name;
    StoreDeleteFile(old);   // an intermediate or an older copy goes; a user's file stays
}

// The slot's file (as held: the original, or its copy) under a new name in
// the run folder, which the slot reads from now on. A copy that has a name
// of its own there already is read by that name.
bool LinkIntoRunFolder(int32_t slot) {
    OrgFileInfo& f = OrgFiles[slot];
    if (f.Hold) {
        if (const std::string own = f.Hold->TakeCopyName(); !own.empty()) {
            ReadByName(slot, own);
            return true;
        }
    }
    const std::string name = StoreNewTempName();
    if (name.empty()) return false;
    // The allocator made the name's file and never hands the name out again.
    ::unlink(name.c_str());
    const std::string from = f.Hold && f.Hold->Fd() >= 0 ? "/proc/self/fd/" + std::to_string(f.Hold->Fd()) : f.FileName;
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) return false;
    ReadByName(slot, name);
    return true;
}

// A copy gets its name in the run folder and is read by it from then on: its
// descriptor goes, and the hold with it unless it keeps the record of a loss.
// Where no name can be given, with 'orMoveBlocks' the blocks move into block
// files (a list must name what they read); else the copy is read as it is.
void NameCopy(int32_t slot, bool orMoveBlocks) {
    OrgFileInfo& f = OrgFiles[slot];
    if (!f.Hold || f.Hold->State() != HoldState::Copied || f.Hold->Fd() < 0 || !StorePolicy.CreatesFiles) return;
    if (LinkIntoRunFolder(slot)) {
        if (f.Hold->LostSome()) {
            f.Hold->LetGoOfDescriptor();
        } else {
            LetGoOfHold(f);
        }
        f.UsersFile = false;
        return;
    }
    if (!orMoveBlocks || f.UseCount == 0) return;
    for (int32_t i = 1; i < static_cast<int32_t>(Blocks.size()); ++i) {
        if (Blocks[i].Kind != BlkOrgFile || Blocks[i].FileIndex != slot) continue;
        BlockLoadToMemory(i);
        BlockWriteToFile(i);
    }
    OrgFileRelease(slot);
}

// A leased file whose only name is now the run folder's (a save replaced
// the user's name) is the program's own: read by name, held no longer.
bool OwnedNow(const OrgFileInfo& f) {
    if (!f.Hold || f.Hold->Fd() < 0 || !PathInside(f.FileName, OwnRunFolder())) return false;
    struct stat a {}, b {};
    return ::stat(f.FileName.c_str(), &a) == 0 && a.st_nlink == 1 && ::fstat(f.Hold->Fd(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What the user is told of a file that could not be copied (no room, say):
// at the open, or later when a copy under way could go no further.
std::string NoCopyText(const HeldFile& h, bool later) {
    const HeldFile::NoCopy n = h.NoCopyMade();
    std::string why;
    if (OrgFileHadNoRoom(h)) {
        const int64_t free = FreeSpace().FreeBytes(n.Folder);
        why = "there is no room for it in the temporary folder " + (TempRoot.empty() ? n.Folder : TempRoot) +
              ": it needs " + RoomText(n.Needed) + (free >= 0 ? ", and " + KeptText(free) + " are free." : ".");
    } else if (NoDescriptorFree(n.Err)) {
        // The copy's folder is not where anything ran out.
        why = TooManyFilesWhy(n.Err) + ".";
    } else if (n.Err == EFBIG) {
        // Nor here: a limit set for the program, not the disk.
        why = "no copy of it could be made: it is larger than the files the program may write (a file-size limit "
              "is set for it).";
    } else {
        why = "no copy of it could be made: " + FileErrorText(n.Err, n.Folder) + ".";
    }
    const std::string instead = later ? "was copying it, to read its own copy instead, but "
                                      : "reads its own copy of it instead, but ";
    std::string remedy = TooManyFilesRemedy(n.Err);
    remedy[0] = 'c';
    return "Other programs cannot be kept from writing this file while it is open here:" + CRLF + h.Path() + CRLF +
           h.NoLeaseWhy() + CRLF + "So the program " + instead + why + CRLF + CRLF + "The file is " +
           (later ? "read" : "opened") +
           " as it is. Should another program change it while it is open here, what is still to be read from it "
           "will be silent, and you will be told." +
           CRLF + "To have it copied, " +
           (n.Err == EFBIG          ? std::string("start the program without that limit")
            : NoDescriptorFree(n.Err) ? remedy
                                    : "make room there (or choose another temporary folder: Tools > Options, page "
                                      "File/Folder, \"" +
                                          std::string(TempFolderCaption) + "\", used from the next start)") +
           " and open the file again.";
}

// News of every hold into Pending: a watched file is asked first, as a read would.
void CollectNews() {
    for (int32_t slot = 1; slot < static_cast<int32_t>(OrgFiles.size()); ++slot) {
        OrgFileInfo& f = OrgFiles[slot];
        if (!f.Hold) continue;
        if (f.Hold->State() == HoldState::Watched && f.UseCount > 0) OrgFileRead(slot, 1, 0, nullptr);
        if (!f.Hold->News.exchange(false)) continue;
        ChangedOrgFile c;
        c.Path = f.OpenedAs();
        c.Slot = slot;
        c.Kept = !f.Hold->LostSome();
        c.Why = f.Hold->Why();
        c.GrewAfter = f.Hold->AsOpenedUpTo();
        // A copy under way that could be made no further: the file is watched.
        if (c.Kept && f.Hold->State() == HoldState::Watched) c.NoCopy = NoCopyText(*f.Hold, true);
        // One notice a file: a later one says it all.
        std::erase_if(Pending, [&](const ChangedOrgFile& o) { return o.Slot == slot; });
        Pending.push_back(std::move(c));
    }
}

void SettleHolds(bool orMoveBlocks) {
    for (int32_t slot = 1; slot < static_cast<int32_t>(OrgFiles.size()); ++slot) {
        OrgFileInfo& f = OrgFiles[slot];
        if (!f.Hold || f.UseCount == 0) continue;
        if (f.Hold->State() == HoldState::Copied) NameCopy(slot, orMoveBlocks);
        else if (f.Hold->State() == HoldState::Leased && OwnedNow(f)) {
            OrgFileCloseCached(slot);
            LetGoOfHold(f);
        }
    }
}

// A copy at the open that is whole within this is waited for.
constexpr auto QuickCopy = std::chrono::milliseconds(500);

// The copy under way that was begun first, if any.
std::shared_ptr<HeldFile> FirstCopyUnderWay() {
    for (const OrgFileInfo& f : OrgFiles)
        if (f.Hold && f.UseCount > 0 && f.Hold->State() == HoldState::Copying) return f.Hold;
    return nullptr;
}

// Before one more file is held: copies whole by now get their names (their
// descriptors go), and while the holds keep as many descriptors open as they
// may, the open waits for the copies under way (files opened in one go, a
// drop of many), which then get theirs. False when the user stopped it.
bool MakeRoomForAHold(const std::string& FileName) {
    auto roomOrNoneToWaitFor = [] {
        CollectNews();
        SettleHolds(false);
        return HeldFilesRoomForOneMore() || !FirstCopyUnderWay();
    };
    if (roomOrNoneToWaitFor()) return true;
    return Ui().WaitWithWindowsAlive(
        "Copying the files opened before " + NamePart(FileName),
        "Cancel leaves " + NamePart(FileName) + " unopened.",
        [&](int ms) {
            if (std::shared_ptr<HeldFile> first = FirstCopyUnderWay()) first->WaitForCopy(std::chrono::milliseconds(ms));
            return roomOrNoneToWaitFor();
        },
        [] {
            const std::shared_ptr<HeldFile> first = FirstCopyUnderWay();
            return first ? first->CopyDone() : 1.0;
        });
}

} // namespace

bool OrgFileHoldAsRead(const std::string& FileName, int fdRead, const FileStamp& asRead, int64_t ReadsUpTo,
                       std::shared_ptr<HeldFile>& Hold, const GrowingHeader& Header) {
    Hold.reset();
    if (PathInside(FileName, OwnRunFolder())) return true;
    CopiesInRunFolder();
    if (!MakeRoomForAHold(FileName)) return false;
    std::shared_ptr<HeldFile> hold = HeldFile::Hold(FileName, fdRead, ReadsUpTo, &asRead, Header);
    if (hold->State() == HoldState::Watched) {
        hold->News = false;   // told now
        MsgBox(NoCopyText(*hold, false), vbOKOnly | vbExclamation);
    }
    // A copy that will be whole in a moment (a fast disk) is waited for, so
    // the document is read from it from the start; a slow one goes on aside.
    if (hold->State() == HoldState::Copying) {
        hold->Hurry(true);
        const int64_t began = Clock().MonotonicMs();
        Ui().WaitWithWindowsAlive({}, {}, [&](int ms) {
            if (hold->WaitForCopy(std::chrono::milliseconds(ms))) return true;
            const auto waited = std::chrono::milliseconds(Clock().MonotonicMs() - began);
            // Judged by its pace once it has gone a moment (a disk may let a
            // burst through at first): not begun by then (its turn has not
            // come), or too slow.
            return (waited >= QuickCopy / 5 && (hold->CopyDone() == 0 || !hold->CopyEndsWithin(QuickCopy))) ||
                   waited >= QuickCopy * 2;
        }, {});
        hold->Hurry(false);
    }
    Hold = std::move(hold);
    return true;
}

bool OrgFileHadNoRoom(const HeldFile& Hold) {
    const int err = Hold.NoCopyMade().Err;
    return err == ENOSPC || err == EDQUOT;
}

void OrgFileTakeHold(int32_t Slot, std::shared_ptr<HeldFile> Hold) {
    OrgFileInfo& f = zv::Slot(Slot);
    OrgFileCloseCached(Slot);
    LetGoOfHold(f);
    f.Hold = std::move(Hold);
    f.UsersFile = f.Hold != nullptr;
    if (!f.Hold) return;
    f.ReadsUpTo = f.Hold->ReadLimit();
    f.Opened = f.Hold->Stamp();
    // A copy made as the file was opened is read by its name from the start;
    // one still under way is told again, now that it is found here.
    NameCopy(Slot, false);
    if (f.Hold && f.Hold->State() == HoldState::Copying) HeldFilesTellNews();
}

void OrgFileLetGoOfHold(int32_t Slot) {
    if (Slot >= 1 && Slot < static_cast<int32_t>(OrgFiles.size())) LetGoOfHold(OrgFiles[Slot]);
}

void OrgFileReadsUpTo(int32_t Slot, int64_t End) {
    OrgFileInfo& f = zv::Slot(Slot);
    if (f.ReadsUpTo < 0 || End <= f.ReadsUpTo) return;
    f.ReadsUpTo = End;
    if (f.Hold) f.Hold->ReadsUpTo(End);
}

int64_t OrgFileRead(int32_t Slot, int64_t pos, int64_t bytes, const OrgRead& read) {
    zv::Slot(Slot);
    if (bytes < 0) return 0;
    // Each round that finds the read not intact leaves the hold settled (a
    // copy in place, or what is lost known), so a second round is the last.
    for (int round = 0; round < 4; ++round) {
        const OrgFileInfo& f = OrgFiles[Slot];
        const int64_t good = GoodBytes(f, pos, bytes);
        // Nothing of a file lost whole is read any more.
        if ((good <= 0 && bytes > 0) || (f.Hold && f.Hold->Fd() < 0 && f.Hold->GoodUpTo() == 0)) return 0;
        HeldFile* h = HoldToRead(Slot);
        if (!h) {
            OrgFileReadByName(Slot, pos, good, read);
            return good;
        }
        if (ReadOnce(*h, pos, good, [&](int fd) {
                if (read && good > 0) read(fd, good);
            }))
            return good;
        h->Settle();
    }
    return 0;
}

OrgCopy OrgFileCopyAsOpened(int32_t Slot, int64_t pos, int64_t bytes, const std::function<void(int fd)>& copy) {
    if (GoodBytes(zv::Slot(Slot), pos, bytes) < bytes) return OrgCopy::NotWhole;
    HeldFile* h = HoldToRead(Slot);
    if (!h) {
        OrgFileReadByName(Slot, pos, bytes, [&](int fd, int64_t) { copy(fd); });
        return OrgCopy::Whole;
    }
    // A copy runs once: a look that is out of date (the file's names
    // changed, by a save of ours say) is brought up to date first.
    bool ready = false;
    {
        HeldFile::Reading r(*h);
        ready = r.Intact(pos - 1, bytes);
    }
    if (!ready) {
        h->Settle();
        if (GoodBytes(OrgFiles[Slot], pos, bytes) < bytes) return OrgCopy::NotWhole;
    }
    if (ReadOnce(*h, pos, bytes, copy)) return OrgCopy::Whole;
    h->Settle();
    return OrgCopy::Spoiled;
}

int64_t OrgBlockSamplesPast(int32_t Block, int64_t bytes) {
    if (Block < 1 || Block >= static_cast<int32_t>(Blocks.size()) || bytes < 0) return 0;
    const BlockInfo& b = Blocks[Block];
    if (b.Kind != BlkOrgFile || b.FileIndex < 1 || b.FileIndex >= static_cast<int32_t>(OrgFiles.size())) return 0;
    const OrgFileInfo& f = OrgFiles[b.FileIndex];
    // Sample i lies at FileOffset - 1 + i x frame, 'sample' bytes long.
    const int64_t sample = f.Bits == 8 ? 1 : 2, frame = sample * (f.Channels == 2 ? 2 : 1);
    const int64_t room = bytes - (b.FileOffset - 1) - sample;
    const int64_t within = room < 0 ? 0 : std::min<int64_t>(room / frame + 1, b.Length);
    return b.Length - within;
}

int64_t OrgBlockLostSamples(int32_t Block) {
    if (Block < 1 || Block >= static_cast<int32_t>(Blocks.size())) return 0;
    const BlockInfo& b = Blocks[Block];
    if (b.Kind != BlkOrgFile || b.FileIndex < 1 || b.FileIndex >= static_cast<int32_t>(OrgFiles.size())) return 0;
    const OrgFileInfo& f = OrgFiles[b.FileIndex];
    return f.Hold ? OrgBlockSamplesPast(Block, f.Hold->GoodUpTo()) : 0;
}

bool OrgFileLostSome(int32_t Slot) {
    const OrgFileInfo& f = zv::Slot(Slot);
    return f.Hold && f.Hold->LostSome();
}

void OrgFilesReadyForLists() {
    CollectNews();
    SettleHolds(true);
}

RunFolderLink OrgFileLinkIntoRunFolder(int32_t Slot) {
    std::shared_ptr<HeldFile> hold = zv::Slot(Slot).Hold;
    // Nothing of a file lost whole is read any more: there is nothing to keep.
    if (hold && hold->Fd() < 0 && hold->GoodUpTo() == 0) return RunFolderLink::Made;
    // A copy under way is finished first: only the copy can be given a name
    // there where the file itself cannot (another user's file, another file
    // system). The windows stay alive meanwhile, and the user may stop.
    const std::string before = zv::Slot(Slot).FileName;
    if (hold && hold->State() == HoldState::Copying) {
        const std::string name = NamePart(zv::Slot(Slot).OpenedAs());
        hold->Hurry(true);
        const bool whole = Ui().WaitWithWindowsAlive(
            "Copying " + name + " into the temporary folder " + TempFolderShown() + " before it is replaced",
            "Cancel stops before anything is written; " + name + " stays as it is.",
            [&](int ms) { return hold->WaitForCopy(std::chrono::milliseconds(ms)); }, [&] { return hold->CopyDone(); });
        hold->Hurry(false);
        if (!whole) return RunFolderLink::Cancelled;
    }
    // The news of the copy, when it was told meanwhile, named it already.
    if (zv::Slot(Slot).FileName != before) return RunFolderLink::Made;
    return LinkIntoRunFolder(Slot) ? RunFolderLink::Made : RunFolderLink::NotMade;
}

int64_t OrgFileCopiedUpTo(int32_t Slot) {
    const OrgFileInfo& f = zv::Slot(Slot);
    return f.Hold ? f.Hold->CopiedUpTo() : 0;
}

bool OrgFileCopyUnderWay(int32_t Slot) {
    const OrgFileInfo& f = zv::Slot(Slot);
    return f.Hold && f.Hold->State() == HoldState::Copying;
}

void OrgFileNamedOutside(const std::string& FileName, const std::string& OutsideName) {
    for (int32_t slot = 1; slot < static_cast<int32_t>(OrgFiles.size()); ++slot) {
        OrgFileInfo& f = OrgFiles[slot];
        if (f.FileName != FileName || f.UseCount == 0) continue;
        if (f.FormerName.empty()) f.FormerName = OutsideName;
        f.UsersFile = true;
        if (f.Hold) continue;
        OrgFileCloseCached(slot);
        // Held at once: a writer of the saved file may come before the next read.
        try {
            HoldByName(f);
            NameCopy(slot, false);
        } catch (const VbError&) {
            // Held on the next read.
        }
    }
}

void OrgFileWrittenByUs(const std::string& FileName) {
    struct stat st {};
    if (!PathInside(FileName, OwnRunFolder()) || ::stat(FileName.c_str(), &st) != 0 || st.st_nlink > 1) return;
    for (int32_t slot = 1; slot < static_cast<int32_t>(OrgFiles.size()); ++slot) {
        OrgFileInfo& f = OrgFiles[slot];
        if (f.FileName != FileName) continue;
        OrgFileCloseCached(slot);
        LetGoOfHold(f);
    }
}

std::vector<ChangedOrgFile> TakeChangedOrgFiles() {
    CollectNews();
    SettleHolds(false);
    return std::exchange(Pending, {});
}

std::vector<OrgFileBeingCopied> OrgFilesBeingCopied() {
    std::vector<OrgFileBeingCopied> all;
    for (const OrgFileInfo& f : OrgFiles)
        if (f.Hold && f.UseCount > 0 && f.Hold->State() == HoldState::Copying)
            all.push_back({f.OpenedAs(), f.Hold->CopyDone()});
    return all;
}

} // namespace zv
