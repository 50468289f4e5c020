#pragma once
// A new version of a file, written so that neither a failure nor a kill can hurt
// the old one or leave litter behind. The bytes go to an unnamed file in the
// folder of the file the target names (symbolic links are followed, so a link
// keeps pointing at the saved file); it is flushed to disk and only then takes
// the target's name. Where the file system has no unnamed files, a hidden
// ".name.zv-XXXXXX" beside the target stands in for it.
//
// Links are followed only where the kernel would follow them: a link that
// another user owns in a sticky folder everyone may write (a shared /tmp) is
// never written through, so no one can plant a name that makes a save replace
// their choice of file. Such a target is refused as read-only.
//
// The new version has a name beside the target for the moment of the rename,
// and holds a lock for as long as it has it. A kill in that moment leaves the
// name behind. Before it gets that name it is noted in the run's own folder
// (NoteStandInsIn), by name and by the file it is; once the run has ended,
// the next start removes each noted stand-in that is still that very file
// (RemoveNotedStandIns). A file that merely has such a name is never removed:
// it may be the user's. Where the file system keeps no birth time nor
// generation to prove which file it is (FUSE), the stand-in carries a mark
// of ours (an extended attribute) until it has the target's name.
//
// A finished file of our own that no other name shares can itself become the
// new version (OpenAdopting): its first bytes are written over, and at Commit
// it takes the target's name as a new file would. Like every new version it
// gets a name beside the target only for the moment of the rename, so a kill
// leaves no copy there.
//
// Failures are errno values; RaiseFileError turns one into the message a user
// reads ("Disk full: …", "Permission denied: …").
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>

namespace zv {

// Who may read a new file: as the target allows (new files as the umask
// gives), or only its owner (settings, which list the user's files); a
// private file that is rewritten keeps its mode, one open to others is closed.
enum class FileAccess { LikeTarget, Private };

class FileReplacer {
public:
    explicit FileReplacer(const std::string& target);
    FileReplacer(const std::string& target, FileAccess access);
    ~FileReplacer();   // an uncommitted file goes
    FileReplacer(const FileReplacer&) = delete;
    FileReplacer& operator=(const FileReplacer&) = delete;

    // 0, or why no new file can be made. An existing read-only target (see
    // IsReadOnlyFile) gives EACCES and is kept, one that is no regular file
    // (see IsNotAFile) NotAFileError. The new file gets the old one's
    // permissions (those the umask gives a new file when there is none).
    int Open();
    // Instead of Open: the new file is 'source' itself, which must have no
    // other name (link count 1), be exactly 'size' bytes long and lie on the
    // target's file system; writes go over its first bytes. 0, or why not:
    // then nothing is left behind and Open may be called instead. The file
    // gets the target's permissions only where they let its owner read and
    // write it.
    int OpenAdopting(const std::string& source, int64_t size);
    // 0 or errno; everything or nothing is written.
    int Write(const void* data, size_t n);
    // Flushes, then gives the file the target's name. 0 or errno; after a
    // failure the old file is as it was.
    int Commit();

    int Fd() const { return Fd_; }
    // The file really written: the target with its links followed.
    const std::string& RealTarget() const { return Real_; }

private:
    struct TargetState {
        bool Exists = false;
        struct stat St {};
        mode_t Mode = 0;
    };
    int CheckTarget(TargetState& t) const;
    void TakeTargetMode(const TargetState& t) const;
    int LinkIntoPlace();
    void NoteName(const std::string& name);
    void DropNote();
    std::string Real_;
    FileAccess Access_ = FileAccess::LikeTarget;
    std::string Named_;   // the hidden stand-in's name while it has one
    std::string Note_;    // its note in the run folder while it may have one
    std::string Mark_;    // the token it is marked with where nothing else proves it ours
    int Fd_ = -1;
};

// The file a path finally names, its symbolic links followed (the path itself
// when it is none); a dangling link gives the file it would create. A link
// the kernel would not follow (see above) is where it stops.
std::string FollowLinks(const std::string& path);
// True when the file exists and may not be replaced: no write permission for
// us, or no write bit at all (a read-only file stays read-only for root too,
// as it did on the old platform); also a link that may not be followed.
bool IsReadOnlyFile(const std::string& path);
// The folder where this run notes each stand-in before the stand-in gets its
// name: the run's own folder, which no one else writes; "" notes none (a kill
// at the rename then leaves a stand-in that nothing removes).
void NoteStandInsIn(const std::string& runFolder);
// Removes the stand-ins noted in the folder of a run that has ended: each one
// still there as the very file noted (the same file system and file number,
// and the same birth time or number generation, which a new file given the
// freed number does not have; a regular file whose only other names are in
// that folder, no one holding its lock). Where the file system keeps neither
// birth time nor generation nor our mark, the stand-in is kept. Returns how
// many went.
int RemoveNotedStandIns(const std::string& endedRunFolder);
// True when the path, its links followed, names something that is there but
// is no regular file: a folder, a pipe, a device or a socket. No save
// replaces such a thing, and none opens it to find out: opening a pipe waits
// for its other end, opening a device may start it.
bool IsNotAFile(const std::string& path);
// What a replacer gives for such a target; FileErrorText turns it into
// NotAFileText. No write to a file of ours fails with it otherwise.
constexpr int NotAFileError = ESPIPE;
// The message that refuses such a target, naming it.
std::string NotAFileText(const std::string& path);
// The old runtime's error for an errno value, raised with "<text>: <path>" (a
// VbFileError, which keeps both). Every writer reports a failed write through
// it, so a full disk reads "Disk full: <path>" wherever it is met.
[[noreturn]] void RaiseFileError(int err, const std::string& path);
// Its text, for a writer that reports rather than raises.
std::string FileErrorText(int err, const std::string& path);
// True for the errors of a process (EMFILE) or a computer (ENFILE) that has
// no file descriptor left.
bool NoDescriptorFree(int err);
// What ran out then, for a file of the program's own (a copy, a temporary
// file) whose path would tell the user nothing: "too many files are open:
// the program may keep 1024 files open at once and has used them all".
std::string TooManyFilesWhy(int err);
// What frees some: "Close documents you no longer need".
std::string TooManyFilesRemedy(int err);
// Both, as sentences: "Too many files are open: ... Close documents you no longer need."
std::string TooManyFilesText(int err);
int FileErrorNumber(int err);
// Writes a whole file through a FileReplacer: 0 or errno.
int ReplaceFileWith(const std::string& path, const std::string& data, FileAccess access = FileAccess::LikeTarget);
// The same with the bytes of another file, copied in pieces.
int ReplaceFileWithCopyOf(const std::string& path, const std::string& source);

} // namespace zv
