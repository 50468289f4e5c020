#include "platform/TempNames.h"
#include "platform/Paths.h"
#include <cerrno>
#include <mutex>

namespace zv {

namespace {
thread_local int g_lastError = 0;
} // namespace

std::string AllocateTempName(const std::string& folder, int32_t& counter, const std::string& ext) {
    static std::mutex lock;
    std::lock_guard<std::mutex> g(lock);
    g_lastError = ENOENT;
    if (!IsDirectory(folder)) return {};
    // Bounded: a folder that refuses every name is unusable, not a reason to spin.
    for (int tries = 0; tries < 1000000; ++tries) {
        g_lastError = EOVERFLOW;
        if (counter == INT32_MAX) return {};
        ++counter;
        std::string name = JoinPath(folder, "tm" + std::to_string(counter) + "." + ext);
        if (PathExists(name)) continue;
        if (CreateFileExclusive(name)) return name;
        // Only a name taken meanwhile is worth another; anything else (no
        // room, no descriptor, no right) fails the next one alike.
        g_lastError = errno;
        if (g_lastError != EEXIST) return {};
    }
    g_lastError = EEXIST;
    return {};
}

int TempNameError() { return g_lastError; }

} // namespace zv
