/*
 * Splits and joins '/' paths as plain strings, canonicalises them through std::filesystem, and
 * wraps POSIX stat, open, pread, mkdir and unlink for file tests and whole-file reads. FolderPart
 * and NamePart underlie ExtensionPart, ReplaceExtension and the executable-path helpers, and
 * CanonicalPath underlies SamePath and PathInside. ReadWholeFile delegates to ReadWholeFileUpTo,
 * and WriteFileAtomic delegates to ReplaceFileWith, turning its error number into a bool. No state
 * is shared, so each call stands alone and needs no order.
 */
#include "platform/Paths.h"
#include "platform/FileReplacer.h"
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace zv {

// A root-level path keeps its '/' so that it still names the root: "/a" gives "/", "a/b" gives
// "a", and "a" gives "".
std::string FolderPart(const std::string& path) {
    size_t p = path.rfind('/');
    if (p == std::string::npos) return {};
    if (p == 0) return "/";
    return path.substr(0, p);
}

std::string NamePart(const std::string& path) {
    size_t p = path.rfind('/');
    return p == std::string::npos ? path : path.substr(p + 1);
}

// The dot is looked for in the name only, so "dir.x/file" yields "" and not "x/file", and
// "a.tar.gz" yields "gz".
std::string ExtensionPart(const std::string& path) {
    std::string n = NamePart(path);
    size_t p = n.rfind('.');
    return p == std::string::npos ? std::string() : n.substr(p + 1);
}

// Only the last extension is swapped: "d/a.tar.gz" with "txt" gives "d/a.tar.txt". A bare name
// without '/' comes back without a folder, and "/a.b" keeps its root because FolderPart gives "/".
std::string ReplaceExtension(const std::string& path, const std::string& ext) {
    std::string folder = FolderPart(path);
    std::string n = NamePart(path);
    size_t p = n.rfind('.');
    if (p != std::string::npos) n = n.substr(0, p);
    n += "." + ext;
    return folder.empty() && path.find('/') == std::string::npos ? n : JoinPath(folder, n);
}

// A trailing '/' is not doubled, so ("/", "x") gives "/x"; an empty folder yields the name alone.
std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string CanonicalPath(const std::string& path) {
    std::error_code ec;
    // weakly_canonical resolves the part of the path that exists and normalises the rest, so a
    // path whose tail is missing still gets a comparable form. On error the purely lexical
    // absolute form is used instead.
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec) return fs::absolute(path).lexically_normal().string();
    return p.string();
}

bool SamePath(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    return CanonicalPath(a) == CanonicalPath(b);
}

bool PathInside(const std::string& path, const std::string& folder) {
    if (path.empty() || folder.empty()) return false;
    std::string p = CanonicalPath(path);
    std::string f = CanonicalPath(folder);
    if (f.empty()) return false;
    // The added '/' keeps "/a/bc" from counting as inside "/a/b". The strict size test means a
    // folder is not inside itself.
    if (f.back() != '/') f += '/';
    return p.size() > f.size() && p.compare(0, f.size(), f) == 0;
}

std::string AbsolutePath(const std::string& path) {
    std::error_code ec;
    auto p = fs::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathExists(const std::string& path) {
    struct stat st;
    // lstat does not follow a link, so a dangling symbolic link counts as existing here, while
    // IsRegularFile and IsDirectory follow links through stat.
    return !path.empty() && lstat(path.c_str(), &st) == 0;
}

bool MakeDirectory(const std::string& path) {
    std::error_code ec;
    // The error code is ignored. The result is judged only by whether a directory stands at the
    // path afterwards, so one that already existed gives true.
    fs::create_directories(path, ec);
    return IsDirectory(path);
}

// Makes a single level with owner-only mode 0700 (the umask can only narrow it) and fails if
// anything is already at the path.
bool MakeDirectoryExclusive(const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0; }

bool RemoveDirectory(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

int64_t FileLength(const std::string& path) {
    struct stat st;
    // Also -1 for a directory or any other non-regular file.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<int64_t>(st.st_size);
}

FileIdentity FileIdentityOfStat(const struct stat& st) {
    FileIdentity out;
    out.Device = static_cast<uint64_t>(st.st_dev);
    out.Inode = static_cast<uint64_t>(st.st_ino);
    out.Size = static_cast<int64_t>(st.st_size);
    // Both times are folded into one nanosecond count: 3 s and 500 ns give 3000000500.
    out.ModifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    out.ChangedNs = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return out;
}

bool FileIdentityOf(const std::string& path, FileIdentity& out) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    out = FileIdentityOfStat(st);
    return true;
}

std::vector<std::string> ListFiles(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    // Stops at the first iteration error and returns what it had. Entries whose type check fails
    // are left out, and subfolders are not entered.
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec)) out.push_back(it->path().string());
    return out;
}

bool WritableDirectory(const std::string& path) {
    return IsDirectory(path) && ::access(path.c_str(), W_OK | X_OK) == 0;
}

size_t NameRoom(const std::string& folder) {
    const long n = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    // pathconf gives -1 when the limit is unknown or absent, and 255 is used then.
    return n > 0 ? static_cast<size_t>(n) : 255;
}

void CutNameToRoom(size_t room, size_t tailBytes, std::initializer_list<std::string*> pieces) {
    auto total = [&] {
        size_t n = tailBytes;
        for (const std::string* p : pieces) n += p->size();
        return n;
    };
    for (std::string* p : pieces) {
        const size_t used = total();
        if (used <= room) return;
        // Cuts by the amount still over room. With room 10, tail 4 and pieces "abcdefgh" and
        // "xyz", the total is 15, so the first keeps 3 ("abc"), and the total of 10 ends the loop.
        // A piece shorter than the excess is emptied and the rest falls on the next piece.
        size_t keep = p->size() > used - room ? p->size() - (used - room) : 0;
        while (keep > 0 && (static_cast<unsigned char>((*p)[keep]) & 0xC0) == 0x80) --keep;
        p->resize(keep);
    }
}

bool ReadWholeFile(const std::string& path, std::string& out, int* err) {
    return ReadWholeFileUpTo(path, out, -1, err);
}

int64_t ReadAtMost(int fd, void* buf, size_t n, int64_t offset) {
    auto* p = static_cast<char*>(buf);
    size_t done = 0;
    while (done < n) {
        // pread leaves the descriptor's offset untouched and may return fewer bytes than asked, so
        // it loops. EINTR is retried, and 0 means end of file.
        const ssize_t r = ::pread(fd, p + done, n - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        done += static_cast<size_t>(r);
    }
    return static_cast<int64_t>(done);
}

bool ReadWholeFileUpTo(const std::string& path, std::string& out, int64_t limit, int* err) {
    out.clear();
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the file is then refused
    // below as not regular.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    int e = 0;
    if (fd < 0) e = errno;
    else if (::fstat(fd, &st) != 0) e = errno;
    else if (S_ISDIR(st.st_mode)) e = EISDIR;
    else if (!S_ISREG(st.st_mode)) e = EINVAL;   // a device or a pipe is no file to read whole
    else if (limit >= 0 && st.st_size > limit) e = EFBIG;
    // The size check above refuses a file already known to be too large before any byte is read.
    char buf[1 << 16];
    while (e == 0) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) e = errno;
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
        // A file that grew while it was read is held to the limit too.
        if (limit >= 0 && static_cast<int64_t>(out.size()) > limit) e = EFBIG;
    }
    // An oversized read drops its partial text. A read error other than EFBIG keeps the bytes read
    // before it.
    if (e == EFBIG) out.clear();
    if (fd >= 0) ::close(fd);
    if (err) *err = e;
    return e == 0;
}

bool WriteFileAtomic(const std::string& path, const std::string& data, int* err) {
    int e = ReplaceFileWith(path, data);
    if (err) *err = e;
    return e == 0;
}

bool CreateFileExclusive(const std::string& path) {
    int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

static std::string ExecutablePath() {
    char buf[PATH_MAX + 1];
    // readlink writes no terminating NUL, so at most PATH_MAX bytes are read, leaving room for
    // one. On failure the result is "", and ExecutableFolder and ExecutableName then give "" too.
    ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0) return {};
    buf[n] = '\0';
    return buf;
}

std::string ExecutableFolder() { return FolderPart(ExecutablePath()); }
std::string ExecutableName() { return NamePart(ExecutablePath()); }

} // namespace zv
