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

} // namespace

Frame DispatchPlayDllCall(PlayDllClass& obj, const Frame& call, bool* release) {
    if (call.Kind != FrameKind::Call || call.Values.empty() || call.Values[0].Type != ChanType::Int)
        return Fault(vbErrInvalidCall, "Not a call");
    const int32_t member = call.Values[0].I;
    Frame r;
    r.Kind = FrameKind::Reply;
    r.Values.push_back(ChanValue::Int(ReplyOk));
    try {
        bool fits = false;
        switch (member) {
        case PlayDllRelease:
            fits = call.Values.size() == 1;
            if (fits && release) *release = true;
            break;
#define ZV_PLAYDLL_DISPATCH(n, name, ret, params, args)                                                        \
    case n:                                                                                                    \
        fits = playdll::Member<ret params>::Dispatch(obj, &PlayDllClass::name, call.Values, r.Values);         \
        break;
            ZV_PLAYDLL_MEMBERS(ZV_PLAYDLL_DISPATCH)
#undef ZV_PLAYDLL_DISPATCH
        default:
            return Fault(438, "Object doesn't support this property or method");
        }
        if (!fits) return Fault(vbErrTypeMismatch, VbErrorText(vbErrTypeMismatch));
    } catch (const VbError& e) {
        return Fault(e.Number, e.Description);
    } catch (const std::exception& e) {
        return Fault(440, e.what());
    }
    return r;
}

int PlayServerMain(int, char**) {
    std::signal(SIGPIPE, SIG_IGN);
    // Each user's file it plays from is held with a descriptor of its own.
    RaiseDescriptorLimit();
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
    UseServerStorePolicy(0);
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
