/*
 * Keeps one announcer for all files, made on first use, through which files announce changes.
 * Widened merges two events' ranges into one.
 */
#include "storage/FileEvents.h"
#include <algorithm>

namespace zv {

FileAnnouncer& FileEvents() {
    static FileAnnouncer events;
    return events;
}

void AnnounceFileChange(int32_t FileNo, FileChange What) { FileEvents().Announce({FileNo, What}); }

FileEvent Widened(const FileEvent& a, const FileEvent& b) {
    FileEvent w = a;
    // From 0 means the whole file, so widening with it gives the whole file on both channels.
    if (a.From == 0 || b.From == 0) {
        w.Channel = 0;
        w.From = 0;
        w.To = 0;
        return w;
    }
    // Different channels widen to 0, meaning both.
    w.Channel = a.Channel == b.Channel ? a.Channel : 0;
    w.From = std::min(a.From, b.From);
    w.To = std::max(a.To, b.To);
    return w;
}

} // namespace zv
