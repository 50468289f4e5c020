#pragma once
// The streaming-slot engine's module state and its binding to the slot
// library KorvantaService2, which is loaded by name on the first call into it.
#include <cstdint>

namespace zv {

// The slot the engine holds: 1 to 10, 0 before the first buffer (or after a
// failed one, so the next asks for a free slot).
extern int32_t Dx9Slot;

// The library's exports. The first call loads the library from the program
// folder; when it or an export is missing the call raises VbError (53 or 453).
int32_t SlotService02(int32_t slot, int32_t window, int32_t channels, int32_t rate, int32_t ringBytes,
                      int32_t tickBytes);
int32_t SlotService03(int32_t slot);
int32_t SlotService04(int32_t slot, int32_t fromStart, int32_t frequency);
int32_t SlotService05(int32_t slot);
int32_t SlotService06(int32_t slot, const void* data, int32_t bytes, int32_t offset, int32_t stopHalf,
                      int32_t stopMark);
int32_t SlotService07(int32_t slot, int32_t& loops, int32_t& cursor);
int32_t SlotService08(int32_t slot, int32_t& firstHalf, int32_t& secondHalf, int32_t& wrapped, int32_t& stopped);

// The exports, as functions of this process.
struct SlotExports {
    int32_t (*Service02)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
    int32_t (*Service03)(int32_t);
    int32_t (*Service04)(int32_t, int32_t, int32_t);
    int32_t (*Service05)(int32_t);
    int32_t (*Service06)(int32_t, const void*, int32_t, int32_t, int32_t, int32_t);
    int32_t (*Service07)(int32_t, int32_t*, int32_t*);
    int32_t (*Service08)(int32_t, int32_t*, int32_t*, int32_t*, int32_t*);
};
// Sends the calls above to these functions in place of the library (tests run
// the slots in-process on a device whose clock they drive); nullptr sends them
// to the library again.
void UseSlotExports(const SlotExports* exports);

} // namespace zv
