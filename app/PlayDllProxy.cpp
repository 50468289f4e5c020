#include "app/PlayDllProxy.h"
#include "platform/ChildProcess.h"
#include "platform/Env.h"
#include "platform/Paths.h"
#include "platform/VbError.h"
#include "playserver/PlayDllInterface.h"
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
    try {
        return Client.Call(member, args);
    } catch (const VbError&) {
        // Gone, silent past the wait, or talking nonsense: it is not used again.
        if (!Client.Alive()) EndServer();
        throw;
    }
}

namespace {
// A reply value of the expected type, or the call counts as failed.
const ChanValue& Expect(const std::vector<ChanValue>& r, size_t i, ChanType t) {
    if (i >= r.size() || r[i].Type != t) RaiseVbError(vbErrTypeMismatch, "The playback server answered out of form");
    return r[i];
}
} // namespace

void PlayDllProxy::CallLong(int32_t member, int32_t& v) {
    auto r = Call(member, {ChanValue::Int(v)});
    v = Expect(r, 0, ChanType::Int).I;
}

void PlayDllProxy::DxObj(int32_t& MFrmHwnd) { CallLong(PlayDllDxObj, MFrmHwnd); }
int32_t PlayDllProxy::PlayCurrentPosition() { return Expect(Call(PlayDllPlayCurrentPosition), 0, ChanType::Int).I; }
void PlayDllProxy::PlayAgain() { Call(PlayDllPlayAgain); }
void PlayDllProxy::PlayAgainRev() { Call(PlayDllPlayAgainRev); }
int32_t PlayDllProxy::PlayRunningDx7State() { return Expect(Call(PlayDllPlayRunningDx7State), 0, ChanType::Int).I; }
void PlayDllProxy::PlayUTurn() { Call(PlayDllPlayUTurn); }
void PlayDllProxy::PlayAtPos(int32_t& Pos) { CallLong(PlayDllPlayAtPos, Pos); }
void PlayDllProxy::PlayAtPosRev(int32_t& Pos) { CallLong(PlayDllPlayAtPosRev, Pos); }
void PlayDllProxy::ReleaseFiles() { Call(PlayDllReleaseFiles); }
void PlayDllProxy::StopPlay() { Call(PlayDllStopPlay); }
void PlayDllProxy::PlayContinue() { Call(PlayDllPlayContinue); }
void PlayDllProxy::UpdatePlayPosition() { Call(PlayDllUpdatePlayPosition); }
void PlayDllProxy::PlayPause() { Call(PlayDllPlayPause); }

void PlayDllProxy::WriteWaveMemo(int32_t& FmtBits, int32_t& FmtChannal, int32_t& FmtFriq, int32_t& WaveNos,
                                 std::vector<int32_t>& BlkInLstL, std::vector<int32_t>& BlkInLstR) {
    auto r = Call(PlayDllWriteWaveMemo, {ChanValue::Int(FmtBits), ChanValue::Int(FmtChannal), ChanValue::Int(FmtFriq),
                                         ChanValue::Int(WaveNos), ChanValue::Array(BlkInLstL),
                                         ChanValue::Array(BlkInLstR)});
    FmtBits = Expect(r, 0, ChanType::Int).I;
    FmtChannal = Expect(r, 1, ChanType::Int).I;
    FmtFriq = Expect(r, 2, ChanType::Int).I;
    WaveNos = Expect(r, 3, ChanType::Int).I;
}

void PlayDllProxy::MemorySizeToUse(int32_t v) { Call(PlayDllMemorySizeToUse, {ChanValue::Int(v)}); }
void PlayDllProxy::LoopPlayON(bool v) { Call(PlayDllLoopPlayON, {ChanValue::Bool(v)}); }
void PlayDllProxy::PlayTempoFor(float v) { Call(PlayDllPlayTempoFor, {ChanValue::Float(v)}); }
void PlayDllProxy::PlayTempoRev(float v) { Call(PlayDllPlayTempoRev, {ChanValue::Float(v)}); }
void PlayDllProxy::AppTmpDir(const std::string& v) { Call(PlayDllAppTmpDir, {ChanValue::Str(v)}); }

} // namespace zv
