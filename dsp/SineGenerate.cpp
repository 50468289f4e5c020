#include "dsp/SineGenerate.h"
#include "app/AppGlobals.h"
#include "dsp/DspCommon.h"
#include "dsp/SampleRuns.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include "storage/BlockCarrBuffClass.h"
#include <cmath>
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

void SineGenerate(std::unique_ptr<BlockCarrBuffClass>& result, int32_t length, int32_t amplitude,
                  int32_t startFreq, int32_t endFreq, int32_t rate, float share) {
    result = std::make_unique<BlockCarrBuffClass>();
    const ProgressSpan prog{Progress().CurrentProgress(), share};
    if (length <= 0) return;   // nothing to size (a zero size would only raise a message)
    result->ReDimSize(length);
    if (length <= 2) return;

    CarrierSink sink(*result);
    RunWriter out(sink, 1);
    try {
        SineGlide tone(length, amplitude, startFreq, endFreq, rate);
        for (int32_t i = 1; i <= length; ++i) {
            out.Put(tone.Next());
            if (i % 100000 == 0) prog.At(i, length);
        }
    } catch (const VbError&) {
        out.Flush();   // what was made stays; the rest is silence
        if (!ErrTrap) throw;
        return;
    }
    out.Flush();
    prog.End();
}

} // namespace zv
