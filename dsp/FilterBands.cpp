#include "dsp/FilterBands.h"
#include "dsp/ChannelStreams.h"
#include "dsp/SampleRuns.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include <algorithm>
#include <immintrin.h>
#include <cmath>
#include <memory>
#include <optional>

namespace zv {

float BandGain(int32_t level) {
    return static_cast<float>(std::pow(1.03, level) - std::pow(1.03, -50));
}

LongList BandEdges(int32_t count) {
    LongList edges;
    if (count < 1) return edges;
    edges.Resize(count);
    // A single band has no growth factor; it keeps the lowest edge.
    const double r = count >= 2 ? std::pow(1000.0, 1.0 / (count - 1)) : 1.0;
    double value = 20.0;
    for (int32_t i = 1; i <= count; ++i) {
        edges[i] = 4 * static_cast<int32_t>(std::floor(value / 4.0));
        value *= r;
    }
    return edges;
}

int32_t BandHalfWindow(int32_t rate, int32_t edge) {
    if (edge <= 0) return 0;
    return CLngClamp(static_cast<double>(rate) / edge / 2.0);
}

BandSplitter::BandSplitter(int32_t w, int64_t n) : W(w), N(n) {}

int32_t* BandSplitter::Room(int32_t count) {
    const size_t at = Z.size();
    Z.resize(at + static_cast<size_t>(std::max(count, 0)));
    return Z.data() + at;
}

size_t BandSplitter::Took(int32_t count) {
    if (count <= 0 || Received >= N) return 0;
    const int32_t take = static_cast<int32_t>(std::min<int64_t>(count, N - Received));
    Z.resize(Z.size() - static_cast<size_t>(count - take));   // what came past N is not input
    // W copies of x(1) stand for the positions before it.
    if (Received == 0) Z.insert(Z.begin() + static_cast<std::ptrdiff_t>(ZAt), static_cast<size_t>(W), Z[ZAt]);
    Received += take;
    const bool ends = Received == N;
    // And W copies of x(N) for those after it.
    if (ends) Z.resize(Z.size() + static_cast<size_t>(W), Z.back());
    const int64_t last = ends ? N : Received - W;   // the last position whose window is complete
    if (last <= Given) return 0;
    if (Given == 0) {
        Sum = 0;
        for (int32_t j = 0; j < 2 * W; ++j) Sum += Z[ZAt + static_cast<size_t>(j)];
    }
    return static_cast<size_t>(last - Given);
}

namespace {

// The work of one band over m positions, the loops written so that they
// vectorise: position k's own sample is z[W + k], its window sum grows by
// z[2W + k] and loses z[k]. The sums are exact integers and a true half is
// exactly representable, so the mean divided in double precision and rounded
// with halves to even is the exact quotient rounded so.
template <BandSplitter::Mode M>
inline __attribute__((always_inline)) void BandLoops(const int32_t* z, int32_t w, int64_t& sum, size_t m,
                                                       double* sums, double gain, int32_t fs, int32_t* low,
                                                       int32_t* high, double* carry) {
    int64_t s = sum;
    for (size_t k = 0; k < m; ++k) {
        s += z[2 * w + k] - z[k];
        sums[k] = static_cast<double>(s);
    }
    sum = s;
    const double span = 2.0 * w;
    const int32_t* centre = z + w;
    for (size_t k = 0; k < m; ++k) {
        const int32_t a = static_cast<int32_t>(RoundEvenSmall(sums[k] / span));
        const int32_t h = centre[k] - a;
        if constexpr (M == BandSplitter::Mode::Split) {
            low[k] = a;
            high[k] = h;
        } else {
            low[k] = a > fs ? fs : (a < -fs ? -fs : a);
            if constexpr (M == BandSplitter::Mode::Bands) {
                high[k] = h > fs ? fs : (h < -fs ? -fs : h);
            } else {
                const double v = RoundEvenSmall(gain * h + carry[k]);
                carry[k] = v > fs ? fs : (v < -fs ? -fs : v);
            }
        }
    }
}

// The means of eight window sums over a span of at most 65534, rounded with
// halves to even, without a division: each sum times the span's reciprocal,
// rounded. The product errs by less than 2^-21 (|sum| < 2^31), while any
// quotient of the span that is not a true half lies at least 1/(2 span) >
// 2^-17 from one, so only a true half can round the wrong way; its exact
// remainder of +-span/2 finds it, and it goes to its even neighbour.
__attribute__((target("avx2"))) inline __m256i MeanRoundEven(__m256i sums, __m256d inverse, __m256i span,
                                                            __m256i minusSpan) {
    const __m128i lo = _mm256_cvtpd_epi32(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(sums)), inverse));
    const __m128i hi = _mm256_cvtpd_epi32(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(sums, 1)), inverse));
    const __m256i q = _mm256_set_m128i(hi, lo);
    const __m256i twiceRest = _mm256_slli_epi32(_mm256_sub_epi32(sums, _mm256_mullo_epi32(q, span)), 1);
    const __m256i odd = _mm256_srai_epi32(_mm256_slli_epi32(q, 31), 31);
    const __m256i up = _mm256_and_si256(_mm256_cmpeq_epi32(twiceRest, span), odd);          // q + 1/2: q + 1
    const __m256i down = _mm256_and_si256(_mm256_cmpeq_epi32(twiceRest, minusSpan), odd);  // q - 1/2: q - 1
    return _mm256_add_epi32(_mm256_sub_epi32(q, up), down);
}

__attribute__((target("avx2"))) inline __m256d RoundWhole(__m256d v, __m256d magic) {
    return _mm256_sub_pd(_mm256_add_pd(v, magic), magic);
}
__attribute__((target("avx2"))) inline __m256d LowHalf(__m256i v) { return _mm256_cvtepi32_pd(_mm256_castsi256_si128(v)); }
__attribute__((target("avx2"))) inline __m256d HighHalf(__m256i v) { return _mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1)); }

// The same with AVX2, eight positions at a time, the window sums made by a
// prefix sum across the lanes. Every window sum fits 32 bits (2W samples of
// at most 32768 each, W below 32768).
template <BandSplitter::Mode M>
__attribute__((target("avx2"))) void BandLoopsWide(const int32_t* z, int32_t w, int64_t& sum, size_t m, double gain,
                                                    int32_t fs, int32_t* low, int32_t* high, double* carry) {
    using Mode = BandSplitter::Mode;
    __m256i run = _mm256_set1_epi32(static_cast<int32_t>(sum));
    const __m256i last = _mm256_set1_epi32(7);
    const __m256d inverse = _mm256_set1_pd(1.0 / (2.0 * w));
    const __m256i span = _mm256_set1_epi32(2 * w), minusSpan = _mm256_set1_epi32(-2 * w);
    const __m256d magic = _mm256_set1_pd(6755399441055744.0);
    const __m256d g = _mm256_set1_pd(gain);
    const __m256i top = _mm256_set1_epi32(fs), bottom = _mm256_set1_epi32(-fs);
    const __m256d topD = _mm256_set1_pd(fs), bottomD = _mm256_set1_pd(-fs);
    size_t k = 0;
    for (; k + 8 <= m; k += 8) {
        __m256i d = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(z + 2 * w + k)),
                                     _mm256_loadu_si256(reinterpret_cast<const __m256i*>(z + k)));
        d = _mm256_add_epi32(d, _mm256_slli_si256(d, 4));
        d = _mm256_add_epi32(d, _mm256_slli_si256(d, 8));
        __m256i carryLow = _mm256_shuffle_epi32(d, 0xFF);
        carryLow = _mm256_permute2x128_si256(carryLow, carryLow, 0x08);
        const __m256i sums = _mm256_add_epi32(_mm256_add_epi32(d, carryLow), run);
        run = _mm256_permutevar8x32_epi32(sums, last);
        const __m256i a = MeanRoundEven(sums, inverse, span, minusSpan);
        const __m256i h = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(z + w + k)), a);
        if constexpr (M == Mode::Split) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(low + k), a);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(high + k), h);
        } else {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(low + k), _mm256_max_epi32(_mm256_min_epi32(a, top), bottom));
            if constexpr (M == Mode::Bands) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(high + k), _mm256_max_epi32(_mm256_min_epi32(h, top), bottom));
            } else {
                // The sums stay whole numbers in double precision: no conversions.
                const __m256d c0 = _mm256_loadu_pd(carry + k), c1 = _mm256_loadu_pd(carry + k + 4);
                const __m256d v0 = RoundWhole(_mm256_add_pd(_mm256_mul_pd(g, LowHalf(h)), c0), magic);
                const __m256d v1 = RoundWhole(_mm256_add_pd(_mm256_mul_pd(g, HighHalf(h)), c1), magic);
                _mm256_storeu_pd(carry + k, _mm256_max_pd(_mm256_min_pd(v0, topD), bottomD));
                _mm256_storeu_pd(carry + k + 4, _mm256_max_pd(_mm256_min_pd(v1, topD), bottomD));
            }
        }
    }
    sum = _mm256_cvtsi256_si32(run);
    if (k < m) {
        double sums[8];
        // A mode without high or carry outputs passes no pointer into them.
        auto at = [k](auto* p) { return p ? p + k : nullptr; };
        BandLoops<M>(z + k, w, sum, m - k, sums, gain, fs, at(low), at(high), at(carry));
    }
}

template <BandSplitter::Mode M>
void BandLoopsPlain(const int32_t* z, int32_t w, int64_t& sum, size_t m, double* sums, double gain, int32_t fs,
                    int32_t* low, int32_t* high, double* carry) {
    BandLoops<M>(z, w, sum, m, sums, gain, fs, low, high, carry);
}

template <BandSplitter::Mode M>
void BandLoopsFor(const int32_t* z, int32_t w, int64_t& sum, size_t m, double* sums, double gain, int32_t fs,
                  int32_t* low, int32_t* high, double* carry) {
    if (HaveAvx2() && w < 32768) BandLoopsWide<M>(z, w, sum, m, gain, fs, low, high, carry);
    else BandLoopsPlain<M>(z, w, sum, m, sums, gain, fs, low, high, carry);
}

} // namespace

void BandSplitter::Band(Mode mode, size_t m, double gain, int32_t fs, int32_t* low, int32_t* high, double* sum) {
    Sums.resize(m);
    const int32_t* z = Z.data() + ZAt;
    switch (mode) {
    case Mode::Split: BandLoopsFor<Mode::Split>(z, W, Sum, m, Sums.data(), gain, fs, low, high, sum); break;
    case Mode::Weighted: BandLoopsFor<Mode::Weighted>(z, W, Sum, m, Sums.data(), gain, fs, low, high, sum); break;
    case Mode::Bands: BandLoopsFor<Mode::Bands>(z, W, Sum, m, Sums.data(), gain, fs, low, high, sum); break;
    }
}

void BandSplitter::Advance(size_t m) {
    Given += static_cast<int64_t>(m);
    ZAt += m;
    // What was let go is dropped now and then, not at every step.
    if (ZAt > Z.size() / 2) {
        Z.erase(Z.begin(), Z.begin() + static_cast<std::ptrdiff_t>(ZAt));
        ZAt = 0;
    }
    if (Given == N) {
        Received = N + 1;   // the tail is out; nothing more comes
        std::vector<int32_t>().swap(Z);
        ZAt = 0;
    }
}

void BandSplitter::Push(const int32_t* x, int32_t count, Output& out) {
    if (count <= 0) return;
    std::copy_n(x, count, Room(count));
    const size_t m = Took(count);
    if (m == 0) return;
    const size_t base = out.Low.size();
    out.Low.resize(base + m);
    out.High.resize(base + m);
    Band(Mode::Split, m, 0.0, 0, out.Low.data() + base, out.High.data() + base, nullptr);
    Advance(m);
}

namespace {

// One channel's cascade as a stream: every band takes the low part of the
// band above it as that band gives it out, so no intermediate signal is ever
// stored. Along with the low part each band hands down the sum of the
// weighted bands so far at that position, which the last band completes.
class CascadeStream : public ChannelStream {
public:
    struct Band {
        int32_t Number;
        float Gain;
        BandSplitter Splitter;
    };
    // FilterBands when 'sum', else EqualizeBuffer (one output per band, in the
    // order of 'bands').
    CascadeStream(std::vector<Band> bands, int32_t fs, bool sum) : Bands(std::move(bands)), Fs(fs), Sum(sum) {}

    void Feed(const int16_t* x, int32_t n, bool, StreamOut& so) override {
        std::vector<int16_t>* out = so.Samples.data();
        if (Bands.empty()) {
            // Nothing passes: the sum is silence.
            if (Sum) out[0].resize(out[0].size() + static_cast<size_t>(n), 0);
            return;
        }
        // Pieces small enough for every band's work to stay in the cache. Each
        // band writes its low part straight into the input of the band below;
        // every band adds its share to one running sum per position, the
        // highest band first, as each position passes through the bands in
        // that order.
        constexpr int32_t Piece = 8192;
        // Room for about as many outputs as inputs, made once, not piece by piece.
        for (size_t k = 0; k < (Sum ? 1 : Bands.size()); ++k) MakeRoom(out[k], static_cast<size_t>(n));
        for (int32_t p = 0; p < n; p += Piece) {
            const int32_t c = std::min(Piece, n - p);
            std::copy_n(x + p, c, Bands[0].Splitter.Room(c));
            size_t m = Bands[0].Splitter.Took(c);
            for (size_t k = 0; k < Bands.size(); ++k) {
                BandSplitter& band = Bands[k].Splitter;
                const bool lowest = k + 1 == Bands.size();
                int32_t* low = lowest ? Scratch(Lows, m) : Bands[k + 1].Splitter.Room(static_cast<int32_t>(m));
                if (Sum) {
                    // Room for the sums of every position this band gives out.
                    const int64_t first = band.Emitted() + 1;
                    const size_t need = static_cast<size_t>(first - SumsFrom) + m;
                    if (Sums.size() < SumsAt + need) Sums.resize(SumsAt + need, 0);
                    double* sums = Sums.data() + SumsAt + (first - SumsFrom);
                    // A band of gain 0 adds exactly nothing to the sum.
                    band.Band(Bands[k].Gain != 0.0f ? BandSplitter::Mode::Weighted : BandSplitter::Mode::Bands, m,
                              Bands[k].Gain, Fs, low, Scratch(Highs, m), sums);
                } else {
                    int32_t* high = Scratch(Highs, m);
                    band.Band(BandSplitter::Mode::Bands, m, 0.0, Fs, low, high, nullptr);
                    std::vector<int16_t>& o = out[k];
                    const size_t at = o.size();
                    o.resize(at + m);
                    for (size_t t = 0; t < m; ++t) o[at + t] = static_cast<int16_t>(high[t]);
                }
                band.Advance(m);
                if (lowest) {
                    if (Sum) {
                        // The lowest band has passed these positions: their sums are final.
                        std::vector<int16_t>& o = out[0];
                        const size_t at = o.size();
                        o.resize(at + m);
                        const double* done = Sums.data() + SumsAt;
                        for (size_t t = 0; t < m; ++t) o[at + t] = static_cast<int16_t>(done[t]);
                        SumsAt += m;
                        SumsFrom += static_cast<int64_t>(m);
                        if (SumsAt > Sums.size() / 2) {
                            Sums.erase(Sums.begin(), Sums.begin() + static_cast<std::ptrdiff_t>(SumsAt));
                            SumsAt = 0;
                        }
                    }
                } else {
                    m = Bands[k + 1].Splitter.Took(static_cast<int32_t>(m));
                }
            }
        }
    }

private:
    static int32_t* Scratch(std::vector<int32_t>& v, size_t m) {
        if (v.size() < m) v.resize(m);
        return v.data();
    }

    std::vector<Band> Bands;
    int32_t Fs;
    bool Sum;
    std::vector<int32_t> Lows, Highs;
    // The running sums from position SumsFrom on, from element SumsAt (whole
    // numbers within the full scale).
    std::vector<double> Sums;
    size_t SumsAt = 0;
    int64_t SumsFrom = 1;
};

// The bands of the cascade that are computed, highest first. A band that does
// not fit or has no window is skipped: it adds nothing and the band below
// takes the same input. For a weighted sum, the bands below the lowest one of
// non-zero gain only feed bands that add nothing, so they are left out too.
std::vector<CascadeStream::Band> CascadeBands(int32_t rate, int32_t count, int64_t n, const std::vector<float>* gains) {
    const LongList edges = BandEdges(count);
    std::vector<CascadeStream::Band> bands;
    for (int32_t b = count; b >= 1; --b) {
        const int32_t w = BandHalfWindow(rate, edges[b]);
        if (n > w && w > 0)
            bands.push_back({b, gains ? (*gains)[static_cast<size_t>(b)] : 0.0f, BandSplitter(w, n)});
    }
    if (gains)
        while (!bands.empty() && bands.back().Gain == 0.0f) bands.pop_back();
    return bands;
}

// The bar over one or two channels: start + share * m / n at every multiple
// m of 100000 output positions made (of both channels' sum), the end value
// when asked for.
struct CascadeBar {
    bool Move = false, FinalValue = false;
    float Start = 0.0f, Share = 0.0f;
    std::optional<ProgressShown> Shown;   // hidden again at the end if it was hidden

    CascadeBar(bool move, bool finalValue, float share) : Move(move), FinalValue(finalValue), Share(share) {
        if (!Move) return;
        Start = Shown.emplace(ProgressShown::Join).From();
    }
    StreamProgress Follow(int64_t total, int count) {
        if (!Move) return {};
        auto next = std::make_shared<int64_t>(100000);
        return [this, next, total, count](const StreamTally& t) {
            const int64_t done = t.Made[0] + (count == 2 ? t.Made[1] : 0);
            for (; *next <= done; *next += 100000)
                Progress().CurrentProgress(static_cast<float>(Start + static_cast<double>(Share) * *next / total));
        };
    }
    void End() {
        if (Move && FinalValue) Progress().CurrentProgress(Start + Share);
        Shown.reset();
    }
};

void FilterChannels(BlockCarrBuffClass* const* sources, int count, int32_t rate, int32_t bits, const LongList& levels,
                    BlockCarrBuffClass* const* results, float share) {
    // A source that is also its result stays readable until the end.
    std::vector<std::unique_ptr<InputApartFromResult>> apart;
    StreamChannel run[2];
    std::vector<std::unique_ptr<ChannelStream>> streams;
    int64_t total = 0;
    for (int c = 0; c < count; ++c) {
        apart.push_back(std::make_unique<InputApartFromResult>(*sources[c], *results[c]));
        BlockCarrBuffClass& source = apart.back()->Input;
        const int32_t n = source.WaveINos;
        streams.push_back(FilterBandsStream(rate, bits, levels, n));
        run[c] = {&source, n, streams.back().get(), {results[c]}};
        total += n;
    }
    CascadeBar bar(true, false, share);
    RunChannelStreams(run, count, 16, bar.Follow(total, count));
    bar.End();
}

void SplitChannels(BlockCarrBuffClass* const* sources, int count, int32_t rate, int32_t bits, int32_t bandCount,
                   std::vector<BlockCarrBuffClass>* const* bands, float share, bool quiet) {
    const int32_t nBands = std::max(bandCount, 0);
    StreamChannel run[2];
    std::vector<std::unique_ptr<CascadeStream>> streams;
    int64_t total = 0;
    for (int c = 0; c < count; ++c) {
        std::vector<BlockCarrBuffClass>& out = *bands[c];
        out.clear();
        out.resize(static_cast<size_t>(nBands) + 1);
        const int32_t n = sources[c]->WaveINos;
        std::vector<CascadeStream::Band> layout = CascadeBands(rate, nBands, n, nullptr);
        // Bands that are skipped stay silent.
        std::vector<bool> computed(static_cast<size_t>(nBands) + 1, false);
        run[c] = {sources[c], n, nullptr, {}};
        for (const CascadeStream::Band& b : layout) {
            computed[static_cast<size_t>(b.Number)] = true;
            run[c].Results.push_back(&out[static_cast<size_t>(b.Number)]);
        }
        if (n > 0)
            for (int32_t b = 1; b <= nBands; ++b)
                if (!computed[static_cast<size_t>(b)]) out[static_cast<size_t>(b)].ReDimSize(n);
        streams.push_back(std::make_unique<CascadeStream>(std::move(layout), FullScaleForBits(bits), false));
        run[c].Stream = streams.back().get();
        total += n;
    }
    CascadeBar bar(!quiet, true, share);
    // Both channels have the same layout when they are equally long; otherwise
    // each runs on its own.
    if (count == 2 && run[0].Results.size() != run[1].Results.size()) {
        RunChannelStreams(&run[0], 1, 16, bar.Follow(total, 1));
        RunChannelStreams(&run[1], 1, 16, bar.Follow(total, 1));
    } else {
        RunChannelStreams(run, count, 16, bar.Follow(total, count));
    }
    bar.End();
}

} // namespace

std::unique_ptr<ChannelStream> FilterBandsStream(int32_t Rate, int32_t Bits, const LongList& Levels, int64_t n) {
    std::vector<float> gains(static_cast<size_t>(Levels.Count()) + 1, 0.0f);
    for (int32_t b = 1; b <= Levels.Count(); ++b) gains[static_cast<size_t>(b)] = BandGain(Levels[b]);
    return std::make_unique<CascadeStream>(CascadeBands(Rate, Levels.Count(), n, &gains), FullScaleForBits(Bits), true);
}


void FilterBands(BlockCarrBuffClass& Source, int32_t Rate, int32_t Bits, const LongList& Levels,
                 BlockCarrBuffClass& Result, float Share) {
    BlockCarrBuffClass* sources[1] = {&Source};
    BlockCarrBuffClass* results[1] = {&Result};
    FilterChannels(sources, 1, Rate, Bits, Levels, results, Share);
}

void FilterBands(BlockCarrBuffClass& Left, BlockCarrBuffClass& Right, int32_t Rate, int32_t Bits,
                 const LongList& Levels, BlockCarrBuffClass& ResultLeft, BlockCarrBuffClass& ResultRight, float Share) {
    BlockCarrBuffClass* sources[2] = {&Left, &Right};
    BlockCarrBuffClass* results[2] = {&ResultLeft, &ResultRight};
    FilterChannels(sources, 2, Rate, Bits, Levels, results, Share);
}

void EqualizeBuffer(BlockCarrBuffClass& Source, int32_t Rate, int32_t Bits, int32_t BandCount,
                    std::vector<BlockCarrBuffClass>& Bands, float Share, bool Quiet) {
    BlockCarrBuffClass* sources[1] = {&Source};
    std::vector<BlockCarrBuffClass>* bands[1] = {&Bands};
    SplitChannels(sources, 1, Rate, Bits, BandCount, bands, Share, Quiet);
}

void EqualizeBuffer(BlockCarrBuffClass& Left, BlockCarrBuffClass& Right, int32_t Rate, int32_t Bits,
                    int32_t BandCount, std::vector<BlockCarrBuffClass>& BandsLeft,
                    std::vector<BlockCarrBuffClass>& BandsRight, float Share, bool Quiet) {
    BlockCarrBuffClass* sources[2] = {&Left, &Right};
    std::vector<BlockCarrBuffClass>* bands[2] = {&BandsLeft, &BandsRight};
    SplitChannels(sources, 2, Rate, Bits, BandCount, bands, Share, Quiet);
}

} // namespace zv
