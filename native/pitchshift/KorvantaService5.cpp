// KorvantaService5: phase-vocoder pitch shifter for blocks of 8192 mono 16-bit
// samples. One analysis stream per process: the state below is cleared by the
// first call and then runs on from call to call, so successive blocks form one
// continuous signal.
#include <cmath>
#include <cstdint>
#include <cstring>

#define ZV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int MaxFrame = 8192;
constexpr int BlockSamples = 8192;
constexpr int Oversampling = 16;
constexpr double Pi = 3.14159265358979323846;
constexpr double HannSquareOverlap = 1.5;

struct PitchShiftState {
    float InFifo[MaxFrame];
    float OutFifo[MaxFrame];
    float Work[2 * MaxFrame];
    float LastPhase[MaxFrame / 2 + 1];
    float SumPhase[MaxFrame / 2 + 1];
    float OutputAccum[2 * MaxFrame];
    float AnaFreq[MaxFrame];
    float AnaMagn[MaxFrame];
    float SynFreq[MaxFrame];
    float SynMagn[MaxFrame];
    int32_t Rover;
    int32_t Initialised;
    int32_t FrameSize;   // the frame size the state was built with
    double Window[MaxFrame];   // Hann window of FrameSize, computed once
};

PitchShiftState State;

bool ValidFrameSize(int32_t n) {
    switch (n) {
    case 32: case 64: case 128: case 256: case 512: case 1024: case 2048: case 4096: case 8192:
        return true;
    default:
        return false;
    }
}

// Float positions i < j whose pairs the bit-reversal step of ComplexFft swaps,
// for the frame size in use.
struct BitReversal {
    int32_t Size = 0;
    int32_t Count = 0;
    int32_t Pairs[MaxFrame][2];
};
BitReversal Reversal;

void BuildBitReversal(int32_t n) {
    const int32_t len = 2 * n;
    Reversal.Size = n;
    Reversal.Count = 0;
    for (int32_t i = 2; i < len - 2; i += 2) {
        int32_t j = 0;
        for (int32_t mask = 2; mask < len; mask <<= 1) {
            if (i & mask) ++j;
            j <<= 1;
        }
        if (i < j) {
            Reversal.Pairs[Reversal.Count][0] = i;
            Reversal.Pairs[Reversal.Count][1] = j;
            ++Reversal.Count;
        }
    }
}

// In-place complex FFT over n interleaved (re, im) pairs, unscaled; sign -1
// forward, +1 inverse. Single precision throughout.
void ComplexFft(float* buf, int32_t n, int sign) {
    const int32_t len = 2 * n;
    if (Reversal.Size != n) BuildBitReversal(n);
    for (int32_t p = 0; p < Reversal.Count; ++p) {
        const int32_t i = Reversal.Pairs[p][0], j = Reversal.Pairs[p][1];
        std::swap(buf[i], buf[j]);
        std::swap(buf[i + 1], buf[j + 1]);
    }
    const int32_t passes = static_cast<int32_t>(std::log(static_cast<double>(n)) / std::log(2.0) + 0.5);
    int32_t le = 2;
    for (int32_t pass = 0; pass < passes; ++pass) {
        le <<= 1;
        const int32_t le2 = le >> 1;
        float ur = 1.0f, ui = 0.0f;
        const float arg = static_cast<float>(Pi / (le2 >> 1));
        const float wr = std::cos(arg);
        const float wi = static_cast<float>(sign) * std::sin(arg);
        for (int32_t j = 0; j < le2; j += 2) {
            for (int32_t i = j; i < len; i += le) {
                float* p = buf + i;
                float* q = buf + i + le2;
                const float tr = q[0] * ur - q[1] * ui;
                const float ti = q[0] * ui + q[1] * ur;
                q[0] = p[0] - tr;
                q[1] = p[1] - ti;
                p[0] += tr;
                p[1] += ti;
            }
            const float t = ur * wr - ui * wi;
            ui = ur * wi + ui * wr;
            ur = t;
        }
    }
}

void ClearState(int32_t frameSize) {
    std::memset(&State, 0, sizeof State);
    State.Initialised = 1;
    State.FrameSize = frameSize;
    for (int32_t k = 0; k < frameSize; ++k) State.Window[k] = 0.5 - 0.5 * std::cos(2.0 * Pi * k / frameSize);
}

// One frame of analysis, bin re-mapping by the factor and overlap-add synthesis.
void ProcessFrame(double factor, int32_t n, double rate) {
    PitchShiftState& s = State;
    const int32_t half = n / 2;
    const int32_t step = n / Oversampling;
    const int32_t latency = n - step;
    const double binWidth = rate / n;
    const double expected = 2.0 * Pi * step / n;

    for (int32_t k = 0; k < n; ++k) {
        const double w = s.Window[k];
        s.Work[2 * k] = static_cast<float>(s.InFifo[k] * w);
        s.Work[2 * k + 1] = 0.0f;
    }
    ComplexFft(s.Work, n, -1);

    for (int32_t k = 0; k <= half; ++k) {
        const double re = s.Work[2 * k], im = s.Work[2 * k + 1];
        const double magnitude = 2.0 * std::sqrt(re * re + im * im);
        const double phase = std::atan2(im, re);
        double d = phase - s.LastPhase[k];
        s.LastPhase[k] = static_cast<float>(phase);
        d -= k * expected;
        // Wrap into -pi..pi: q rounds d/pi to an even number away from zero.
        int64_t q = static_cast<int64_t>(d / Pi);
        if (q >= 0) q += q & 1;
        else q -= q & 1;
        d -= Pi * static_cast<double>(q);
        d = Oversampling * d / (2.0 * Pi);
        s.AnaMagn[k] = static_cast<float>(magnitude);
        s.AnaFreq[k] = static_cast<float>(k * binWidth + d * binWidth);
    }

    std::memset(s.SynMagn, 0, sizeof(float) * static_cast<size_t>(n));
    std::memset(s.SynFreq, 0, sizeof(float) * static_cast<size_t>(n));
    for (int32_t k = 0; k <= half; ++k) {
        const int64_t j = static_cast<int64_t>(k * factor);
        if (j <= half) {
            s.SynMagn[j] = static_cast<float>(static_cast<double>(s.SynMagn[j]) + s.AnaMagn[k]);
            s.SynFreq[j] = static_cast<float>(static_cast<double>(s.AnaFreq[k]) * factor);
        }
    }

    for (int32_t k = 0; k <= half; ++k) {
        double d = (s.SynFreq[k] - k * binWidth) / binWidth;
        d = 2.0 * Pi * d / Oversampling;
        d += k * expected;
        s.SumPhase[k] = static_cast<float>(s.SumPhase[k] + d);
        const double phase = s.SumPhase[k];
        s.Work[2 * k] = static_cast<float>(s.SynMagn[k] * std::cos(phase));
        s.Work[2 * k + 1] = static_cast<float>(s.SynMagn[k] * std::sin(phase));
    }
    for (int32_t k = n + 2; k < 2 * n; ++k) s.Work[k] = 0.0f;

    ComplexFft(s.Work, n, 1);

    // Analysis and overlap-add both apply the Hann window: with 16-fold overlap
    // the squared windows add up to 6, which 2 / (half * 16) alone would turn
    // into a gain of 1.5. Dividing by 1.5 more gives the input back at unity.
    for (int32_t k = 0; k < n; ++k) {
        const double w = s.Window[k];
        s.OutputAccum[k] = static_cast<float>(s.OutputAccum[k] + 2.0 * w * s.Work[2 * k] / (half * Oversampling * HannSquareOverlap));
    }
    std::memcpy(s.OutFifo, s.OutputAccum, sizeof(float) * static_cast<size_t>(step));
    std::memmove(s.OutputAccum, s.OutputAccum + step, sizeof(float) * static_cast<size_t>(n));
    std::memmove(s.InFifo, s.InFifo + step, sizeof(float) * static_cast<size_t>(latency));
}

void PhaseVocoderPitchShift(double factor, int32_t count, int32_t n, double rate, const float* in, float* out) {
    const int32_t latency = n - n / Oversampling;
    if (State.Rover == 0) State.Rover = latency;
    for (int32_t i = 0; i < count; ++i) {
        State.InFifo[State.Rover] = in[i];
        out[i] = State.OutFifo[State.Rover - latency];
        ++State.Rover;
        if (State.Rover >= n) {
            State.Rover = latency;
            ProcessFrame(factor, n, rate);
        }
    }
}

} // namespace

// Shifts 8192 samples in place by 'factor' (0.5 .. 2.0). Returns 1, or 0 with the
// samples untouched when an argument is refused.
ZV_EXPORT int32_t Service01(float factor, int32_t rate, int32_t frameSize, int16_t* samples) {
    if (frameSize == 0) frameSize = 2048;
    if (!ValidFrameSize(frameSize)) return 0;
    if (!(factor >= 0.5f && factor <= 2.0f)) return 0;
    // A rate of 0 or less has no bin width; it would fill the stream with NaNs.
    if (rate <= 0 || samples == nullptr) return 0;

    // The queues only make sense for the frame size they were filled with.
    if (!State.Initialised || State.FrameSize != frameSize) ClearState(frameSize);

    const float g = factor < 0.6f ? factor : 0.6f;
    const float outGain = 0.8f / g;
    float x[BlockSamples];
    for (int i = 0; i < BlockSamples; ++i) x[i] = samples[i] * (1.0f / 32768.0f) * g;

    PhaseVocoderPitchShift(factor, BlockSamples, frameSize, static_cast<double>(rate), x, x);

    for (int i = 0; i < BlockSamples; ++i) {
        double t = std::trunc(static_cast<double>(x[i] * 32767.0f));
        if (!std::isfinite(t)) t = 0.0;
        double v = std::trunc(t * outGain);
        if (std::fabs(v) > 32767.0) v = v > 0 ? 32767.0 : -32767.0;
        samples[i] = static_cast<int16_t>(v);
    }
    return 1;
}
