// KorvantaService5: phase-vocoder pitch shifter for 16-bit mono samples.
//
// Service01 shifts blocks of 8192 samples through one analysis stream per
// process: its state is cleared by the first call and then runs on from call
// to call, so successive blocks form one continuous signal. PitchShifterNew,
// PitchShifterRun and PitchShifterFree give a caller a stream of its own,
// fed in pieces of any length; two of them run at once.
//
// A stream is worked out frame by frame as the Part's loops have it, but the
// frames of a piece are computed together: the analysis of every frame (its
// transform and the phases of its bins) depends on the input alone, and so
// does the synthesis once the running phase sums are known, so both run for
// many frames at once, on the caller's threads; the phase sums and the
// overlap-add, cheap and sequential, run in order in between. Every value is
// computed with the same operations in the same order as frame-by-frame
// processing, so the results are the same bit for bit.
#include "dsp/FastTrig.h"
#include "dsp/PitchShifterWorkers.h"
#include "dsp/Radix2Fft.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

// Vector values pass only between AVX2 functions.
#pragma GCC diagnostic ignored "-Wpsabi"

#define ZV_EXPORT extern "C" __attribute__((visibility("default")))


namespace {

constexpr int BlockSamples = 8192;
constexpr int Oversampling = 16;
constexpr double Pi = 3.14159265358979323846;
// Analysis and overlap-add both apply the Hann window: with 16-fold overlap
// the squared windows add up to 6, which 2 / (half * 16) alone would turn
// into a gain of 1.5. Dividing by 1.5 more gives the input back at unity.
constexpr double HannSquareOverlap = 1.5;
// Frames worked out together, and by one task.
constexpr int32_t FramesPerBatch = 256;
constexpr int32_t FramesPerTask = 32;
// Samples a stream takes in at once.
constexpr int32_t PieceSamples = 1 << 15;

bool ValidFrameSize(int32_t n) {
    switch (n) {
    case 32: case 64: case 128: case 256: case 512: case 1024: case 2048: case 4096: case 8192:
        return true;
    default:
        return false;
    }
}

// The complex transform of the frames: n interleaved pairs put in bit-reversed
// order, then round(log2 n) passes; the twiddle of a pass of half size h
// starts at (1, 0) and turns by pi / h, taken in single precision, once per
// pair index. Sign -1 forward, +1 inverse; no scaling.
zv::Radix2Twiddles TwiddlesFor(int32_t n, int sign) {
    zv::Radix2Twiddles t;
    t.N = n;
    t.Ur.resize(static_cast<size_t>(n) - 1);
    t.Ui.resize(static_cast<size_t>(n) - 1);
    for (int32_t h = 1; h < n; h *= 2) {
        const float arg = static_cast<float>(Pi / h);
        const float wr = std::cos(arg);
        const float wi = static_cast<float>(sign) * std::sin(arg);
        float ur = 1.0f, ui = 0.0f;
        for (int32_t m = 0; m < h; ++m) {
            t.Ur[static_cast<size_t>(h - 1 + m)] = ur;
            t.Ui[static_cast<size_t>(h - 1 + m)] = ui;
            const float next = ur * wr - ui * wi;
            ui = ur * wi + ui * wr;
            ur = next;
        }
    }
    return t;
}

// Which bins a frame works on. Every analysis bin k below Bins lands on
// synthesis bin trunc(k * factor); the synthesis bin adds up their
// magnitudes and takes the frequency of the last of them. Only that last
// bin's phase is needed, and only synthesis bins something lands on have a
// magnitude: a stream of one factor works out just those (compact, indexed
// by p and t). Service01's stream keeps every bin, as its factor may change
// from call to call.
struct Plan {
    int32_t Bins = 0;
    std::vector<int32_t> PhaseBin;   // [p]: analysis bins whose phases are worked out and kept
    std::vector<double> PhaseBinAt;  // [p]: the same as numbers
    std::vector<int32_t> SynBin;     // [t]: synthesis bins
    std::vector<int32_t> From, To;   // [t]: the analysis bins From .. To - 1 land on SynBin[t]
    std::vector<int32_t> FreqOf;     // [t]: p of the bin whose frequency SynBin[t] takes; -1: none
    std::vector<int32_t> SynAt;      // [t]: SynBin[t]'s place in bit-reversed order
    bool Gather = false;             // PhaseBin is not 0, 1, 2 ..
    bool OneEach = false;            // From[t] = t, To[t] = t + 1
};

Plan MakePlan(int32_t half, double factor, bool everyBin, const std::vector<int32_t>& reversed) {
    Plan p;
    auto target = [&](int32_t k) { return static_cast<int64_t>(k * factor); };
    while (p.Bins <= half && target(p.Bins) <= half) ++p.Bins;
    std::vector<int32_t> from(static_cast<size_t>(half) + 1, 0), to(static_cast<size_t>(half) + 1, 0);
    for (int32_t k = 0; k < p.Bins; ++k) {
        const size_t j = static_cast<size_t>(target(k));
        if (to[j] == 0) from[j] = k;
        to[j] = k + 1;
    }
    for (int32_t j = 0; j <= half; ++j) {
        const size_t u = static_cast<size_t>(j);
        if (!everyBin && to[u] == 0) continue;
        p.SynBin.push_back(j);
        p.From.push_back(from[u]);
        p.To.push_back(to[u]);
        p.SynAt.push_back(reversed[u]);
        if (everyBin) p.FreqOf.push_back(to[u] - 1);
        else {
            p.FreqOf.push_back(static_cast<int32_t>(p.PhaseBin.size()));
            p.PhaseBin.push_back(to[u] - 1);
        }
    }
    if (everyBin)
        for (int32_t k = 0; k <= half; ++k) p.PhaseBin.push_back(k);
    p.Gather = p.OneEach = true;
    for (size_t i = 0; i < p.PhaseBin.size(); ++i) {
        p.PhaseBinAt.push_back(p.PhaseBin[i]);
        if (p.PhaseBin[i] != static_cast<int32_t>(i)) p.Gather = false;
    }
    p.Gather = !p.Gather;
    for (size_t t = 0; t < p.SynBin.size(); ++t)
        if (p.From[t] != static_cast<int32_t>(t) || p.To[t] != static_cast<int32_t>(t) + 1) p.OneEach = false;
    return p;
}

// What the frames of a batch hand from one step to the next, [frame][t].
// The spaces only grow: a batch shorter than the last leaves the rest unused.
struct Batch {
    int32_t Frames = 0;
    std::vector<float> LastPhase;  // [p]: the phases of the batch's last frame
    std::vector<float> SynMagn;
    std::vector<double> SynStep;   // what the bin's phase sum grows by
    std::vector<float> SynPhase;   // the phase sum after the frame
    std::vector<double> Term;      // [frame][k]: what the frame adds to the overlap-add sums
};

template <class T>
void AtLeast(std::vector<T>& v, size_t n) {
    if (v.size() < n) v.resize(n);
}

// One stream's state, as the Part keeps it, and the tables of its frame size.
struct Stream {
    int32_t N = 0, Half = 0, Step = 0, Latency = 0;
    std::vector<double> Window;        // Hann window of N
    std::vector<int32_t> Reversed;     // bit-reversed order of N
    zv::Radix2Twiddles Forward, Inverse;
    std::vector<float> InFifo;         // N
    std::vector<float> OutFifo;        // Step
    std::vector<float> Accum;          // N: the overlap-add sums after the last shift
    std::vector<float> LastPhase;      // [p] of the plan
    std::vector<float> SumPhase;       // [t] of the plan
    int32_t Rover = 0;
    // A caller's own stream keeps one factor and rate, and its plan. Its
    // phases, sines and cosines come four at a time (dsp/FastTrig.h), within
    // a unit in the last place of the library functions Service01 uses.
    bool FixedFactor = false;
    float Factor = 1.0f;
    int32_t Rate = 0;
    Plan Bins;
    // Work space kept from call to call: two batches of frames.
    Batch Work[2];
    std::vector<float> Input, Made, Scaled;

    explicit Stream(int32_t n) : N(n), Half(n / 2), Step(n / Oversampling), Latency(n - n / Oversampling) {
        Window.resize(static_cast<size_t>(n));
        for (int32_t k = 0; k < n; ++k) Window[static_cast<size_t>(k)] = 0.5 - 0.5 * std::cos(2.0 * Pi * k / n);
        Reversed = zv::BitReversedOrder(n);
        Forward = TwiddlesFor(n, -1);
        Inverse = TwiddlesFor(n, 1);
        InFifo.assign(static_cast<size_t>(n), 0.0f);
        OutFifo.assign(static_cast<size_t>(Step), 0.0f);
        Accum.assign(static_cast<size_t>(n), 0.0f);
        LastPhase.assign(static_cast<size_t>(Half) + 1, 0.0f);
        SumPhase.assign(static_cast<size_t>(Half) + 1, 0.0f);
    }
};

struct FrameJob {
    Stream* S;
    Batch* B;
    const Plan* P;
    const float* X;        // the input; frame f of the batch covers X[f * Step .. f * Step + N - 1]
    double Factor, Rate;
};

// A worker's own work space, kept from task to task.
struct Scratch {
    std::vector<float> Re, Im, Magn, PhaseRe, PhaseIm, Last, Freq;
    std::vector<double> Phase, Sine, Cosine;
    void Size(int32_t n) {
        const size_t u = static_cast<size_t>(n);
        for (std::vector<float>* v : {&Re, &Im, &Magn, &PhaseRe, &PhaseIm, &Last, &Freq}) AtLeast(*v, u);
        for (std::vector<double>* v : {&Phase, &Sine, &Cosine}) AtLeast(*v, u);
    }
};
thread_local Scratch Own;

// ---- four values at a time: the same operations in the same order -----------------

// re[rev[k]] = x[k] * w[k], k < n, a multiple of 4.
__attribute__((target("avx2"))) void WindowFour(const float* x, const double* w, const int32_t* rev, float* re, int32_t n) {
    alignas(16) float v[4];
    for (int32_t k = 0; k < n; k += 4) {
        _mm_store_ps(v, _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(x + k)), _mm256_loadu_pd(w + k))));
        for (int32_t j = 0; j < 4; ++j) re[rev[k + j]] = v[j];
    }
}

// magn[k] = 2 sqrt(re^2 + im^2) for the first bins rounded down to a multiple of 4; returns that count.
__attribute__((target("avx2"))) int32_t MagnitudesFour(const float* re, const float* im, float* magn, int32_t bins) {
    int32_t k = 0;
    for (; k + 4 <= bins; k += 4) {
        const __m256d r = _mm256_cvtps_pd(_mm_loadu_ps(re + k)), i = _mm256_cvtps_pd(_mm_loadu_ps(im + k));
        const __m256d m = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(r, r), _mm256_mul_pd(i, i)));
        _mm_storeu_ps(magn + k, _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_set1_pd(2.0), m)));
    }
    return k;
}

// A bin's frequency from its phase advance (AnalyseFrames has the plain form).
inline float BinFrequency(double k, double phase, float& last, double expected, double binWidth) {
    double d = phase - last;
    last = static_cast<float>(phase);
    d -= k * expected;
    // Wrap into -pi..pi: q, d/pi cut toward zero, goes to the even number
    // away from zero (q - 2 trunc(q/2) is its odd part, of its sign); whole
    // numbers all, exact in double precision.
    double q = std::trunc(d / Pi);
    q += q - 2.0 * std::trunc(q * 0.5);
    d -= Pi * q;
    d = Oversampling * d / (2.0 * Pi);
    return static_cast<float>(k * binWidth + d * binWidth);
}

// The same for the first bins rounded down to a multiple of 4, k[i] being bin i's number; returns that count.
__attribute__((target("avx2"))) int32_t BinFrequenciesFour(const double* k, const double* phase, float* last, float* freq,
                                                         int32_t bins, double expected, double binWidth) {
    const __m256d pi = _mm256_set1_pd(Pi), steps = _mm256_set1_pd(static_cast<double>(Oversampling));
    const __m256d twoPi = _mm256_set1_pd(2.0 * Pi), exp = _mm256_set1_pd(expected), bw = _mm256_set1_pd(binWidth);
    constexpr int Trunc = _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC;
    int32_t i = 0;
    for (; i + 4 <= bins; i += 4) {
        const __m256d ph = _mm256_loadu_pd(phase + i);
        __m256d d = _mm256_sub_pd(ph, _mm256_cvtps_pd(_mm_loadu_ps(last + i)));
        _mm_storeu_ps(last + i, _mm256_cvtpd_ps(ph));
        const __m256d kd = _mm256_loadu_pd(k + i);
        d = _mm256_sub_pd(d, _mm256_mul_pd(kd, exp));
        __m256d q = _mm256_round_pd(_mm256_div_pd(d, pi), Trunc);
        q = _mm256_add_pd(q, _mm256_sub_pd(q, _mm256_mul_pd(_mm256_set1_pd(2.0), _mm256_round_pd(_mm256_mul_pd(q, _mm256_set1_pd(0.5)), Trunc))));
        d = _mm256_sub_pd(d, _mm256_mul_pd(pi, q));
        d = _mm256_div_pd(_mm256_mul_pd(steps, d), twoPi);
        _mm_storeu_ps(freq + i, _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(kd, bw), _mm256_mul_pd(d, bw))));
    }
    return i;
}

// Analysis of one frame: windowed transform, then the magnitudes of bins
// 0 .. Bins - 1 and the phases of the plan's phase bins.
void Analyse(const Stream& s, const Plan& plan, const float* x, Scratch& w, bool libraryTrig) {
    const int32_t n = s.N, bins = plan.Bins, phases = static_cast<int32_t>(plan.PhaseBin.size());
    float* re = w.Re.data();
    float* im = w.Im.data();
    const bool wide = zv::HaveAvx2();
    if (wide) WindowFour(x, s.Window.data(), s.Reversed.data(), re, n);
    else
        for (int32_t k = 0; k < n; ++k)
            re[s.Reversed[static_cast<size_t>(k)]] = static_cast<float>(x[k] * s.Window[static_cast<size_t>(k)]);
    std::fill_n(im, n, 0.0f);
    zv::Radix2Passes(re, im, s.Forward);
    float* magn = w.Magn.data();
    for (int32_t k = wide ? MagnitudesFour(re, im, magn, bins) : 0; k < bins; ++k) {
        const double r = re[k], i = im[k];
        magn[k] = static_cast<float>(2.0 * std::sqrt(r * r + i * i));
    }
    const float* pr = re;
    const float* pi = im;
    if (plan.Gather) {
        for (int32_t p = 0; p < phases; ++p) {
            w.PhaseRe[static_cast<size_t>(p)] = re[plan.PhaseBin[static_cast<size_t>(p)]];
            w.PhaseIm[static_cast<size_t>(p)] = im[plan.PhaseBin[static_cast<size_t>(p)]];
        }
        pr = w.PhaseRe.data();
        pi = w.PhaseIm.data();
    }
    double* phase = w.Phase.data();
    if (!libraryTrig) {
        zv::fasttrig::Atan2(pi, pr, phase, phases);
        return;
    }
    for (int32_t p = 0; p < phases; ++p) phase[p] = std::atan2(static_cast<double>(pi[p]), static_cast<double>(pr[p]));
}

// Frames [a, b) of the batch: analysis, bin re-mapping and the phase steps of
// the synthesis. The phase of the frame before a comes from the stream for
// the batch's first frame and is worked out again otherwise.
__attribute__((target_clones("avx2", "default"))) void AnalyseFrames(const FrameJob& job, int32_t a, int32_t b) {
    const Stream& s = *job.S;
    const Plan& plan = *job.P;
    Batch& bt = *job.B;
    const int32_t n = s.N, phases = static_cast<int32_t>(plan.PhaseBin.size()), syn = static_cast<int32_t>(plan.SynBin.size());
    const double binWidth = job.Rate / n;
    const double expected = 2.0 * Pi * s.Step / n;
    const bool libraryTrig = !s.FixedFactor;
    Scratch& w = Own;
    w.Size(n);
    float* last = w.Last.data();
    const double* phase = w.Phase.data();
    if (a == 0) {
        std::copy_n(s.LastPhase.data(), phases, last);
    } else {
        Analyse(s, plan, job.X + static_cast<size_t>(a - 1) * s.Step, w, libraryTrig);
        for (int32_t p = 0; p < phases; ++p) last[p] = static_cast<float>(phase[p]);
    }
    const float* magn = w.Magn.data();
    float* freq = w.Freq.data();
    const double* k = plan.PhaseBinAt.data();
    for (int32_t f = a; f < b; ++f) {
        Analyse(s, plan, job.X + static_cast<size_t>(f) * s.Step, w, libraryTrig);
        int32_t p = zv::HaveAvx2() ? BinFrequenciesFour(k, phase, last, freq, phases, expected, binWidth) : 0;
        for (; p < phases; ++p) freq[p] = BinFrequency(k[p], phase[p], last[p], expected, binWidth);
        float* synMagn = bt.SynMagn.data() + static_cast<size_t>(f) * syn;
        double* step = bt.SynStep.data() + static_cast<size_t>(f) * syn;
        if (plan.OneEach) std::copy_n(magn, syn, synMagn);
        for (int32_t t = 0; t < syn; ++t) {
            const size_t u = static_cast<size_t>(t);
            if (!plan.OneEach) {
                float sum = 0.0f;
                for (int32_t i = plan.From[u]; i < plan.To[u]; ++i) sum = static_cast<float>(static_cast<double>(sum) + magn[i]);
                synMagn[t] = sum;
            }
            const int32_t of = plan.FreqOf[u];
            const float synFreq = of < 0 ? 0.0f : static_cast<float>(static_cast<double>(freq[of]) * job.Factor);
            const int32_t j = plan.SynBin[u];
            double d = (synFreq - j * binWidth) / binWidth;
            d = 2.0 * Pi * d / Oversampling;
            d += j * expected;
            step[t] = d;
        }
    }
    if (b == bt.Frames) std::copy_n(last, phases, bt.LastPhase.data());
}

// Frames [a, b): synthesis from the phase sums, inverse transform, and what
// each adds to the overlap-add sums.
__attribute__((target_clones("avx2", "default"))) void SynthesiseFrames(const FrameJob& job, int32_t a, int32_t b) {
    const Stream& s = *job.S;
    const Plan& plan = *job.P;
    Batch& bt = *job.B;
    const int32_t n = s.N, half = s.Half, syn = static_cast<int32_t>(plan.SynBin.size());
    const double scale = half * Oversampling * HannSquareOverlap;
    Scratch& w = Own;
    w.Size(n);
    float* re = w.Re.data();
    float* im = w.Im.data();
    double* sine = w.Sine.data();
    double* cosine = w.Cosine.data();
    for (int32_t f = a; f < b; ++f) {
        const float* magn = bt.SynMagn.data() + static_cast<size_t>(f) * syn;
        const float* sum = bt.SynPhase.data() + static_cast<size_t>(f) * syn;
        // Straight into bit-reversed order; the negative frequencies stay 0.
        std::fill_n(re, n, 0.0f);
        std::fill_n(im, n, 0.0f);
        if (s.FixedFactor) {
            zv::fasttrig::SinCos(sum, sine, cosine, syn);
        } else {
            for (int32_t t = 0; t < syn; ++t) {
                if (magn[t] == 0.0f) continue;
                sine[t] = std::sin(static_cast<double>(sum[t]));
                cosine[t] = std::cos(static_cast<double>(sum[t]));
            }
        }
        for (int32_t t = 0; t < syn; ++t) {
            // A bin of no magnitude adds nothing, whatever its phase.
            if (magn[t] == 0.0f) continue;
            const size_t r = static_cast<size_t>(plan.SynAt[static_cast<size_t>(t)]);
            re[r] = static_cast<float>(magn[t] * cosine[t]);
            im[r] = static_cast<float>(magn[t] * sine[t]);
        }
        zv::Radix2Passes(re, im, s.Inverse);
        double* term = bt.Term.data() + static_cast<size_t>(f) * n;
        for (int32_t k = 0; k < n; ++k) term[k] = 2.0 * s.Window[static_cast<size_t>(k)] * re[k] / scale;
    }
}

// Tasks of frames of one or two stages at once: first those of stage A over
// its batch, then those of stage B over its own.
// A task of its own may run first: sequential work that needs none of the
// stages' results.
struct StagePair {
    const FrameJob* JobA = nullptr;
    void (*StageA)(const FrameJob&, int32_t, int32_t) = nullptr;
    int32_t TasksA = 0;
    const FrameJob* JobB = nullptr;
    void (*StageB)(const FrameJob&, int32_t, int32_t) = nullptr;
    void (*Alone)(void*) = nullptr;
    void* AloneArg = nullptr;
};

int32_t TasksOf(const FrameJob* job) { return job ? (job->B->Frames + FramesPerTask - 1) / FramesPerTask : 0; }

void RunStages(const PitchShifterWorkers* workers, const FrameJob* jobA, void (*stageA)(const FrameJob&, int32_t, int32_t),
               const FrameJob* jobB, void (*stageB)(const FrameJob&, int32_t, int32_t), void (*alone)(void*) = nullptr,
               void* aloneArg = nullptr) {
    StagePair pair{jobA, stageA, TasksOf(jobA), jobB, stageB, alone, aloneArg};
    const int32_t first = alone ? 1 : 0;
    const int32_t tasks = first + pair.TasksA + TasksOf(jobB);
    auto task = [](void* arg, int32_t i) {
        const StagePair& p = *static_cast<const StagePair*>(arg);
        if (p.Alone) {
            if (i == 0) {
                p.Alone(p.AloneArg);
                return;
            }
            --i;
        }
        const bool a = i < p.TasksA;
        const FrameJob& job = a ? *p.JobA : *p.JobB;
        const int32_t first = (a ? i : i - p.TasksA) * FramesPerTask;
        (a ? p.StageA : p.StageB)(job, first, std::min(job.B->Frames, first + FramesPerTask));
    };
    if (workers && workers->ForEach && tasks > 1) workers->ForEach(workers->Context, tasks, task, &pair);
    else
        for (int32_t i = 0; i < tasks; ++i) task(&pair, i);
}

// The overlap-add, frame after frame: each frame's first Step sums are final,
// then the sums move down by Step.
struct OverlapAdd {
    Stream* S;
    const double* Term;   // [frame][k]
    int32_t Frames;
    float* Out;           // Step samples per frame
};

__attribute__((target_clones("avx2", "default"))) void RunOverlapAdd(const OverlapAdd& a) {
    const int32_t n = a.S->N, step = a.S->Step;
    float* acc = a.S->Accum.data();
    for (int32_t f = 0; f < a.Frames; ++f) {
        const double* term = a.Term + static_cast<size_t>(f) * n;
        for (int32_t k = 0; k < n; ++k) acc[k] = static_cast<float>(acc[k] + term[k]);
        std::memcpy(a.Out + static_cast<size_t>(f) * step, acc, sizeof(float) * static_cast<size_t>(step));
        std::memmove(acc, acc + step, sizeof(float) * static_cast<size_t>(n - step));
        std::fill(acc + (n - step), acc + n, 0.0f);
    }
}

// The frames of x, a batch at a time: frame f covers x[f * Step .. + N - 1].
// Output sample m of frame f goes to out[f * Step + m]. The synthesis of a
// batch runs together with the analysis of the next one, so that the threads
// wait for each other once a batch; the phase sums and the overlap-add run in
// order in between.
__attribute__((target_clones("avx2", "default"))) void ProcessFrames(Stream& s, double factor, double rate,
                                                                     const float* x, int32_t frames, float* out,
                                                                     const PitchShifterWorkers* workers) {
    const Plan& plan = s.Bins;
    const int32_t n = s.N, step = s.Step;
    const int32_t phases = static_cast<int32_t>(plan.PhaseBin.size()), syn = static_cast<int32_t>(plan.SynBin.size());
    const int32_t batches = (frames + FramesPerBatch - 1) / FramesPerBatch;
    FrameJob jobs[2];
    auto prepare = [&](int32_t b) {
        Batch& bt = s.Work[b % 2];
        const int32_t f0 = b * FramesPerBatch;
        bt.Frames = std::min(FramesPerBatch, frames - f0);
        const size_t cells = static_cast<size_t>(bt.Frames) * syn;
        AtLeast(bt.LastPhase, static_cast<size_t>(phases));
        AtLeast(bt.SynMagn, cells);
        AtLeast(bt.SynStep, cells);
        AtLeast(bt.SynPhase, cells);
        // The overlap-add of the batch before last may still read this
        // space's terms while this batch is prepared: it only grows.
        AtLeast(bt.Term, static_cast<size_t>(bt.Frames) * n);
        jobs[b % 2] = FrameJob{&s, &bt, &plan, x + static_cast<size_t>(f0) * step, factor, rate};
    };
    // After a batch's analysis: the phases its successor starts from, and the
    // running phase sums, frame after frame.
    auto sums = [&](int32_t b) {
        Batch& bt = s.Work[b % 2];
        std::copy_n(bt.LastPhase.data(), phases, s.LastPhase.data());
        float* sum = s.SumPhase.data();
        for (int32_t f = 0; f < bt.Frames; ++f) {
            const double* d = bt.SynStep.data() + static_cast<size_t>(f) * syn;
            float* to = bt.SynPhase.data() + static_cast<size_t>(f) * syn;
            for (int32_t t = 0; t < syn; ++t) {
                sum[t] = static_cast<float>(sum[t] + d[t]);
                to[t] = sum[t];
            }
        }
    };
    // The overlap-add of a batch runs as a task beside the next batch's
    // synthesis and the analysis after it: neither touches the terms it reads
    // (the analysis fills another part of the same batch's space).
    OverlapAdd add{&s, nullptr, 0, out};
    auto addTask = [](void* arg) { RunOverlapAdd(*static_cast<const OverlapAdd*>(arg)); };
    auto added = [&](int32_t b) {
        const Batch& bt = s.Work[b % 2];
        add = OverlapAdd{&s, bt.Term.data(), bt.Frames, out + static_cast<size_t>(b) * FramesPerBatch * step};
    };
    if (batches == 0) return;
    prepare(0);
    RunStages(workers, &jobs[0], AnalyseFrames, nullptr, nullptr);
    sums(0);
    for (int32_t b = 0; b < batches; ++b) {
        const bool more = b + 1 < batches;
        const bool pending = b > 0;
        if (pending) added(b - 1);   // before prepare() sets the frame count of b + 1 in the same space
        if (more) prepare(b + 1);
        RunStages(workers, &jobs[b % 2], SynthesiseFrames, more ? &jobs[(b + 1) % 2] : nullptr, AnalyseFrames,
                  pending ? +addTask : nullptr, &add);
        if (more) sums(b + 1);
    }
    added(batches - 1);
    RunOverlapAdd(add);
}

// 'count' samples through the stream, in[i] going in as out[i] comes out (the
// two may be the same array): a sample enters the input queue at the rover,
// the output queue gives the sample the rover passes, and every time the rover
// reaches N a frame is processed and the rover goes back to the latency.
void StreamSamples(Stream& s, double factor, double rate, const float* in, float* out, int32_t count,
                   const PitchShifterWorkers* workers) {
    const int32_t n = s.N, step = s.Step, lat = s.Latency;
    if (s.Rover == 0) s.Rover = lat;
    const int32_t r = s.Rover;
    // The input queue's samples, then the new ones: frame f covers
    // x[f * Step .. f * Step + N - 1].
    std::vector<float>& x = s.Input;
    const size_t used = static_cast<size_t>(r) + static_cast<size_t>(count);
    if (x.size() < used) x.resize(used);
    std::copy_n(s.InFifo.data(), r, x.data());
    std::copy_n(in, count, x.data() + r);
    const int32_t first = n - r;   // samples before the first frame
    const int32_t frames = count >= first ? 1 + (count - first) / step : 0;
    // Up to the first frame the output queue gives what it holds.
    for (int32_t i = 0; i < std::min(count, first); ++i) out[i] = s.OutFifo[static_cast<size_t>(r + i - lat)];
    if (frames > 0) {
        // Frame f's outputs are the samples after it, up to the next frame.
        std::vector<float>& made = s.Made;
        if (made.size() < static_cast<size_t>(frames) * step) made.resize(static_cast<size_t>(frames) * step);
        ProcessFrames(s, factor, rate, x.data(), frames, made.data(), workers);
        for (int32_t i = first; i < count; ++i) out[i] = made[static_cast<size_t>(i - first)];
        std::copy_n(made.data() + static_cast<size_t>(frames - 1) * step, step, s.OutFifo.data());
        s.Rover = lat + (count - first - (frames - 1) * step);
    } else {
        s.Rover = r + count;
    }
    std::copy_n(x.data() + (used - static_cast<size_t>(s.Rover)), s.Rover, s.InFifo.data());
}

// The samples scaled into the stream and back, as Service01 has it.
struct Gains {
    float In, Out;
    explicit Gains(float factor) : In(factor < 0.6f ? factor : 0.6f), Out(0.8f / In) {}
};

void Shift(Stream& s, float factor, int32_t rate, int16_t* samples, int32_t count, const PitchShifterWorkers* workers) {
    const Gains g(factor);
    if (!s.FixedFactor) s.Bins = MakePlan(s.Half, factor, true, s.Reversed);
    // A piece at a time: the stream gives the same samples however it is fed,
    // and its work space stays small and in the cache.
    std::vector<float>& x = s.Scaled;
    for (int32_t at = 0; at < count; at += PieceSamples) {
        const int32_t m = std::min(PieceSamples, count - at);
        int16_t* piece = samples + at;
        AtLeast(x, static_cast<size_t>(m));
        for (int32_t i = 0; i < m; ++i) x[static_cast<size_t>(i)] = piece[i] * (1.0f / 32768.0f) * g.In;
        StreamSamples(s, factor, static_cast<double>(rate), x.data(), x.data(), m, workers);
        for (int32_t i = 0; i < m; ++i) {
            double t = std::trunc(static_cast<double>(x[static_cast<size_t>(i)] * 32767.0f));
            if (!std::isfinite(t)) t = 0.0;
            double v = std::trunc(t * g.Out);
            if (std::fabs(v) > 32767.0) v = v > 0 ? 32767.0 : -32767.0;
            piece[i] = static_cast<int16_t>(v);
        }
    }
}

bool FactorOk(float factor) { return factor >= 0.5f && factor <= 2.0f; }

// Service01's one stream for the whole process.
std::unique_ptr<Stream> ProcessStream;

} // namespace

// Shifts 8192 samples in place by 'factor' (0.5 .. 2.0). Returns 1, or 0 with the
// samples untouched when an argument is refused.
ZV_EXPORT int32_t Service01(float factor, int32_t rate, int32_t frameSize, int16_t* samples) {
    if (frameSize == 0) frameSize = 2048;
    if (!ValidFrameSize(frameSize)) return 0;
    if (!FactorOk(factor)) return 0;
    // A rate of 0 or less has no bin width; it would fill the stream with NaNs.
    if (rate <= 0 || samples == nullptr) return 0;
    // The queues only make sense for the frame size they were filled with.
    try {
        if (!ProcessStream || ProcessStream->N != frameSize) ProcessStream = std::make_unique<Stream>(frameSize);
        Shift(*ProcessStream, factor, rate, samples, BlockSamples, nullptr);
    } catch (...) {
        return 0;   // out of memory; nothing may leave the library
    }
    return 1;
}

// A stream of the caller's own, as fresh as Service01's after loading, with one
// factor, rate and frame size (0 means 2048). Null when an argument is refused.
ZV_EXPORT void* PitchShifterNew(float factor, int32_t rate, int32_t frameSize) {
    if (frameSize == 0) frameSize = 2048;
    if (!ValidFrameSize(frameSize) || !FactorOk(factor) || rate <= 0) return nullptr;
    try {
        auto s = std::make_unique<Stream>(frameSize);
        s->FixedFactor = true;
        s->Factor = factor;
        s->Rate = rate;
        s->Bins = MakePlan(s->Half, factor, false, s->Reversed);
        return s.release();
    } catch (...) {
        return nullptr;
    }
}

// The next 'count' samples of the stream, shifted in place as Service01 shifts
// its blocks. 'workers' (may be null) lends threads for the frames. Returns 1,
// or 0 when refused.
ZV_EXPORT int32_t PitchShifterRun(void* stream, int16_t* samples, int32_t count, const PitchShifterWorkers* workers) {
    if (!stream || count < 0 || (count > 0 && !samples)) return 0;
    Stream& s = *static_cast<Stream*>(stream);
    try {
        Shift(s, s.Factor, s.Rate, samples, count, workers);
    } catch (...) {
        return 0;   // out of memory; nothing may leave the library
    }
    return 1;
}

ZV_EXPORT void PitchShifterFree(void* stream) { delete static_cast<Stream*>(stream); }
