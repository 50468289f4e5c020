#include "dsp/EchoBuffer.h"
#include "dsp/ChannelStreams.h"
#include "dsp/CpuFeatures.h"
#include "dsp/FilterBands.h"
#include "dsp/WorkerPool.h"
#include "dsp/SampleRuns.h"
#include "platform/Env.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include "storage/BlockCarrBuffClass.h"
#include "storage/ResultFile.h"
#include <algorithm>
#include <climits>
#include <immintrin.h>
#include <memory>

namespace zv {

EchoParamsType EchoParams;

EchoTable EchoTableMake(const EchoParamsType& p, int32_t rate, IRandom& rnd) {
    EchoTable t;
    const int32_t count = std::max(p.Repeats, 0);
    t.Delay.assign(static_cast<size_t>(count) + 1, 0);
    t.Gain.assign(static_cast<size_t>(count) + 1, 0.0f);
    float g = 1.0f;
    for (int32_t k = 1; k <= count; ++k) {
        float delay = p.FirstDelay;
        if (k >= 2) {
            const double r1 = rnd.Rnd();
            const double r2 = rnd.Rnd();
            const double side = r1 - 0.5 > 0.0 ? 1.0 : (r1 - 0.5 < 0.0 ? -1.0 : 0.0);
            // Each echo varies around its regular place; nothing accumulates.
            delay = static_cast<float>(p.FirstDelay + (k - 1) * static_cast<double>(p.NextDelay) +
                                       side * r2 * (p.DelayVariation / 100.0) * p.NextDelay);
        }
        double d = RoundHalfEven(static_cast<double>(delay) * rate);
        if (d < 0.0) d = 0.0;
        if (!(d <= INT32_MAX)) RaiseVbError(vbErrOverflow);
        t.Delay[k] = static_cast<int32_t>(d);
        t.MaxDelay = std::max(t.MaxDelay, t.Delay[k]);
        g = static_cast<float>(static_cast<double>(g) * (p.VolumePercent / 100.0));
        if (g > 100.0f) g = 100.0f;
        t.Gain[k] = g;
    }
    return t;
}

LongList EchoBandLevels(int32_t hiFiPercent) {
    const int32_t top = hiFiPercent < 100 ? CLng(hiFiPercent / 2.0 - 50.0) : CLng((hiFiPercent - 100) / 6.0);
    return LongList::FromSlotZero({0, 0, CLng(top / 4.0), CLng(top / 2.0), top});
}

namespace {

void EchoAddPlain(int16_t* acc, const int16_t* s, int32_t n, double g, SampleLimits lim) {
    for (int32_t j = 0; j < n; ++j) acc[j] = ClipToLimits(RoundEvenSmall(g * s[j] + acc[j]), lim);
}

// Four positions of gain * s + acc, rounded and clipped.
__attribute__((target("avx2"))) inline __m128i EchoAddFour(__m128i sv, __m128i av, __m256d gain, __m256d lo, __m256d hi) {
    const __m256d magic = _mm256_set1_pd(6755399441055744.0);
    __m256d v = _mm256_add_pd(_mm256_mul_pd(gain, _mm256_cvtepi32_pd(sv)), _mm256_cvtepi32_pd(av));
    v = _mm256_sub_pd(_mm256_add_pd(v, magic), magic);
    v = _mm256_min_pd(_mm256_max_pd(v, lo), hi);
    return _mm256_cvttpd_epi32(v);
}

// Eight positions at a time, the same operations in double precision.
__attribute__((target("avx2"))) void EchoAddWide(int16_t* acc, const int16_t* s, int32_t n, double g, SampleLimits lim) {
    const __m256d gain = _mm256_set1_pd(g);
    const __m256d lo = _mm256_set1_pd(lim.Lower), hi = _mm256_set1_pd(lim.Upper);
    int32_t j = 0;
    for (; j + 8 <= n; j += 8) {
        const __m256i sv = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + j)));
        const __m256i av = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + j)));
        const __m128i low = EchoAddFour(_mm256_castsi256_si128(sv), _mm256_castsi256_si128(av), gain, lo, hi);
        const __m128i high = EchoAddFour(_mm256_extracti128_si256(sv, 1), _mm256_extracti128_si256(av, 1), gain, lo, hi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(acc + j), _mm_packs_epi32(low, high));
    }
    EchoAddPlain(acc + j, s + j, n - j, g, lim);
}

// One echo's part in a stretch of positions: its samples from the
// stretch's first position on, and its gain.
struct EchoTap {
    const int16_t* S;
    double Gain;
};

// Every tap added in order at each position, clipped after each: the same
// as one EchoAddRun per tap over a silent stretch, in one pass.
void EchoMixPlain(int16_t* out, int32_t n, const EchoTap* taps, size_t count, SampleLimits lim) {
    for (int32_t j = 0; j < n; ++j) {
        int16_t acc = 0;
        for (size_t k = 0; k < count; ++k) acc = ClipToLimits(RoundEvenSmall(taps[k].Gain * taps[k].S[j] + acc), lim);
        out[j] = acc;
    }
}

// Eight positions at a time, the sums kept in registers between the taps.
__attribute__((target("avx2"))) void EchoMixWide(int16_t* out, int32_t n, const EchoTap* taps, size_t count,
                                                  SampleLimits lim) {
    const __m256d magic = _mm256_set1_pd(6755399441055744.0);
    const __m256d lo = _mm256_set1_pd(lim.Lower), hi = _mm256_set1_pd(lim.Upper);
    int32_t j = 0;
    for (; j + 8 <= n; j += 8) {
        __m256d a0 = _mm256_setzero_pd(), a1 = _mm256_setzero_pd();
        for (size_t k = 0; k < count; ++k) {
            const __m256d gain = _mm256_set1_pd(taps[k].Gain);
            const __m256i sv = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(taps[k].S + j)));
            a0 = _mm256_add_pd(_mm256_mul_pd(gain, _mm256_cvtepi32_pd(_mm256_castsi256_si128(sv))), a0);
            a1 = _mm256_add_pd(_mm256_mul_pd(gain, _mm256_cvtepi32_pd(_mm256_extracti128_si256(sv, 1))), a1);
            a0 = _mm256_min_pd(_mm256_max_pd(_mm256_sub_pd(_mm256_add_pd(a0, magic), magic), lo), hi);
            a1 = _mm256_min_pd(_mm256_max_pd(_mm256_sub_pd(_mm256_add_pd(a1, magic), magic), lo), hi);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j),
                         _mm_packs_epi32(_mm256_cvttpd_epi32(a0), _mm256_cvttpd_epi32(a1)));
    }
    if (j == n) return;
    std::vector<EchoTap> rest(taps, taps + count);
    for (EchoTap& t : rest) t.S += j;
    EchoMixPlain(out + j, n - j, rest.data(), count, lim);
}

void EchoMix(int16_t* out, int32_t n, const EchoTap* taps, size_t count, SampleLimits lim) {
    if (HaveAvx2()) EchoMixWide(out, n, taps, count, lim);
    else EchoMixPlain(out, n, taps, count, lim);
}

} // namespace

void EchoAddRun(int16_t* acc, const int16_t* s, int32_t n, float gain, SampleLimits lim) {
    if (HaveAvx2()) EchoAddWide(acc, s, n, gain, lim);
    else EchoAddPlain(acc, s, n, gain, lim);
}

void EchoMixRun(SampleSource& src, SampleSink& dst, int32_t outLength, const EchoTable& table, int32_t bits,
                const ProgressSpan& prog) {
    const SampleLimits lim = LimitsForBits(bits);
    const int64_t n = src.Length();
    std::vector<int16_t> acc(SampleRunLength), part(SampleRunLength);
    for (int64_t p0 = 1; p0 <= outLength; p0 += SampleRunLength) {
        const int64_t p1 = std::min<int64_t>(p0 + SampleRunLength - 1, outLength);
        std::fill(acc.begin(), acc.end(), int16_t{0});
        for (int32_t k = 1; k <= table.Count(); ++k) {
            const int64_t d = table.Delay[k];
            const int64_t lo = std::max(p0, 1 + d), hi = std::min(p1, n + d);
            if (lo > hi) continue;
            src.Read(static_cast<int32_t>(lo - d), static_cast<int32_t>(hi - lo + 1), part.data());
            EchoAddRun(acc.data() + (lo - p0), part.data(), static_cast<int32_t>(hi - lo + 1), table.Gain[k], lim);
        }
        dst.Write(static_cast<int32_t>(p0), static_cast<int32_t>(p1 - p0 + 1), acc.data());
        prog.AtMultiples(p0, p1, 100000, outLength);
    }
}

namespace {

// Adds one filtered echo into the result over positions 1 + d .. N + d.
void MixIntoResult(BlockCarrBuffClass& signal, BlockCarrBuffClass& result, int32_t d, float gain, int32_t bits,
                   const ProgressSpan& prog) {
    const SampleLimits lim = LimitsForBits(bits);
    const int32_t n = signal.WaveINos;
    CarrierSource sig(signal), res(result);
    CarrierSink out(result);
    std::vector<int16_t> acc(SampleRunLength), part(SampleRunLength);
    for (int64_t i0 = 1; i0 <= n; i0 += SampleRunLength) {
        const int32_t c = static_cast<int32_t>(std::min<int64_t>(SampleRunLength, n - i0 + 1));
        const int32_t p0 = static_cast<int32_t>(i0 + d);
        sig.Read(static_cast<int32_t>(i0), c, part.data());
        res.Read(p0, c, acc.data());
        EchoAddRun(acc.data(), part.data(), c, gain, lim);
        out.Write(p0, c, acc.data());
        prog.AtMultiples(i0, i0 + c - 1, 100000, n);
    }
}

// The echoes of a channel as a stream, in one pass over the result: every
// echo's signal (the input itself, or in hi-fi mode the input filtered once
// more for every echo, each filter taking the one before it as a stream) is
// kept as far back as its delay reaches, and every output position takes its
// echoes in order, clipped after each.
class EchoStream : public ChannelStream {
public:
    EchoStream(const EchoTable& table, int32_t rate, int32_t bits, int32_t hiFi, int64_t n)
        : Table(table), Lim(LimitsForBits(bits)), N(n), Length(n + table.MaxDelay) {
        const int32_t count = table.Count();
        Signals.resize(hiFi == 100 ? 1 : static_cast<size_t>(count));
        if (hiFi != 100) {
            const LongList levels = EchoBandLevels(hiFi);
            for (int32_t k = 1; k <= count; ++k) Filters.push_back(FilterBandsStream(rate, bits, levels, n));
        }
    }

    void Feed(const int16_t* x, int32_t n, bool end, StreamOut& out) override {
        // The signals grow: the input, then each filter over the one before.
        Signals[0].Take(x, n, Filters.empty() ? nullptr : Filters[0].get(), end);
        for (size_t k = 1; k < Signals.size(); ++k)
            Signals[k].Take(Signals[k - 1].Fresh, Signals[k - 1].FreshCount, Filters[k].get(), end);
        // Every position whose echoes are all at hand.
        int64_t upTo = Length;
        for (int32_t k = 1; k <= Table.Count(); ++k) {
            const Signal& s = SignalOf(k);
            if (s.Have < N) upTo = std::min<int64_t>(upTo, s.Have + Table.Delay[static_cast<size_t>(k)]);
        }
        // Positions are independent: stretches of them at once on the pool.
        std::vector<int16_t>& o = out.Samples[0];
        const int64_t from = Made + 1;
        if (upTo >= from) {
            const size_t at = o.size();
            o.resize(at + static_cast<size_t>(upTo - from + 1), 0);
            ParallelFor(static_cast<int32_t>((upTo - from + SampleRunLength) / SampleRunLength), [&](int32_t t) {
                const int64_t p0 = from + static_cast<int64_t>(t) * SampleRunLength;
                const int64_t p1 = std::min<int64_t>(p0 + SampleRunLength - 1, upTo);
                MixStretch(p0, p1, o.data() + at + (p0 - from));
            });
            Made = upTo;
        }
        // What no later position reaches goes.
        for (size_t k = 0; k < Signals.size(); ++k) {
            int64_t need = INT64_MAX;
            for (int32_t e = 1; e <= Table.Count(); ++e)
                if (&SignalOf(e) == &Signals[k]) need = std::min<int64_t>(need, Made + 1 - Table.Delay[static_cast<size_t>(e)]);
            Signals[k].DropBefore(need);
        }
    }

    // Samples of history an echo table with this many signals keeps at most.
    static int64_t HistoryOf(const EchoTable& t, int32_t hiFi) {
        return static_cast<int64_t>(t.MaxDelay + SampleRunLength) * (hiFi == 100 ? 1 : t.Count());
    }

private:
    // Positions p0..p1 into out: cut where an echo starts or ends, so that in
    // each piece the same echoes sound, all mixed in one pass.
    void MixStretch(int64_t p0, int64_t p1, int16_t* out) const {
        std::vector<int64_t> cuts{p0, p1 + 1};
        for (int32_t k = 1; k <= Table.Count(); ++k)
            for (int64_t c : {1 + static_cast<int64_t>(Table.Delay[static_cast<size_t>(k)]),
                              N + Table.Delay[static_cast<size_t>(k)] + 1})
                if (c > p0 && c <= p1) cuts.push_back(c);
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        std::vector<EchoTap> taps;
        for (size_t i = 0; i + 1 < cuts.size(); ++i) {
            const int64_t a = cuts[i], b = cuts[i + 1] - 1;
            taps.clear();
            for (int32_t k = 1; k <= Table.Count(); ++k) {
                const int64_t d = Table.Delay[static_cast<size_t>(k)];
                if (a < 1 + d || b > N + d) continue;
                const Signal& s = SignalOf(k);
                taps.push_back({s.Kept.data() + (a - d - s.From), static_cast<double>(Table.Gain[static_cast<size_t>(k)])});
            }
            EchoMix(out + (a - p0), static_cast<int32_t>(b - a + 1), taps.data(), taps.size(), Lim);
        }
    }

    struct Signal {
        std::vector<int16_t> Kept;    // from position From on
        // What the last Take added: the filter's output, or the input itself.
        const int16_t* Fresh = nullptr;
        int32_t FreshCount = 0;
        StreamOut Filtered;   // kept from run to run, so its room is reused
        int64_t From = 1, Have = 0;
        Signal() { Filtered.Samples.resize(1); }
        void Take(const int16_t* x, int32_t n, ChannelStream* filter, bool end) {
            if (filter) {
                Filtered.Samples[0].clear();
                filter->Feed(x, n, end, Filtered);
                Fresh = Filtered.Samples[0].data();
                FreshCount = static_cast<int32_t>(Filtered.Samples[0].size());
            } else {
                Fresh = x;
                FreshCount = n;
            }
            Kept.insert(Kept.end(), Fresh, Fresh + FreshCount);
            Have += FreshCount;
        }
        void DropBefore(int64_t pos) {
            const int64_t drop = std::min<int64_t>(pos - From, static_cast<int64_t>(Kept.size()));
            if (drop <= 0) return;
            Kept.erase(Kept.begin(), Kept.begin() + drop);
            From += drop;
        }
    };
    const Signal& SignalOf(int32_t k) const { return Signals.size() == 1 ? Signals[0] : Signals[static_cast<size_t>(k - 1)]; }

    const EchoTable& Table;
    SampleLimits Lim;
    int64_t N, Length;
    std::vector<Signal> Signals;
    std::vector<std::unique_ptr<ChannelStream>> Filters;
    int64_t Made = 0;
};

// The one-pass echoes keep every echo's signal as far back as its delay: past
// this many samples the echoes are made the long way, each a pass of its own.
constexpr int64_t MaxEchoHistory = int64_t{1} << 26;

// Hi-fi echoes the long way: echo k is the source filtered k times; only the
// previous echo's signal is kept to make the next one from.
void FilteredEchoes(BlockCarrBuffClass& source, int32_t rate, int32_t bits, const EchoParamsType& params,
                    const EchoTable& table, BlockCarrBuffClass& result, float start, float share) {
    float base = start;
    const int32_t count = table.Count();
    const float perEcho = share / static_cast<float>(count);
    const LongList levels = EchoBandLevels(params.HiFiPercent);
    std::unique_ptr<BlockCarrBuffClass> previous;
    for (int32_t k = 1; k <= count; ++k) {
        auto signal = std::make_unique<BlockCarrBuffClass>();
        FilterBands(previous ? *previous : source, rate, bits, levels, *signal, static_cast<float>(0.8 * perEcho));
        previous = std::move(signal);
        const float mixStart = static_cast<float>(base + 0.8 * perEcho);
        MixIntoResult(*previous, result, table.Delay[k], table.Gain[k], bits,
                      ProgressSpan{mixStart, static_cast<float>(0.2 * perEcho)});
        base = base + perEcho;
        Progress().CurrentProgress(base);
    }
}

void EchoChannels(BlockCarrBuffClass* const* sources, int count, int32_t rate, int32_t bits,
                  const EchoParamsType& params, std::unique_ptr<BlockCarrBuffClass>* const* results, float share) {
    const float start = Progress().CurrentProgress();
    Progress().MakeVisible(true);
    const ProgressSpan prog{start, share};
    std::vector<EchoTable> tables;
    tables.reserve(static_cast<size_t>(count));
    StreamChannel run[2];
    std::vector<std::unique_ptr<EchoStream>> streams;
    int running = 0;
    int64_t totals[2] = {0, 0};
    for (int c = 0; c < count; ++c) {
        BlockCarrBuffClass& source = *sources[c];
        const int32_t n = source.WaveINos;
        Random().Randomize(static_cast<double>(params.NextDelay) + params.DelayVariation);
        tables.push_back(EchoTableMake(params, rate, Random()));
        const EchoTable& table = tables.back();
        const int64_t total = static_cast<int64_t>(n) + table.MaxDelay;
        if (total > INT32_MAX)
            throw VbError(vbErrOverflow, "The echo would make the audio longer than 2147483647 samples.");
        *results[c] = std::make_unique<BlockCarrBuffClass>();
        BlockCarrBuffClass& result = **results[c];
        if (n <= 0 || table.Count() <= 0) {
            // Nothing echoes: a silent result of the delay's length.
            if (total > 0) result.ReDimSize(static_cast<int32_t>(total));
            continue;
        }
        if (EchoStream::HistoryOf(table, params.HiFiPercent) > MaxEchoHistory) {
            // Delays too long to keep: every echo a pass of its own over the result.
            result.ReDimSize(static_cast<int32_t>(total));
            const float part = share / static_cast<float>(count);
            const float from = static_cast<float>(start + static_cast<double>(part) * c);
            if (params.HiFiPercent == 100) {
                CarrierSource src(source);
                CarrierSink dst(result);
                EchoMixRun(src, dst, static_cast<int32_t>(total), table, bits, ProgressSpan{from, part});
            } else {
                FilteredEchoes(source, rate, bits, params, table, result, from, part);
            }
            continue;
        }
        streams.push_back(std::make_unique<EchoStream>(table, rate, bits, params.HiFiPercent, n));
        run[running] = {&source, n, streams.back().get(), {&result}};
        totals[running++] = total;
    }
    if (running > 0) {
        // The bar at every multiple of 100000 of the result's positions (both
        // channels' added when two run).
        int64_t shown = 0;
        const double all = static_cast<double>(totals[0] + totals[1]);
        RunChannelStreams(run, running, bits == 8 ? 8 : 16, [&](const StreamTally& t) {
            const int64_t made = t.Made[0] + t.Made[1];
            prog.AtMultiples(shown + 1, made, 100000, all);
            shown = made;
        });
    }
    prog.End();
    Progress().MakeVisible(false);
}

} // namespace

void EchoBuffer(BlockCarrBuffClass& source, int32_t rate, int32_t bits, const EchoParamsType& params,
                std::unique_ptr<BlockCarrBuffClass>& result, float share) {
    BlockCarrBuffClass* sources[1] = {&source};
    std::unique_ptr<BlockCarrBuffClass>* results[1] = {&result};
    EchoChannels(sources, 1, rate, bits, params, results, share);
}

void EchoBuffer(BlockCarrBuffClass& left, BlockCarrBuffClass& right, int32_t rate, int32_t bits,
                const EchoParamsType& params, std::unique_ptr<BlockCarrBuffClass>& resultLeft,
                std::unique_ptr<BlockCarrBuffClass>& resultRight, float share) {
    BlockCarrBuffClass* sources[2] = {&left, &right};
    std::unique_ptr<BlockCarrBuffClass>* results[2] = {&resultLeft, &resultRight};
    EchoChannels(sources, 2, rate, bits, params, results, share);
}

namespace {

// dry + echo over n positions, clipped. Eight at a time: a sum past 16 bits
// saturates there, which the limits (within 16 bits) clip to the same value.
void AddDryRun(int16_t* e, const int16_t* d, int32_t n, SampleLimits lim) {
    const __m128i lo = _mm_set1_epi16(static_cast<int16_t>(lim.Lower)), hi = _mm_set1_epi16(static_cast<int16_t>(lim.Upper));
    int32_t j = 0;
    for (; j + 8 <= n; j += 8) {
        const __m128i sum = _mm_adds_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(e + j)),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + j)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(e + j), _mm_min_epi16(_mm_max_epi16(sum, lo), hi));
    }
    for (; j < n; ++j) e[j] = static_cast<int16_t>(std::clamp(e[j] + d[j], lim.Lower, lim.Upper));
}

// The channels whose echoes have one length go through one result file,
// frame by frame; each takes its result in place of its echo.
void AddDryTogether(BlockCarrBuffClass* const* echo, BlockCarrBuffClass* const* dry, int count, int32_t bits) {
    const int32_t total = echo[0]->WaveINos;
    const SampleLimits lim = LimitsForBits(bits);
    ResultFile out(count, bits == 8 ? 8 : 16);
    out.Reserve(total);
    std::vector<int16_t> e[2], d[2];
    for (int64_t p = 1; p <= total; p += SampleRunLength) {
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(SampleRunLength, total - p + 1));
        int16_t* eo[2] = {nullptr, nullptr};
        for (int c = 0; c < count; ++c) {
            e[c].resize(static_cast<size_t>(n));
            eo[c] = e[c].data();
        }
        ReadRanges(echo, count, static_cast<int32_t>(p), n, eo);
        int64_t under[2] = {0, 0};
        int16_t* dryOut[2] = {nullptr, nullptr};
        for (int c = 0; c < count; ++c) {
            under[c] = std::clamp<int64_t>(dry[c]->WaveINos - p + 1, 0, n);
            d[c].resize(static_cast<size_t>(under[c]));
            dryOut[c] = d[c].data();
        }
        // Dry channels of one length come in one read, as the echoes do.
        if (count == 2 && under[0] == under[1] && under[0] > 0) {
            ReadRanges(dry, 2, static_cast<int32_t>(p), static_cast<int32_t>(under[0]), dryOut);
        } else {
            for (int c = 0; c < count; ++c)
                if (under[c] > 0) dry[c]->ReadRange(static_cast<int32_t>(p), static_cast<int32_t>(under[c]), dryOut[c]);
        }
        for (int c = 0; c < count; ++c)
            if (under[c] > 0) AddDryRun(e[c].data(), dryOut[c], static_cast<int32_t>(under[c]), lim);
        out.AppendFrames(e[0].data(), count == 2 ? e[1].data() : nullptr, n);
    }
    BlockCarrBuffClass left, right;
    out.Finish(left, count == 2 ? &right : nullptr);
    *echo[0] = std::move(left);
    if (count == 2) *echo[1] = std::move(right);
}

} // namespace

void EchoAddDry(BlockCarrBuffClass* const* echo, BlockCarrBuffClass* const* dry, int count, int32_t bits) {
    for (int c = 0; c < count; ++c)
        if (echo[c]->WaveINos < dry[c]->WaveINos) echo[c]->ReDimSize(dry[c]->WaveINos);
    if (count == 2 && echo[0]->WaveINos != echo[1]->WaveINos) {
        for (int c = 0; c < 2; ++c) EchoAddDry(echo + c, dry + c, 1, bits);
        return;
    }
    if (echo[0]->WaveINos == 0) return;
    AddDryTogether(echo, dry, count, bits);
}

} // namespace zv
