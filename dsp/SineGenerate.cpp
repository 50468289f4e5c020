#include "dsp/SineGenerate.h"
#include "app/AppGlobals.h"
#include "dsp/ChannelStreams.h"
#include "dsp/DspCommon.h"
#include "dsp/SampleRuns.h"
#include "dsp/WorkerPool.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include "storage/BlockCarrBuffClass.h"
#include <algorithm>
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

void SineGlide::NextPhases(double* out, int32_t n) {
    // The glide in locals: a chain of one multiplication and one addition per sample.
    double phase = Phase, step = Step;
    const double growth = Growth;
    for (int32_t j = 0; j < n; ++j) {
        out[j] = phase;
        step = step * growth;
        phase = phase + step;
        if (phase > TwoPi) phase = phase - TwoPi;
    }
    Phase = phase;
    Step = step;
}

double SineGlide::NextPhase() {
    double p;
    NextPhases(&p, 1);
    return p;
}

bool SineGlide::SampleAt(double phase, int16_t& sample) const {
    const double v = RoundEvenFast(std::sin(phase) * Amplitude);
    if (!(v >= -32768.0 && v <= 32767.0)) return false;
    sample = static_cast<int16_t>(v);
    return true;
}

int16_t SineGlide::Next() {
    int16_t v = 0;
    if (!SampleAt(Phase, v)) RaiseVbError(vbErrOverflow);
    NextPhase();
    return v;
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
        // The phases one after the other (cheap), the sines many at once.
        Phases.resize(static_cast<size_t>(n));
        Tone->NextPhases(Phases.data(), n);
        constexpr int32_t PerTask = 16384;
        const int32_t tasks = (n + PerTask - 1) / PerTask;
        std::vector<int32_t> failed(static_cast<size_t>(tasks), -1);   // first sample that did not fit, per task
        ParallelFor(tasks, [&](int32_t t) {
            for (int32_t j = t * PerTask; j < std::min(n, (t + 1) * PerTask); ++j)
                if (!Tone->SampleAt(Phases[static_cast<size_t>(j)], o[at + static_cast<size_t>(j)])) {
                    failed[static_cast<size_t>(t)] = j;
                    return;
                }
        });
        for (int32_t t = 0; t < tasks; ++t) {
            const int32_t j = failed[static_cast<size_t>(t)];
            if (j < 0) continue;
            // A value past 16 bits ends the tone: the rest stays silent.
            std::fill(o.begin() + static_cast<std::ptrdiff_t>(at + static_cast<size_t>(j)), o.end(), int16_t{0});
            Fault = std::make_unique<VbError>(vbErrOverflow, VbErrorText(vbErrOverflow));
            out.Marks.push_back(Made + j);   // the samples made before the fault
            return;
        }
        Made += n;
    }
    std::unique_ptr<VbError> Fault;

private:
    std::unique_ptr<SineGlide> Tone;
    std::vector<double> Phases;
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
    // Both channels get the same tone: it is made once, and the second
    // channel shares its blocks.
    SineStream stream(length, amplitude, startFreq, endFreq, rate);
    StreamChannel run{nullptr, length, &stream, {results[0]->get()}};
    // The bar at every multiple of 100000 (both channels' samples added when
    // two are made), not past a fault; the end of the share once all is done.
    int64_t shown = 0;
    int64_t stopped = -1;   // samples made before a fault
    const double total = static_cast<double>(length) * count;
    RunChannelStreams(&run, 1, 16, [&](const StreamTally& t) {
        if (stopped < 0 && !t.Marks[0]->empty()) stopped = t.Marks[0]->front();
        const int64_t made = (stopped >= 0 ? stopped : t.Made[0]) * count;
        prog.AtMultiples(shown + 1, made, 100000, total);
        shown = std::max(shown, made);
    });
    if (count == 2) {
        std::vector<int32_t> blocks;
        (*results[0])->BuffBlocksGetCopy(blocks);
        (*results[1])->BuffBlocksPutFresh(blocks);
    }
    if (stream.Fault) {
        if (!ErrTrap) throw *stream.Fault;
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
