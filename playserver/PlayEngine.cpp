/*
 * Provides the engine that refuses to play, the restart at the end of a looping wave, and the
 * choice of engine per kind. A factory set with SetPlayEngineFactory takes precedence over the
 * built-in choice.
 */
#include "playserver/PlayEngine.h"
#include "playserver/StreamDx9Class.h"
#include "playserver/PlayApiClass.h"
#include "playserver/StreamDx7Class.h"
#include "playserver/PlayDllMod.h"

namespace zv {

bool NullPlayEngine::CreateSoundBuffer() {
    RunningState = 0;
    ComputeRingSizes();
    return true;
}

bool NullPlayEngine::StopPlay() {
    RunningState = 0;
    Host.Status("Stopped");
    return true;
}

void RestartLoop(IPlayEngine& engine, int32_t& LoopCount, const EngineHost& host) {
    // The count is kept aside because the engine's PlayMe may reset LoopCount to 0. It only
    // advances when the restart succeeded.
    const int32_t old = LoopCount;
    if (engine.PlayMe()) {
        LoopCount = old + 1;
        host.Status(PlayingLoopText(LoopCount));
    }
}

namespace {
PlayEngineFactory g_factory;
} // namespace

void SetPlayEngineFactory(PlayEngineFactory factory) { g_factory = std::move(factory); }

std::unique_ptr<IPlayEngine> MakePlayEngine(int32_t kind, EngineHost& host) {
    // An installed factory decides every kind, and its nullptr is returned as is.
    if (g_factory) return g_factory(kind, host);
    switch (kind) {
    case EngineSlots:
        return std::make_unique<StreamDx9Class>(host);
    case EngineDx7:
        return std::make_unique<StreamDx7Class>(host);
    case EngineWaveOut:
        return std::make_unique<PlayApiClass>(host);
    default:
        return nullptr;
    }
}

} // namespace zv
