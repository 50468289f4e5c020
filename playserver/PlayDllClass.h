#pragma once
// The playback server's one class: takes the wave as block lists over the
// editor's files, chooses an engine, dispatches every member to it and reports
// through MsgBoxOb.
#include "playserver/PlayDllInterface.h"
#include "playserver/PlayEngine.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zv {

class PlayDllClass : public IPlayDll {
public:
    using MsgBoxFn = std::function<void(const std::string& Msg, const std::string& Ttl)>;
    PlayDllClass(ServerLoop& loop, MsgBoxFn msgBoxOb);
    ~PlayDllClass() override;   // as Terminate without the wait
    PlayDllClass(const PlayDllClass&) = delete;
    PlayDllClass& operator=(const PlayDllClass&) = delete;

    // The members, in the interface's slot order.
    ZV_PLAYDLL_MEMBERS(ZV_PLAYDLL_OVERRIDE)

    // The last reference dropped: sound off, files released, engines gone.
    void Terminate();

    int32_t EngineKind() const { return Kind; }
    IPlayEngine* Engine() const { return Eng.get(); }

private:
    void RaiseMsgBoxOb(const std::string& Msg, const std::string& Ttl);
    void Status(const std::string& text) { RaiseMsgBoxOb("S2", text); }
    void ReleaseEngine();
    // The start of PlayAgain / PlayAgainRev.
    void Replay(int32_t direction, const char* failedText);
    // The rest of PlayUTurn / PlayAtPos / PlayAtPosRev.
    void Restart(bool uturn, const char* failedText);

    EngineHost Host;
    MsgBoxFn MsgBoxOb;
    int32_t Kind = EngineNone;
    std::unique_ptr<IPlayEngine> Eng;
};

// The engine order the server tries, from ZENTAVO_PLAY_ENGINE ("slots", "dx7",
// "waveout"; anything else: the normal order from the streaming slots).
int32_t FirstEngineToTry();

} // namespace zv
