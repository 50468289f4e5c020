#pragma once
// The playback server's one class: takes the wave as block lists over the
// editor's files, chooses an engine, dispatches every member to it and reports
// through MsgBoxOb. Members are in the interface's slot order.
#include "playserver/PlayEngine.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zv {

class PlayDllClass {
public:
    using MsgBoxFn = std::function<void(const std::string& Msg, const std::string& Ttl)>;
    PlayDllClass(ServerLoop& loop, MsgBoxFn msgBoxOb);
    ~PlayDllClass();   // as Terminate without the wait
    PlayDllClass(const PlayDllClass&) = delete;
    PlayDllClass& operator=(const PlayDllClass&) = delete;

    void DxObj(int32_t& MFrmHwnd);                      // 1
    int32_t PlayCurrentPosition();                      // 2
    void PlayAgain();                                   // 3
    void PlayAgainRev();                                // 4
    int32_t PlayRunningDx7State();                      // 5
    void PlayUTurn();                                   // 6
    void PlayAtPos(int32_t& Pos);                       // 7
    void PlayAtPosRev(int32_t& Pos);                    // 8
    void ReleaseFiles();                                // 9
    void StopPlay();                                    // 10
    void PlayContinue();                                // 11
    void UpdatePlayPosition();                          // 12
    void PlayPause();                                   // 13
    void WriteWaveMemo(int32_t& FmtBits, int32_t& FmtChannal, int32_t& FmtFriq, int32_t& WaveNos,
                       std::vector<int32_t>& BlkInLstL, std::vector<int32_t>& BlkInLstR);   // 14
    void MemorySizeToUse(int32_t v);                    // 15
    void LoopPlayON(bool v);                            // 16
    void PlayTempoFor(float v);                         // 17
    void PlayTempoRev(float v);                         // 18
    void AppTmpDir(const std::string& v);               // 19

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
