#pragma once
// Conversion of one channel between the two bit depths the program keeps:
// 8-bit audio (-128..127) and 16-bit audio (-32768..32767), both held as 16-bit
// samples.
#include <cstdint>
#include <memory>

namespace zv {

class BlockCarrBuffClass;

// Result: a new buffer. Equal depths copy the source's blocks; 8 <-> 16
// convert each sample; any other pair leaves the result empty. A toBits of 0
// becomes DefaultBits (written back), except for an empty source.
void ConvertBitFormat(BlockCarrBuffClass& source, int32_t fromBits, std::unique_ptr<BlockCarrBuffClass>& result,
                      int32_t& toBits, float share);
// Both channels of a file at once; share is the whole call's part of the bar.
void ConvertBitFormat(BlockCarrBuffClass& left, BlockCarrBuffClass& right, int32_t fromBits,
                      std::unique_ptr<BlockCarrBuffClass>& resultLeft, std::unique_ptr<BlockCarrBuffClass>& resultRight,
                      int32_t& toBits, float share);

// One sample. 16 to 8: /256 rounded (halves to even), 128 kept at 127.
int16_t Sample16To8(int16_t v);
// 8 to 16: *256; a value outside -128..127 raises Overflow (6).
int16_t Sample8To16(int16_t v);

} // namespace zv
