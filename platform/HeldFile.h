#pragma once
// An audio file read in place, held open for as long as something reads it,
// so that what is read stays the file as it was opened.
//
// Linux cannot deny others the writing of a file. Where a read lease can be
// held (the file's owner, on a file system that has them), another program
// that opens the file for writing or truncates it waits until the lease is
// let go (up to /proc/sys/fs/lease-break-time, 45 s by default). A thread of
// ours then copies the file (as far as it is read) into an unnamed file of
// the copy folder, puts the copy in the place of the original under the same
// descriptor, so every later read meets the copy, and only then lets go: the
// file is Kept. Where no lease can be held the file is Watched: its size and
// time of last change are compared before and after each read. A change seen
// there, or a copy that fails or does not finish before the writer gets in,
// leaves the file Changed: nothing more is read from it.
//
// Files the program writes itself (its run folder's) are held Plain: the
// shared lock only, which keeps the program's own writers out.
//
// The shared lock (flock) is taken on every hold: another instance of the
// program, which asks for it before replacing a file, sees it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace zv {

enum class HoldState : int { Plain, Leased, Watched, Kept, Changed };

class HeldFile {
public:
    // Opens 'path' for reading (a regular file only; a pipe cannot make it
    // wait) with the shared lock. 'watch': kept from others' writes as far as
    // Linux allows, else Plain. Raises as a failed open does.
    static std::shared_ptr<HeldFile> Open(const std::string& path, bool watch);
    ~HeldFile();
    // Lets go of the file (and of a copy under way, once it ends).
    void Close();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    // The descriptor every read goes through; the same number for the
    // hold's whole life, also once it reads the copy.
    int Fd() const { return Fd_; }
    const std::string& Path() const { return Path_; }
    HoldState State() const { return State_.load(); }
    // Asked before and after each read through Fd: false once what Fd reads
    // may differ from the file as it was held (Changed). A Watched file is
    // asked for its size and time of change here, and turns Changed on a
    // difference.
    bool Unchanged();
    // Only the first 'bytes' of the file are read (a copy takes no more);
    // below 0, all of it.
    void ReadsUpTo(int64_t bytes);
    // A Plain hold is kept from others' writes from now on (the file got a
    // name outside the run folder).
    void Watch();
    // Back to Plain: the file has no name but one of the program's own, and
    // the program writes it (a lease would make its own writer wait).
    void Unwatch();
    // The shared lock goes: the program replaces this file's name itself.
    void Unlock();
    // Why the file is Changed, as a user reads it ("" otherwise).
    std::string WhyChanged() const;
    // Set once the hold is Kept or Changed, taken (and cleared) by the
    // one who tells the user.
    std::atomic<bool> News{false};

private:
    HeldFile() = default;
    friend struct HeldFilesWatcher;
    // A writer waits: copy, then let go. Runs on the watcher thread.
    void Keep();
    void TurnChanged(const std::string& why);
    bool Baseline();
    bool SameAsBaseline() const;
    int Fd_ = -1;
    std::string Path_;
    std::atomic<HoldState> State_{HoldState::Plain};
    std::atomic<int64_t> ReadLimit_{-1};
    int64_t Size_ = -1;
    int64_t MtimeNs_ = 0;
    std::string Why_;
    // Held while the watcher copies or the owner changes the hold.
    mutable std::mutex Busy_;
    std::weak_ptr<HeldFile> Self_;
};

// Opens a regular file for reading without waiting (a pipe would hold a plain
// open); with sharedLock the shared lock too. Raises as a failed open does.
int OpenFileToRead(const std::string& path, bool sharedLock);

// True while some reader holds the file with its shared lock (a hold of
// ours, another instance's, the playback server's). Asked without opening it
// for writing, which would make a reader holding a lease let go.
bool HeldByReaders(const std::string& path);

// Where copies are made: an unnamed file there (the system's temporary
// folder where none can be made).
void HeldFilesCopyIn(const std::string& folder);
// Called on the watcher thread each time a hold turns Kept or Changed.
void HeldFilesOnNews(std::function<void()> fn);
// How many holds have turned Changed in this process.
uint64_t HeldFilesChanged();
// Off: no lease is asked for, as on a file system without them (tests).
void HeldFilesUseLeases(bool on);

} // namespace zv
