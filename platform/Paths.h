#pragma once
// Paths and files. Paths use '/'. Every split or join of a path goes through
// the helpers here. Two paths name the same file when their canonical forms are
// equal (exact, case-sensitive); extensions compare without regard to case.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

struct stat;

namespace zv {

std::string FolderPart(const std::string& path);   // before the last '/', "" when none
std::string NamePart(const std::string& path);     // after the last '/'
std::string ExtensionPart(const std::string& path);// after the last '.' of the name part, as written; "" when none
std::string ReplaceExtension(const std::string& path, const std::string& ext); // ext without '.'
std::string JoinPath(const std::string& folder, const std::string& name);
std::string CanonicalPath(const std::string& path); // weakly canonical absolute form
bool SamePath(const std::string& a, const std::string& b);
// True when 'path' lies inside 'folder' (both canonicalised).
bool PathInside(const std::string& path, const std::string& folder);
std::string AbsolutePath(const std::string& path);  // against the current folder

bool IsRegularFile(const std::string& path);  // hidden or not
bool IsDirectory(const std::string& path);
bool PathExists(const std::string& path);
bool MakeDirectory(const std::string& path);   // true when it exists afterwards
bool MakeDirectoryExclusive(const std::string& path); // false when it existed
bool RemoveDirectory(const std::string& path); // empty folders only
bool RemoveFile(const std::string& path);
int64_t FileLength(const std::string& path);   // -1 when missing
// What tells one state of a regular file from another: a file put in its
// place, or written to, gets another identity (a write within the file
// system's time step that keeps the size keeps it). The change time moves
// with every write and no user can set it back, as one can the modification
// time.
struct FileIdentity {
    uint64_t Device = 0, Inode = 0;
    int64_t Size = 0, ModifiedNs = 0, ChangedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};
// False when the path names no regular file.
bool FileIdentityOf(const std::string& path, FileIdentity& out);
// The identity a stat call gave.
FileIdentity FileIdentityOfStat(const struct stat& st);
std::vector<std::string> ListFiles(const std::string& folder); // regular files, full paths
bool WritableDirectory(const std::string& path);

// The longest file name, in bytes, the folder's file system takes (255 when it
// cannot tell).
size_t NameRoom(const std::string& folder);
// Cuts the pieces of a file name, in the order given, until they and a tail
// of tailBytes that stays whole (a number, an extension) take at most room
// bytes. No piece is cut inside a UTF-8 character.
void CutNameToRoom(size_t room, size_t tailBytes, std::initializer_list<std::string*> pieces);

// Whole-file helpers; a failure leaves its errno in *err.
bool ReadWholeFile(const std::string& path, std::string& out, int* err = nullptr);
// Replaces the file whole through a FileReplacer (the old file stays on failure).
bool WriteFileAtomic(const std::string& path, const std::string& data, int* err = nullptr);
// ReadWholeFile for a file of at most 'limit' bytes (none when negative): a
// larger one, or one that grows past it while it is read, is not read (EFBIG).
bool ReadWholeFileUpTo(const std::string& path, std::string& out, int64_t limit, int* err = nullptr);
// n bytes of fd from 'offset' (counted from 0), fewer only at the file's end:
// how many were read, or -1 with errno on a fault.
int64_t ReadAtMost(int fd, void* buf, size_t n, int64_t offset);

// Creates a new empty file with a name no one has; false when it existed.
bool CreateFileExclusive(const std::string& path);

// The folder of the running executable (/proc/self/exe).
std::string ExecutableFolder();
std::string ExecutableName();   // without folder

} // namespace zv
