#pragma once
// The playback server's object as the editor calls it. IPlayDll is the
// transport-free interface (a test puts a recording fake behind it);
// PlayDllProxy starts the real server ZentavoDll from the program folder,
// connected by a socket pair, and turns every member into a call on the
// channel as the interface's table describes it. Events arrive through the
// callback, in order, also while a call waits for its reply.
#include "platform/ServerChannel.h"
#include "playserver/PlayDllInterface.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zv {

using MsgBoxObFn = std::function<void(const std::string& Msg, const std::string& Ttl)>;

class PlayDllProxy : public IPlayDll {
public:
    // Starts serverPath (default: ZentavoDll in the program folder). When it
    // cannot be started every call fails as a call to a dead server does.
    explicit PlayDllProxy(MsgBoxObFn onEvent, const std::string& serverPath = {});
    // Releases the object: the server switches off, lets go of its files,
    // waits 300 ms and ends; a server that does not end is killed.
    ~PlayDllProxy() override;
    PlayDllProxy(const PlayDllProxy&) = delete;
    PlayDllProxy& operator=(const PlayDllProxy&) = delete;

    ZV_PLAYDLL_MEMBERS(ZV_PLAYDLL_OVERRIDE)

    // Ends the connection now (as the destructor does).
    void Release();
    // False once the server has ended, died, or hung past the reply wait (a
    // hung server is ended then).
    bool Running();
    const std::string& ServerPath() const { return Path; }
    // The calls made on the channel so far (a measure of what a tick costs).
    int64_t CallsMade() const { return Calls; }
    pid_t ServerPid() const { return Pid; }
    // The descriptor to watch for events while no call is made (-1 when gone).
    int EventFd() const { return Client.Alive() ? Client.Fd() : -1; }
    // Handles the events already waiting.
    void PumpEvents() { Client.PumpEvents(); }
    // Runs once, just before the channel's descriptor is closed.
    void SetBeforeClose(std::function<void()> fn) { Client.SetBeforeClose(std::move(fn)); }
    // How long a call waits for the server before it counts as gone.
    void SetReplyTimeoutMs(int ms) { Client.ReplyTimeoutMs = ms; }
    // The wait every call gets: the server answers within milliseconds, so a
    // server silent this long is hung, and the editor does not freeze longer.
    static constexpr int ReplyTimeoutMs = 3000;

private:
    std::vector<ChanValue> Call(int32_t member, const std::vector<ChanValue>& args = {});
    static int StartServer(const std::string& path, pid_t& pid);
    // Ends a server whose channel is gone, whatever it is doing, and reaps it.
    void EndServer();
    std::string Path;
    int64_t Calls = 0;
    pid_t Pid = -1;
    ServerClient Client;
};

} // namespace zv
