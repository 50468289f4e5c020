#include "app/PlayDllProxy.h"
#include "platform/ChildProcess.h"
#include "platform/Env.h"
#include "platform/HeldFile.h"
#include "platform/Paths.h"
#include "platform/VbError.h"
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace zv {

int PlayDllProxy::StartServer(const std::string& path, pid_t& pid) {
    pid = -1;
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return -1;
    // The program folder, as for the libraries (ZENTAVO_LIBDIR stands for it in tests).
    std::string server = path.empty() ? JoinPath(EnvOr("ZENTAVO_LIBDIR", ExecutableFolder()), "ZentavoDll") : path;
    pid = SpawnWithChannel({server}, sv[1]);
    ::close(sv[1]);
    if (pid <= 0) {
        ::close(sv[0]);
        pid = -1;
        return -1;
    }
    return sv[0];
}

PlayDllProxy::PlayDllProxy(MsgBoxObFn onEvent, const std::string& serverPath)
    : Path(serverPath),
      Client(StartServer(serverPath, Pid), [fn = std::move(onEvent)](const std::vector<ChanValue>& v) {
          // MsgBoxOb (Msg, Ttl); anything else is not an event of ours.
          if (fn && v.size() == 2 && v[0].Type == ChanType::String && v[1].Type == ChanType::String) fn(v[0].S, v[1].S);
      }) {
    Client.ReplyTimeoutMs = ReplyTimeoutMs;
}

PlayDllProxy::~PlayDllProxy() { Release(); }

void PlayDllProxy::Release() {
    if (Client.Alive()) {
        try {
            Call(PlayDllRelease);
        } catch (const VbError&) {
            // Gone already: nothing to release.
        }
    }
    Client.Close();
    if (Pid > 0) {
        // The server waits 300 ms before it ends.
        if (WaitChild(Pid, 3000) == -1) {
            ::kill(Pid, SIGKILL);
            WaitChild(Pid, -1);
        }
    }
    Pid = -1;
}

void PlayDllProxy::EndServer() {
    Client.Close();
    if (Pid > 0) {
        // It may have ended by itself already; either way it is reaped here.
        ::kill(Pid, SIGKILL);
        WaitChild(Pid, -1);
    }
    Pid = -1;
}

bool PlayDllProxy::Running() {
    if (Pid > 0 && WaitChild(Pid, 0) != -1) {
        // It has ended (and is reaped now): its number may be reused, so no kill.
        Pid = -1;
        Client.Close();
    }
    if (Pid > 0 && !Client.Alive()) EndServer();
    return Pid > 0;
}

std::vector<ChanValue> PlayDllProxy::Call(int32_t member, const std::vector<ChanValue>& args) {
    ++Calls;
    // The server may read the document's files for this call: a copy of
    // them does not stand in its way.
    HeldFilesReadElsewhere reads;
    try {
        return Client.Call(member, args);
    } catch (const VbError&) {
        // Gone, silent past the wait, or talking nonsense: it is not used again.
        if (!Client.Alive()) EndServer();
        throw;
    }
}

// Each member: its values out, the reply's back into the arguments and the result.
#define ZV_PLAYDLL_PROXY(n, name, ret, params, args)                                                           \
    ret PlayDllProxy::name params {                                                                           \
        return playdll::Member<ret params>::Call(                                                              \
            [this](int32_t m, const std::vector<ChanValue>& v) { return Call(m, v); }, n, std::forward_as_tuple args); \
    }
ZV_PLAYDLL_MEMBERS(ZV_PLAYDLL_PROXY)
#undef ZV_PLAYDLL_PROXY

} // namespace zv
