#include "platform/FileReplacer.h"
#include "platform/Env.h"
#include "platform/Paths.h"
#include "platform/TempNames.h"
#include "platform/Text.h"
#include "platform/VbError.h"
#include <algorithm>
#include <cerrno>
#include <climits>
#include <sys/resource.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zv {

namespace {

std::string FolderOf(const std::string& path) {
    std::string f = FolderPart(path);
    return f.empty() ? "." : f;
}

// The mark of our stand-ins' names: ".name" + Mark + six random characters.
const char* const Mark = ".zv-";
constexpr size_t MarkLen = 4, RandomLen = 6;

// ".name.zv-" before the random characters; a name near the longest the folder
// takes is cut, so the stand-in fits where the target itself fits.
std::string HiddenPrefix(const std::string& real) {
    const std::string folder = FolderOf(real);
    const long room = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    std::string name = NamePart(real);
    const size_t keep = static_cast<size_t>(room > 32 ? room : 255) - 1 - MarkLen - RandomLen;
    if (name.size() > keep) name.resize(keep);
    return JoinPath(folder, "." + name + Mark);
}

bool RandomChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// True for a name of the form our stand-ins have: never proof on its own that
// a file is one of them.
bool IsStandInName(const std::string& n) {
    if (n.size() < 2 + MarkLen + RandomLen || n[0] != '.') return false;
    if (n.compare(n.size() - RandomLen - MarkLen, MarkLen, Mark) != 0) return false;
    for (size_t i = n.size() - RandomLen; i < n.size(); ++i)
        if (!RandomChar(n[i])) return false;
    return true;
}

// Where this run notes its stand-ins, and the counter of the notes' names.
std::mutex g_notesLock;
std::string g_notesFolder;
int32_t g_notesCounter = 0;

// Which file a stand-in is. The device and number alone are not enough: a
// file system gives a freed number to the next new file at once, which may be
// the user's under the same name. Its birth time and the number's generation
// are not given again with it. Where the file system has neither (FUSE), a
// mark of ours on the stand-in (an extended attribute holding a random
// token) tells it apart; where it keeps no such mark either, nothing does
// and the stand-in is kept.
struct StandInIdentity {
    unsigned long long Dev = 0, Ino = 0;
    std::string Birth;        // "seconds.nanoseconds", empty where unknown
    std::string Generation;   // empty where unknown
    std::string Token;        // our mark's, empty where none

    bool Provable() const { return !Birth.empty() || !Generation.empty() || !Token.empty(); }
    // The same file: every part noted matches, and something beyond the
    // device and number was noted.
    bool Proves(const StandInIdentity& now) const {
        return Provable() && Dev == now.Dev && Ino == now.Ino && (Birth.empty() || Birth == now.Birth) &&
               (Generation.empty() || Generation == now.Generation) && (Token.empty() || Token == now.Token);
    }
};

// The mark's attribute: only ever set on a stand-in of ours, and taken off
// the file again once it has the target's name.
const char* const MarkAttribute = "user.zentavo.standin";

bool IdentityOf(int fd, StandInIdentity& id) {
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &sx) != 0) return false;
    id = {};
    id.Dev = static_cast<unsigned long long>(::makedev(sx.stx_dev_major, sx.stx_dev_minor));
    id.Ino = static_cast<unsigned long long>(sx.stx_ino);
    // A zero birth time is one the file system did not keep.
    if ((sx.stx_mask & STATX_BTIME) && (sx.stx_btime.tv_sec != 0 || sx.stx_btime.tv_nsec != 0))
        id.Birth = std::to_string(static_cast<long long>(sx.stx_btime.tv_sec)) + "." +
                   std::to_string(static_cast<unsigned>(sx.stx_btime.tv_nsec));
    // The kernel hands the generation back as an int, whatever the request's size says.
    int generation = 0;
    if (::ioctl(fd, FS_IOC_GETVERSION, &generation) == 0 && generation != 0)
        id.Generation = std::to_string(static_cast<unsigned>(generation));
    char token[64];
    const ssize_t n = ::fgetxattr(fd, MarkAttribute, token, sizeof token);
    if (n > 0) id.Token.assign(token, static_cast<size_t>(n));
    return true;
}

const char* const NoteHeading = "Zentavo stand-in";
constexpr int64_t NoteLimit = 16384;

// The heading; the file's device, number, birth time, generation and mark
// ("-" where unknown); then its path to the end of the note (a name may hold
// a line break).
std::string StandInNoteText(const std::string& path, const StandInIdentity& id) {
    return std::string(NoteHeading) + "\n" + std::to_string(id.Dev) + " " + std::to_string(id.Ino) + " " +
           (id.Birth.empty() ? "-" : id.Birth) + " " + (id.Generation.empty() ? "-" : id.Generation) + " " +
           (id.Token.empty() ? "-" : id.Token) + "\n" + path;
}

struct NotedStandIn {
    std::string Path;
    StandInIdentity Id;
};

// A note of an older form, with the device and number only, reads as one that
// proves nothing: its stand-in is kept. One without a mark has none.
bool ReadStandInNote(const std::string& note, NotedStandIn& out) {
    std::string text;
    if (!ReadWholeFileUpTo(note, text, NoteLimit)) return false;
    const size_t head = text.find('\n');
    if (head == std::string::npos || text.compare(0, head, NoteHeading) != 0) return false;
    const size_t ids = text.find('\n', head + 1);
    if (ids == std::string::npos) return false;
    char birth[64] = {}, generation[64] = {}, token[64] = {}, rest = 0;
    const int got = std::sscanf(text.substr(head + 1, ids - head - 1).c_str(), "%llu %llu %63s %63s %63s%c",
                                &out.Id.Dev, &out.Id.Ino, birth, generation, token, &rest);
    if (got != 2 && got != 4 && got != 5) return false;
    if (got >= 4) {
        if (std::strcmp(birth, "-") != 0) out.Id.Birth = birth;
        if (std::strcmp(generation, "-") != 0) out.Id.Generation = generation;
    }
    if (got == 5 && std::strcmp(token, "-") != 0) out.Id.Token = token;
    out.Path = text.substr(ids + 1);
    return !out.Path.empty() && out.Path[0] == '/';
}

bool WriteAll(int fd, const std::string& data) {
    const char* p = data.data();
    size_t n = data.size();
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// The kernel's rule for links (protected_symlinks): in a sticky folder that
// everyone may write, a link is followed only by its owner or when the
// folder's owner owns it too.
bool FollowableLink(const std::string& link, const struct stat& lst) {
    if (lst.st_uid == ::geteuid()) return true;
    struct stat dir;
    if (::stat(FolderOf(link).c_str(), &dir) != 0) return false;
    if ((dir.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
    return dir.st_uid == lst.st_uid;
}

std::string RandomSuffix() {
    static const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char r[6] = {};
    if (::getrandom(r, sizeof r, 0) != static_cast<ssize_t>(sizeof r)) {
        static unsigned n = 0;
        unsigned v = static_cast<unsigned>(::getpid()) * 2654435761u + ++n;
        std::memcpy(r, &v, sizeof v);
    }
    std::string s;
    for (unsigned char c : r) s += chars[c % (sizeof chars - 1)];
    return s;
}

// The mode a new file gets here: 0666 less the umask. Read from /proc, so the
// umask is never changed, not even for a moment another thread could see.
mode_t NewFileMode() {
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f)) found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(f);
        if (found) return static_cast<mode_t>(0666 & ~mask);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

// Flushes a folder's entries, so a rename in it survives a power cut.
void SyncFolder(const std::string& folder) {
    int d = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) return;
    ::fsync(d);
    ::close(d);
}

} // namespace

std::string FollowLinks(const std::string& path) {
    std::string p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || !FollowableLink(p, st)) return p;
        std::vector<char> buf(static_cast<size_t>(PATH_MAX) + 1);
        ssize_t n = ::readlink(p.c_str(), buf.data(), buf.size() - 1);
        if (n <= 0) return p;
        std::string to(buf.data(), static_cast<size_t>(n));
        p = to[0] == '/' ? to : JoinPath(FolderPart(p), to);
    }
    return p;
}

bool IsReadOnlyFile(const std::string& path) {
    struct stat st;
    if (path.empty()) return false;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && !FollowableLink(path, st)) return true;
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return (st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
}

bool IsNotAFile(const std::string& path) {
    struct stat st;
    if (path.empty() || ::lstat(FollowLinks(path).c_str(), &st) != 0) return false;
    // A link that is not followed is no way through to anything: IsReadOnlyFile refuses it.
    return !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode);
}

std::string NotAFileText(const std::string& path) {
    return "This is not a file that can be written (a folder, a device, a pipe or a socket):" + CRLF + path;
}

int FileErrorNumber(int err) {
    switch (err) {
    case ENOENT: return vbErrFileNotFound;
    case ENOTDIR: return vbErrPathNotFound;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return vbErrDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EWOULDBLOCK: return vbErrPermissionDenied;
    case EIO: return vbErrDeviceIO;
    default: return vbErrPathFileAccess;
    }
}

namespace {
// How many files the program may keep open at once, as the user is told.
std::string OpenFilesLimit() {
    struct rlimit r {};
    const bool known = ::getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur != RLIM_INFINITY;
    return known ? std::to_string(r.rlim_cur) : std::string("only so many");
}

// What ran out at the path, and the way out.
std::string TooManyFilesAt(int err, const std::string& path) {
    if (err == ENFILE)
        return "Too many files are open on this computer: " + path + CRLF +
               "Close programs or documents you no longer need, then try again.";
    return "Too many files are open: " + path + CRLF + "The program may keep " + OpenFilesLimit() +
           " files open at once and has used them all. Close documents you no longer need, then try again.";
}
} // namespace

bool NoDescriptorFree(int err) { return err == EMFILE || err == ENFILE; }

std::string TooManyFilesWhy(int err) {
    if (err == ENFILE) return "too many files are open on this computer";
    return "too many files are open: the program may keep " + OpenFilesLimit() +
           " files open at once and has used them all";
}

std::string TooManyFilesRemedy(int err) {
    return err == ENFILE ? "Close programs or documents you no longer need" : "Close documents you no longer need";
}

std::string TooManyFilesText(int err) {
    std::string why = TooManyFilesWhy(err);
    why[0] = 'T';
    return why + ". " + TooManyFilesRemedy(err) + ".";
}

std::string FileErrorText(int err, const std::string& path) {
    if (err == NotAFileError) return NotAFileText(path);
    if (NoDescriptorFree(err)) return TooManyFilesAt(err, path);
    const int no = FileErrorNumber(err);
    std::string text = VbErrorText(no) + ": " + path;
    // The general number says little on its own: add what the system said.
    if (no == vbErrPathFileAccess && err != 0) text += " (" + std::string(std::strerror(err)) + ")";
    return text;
}

void RaiseFileError(int err, const std::string& path) {
    throw VbFileError(FileErrorNumber(err), FileErrorText(err, path), err, path);
}

FileReplacer::FileReplacer(const std::string& target) : Real_(FollowLinks(target)) {}

FileReplacer::~FileReplacer() {
    if (Fd_ >= 0) ::close(Fd_);
    if (!Named_.empty()) ::unlink(Named_.c_str());
    DropNote();
}

FileReplacer::FileReplacer(const std::string& target, FileAccess access) : FileReplacer(target) { Access_ = access; }

int FileReplacer::CheckTarget(TargetState& t) const {
    if (Fd_ >= 0) return EBUSY;
    if (Real_.empty()) return ENOENT;
    t.Exists = ::stat(Real_.c_str(), &t.St) == 0;
    // A pipe, a device, a socket or a folder is never replaced by a file.
    if (t.Exists && !S_ISREG(t.St.st_mode)) return NotAFileError;
    if (IsReadOnlyFile(Real_)) return EACCES;
    if (Access_ == FileAccess::Private) t.Mode = t.Exists ? (t.St.st_mode & 0700) : 0600;
    else t.Mode = t.Exists ? (t.St.st_mode & 07777) : NewFileMode();
    return 0;
}

void FileReplacer::TakeTargetMode(const TargetState& t) const {
    ::fchmod(Fd_, t.Mode);
    // Saving another user's file (as root) keeps its owner.
    if (t.Exists && (t.St.st_uid != ::geteuid() || t.St.st_gid != ::getegid())) {
        int rc = ::fchown(Fd_, t.St.st_uid, t.St.st_gid);
        (void)rc;
    }
}

int FileReplacer::Open() {
    TargetState t;
    if (int e = CheckTarget(t)) return e;
    std::string folder = FolderOf(Real_);
    Fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (Fd_ < 0) {
        // Only a file system without unnamed files takes the named way.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
        std::string tmpl = HiddenPrefix(Real_) + "XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        Fd_ = ::mkostemp(buf.data(), O_CLOEXEC);
        if (Fd_ < 0) return errno;
        Named_ = buf.data();
        // Noted before a byte is written into it.
        NoteName(Named_);
    }
    // Held until the new file has the target's name: no sweep takes it.
    ::flock(Fd_, LOCK_EX | LOCK_NB);
    TakeTargetMode(t);
    return 0;
}

int FileReplacer::OpenAdopting(const std::string& source, int64_t size) {
    TargetState t;
    if (int e = CheckTarget(t)) return e;
    // Its other name stays ours to read and to delete.
    if ((t.Mode & 0600) != 0600) return EPERM;
    struct stat src;
    if (::stat(source.c_str(), &src) != 0) return errno;
    // A second name means it was given out before: it is never written again.
    if (!S_ISREG(src.st_mode) || src.st_nlink != 1) return EMLINK;
    if (src.st_size != size) return EINVAL;
    // Only a file on the target's file system can take its name.
    struct stat folder;
    if (::stat(FolderOf(Real_).c_str(), &folder) != 0) return errno;
    if (folder.st_dev != src.st_dev) return EXDEV;
    Fd_ = ::open(source.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (Fd_ < 0) return errno;
    struct stat st;
    if (::fstat(Fd_, &st) != 0 || st.st_dev != src.st_dev || st.st_ino != src.st_ino || st.st_nlink != 1) {
        ::close(Fd_);
        Fd_ = -1;
        return EBUSY;
    }
    TakeTargetMode(t);
    return 0;
}

int FileReplacer::Write(const void* data, size_t n) {
    if (Fd_ < 0) return EBADF;
    if (int err = WriteFaults().BeforeWrite(Real_)) return err;
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t w = ::write(Fd_, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return errno;
        if (w == 0) return ENOSPC;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return 0;
}

// Notes the stand-in in the run folder as the file it is. Without a note
// (none asked for, or the run folder full) the save goes on: a kill then
// leaves the stand-in, which is kept.
void FileReplacer::NoteName(const std::string& name) {
    std::string folder;
    {
        std::lock_guard<std::mutex> g(g_notesLock);
        folder = g_notesFolder;
        if (!folder.empty() && Note_.empty()) Note_ = AllocateTempName(folder, g_notesCounter, "standin");
    }
    StandInIdentity id;
    if (folder.empty() || Note_.empty() || !IdentityOf(Fd_, id)) return DropNote();
    // A mark already there (an adopted file's from a save that failed) is
    // not this save's: it is marked anew.
    id.Token.clear();
    if (!id.Provable()) {
        if (Mark_.empty()) Mark_ = RandomSuffix() + RandomSuffix();
        if (::fsetxattr(Fd_, MarkAttribute, Mark_.data(), Mark_.size(), 0) == 0) id.Token = Mark_;
    }
    const int fd = ::open(Note_.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    const bool written = fd >= 0 && WriteAll(fd, StandInNoteText(name, id));
    if (fd >= 0) ::close(fd);
    if (!written) DropNote();
}

void FileReplacer::DropNote() {
    if (!Note_.empty()) ::unlink(Note_.c_str());
    Note_.clear();
}

// Gives the unnamed file a hidden name beside the target, for the rename.
int FileReplacer::LinkIntoPlace() {
    std::string self = "/proc/self/fd/" + std::to_string(Fd_);
    for (int tries = 0; tries < 100; ++tries) {
        std::string name = HiddenPrefix(Real_) + RandomSuffix();
        NoteName(name);
        int rc = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
        // Without /proc the descriptor itself can be linked (needs privilege).
        if (rc != 0 && errno == ENOENT) rc = ::linkat(Fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
        if (rc == 0) {
            Named_ = name;
            return 0;
        }
        if (errno != EEXIST) {
            const int e = errno;
            DropNote();
            return e;
        }
    }
    DropNote();
    return EEXIST;
}

int FileReplacer::Commit() {
    if (Fd_ < 0) return EBADF;
    if (::fsync(Fd_) != 0) return errno;
    if (Named_.empty()) {
        // An adopted file is locked only now; where a reader of ours holds it
        // shared, that lock keeps sweeps off as well.
        ::flock(Fd_, LOCK_EX | LOCK_NB);
        if (int e = LinkIntoPlace()) return e;
    }
    // The lock stays with a second descriptor until the rename is done.
    const int lockFd = ::dup(Fd_);
    int fd = Fd_;
    Fd_ = -1;
    int e = ::close(fd) != 0 ? errno : 0;
    if (e == 0 && ::rename(Named_.c_str(), Real_.c_str()) != 0) e = errno;
    // Our mark goes with the name: the user's file keeps none.
    if (e == 0 && !Mark_.empty() && (lockFd < 0 || ::fremovexattr(lockFd, MarkAttribute) != 0))
        ::removexattr(Real_.c_str(), MarkAttribute);
    if (lockFd >= 0) ::close(lockFd);
    if (e != 0) return e;
    Named_.clear();
    DropNote();
    SyncFolder(FolderOf(Real_));
    return 0;
}

int ReplaceFileWith(const std::string& path, const std::string& data, FileAccess access) {
    FileReplacer out(path, access);
    if (int e = out.Open()) return e;
    if (int e = out.Write(data.data(), data.size())) return e;
    return out.Commit();
}

int ReplaceFileWithCopyOf(const std::string& path, const std::string& source) {
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    FileReplacer out(path);
    int e = out.Open();
    std::vector<char> buf(1 << 20);
    while (e == 0) {
        ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) e = errno;
        if (n <= 0) break;
        e = out.Write(buf.data(), static_cast<size_t>(n));
    }
    ::close(in);
    return e != 0 ? e : out.Commit();
}

void NoteStandInsIn(const std::string& runFolder) {
    std::lock_guard<std::mutex> g(g_notesLock);
    g_notesFolder = runFolder;
}

int RemoveNotedStandIns(const std::string& endedRunFolder) {
    const std::vector<std::string> files = ListFiles(endedRunFolder);
    // A stand-in adopted from a file of that run still shares it with that
    // file's name there, which goes with the folder.
    std::vector<std::pair<dev_t, ino_t>> inFolder;
    for (const std::string& f : files) {
        struct stat st;
        if (::lstat(f.c_str(), &st) == 0 && S_ISREG(st.st_mode)) inFolder.emplace_back(st.st_dev, st.st_ino);
    }
    int removed = 0;
    for (const std::string& note : files) {
        NotedStandIn n;
        if (ExtensionPart(note) != "standin" || !ReadStandInNote(note, n)) continue;
        const std::string name = NamePart(n.Path);
        if (!IsStandInName(name)) continue;
        const int dfd = ::open(FolderOf(n.Path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd < 0) continue;
        const int fd = ::openat(dfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat st, named;
        StandInIdentity now;
        // The very file noted, its writer gone (it held the lock while it had
        // the name), under the noted name still.
        const bool noted = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && IdentityOf(fd, now) &&
                           n.Id.Proves(now) &&
                           st.st_nlink == 1 + static_cast<nlink_t>(std::count(inFolder.begin(), inFolder.end(),
                                                                               std::make_pair(st.st_dev, st.st_ino))) &&
                           ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                           ::fstatat(dfd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                           named.st_dev == st.st_dev && named.st_ino == st.st_ino;
        if (noted && ::unlinkat(dfd, name.c_str(), 0) == 0) ++removed;
        if (fd >= 0) ::close(fd);
        ::close(dfd);
    }
    return removed;
}

} // namespace zv
