#pragma once
// Shared test fixtures: a fresh program folder and run folder per test, the
// message seam answered by a script, and small file helpers.
#include "platform/Dialogs.h"
#include "platform/Env.h"
#include "tests/support/FakeUserInterface.h"
#include <gtest/gtest.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include <sys/types.h>

namespace zvtest {

// A clock that moves only as the test says: each reading of the monotonic
// time gives Now and then moves it on by Step milliseconds (0: it stands).
struct SteppedClock : zv::IClock {
    int64_t Now = 0;
    int64_t Step = 0;
    double SecondsSinceMidnight() override { return static_cast<double>(Now) / 1000.0; }
    int64_t MonotonicMs() override {
        const int64_t t = Now;
        Now += Step;
        return t;
    }
    void SleepMs(int ms) override { Now += ms; }
};

// Waits until done() holds, looking every millisecond: true once it does.
// The limit is only against hanging: a loaded machine may take its time.
bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(120));

// Removes this test run's temporary root (called once the tests have run).
void RemoveTestRoot();

// A new empty folder under the test run's temporary root.
std::string FreshFolder(const std::string& tag);

// Gives the test run a home of its own under its temporary root (HOME and the
// XDG folders), so that what Qt and the programs it starts keep there never
// reaches the user's own. Called first thing in main.
void UseOwnHome();

// Sets ZENTAVO_HOME, AppPath, TempRoot and SessionTempDir to fresh folders,
// the temporary-name allocator to the run folder, MemoryBudget to the given
// value, and installs a FakeUserInterface (its script answers the message
// boxes). Everything is restored afterwards.
class AppFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    FakeUserInterface Ui;
    zv::ScriptedDialogs& Script = Ui.Script;
    std::string Home;     // program folder
    std::string RunDir;   // run folder
    std::string SysTmp;   // stands for the system temporary folder
    int32_t Budget = 67108864;
};

// Writes bytes to a file; returns its path.
std::string WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
// Waits until the clock file times are taken from has passed the file's last
// change: a write made then moves its times (they move a clock tick at a time).
bool WaitPastLastChange(const std::string& path);
// The names of everything in a folder, sorted (empty when it is missing).
std::vector<std::string> FilesIn(const std::string& folder);
// How many leases the processes we may look into hold on the file (-1 when
// it is gone).
int LeasesOn(const std::string& path);
// True when a program is on PATH (sox, ffmpeg, lame ...).
bool HaveProgram(const std::string& name);
// A stand-in for an outside program, first on PATH while this object lives:
// once started it writes its pid and its parent's where WaitRunning() reads
// them, takes no notice of terminate, interrupt and hang-up signals, and
// waits until Release(), this object's end (however the test ends) or the end
// of the test process, then fails. Only a kill ends it sooner.
class HangingProgram {
public:
    explicit HangingProgram(const std::string& name);
    ~HangingProgram();
    HangingProgram(const HangingProgram&) = delete;
    HangingProgram& operator=(const HangingProgram&) = delete;
    // Whether it runs (has said so): then Pid and Parent are set.
    bool Running();
    // Waits until it runs.
    bool WaitRunning() { return WaitUntil([this] { return Running(); }); }
    void Release();
    pid_t Pid = -1, Parent = -1;

private:
    std::string Folder_, OldPath_;
    bool HadPath_ = false;
};
// True once the process is gone, or dead and waiting only to be reaped.
bool ProcessEnded(pid_t pid);

// Drops every page of the file from memory, as a busy machine would; false
// when some stay (a memory file system keeps them: its reads never wait).
bool DropFromMemory(const std::string& path);
// Keeps a file, or its bytes [from, to), in memory while it lives. Read once,
// its pages could still be dropped by anything else on the machine (a drop of
// the caches, a program's fadvise, reclaim); mapped they are not dropped, and
// locked, where the limit allows, not even reclaimed.
class KeptInMemory {
public:
    explicit KeptInMemory(const std::string& path);
    KeptInMemory(const std::string& path, int64_t from, int64_t to);
    ~KeptInMemory();
    KeptInMemory(const KeptInMemory&) = delete;
    KeptInMemory& operator=(const KeptInMemory&) = delete;

private:
    void* At_ = nullptr;
    size_t Bytes_ = 0;
};
// Why the disk's reads of a file in 'folder' cannot be counted by
// DiskBytesReadHere ("" where they can): a memory file system keeps every
// page; on FUSE the file system's own process reads them.
std::string DiskReadsUncountedWhy(const std::string& folder);
// The least a read straight from the disk may read of the file (what its
// file system says: a sector, mostly); a page where it says nothing.
int64_t DirectReadUnitOf(const std::string& path);
// True where a file of 'from' is cloned into one of 'to' (xfs, btrfs): a
// copy between them reads nothing.
bool FilesCloneBetween(const std::string& from, const std::string& to);
// Why a lease on a file in 'folder' need not stop its writers ("" where it
// does): on FUSE each name of a file may be a file of its own to the kernel,
// so the program leases nothing there.
std::string LeasesDoNotBindWhy(const std::string& folder);
// True where a file with no name can be made in 'folder' (O_TMPFILE): FUSE
// makes none, so a save's new version has a hidden name beside its target.
bool MakesUnnamedFiles(const std::string& folder);
// Bytes the calling thread has asked its disks for so far (the kernel's count:
// the pages of its reads not found in memory, and what was read ahead of them).
int64_t DiskBytesReadHere();
// The same for the whole process: with the reads the kernel's own threads
// make for it (those handed to the kernel in a batch that could not be read
// at once).
int64_t DiskBytesReadByProcess();

// Leaves what a save killed at its rename leaves: the new version ('bytes')
// under the name it takes beside the target for the rename, its writer gone;
// the target stays as it was. Returns that name's path ("" when none was left).
// With 'adopt', the new version is that file (of the same length as 'bytes')
// adopted and written over, as a save adopts a result file of its run.
std::string LeaveKilledSave(const std::string& target, const std::string& bytes, const std::string& adopt = {});

// Something with a name that is no regular file, put where a save may meet
// it: a pipe no one writes (opening it to read waits for ever), a pipe whose
// writer is there, a device, a link to a device, a socket, a folder. It goes
// again with this object.
class NotAFile {
public:
    enum class Kind { QuietPipe, HeldPipe, Device, LinkToDevice, Socket, Folder };
    static const std::vector<Kind>& Kinds();
    static const char* Name(Kind k);
    NotAFile(Kind kind, const std::string& path);
    ~NotAFile();
    NotAFile(const NotAFile&) = delete;
    NotAFile& operator=(const NotAFile&) = delete;
    // False where this machine lets no such thing be made (a device needs privilege).
    bool Made() const { return Made_; }
    // Still there, the very same thing (a folder still empty, a link still
    // naming the same device).
    bool Unchanged() const;

private:
    Kind Kind_;
    std::string Path_, Node_;   // the device a link names, in a folder of its own
    int Fd_ = -1;               // the pipe's writer
    bool Made_ = false;
    uint64_t Dev_ = 0, Ino_ = 0, NodeIno_ = 0;
    unsigned Mode_ = 0;
};

// Runs fn in a child process and returns its text, or a text starting "child
// failed" when the child did not finish. With 'unprivileged', file permissions
// hold as they do for a user (run as root, the child becomes nobody); with
// 'spareMemory' the child can map only that many bytes more than it has.
std::string RunInChild(const std::function<std::string()>& fn, bool unprivileged, int64_t spareMemory = 0);
inline std::string RunUnprivileged(const std::function<std::string()>& fn) { return RunInChild(fn, true); }
// Why the second user of RunUnprivileged cannot enter the folders FreshFolder
// makes, whatever their own modes: TMPDIR lies under a folder only its owner
// may enter (a private home, as /root is). "" where it can; a test that needs
// that user in its folders skips with the reason.
std::string SecondUserCannotEnterTestFolders();

// A small file system of its own (a tmpfs) mounted on a fresh folder, to fill
// up; Path() is empty where mounting is not allowed (not root).
class SmallDisk {
public:
    explicit SmallDisk(int kilobytes);
    ~SmallDisk();
    const std::string& Path() const { return Path_; }
private:
    std::string Path_;
};

// While it lives (and 'full'), every write the program asks about first
// (WriteFaults) finds the disk full; then the machine's own answers return.
class DiskFull : public zv::IWriteFaults {
public:
    explicit DiskFull(bool full = true) : Full_(full) {
        if (Full_) zv::SetWriteFaults(this);
    }
    ~DiskFull() override {
        if (Full_) zv::SetWriteFaults(nullptr);
    }
    DiskFull(const DiskFull&) = delete;
    DiskFull& operator=(const DiskFull&) = delete;
    int BeforeWrite(const std::string&) override { return ENOSPC; }
private:
    bool Full_;
};

// A fresh folder in which this process can make no file, holding the files
// given (name, bytes): of mode 0555 for a user; for root, whom no mode stops,
// a small file system of its own mounted there and made read-only once they
// are written. With FilesStay::Writable only the folder refuses: its files
// can still be written (for root each is a file of a writable file system
// bound over its name), so a writer meets the folder's refusal itself.
// Path() is empty where neither can be had.
class UnwritableFolder {
public:
    enum class FilesStay { ReadOnly, Writable };
    explicit UnwritableFolder(const std::vector<std::pair<std::string, std::string>>& files = {},
                              FilesStay stay = FilesStay::ReadOnly);
    ~UnwritableFolder();
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;
    const std::string& Path() const { return Path_; }
private:
    std::string Path_;
    bool Mounted_ = false;
};

// While it lives, the process's soft limit of 'resource' (an RLIMIT_ name)
// is 'value'; End(), or its own end, puts back the one it found. Set() is
// false where it could not be changed.
class SoftLimit {
public:
    SoftLimit(int resource, uint64_t value);
    ~SoftLimit() { End(); }
    SoftLimit(const SoftLimit&) = delete;
    SoftLimit& operator=(const SoftLimit&) = delete;
    void End();
    bool Set() const { return Set_; }
    uint64_t Hard() const { return Hard_; }
private:
    int Resource_;
    uint64_t Old_ = 0, Hard_ = 0;
    bool Set_ = false;
};

// While it lives, no file this process writes can grow past `bytes`: the
// write that reaches the limit fails there (EFBIG), as on a disk that is full
// at that byte.
class FileSizeLimit : public SoftLimit {
public:
    explicit FileSizeLimit(int64_t bytes);
};

// The soft and hard "Max open files" of a /proc/<pid>/limits text.
std::pair<std::string, std::string> MaxOpenFiles(const std::string& limits);

} // namespace zvtest
