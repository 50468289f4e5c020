#include "platform/TempNames.h"
#include "platform/Paths.h"
#include <mutex>

namespace zv {

std::string AllocateTempName(const std::string& folder, int32_t& counter, const std::string& ext) {
    static std::mutex lock;
    std::lock_guard<std::mutex> g(lock);
    if (!IsDirectory(folder)) return {};
    // Bounded: a folder that refuses every name is unusable, not a reason to spin.
    for (int tries = 0; tries < 1000000; ++tries) {
        if (counter == INT32_MAX) return {};
        ++counter;
        std::string name = JoinPath(folder, "tm" + std::to_string(counter) + "." + ext);
        if (PathExists(name)) continue;
        if (CreateFileExclusive(name)) return name;
        if (!WritableDirectory(folder)) return {};
    }
    return {};
}

} // namespace zv
