#include "playserver/PlayServerMain.h"
#include "platform/Env.h"
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace zv {

int PlayServerMain(int, char**) {
    std::signal(SIGPIPE, SIG_IGN);
    const int channel = 3;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(channel, buf, sizeof buf);
        if (n > 0) continue;   // calls are answered once the play members exist
        if (n < 0 && errno == EINTR) continue;
        break;                 // closed (or never given): the owner is gone
    }
    Clock().SleepMs(300);
    return 0;
}

} // namespace zv
