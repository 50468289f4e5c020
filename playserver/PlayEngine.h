#pragma once
// The contract every play engine of the server fulfils (the streaming-slot, the
// DirectX 7 and the waveOut engine). The engine plays the ring that
// FillPlayHalf fills, keeps RunningState and PlayPosition of the play state,
// and reports through MsgBoxOb of its host. The server class calls only these.
#include "playserver/ServerLoop.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zv {

// What an engine is given: the server's loop for its timers and the event
// that the server class forwards unchanged.
struct EngineHost {
    ServerLoop* Loop = nullptr;
    std::function<void(const std::string& Msg, const std::string& Ttl)> MsgBoxOb;
    void Status(const std::string& text) const { if (MsgBoxOb) MsgBoxOb("S2", text); }
};

class IPlayEngine {
public:
    virtual ~IPlayEngine() = default;   // the engine's termination: releases its device
    // From the start of the wave in Direction; "Playing" / "Playing Loop".
    virtual bool PlayMe() = 0;
    // Stops a running play, sizes the ring (ComputeRingSizes) and prepares the device buffer.
    virtual bool CreateSoundBuffer() = 0;
    virtual void PlayContinue() = 0;
    virtual void UpdatePlayPosition() = 0;
    virtual void PlayPause() = 0;
    // "Stopped".
    virtual bool StopPlay() = 0;
    // The switch-on step with the main window's handle (PutONDx9Ds / PutONDx7Ds).
    virtual bool PutON(int32_t MFrmHwnd) = 0;
    virtual bool UTurn() = 0;
    virtual bool PlayAtCurrentPosition() = 0;
};

// The loop restart at the end of the wave: PlayMe from the start, then the
// restarts so far, one more, in the status ("Playing Loop 2").
void RestartLoop(IPlayEngine& engine, int32_t& LoopCount, const EngineHost& host);

// EngineKind values.
enum EngineKindNo : int32_t { EngineNone = 0, EngineDx7 = 1, EngineWaveOut = 2, EngineSlots = 3 };

// The engine of a kind, or nullptr when this build has none for it (the
// choice then moves on to the next kind). The waveOut kind always gives one.
std::unique_ptr<IPlayEngine> MakePlayEngine(int32_t kind, EngineHost& host);
// Replaces that choice (tests that drive one engine); empty restores it.
using PlayEngineFactory = std::function<std::unique_ptr<IPlayEngine>(int32_t kind, EngineHost& host)>;
void SetPlayEngineFactory(PlayEngineFactory factory);

// An engine for a kind this build does not have: it switches on, sizes the
// ring and then refuses every start, so the caller says "Play Failed".
class NullPlayEngine : public IPlayEngine {
public:
    explicit NullPlayEngine(EngineHost& host) : Host(host) {}
    bool PlayMe() override { return false; }
    bool CreateSoundBuffer() override;
    void PlayContinue() override {}
    void UpdatePlayPosition() override {}
    void PlayPause() override {}
    bool StopPlay() override;
    bool PutON(int32_t) override { return true; }
    bool UTurn() override { return false; }
    bool PlayAtCurrentPosition() override { return false; }
private:
    EngineHost& Host;
};

} // namespace zv
