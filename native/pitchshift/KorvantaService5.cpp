// KorvantaService5: phase-vocoder pitch shifter for 16-bit mono samples.
//
// Service01 shifts blocks of 8192 samples through one analysis stream per
// process: its state is cleared by the first call and then runs on from call
// to call, so successive blocks form one continuous signal. PitchShifterNew,
// PitchShifterRun and PitchShifterFree give a caller a stream of its own,
// fed in pieces of any length; two of them run at once.
//
// A stream is worked out frame by frame as described, but the frames of a
// piece are computed together: the analysis of every frame (its transform
// and the phases of its bins) depends on the input alone, and so does the
// synthesis once the running phase sums are known, so both run for many
// frames at once, on the caller's threads; the phase sums, cheap and
// sequential, run in order in between, and each synthesis task adds up the
// samples of its own frames, its first few sums finished after the task
// before. Every value is computed with the same operations in the same order
// as frame-by-frame processing, so the results are the same bit for bit. A
// caller's own stream, of one factor, works out only the bins that factor
// uses.
#include "dsp/FastTrig.h"
#include "dsp/PitchShifterWorkers.h"
#include "dsp/Radix2Fft.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

// Vector values pass only between functions built for their width.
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
// Frames worked out together, and by one task. A batch's bins and a piece's
// samples stay within a core's own cache, as both channels run at once
// beside other programs.
constexpr int32_t FramesPerBatch = 256;
constexpr int32_t FramesPerTask = 64;
// Samples a stream takes in at once.
constexpr int32_t PieceSamples = 1 << 15;
// The loops over bins run whole vectors of eight: their arrays have room up
// to the next multiple, and the values past the bins, worked out like the
// others but each from its own, are never used.
constexpr int32_t Whole = 8;
int32_t WholeVectors(int32_t n) { return (n + Whole - 1) / Whole * Whole; }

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
    std::vector<double> PhaseBinAt;  // [p]: the same as numbers, zeros up to whole vectors
    std::vector<int32_t> SynBin;     // [t]: synthesis bins
    // [t]: the one or two analysis bins that land on SynBin[t] (Bins: none),
    // and p of the one whose frequency it takes (the number of phase bins:
    // none). A factor of 0.5 or more lands at most two on one.
    std::vector<int32_t> First, Second, FreqOf;
    std::vector<int32_t> SynAt;      // [t]: SynBin[t]'s place in bit-reversed order
    // [t]: SynBin[t] times the bin width and times the expected phase
    // advance, zeros up to whole vectors: the phase sums past the bins stay 0.
    std::vector<double> SynBinWidth;
    std::vector<double> SynExpected;
    int32_t Row = 0;                 // a frame's synthesis bins in a batch, whole vectors
    bool Gather = false;             // PhaseBin is not 0, 1, 2 ..
    // No synthesis bin above N/4 (N >= 64): in bit-reversed order the
    // spectrum is zero but at multiples of four and at 2, kept packed:
    // [t] SynBin[t]'s place there, N/4 standing for 2.
    bool QuarterBand = false;
    std::vector<int32_t> QuarterAt;
    bool FreqInOrder = false;        // FreqOf is 0, 1, 2 ..
    int32_t Paired = 0;              // t below it: First 2t, Second 2t + 1, frequencies in order
    int32_t Single = 0;              // t below it: First t, no Second, frequencies in order (Paired 0)
    int32_t OddPhases = 0;           // p below it: PhaseBin 2p + 1
    uint64_t Id = 0;                 // told apart from every other plan of the process
};

Plan MakePlan(int32_t n, double factor, double rate, bool everyBin, const std::vector<int32_t>& reversed) {
    static std::atomic<uint64_t> plans{0};
    const int32_t half = n / 2;
    Plan p;
    p.Id = ++plans;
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
        if (to[u] - from[u] > 2) throw std::invalid_argument("factor");
        p.SynBin.push_back(j);
        p.First.push_back(to[u] == 0 ? p.Bins : from[u]);
        p.Second.push_back(to[u] - from[u] == 2 ? from[u] + 1 : p.Bins);
        p.SynAt.push_back(reversed[u]);
        if (everyBin) p.FreqOf.push_back(to[u] - 1);
        else {
            p.FreqOf.push_back(static_cast<int32_t>(p.PhaseBin.size()));
            p.PhaseBin.push_back(to[u] - 1);
        }
    }
    if (everyBin)
        for (int32_t k = 0; k <= half; ++k) p.PhaseBin.push_back(k);
    for (int32_t& of : p.FreqOf)
        if (of < 0) of = static_cast<int32_t>(p.PhaseBin.size());
    p.FreqInOrder = true;
    for (size_t t = 0; t < p.FreqOf.size(); ++t)
        if (p.FreqOf[t] != static_cast<int32_t>(t)) p.FreqInOrder = false;
    p.Gather = false;
    for (size_t i = 0; i < p.PhaseBin.size(); ++i) {
        p.PhaseBinAt.push_back(p.PhaseBin[i]);
        if (p.PhaseBin[i] != static_cast<int32_t>(i)) p.Gather = true;
    }
    if (p.FreqInOrder)
        while (p.Paired < static_cast<int32_t>(p.SynBin.size()) && p.First[static_cast<size_t>(p.Paired)] == 2 * p.Paired &&
               p.Second[static_cast<size_t>(p.Paired)] == 2 * p.Paired + 1)
            ++p.Paired;
    if (p.FreqInOrder && p.Paired == 0)
        while (p.Single < static_cast<int32_t>(p.SynBin.size()) && p.First[static_cast<size_t>(p.Single)] == p.Single &&
               p.Second[static_cast<size_t>(p.Single)] == p.Bins)
            ++p.Single;
    while (p.OddPhases < static_cast<int32_t>(p.PhaseBin.size()) && p.PhaseBin[static_cast<size_t>(p.OddPhases)] == 2 * p.OddPhases + 1)
        ++p.OddPhases;
    p.QuarterBand = n >= 64 && !p.SynBin.empty() && p.SynBin.back() <= n / 4;
    if (p.QuarterBand)
        for (int32_t at : p.SynAt) p.QuarterAt.push_back(at % 4 == 0 ? at / 4 : n / 4);
    const double binWidth = rate / n, expected = 2.0 * Pi * (n / Oversampling) / n;
    for (int32_t j : p.SynBin) {
        p.SynBinWidth.push_back(j * binWidth);
        p.SynExpected.push_back(j * expected);
    }
    p.Row = WholeVectors(static_cast<int32_t>(p.SynBin.size()));
    p.PhaseBinAt.resize(static_cast<size_t>(WholeVectors(static_cast<int32_t>(p.PhaseBinAt.size()))), 0.0);
    p.SynBinWidth.resize(static_cast<size_t>(p.Row), 0.0);
    p.SynExpected.resize(static_cast<size_t>(p.Row), 0.0);
    return p;
}

// What the frames of a batch hand from one step to the next, [frame][t].
// The spaces only grow: a batch shorter than the last leaves the rest unused.
struct Batch {
    int32_t Frames = 0;
    float* Out = nullptr;          // Step samples per frame
    std::vector<float> LastPhase;  // [p]: the phases of the batch's last frame
    std::vector<float> SynMagn;
    std::vector<float> SynPhase;   // the frequency, then the phase sum after the frame
    // What the frames of a task add to the sums of the task's first Latency
    // samples, which earlier frames add to first: [task][cell] (HeadCells
    // cells a task, frame after frame), and the sums its frames leave for the
    // next task's first Latency samples: [task][i].
    std::vector<double> Head;
    std::vector<float> Tail;
};

template <class T>
void AtLeast(std::vector<T>& v, size_t n) {
    if (v.size() < n) v.resize(n);
}

// One stream's state, as described, and the tables of its frame size.
struct Stream {
    int32_t N = 0, Half = 0, Step = 0, Latency = 0;
    std::vector<double> Window;        // Hann window of N
    std::vector<double> Window2;       // twice that
    std::vector<int32_t> Reversed;     // bit-reversed order of N
    zv::Radix2Twiddles Forward, Inverse;
    std::vector<float> InFifo;         // N
    std::vector<float> OutFifo;        // Step
    std::vector<float> Accum;          // N: the overlap-add sums after the last shift
    std::vector<float> Zeros;          // N: the imaginary parts of a frame to analyse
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
    std::vector<float> Input, Made;

    explicit Stream(int32_t n) : N(n), Half(n / 2), Step(n / Oversampling), Latency(n - n / Oversampling) {
        Window.resize(static_cast<size_t>(n));
        for (int32_t k = 0; k < n; ++k) Window[static_cast<size_t>(k)] = 0.5 - 0.5 * std::cos(2.0 * Pi * k / n);
        for (double v : Window) Window2.push_back(2.0 * v);
        Reversed = zv::BitReversedOrder(n);
        Forward = TwiddlesFor(n, -1);
        Inverse = TwiddlesFor(n, 1);
        InFifo.assign(static_cast<size_t>(n), 0.0f);
        OutFifo.assign(static_cast<size_t>(Step), 0.0f);
        Accum.assign(static_cast<size_t>(n), 0.0f);
        Zeros.assign(static_cast<size_t>(n), 0.0f);
        LastPhase.assign(static_cast<size_t>(Half) + 1, 0.0f);
        SumPhase.assign(static_cast<size_t>(WholeVectors(Half + 1)), 0.0f);
    }
};

struct FrameJob {
    Stream* S;
    Batch* B;
    const Plan* P;
    const float* X;        // the input; frame f of the batch covers X[f * Step .. f * Step + N - 1]
    double Factor, Rate;
};

// Frame r of a task adds to its first Latency samples from sample r * Step
// on: Latency - r * Step terms, r < Oversampling - 1.
int32_t HeadCells(int32_t step) { return step * (Oversampling - 1) * Oversampling / 2; }

// A worker's own work space, kept from task to task.
struct Scratch {
    std::vector<float> Windowed, Re, Im, Magn, PhaseRe, PhaseIm, Last, Freq, BinRe, BinIm;
    std::vector<double> Phase, Sine, Cosine;
    std::vector<float> Sums;
    // A synthesis frame's bins in bit-reversed order, or packed (Plan::
    // QuarterBand): zero but for the synthesis bins of the plan SpectrumOf,
    // which every frame writes anew.
    std::vector<float> SpectrumRe, SpectrumIm;
    uint64_t SpectrumOf = 0;
    void Size(int32_t n) {
        const size_t u = static_cast<size_t>(n) + 1;   // a zero past the bins
        for (std::vector<float>* v : {&Windowed, &Re, &Im, &Magn, &PhaseRe, &PhaseIm, &Last, &Freq, &BinRe, &BinIm}) AtLeast(*v, u);
        for (std::vector<double>* v : {&Phase, &Sine, &Cosine}) AtLeast(*v, u);
        AtLeast(Sums, static_cast<size_t>(FramesPerTask + 1) * u);
    }
    void Spectrum(int32_t n, const Plan& plan) {
        if (SpectrumOf == plan.Id && SpectrumRe.size() == static_cast<size_t>(n)) return;
        SpectrumRe.assign(static_cast<size_t>(n), 0.0f);
        SpectrumIm.assign(static_cast<size_t>(n), 0.0f);
        SpectrumOf = plan.Id;
    }
};
thread_local Scratch Own;

// The address once per task: in a library loaded at run time every use of a
// thread-local variable is a call, and the compiler would rather repeat it.
__attribute__((noinline)) Scratch& OwnScratch() { return Own; }

#define ZV_AVX512F_ __attribute__((target("avx512f,avx512dq")))

// ---- the loops over bins and samples, vector by vector: the same operations in the same order

#define ZV_KERNELS "native/pitchshift/FrameKernels.inc"
#include "dsp/EveryWidth.inc"

// kernel(args..., from, n) over [0, n): whole vectors of the widest kind in
// use, then the rest one value at a time.
#define ZV_LANES(kernel, n, ...)                                                                       \
    plain::kernel<zv::fasttrig::One>(__VA_ARGS__,                                                                    \
                       zv::HaveAvx512() ? avx512::kernel<zv::fasttrig::Eight>(__VA_ARGS__, 0, n)                      \
                       : zv::HaveAvx2() ? avx2::kernel<zv::fasttrig::Four>(__VA_ARGS__, 0, n)                         \
                                        : 0,                                                           \
                       n)

// The windowed frame in bit-reversed order for n >= 512 on AVX-512, without
// scattering it value by value: position 32c + e holds sample
// rev5(e) M + rev(c) (M = n / 32, rev(c) c's bits reversed among log2 M), so
// for sixteen c at a time the 32 rows e of sixteen samples in a row are
// windowed, turned into sixteen columns of 32, and each column stored whole.
ZV_AVX512F_ void Transpose16(__m512* r) {
    __m512 t[16], u[16], v[16];
    for (int i = 0; i < 8; ++i) {
        t[2 * i] = _mm512_maskz_unpacklo_ps(0xFFFF, r[2 * i], r[2 * i + 1]);
        t[2 * i + 1] = _mm512_maskz_unpackhi_ps(0xFFFF, r[2 * i], r[2 * i + 1]);
    }
    for (int i = 0; i < 4; ++i) {
        u[4 * i] = _mm512_maskz_shuffle_ps(0xFFFF, t[4 * i], t[4 * i + 2], 0x44);
        u[4 * i + 1] = _mm512_maskz_shuffle_ps(0xFFFF, t[4 * i], t[4 * i + 2], 0xEE);
        u[4 * i + 2] = _mm512_maskz_shuffle_ps(0xFFFF, t[4 * i + 1], t[4 * i + 3], 0x44);
        u[4 * i + 3] = _mm512_maskz_shuffle_ps(0xFFFF, t[4 * i + 1], t[4 * i + 3], 0xEE);
    }
    for (int g = 0; g < 2; ++g)
        for (int i = 0; i < 4; ++i) {
            v[8 * g + i] = _mm512_maskz_shuffle_f32x4(0xFFFF, u[8 * g + i], u[8 * g + 4 + i], 0x88);
            v[8 * g + 4 + i] = _mm512_maskz_shuffle_f32x4(0xFFFF, u[8 * g + i], u[8 * g + 4 + i], 0xDD);
        }
    for (int i = 0; i < 8; ++i) {
        r[i] = _mm512_maskz_shuffle_f32x4(0xFFFF, v[i], v[8 + i], 0x88);
        r[8 + i] = _mm512_maskz_shuffle_f32x4(0xFFFF, v[i], v[8 + i], 0xDD);
    }
}

ZV_AVX512F_ void WindowColumns(const float* x, const double* w, const int32_t* reversed, float* re, int32_t n) {
    const int32_t m = n / 32;
    for (int32_t c0 = 0; c0 < m; c0 += 16)
        for (int32_t half = 0; half < 2; ++half) {
            __m512 r[16];
            for (int32_t e = 0; e < 16; ++e) {
                const size_t at = static_cast<size_t>(reversed[static_cast<size_t>(16 * half + e) * m]) * m + c0;
                const __m256 lo = _mm512_maskz_cvtpd_ps(0xFF, _mm512_mul_pd(_mm512_maskz_cvtps_pd(0xFF, _mm256_loadu_ps(x + at)),
                                                                            _mm512_loadu_pd(w + at)));
                const __m256 hi = _mm512_maskz_cvtpd_ps(0xFF, _mm512_mul_pd(_mm512_maskz_cvtps_pd(0xFF, _mm256_loadu_ps(x + at + 8)),
                                                                            _mm512_loadu_pd(w + at + 8)));
                r[e] = _mm512_castpd_ps(_mm512_maskz_insertf64x4(0xFF, _mm512_castps_pd(_mm512_castps256_ps512(lo)), _mm256_castps_pd(hi), 1));
            }
            Transpose16(r);
            for (int32_t cc = 0; cc < 16; ++cc)
                _mm512_storeu_ps(re + static_cast<size_t>(reversed[static_cast<size_t>(c0 + cc)] >> 5) * 32 + 16 * half, r[cc]);
        }
}

// Analysis of one frame: windowed transform, then the magnitudes of bins
// 0 .. Bins - 1 and the phases of the plan's phase bins.
void Analyse(const Stream& s, const Plan& plan, const float* x, Scratch& w, bool libraryTrig) {
    const int32_t n = s.N, bins = plan.Bins, phases = static_cast<int32_t>(plan.PhaseBin.size());
    float* re = w.Re.data();
    float* im = w.Im.data();
    if (n >= 512 && zv::HaveAvx512()) WindowColumns(x, s.Window.data(), s.Reversed.data(), w.Windowed.data(), n);
    else ZV_LANES(Window, n, x, s.Window.data(), s.Reversed.data(), w.Windowed.data());
    if (n >= 32 && zv::HaveAvx512()) zv::radix2::PassesRealInput512(w.Windowed.data(), s.Zeros.data(), re, im, s.Forward);
    else zv::Radix2Passes(w.Windowed.data(), s.Zeros.data(), re, im, s.Forward);
    ZV_LANES(Magnitudes, WholeVectors(bins), re, im, w.Magn.data());
    const float* pr = re;
    const float* pi = im;
    if (plan.Gather) {
        const int32_t odd = plan.OddPhases;
        ZV_LANES(PickOdd, odd, re, w.PhaseRe.data());
        ZV_LANES(PickOdd, odd, im, w.PhaseIm.data());
        ZV_LANES(Pick, phases - odd, re, plan.PhaseBin.data() + odd, w.PhaseRe.data() + odd);
        ZV_LANES(Pick, phases - odd, im, plan.PhaseBin.data() + odd, w.PhaseIm.data() + odd);
        pr = w.PhaseRe.data();
        pi = w.PhaseIm.data();
    }
    double* phase = w.Phase.data();
    if (!libraryTrig) {
        zv::fasttrig::Atan2(pi, pr, phase, WholeVectors(phases));
        return;
    }
    for (int32_t p = 0; p < phases; ++p) phase[p] = std::atan2(static_cast<double>(pi[p]), static_cast<double>(pr[p]));
}

// After the synthesis of a batch, task after task: the first Latency sums
// of each task, from the sums 'carry' that the frames before it left, then
// the sums it leaves for the next task.
struct Stitching {
    int32_t Step, Latency, Frames;
    const double* Head;
    const float* Tail;
    float* Out;
    float* Carry;
};

void Stitch(const Stitching& st) {
    const int32_t step = st.Step, lat = st.Latency;
    float* carry = st.Carry;
    for (int32_t a = 0, task = 0; a < st.Frames; a += FramesPerTask, ++task) {
        const int32_t count = std::min(FramesPerTask, st.Frames - a);
        const double* head = st.Head + static_cast<size_t>(task) * HeadCells(step);
        for (int32_t r = 0; r < count && r * step < lat; ++r) {
            ZV_LANES(AddTerms, lat - r * step, carry + r * step, head);
            head += lat - r * step;
        }
        const int32_t done = std::min(lat, count * step);
        std::copy_n(carry, done, st.Out + static_cast<size_t>(a) * step);
        // What is left for the next task: the rest of these sums, then the
        // task's own.
        std::copy(carry + done, carry + lat, carry);
        const float* tail = st.Tail + static_cast<size_t>(task) * lat;
        std::copy(tail + (lat - done), tail + lat, carry + (lat - done));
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

// The stages, plain and for AVX2, and the one of the width in use.
#define ZV_KERNELS "native/pitchshift/FrameStages.inc"
#define ZV_UP_TO_AVX2
#include "dsp/EveryWidth.inc"
#define ZV_STAGE(stage) (zv::HaveAvx2() ? avx2::stage : plain::stage)

// The samples scaled into the stream and back, as Service01 has it.
struct Gains {
    float In, Out;
    explicit Gains(float factor) : In(factor < 0.6f ? factor : 0.6f), Out(0.8f / In) {}
};

// 'count' samples through the stream, in place: a sample enters the input
// queue at the rover, the output queue gives the sample the rover passes, and
// every time the rover reaches N a frame is processed and the rover goes back
// to the latency.
void StreamSamples(Stream& s, double factor, double rate, const Gains& g, int16_t* samples, int32_t count,
                   const PitchShifterWorkers* workers) {
    const int32_t n = s.N, step = s.Step, lat = s.Latency;
    if (s.Rover == 0) s.Rover = lat;
    const int32_t r = s.Rover;
    // The input queue's samples, then the new ones: frame f covers
    // x[f * Step .. f * Step + N - 1].
    std::vector<float>& x = s.Input;
    const size_t used = static_cast<size_t>(r) + static_cast<size_t>(count);
    AtLeast(x, used);
    std::copy_n(s.InFifo.data(), r, x.data());
    ZV_STAGE(SamplesIn)(samples, x.data() + r, count, g.In);
    const int32_t first = n - r;   // samples before the first frame
    const int32_t frames = count >= first ? 1 + (count - first) / step : 0;
    // Up to the first frame the output queue gives what it holds.
    ZV_STAGE(SamplesOut)(s.OutFifo.data() + (r - lat), samples, std::min(count, first), g.Out);
    if (frames > 0) {
        // Frame f's outputs are the samples after it, up to the next frame.
        std::vector<float>& made = s.Made;
        AtLeast(made, static_cast<size_t>(frames) * step);
        ZV_STAGE(ProcessFrames)(s, factor, rate, x.data(), frames, made.data(), workers);
        ZV_STAGE(SamplesOut)(made.data(), samples + first, count - first, g.Out);
        std::copy_n(made.data() + static_cast<size_t>(frames - 1) * step, step, s.OutFifo.data());
        s.Rover = lat + (count - first - (frames - 1) * step);
    } else {
        s.Rover = r + count;
    }
    std::copy_n(x.data() + (used - static_cast<size_t>(s.Rover)), s.Rover, s.InFifo.data());
}

void Shift(Stream& s, float factor, int32_t rate, int16_t* samples, int32_t count, const PitchShifterWorkers* workers) {
    const Gains g(factor);
    if (!s.FixedFactor) s.Bins = MakePlan(s.N, factor, rate, true, s.Reversed);
    // A piece at a time: the stream gives the same samples however it is fed,
    // and its work space stays small and in the cache.
    for (int32_t at = 0; at < count; at += PieceSamples)
        StreamSamples(s, factor, static_cast<double>(rate), g, samples + at, std::min(PieceSamples, count - at), workers);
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
        s->Bins = MakePlan(s->N, factor, rate, false, s->Reversed);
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
