#pragma once
// The temporary folders of a user's runs. The folder that holds them belongs to
// one user and no one else may enter it (mode 700), so two users run at once
// and neither can read or replace the other's block files. Each run holds a
// lock on its own run folder for as long as it lives; a folder whose lock no
// one holds was left by a run that is gone, and the next start removes it.
#include <functional>
#include <string>
#include <vector>

namespace zv {

// Makes 'path' a folder of this user's that no one else may enter: created
// with mode 700, or an existing one checked (a real folder, not a link, ours)
// and closed to others. 0, or an errno value (EPERM when it is someone else's).
int MakePrivateFolder(const std::string& path);
// The same check without creating or changing anything.
bool IsPrivateFolder(const std::string& path);

// An exclusive lock held on a folder through an open descriptor.
class FolderLock {
public:
    FolderLock() = default;
    ~FolderLock() { Release(); }
    FolderLock(FolderLock&& o) noexcept : Fd(o.Fd) { o.Fd = -1; }
    FolderLock& operator=(FolderLock&& o) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    // 'wait': block until the lock comes, else give up at once.
    bool Acquire(const std::string& folder, bool wait);
    void Release();
    bool Held() const { return Fd >= 0; }

private:
    int Fd = -1;
};

// Creates a new run folder root/<prefix><n>, n counting up from 'first' + 1,
// and takes its lock; "" when none could be made. The root's own lock keeps a
// sweep from taking the folder between its making and its locking. errno
// tells why when it fails.
std::string MakeLockedRunFolder(const std::string& root, const std::string& prefix, int first, FolderLock& lock);
// Removes every root/<prefix><digits> folder whose lock no one holds; returns
// the folders removed. 'beforeRemoval', when given, sees each such folder first
// (its lock still held) and may keep it by returning false.
std::vector<std::string> SweepStaleRunFolders(const std::string& root, const std::string& prefix,
                                              const std::function<bool(const std::string&)>& beforeRemoval = {});

} // namespace zv
