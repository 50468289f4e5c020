#pragma once
// What the processing routines share: the level list type, the core's progress
// bar (app/ProgressSeam.h), full scale and clipping, and a rounding helper for
// the inner loops.
#include "app/ProgressSeam.h"
#include "dsp/CpuFeatures.h"
#include "platform/OneBased.h"
#include "storage/BlockCarrBuffClass.h"
#include <cmath>
#include <cstdint>
#include <vector>

namespace zv {

// A list of 32-bit values numbered from 1 (band levels and edges).
using LongList = OneBased<int32_t>;

// 127 for 8-bit audio, 32767 for 16-bit: 256^(bits/8)/2 - 1.
int32_t FullScaleForBits(int32_t bits);

// Nearest integer, halves to even, for the inner loops (same result as
// RoundHalfEven under the default rounding mode; adding and removing 1.5*2^52
// leaves the value rounded by the hardware's own round-to-nearest-even).
inline double RoundEvenFast(double v) {
    constexpr double Magic = 6755399441055744.0;
    if (std::fabs(v) < 2251799813685248.0) return (v + Magic) - Magic;
    return std::nearbyint(v);
}

// Integer quotient n / d (d > 0) rounded to the nearest integer, halves to even.
inline int64_t DivRoundEven(int64_t n, int64_t d) {
    int64_t q = n / d, r = n % d;
    if (r < 0) { r += d; --q; }          // floor quotient, 0 <= r < d
    const int64_t twice = 2 * r;
    if (twice > d || (twice == d && (q & 1))) ++q;
    return q;
}

// n / d rounded to the nearest integer, halves to even, for a fixed d > 0 and
// |n| < 2^51, as DivRoundEven gives it, with a multiplication in place of the
// division: the product errs by less than 1 / (2d), the least distance of
// any other quotient from a half, so only a true half can round the wrong
// way, and its exact remainder finds it.
class RoundEvenDivider {
public:
    explicit RoundEvenDivider(int64_t d) : D(d), Inverse(1.0 / static_cast<double>(d)) {}
    int64_t operator()(int64_t n) const {
        constexpr double Magic = 6755399441055744.0;
        int64_t q = static_cast<int64_t>((static_cast<double>(n) * Inverse + Magic) - Magic);
        // Without a branch: whether q is odd is a coin toss to a predictor.
        const int64_t twice = 2 * (n - q * D);
        return q + (q & 1) * (static_cast<int64_t>(twice == D) - static_cast<int64_t>(twice == -D));
    }
private:
    int64_t D;
    double Inverse;
};

// A routine's input and result arguments may name the same buffer: the input
// is then moved aside before the result is replaced, so that it stays readable.
// Constructing this replaces the result by a new empty buffer.
class InputApartFromResult {
public:
    InputApartFromResult(BlockCarrBuffClass& input, BlockCarrBuffClass& result)
        : Input(&input == &result ? (Held = std::move(input)) : input), Result(result) {
        result = BlockCarrBuffClass();
    }
    // The result becomes a copy of the input in blocks of its own.
    void CopyInput();
    // Copies when the input is shorter than 'length' samples (the routines
    // hand such audio back unchanged); true when it did.
    bool CopyWhenShorterThan(int64_t length);
private:
    BlockCarrBuffClass Held;   // declared first: Input may refer to it
public:
    BlockCarrBuffClass& Input;
    BlockCarrBuffClass& Result;
};

} // namespace zv
