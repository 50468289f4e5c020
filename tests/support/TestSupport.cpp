/*
 * Sets up and tears down the test environment and probes what the machine allows. Folders come
 * from FreshFolder, which numbers them under one per-process root: TestRoot makes that root on
 * first use, and RemoveTestRoot or the exit handler removes it. AppFixture points the program's
 * globals at fresh folders in SetUp and takes back the user interface and file-system override in
 * TearDown. RAII guards (HangingProgram, KeptInMemory, NotAFile, SmallDisk, UnwritableFolder,
 * SoftLimit) change PATH, mappings, mounts or limits only while they live. Probes read /proc and
 * the file system so tests can count or skip, and RunInChild runs work in a forked child whose
 * text comes back over a pipe.
 */
#include "tests/support/TestSupport.h"
#include "app/AppGlobals.h"
#include "app/FileHelpers.h"
#include "platform/FileReplacer.h"
#include "platform/HeldFile.h"
#include "platform/Paths.h"
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>
#include <dirent.h>
#include <fcntl.h>
#include <linux/kcmp.h>
#include <grp.h>
#include <cstdio>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace zvtest {

// Pid of the process that built the root, 0 until TestRoot first runs; a forked child has another
// pid, so its exit never removes the parent's root.
static pid_t g_rootOwner = 0;
static void RemoveRootAtExit();

// Built once per process as "$TMPDIR/zvtest-<pid>", or under /tmp when TMPDIR is unset or empty;
// pid 4242 with no TMPDIR gives /tmp/zvtest-4242, and later calls return that same string.
static std::string TestRoot() {
    // Never destroyed: the exit handler below still needs it.
    static const std::string& root = *new std::string([] {
        const char* t = getenv("TMPDIR");
        std::string base = (t && *t) ? t : "/tmp";
        std::string r = base + "/zvtest-" + std::to_string(getpid());
        // Clears a leftover root of an earlier process that had the same pid, so its folders never
        // mix with this run's.
        fs::remove_all(r);
        fs::create_directories(r);
        // A process that ends through exit (a death test's child) removes it too.
        g_rootOwner = getpid();
        // Registered inside the one-time initializer, so the handler is added once per process.
        std::atexit(RemoveRootAtExit);
        return r;
    }());
    return root;
}

// Set by FreshFolder and SecondUserCannotEnterTestFolders; until then RemoveTestRoot returns at
// once, because calling TestRoot there would create the root just to remove it.
static bool g_rootMade = false;

namespace {
// Removes what a folder held when it was listed, then the folder. Not
// fs::remove_all: on FUSE a file still open somewhere is renamed
// ".fuse_hidden…" when it is removed, and a walk that reads the folder
// while it removes meets each new name and removes it again, for ever.
void RemoveListedTree(const fs::path& dir, int depth) {
    // The error_code overloads let a failed listing or removal end quietly instead of throwing
    // during cleanup.
    std::error_code ec;
    std::vector<fs::path> entries;
    // The listing is complete before anything is removed, so names that appear because of a
    // removal are never visited.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
    for (const fs::path& e : entries) {
        // symlink_status keeps a link to a folder from being followed: the link itself is removed.
        // Past depth 64 an entry is only handed to fs::remove.
        if (depth < 64 && fs::is_directory(fs::symlink_status(e, ec))) RemoveListedTree(e, depth + 1);
        else fs::remove(e, ec);
    }
    // Fails quietly while something is left, such as a hidden FUSE name; the next round of
    // RemoveTestRoot tries again.
    fs::remove(dir, ec);
}
} // namespace

// Up to three rounds, ending early once the root is gone.
void RemoveTestRoot() {
    if (!g_rootMade) return;
    // A few rounds: a file that something still holds open may stay there.
    for (int round = 0; round < 3 && fs::exists(TestRoot()); ++round) RemoveListedTree(TestRoot(), 0);
}

// Only by the process that made it: a forked child shares the name.
static void RemoveRootAtExit() {
    // Compares pids so that only the process that built the root removes it, even though a forked
    // child inherits the handler.
    if (getpid() == g_rootOwner) RemoveTestRoot();
}

// Returns true at once when done() already holds, without sleeping. After the deadline done() is
// asked one last time, so a condition that came true during the final sleep still counts.
bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The counter is shared by every tag and atomic, so names stay unique across threads:
// FreshFolder("home") then FreshFolder("systmp") give <root>/home1 and <root>/systmp2. Removing
// before creating guarantees the folder is empty.
std::string FreshFolder(const std::string& tag) {
    g_rootMade = true;
    static std::atomic<int> n{0};
    std::string p = TestRoot() + "/" + tag + std::to_string(++n);
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// The home comes from FreshFolder, so it lies under the test root and is removed with it.
void UseOwnHome() {
    const std::string home = FreshFolder("userhome");
    setenv("HOME", home.c_str(), 1);
    // Set even where the user's are: QFileDialog keeps its history in $XDG_CONFIG_HOME/QtProject.conf.
    const std::pair<const char*, const char*> folders[] = {{"XDG_CONFIG_HOME", "/.config"},
                                                          {"XDG_CACHE_HOME", "/.cache"},
                                                          {"XDG_DATA_HOME", "/.local/share"},
                                                          {"XDG_STATE_HOME", "/.local/state"}};
    // Each variable is overwritten, even where the user had one set: XDG_CONFIG_HOME becomes
    // <home>/.config. The folders themselves are not created here.
    for (const auto& [name, under] : folders) setenv(name, (home + under).c_str(), 1);
}

// TempRoot lies inside SysTmp and RunDir inside TempRoot, so TearDown's removal of SysTmp takes
// both with it.
void AppFixture::SetUp() {
    Home = FreshFolder("home");
    setenv("ZENTAVO_HOME", Home.c_str(), 1);
    zv::AppPath = Home;
    SysTmp = FreshFolder("systmp");
    zv::SysTempDir = SysTmp;
    zv::TempRoot = zv::SysTempDir + "/KvWe2.6";
    fs::create_directories(zv::TempRoot);
    RunDir = zv::TempRoot + "/kv1";
    fs::create_directories(RunDir);
    zv::SessionTempDir = RunDir;
    // Reset so that each test's temporary names start again from the same count.
    zv::TempFileCounter = 0;
    // Budget is read here, so a derived fixture must give it its value before this SetUp runs.
    zv::MemoryBudget = Budget;
    zv::SetUserInterface(&Ui);
    // The tests' folders may lie on any file system (an overlay in a
    // container): holds take them for a local disk unless a test says otherwise.
    zv::HeldFilesFileSystemTypeIs([](int) { return zv::Ext4Magic; });
}

// Clears the user-interface pointer before the fixture's Ui is destroyed, and the empty function
// ends the file-system type override.
void AppFixture::TearDown() {
    zv::SetUserInterface(nullptr);
    zv::HeldFilesFileSystemTypeIs({});
    std::error_code ec;
    // Only the folders this fixture made: the code under test may have moved
    // the globals somewhere else.
    fs::remove_all(Home, ec);
    // The error_code overload keeps a folder that is already gone from throwing.
    fs::remove_all(SysTmp, ec);
}

// Truncates whatever the file held. It returns the path so a call can sit inside an expression, as
// in FilesCloneBetween and UnwritableFolder.
std::string WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Returns false without waiting when the file cannot be stat'd. Otherwise it compares the coarse
// realtime clock with the change time, seconds first and then nanoseconds: with a change time of
// 100.5 s, a reading of 100.4 keeps waiting, while 100.6 or 101.0 ends the wait.
bool WaitPastLastChange(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    return WaitUntil([&] {
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        return now.tv_sec > st.st_ctim.tv_sec || (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec > st.st_ctim.tv_nsec);
    });
}

// Reads the whole file through the stream buffer; LeasesOn counts on getting "" for a file that
// has gone.
std::string ReadBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The error_code overload gives an empty list for a missing folder. rfind(prefix, 0) == 0 is a
// prefix test. Sorting lets tests compare lists directly.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> v;
    std::error_code ec;
    // FUSE's own names for removed files still open somewhere (the old
    // version of a file saved over while the document holds it) are not
    // the folder's files: they go when the last descriptor does.
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (const std::string name = it->path().filename().string(); name.rfind(".fuse_hidden", 0) != 0)
            v.push_back(name);
    std::sort(v.begin(), v.end());
    return v;
}

// The numbered entries of a /proc folder (processes, descriptors), in order.
static std::vector<long> NumberedEntries(const std::string& folder) {
    std::vector<long> out;
    DIR* d = ::opendir(folder.c_str());
    if (!d) return out;
    while (const dirent* e = ::readdir(d)) {
        char* end = nullptr;
        const long n = std::strtol(e->d_name, &end, 10);
        // A name counts only if strtol read at least one digit and stopped at its end: "1234" is
        // kept, while "self", "." and "12a" are skipped.
        if (end != e->d_name && *end == '\0') out.push_back(n);
    }
    ::closedir(d);
    return out;
}

// Walked through every process's descriptors rather than read from
// /proc/locks, which skips or repeats lines while others take or drop locks;
// /proc lists processes and descriptors by number, so none is missed. A lease
// belongs to the open file, which a dup or a fork shares: each counts once.
int LeasesOn(const std::string& path) {
    // -1 only when the path itself cannot be stat'd. A process whose fdinfo cannot be read gives
    // "", so it adds nothing.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return -1;
    struct Holder {
        pid_t Pid;
        int Fd;
    };
    std::vector<Holder> counted;
    int n = 0;
    for (const long pid : NumberedEntries("/proc")) {
        const std::string proc = "/proc/" + std::to_string(pid);
        for (const long fd : NumberedEntries(proc + "/fd")) {
            std::stringstream info(ReadBytes(proc + "/fdinfo/" + std::to_string(fd)));   // "" once it is gone
            // Each line of fdinfo that starts "lock:" and names a LEASE adds one.
            int leases = 0;
            for (std::string line; std::getline(info, line);)
                if (line.rfind("lock:", 0) == 0 && line.find(" LEASE ") != std::string::npos) ++leases;
            // Only a leased descriptor is looked through, so no other file system is asked.
            struct stat at;
            // Matching device and inode counts the file under any of its names, such as a hard
            // link, and not only under the path given.
            if (leases == 0 || ::stat((proc + "/fd/" + std::to_string(fd)).c_str(), &at) != 0 ||
                at.st_dev != st.st_dev || at.st_ino != st.st_ino)
                continue;
            // kcmp with KCMP_FILE returns 0 when two descriptors share one open file. Parent fd 5
            // and a forked child's fd 5 holding one lease add 1, not 2.
            const auto same = [&](const Holder& h) {
                return ::syscall(SYS_kcmp, h.Pid, static_cast<pid_t>(pid), KCMP_FILE, h.Fd, static_cast<int>(fd)) == 0;
            };
            if (std::any_of(counted.begin(), counted.end(), same)) continue;
            counted.push_back({static_cast<pid_t>(pid), static_cast<int>(fd)});
            // Adds every lease line of this descriptor, not just one.
            n += leases;
        }
    }
    return n;
}

// The script sits in its own fresh folder under the given name, and that folder goes first on
// PATH, so a lookup of the name finds it before any real program. Writing pid.new and then
// renaming it means Running never reads a half-written line. The loop also ends once kill -0 on
// this test process fails, so the script does not outlive it.
HangingProgram::HangingProgram(const std::string& name) {
    Folder_ = FreshFolder("hanging");
    const std::string script = "#!/bin/sh\n"
                               "trap '' TERM INT HUP\n"
                               "d='" + Folder_ + "'\n"
                               "echo \"$$ $PPID\" > \"$d/pid.new\" && mv \"$d/pid.new\" \"$d/pid\"\n"
                               "while [ ! -e \"$d/go\" ] && kill -0 " + std::to_string(::getpid()) +
                               " 2>/dev/null; do sleep 0.02; done\n"
                               "exit 1\n";
    const std::string path = WriteBytes(Folder_ + "/" + name, script);
    ::chmod(path.c_str(), 0755);
    // HadPath_ tells an unset PATH from an empty one, so the destructor restores exactly what it
    // found. With either, the new PATH is the folder alone.
    const char* old = getenv("PATH");
    HadPath_ = old != nullptr;
    OldPath_ = old ? old : "";
    setenv("PATH", (Folder_ + (old && *old ? ":" + OldPath_ : std::string())).c_str(), 1);
}

HangingProgram::~HangingProgram() {
    Release();
    if (HadPath_) setenv("PATH", OldPath_.c_str(), 1);
    else unsetenv("PATH");
}

// Creating "go" ends the script's loop, and the script then exits 1. The destructor calls this
// again; WriteBytes only truncates an empty file, so an earlier call does no harm.
void HangingProgram::Release() { WriteBytes(Folder_ + "/go", ""); }

// True once the pid file holds two numbers. Pid and Parent are refreshed on every successful call.
bool HangingProgram::Running() {
    std::istringstream in(ReadBytes(Folder_ + "/pid"));
    long pid = -1, parent = -1;
    if (!(in >> pid >> parent)) return false;
    Pid = static_cast<pid_t>(pid);
    Parent = static_cast<pid_t>(parent);
    return true;
}

// A pid of 0 or less counts as ended, so kill never receives a value that addresses a process
// group.
bool ProcessEnded(pid_t pid) {
    if (pid <= 0) return true;
    // "pid (name) S ...": the state follows the name's closing parenthesis.
    const std::string stat = ReadBytes("/proc/" + std::to_string(pid) + "/stat");
    // The last ')' is used because the name inside the parentheses may itself hold ')' or spaces:
    // in "123 (a) b) Z 1" the state is the 'Z' two characters past it.
    const size_t close = stat.rfind(')');
    // When the stat text is missing or too short, kill(pid, 0) failing with ESRCH means that no
    // such process exists.
    if (close == std::string::npos || close + 2 >= stat.size()) return ::kill(pid, 0) != 0 && errno == ESRCH;
    const char state = stat[close + 2];
    return state == 'Z' || state == 'X';
}

// Without PATH it searches /usr/bin:/bin. Empty entries are skipped, and X_OK checks that this
// process may run the file.
bool HaveProgram(const std::string& name) {
    const char* p = getenv("PATH");
    std::stringstream ss(p ? p : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(ss, dir, ':'))
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}

// fdatasync comes first because DONTNEED cannot drop pages still waiting to be written. mincore
// then reports, page by page, what is still resident (bit 0); the result is true only when no page
// is. An empty file gives false, because none starts false. A 10000-byte file with 4096-byte pages
// needs 3 entries.
bool DropFromMemory(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    ::fstat(fd, &st);
    ::fdatasync(fd);   // pages not yet written stay
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE)), size = static_cast<size_t>(st.st_size);
    bool none = size > 0;
    if (void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0); none && map != MAP_FAILED) {
        std::vector<unsigned char> in((size + page - 1) / page);
        none = ::mincore(map, size, in.data()) == 0 &&
               std::none_of(in.begin(), in.end(), [](unsigned char c) { return c & 1; });
        ::munmap(map, size);
    }
    ::close(fd);
    return none;
}

// Covers the whole file, bytes [0, length).
KeptInMemory::KeptInMemory(const std::string& path) : KeptInMemory(path, 0, zv::FileLength(path)) {}

KeptInMemory::KeptInMemory(const std::string& path, int64_t from, int64_t to) {
    // mmap needs a page-aligned offset, so start is rounded down and the length runs from start to
    // to. With 4096-byte pages, from 5000 and to 9000 map 4904 bytes from offset 4096. When to <=
    // from nothing is mapped and the destructor does nothing.
    const int64_t page = ::sysconf(_SC_PAGESIZE), start = from / page * page;
    if (to <= from) return;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    void* at = fd >= 0 ? ::mmap(nullptr, static_cast<size_t>(to - start), PROT_READ, MAP_SHARED | MAP_POPULATE, fd,
                                static_cast<off_t>(start))
                       : MAP_FAILED;
    // The descriptor can be closed at once: the mapping keeps the file. MAP_POPULATE has already
    // read its pages in.
    if (fd >= 0) ::close(fd);
    // A non-fatal failure in the running test; the object stays empty.
    EXPECT_NE(at, MAP_FAILED) << "not kept in memory: " << path;
    if (at == MAP_FAILED) return;
    At_ = at;
    Bytes_ = static_cast<size_t>(to - start);
    ::mlock(At_, Bytes_);
}

KeptInMemory::~KeptInMemory() {
    if (At_) ::munmap(At_, Bytes_);
}

// Writes a 1 MiB probe, drops it from memory and reads one 4096-byte page at offset 512 KiB. The
// thread's counter is read between the drop and the read, so only that read can move it. Gone
// unlinks the probe on every return.
std::string DiskReadsUncountedWhy(const std::string& folder) {
    const std::string probe = WriteBytes(folder + "/reads-counted.probe", std::string(1 << 20, 'p'));
    struct Gone {
        const std::string& P;
        ~Gone() { ::unlink(P.c_str()); }
    } gone{probe};
    if (!DropFromMemory(probe)) return "the pages of a file stay in memory here (a memory file system)";
    const int64_t before = DiskBytesReadHere();
    const int fd = ::open(probe.c_str(), O_RDONLY | O_CLOEXEC);
    std::string page(4096, '\0');
    const bool read = fd >= 0 && ::pread(fd, page.data(), page.size(), 512 << 10) == 4096;
    if (fd >= 0) ::close(fd);
    if (!read) return "the probe file could not be read";
    if (DiskBytesReadHere() <= before)
        return "reads of this file system's disk are not this process's (its own process reads them, as FUSE's)";
    return "";
}

// Uses the larger of the offset and memory alignments; a reported offset alignment under 512
// counts as nothing said. Offset 512 and memory 4 give 512, otherwise 4096.
int64_t DirectReadUnitOf(const std::string& path) {
    struct statx st {};
#ifdef STATX_DIOALIGN
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_DIOALIGN, &st) == 0 && (st.stx_mask & STATX_DIOALIGN) &&
        st.stx_dio_offset_align >= 512)
        return std::max<int64_t>(st.stx_dio_offset_align, st.stx_dio_mem_align);
#endif
    return 4096;
}

std::string LeasesDoNotBindWhy(const std::string& folder) {
    struct statfs s {};
    // A failed statfs gives "", as for any type other than FUSE.
    if (::statfs(folder.c_str(), &s) == 0 && static_cast<long>(s.f_type) == zv::FuseMagic)
        return "on FUSE a lease on one name of a file need not stop a writer of another, so nothing is leased there";
    return "";
}

bool MakesUnnamedFiles(const std::string& folder) {
    // Opening the folder itself with O_TMPFILE makes a file with no name, and closing it discards
    // that file.
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool FilesCloneBetween(const std::string& from, const std::string& to) {
    // FICLONE, without linux/fs.h (its mount flags clash with sys/mount.h).
    constexpr unsigned long Clone = _IOW(0x94, 9, int);
    // A 64 KiB probe is cloned with FICLONE into a new file; both probes are unlinked whatever the
    // outcome.
    const std::string a = WriteBytes(from + "/clone-from.probe", std::string(1 << 16, 'c'));
    const std::string b = to + "/clone-to.probe";
    const int in = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(b.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool cloned = in >= 0 && out >= 0 && ::ioctl(out, Clone, in) == 0;
    for (int fd : {in, out})
        if (fd >= 0) ::close(fd);
    ::unlink(a.c_str());
    ::unlink(b.c_str());
    return cloned;
}

namespace {
int64_t DiskBytesReadIn(const std::string& io) {
    // The io text is "key: value" pairs, read two words at a time until "read_bytes:"; it gives -1
    // when the key is missing or the file is unreadable.
    std::stringstream in(ReadBytes(io));
    for (std::string key; in >> key;) {
        int64_t v = 0;
        in >> v;
        if (key == "read_bytes:") return v;
    }
    return -1;
}
} // namespace

// Whole process, including reads made on its behalf.
int64_t DiskBytesReadByProcess() { return DiskBytesReadIn("/proc/self/io"); }

// Only the calling thread.
int64_t DiskBytesReadHere() { return DiskBytesReadIn("/proc/thread-self/io"); }

const std::vector<NotAFile::Kind>& NotAFile::Kinds() {
    // Every Kind in declaration order, so a test can loop over them all.
    static const std::vector<Kind> all{Kind::QuietPipe, Kind::HeldPipe, Kind::Device,
                                       Kind::LinkToDevice, Kind::Socket, Kind::Folder};
    return all;
}

const char* NotAFile::Name(Kind k) {
    switch (k) {
    case Kind::QuietPipe: return "a pipe no one writes";
    case Kind::HeldPipe: return "a pipe with its writer";
    case Kind::Device: return "a device";
    case Kind::LinkToDevice: return "a link to a device";
    case Kind::Socket: return "a socket";
    case Kind::Folder: return "a folder";
    }
    // Reached only for a value outside the enum.
    return "";
}

NotAFile::NotAFile(Kind kind, const std::string& path) : Kind_(kind), Path_(path) {
    // A copy of /dev/null of our own: a save that went ahead would replace it, not the real one.
    auto makeNull = [](const std::string& at) { return ::mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; };
    // Made_ stays false wherever the node cannot be made, as mknod of a character device without
    // privilege.
    switch (kind) {
    case Kind::QuietPipe: Made_ = ::mkfifo(path.c_str(), 0600) == 0; break;
    case Kind::HeldPipe:
        Made_ = ::mkfifo(path.c_str(), 0600) == 0;
        // O_RDWR with O_NONBLOCK opens without waiting for a peer and keeps a writer on the pipe
        // while this object lives.
        Fd_ = Made_ ? ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC) : -1;
        break;
    case Kind::Device: Made_ = makeNull(path); break;
    case Kind::LinkToDevice:
        // The device node gets a fresh folder of its own and the link at path names it; the
        // destructor removes that folder.
        Node_ = FreshFolder("device") + "/null";
        Made_ = makeNull(Node_) && ::symlink(Node_.c_str(), path.c_str()) == 0;
        break;
    // A socket node made by mknod: a name no process listens on.
    case Kind::Socket: Made_ = ::mknod(path.c_str(), S_IFSOCK | 0600, 0) == 0; break;
    case Kind::Folder: Made_ = ::mkdir(path.c_str(), 0700) == 0; break;
    }
    struct stat st {};
    // lstat records a link itself, not its target, so Unchanged can notice the link being
    // replaced.
    if (Made_ && ::lstat(path.c_str(), &st) == 0) {
        Dev_ = st.st_dev;
        Ino_ = st.st_ino;
        Mode_ = st.st_mode;
    }
    if (Made_ && !Node_.empty() && ::lstat(Node_.c_str(), &st) == 0) NodeIno_ = st.st_ino;
}

// Closes the writer first, then removes the path and, for a link, the device's folder.
NotAFile::~NotAFile() {
    if (Fd_ >= 0) ::close(Fd_);
    std::error_code ec;
    fs::remove_all(Path_, ec);
    if (!Node_.empty()) fs::remove_all(zv::FolderPart(Node_), ec);
}

// A replacement gives a new inode or mode, so a save that put a regular file at the path returns
// false. A folder must still be empty, ignoring hidden FUSE names, and a link's device must still
// be a character device with the same inode.
bool NotAFile::Unchanged() const {
    struct stat st {};
    if (!Made_ || ::lstat(Path_.c_str(), &st) != 0) return false;
    if (st.st_dev != Dev_ || st.st_ino != Ino_ || st.st_mode != Mode_) return false;
    if (Kind_ == Kind::Folder && !FilesIn(Path_).empty()) return false;
    if (!Node_.empty()) return ::lstat(Node_.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_ino == NodeIno_;
    return true;
}

std::string LeaveKilledSave(const std::string& target, const std::string& bytes, const std::string& adopt) {
    // The target is moved aside so the child can put a folder in its place; it is moved back once
    // the child has ended.
    const std::string folder = zv::FolderPart(target), aside = target + ".aside";
    const std::vector<std::string> before = FilesIn(folder);
    const bool existed = ::rename(target.c_str(), aside.c_str()) == 0;
    pid_t pid = ::fork();
    if (pid == 0) {
        // A folder in the target's place fails the rename; the writer then
        // ends at once, as a kill at the rename ends it.
        auto* out = new zv::FileReplacer(target);
        const int opened = adopt.empty() ? out->Open() : out->OpenAdopting(adopt, static_cast<int64_t>(bytes.size()));
        if (opened != 0 || out->Write(bytes.data(), bytes.size()) != 0) ::_exit(1);
        if (::mkdir(target.c_str(), 0700) != 0) ::_exit(1);
        WriteBytes(target + "/in the way", "");
        ::_exit(out->Commit() != 0 ? 0 : 1);
    }
    int status = 0;
    if (pid > 0) ::waitpid(pid, &status, 0);
    ::unlink((target + "/in the way").c_str());
    ::rmdir(target.c_str());
    if (existed) ::rename(aside.c_str(), target.c_str());
    if (pid <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    // The first name that was not there before and is not the aside name is the leftover: before
    // {a.wav}, after {a.wav, X} returns folder/X.
    for (const std::string& n : FilesIn(folder))
        if (std::find(before.begin(), before.end(), n) == before.end() && n != zv::NamePart(aside))
            return folder + "/" + n;
    return {};
}

// Exit 3 means privileges could not be dropped and exit 4 that the limit could not be set; both
// come back as "child failed: status N" with the raw wait status. Run as a user, 'unprivileged'
// changes nothing.
std::string RunInChild(const std::function<std::string()>& fn, bool unprivileged, int64_t spareMemory) {
    int p[2];
    if (::pipe(p) != 0) return "child failed: no pipe";
    pid_t pid = ::fork();
    if (pid < 0) return "child failed: no fork";
    if (pid == 0) {
        ::close(p[0]);
        // Groups are dropped and the group set before setuid, because after setuid the process
        // could no longer change them.
        if (unprivileged && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        if (spareMemory > 0) {
            long pages = 0;
            if (FILE* f = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
                std::fclose(f);
            }
            // statm's first field is the size in pages. With 50000 pages of 4096 bytes and 1 MiB
            // spare, the cap is 204800000 + 1048576 = 205848576 bytes of address space.
            rlim_t cap = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) +
                         static_cast<rlim_t>(spareMemory);
            struct rlimit rl{cap, cap};
            if (::setrlimit(RLIMIT_AS, &rl) != 0) ::_exit(4);
        }
        // Short writes are retried; the child exits 0 even if writing stops early.
        std::string out = fn();
        size_t done = 0;
        while (done < out.size()) {
            ssize_t w = ::write(p[1], out.data() + done, out.size() - done);
            if (w <= 0) break;
            done += static_cast<size_t>(w);
        }
        ::_exit(0);
    }
    ::close(p[1]);
    // Reading to end of file before waitpid lets a child that writes more than the pipe holds
    // finish, instead of blocking while the parent waits for it.
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::read(p[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(p[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed: status " + std::to_string(status);
    return out;
}

std::string SecondUserCannotEnterTestFolders() {
    // Set because TestRoot may create the root here, so RemoveTestRoot will remove it.
    g_rootMade = true;
    const std::string root = TestRoot();
    return RunUnprivileged([&]() -> std::string {
        // X_OK on a folder checks, as the child's user, permission to enter it.
        if (::access(root.c_str(), X_OK) == 0) return "";
        return "the second user cannot enter the tests' folder " + root +
               " (TMPDIR lies under a folder only its owner may enter)";
    });
}

SmallDisk::SmallDisk(int kilobytes) {
    std::string p = FreshFolder("disk");
    std::string opts = "size=" + std::to_string(kilobytes) + "k,mode=0755";
    // Only root mounts. On failure Path_ stays empty and the folder stays an ordinary one.
    if (::geteuid() == 0 && ::mount("tmpfs", p.c_str(), "tmpfs", 0, opts.c_str()) == 0) Path_ = p;
}

SmallDisk::~SmallDisk() {
    // MNT_DETACH unmounts even while something still has files open there.
    if (!Path_.empty()) ::umount2(Path_.c_str(), MNT_DETACH);
}

UnwritableFolder::UnwritableFolder(const std::vector<std::pair<std::string, std::string>>& files, FilesStay stay) {
    const std::string p = FreshFolder("unwritable");
    const bool root = ::geteuid() == 0;
    if (root) {
        // As root the files are written into a fresh tmpfs that is then remounted read-only; for a
        // user, the folder loses write permission after the files are written.
        Mounted_ = ::mount("tmpfs", p.c_str(), "tmpfs", 0, "size=1m,mode=0755") == 0;
        if (!Mounted_) return;
    }
    for (const auto& [name, bytes] : files) WriteBytes(p + "/" + name, bytes);
    bool made = root ? ::mount(nullptr, p.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0
                     : ::chmod(p.c_str(), 0555) == 0;
    if (made && root && stay == FilesStay::Writable) {
        // The folder's own file system is read-only; each name is bound to a
        // file of a writable one, with the same bytes (unmounted with the folder).
        const std::string outside = FreshFolder("writablefiles");
        // Each file is written again outside and bound over its name. Once one bind fails, made is
        // false and no more are tried.
        for (const auto& [name, bytes] : files)
            made = made && ::mount(WriteBytes(outside + "/" + name, bytes).c_str(), (p + "/" + name).c_str(), nullptr,
                                   MS_BIND, nullptr) == 0;
    }
    if (made) {
        Path_ = p;
    } else if (Mounted_) {
        ::umount2(p.c_str(), MNT_DETACH);
        // On failure the tmpfs is unmounted and Path_ stays empty.
        Mounted_ = false;
    }
}

UnwritableFolder::~UnwritableFolder() {
    if (Path_.empty()) return;
    if (Mounted_) ::umount2(Path_.c_str(), MNT_DETACH);
    else ::chmod(Path_.c_str(), 0755);
}

SoftLimit::SoftLimit(int resource, uint64_t value) : Resource_(resource) {
    rlimit r{};
    // When the limit cannot be read, Set_ stays false and End does nothing.
    if (::getrlimit(Resource_, &r) != 0) return;
    Old_ = r.rlim_cur;
    Hard_ = r.rlim_max;
    r.rlim_cur = static_cast<rlim_t>(value);
    // Only the soft limit changes. setrlimit fails when value exceeds the hard limit, leaving Set_
    // false.
    Set_ = ::setrlimit(Resource_, &r) == 0;
}

void SoftLimit::End() {
    if (!Set_) return;
    // Cleared first, so a second End, or the destructor after an explicit End, does nothing.
    Set_ = false;
    rlimit r{};
    ::getrlimit(Resource_, &r);
    r.rlim_cur = static_cast<rlim_t>(Old_);
    ::setrlimit(Resource_, &r);
}

// A negative size becomes 0: with -5, any growth of a file fails.
FileSizeLimit::FileSizeLimit(int64_t bytes) : SoftLimit(RLIMIT_FSIZE, static_cast<uint64_t>(std::max<int64_t>(bytes, 0))) {
    // The limit fails the write instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
}

std::pair<std::string, std::string> MaxOpenFiles(const std::string& limits) {
    std::pair<std::string, std::string> v;
    const size_t at = limits.find("Max open files");
    // 14 is the length of "Max open files". The next two words are soft and hard: "Max open files
    // 1024 4096 files" gives {"1024", "4096"}, and "unlimited" stays as text. When the label is
    // missing, both are empty.
    if (at != std::string::npos) std::istringstream(limits.substr(at + 14)) >> v.first >> v.second;
    return v;
}

} // namespace zvtest
