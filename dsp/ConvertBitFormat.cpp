#include "dsp/ConvertBitFormat.h"
#include "app/AppGlobals.h"
#include "dsp/ChannelStreams.h"
#include "dsp/DspCommon.h"
#include "dsp/SampleRuns.h"
#include "dsp/WorkerPool.h"
#include "platform/VbError.h"
#include "storage/BlockCarrBuffClass.h"
#include "storage/OrgFileHolds.h"
#include "storage/ResultFile.h"
#include "storage/StoreFileIO.h"
#include <algorithm>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zv {

namespace {
// v / 256 rounded, halves to even, in whole numbers: v / 256 is exactly
// q + rem / 256, so it rounds up when rem passes 128, and at 128 when q is odd.
// Every step stays within 16 bits (rem + (q & 1) + 127 is at most 383, the
// sum at most 128), so a vector of them works on 16-bit lanes.
inline int16_t Narrow(int16_t v) {
    const auto q = static_cast<int16_t>(v >> 8), rem = static_cast<int16_t>(v & 255);
    const auto up = static_cast<int16_t>((rem + (q & 1) + 127) >> 8);
    return std::min(static_cast<int16_t>(q + up), int16_t{127});
}
inline int16_t Widen(int16_t v) {
    if (v < -128 || v > 127) RaiseVbError(vbErrOverflow);
    return static_cast<int16_t>(v * 256);
}
#if defined(__SSE2__)
// Narrow on eight lanes, step for step.
inline __m128i NarrowLanes(__m128i v) {
    const __m128i one = _mm_set1_epi16(1), low = _mm_set1_epi16(255), half = _mm_set1_epi16(127);
    const __m128i q = _mm_srai_epi16(v, 8), rem = _mm_and_si128(v, low);
    const __m128i up = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(rem, _mm_and_si128(q, one)), half), 8);
    return _mm_min_epi16(_mm_add_epi16(q, up), half);
}
// Sixteen values of -128..127 as the bytes value + 128.
inline __m128i ToUnsignedBytes(__m128i a, __m128i b) {
    return _mm_xor_si128(_mm_packs_epi16(a, b), _mm_set1_epi8(static_cast<char>(0x80)));
}
#endif

// 16-bit samples to the unsigned bytes of 8-bit WAVE data, in their order:
// Narrow(v) + 128, eight samples per instruction where the processor has
// 16-bit vector lanes (every x86-64 does).
void NarrowToBytes(const int16_t* x, unsigned char* o, int64_t n) {
    int64_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        const __m128i a = NarrowLanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i)));
        const __m128i b = NarrowLanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i + 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), ToUnsignedBytes(a, b));
    }
#endif
    for (; i < n; ++i) o[i] = static_cast<unsigned char>(Narrow(x[i]) + 128);
}

// The same for two channels held apart, into frames: left, right, left...
void NarrowPairToBytes(const int16_t* l, const int16_t* r, unsigned char* o, int64_t n) {
    int64_t i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= n; i += 8) {
        const __m128i a = NarrowLanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(l + i)));
        const __m128i b = NarrowLanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 2 * i), ToUnsignedBytes(_mm_unpacklo_epi16(a, b), _mm_unpackhi_epi16(a, b)));
    }
#endif
    for (; i < n; ++i) {
        o[2 * i] = static_cast<unsigned char>(Narrow(l[i]) + 128);
        o[2 * i + 1] = static_cast<unsigned char>(Narrow(r[i]) + 128);
    }
}

} // namespace

int16_t Sample16To8(int16_t v) { return Narrow(v); }
int16_t Sample8To16(int16_t v) { return Widen(v); }

namespace {

// 8-bit WAVE bytes (value + 128) to 16-bit samples, in their order.
void WidenBytes(const unsigned char* b, int16_t* o, int64_t n) {
    for (int64_t i = 0; i < n; ++i) o[i] = static_cast<int16_t>((b[i] - 128) * 256);
}

// 16 to 8 bits or 8 to 16 over one or two channels of one length, in one
// pass from the source's frames to the result's: where the source lies in
// place in a file of the old depth and as many channels, its frames are read
// as they are and converted straight into the result's; elsewhere the
// channels are read apart and converted into frames. A piece is converted and
// written on the pool while the next is read.
void ConvertIntoFrames(BlockCarrBuffClass* const* sources, int count, int32_t toBits,
                       std::unique_ptr<BlockCarrBuffClass>* const* results, const StreamProgress& progress) {
    const bool down = toBits == 8;
    const int64_t fromBytes = down ? 2 : 1, toBytes = down ? 1 : 2;
    const int64_t length = sources[0]->WaveINos;
    BlockListView views[2];
    for (int c = 0; c < count; ++c) views[c] = {sources[c]->BlockList.WithSlotZero().data(), sources[c]->BlockCount()};
    std::vector<ChannelStretch> stretches, pieces;
    ChannelStretches(views, count, 1, length, stretches);
    for (const ChannelStretch& st : stretches)
        for (int64_t k = 0; k < st.Count; k += StreamRunLength)
            pieces.push_back(ChannelStretchPart(st, k, std::min<int64_t>(StreamRunLength, st.Count - k)));
    auto coded = [&](const ChannelStretch& p) {
        return p.InPlaceFile != 0 && OrgFiles[p.InPlaceFile].Bits == (down ? 16 : 8) &&
               OrgFiles[p.InPlaceFile].Channels == count;
    };

    ResultFile out(count, toBits);
    out.Reserve(length);
    // Two sets: one is converted and written while the other is read. Every
    // element is read into before it is used, so none is cleared first.
    struct Set {
        std::unique_ptr<int16_t[]> Samples;   // frames as read, or each channel's run
        std::unique_ptr<unsigned char[]> Bytes;
    } sets[2];
    for (Set& set : sets) {
        set.Samples = std::make_unique_for_overwrite<int16_t[]>(static_cast<size_t>(2 * StreamRunLength));
        set.Bytes = std::make_unique_for_overwrite<unsigned char[]>(static_cast<size_t>(2 * toBytes * StreamRunLength));
    }
    auto read = [&](size_t k) {
        const ChannelStretch& p = pieces[k];
        int16_t* samples = sets[k % 2].Samples.get();
        if (coded(p)) {
            const int64_t bytes = p.Count * count * fromBytes;
            // What could not be kept of an opened file reads as silence (8-bit silence is 128).
            const int64_t good = OrgFileRead(p.InPlaceFile, p.InPlacePos, bytes, [&](int fd, int64_t n) {
                StoreReadAt(fd, p.InPlacePos, samples, static_cast<size_t>(n));
            });
            auto* raw = reinterpret_cast<unsigned char*>(samples);
            std::fill(raw + good, raw + bytes, static_cast<unsigned char>(down ? 0 : 128));
            return;
        }
        int16_t* apart[2] = {samples, samples + StreamRunLength};
        ChannelStretchRead(p, count, apart);
    };
    auto convert = [&](size_t k, bool inFrames) {
        const int64_t n = pieces[k].Count;
        const int16_t* samples = sets[k % 2].Samples.get();
        unsigned char* bytes = sets[k % 2].Bytes.get();
        if (down) {
            if (inFrames || count == 1) NarrowToBytes(samples, bytes, n * count);
            else NarrowPairToBytes(samples, samples + StreamRunLength, bytes, n);
        } else {
            auto* frames = reinterpret_cast<int16_t*>(bytes);
            if (inFrames) {
                WidenBytes(reinterpret_cast<const unsigned char*>(samples), frames, n * count);
            } else {
                for (int c = 0; c < count; ++c)
                    for (int64_t i = 0; i < n; ++i) frames[i * count + c] = Widen(samples[c * StreamRunLength + i]);
            }
        }
        out.AppendCoded(bytes, n);
    };

    StreamTally tally;
    const std::vector<int64_t> none;
    tally.Marks[0] = tally.Marks[1] = &none;
    if (!pieces.empty()) read(0);
    for (size_t k = 0; k < pieces.size(); ++k) {
        const bool inFrames = coded(pieces[k]);
        TaskGroup group;
        group.Run([&, k, inFrames] { convert(k, inFrames); });
        if (k + 1 < pieces.size()) read(k + 1);
        group.Wait();
        for (int c = 0; c < count; ++c) {
            tally.Fed[c] += pieces[k].Count;
            tally.Made[c] += pieces[k].Count;
        }
        if (progress) progress(tally);
    }
    out.Finish(**results[0], count == 2 ? results[1]->get() : nullptr);
}

void ConvertChannels(BlockCarrBuffClass* const* sources, int count, int32_t fromBits,
                     std::unique_ptr<BlockCarrBuffClass>* const* results, int32_t& toBits, float share) {
    StreamChannel run[2];
    int64_t totals[2] = {0, 0};
    int running = 0;
    for (int c = 0; c < count; ++c) *results[c] = std::make_unique<BlockCarrBuffClass>();
    bool anyInput = false;
    for (int c = 0; c < count; ++c) anyInput = anyInput || sources[c]->WaveINos > 0;
    if (!anyInput) return;
    if (toBits == 0) toBits = DefaultBits;
    const ProgressSpan prog{Progress().CurrentProgress(), share};
    const bool down = fromBits == 16 && toBits == 8;
    const bool up = fromBits == 8 && toBits == 16;

    auto narrow = [](int16_t v) { return Narrow(v); };
    auto widen = [](int16_t v) { return Widen(v); };
    MapStream<decltype(narrow)> narrowing(narrow);
    MapStream<decltype(widen)> widening(widen);
    ChannelStream& stream = down ? static_cast<ChannelStream&>(narrowing) : widening;
    for (int c = 0; c < count; ++c) {
        BlockCarrBuffClass& source = *sources[c];
        if (source.WaveINos <= 0) continue;
        if (fromBits == toBits) {
            // New blocks with the same samples; nothing is read.
            std::vector<int32_t> blocks;
            source.BuffBlocksGetCopy(blocks);
            (*results[c])->BuffBlocksPutFresh(blocks);
            continue;
        }
        if (!down && !up) continue;
        run[running] = {&source, source.WaveINos, &stream, {results[c]->get()}};
        totals[running++] = source.WaveINos;
    }
    // Channels of one length go from frames to frames in one pass.
    if ((down || up) && running == count && (count == 1 || totals[0] == totals[1])) {
        ConvertIntoFrames(sources, count, toBits, results, MultiplesProgress(prog, 10000, totals, running));
        return;
    }
    if (running > 0) RunChannelStreams(run, running, down ? 8 : 16, MultiplesProgress(prog, 10000, totals, running));
}

} // namespace

void ConvertBitFormat(BlockCarrBuffClass& source, int32_t fromBits, std::unique_ptr<BlockCarrBuffClass>& result,
                      int32_t& toBits, float share) {
    BlockCarrBuffClass* sources[1] = {&source};
    std::unique_ptr<BlockCarrBuffClass>* results[1] = {&result};
    ConvertChannels(sources, 1, fromBits, results, toBits, share);
}

void ConvertBitFormat(BlockCarrBuffClass& left, BlockCarrBuffClass& right, int32_t fromBits,
                      std::unique_ptr<BlockCarrBuffClass>& resultLeft, std::unique_ptr<BlockCarrBuffClass>& resultRight,
                      int32_t& toBits, float share) {
    BlockCarrBuffClass* sources[2] = {&left, &right};
    std::unique_ptr<BlockCarrBuffClass>* results[2] = {&resultLeft, &resultRight};
    ConvertChannels(sources, 2, fromBits, results, toBits, share);
}

} // namespace zv
