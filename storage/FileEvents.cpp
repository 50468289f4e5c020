#include "storage/FileEvents.h"

namespace zv {

FileAnnouncer& FileEvents() {
    static FileAnnouncer events;
    return events;
}

void AnnounceFileChange(int32_t FileNo, FileChange What) { FileEvents().Announce({FileNo, What}); }

} // namespace zv
