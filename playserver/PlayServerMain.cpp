#include "playserver/PlayServerMain.h"
#include "platform/Dialogs.h"
#include "platform/Env.h"
#include "platform/VbError.h"
#include "playserver/PlayDllClass.h"
#include "playserver/PlayDllInterface.h"
#include "playserver/PlayDllMod.h"
#include "playserver/ServerLoop.h"
#include "storage/WoroFileBlockMod.h"
#include <csignal>

namespace zv {

namespace {

// The server shows nothing itself: a message of its block store becomes a
// MsgBoxOb for the editor to show, and counts as answered with the default
// button.
class EventDialogs : public ScriptedDialogs {
public:
    explicit EventDialogs(std::function<void(const std::string&, const std::string&)> raise) : Raise(std::move(raise)) {}
    int MsgBox(const std::string& prompt, int buttons, const std::string& title) override {
        Raise(prompt, title);
        int answer = ScriptedDialogs::MsgBox(prompt, buttons, title);
        Shown.clear();   // nothing to look back on in a server
        return answer;
    }
private:
    std::function<void(const std::string&, const std::string&)> Raise;
};

Frame Fault(int number, const std::string& text) {
    Frame f;
    f.Kind = FrameKind::Reply;
    f.Values = {ChanValue::Int(ReplyFault), ChanValue::Str(text), ChanValue::Int(number)};
    return f;
}

// The argument list a member expects, by type.
bool ArgsFit(const std::vector<ChanValue>& v, std::initializer_list<ChanType> types) {
    if (v.size() != types.size() + 1) return false;
    size_t i = 1;
    for (ChanType t : types)
        if (v[i++].Type != t) return false;
    return true;
}

} // namespace

Frame DispatchPlayDllCall(PlayDllClass& obj, const Frame& call, bool* release) {
    if (call.Kind != FrameKind::Call || call.Values.empty() || call.Values[0].Type != ChanType::Int)
        return Fault(vbErrInvalidCall, "Not a call");
    const auto& v = call.Values;
    const int32_t member = v[0].I;
    using T = ChanType;
    Frame r;
    r.Kind = FrameKind::Reply;
    r.Values.push_back(ChanValue::Int(ReplyOk));
    auto bad = [] { return Fault(vbErrTypeMismatch, VbErrorText(vbErrTypeMismatch)); };
    try {
        switch (member) {
        case PlayDllRelease:
            if (!ArgsFit(v, {})) return bad();
            if (release) *release = true;
            break;
        case PlayDllDxObj: {
            if (!ArgsFit(v, {T::Int})) return bad();
            int32_t h = v[1].I;
            obj.DxObj(h);
            r.Values.push_back(ChanValue::Int(h));
            break;
        }
        case PlayDllPlayCurrentPosition:
            if (!ArgsFit(v, {})) return bad();
            r.Values.push_back(ChanValue::Int(obj.PlayCurrentPosition()));
            break;
        case PlayDllPlayRunningDx7State:
            if (!ArgsFit(v, {})) return bad();
            r.Values.push_back(ChanValue::Int(obj.PlayRunningDx7State()));
            break;
        case PlayDllPlayAgain:
        case PlayDllPlayAgainRev:
        case PlayDllPlayUTurn:
        case PlayDllReleaseFiles:
        case PlayDllStopPlay:
        case PlayDllPlayContinue:
        case PlayDllUpdatePlayPosition:
        case PlayDllPlayPause:
            if (!ArgsFit(v, {})) return bad();
            if (member == PlayDllPlayAgain) obj.PlayAgain();
            else if (member == PlayDllPlayAgainRev) obj.PlayAgainRev();
            else if (member == PlayDllPlayUTurn) obj.PlayUTurn();
            else if (member == PlayDllReleaseFiles) obj.ReleaseFiles();
            else if (member == PlayDllStopPlay) obj.StopPlay();
            else if (member == PlayDllPlayContinue) obj.PlayContinue();
            else if (member == PlayDllUpdatePlayPosition) obj.UpdatePlayPosition();
            else obj.PlayPause();
            break;
        case PlayDllPlayAtPos:
        case PlayDllPlayAtPosRev: {
            if (!ArgsFit(v, {T::Int})) return bad();
            int32_t pos = v[1].I;
            if (member == PlayDllPlayAtPos) obj.PlayAtPos(pos);
            else obj.PlayAtPosRev(pos);
            r.Values.push_back(ChanValue::Int(pos));
            break;
        }
        case PlayDllWriteWaveMemo: {
            if (!ArgsFit(v, {T::Int, T::Int, T::Int, T::Int, T::IntArray, T::IntArray})) return bad();
            int32_t bits = v[1].I, chn = v[2].I, rate = v[3].I, nos = v[4].I;
            std::vector<int32_t> l = v[5].A, rr = v[6].A;
            obj.WriteWaveMemo(bits, chn, rate, nos, l, rr);
            // The lists are not changed; only the numbers go back.
            r.Values.insert(r.Values.end(), {ChanValue::Int(bits), ChanValue::Int(chn), ChanValue::Int(rate),
                                             ChanValue::Int(nos)});
            break;
        }
        case PlayDllMemorySizeToUse:
            if (!ArgsFit(v, {T::Int})) return bad();
            obj.MemorySizeToUse(v[1].I);
            break;
        case PlayDllLoopPlayON:
            if (!ArgsFit(v, {T::Bool})) return bad();
            obj.LoopPlayON(v[1].B);
            break;
        case PlayDllPlayTempoFor:
        case PlayDllPlayTempoRev:
            if (!ArgsFit(v, {T::Float})) return bad();
            if (member == PlayDllPlayTempoFor) obj.PlayTempoFor(v[1].F);
            else obj.PlayTempoRev(v[1].F);
            break;
        case PlayDllAppTmpDir:
            if (!ArgsFit(v, {T::String})) return bad();
            obj.AppTmpDir(v[1].S);
            break;
        default:
            return Fault(438, "Object doesn't support this property or method");
        }
    } catch (const VbError& e) {
        return Fault(e.Number, e.Description);
    } catch (const std::exception& e) {
        return Fault(440, e.what());
    }
    return r;
}

int PlayServerMain(int, char**) {
    std::signal(SIGPIPE, SIG_IGN);
    ServerChannel channel(3);
    ServerLoop loop;
    bool ending = false;
    auto raise = [&](const std::string& msg, const std::string& ttl) {
        if (ending || !channel.IsOpen()) return;
        Frame ev;
        ev.Kind = FrameKind::Event;
        ev.Values = {ChanValue::Str(msg), ChanValue::Str(ttl)};
        // Like the old event, it waits while the editor is not reading (a box
        // open there); only an editor that is gone ends the wait.
        if (!channel.Send(ev, -1)) {
            // Nobody listens any more: finish as if the channel had closed.
            channel.Close();
            loop.Quit();
        }
    };
    EventDialogs dialogs(raise);
    SetDialogs(&dialogs);
    BlockStoreReset();
    UseServerStorePolicy(0, "");
    {
        PlayDllClass obj(loop, raise);
        loop.WatchFd(channel.Fd(), [&] {
            for (;;) {
                Frame call;
                ChanStatus s = channel.Receive(call, 0);
                if (s == ChanStatus::Timeout) return;
                if (s == ChanStatus::Closed || !channel.IsOpen()) {
                    loop.Quit();
                    return;
                }
                Frame reply;
                bool release = false;
                if (s == ChanStatus::Damaged) reply = Fault(vbErrInvalidCall, "Damaged call: " + channel.LastError);
                else reply = DispatchPlayDllCall(obj, call, &release);
                if (!channel.Send(reply, -1) || release) {
                    loop.Quit();
                    return;
                }
                if (!channel.HasBufferedFrame()) return;
            }
        });
        loop.Run();
        // Releasing the object: sound off, files let go; nobody hears about it.
        ending = true;
        obj.Terminate();
    }
    SetDialogs(nullptr);
    channel.Close();
    Clock().SleepMs(300);
    return 0;
}

} // namespace zv
