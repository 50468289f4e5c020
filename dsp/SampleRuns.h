#pragma once
// Reading and writing one channel in runs of samples instead of one lookup per
// sample, over a carrier buffer or a plain array. The routines' arithmetic works
// on these, so the same code runs on carriers in the program and on arrays in
// tests, and an hour of audio never has to sit in memory at once.
#include <cstdint>
#include <span>
#include <vector>

namespace zv {

class BlockCarrBuffClass;

// Samples per run: large enough that the per-run cost vanishes, small enough
// to stay in cache.
inline constexpr int32_t SampleRunLength = 65536;

class SampleSource {
public:
    virtual ~SampleSource() = default;
    virtual int32_t Length() const = 0;
    // Samples From..From+Count-1 into Out[0..Count-1]; positions outside
    // 1..Length() give 0.
    virtual void Read(int32_t From, int32_t Count, int16_t* Out) = 0;
};

class SampleSink {
public:
    virtual ~SampleSink() = default;
    // In[0..Count-1] to positions From..From+Count-1.
    virtual void Write(int32_t From, int32_t Count, const int16_t* In) = 0;
};

// A plain array; element 0 of the span is position 1.
class SpanSource : public SampleSource {
public:
    explicit SpanSource(std::span<const int16_t> s) : S(s) {}
    int32_t Length() const override { return static_cast<int32_t>(S.size()); }
    void Read(int32_t From, int32_t Count, int16_t* Out) override;
private:
    std::span<const int16_t> S;
};

// A plain array that grows to take what is written (position 1 is element 0).
class VectorSink : public SampleSink {
public:
    explicit VectorSink(std::vector<int16_t>& v) : V(v) {}
    void Write(int32_t From, int32_t Count, const int16_t* In) override;
private:
    std::vector<int16_t>& V;
};

// A carrier read without loading its blocks into memory (file blocks stay in
// their files).
class CarrierSource : public SampleSource {
public:
    explicit CarrierSource(BlockCarrBuffClass& b) : B(b) {}
    int32_t Length() const override;
    void Read(int32_t From, int32_t Count, int16_t* Out) override;
private:
    BlockCarrBuffClass& B;
};

// Writes into a carrier's existing length; positions beyond it are dropped.
class CarrierSink : public SampleSink {
public:
    explicit CarrierSink(BlockCarrBuffClass& b) : B(b) {}
    void Write(int32_t From, int32_t Count, const int16_t* In) override;
private:
    BlockCarrBuffClass& B;
};

// Reads a source forwards from a position, one run at a time.
class RunReader {
public:
    RunReader(SampleSource& src, int32_t from) : Src(src), Pos(from), Buf(SampleRunLength) {}
    int16_t Next() {
        if (At == Have) Refill();
        return Buf[At++];
    }
private:
    void Refill();
    SampleSource& Src;
    int64_t Pos;          // position of the next run
    std::vector<int16_t> Buf;
    int32_t At = 0, Have = 0;
};

// Writes a sink forwards from a position, one run at a time. Call Flush at the
// end; what is not flushed is not written.
class RunWriter {
public:
    RunWriter(SampleSink& dst, int32_t from) : Dst(dst), Pos(from) { Buf.reserve(SampleRunLength); }
    void Put(int16_t v) {
        Buf.push_back(v);
        if (static_cast<int32_t>(Buf.size()) == SampleRunLength) Flush();
    }
    void Put(const int16_t* v, int32_t n);
    void Flush();
private:
    SampleSink& Dst;
    int64_t Pos;          // position of the first unflushed sample
    std::vector<int16_t> Buf;
};

// Progress of a routine: its start value and share of the bar.
struct ProgressSpan {
    float Start = 0.0f;
    float Share = 0.0f;
    // Start + Share * done / total, stored in single precision.
    void At(double done, double total) const;
    void End() const;   // Start + Share
    // At(m, total) for every multiple m of 'every' in [from, to].
    void AtMultiples(int64_t from, int64_t to, int32_t every, double total) const;
};

// The asymmetric limits the echo, reverb and dynamics routines clip to:
// -128..127 for 8-bit audio, -32768..32767 otherwise.
struct SampleLimits {
    int32_t Lower = -32768;
    int32_t Upper = 32767;
};
inline SampleLimits LimitsForBits(int32_t bits) {
    return bits == 8 ? SampleLimits{-128, 127} : SampleLimits{-32768, 32767};
}
inline int16_t ClipToLimits(double v, SampleLimits lim) {
    return static_cast<int16_t>(v > lim.Upper ? lim.Upper : (v < lim.Lower ? lim.Lower : v));
}

// Nearest integer, halves to even, for values well inside +-2^51 (sample sums):
// adding and removing 1.5 * 2^52 lets the hardware's round-to-nearest-even do
// it. Unlike RoundEvenFast it has no range test, so the sample loops stay
// vectorisable (a fifth faster in the reverb).
inline double RoundEvenSmall(double v) {
    constexpr double Magic = 6755399441055744.0;
    return (v + Magic) - Magic;
}

// Runs every sample 1..n of src through f into dst, a run at a time, and moves
// the progress after each multiple of 'every'.
template <class F>
void MapSamples(SampleSource& src, SampleSink& dst, int32_t n, int32_t every, const ProgressSpan& prog, F f) {
    std::vector<int16_t> buf(static_cast<size_t>(n < SampleRunLength ? n : SampleRunLength));
    for (int64_t i0 = 1; i0 <= n; i0 += SampleRunLength) {
        const int32_t c = static_cast<int32_t>(n - i0 + 1 < SampleRunLength ? n - i0 + 1 : SampleRunLength);
        src.Read(static_cast<int32_t>(i0), c, buf.data());
        for (int32_t j = 0; j < c; ++j) buf[j] = f(buf[j]);
        dst.Write(static_cast<int32_t>(i0), c, buf.data());
        prog.AtMultiples(i0, i0 + c - 1, every, n);
    }
}

} // namespace zv
