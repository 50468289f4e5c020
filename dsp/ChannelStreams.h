#pragma once
// Running a routine's per-channel computation over one or two channels. The
// computation of a channel is a stream: it takes the channel's input in order,
// a run at a time, and gives back the output samples that became final. A
// stream touches no buffer of the block store, so the streams of the two
// channels run at once on the worker pool while the calling thread reads the
// next run (both channels of an interleaved file in one read) and writes the
// last one's output straight to the result's file (storage/ResultFile.h).
#include "dsp/SampleRuns.h"
#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <vector>

namespace zv {

class BlockCarrBuffClass;

// What a stream gives for one run: the samples of each of its outputs (most
// streams have one) and, for streams whose bar follows their own steps,
// marks the routine turns into bar values.
struct StreamOut {
    std::vector<std::vector<int16_t>> Samples;
    std::vector<int64_t> Marks;
};

// Room for 'more' samples after the end of v, growing it at least twofold
// when it must grow, so appending run after run stays linear.
inline void MakeRoom(std::vector<int16_t>& v, size_t more) {
    if (v.capacity() - v.size() < more) v.reserve(std::max(v.size() + more, 2 * v.capacity()));
}

class ChannelStream {
public:
    virtual ~ChannelStream() = default;
    // x[0..n-1] are the next n input samples (x is null for a stream without
    // input, which is then told how many positions passed). 'end' comes with
    // the last run, which may be empty. Samples and marks are appended to out.
    virtual void Feed(const int16_t* x, int32_t n, bool end, StreamOut& out) = 0;
};

struct StreamChannel {
    BlockCarrBuffClass* Input = nullptr;   // null: no input to read
    int32_t InputLength = 0;               // positions 1..InputLength are fed
    ChannelStream* Stream = nullptr;
    // The carriers that get the outputs as new blocks, one per output; both
    // channels have as many.
    std::vector<BlockCarrBuffClass*> Results;
};

// After every run, on the calling thread, per channel: the positions fed and
// the samples of the first output made so far, and the run's marks.
struct StreamTally {
    int64_t Fed[2] = {0, 0};
    int64_t Made[2] = {0, 0};
    const std::vector<int64_t>* Marks[2] = {nullptr, nullptr};
};
using StreamProgress = std::function<void(const StreamTally&)>;

// Runs one or two channels to their end; each result carrier is replaced by
// its output. resultBits is 8 when every output value lies in -128..127 and
// the result may be stored as 8-bit data, else 16.
void RunChannelStreams(StreamChannel* channels, int count, int resultBits, const StreamProgress& progress);

// Samples per run.
inline constexpr int32_t StreamRunLength = 1 << 19;

// Samples read through a function, as an iterator: a vector takes them
// straight into its spare room, without clearing it first.
template <class F>
struct MappedSamples {
    using iterator_category = std::random_access_iterator_tag;
    using value_type = int16_t;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = int16_t;
    const int16_t* At;
    const F* Fn;
    int16_t operator*() const { return (*Fn)(*At); }
    int16_t operator[](difference_type i) const { return (*Fn)(At[i]); }
    MappedSamples& operator++() { ++At; return *this; }
    MappedSamples operator++(int) { MappedSamples t = *this; ++At; return t; }
    MappedSamples& operator--() { --At; return *this; }
    MappedSamples operator--(int) { MappedSamples t = *this; --At; return t; }
    MappedSamples& operator+=(difference_type d) { At += d; return *this; }
    MappedSamples& operator-=(difference_type d) { At -= d; return *this; }
    MappedSamples operator+(difference_type d) const { return {At + d, Fn}; }
    MappedSamples operator-(difference_type d) const { return {At - d, Fn}; }
    difference_type operator-(const MappedSamples& o) const { return At - o.At; }
    auto operator<=>(const MappedSamples& o) const { return At <=> o.At; }
    bool operator==(const MappedSamples& o) const { return At == o.At; }
};

// A stream that maps every sample by f.
template <class F>
class MapStream : public ChannelStream {
public:
    explicit MapStream(F f) : Fn(f) {}
    void Feed(const int16_t* x, int32_t n, bool, StreamOut& out) override {
        std::vector<int16_t>& o = out.Samples[0];
        o.insert(o.end(), MappedSamples<F>{x, &Fn}, MappedSamples<F>{x + n, &Fn});
    }
private:
    F Fn;
};

// A stream over a plain array, fed in pieces of 'piece' samples; its first
// output.
std::vector<int16_t> StreamOverArray(ChannelStream& stream, const std::vector<int16_t>& x, int32_t piece);

// The bar of a routine that moves it at every multiple of 'every' of the
// input positions: with one channel, start + share * m / N at every multiple
// m, as the routine's own description has it; with two, start + share *
// (m0 + m1) / (N0 + N1) at every multiple of their sum.
StreamProgress MultiplesProgress(const ProgressSpan& bar, int32_t every, const int64_t* totals, int count);

} // namespace zv
