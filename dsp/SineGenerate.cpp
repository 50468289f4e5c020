#include "dsp/SineGenerate.h"
#include "app/AppGlobals.h"
#include "dsp/ChannelStreams.h"
#include "dsp/DspCommon.h"
#include "dsp/SampleRuns.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include "storage/BlockCarrBuffClass.h"
#include <cmath>
#include <memory>
#include <vector>

namespace zv {

namespace {

// The old runtime's '/' on whole numbers: a zero divisor is a run-time fault.
double Divide(double a, double b) {
    if (b == 0.0) RaiseVbError(vbErrDivByZero);
    return a / b;
}

} // namespace

SineGlide::SineGlide(int32_t length, int32_t amplitude, int32_t startFreq, int32_t endFreq, int32_t rate)
    : Amplitude(amplitude) {
    const double d1 = Divide(TwoPi, Divide(rate, startFreq));
    const double d2 = Divide(TwoPi, Divide(rate, endFreq));
    const double ratio = d2 / d1;
    if (ratio < 0.0) RaiseVbError(vbErrInvalidCall);  // negative base, fractional power
    Growth = std::pow(ratio, 1.0 / length);
    Step = d1;
}

int16_t SineGlide::Next() {
    const double v = RoundHalfEven(std::sin(Phase) * Amplitude);
    if (!(v >= -32768.0 && v <= 32767.0)) RaiseVbError(vbErrOverflow);
    Step = Step * Growth;
    Phase = Phase + Step;
    if (Phase > TwoPi) Phase = Phase - TwoPi;
    return static_cast<int16_t>(v);
}

namespace {

// The tone as a stream without input. A fault during the generation (a
// frequency or rate of 0, a value past 16 bits) ends it: the rest stays
// silent, and the fault is handed on once the result is in place.
class SineStream : public ChannelStream {
public:
    SineStream(int32_t length, int32_t amplitude, int32_t startFreq, int32_t endFreq, int32_t rate) {
        try {
            Tone = std::make_unique<SineGlide>(length, amplitude, startFreq, endFreq, rate);
        } catch (const VbError& e) {
            Fault = std::make_unique<VbError>(e);
        }
    }
    void Feed(const int16_t*, int32_t n, bool, StreamOut& out) override {
        std::vector<int16_t>& o = out.Samples[0];
        const size_t at = o.size();
        o.resize(at + static_cast<size_t>(n), 0);
        if (Fault) return;
        for (int32_t j = 0; j < n; ++j) {
            try {
                o[at + static_cast<size_t>(j)] = Tone->Next();
            } catch (const VbError& e) {
                Fault = std::make_unique<VbError>(e);
                out.Marks.push_back(Made + j);   // the samples made before the fault
                return;
            }
        }
        Made += n;
    }
    std::unique_ptr<VbError> Fault;

private:
    std::unique_ptr<SineGlide> Tone;
    int64_t Made = 0;
};

void SineChannels(std::unique_ptr<BlockCarrBuffClass>* const* results, int count, int32_t length, int32_t amplitude,
                  int32_t startFreq, int32_t endFreq, int32_t rate, float share) {
    const ProgressSpan prog{Progress().CurrentProgress(), share};
    for (int c = 0; c < count; ++c) *results[c] = std::make_unique<BlockCarrBuffClass>();
    if (length <= 0) return;   // nothing to size (a zero size would only raise a message)
    if (length <= 2) {
        for (int c = 0; c < count; ++c) (*results[c])->ReDimSize(length);
        return;
    }
    StreamChannel run[2];
    std::vector<std::unique_ptr<SineStream>> streams;
    for (int c = 0; c < count; ++c) {
        streams.push_back(std::make_unique<SineStream>(length, amplitude, startFreq, endFreq, rate));
        run[c] = {nullptr, length, streams.back().get(), {results[c]->get()}};
    }
    // The bar at every multiple of 100000 (both channels' samples added when
    // two run), not past a fault; the end of the share once all is done.
    int64_t shown = 0;
    int64_t stopped[2] = {-1, -1};   // samples made before a fault, per channel
    const double total = static_cast<double>(length) * count;
    RunChannelStreams(run, count, 16, [&](const StreamTally& t) {
        int64_t made = 0;
        for (int c = 0; c < count; ++c) {
            if (stopped[c] < 0 && !t.Marks[c]->empty()) stopped[c] = t.Marks[c]->front();
            made += stopped[c] >= 0 ? stopped[c] : t.Made[c];
        }
        prog.AtMultiples(shown + 1, made, 100000, total);
        shown = std::max(shown, made);
    });
    for (const auto& s : streams)
        if (s->Fault) {
            if (!ErrTrap) throw *s->Fault;
            return;
        }
    prog.End();
}

} // namespace

void SineGenerate(std::unique_ptr<BlockCarrBuffClass>& result, int32_t length, int32_t amplitude,
                  int32_t startFreq, int32_t endFreq, int32_t rate, float share) {
    std::unique_ptr<BlockCarrBuffClass>* results[1] = {&result};
    SineChannels(results, 1, length, amplitude, startFreq, endFreq, rate, share);
}

void SineGenerate(std::unique_ptr<BlockCarrBuffClass>& resultLeft, std::unique_ptr<BlockCarrBuffClass>& resultRight,
                  int32_t length, int32_t amplitude, int32_t startFreq, int32_t endFreq, int32_t rate, float share) {
    std::unique_ptr<BlockCarrBuffClass>* results[2] = {&resultLeft, &resultRight};
    SineChannels(results, 2, length, amplitude, startFreq, endFreq, rate, share);
}

} // namespace zv
