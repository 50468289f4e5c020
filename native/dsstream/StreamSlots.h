#pragma once
// The streaming slots behind KorvantaService2's exports, callable in-process
// (the library's exports forward here; the server's tests run them on a
// device whose clock they drive). Arguments and results as the exports have.
#include <cstdint>

namespace zv::StreamSlots {

// Creates (or recreates) a slot; its number 1 to 10, or 0.
int32_t Service02(int32_t slot, int32_t window, int32_t channels, int32_t rate, int32_t bufferBytes,
                  int32_t intervalBytes);
// Closes a slot.
int32_t Service03(int32_t slot);
// Plays looping at the frequency; from start 1 rewinds first.
int32_t Service04(int32_t slot, int32_t fromStart, int32_t frequency);
// Stops; the position stays.
int32_t Service05(int32_t slot);
// Copies a block into the buffer and sets the end mark.
int32_t Service06(int32_t slot, const void* data, int32_t bytes, int32_t offset, int32_t endHalf, int32_t endIndex);
// Passes of the ring since the last rewind and the play cursor in bytes.
int32_t Service07(int32_t slot, int32_t* loopCount, int32_t* cursor);
// The four flags, each read and cleared.
int32_t Service08(int32_t slot, int32_t* firstHalfStarted, int32_t* secondHalfStarted, int32_t* bufferEndPassed,
                  int32_t* endReached);

} // namespace zv::StreamSlots
