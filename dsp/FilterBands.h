#pragma once
// Band filter routines: one channel split into frequency bands by a cascade of
// moving-average low-pass filters, highest band first. FilterBands sums the
// bands weighted by their levels; EqualizeBuffer hands each band back alone.
#include "dsp/DspCommon.h"
#include "storage/BlockCarrBuffClass.h"
#include <cstdint>
#include <vector>

namespace zv {

// Gain of a band level: 1.03^L - 1.03^-50 (level -50 removes the band, 7 is
// nearest to unity).
float BandGain(int32_t level);

// Edges 1..count in Hz: 20 to 20000, geometric, each rounded down to a multiple
// of 4 (Items[1..count], Count = count).
LongList BandEdges(int32_t count);

// Half window of a band: rate / edge / 2 rounded, halves to even.
int32_t BandHalfWindow(int32_t rate, int32_t edge);

// One band of the cascade over a stream. The band's input x(1..N) comes in
// order, in pieces of any size; for every position i whose window x(i-W+1) ..
// x(i+W) is complete (the first sample repeated before position 1, the last
// one after N) it gives the low part a(i), the window mean rounded with halves
// to even, and the high part h(i) = x(i) - a(i), in position order. A value
// carried along with each input sample comes out with the position it came in
// at (the cascade passes its running sum this way).
class BandSplitter {
public:
    BandSplitter(int32_t w, int64_t n);   // 1 <= w < n
    struct Output {
        std::vector<int32_t> Low, High, Carry;
        void Clear() { Low.clear(); High.clear(); Carry.clear(); }
    };
    // Consumes count values (carry may be null: zeros); appends what became
    // complete, the remaining tail too once all N values are in.
    void Push(const int32_t* x, const int32_t* carry, int32_t count, Output& out);
private:
    int32_t W;
    int64_t N;
    int64_t Received = 0;
    int32_t First = 0;
    int64_t Sum = 0;
    uint32_t Mask;
    std::vector<int32_t> X, C;   // rings of the last 2W + 1 inputs and carries
};

void FilterBands(BlockCarrBuffClass& Source, int32_t Rate, int32_t Bits, const LongList& Levels,
                 BlockCarrBuffClass& Result, float Share);

// Bands is resized to BandCount + 1; element b (1..BandCount) receives band b.
void EqualizeBuffer(BlockCarrBuffClass& Source, int32_t Rate, int32_t Bits, int32_t BandCount,
                    std::vector<BlockCarrBuffClass>& Bands, float Share, bool Quiet);

} // namespace zv
