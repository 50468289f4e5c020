#pragma once
// Threads a caller lends the pitch-shifter library for the frames of a piece:
// ForEach runs task(arg, i) for i = 0 .. count-1, in any order or at once, and
// returns when all have run. One declaration for the library and its callers,
// so the library's stream export has the same type on both sides.
#include <cstdint>

struct PitchShifterWorkers {
    void* Context;
    void (*ForEach)(void* context, int32_t count, void (*task)(void* arg, int32_t index), void* arg);
};
