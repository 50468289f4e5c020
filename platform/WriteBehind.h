#pragma once
// Hands what a long write has put in a file to the disk every few dozen
// megabytes, so a closing fsync finds little left to write instead of all of it.
#include <cstdint>
#include <fcntl.h>

namespace zv {

class WriteBehind {
public:
    // n more bytes were written to fd, after those counted before.
    void Written(int fd, int64_t n) {
        End += n;
        constexpr int64_t Run = 32LL << 20;
        if (End - Started < Run) return;
        ::sync_file_range(fd, static_cast<off64_t>(Started), static_cast<off64_t>(End - Started), SYNC_FILE_RANGE_WRITE);
        Started = End;
    }

private:
    int64_t End = 0, Started = 0;   // bytes written; those handed to the disk
};

} // namespace zv
