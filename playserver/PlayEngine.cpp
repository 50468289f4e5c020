#include "playserver/PlayEngine.h"
#include "playserver/StreamDx9Class.h"
#include "playserver/BufferPlayEngine.h"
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

namespace {
PlayEngineFactory g_factory;
} // namespace

void SetPlayEngineFactory(PlayEngineFactory factory) { g_factory = std::move(factory); }

std::unique_ptr<IPlayEngine> MakePlayEngine(int32_t kind, EngineHost& host) {
    if (g_factory) return g_factory(kind, host);
    switch (kind) {
    case EngineSlots:
        return std::make_unique<StreamDx9Class>(host);
    case EngineDx7:
        return nullptr;
    case EngineWaveOut:
        return std::make_unique<NullPlayEngine>(host);
    default:
        return nullptr;
    }
}

} // namespace zv
