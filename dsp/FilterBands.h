#pragma once
// Band filter routines: one channel split into frequency bands by a cascade of
// moving-average low-pass filters, highest band first. FilterBands sums the
// bands weighted by their levels; EqualizeBuffer hands each band back alone.
#include "dsp/DspCommon.h"
#include "storage/BlockCarrBuffClass.h"
#include <cstdint>
#include <memory>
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
// to even, and the high part h(i) = x(i) - a(i), in position order.
class BandSplitter {
public:
    BandSplitter(int32_t w, int64_t n);   // 1 <= w < n
    struct Output {
        std::vector<int32_t> Low, High;
        void Clear() { Low.clear(); High.clear(); }
    };
    // Consumes count values; appends what became complete, the remaining tail
    // too once all N values are in.
    void Push(const int32_t* x, int32_t count, Output& out);

    // The same in place, for the cascade: the caller writes the next count
    // values (at most those still to come) where Room points, Took then
    // returns m, the positions now complete; Band works them out and Advance
    // lets them go.
    enum class Mode {
        Split,      // low = a, high = x - a
        Weighted,   // low = a clipped; sum = gain * (x - a) + sum, rounded and clipped
        Bands,      // low = a clipped; high = x - a clipped
    };
    int32_t* Room(int32_t count);
    size_t Took(int32_t count);
    // sum: the running sums of the m positions (Weighted only), whole numbers.
    void Band(Mode mode, size_t m, double gain, int32_t fs, int32_t* low, int32_t* high, double* sum);
    void Advance(size_t m);
    int64_t Emitted() const { return Given; }   // positions given out so far
    int64_t Left() const { return N - Received; }  // values still to come

private:
    int32_t W;
    int64_t N;
    int64_t Received = 0;   // inputs taken
    int64_t Given = 0;      // positions given out
    int64_t Sum = 0;        // the window sum of position Given
    // The input from position Given + 1 - W on (the first sample stands for
    // the positions before 1, the last one for those after N once it came),
    // from element ZAt of Z.
    std::vector<int32_t> Z;
    size_t ZAt = 0;
    std::vector<double> Sums;   // work space
};

void FilterBands(BlockCarrBuffClass& Source, int32_t Rate, int32_t Bits, const LongList& Levels,
                 BlockCarrBuffClass& Result, float Share);
// Both channels at once; Share is the whole call's part of the bar.
void FilterBands(BlockCarrBuffClass& Left, BlockCarrBuffClass& Right, int32_t Rate, int32_t Bits,
                 const LongList& Levels, BlockCarrBuffClass& ResultLeft, BlockCarrBuffClass& ResultRight, float Share);

// Bands is resized to BandCount + 1; element b (1..BandCount) receives band b.
void EqualizeBuffer(BlockCarrBuffClass& Source, int32_t Rate, int32_t Bits, int32_t BandCount,
                    std::vector<BlockCarrBuffClass>& Bands, float Share, bool Quiet);
// FilterBands' computation for a channel of n samples as a stream (for
// routines that chain it), without the bar.
class ChannelStream;
std::unique_ptr<ChannelStream> FilterBandsStream(int32_t Rate, int32_t Bits, const LongList& Levels, int64_t n);

// Both channels at once.
void EqualizeBuffer(BlockCarrBuffClass& Left, BlockCarrBuffClass& Right, int32_t Rate, int32_t Bits,
                    int32_t BandCount, std::vector<BlockCarrBuffClass>& BandsLeft,
                    std::vector<BlockCarrBuffClass>& BandsRight, float Share, bool Quiet);

} // namespace zv
