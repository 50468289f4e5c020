#pragma once
// The capture recorder behind KorvantaService3's exports (CaptureRecorder.cpp)
// and the recording-mixer exports of the same library (RecordMixer.cpp). The
// library's exports call these; a test may link them in to run the recorder
// on its own simulated device.
#include <cstdint>

namespace zv::capture {

int32_t Service02(int32_t threadParam, int32_t channels, int32_t rate, int32_t bits, int32_t bufferBytes);
int32_t Service04();
int32_t Service05();
int32_t Service09(const char* leftPath, const char* rightPath);
int32_t Service09a();
int32_t Service10a();
int32_t Service10();
int32_t Service11(int16_t level);
int32_t Service07(int16_t* peakLeft, int16_t* peakRight);
int32_t Service01(int32_t* state, int32_t* captured, int32_t* whileArmed, int32_t* written);
int32_t Service03();
// Why the last recording ended by itself: 0, or the errno of the write that
// failed (a full disk); read once, then 0 until the next failure.
int32_t Service12(int32_t* error);
int32_t Service06(void* destination, int32_t bytes, int32_t offset);
int32_t Service08(int32_t* stopped, int32_t* secondHalf, int32_t* firstHalf, int32_t* endReached);

// Recording mixer: the capture lines of the device layer's mixer.
int32_t Service21(int32_t* count, int32_t* selected, int32_t unused, char* names);
int32_t Service22(int32_t item);
int32_t Service23(int32_t* count, int32_t* values, int32_t* identifiers, int32_t* kinds, char* names);
int32_t Service24(int32_t identifier, int32_t value);

} // namespace zv::capture
