#pragma once
// Reading and writing one channel in runs of samples instead of one lookup per
// sample, the bar of a routine, and the sample limits and rounding the
// routines' loops share.
#include <cstdint>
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

} // namespace zv
