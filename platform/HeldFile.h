#pragma once
// A user's audio file read in place: held for as long as something reads it,
// so that every read meets the file as it was opened, whatever another
// program does to it.
//
// Linux denies no writer, so a hold keeps the file in one of these ways:
// - Leased: where a read lease binds every writer (local disk and memory file
//   systems, known by type) and can be had (the file's owner, no writer
//   already there), a program that opens the file for writing or truncates it
//   waits until the lease is let go. A thread of ours copies what is read into
//   a file of the copy folder, and the copy takes the original's place under
//   the same descriptor: the hold is Copied. A change of times alone (touch)
//   breaks no lease and changes no byte: it costs nothing.
// - Copying: where no lease binds every writer (FUSE, overlay and network file
//   systems, another user's file, a file another program has open for writing,
//   no descriptor to spare), what is read is copied on a thread of ours from
//   the moment the file is opened, so the open never waits for it. Copies run
//   a few at a time, in the order their files were opened, and each makes way
//   for the document's reads of the original; a read of what is copied
//   already meets the copy. Until the copy is whole the file is watched: size
//   and times are compared after each piece of the copy and after each read.
//   Then the copy takes its place (Copied), and no read meets the user's file
//   again. A change seen on the way keeps what was copied before it. A file
//   that grows (a recording still being written) is no change while the last
//   bytes read at the open are still there as they were; but whatever else
//   the writer did at the same time cannot be seen, so from then on only
//   what was copied before it grew is the file as it was opened (AsOpenedUpTo),
//   and the rest is what the file held when it was copied or read. A
//   recorder writes its header's sizes again after it adds, or on a timer of
//   its own: a look that finds the file as long as before with new times,
//   once it has grown or where only those sizes grew, is more of the same.
//   What the hold can compare (the header but for its sizes, the last bytes
//   read at the open) must be as it was, and a shorter file is a change.
// - Plain: a read-only local file system; no one writes there.
// - Watched: where not even that copy can be made (no room), size and times
//   are compared around each read and every second, and a change loses what
//   is still unread. Growth is a change here: nothing holds what it held.
// What could not be kept (a copy the lease ran out on, that met a full disk
// or a change; a watched file's change) is lost from GoodUpTo on: nothing
// there is read any more, the reader gives silence instead.
//
// Copies are unnamed files where the copy folder's file system makes them;
// elsewhere (FUSE, network file systems) they are named by the name maker
// given with the folder, and that name is the copy's to hand on.
//
// Reads go through a Reading, which the copy never crosses: it takes the
// original's place only once no read is in the kernel, and Intact() asked
// after the read says whether what was read is the file as it was held.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

namespace zv {

enum class HoldState : int { Plain, Leased, Copying, Copied, Watched, Lost };

// A file as a reader saw it: which file, its size, both its times (the
// change time moves with every write and every change of times, and no
// program can set it back) and its count of names.
struct FileStamp {
    uint64_t Dev = 0, Ino = 0, Links = 0;
    int64_t Size = -1, MtimeNs = 0, CtimeNs = 0;
    static FileStamp Of(int fd);   // Size -1 when it cannot be read
    static FileStamp OfPath(const std::string& path);   // the file the name names now
    bool operator==(const FileStamp&) const = default;
    // How 'now' differs from this look at the file: not at all (nor in a
    // way to take as the new look: names half changed); only in its names (a
    // name added, or taken by a rename over it or a delete: its change time
    // moves, no byte did); it grew (same file, longer: bytes were
    // added, and maybe others changed); as long as it was with new times
    // (written: a rewrite of its middle looks just like a recorder's header
    // written again); or another file, or shorter.
    enum class Diff { None, Names, Grew, Rewritten, Bytes };
    Diff To(const FileStamp& now) const;
    // No byte can have changed since (but for bytes added).
    bool SameBytes(const FileStamp& now) const {
        const Diff d = To(now);
        return d != Diff::Bytes && d != Diff::Rewritten;
    }

    // File times move a tick of a coarse clock at a time (a few ms; a whole
    // second or two on some file systems): a write in the same tick as the
    // file's last change leaves size and both times as they were. So a look
    // taken before that clock has moved past the last change ("racy") cannot
    // vouch for what is read after it: only a later look, once the clock is
    // past, that finds the file the same can.
    // The clock file times are taken from (ns, as the times are).
    static int64_t Clock();
    // The clock from which on a write can no longer leave this look's times as
    // they are: past its change time by the grain its times are kept to.
    int64_t SureFrom() const;
    // A look taken with the clock at 'clockNs' (read before it) is racy.
    bool RacyAt(int64_t clockNs) const;
    // Waits until the clock is at 'ns' (or 'stop' is set).
    static void WaitForClock(int64_t ns, const std::atomic<bool>* stop = nullptr);
    // The clock is at 'ns', or so far behind it that it tells nothing.
    static bool ClockAt(int64_t ns);
    // A look at fd that vouches for what is read after it: where the file
    // changed in the clock's current tick, taken again once the clock is past
    // (a file still being written is taken as it is then). 'waitFor(ns)'
    // waits until ClockAt(ns), or is cut short (false: no look then); none
    // waits here.
    static bool Settled(int fd, FileStamp& look, const std::function<bool(int64_t ns)>& waitFor = {});
};

// The header of a file a recorder may still be writing: its first 'Bytes',
// of which the 32-bit little-endian sizes at 'Sizes' (from 0) are written
// again as the recording grows. None: Bytes 0.
struct GrowingHeader {
    int64_t Bytes = 0;
    std::vector<int64_t> Sizes;
};

class HeldFile {
public:
    // Holds the file a reader opened as fd (a regular file, opened for
    // reading; the hold takes a descriptor of its own), of which the first
    // 'readsUpTo' bytes are read (below 0: all). With 'asRead' (the reader's
    // FileStamp::Settled look, taken before it read anything) the file must
    // still be as the reader saw it, else this raises ("changed while it was
    // being opened"). A copy it needs is begun, and a small one made, before
    // it returns. 'header' is what a recorder may write again in it.
    static std::shared_ptr<HeldFile> Hold(const std::string& path, int fd, int64_t readsUpTo,
                                          const FileStamp* asRead = nullptr, const GrowingHeader& header = {});
    // The same, opening the file by its name.
    static std::shared_ptr<HeldFile> Open(const std::string& path, int64_t readsUpTo);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    // Lets go of the file; a copy under way stops (and leaves nothing).
    void Close();

    // One read of the file as held. While it lives the copy cannot take the
    // original's place, so the descriptor reads one file from start to end.
    // Given the bytes it will read (from 'offset', from 0), a read of what
    // a copy under way holds already meets the copy, not the original.
    class Reading {
    public:
        explicit Reading(HeldFile& h) : Reading(h, -1, 0) {}
        Reading(HeldFile& h, int64_t offset, int64_t bytes);
        ~Reading();
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;
        int Fd() const { return Fd_; }
        // The bytes Fd reads from its start: the file's size as held, or the copy's.
        int64_t Size() const { return H_.ReadableSize(); }
        // Asked once the read of 'bytes' from 'offset' (from 0) is done: true
        // when what was read is the file as it was held. False: let go of the
        // Reading, Settle(), and read again.
        bool Intact(int64_t offset, int64_t bytes) const;

    private:
        HeldFile& H_;
        std::shared_lock<std::shared_mutex> Lock_;
        int Fd_ = -1;
        bool FromCopy_ = false;
        // Read from the copy, part of it brought there from the file for
        // this read (the file has grown): what came from the file is checked
        // as a read of the file is.
        bool Brought_ = false;
        // Begun while the look a change is told from could vouch for it.
        bool Vouched_ = true;
    };
    // After a read that was not intact: makes (or waits for) the copy a
    // writer asked for or the copy under way, or sees the change, so the next
    // Reading meets the outcome. Never called while a Reading of this hold lives.
    void Settle();
    // Waits until a copy under way has ended (taken the file's place, or not);
    // with a time, no longer than that: true once it has ended.
    void WaitForCopy();
    bool WaitForCopy(std::chrono::milliseconds upTo);
    // Copying: the share of the copy made (0 to 1).
    double CopyDone() const;
    // Copying: bytes from the start that a Reading of them meets in the copy.
    int64_t CopiedUpTo() const;
    // Copying: the copy is about to end (or will be whole within 'within' at
    // the pace it has gone so far); true until that pace is known.
    bool CopyEndsWithin(std::chrono::milliseconds within) const;
    // Someone waits for the copy: it makes way for no read meanwhile.
    void Hurry(bool waited);
    // The file grew after it was opened (another program still writes it).
    bool Grew() const { return AsOpenedUpTo_.load() >= 0; }
    // Once it grew: the bytes from the start that were copied before, which
    // read as the file was opened; past them a read gives what the file held
    // when that part was copied or read, which the other program may have
    // changed. -1 while it has not grown.
    int64_t AsOpenedUpTo() const { return AsOpenedUpTo_.load(); }
    // The file as the hold saw it when it was taken.
    const FileStamp& Stamp() const { return Opened_; }
    // Copied into a named file: its name, handed on once (the hold deletes
    // the file when it ends unless the name was taken). "" for none.
    std::string TakeCopyName();

    // The descriptor reads go through; -1 once let go of.
    int Fd() const { return Fd_.load(); }
    const std::string& Path() const { return Path_; }
    HoldState State() const { return State_.load(); }
    // Bytes from the start that read as the file was held; -1: all of them.
    int64_t GoodUpTo() const { return GoodUpTo_.load(); }
    // Part of what is read could not be kept.
    bool LostSome() const;
    // Why it could not be kept, as a user reads it ("" when nothing was lost).
    std::string Why() const;
    // Watched: why no copy could be made when it was opened.
    struct NoCopy {
        std::string Folder;   // where it was to be made
        int Err = 0;          // the errno that refused it
        int64_t Needed = 0;   // the bytes it would take
    };
    NoCopy NoCopyMade() const;
    // Why no lease holds it ("" when one does or none is needed).
    std::string NoLeaseWhy() const;
    // Set once a writer's copy took the file's place, something was lost, a
    // copy under way could be made no further, or the file was first seen
    // growing; taken (and cleared) by the one who tells the user.
    std::atomic<bool> News{false};
    // Only the first 'bytes' of the file are read (a copy takes no more); grows.
    void ReadsUpTo(int64_t bytes);
    int64_t ReadLimit() const { return ReadLimit_.load(); }
    // The shared lock goes: the program replaces this file's name itself.
    void Unlock();
    // The descriptor goes; the hold stays as the record of what was lost. For
    // a copy that got a name, which its reader opens from now on.
    void LetGoOfDescriptor();

private:
    HeldFile() = default;
    friend struct HeldFilesWatcher;
    void Protect(const FileStamp* asRead);
    bool TakeLease(std::string& why);
    // Copies what is read, now or on a thread of its own; false (NoCopy_
    // says why) where no copy can be begun.
    bool BeginCopy();
    // Copying until the copy ends: at once, or aside (in its turn, making
    // way for the document's reads); false where no copy file could be made.
    bool Copy(bool aside);
    // Where no copy could be made: Watched, asked every second.
    void Watch(const std::string& folder, int err);
    // A description of the file of its own (-1: none could be had).
    int OwnDescription() const;
    // A file of the copy folder to copy into ('name' where an unnamed one is
    // refused): its descriptor, or -1 with errno.
    int CopyFile(std::string& folder, std::string& name);
    // A copy's descriptor closes; with a name, the file goes.
    static void DropCopyFile(int copy, const std::string& name);
    // The first bytes of the file (up to the read limit) from 'from' into
    // copy, a piece at a time (with 'exact', for a copy aside: small pieces,
    // each asked of the disk whole and nothing ahead of it); after each piece
    // goOn(bytes so far) says whether it counts and the copy goes on.
    // 'copied' counts the pieces that did. 0 or an errno.
    int CopyInPieces(int from, int copy, const std::string& folder, int64_t& copied, bool exact,
                     const std::function<bool(int64_t)>& goOn);
    // The copy, 'size' of the 'limit' bytes read, takes the original's place: 0 or an errno.
    int PutInPlace(int copy, int64_t size, int64_t limit);
    // The copy under way is given up: no read meets it any more.
    void DropCopyUnderWay(int copy, const std::string& name);
    // A writer waits: copy, then let go. Under Busy_.
    void Keep();
    // Nothing from 'good' on is read any more. Under Busy_.
    void Lose(int64_t good, const std::string& why);
    [[noreturn]] void ChangedWhileOpening();
    // Copying or Watched: no byte of the file changed since it was held (a
    // change of its names alone, or growth of a file being copied that left
    // the last bytes read as they were, becomes the look to compare with).
    // 'grew' tells a change that was growth. A look that cannot vouch yet (the
    // clock is not past the file's last change) is taken again once it is, so
    // what is read after this returned true is vouched for. Not while a
    // Reading of this hold lives on this thread.
    bool StillAsHeld(bool* grew = nullptr);
    // A look of the file that a read may take as the file as held.
    bool LooksAsHeld(const FileStamp& now, int fd) const;
    // The last bytes read and the header, taken when the file was held: a
    // file that grows must still have them, but for the header's sizes.
    void TakeLastBytes();
    bool LastBytesStillThere(int fd) const;
    // Seen at a look that found it longer, or as long with new times: only
    // bytes added (the header's sizes written again, grown where they must).
    bool OnlyAdded(int fd, bool sizesMustGrow) const;
    // Bytes [from, to) of the file, read now, into the copy under way: false
    // where not all of them could be read or written.
    bool BringIntoCopy(int copy, int64_t from, int64_t to);
    void CloseFd();
    int64_t ReadableSize() const;
    int64_t CopyLimit() const;
    std::atomic<int> Fd_{-1};
    // Copying: the copy being made; Readings of what it holds meet it. Set
    // and cleared under Swap_, exclusively.
    std::atomic<int> CopyFd_{-1};
    // Set (once) under StampLock_ and Swap_, exclusively.
    std::atomic<int64_t> AsOpenedUpTo_{-1};
    std::atomic<bool> Hurried_{false};
    // The copy waits no longer (for its turn, or making way): stopped, or a
    // reader saw a change.
    std::atomic<bool> WakeCopy_{false};
    // The copy's pace: bytes and steady-clock ns since its first piece began.
    std::atomic<int64_t> PaceBytes_{0}, PaceNs_{0};
    int64_t LastBytesAt_ = 0;
    std::string LastBytes_;
    GrowingHeader Header_;
    std::string HeaderBytes_;
    std::string Path_;
    std::atomic<HoldState> State_{HoldState::Plain};
    std::atomic<int64_t> ReadLimit_{-1};
    std::atomic<int64_t> GoodUpTo_{-1};
    std::atomic<int64_t> CopySize_{-1};
    std::atomic<int64_t> Copied_{0};   // Copying: bytes copied and seen unchanged so far
    // The look a change is told from: written only under StampLock_ and
    // Swap_ (exclusively), so a Reading may read it.
    FileStamp Stamp_, Opened_;
    // Stamp_ vouches for what is read from now on: a look taken once the
    // clock was past its change time found it. Written only under
    // StampLock_; made false only under Swap_ too, exclusively.
    std::atomic<bool> Settled_{true};
    std::mutex StampLock_;
    std::string Why_, NoLease_, CopyName_;
    NoCopy NoCopy_;
    std::thread Copier_;
    std::atomic<bool> StopCopy_{false};
    std::condition_variable CopyEnded_;   // with Busy_
    bool CopyOver() const;                // no copy under way (any more)
    std::atomic<bool> Checking_{false};   // a watched file's check is under way
    // Readings of the original under way, and when the last one ended
    // (steady clock, ns): a copy from the open makes way for them.
    std::atomic<int> Readings_{0};
    std::atomic<int64_t> LastRead_{0};
    // The copy thread waits while the document reads (the first time, until
    // it has read).
    void MakeWayForReads(bool first) const;
    // Held while a copy is made or the hold changes; then Swap_, exclusively,
    // for the moment Fd_ or State_ changes.
    mutable std::mutex Busy_;
    mutable std::shared_mutex Swap_;
    struct SwapLock;
    std::atomic<int> SwapsWanted_{0};
    std::weak_ptr<HeldFile> Self_;
};

// Opens a regular file for reading without waiting (a pipe would hold a plain
// open); with sharedLock the shared lock too. Raises as a failed open does.
int OpenFileToRead(const std::string& path, bool sharedLock);

// True while some reader holds the file with its shared lock (a hold of
// ours, another instance's, the playback server's). Asked without opening it
// for writing, which would make a reader holding a lease let go.
bool HeldByReaders(const std::string& path);

// Where copies are made: an unnamed file there; where that file system makes
// none, a file named by newName (a fresh, empty file only its user may read;
// none: no name is made); where neither can be had, an unnamed file in the
// system's temporary folder. Without 'aside' no copy goes on aside: a file
// too long to copy at once is watched (a process whose reads another one's
// copy serves).
void HeldFilesCopyIn(const std::string& folder, std::function<std::string()> newName = {}, bool aside = true);
// Room for the holds to keep one more descriptor open, with enough left for
// everything else the program opens (saves, copies, the server, the display).
bool HeldFilesRoomForOneMore();
// Copies of at most this many at once go on aside; the others wait their turn.
inline constexpr int CopiesAtOnce = 2;
// While one lives, copies aside pause at their next piece, as for the
// document's own reads: another process reads the same files for a call
// the window waits on (the playback server starting to play).
class HeldFilesReadElsewhere {
public:
    HeldFilesReadElsewhere();
    ~HeldFilesReadElsewhere();
    HeldFilesReadElsewhere(const HeldFilesReadElsewhere&) = delete;
    HeldFilesReadElsewhere& operator=(const HeldFilesReadElsewhere&) = delete;
};
// Called on a thread of ours each time a hold turns Copied or loses sound.
void HeldFilesOnNews(std::function<void()> fn);
// Called once more: a hold whose copy began is where its reader looks now.
void HeldFilesTellNews();
// How many holds have lost sound in this process.
uint64_t HeldFilesChanged();
// Descriptors the holds keep open now.
int HeldFilesDescriptors();

// ---- for tests ----------------------------------------------------------------
// The file system's type (statfs' f_type) as holds see it; null: the real one.
void HeldFilesFileSystemTypeIs(std::function<long(int fd)> type);
// Whether the lease is still held, asked after each piece of a copy with the
// bytes copied so far, and after a read during a break with -1; null: the
// kernel's answer.
void HeldFilesLeaseStillHeldIs(std::function<bool(int64_t copied)> held);
// Called on the copying thread once a copy is whole, before it takes the
// original's place (which waits for the reads in the kernel).
void HeldFilesBeforeSwap(std::function<void()> fn);
// Called on the copying thread after each piece of a copy made from the open
// on, with the bytes copied so far (a test slows or stops the copy there).
void HeldFilesAfterPiece(std::function<void(int64_t copied)> fn);
// Makes the unnamed file of a copy in 'folder' instead of the system: a
// descriptor, or -1 with errno set (a file system that refuses them).
void HeldFilesUnnamedFileIs(std::function<int(const std::string& folder)> make);
// Called whenever a Reading is given the original's descriptor (a test
// stands in for a disk busy with the copy there).
void HeldFilesOriginalReadIs(std::function<void()> fn);
// Called on a thread that is to change a hold's descriptor (a copy taking
// the original's place) when it must first wait for the reads under way.
void HeldFilesSwapWaits(std::function<void()> fn);
// Called on the copying thread when a copy aside holds back for another
// process's reads (while a HeldFilesReadElsewhere lives).
void HeldFilesHeldBack(std::function<void()> fn);
// Called after each look the watcher takes at a watched file, once a second.
void HeldFilesWatchedLooked(std::function<void()> fn);
// Copies of at most this many bytes are made before the open returns.
inline constexpr int64_t CopiedAtOnce = int64_t(4) << 20;
// The clock file times are taken from, and a wait until it is at a time (a
// test moves its own clock there); null: the kernel's coarse clock and a sleep.
void FileTimesClockIs(std::function<int64_t()> now, std::function<void(int64_t ns)> waitFor);
// Every look's times as a test's file system keeps them (to a coarser grain,
// say); null: as the kernel gives them.
void FileTimesAre(std::function<void(FileStamp&)> kept);

// Known file system types (statfs f_type).
inline constexpr long Ext4Magic = 0xEF53, TmpfsMagic = 0x01021994, FuseMagic = 0x65735546,
                      OverlayMagic = 0x794C7630, NfsMagic = 0x6969, SquashfsMagic = 0x73717368;

} // namespace zv
