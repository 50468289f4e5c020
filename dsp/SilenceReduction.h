#pragma once
// Silence reduction: every run of quiet samples that lasts at least a threshold
// is cut down to a kept length by removing its middle; the rest passes
// unchanged and in order.
#include <cstdint>
#include <functional>
#include <memory>

namespace zv {

class BlockCarrBuffClass;
class SampleSource;
class SampleSink;
struct ProgressSpan;

// One channel.
void SilenceDeleteRun(BlockCarrBuffClass& source, int32_t bits, int32_t rate, double volume, double duration,
                      int32_t style, double fixedLength, double percentage, double minLength, double maxLength,
                      std::unique_ptr<BlockCarrBuffClass>& result, float share);

// Both channels: a position is quiet only when both are; both are cut alike.
void SilenceBalanceRun(BlockCarrBuffClass& left, BlockCarrBuffClass& right, int32_t bits, int32_t rate,
                       double volume, double duration, int32_t style, double fixedLength, double percentage,
                       double minLength, double maxLength, std::unique_ptr<BlockCarrBuffClass>& resultLeft,
                       std::unique_ptr<BlockCarrBuffClass>& resultRight, float share);

// The values fixed at the start of a call.
struct SilenceSettings {
    int32_t Threshold = 0;   // T: a magnitude below it is quiet
    int32_t MinQuiet = 0;    // D: quiet samples a run needs to count as silence
    int32_t Style = 1;       // 1 fixed kept length, 2 a percentage within limits
    int32_t FixedKeep = 0;
    double Fraction = 0.0;
    int32_t KeepMin = 0, KeepMax = 0;

    static SilenceSettings Make(int32_t bits, int32_t rate, double volume, double duration, int32_t style,
                                double fixedLength, double percentage, double minLength, double maxLength);
    // Kept length of a silence of n samples (0 for unknown styles).
    int32_t KeptLength(int32_t n) const;
};

// The scan: fed one position after the other, it reports the source ranges
// that stay, in order, adjacent ones joined.
class SilenceCutter {
public:
    using Emit = std::function<void(int32_t from, int32_t to)>;
    SilenceCutter(const SilenceSettings& s, Emit report) : S(s), Out(std::move(report)) {}
    void Quiet(int32_t i) {
        if (N == 0) A = i;
        B = i;
        if (++N == S.MinQuiet) Qualified = true;
    }
    void Loud(int32_t i) {
        if (N > 0) CloseRun();
        Keep(i, i);
    }
    // Positions from..to, all quiet or all loud: the same as one at a time.
    void Quiet(int32_t from, int32_t to) {
        if (to < from) return;
        if (N == 0) A = from;
        B = to;
        const int64_t before = N;
        N += to - from + 1;
        if (before < S.MinQuiet && N >= S.MinQuiet) Qualified = true;
    }
    void Loud(int32_t from, int32_t to) {
        if (to < from) return;
        Loud(from);
        Keep(from + 1, to);
    }
    // Reports the range kept so far now (the next one may join it again).
    void Report() {
        if (KeepTo > 0) Out(KeepFrom, KeepTo);
        KeepFrom = KeepTo = 0;
    }
    // Closes the pending run and reports what is left.
    void Finish();

private:
    void CloseRun();
    void Keep(int32_t from, int32_t to) {
        if (to < from) return;
        if (KeepTo > 0 && from == KeepTo + 1) {
            KeepTo = to;
            return;
        }
        if (KeepTo > 0) Out(KeepFrom, KeepTo);
        KeepFrom = from;
        KeepTo = to;
    }
    SilenceSettings S;
    Emit Out;
    int32_t N = 0, A = 0, B = 0;   // the quiet run: length, first and last position
    bool Qualified = false;
    int32_t KeepFrom = 0, KeepTo = 0;
};


} // namespace zv
