// KorvantaService3: the capture recorder and the recording-mixer exports,
// with C linkage.
#include "native/capture/CaptureRecorder.h"

// Gives each export C linkage and default visibility, so its plain name stays visible outside the
// library.
#define ZV_EXPORT extern "C" __attribute__((visibility("default")))

// Sets up the capture buffer after tearing down any earlier one; capture is always 16-bit,
// whatever bits says.
ZV_EXPORT int32_t Service02(int32_t threadParam, int32_t channels, int32_t rate, int32_t bits, int32_t bufferBytes) {
    return zv::capture::Service02(threadParam, channels, rate, bits, bufferBytes);
}
// Restarts capture at the ring's start, zeroes the half counters and pauses any writing.
ZV_EXPORT int32_t Service04() { return zv::capture::Service04(); }
ZV_EXPORT int32_t Service05() { return zv::capture::Service05(); }
// Opens both channel files, truncating them, and starts writing; fails unless capture is running.
ZV_EXPORT int32_t Service09(const char* leftPath, const char* rightPath) {
    return zv::capture::Service09(leftPath, rightPath);
}
// Only a paused recording resumes; one that is disarmed stays so.
ZV_EXPORT int32_t Service09a() { return zv::capture::Service09a(); }
ZV_EXPORT int32_t Service10a() { return zv::capture::Service10a(); }
// Disarms, then closes the files once a half being written has finished.
ZV_EXPORT int32_t Service10() { return zv::capture::Service10(); }
ZV_EXPORT int32_t Service11(int16_t level) { return zv::capture::Service11(level); }
ZV_EXPORT int32_t Service07(int16_t* peakLeft, int16_t* peakRight) {
    return zv::capture::Service07(peakLeft, peakRight);
}
// state reads 1 disarmed, 2 writing, 3 paused.
ZV_EXPORT int32_t Service01(int32_t* state, int32_t* captured, int32_t* whileArmed, int32_t* written) {
    return zv::capture::Service01(state, captured, whileArmed, written);
}
ZV_EXPORT int32_t Service03() { return zv::capture::Service03(); }
// The errno is cleared as it is read.
ZV_EXPORT int32_t Service12(int32_t* error) { return zv::capture::Service12(error); }
ZV_EXPORT int32_t Service06(void* destination, int32_t bytes, int32_t offset) {
    return zv::capture::Service06(destination, bytes, offset);
}
ZV_EXPORT int32_t Service08(int32_t* stopped, int32_t* secondHalf, int32_t* firstHalf, int32_t* endReached) {
    return zv::capture::Service08(stopped, secondHalf, firstHalf, endReached);
}

// The third argument is passed on and not read.
ZV_EXPORT int32_t Service21(int32_t* count, int32_t* selected, int32_t unused, char* names) {
    return zv::capture::Service21(count, selected, unused, names);
}
ZV_EXPORT int32_t Service22(int32_t item) { return zv::capture::Service22(item); }
ZV_EXPORT int32_t Service23(int32_t* count, int32_t* values, int32_t* identifiers, int32_t* kinds, char* names) {
    return zv::capture::Service23(count, values, identifiers, kinds, names);
}
ZV_EXPORT int32_t Service24(int32_t identifier, int32_t value) { return zv::capture::Service24(identifier, value); }
