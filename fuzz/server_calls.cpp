// The playback server's call handling: the calls an editor sends, decoded as
// the channel decodes them and run against the server's class as its loop runs
// them, on a simulated device whose clock moves between calls. The first byte
// chooses the engine (DirectX 7 or waveOut, both in this process) and how far
// the clock moves; then come frames as the channel carries them, each a 32-bit
// length and the frame's body. Block lists may name any file: the server reads
// what the editor names. Nor does any folder the editor names become one whose
// files this process deletes (the harness checks its run folder after each input).
#include "fuzz/FuzzSupport.h"
#include "platform/LittleEndian.h"
#include "platform/ServerChannel.h"
#include "platform/audio/SimulatedAudioDevice.h"
#include "playserver/PlayDllClass.h"
#include "playserver/PlayServerMain.h"
#include "playserver/ServerLoop.h"
#include "storage/WoroFileBlockMod.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace zv;

namespace {
SimulatedAudioDevice& Device() {
    static SimulatedAudioDevice* sim = [] {
        auto d = std::make_unique<SimulatedAudioDevice>(48000, 480);
        SimulatedAudioDevice* p = d.get();
        SetDefaultAudioDevice(std::move(d));
        return p;
    }();
    return *sim;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    zvfuzz::BeginInput();
    SimulatedAudioDevice& sim = Device();
    // Nothing reads what the device played: kept from input to input it
    // would fill the memory within a minute.
    sim.ClearCaptured();
    ::setenv("ZENTAVO_PLAY_ENGINE", data[0] & 1 ? "waveout" : "dx7", 1);
    const double stepMs = 5.0 * ((data[0] >> 1) & 31);
    UseServerStorePolicy(0);
    {
        ServerLoop loop;
        static const bool verbose = std::getenv("ZVFUZZ_VERBOSE") != nullptr;
        PlayDllClass obj(loop, [](const std::string& msg, const std::string& ttl) {
            if (verbose) std::fprintf(stderr, "MsgBoxOb %s: %s\n", msg.c_str(), ttl.c_str());
        });
        size_t pos = 1;
        for (int calls = 0; pos + 4 <= size && calls < 64; ++calls) {
            const size_t len = std::min<size_t>(GetLe32(data + pos), size - pos - 4);
            pos += 4;
            Frame call;
            bool release = false;
            if (DecodeFrameBody(data + pos, len, call)) {
                const Frame reply = DispatchPlayDllCall(obj, call, &release);
                if (verbose && !reply.Values.empty() && reply.Values[0].I == ReplyFault)
                    std::fprintf(stderr, "call %d: fault %s\n", call.Values.empty() ? -1 : call.Values[0].I,
                                 reply.Values.size() > 1 ? reply.Values[1].S.c_str() : "");
            }
            pos += len;
            if (release) break;
            sim.AdvanceMs(stepMs);
            loop.FireAllTimers();
        }
        obj.Terminate();
    }
    UseMainStorePolicy();
    zvfuzz::EndInput();
    return 0;
}
