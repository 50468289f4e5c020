#include "app/ui/DsPlayClass.h"
#include "platform/ChildProcess.h"
#include "platform/Env.h"
#include "platform/Paths.h"
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace zv {

int32_t SoundDriverState = 0;
DsPlayClass* PlayObj = nullptr;

DsPlayClass::DsPlayClass() {
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return;
    std::string server = JoinPath(EnvOr("ZENTAVO_LIBDIR", ExecutableFolder()), "ZentavoDll");
    Pid = SpawnWithChannel({server}, sv[1]);
    ::close(sv[1]);
    if (Pid <= 0) {
        ::close(sv[0]);
        Pid = -1;
        return;
    }
    Channel = sv[0];
}

DsPlayClass::~DsPlayClass() { Release(); }

void DsPlayClass::ReleasePlayingFiles(bool) {
    // The server holds no files until the play members arrive.
}

void DsPlayClass::Release() {
    if (Channel >= 0) ::close(Channel);
    Channel = -1;
    if (Pid > 0) {
        // The server sees the channel close, waits 300 ms and ends by itself.
        if (WaitChild(Pid, 3000) == -1) {
            ::kill(Pid, SIGKILL);
            WaitChild(Pid, -1);
        }
    }
    Pid = -1;
}

void InitSoundDriver(int32_t on) {
    if (on == 0) {
        SoundDriverState = 0;
        return;
    }
    // Without the server's engines nothing can be switched on: say so.
    SoundDriverState = -1;
}

void PlayCommand(int32_t) {}

} // namespace zv
