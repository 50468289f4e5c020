/*
 * Forwards each slot call either to a table of in-process functions installed through
 * UseSlotExports, or to the export of the same name in a shared library loaded on first use.
 * Routed is checked on every call, so installing or clearing a table takes effect on the next
 * call. Each forwarding function keeps its resolved export in its own function-local static, so
 * the lookup happens once per export. Bind loads the one shared DynLib when needed and raises a
 * VbError when loading or lookup fails. Dx9Slot is defined here as the process-wide slot number.
 */
#include "playserver/Dx9CallBackMod.h"
#include "platform/DynLib.h"
#include "platform/VbError.h"

namespace zv {

int32_t Dx9Slot = 0;

namespace {

using Fn02 = int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
using Fn03 = int32_t (*)(int32_t);
using Fn04 = int32_t (*)(int32_t, int32_t, int32_t);
using Fn06 = int32_t (*)(int32_t, const void*, int32_t, int32_t, int32_t, int32_t);
using Fn07 = int32_t (*)(int32_t, int32_t*, int32_t*);
using Fn08 = int32_t (*)(int32_t, int32_t*, int32_t*, int32_t*, int32_t*);

constexpr const char* LibraryName = "KorvantaService2";

// Only the pointer is stored, so an installed table must stay alive for as long as it is routed
// to; null sends every call to the library.
const SlotExports* Routed = nullptr;

// Loaded once for the life of the server, as its slots are process-wide.
DynLib& Library() {
    // Constructed on the first call and kept until the process ends, so every export is looked up
    // in this one instance.
    static DynLib lib;
    return lib;
}

template <class F> F Bind(const char* name) {
    DynLib& lib = Library();
    // Checked on every Bind, so a load is attempted whenever the library is not loaded yet.
    if (!lib.Loaded() && !lib.LoadProgramLibrary(LibraryName))
        RaiseVbError(vbErrFileNotFound, "File not found: " + std::string(LibraryName) + " (" + lib.Error() + ")");
    F f = lib.Fn<F>(name);
    // Raising here means Bind never returns null, so a cached pointer is only ever set to a found
    // export.
    if (!f) RaiseVbError(453, std::string("Can't find DLL entry point ") + name + " in " + LibraryName);
    return f;
}

} // namespace

int32_t SlotService02(int32_t slot, int32_t window, int32_t channels, int32_t rate, int32_t ringBytes,
                      int32_t tickBytes) {
    if (Routed) return Routed->Service02(slot, window, channels, rate, ringBytes, tickBytes);
    // Stays null when Bind raises, so the next call tries to bind again; once set, it is reused
    // for the rest of the process.
    static Fn02 f = nullptr;
    if (!f) f = Bind<Fn02>("Service02");
    return f(slot, window, channels, rate, ringBytes, tickBytes);
}

int32_t SlotService03(int32_t slot) {
    if (Routed) return Routed->Service03(slot);
    static Fn03 f = nullptr;
    if (!f) f = Bind<Fn03>("Service03");
    return f(slot);
}

int32_t SlotService04(int32_t slot, int32_t fromStart, int32_t frequency) {
    if (Routed) return Routed->Service04(slot, fromStart, frequency);
    static Fn04 f = nullptr;
    if (!f) f = Bind<Fn04>("Service04");
    return f(slot, fromStart, frequency);
}

int32_t SlotService05(int32_t slot) {
    if (Routed) return Routed->Service05(slot);
    // Shares Fn03's signature with Service03 but has its own static, so each export keeps its own
    // pointer.
    static Fn03 f = nullptr;
    if (!f) f = Bind<Fn03>("Service05");
    return f(slot);
}

int32_t SlotService06(int32_t slot, const void* data, int32_t bytes, int32_t offset, int32_t stopHalf,
                      int32_t stopMark) {
    if (Routed) return Routed->Service06(slot, data, bytes, offset, stopHalf, stopMark);
    static Fn06 f = nullptr;
    if (!f) f = Bind<Fn06>("Service06");
    return f(slot, data, bytes, offset, stopHalf, stopMark);
}

int32_t SlotService07(int32_t slot, int32_t& loops, int32_t& cursor) {
    // The references go out as pointers, so whatever the callee stores through them lands in the
    // caller's variables.
    if (Routed) return Routed->Service07(slot, &loops, &cursor);
    static Fn07 f = nullptr;
    if (!f) f = Bind<Fn07>("Service07");
    return f(slot, &loops, &cursor);
}

int32_t SlotService08(int32_t slot, int32_t& firstHalf, int32_t& secondHalf, int32_t& wrapped, int32_t& stopped) {
    if (Routed) return Routed->Service08(slot, &firstHalf, &secondHalf, &wrapped, &stopped);
    static Fn08 f = nullptr;
    if (!f) f = Bind<Fn08>("Service08");
    return f(slot, &firstHalf, &secondHalf, &wrapped, &stopped);
}

// Takes effect on the next forwarded call.
void UseSlotExports(const SlotExports* exports) { Routed = exports; }

} // namespace zv
