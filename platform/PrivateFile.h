#pragma once
// Files only their owner may read: what they hold (paths of the user's files,
// what the user worked on) is nobody else's business, whatever the folder's
// permissions or the umask.
#include <string>

namespace zv {

// Opens the file for writing, creating it with mode 0600; an existing file
// loses its group and other permissions. A symbolic link at the path is not
// followed. The descriptor (close-on-exec), or -1 with errno set.
int OpenPrivateFile(const std::string& path);

} // namespace zv
