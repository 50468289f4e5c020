// KorvantaService2: the streaming slots' exports, with C linkage.
#include "native/dsstream/StreamSlots.h"

// Gives each export C linkage and default visibility, so its plain name stays visible outside the
// library.
#define ZV_EXPORT extern "C" __attribute__((visibility("default")))

// A slot of 1 to 10 recreates that slot, any other value takes the first free one; returns the
// slot number, or 0.
ZV_EXPORT int32_t Service02(int32_t slot, int32_t window, int32_t channels, int32_t rate, int32_t bufferBytes,
                            int32_t intervalBytes) {
    return zv::StreamSlots::Service02(slot, window, channels, rate, bufferBytes, intervalBytes);
}

ZV_EXPORT int32_t Service03(int32_t slot) { return zv::StreamSlots::Service03(slot); }

// A frequency below the device minimum means the buffer's own rate; fromStart 1 rewinds first.
ZV_EXPORT int32_t Service04(int32_t slot, int32_t fromStart, int32_t frequency) {
    return zv::StreamSlots::Service04(slot, fromStart, frequency);
}

ZV_EXPORT int32_t Service05(int32_t slot) { return zv::StreamSlots::Service05(slot); }

// endHalf 0 to 2 and endIndex are stored as one end mark.
ZV_EXPORT int32_t Service06(int32_t slot, const void* data, int32_t bytes, int32_t offset, int32_t endHalf,
                            int32_t endIndex) {
    return zv::StreamSlots::Service06(slot, data, bytes, offset, endHalf, endIndex);
}

ZV_EXPORT int32_t Service07(int32_t slot, int32_t* loopCount, int32_t* cursor) {
    return zv::StreamSlots::Service07(slot, loopCount, cursor);
}

// Each flag is read and cleared in one step.
ZV_EXPORT int32_t Service08(int32_t slot, int32_t* firstHalfStarted, int32_t* secondHalfStarted,
                            int32_t* bufferEndPassed, int32_t* endReached) {
    return zv::StreamSlots::Service08(slot, firstHalfStarted, secondHalfStarted, bufferEndPassed, endReached);
}
