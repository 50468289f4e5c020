/*
 * Implements a small in-process codec registry shaped like the Audio Compression Manager: four
 * fixed drivers in a static table, queries over their details and format tags, and streams that
 * turn integer PCM, float, G.711 and 4-bit ADPCM audio into 16-bit PCM. Every format arrives as
 * raw WAVEFORMATEX bytes, and DescribeSource checks those bytes against their own length and
 * against each other before reducing them to a Desc. SourceFor also matches that Desc against a
 * named driver. AcmStreamOpen stores the Desc in a heap AcmStream whose address is the handle; a
 * caller then prepares a header, converts any number of times and closes. Conversion works in
 * whole source blocks: DecodeBlock turns one block into outBlock bytes, and the stream's carry
 * holds a partial block between calls.
 */
#include "platform/acm/Acm.h"
#include "platform/LittleEndian.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace zv {

namespace {

// Stores the low 16 bits little-endian and moves p past them without clamping, so every caller
// passes a value already in range: Clamp16, Narrow, or the G.711 expansions, which stay within
// ±32256.
void PutSample(uint8_t*& p, int32_t v) { PutLe16(p, static_cast<uint16_t>(static_cast<int16_t>(v))); p += 2; }
int32_t Clamp16(int32_t v) { return std::clamp(v, -32768, 32767); }

// What a format is, once its header has been checked.
enum class Kind { PcmInt, Float, ALaw, MuLaw, Ima, MsAdpcm };

struct Coef { int32_t c1, c2; };
// Extensible Microsoft ADPCM headers carry no coefficient table, so they are decoded with these
// seven pairs, each applied as (s1*c1 + s2*c2) >> 8.
constexpr std::array<Coef, 7> kStandardCoefs{{{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}}};

// A checked source format reduced to what decoding needs; DescribeSource fills every field, and
// afterwards the decoders and the stream sizes only read it.
struct Desc {
    Kind kind = Kind::PcmInt;
    uint32_t channels = 0;
    uint32_t rate = 0;
    uint32_t blockAlign = 0;      // source bytes of one block (one frame for PCM)
    uint32_t bits = 0;            // container bits per sample
    // 1 for PCM, float and G.711; for ADPCM it is derived from blockAlign, e.g. 1017 for mono IMA
    // with 512-byte blocks.
    uint32_t samplesPerBlock = 1; // frames per block
    std::vector<Coef> coefs;      // Microsoft ADPCM predictors
};

struct TagInfo {
    uint16_t tag;
    uint32_t largestSize;
    const char* name;
};

} // namespace

// Defined outside the unnamed namespace because the header's HACMDRIVERID points to zv::AcmDriver;
// a driver handle is the address of one entry of Drivers().
struct AcmDriver {
    const char* shortName;
    const char* longName;
    const char* features;
    uint32_t support;
    uint32_t version;
    std::vector<TagInfo> tags;
};

namespace {

const char* const kCopyright = "Copyright (C) Zentavo developers";
const char* const kLicensing = "Part of Zentavo; distributed with it under the same terms.";

// The registry's drivers, in enumeration order; the PCM converter comes first,
// so it is the one that answers for plain PCM.
const std::vector<AcmDriver>& Drivers() {
    // A function-local static built once on first use; its entries never move, so the addresses
    // handed out as driver handles stay valid while the program runs.
    static const std::vector<AcmDriver> drivers{
        {"ZV-PCM", "Zentavo PCM Converter",
         "Converts 8, 16, 24 and 32-bit integer PCM and 32-bit float, plain or extensible, to 16-bit PCM.",
         ACMDRIVERDETAILS_SUPPORTF_CONVERTER, 0x01000000,
         {{WAVE_FORMAT_PCM, 16, "PCM"}, {WAVE_FORMAT_IEEE_FLOAT, 18, "IEEE Float"}, {WAVE_FORMAT_EXTENSIBLE, 40, "Extensible"}}},
        {"ZV-G.711", "Zentavo CCITT G.711 A-Law and u-Law Decoder", "Decodes CCITT G.711 A-Law and u-Law audio to 16-bit PCM.",
         ACMDRIVERDETAILS_SUPPORTF_CODEC, 0x01000000,
         {{WAVE_FORMAT_PCM, 16, "PCM"}, {WAVE_FORMAT_ALAW, 18, "CCITT A-Law"}, {WAVE_FORMAT_MULAW, 18, "CCITT u-Law"}}},
        {"ZV-IMA ADPCM", "Zentavo IMA ADPCM Decoder", "Decodes 4-bit IMA ADPCM audio to 16-bit PCM.",
         ACMDRIVERDETAILS_SUPPORTF_CODEC, 0x01000000,
         {{WAVE_FORMAT_PCM, 16, "PCM"}, {WAVE_FORMAT_IMA_ADPCM, 20, "IMA ADPCM"}}},
        {"ZV-ADPCM", "Zentavo Microsoft ADPCM Decoder", "Decodes 4-bit Microsoft ADPCM audio to 16-bit PCM.",
         ACMDRIVERDETAILS_SUPPORTF_CODEC, 0x01000000,
         {{WAVE_FORMAT_PCM, 16, "PCM"}, {WAVE_FORMAT_ADPCM, 50, "Microsoft ADPCM"}}},
    };
    return drivers;
}

// A handle is a driver only when it is the address of a table entry; any other pointer, null
// included, fails.
bool IsDriver(HACMDRIVERID d) {
    for (const auto& x : Drivers())
        if (&x == d) return true;
    return false;
}

// Standard formats a tag lists: rates x channels (x bits for PCM).
uint32_t StandardFormats(uint16_t tag) {
    // Five rates times two channel counts; PCM doubles that for two widths. That gives 20 for PCM,
    // 0 for extensible and 10 for every other tag.
    constexpr uint32_t kRates = 5, kChannels = 2;
    switch (tag) {
    case WAVE_FORMAT_PCM: return kRates * kChannels * 2;
    case WAVE_FORMAT_EXTENSIBLE: return 0;
    default: return kRates * kChannels;
    }
}

// An unlisted tag returns PcmInt with known false, so callers must test known before using the
// result.
Kind KindOfTag(uint16_t tag, bool& known) {
    known = true;
    switch (tag) {
    case WAVE_FORMAT_PCM: return Kind::PcmInt;
    case WAVE_FORMAT_IEEE_FLOAT: return Kind::Float;
    case WAVE_FORMAT_ALAW: return Kind::ALaw;
    case WAVE_FORMAT_MULAW: return Kind::MuLaw;
    case WAVE_FORMAT_IMA_ADPCM: return Kind::Ima;
    case WAVE_FORMAT_ADPCM: return Kind::MsAdpcm;
    default: known = false; return Kind::PcmInt;
    }
}

uint16_t TagOfKind(Kind k) {
    switch (k) {
    case Kind::PcmInt: return WAVE_FORMAT_PCM;
    case Kind::Float: return WAVE_FORMAT_IEEE_FLOAT;
    case Kind::ALaw: return WAVE_FORMAT_ALAW;
    case Kind::MuLaw: return WAVE_FORMAT_MULAW;
    case Kind::Ima: return WAVE_FORMAT_IMA_ADPCM;
    case Kind::MsAdpcm: return WAVE_FORMAT_ADPCM;
    }
    return 0;
}

// For PCM, which every driver lists, this returns the converter. Every Kind's tag appears in some
// entry, so a described source always finds a driver.
HACMDRIVERID DriverOfTag(uint16_t tag) {
    for (const auto& d : Drivers())
        for (const auto& t : d.tags)
            if (t.tag == tag) return &d;  // plain PCM: the converter, listed first
    return nullptr;
}

// Checks a source format against its own bytes and describes it.
MMRESULT DescribeSource(std::span<const uint8_t> fmt, Desc& d) {
    WaveFormatEx f;
    if (!ReadWaveFormat(fmt, f)) return MMSYSERR_INVALPARAM;
    // Plain PCM has no extra bytes; its size field is not looked at.
    if (f.wFormatTag == WAVE_FORMAT_PCM) f.cbSize = 0;
    // When the blob has a cbSize field it must also hold all the extra bytes cbSize announces; a
    // shortfall is a short blob (INVALPARAM), not a bad header. Below 18 bytes, cbSize is already
    // 0.
    if (kWaveFormatExSize + static_cast<uint64_t>(f.cbSize) > fmt.size() && fmt.size() >= kWaveFormatExSize)
        return MMSYSERR_INVALPARAM;
    // The check above keeps this subspan in range; a 16- or 17-byte blob has no extra bytes.
    std::span<const uint8_t> extra = fmt.size() >= kWaveFormatExSize ? fmt.subspan(kWaveFormatExSize, f.cbSize)
                                                                      : std::span<const uint8_t>{};
    uint16_t tag = f.wFormatTag;
    bool extensible = tag == WAVE_FORMAT_EXTENSIBLE;
    if (extensible) {
        static constexpr uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                  0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        // The extensible form needs at least 22 extra bytes. The 14 bytes at offset 8 must equal
        // kGuidTail, and a mismatch there is an unknown codec, not damage. The valid-bits count
        // must not exceed the container width, and the real tag is read at offset 6.
        if (extra.size() < 22) return WAVERR_BADFORMAT;
        if (std::memcmp(extra.data() + 8, kGuidTail, sizeof kGuidTail) != 0) return ACMERR_NOTPOSSIBLE;
        uint16_t validBits = GetLe16(extra.data());
        if (validBits > f.wBitsPerSample) return WAVERR_BADFORMAT;
        // Extensible stays true, so the ADPCM cases below know that no sample-count or coefficient
        // fields follow.
        tag = GetLe16(extra.data() + 6);
    }
    bool known;
    d.kind = KindOfTag(tag, known);
    if (!known) return ACMERR_NOTPOSSIBLE;
    d.channels = f.nChannels;
    d.rate = f.nSamplesPerSec;
    d.blockAlign = f.nBlockAlign;
    d.bits = f.wBitsPerSample;
    d.samplesPerBlock = 1;
    // The Microsoft ADPCM case below appends to coefs, so anything held before has to go.
    d.coefs.clear();
    // Later code divides by channels (the ADPCM sample counts) and by blockAlign (AcmStreamSize),
    // so zero is refused here.
    if (d.channels == 0 || d.rate == 0 || d.blockAlign == 0) return WAVERR_BADFORMAT;
    // The 16-bit result must still have a representable rate in bytes.
    if (static_cast<uint64_t>(d.rate) * d.channels * 2 > UINT32_MAX || d.channels * 2ull > UINT16_MAX)
        return WAVERR_BADFORMAT;
    const uint64_t ch = d.channels;
    // Frames of whole bytes a sample: a header that agrees with itself at
    // any width, so a width no codec here takes (64-bit float) is a missing
    // codec, not damage.
    const MMRESULT otherWidth =
        d.bits > 0 && d.blockAlign == ch * ((d.bits + 7u) / 8) ? ACMERR_NOTPOSSIBLE : WAVERR_BADFORMAT;
    switch (d.kind) {
    case Kind::PcmInt:
        if (d.bits != 8 && d.bits != 16 && d.bits != 24 && d.bits != 32) return otherWidth;
        // 24-bit stereo, for example, needs blockAlign 6.
        if (d.blockAlign != ch * d.bits / 8) return WAVERR_BADFORMAT;
        break;
    case Kind::Float:
        if (d.bits != 32) return otherWidth;
        if (d.blockAlign != ch * 4) return WAVERR_BADFORMAT;
        break;
    case Kind::ALaw:
    case Kind::MuLaw:
        if (d.bits != 8 || d.blockAlign != ch) return WAVERR_BADFORMAT;
        break;
    case Kind::Ima: {
        // A block is a 4-byte header per channel followed by whole groups of 4 bytes per channel,
        // hence the multiple of 4*ch.
        if (d.bits != 4 || d.blockAlign < 4 * ch || d.blockAlign % (4 * ch) != 0) return WAVERR_BADFORMAT;
        // One sample comes from each header and two from every remaining byte. Mono 512-byte
        // blocks give (512-4)*2/1+1 = 1017; stereo 2048-byte blocks give (2048-8)*2/2+1 = 2041.
        const uint32_t expected = static_cast<uint32_t>((d.blockAlign - 4 * ch) * 2 / ch + 1);
        if (!extensible) {
            // The plain form must state the same count in its first two extra bytes; for the
            // extensible form the derived count is used as it is.
            if (extra.size() < 2 || GetLe16(extra.data()) != expected) return WAVERR_BADFORMAT;
        }
        d.samplesPerBlock = expected;
        break;
    }
    case Kind::MsAdpcm: {
        if (d.bits != 4 || d.blockAlign < 7 * ch) return WAVERR_BADFORMAT;
        // Two samples come from each header and two from every remaining byte. Mono 256-byte
        // blocks give (256-7)*2+2 = 500, and stereo 512-byte blocks give (512-14)*2/2+2 = 500 as
        // well.
        const uint32_t expected = static_cast<uint32_t>((d.blockAlign - 7 * ch) * 2 / ch + 2);
        if (extensible) {
            d.coefs.assign(kStandardCoefs.begin(), kStandardCoefs.end());
        } else {
            // The plain form holds the sample count, then the coefficient count, then that many
            // pairs of signed 16-bit values. A zero count is refused, so DecodeMsAdpcm always has
            // entry 0 to fall back on.
            if (extra.size() < 4 || GetLe16(extra.data()) != expected) return WAVERR_BADFORMAT;
            const uint32_t numCoef = GetLe16(extra.data() + 2);
            if (numCoef == 0 || 4 + 4ull * numCoef > extra.size()) return WAVERR_BADFORMAT;
            for (uint32_t i = 0; i < numCoef; ++i) {
                const uint8_t* p = extra.data() + 4 + 4 * i;
                d.coefs.push_back({static_cast<int16_t>(GetLe16(p)), static_cast<int16_t>(GetLe16(p + 2))});
            }
        }
        d.samplesPerBlock = expected;
        break;
    }
    }
    // A sound header of more channels is whole, but the ADPCM codecs take one or two.
    if ((d.kind == Kind::Ima || d.kind == Kind::MsAdpcm) && ch > 2) return ACMERR_NOTPOSSIBLE;
    return MMSYSERR_NOERROR;
}

// 44100 Hz stereo gives nBlockAlign 4 and nAvgBytesPerSec 176400. The casts hold because
// DescribeSource bounded channels*2 and rate*channels*2; cbSize stays 0.
WaveFormatEx Pcm16Of(const Desc& d) {
    WaveFormatEx f;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = static_cast<uint16_t>(d.channels);
    f.nSamplesPerSec = d.rate;
    f.nBlockAlign = static_cast<uint16_t>(d.channels * 2);
    f.nAvgBytesPerSec = d.rate * f.nBlockAlign;
    f.wBitsPerSample = 16;
    return f;
}

// --- sample decoders -------------------------------------------------------------

// A 32-bit sample to 16 bits: nearest, halves up, the top clipped.
int32_t Narrow(int64_t x) { return static_cast<int32_t>(std::min<int64_t>((x + 0x8000) >> 16, 32767)); }

// Scales by 2^31 and rounds halves away from zero, saturating at the 32-bit limits, and NaN gives
// 0. Thus 1.0 gives INT32_MAX, -1.0 gives INT32_MIN, and 0.5 gives 1073741824, which Narrow turns
// into 16384.
int64_t FloatToSample(float v) {
    const double x = static_cast<double>(v) * 2147483648.0;
    if (std::isnan(x)) return 0;
    if (x < 0) return x <= INT32_MIN - 0.5 ? INT32_MIN : static_cast<int64_t>(x - 0.5);
    return x >= INT32_MAX + 0.5 ? INT32_MAX : static_cast<int64_t>(x + 0.5);
}

// The result stays within ±32256, so no clamp is needed before PutSample.
int32_t ALawToLinear(uint8_t a) {
    a ^= 0x55;
    int32_t t = (a & 0x0F) << 4;
    const int seg = (a & 0x70) >> 4;
    if (seg == 0) t += 8;
    else t = (t + 0x108) << (seg - 1);
    return (a & 0x80) ? t : -t;
}

// The result stays within ±32124.
int32_t MuLawToLinear(uint8_t u) {
    u = static_cast<uint8_t>(~u);
    int32_t t = (((u & 0x0F) << 3) + 0x84) << ((u & 0x70) >> 4);
    return (u & 0x80) ? 0x84 - t : t - 0x84;
}

// The sign bit is masked off before lookup, so eight entries serve all sixteen nibbles.
constexpr int kImaIndex[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
// The index is always clamped to 0..88, so every lookup stays inside this table.
constexpr int32_t kImaStep[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// One IMA ADPCM block: per channel a 4-byte header (first sample, step index),
// then groups of 4 bytes per channel, 8 samples each, low nibble first.
void DecodeIma(const Desc& d, const uint8_t* in, uint8_t* out) {
    const uint32_t ch = d.channels;
    // Samples are collected interleaved, frame by frame, because the block stores each channel's
    // nibbles in separate 4-byte runs.
    std::vector<int32_t> frame(static_cast<size_t>(d.samplesPerBlock) * ch);
    for (uint32_t c = 0; c < ch; ++c) {
        const uint8_t* h = in + 4 * c;
        int32_t val = static_cast<int16_t>(GetLe16(h));
        // A damaged header's index above 88 is cut to 88 rather than read past kImaStep.
        int index = std::min<int>(h[2], 88);
        frame[c] = val;
        for (uint32_t i = 1; i < d.samplesPerBlock; ++i) {
            const uint32_t n = i - 1;  // nibble number after the header
            // Nibble n of channel c lies in group n/8, after the 4*ch header bytes, inside the
            // channel's run at 4*c, at byte (n%8)/2. For stereo, c=1, n=9 this is in[8+8+4+0] =
            // in[20], high nibble because n is odd.
            const uint8_t byte = in[4 * ch + (n / 8) * 4 * ch + 4 * c + (n % 8) / 2];
            const int nib = (n % 2) ? byte >> 4 : byte & 0x0F;
            const int32_t step = kImaStep[index];
            // The difference is built from shifts of step: step 7 with nibble 5 gives 0+7+1 = 8
            // and raises the index by 4.
            int32_t diff = step >> 3;
            if (nib & 4) diff += step;
            if (nib & 2) diff += step >> 1;
            if (nib & 1) diff += step >> 2;
            // Bit 8 of the nibble is the sign; the sum is clamped to 16 bits before it predicts
            // the next sample.
            val = Clamp16((nib & 8) ? val - diff : val + diff);
            index = std::clamp(index + kImaIndex[nib & 7], 0, 88);
            frame[static_cast<size_t>(i) * ch + c] = val;
        }
    }
    // Writes samplesPerBlock*ch samples, exactly outBlock bytes.
    for (int32_t v : frame) PutSample(out, v);
}

// The next delta in units of 1/256, indexed by the unsigned nibble: nibble 7 gives 614, so a delta
// of 16 becomes 614*16>>8 = 38.
constexpr int32_t kMsAdapt[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};

// One Microsoft ADPCM block: predictor numbers, deltas, then the second and the
// first sample of each channel; then one nibble per sample, high nibble first.
void DecodeMsAdpcm(const Desc& d, const uint8_t* in, uint8_t* out) {
    const uint32_t ch = d.channels;
    std::vector<int32_t> frame(static_cast<size_t>(d.samplesPerBlock) * ch);
    // Two entries each are enough because DescribeSource refuses ADPCM with more than two
    // channels.
    int32_t delta[2], c1[2], c2[2];
    for (uint32_t c = 0; c < ch; ++c) {
        uint32_t pred = in[c];
        // pred is unsigned, so any byte beyond the table falls back to entry 0, which exists
        // because numCoef 0 is refused.
        if (pred >= d.coefs.size()) pred = 0;  // a damaged block still decodes
        c1[c] = d.coefs[pred].c1;
        c2[c] = d.coefs[pred].c2;
        // Header fields are grouped by kind across channels: ch predictor bytes, then ch deltas,
        // ch second samples and ch first samples. The first sample goes to frame 0 and the second
        // to frame 1.
        delta[c] = static_cast<int16_t>(GetLe16(in + ch + 2 * c));
        frame[ch + c] = static_cast<int16_t>(GetLe16(in + 3 * ch + 2 * c));
        frame[c] = static_cast<int16_t>(GetLe16(in + 5 * ch + 2 * c));
    }
    const uint8_t* p = in + 7 * ch;
    // i walks interleaved samples from frame 2 on while n counts nibbles, high nibble first. The
    // channel is i % ch, so stereo nibbles alternate left and right.
    for (size_t i = 2 * static_cast<size_t>(ch), n = 0; i < frame.size(); ++i, ++n) {
        const uint32_t c = static_cast<uint32_t>(i % ch);
        const int nib = (n % 2) ? p[n / 2] & 0x0F : p[n / 2] >> 4;
        const int32_t s1 = frame[i - ch], s2 = frame[i - 2 * ch];
        const int64_t predict = (static_cast<int64_t>(s1) * c1[c] + static_cast<int64_t>(s2) * c2[c]) >> 8;
        const int32_t signedNib = nib >= 8 ? nib - 16 : nib;
        // The delta times the nibble can pass 32 bits, so the sum is held in 64 bits, brought into
        // int32 range, then clamped to 16 bits.
        frame[i] = Clamp16(static_cast<int32_t>(std::clamp<int64_t>(predict + static_cast<int64_t>(signedNib) * delta[c],
                                                                   INT32_MIN, INT32_MAX)));
        // The next delta is never below 16.
        delta[c] = std::max<int32_t>(static_cast<int32_t>((static_cast<int64_t>(kMsAdapt[nib]) * delta[c]) >> 8), 16);
    }
    for (int32_t v : frame) PutSample(out, v);
}

// Decodes exactly one source block of blockAlign bytes into outBlock bytes; both buffers must be
// that large.
void DecodeBlock(const Desc& d, const uint8_t* in, uint8_t* out) {
    switch (d.kind) {
    case Kind::Ima: DecodeIma(d, in, out); return;
    case Kind::MsAdpcm: DecodeMsAdpcm(d, in, out); return;
    default: break;
    }
    // PCM, float and G.711 blocks are a single frame with one sample per channel.
    for (uint32_t i = 0; i < d.channels; ++i) {
        switch (d.kind) {
        case Kind::ALaw: PutSample(out, ALawToLinear(in[i])); break;
        case Kind::MuLaw: PutSample(out, MuLawToLinear(in[i])); break;
        case Kind::Float: {
            float v;
            const uint32_t bitsOf = GetLe32(in + 4 * i);
            std::memcpy(&v, &bitsOf, 4);
            PutSample(out, Narrow(FloatToSample(v)));
            break;
        }
        default: {
            const uint8_t* s = in + static_cast<size_t>(i) * (d.bits / 8);
            int64_t x = 0;
            switch (d.bits) {
            // 8-bit PCM is unsigned around 128: byte 255 gives 127<<24, which Narrow turns into
            // 32512, and byte 0 gives -32768.
            case 8: x = static_cast<int64_t>(s[0] - 128) << 24; break;
            case 16: x = static_cast<int64_t>(static_cast<int16_t>(GetLe16(s))) << 16; break;
            // Every width reaches Narrow on the same 32-bit scale, so 24-bit samples fill the top
            // three bytes.
            case 24: x = static_cast<int64_t>(static_cast<int32_t>((s[0] << 8) | (s[1] << 16) | (static_cast<uint32_t>(s[2]) << 24))); break;
            default: x = static_cast<int32_t>(GetLe32(s)); break;
            }
            PutSample(out, Narrow(x));
        }
        }
    }
}

} // namespace

// Defined outside the unnamed namespace because the header declares zv::AcmStream and HACMSTREAM
// points to it. AcmStreamOpen allocates one with new, and AcmStreamClose deletes it.
class AcmStream {
public:
    Desc src;
    // Never null in an opened stream, which is what IsStream tests.
    HACMDRIVERID driver = nullptr;
    // Equals samplesPerBlock*channels*2, e.g. 2034 for mono IMA with 512-byte blocks.
    uint64_t outBlock = 0;          // destination bytes of one source block
    // Stays shorter than blockAlign between calls, because a carry that reaches a full block is
    // decoded and cleared at once.
    std::vector<uint8_t> carry;     // the start of an incomplete source block
};

namespace {

bool IsStream(HACMSTREAM s) { return s != nullptr && s->driver != nullptr; }

} // namespace

bool ReadWaveFormat(std::span<const uint8_t> fmt, WaveFormatEx& out) {
    if (fmt.size() < kPcmWaveFormatSize) return false;
    out.wFormatTag = GetLe16(fmt.data());
    out.nChannels = GetLe16(fmt.data() + 2);
    out.nSamplesPerSec = GetLe32(fmt.data() + 4);
    out.nAvgBytesPerSec = GetLe32(fmt.data() + 8);
    out.nBlockAlign = GetLe16(fmt.data() + 12);
    out.wBitsPerSample = GetLe16(fmt.data() + 14);
    out.cbSize = fmt.size() >= kWaveFormatExSize ? GetLe16(fmt.data() + 16) : 0;
    return true;
}

// cbSize is written only when the span has room for it, which lets AcmFormatSuggest fill a 16-byte
// destination.
bool WriteWaveFormat(const WaveFormatEx& f, std::span<uint8_t> out) {
    if (out.size() < kPcmWaveFormatSize) return false;
    PutLe16(out.data(), f.wFormatTag);
    PutLe16(out.data() + 2, f.nChannels);
    PutLe32(out.data() + 4, f.nSamplesPerSec);
    PutLe32(out.data() + 8, f.nAvgBytesPerSec);
    PutLe16(out.data() + 12, f.nBlockAlign);
    PutLe16(out.data() + 14, f.wBitsPerSample);
    if (out.size() >= kWaveFormatExSize) PutLe16(out.data() + 16, f.cbSize);
    return true;
}

// Only the two listed flags are accepted, and the same drivers are reported with or without them.
// The walk stops early when the callback returns false.
MMRESULT AcmDriverEnum(const std::function<bool(HACMDRIVERID, uint32_t)>& callback, uint32_t flags) {
    if (!callback) return MMSYSERR_INVALPARAM;
    if (flags & ~(ACM_DRIVERENUMF_NOLOCAL | ACM_DRIVERENUMF_DISABLED)) return MMSYSERR_INVALFLAG;
    for (const auto& d : Drivers())
        if (!callback(&d, d.support)) break;
    return MMSYSERR_NOERROR;
}

MMRESULT AcmDriverDetailsGet(HACMDRIVERID driver, AcmDriverDetails& out) {
    if (!IsDriver(driver)) return MMSYSERR_INVALHANDLE;
    // The system's fields hold 32, 128, 80, 128 and 512 bytes with their NUL.
    auto fit = [](const char* s, size_t room) { return std::string(s).substr(0, room - 1); };
    out.szShortName = fit(driver->shortName, 32);
    out.szLongName = fit(driver->longName, 128);
    out.szCopyright = fit(kCopyright, 80);
    out.szLicensing = fit(kLicensing, 128);
    out.szFeatures = fit(driver->features, 512);
    out.fdwSupport = driver->support;
    // The count includes PCM, so each driver reports two or three tags; no driver has filter tags.
    out.cFormatTags = static_cast<uint32_t>(driver->tags.size());
    out.cFilterTags = 0;
    out.vdwDriver = driver->version;
    return MMSYSERR_NOERROR;
}

namespace {

// Fills all six fields from one tag entry, with the name cut to 47 characters; index must be below
// d.tags.size().
void FillTagDetails(const AcmDriver& d, size_t index, AcmFormatTagDetails& out) {
    const TagInfo& t = d.tags[index];
    out.dwFormatTagIndex = static_cast<uint32_t>(index);
    out.dwFormatTag = t.tag;
    out.cbFormatSize = t.largestSize;
    out.fdwSupport = d.support;
    out.cStandardFormats = StandardFormats(t.tag);
    out.szFormatTag = std::string(t.name).substr(0, 47);
}

} // namespace

MMRESULT AcmFormatTagDetailsGet(HACMDRIVERID driver, AcmFormatTagDetails& details, uint32_t query) {
    // A non-null handle must be a real driver for every query; null is allowed for every query
    // except INDEX.
    if (driver != nullptr && !IsDriver(driver)) return MMSYSERR_INVALHANDLE;
    switch (query) {
    case ACM_FORMATTAGDETAILSF_INDEX:
        if (driver == nullptr) return MMSYSERR_INVALHANDLE;
        if (details.dwFormatTagIndex >= driver->tags.size()) return MMSYSERR_INVALPARAM;
        FillTagDetails(*driver, details.dwFormatTagIndex, details);
        return MMSYSERR_NOERROR;
    case ACM_FORMATTAGDETAILSF_FORMATTAG:
    case ACM_FORMATTAGDETAILSF_LARGESTSIZE: {
        const uint32_t want = details.dwFormatTag;
        // Tags are 16-bit, so a wider request cannot match.
        if (want > UINT16_MAX) return ACMERR_NOTPOSSIBLE;
        // FORMATTAG with no driver resolves to the first driver listing the tag. If no driver
        // lists it, driver stays null and the loop also finds nothing.
        if (query == ACM_FORMATTAGDETAILSF_FORMATTAG && driver == nullptr) driver = DriverOfTag(static_cast<uint16_t>(want));
        const AcmDriver* best = nullptr;
        size_t bestIndex = 0;
        for (const auto& d : Drivers()) {
            if (driver != nullptr && &d != driver) continue;
            for (size_t i = 0; i < d.tags.size(); ++i) {
                const bool match = query == ACM_FORMATTAGDETAILSF_FORMATTAG ? d.tags[i].tag == want
                                                                           : (want == 0 || d.tags[i].tag == want);
                // Keeps the largest format size, the first on ties. LARGESTSIZE with tag 0 over
                // all drivers picks Microsoft ADPCM at 50 bytes; with FORMATTAG, the driver filter
                // leaves a single match.
                if (match && (best == nullptr || d.tags[i].largestSize > best->tags[bestIndex].largestSize)) {
                    best = &d;
                    bestIndex = i;
                }
            }
        }
        if (best == nullptr) return ACMERR_NOTPOSSIBLE;
        FillTagDetails(*best, bestIndex, details);
        return MMSYSERR_NOERROR;
    }
    default: return MMSYSERR_INVALFLAG;
    }
}

// A false from the callback ends the walk, but the call still returns success.
MMRESULT AcmFormatTagEnum(HACMDRIVERID driver, const std::function<bool(const AcmFormatTagDetails&)>& callback) {
    if (!callback) return MMSYSERR_INVALPARAM;
    if (driver != nullptr && !IsDriver(driver)) return MMSYSERR_INVALHANDLE;
    for (const auto& d : Drivers()) {
        if (driver != nullptr && &d != driver) continue;
        for (size_t i = 0; i < d.tags.size(); ++i) {
            AcmFormatTagDetails t;
            FillTagDetails(d, i, t);
            if (!callback(t)) return MMSYSERR_NOERROR;
        }
    }
    return MMSYSERR_NOERROR;
}

MMRESULT AcmMetrics(HACMDRIVERID driver, uint32_t metric, uint32_t& value) {
    if (driver != nullptr && !IsDriver(driver)) return MMSYSERR_INVALHANDLE;
    // Counts drivers whose support bits include the one asked for; the table yields 3 codecs and 1
    // converter.
    auto count = [](uint32_t support) {
        uint32_t n = 0;
        for (const auto& d : Drivers()) n += (d.support & support) ? 1 : 0;
        return n;
    };
    switch (metric) {
    case ACM_METRIC_COUNT_DRIVERS: value = static_cast<uint32_t>(Drivers().size()); break;
    case ACM_METRIC_COUNT_CODECS: value = count(ACMDRIVERDETAILS_SUPPORTF_CODEC); break;
    case ACM_METRIC_COUNT_CONVERTERS: value = count(ACMDRIVERDETAILS_SUPPORTF_CONVERTER); break;
    case ACM_METRIC_COUNT_FILTERS:
    case ACM_METRIC_COUNT_DISABLED:
    case ACM_METRIC_COUNT_HARDWARE: value = 0; break;
    // With a null driver this gives 50, the Microsoft ADPCM entry; with a driver, its own largest
    // tag size.
    case ACM_METRIC_MAX_SIZE_FORMAT: {
        value = 0;
        for (const auto& d : Drivers())
            if (driver == nullptr || &d == driver)
                for (const auto& t : d.tags) value = std::max(value, t.largestSize);
        break;
    }
    case ACM_METRIC_MAX_SIZE_FILTER: return ACMERR_NOTPOSSIBLE;
    case ACM_METRIC_DRIVER_SUPPORT:
        if (driver == nullptr) return MMSYSERR_INVALHANDLE;
        value = driver->support;
        break;
    default: return MMSYSERR_NOTSUPPORTED;
    }
    return MMSYSERR_NOERROR;
}

namespace {

// The source described and checked, and handled by 'driver' when one is named.
MMRESULT SourceFor(HACMDRIVERID driver, std::span<const uint8_t> src, Desc& d) {
    if (driver != nullptr && !IsDriver(driver)) return MMSYSERR_INVALHANDLE;
    const MMRESULT r = DescribeSource(src, d);
    if (r != MMSYSERR_NOERROR) return r;
    // The named driver must be the one DriverOfTag picks for the kind, so naming the G.711 driver
    // for plain PCM fails even though it lists PCM.
    if (driver != nullptr && driver != DriverOfTag(TagOfKind(d.kind))) return ACMERR_NOTPOSSIBLE;
    return MMSYSERR_NOERROR;
}

} // namespace

MMRESULT AcmFormatSuggest(HACMDRIVERID driver, std::span<const uint8_t> src, std::span<uint8_t> dst, uint32_t flags) {
    constexpr uint32_t kKnown = ACM_FORMATSUGGESTF_WFORMATTAG | ACM_FORMATSUGGESTF_NCHANNELS |
                                ACM_FORMATSUGGESTF_NSAMPLESPERSEC | ACM_FORMATSUGGESTF_WBITSPERSAMPLE;
    if (flags & ~kKnown) return MMSYSERR_INVALFLAG;
    if (dst.size() < kPcmWaveFormatSize) return MMSYSERR_INVALPARAM;
    Desc d;
    const MMRESULT r = SourceFor(driver, src, d);
    if (r != MMSYSERR_NOERROR) return r;
    WaveFormatEx want;
    // dst holds at least 16 bytes, so this read succeeds; its fields matter only where a flag
    // names them.
    ReadWaveFormat(dst, want);
    // The answer never depends on dst. A flagged field that differs from it, such as
    // wBitsPerSample 8 under WBITSPERSAMPLE, makes the call fail.
    const WaveFormatEx out = Pcm16Of(d);
    // Only 16-bit PCM of the same rate and channels comes out of this registry.
    if (((flags & ACM_FORMATSUGGESTF_WFORMATTAG) && want.wFormatTag != out.wFormatTag) ||
        ((flags & ACM_FORMATSUGGESTF_NCHANNELS) && want.nChannels != out.nChannels) ||
        ((flags & ACM_FORMATSUGGESTF_NSAMPLESPERSEC) && want.nSamplesPerSec != out.nSamplesPerSec) ||
        ((flags & ACM_FORMATSUGGESTF_WBITSPERSAMPLE) && want.wBitsPerSample != out.wBitsPerSample))
        return ACMERR_NOTPOSSIBLE;
    WriteWaveFormat(out, dst);
    return MMSYSERR_NOERROR;
}

MMRESULT AcmStreamOpen(HACMSTREAM* stream, HACMDRIVERID driver, std::span<const uint8_t> src,
                       std::span<const uint8_t> dst, uint32_t flags) {
    if (flags & ~(ACM_STREAMOPENF_QUERY | ACM_STREAMOPENF_ASYNC | ACM_STREAMOPENF_NONREALTIME)) return MMSYSERR_INVALFLAG;
    // Conversion here is synchronous only.
    if (flags & ACM_STREAMOPENF_ASYNC) return ACMERR_NOTPOSSIBLE;
    // Cleared first, so a failed open leaves the caller's handle null.
    if (stream != nullptr) *stream = nullptr;
    if (stream == nullptr && !(flags & ACM_STREAMOPENF_QUERY)) return MMSYSERR_INVALPARAM;
    Desc d;
    MMRESULT r = SourceFor(driver, src, d);
    if (r != MMSYSERR_NOERROR) return r;
    WaveFormatEx want;
    if (!ReadWaveFormat(dst, want)) return MMSYSERR_INVALPARAM;
    // Every field is compared except cbSize and any extra bytes, so a destination of 8-bit PCM or
    // another rate is NOTPOSSIBLE.
    const WaveFormatEx out = Pcm16Of(d);
    if (want.wFormatTag != out.wFormatTag || want.nChannels != out.nChannels ||
        want.nSamplesPerSec != out.nSamplesPerSec || want.wBitsPerSample != 16 || want.nBlockAlign != out.nBlockAlign ||
        want.nAvgBytesPerSec != out.nAvgBytesPerSec)
        return ACMERR_NOTPOSSIBLE;
    if (flags & ACM_STREAMOPENF_QUERY) return MMSYSERR_NOERROR;
    auto* s = new AcmStream;
    s->src = std::move(d);
    // Without a named driver, the one DriverOfTag gives for the kind is used; it is never null for
    // a described source, which keeps IsStream true.
    s->driver = driver != nullptr ? driver : DriverOfTag(TagOfKind(s->src.kind));
    s->outBlock = static_cast<uint64_t>(s->src.samplesPerBlock) * s->src.channels * 2;
    *stream = s;
    return MMSYSERR_NOERROR;
}

MMRESULT AcmStreamClose(HACMSTREAM stream) {
    if (!IsStream(stream)) return MMSYSERR_INVALHANDLE;
    delete stream;
    return MMSYSERR_NOERROR;
}

HACMDRIVERID AcmStreamDriver(HACMSTREAM stream) { return IsStream(stream) ? stream->driver : nullptr; }

MMRESULT AcmStreamSize(HACMSTREAM stream, uint32_t input, uint32_t& output, uint32_t flags) {
    if (!IsStream(stream)) return MMSYSERR_INVALHANDLE;
    const uint64_t align = stream->src.blockAlign;
    uint64_t n;
    switch (flags) {
    // For mono IMA (blockAlign 512, outBlock 2034), 1000 source bytes round up to 2 blocks, giving
    // 4068. A DESTINATION query for 5000 bytes gives 2 whole blocks, 1024 source bytes. The 64-bit
    // arithmetic keeps input + align - 1 from wrapping.
    case ACM_STREAMSIZEF_SOURCE:
        // Rounded up: bytes kept from an earlier call may complete one more block.
        n = (input + align - 1) / align * stream->outBlock;
        break;
    case ACM_STREAMSIZEF_DESTINATION: n = input / stream->outBlock * align; break;
    default: return MMSYSERR_INVALFLAG;
    }
    // Less than one block, or a result beyond 32 bits, is reported as NOTPOSSIBLE instead of as 0
    // or a truncated value.
    if (n == 0 || n > UINT32_MAX) return ACMERR_NOTPOSSIBLE;
    output = static_cast<uint32_t>(n);
    return MMSYSERR_NOERROR;
}

MMRESULT AcmStreamPrepareHeader(HACMSTREAM stream, AcmStreamHeader& header) {
    if (!IsStream(stream)) return MMSYSERR_INVALHANDLE;
    if (header.pbSrc == nullptr || header.pbDst == nullptr) return MMSYSERR_INVALPARAM;
    // A second prepare does nothing and keeps the lengths recorded first.
    if (header.fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED) return MMSYSERR_NOERROR;
    // These lengths are the ceilings that AcmStreamConvert checks later calls against.
    header.cbPreparedSrcLength = header.cbSrcLength;
    header.cbPreparedDstLength = header.cbDstLength;
    // Replaces the whole status, so a DONE bit left from earlier use is dropped.
    header.fdwStatus = ACMSTREAMHEADER_STATUSF_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT AcmStreamUnprepareHeader(HACMSTREAM stream, AcmStreamHeader& header) {
    if (!IsStream(stream)) return MMSYSERR_INVALHANDLE;
    if (!(header.fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)) return ACMERR_UNPREPARED;
    header.fdwStatus &= ~ACMSTREAMHEADER_STATUSF_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT AcmStreamConvert(HACMSTREAM stream, AcmStreamHeader& header, uint32_t flags) {
    if (!IsStream(stream)) return MMSYSERR_INVALHANDLE;
    if (flags & ~(ACM_STREAMCONVERTF_BLOCKALIGN | ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_END))
        return MMSYSERR_INVALFLAG;
    if (!(header.fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)) return ACMERR_UNPREPARED;
    // The lengths may shrink after preparing, never grow past the buffers.
    if (header.cbSrcLength > header.cbPreparedSrcLength || header.cbDstLength > header.cbPreparedDstLength)
        return MMSYSERR_INVALPARAM;
    AcmStream& s = *stream;
    const Desc& d = s.src;
    const size_t align = d.blockAlign;
    // START drops any partial block kept from before, so bytes from a new position are not joined
    // to old ones.
    if (flags & ACM_STREAMCONVERTF_START) s.carry.clear();
    // Every failure returns before this point, so DONE is missing only on a failed call.
    header.fdwStatus &= ~ACMSTREAMHEADER_STATUSF_DONE;
    const uint8_t* in = header.pbSrc;
    size_t left = header.cbSrcLength;
    uint8_t* out = header.pbDst;
    uint64_t room = header.cbDstLength;
    const bool keep = !(flags & ACM_STREAMCONVERTF_BLOCKALIGN);
    // First complete the block an earlier call began.
    if (!s.carry.empty() && room >= s.outBlock) {
        const size_t take = std::min(left, align - s.carry.size());
        s.carry.insert(s.carry.end(), in, in + take);
        in += take;
        left -= take;
        if (s.carry.size() == align) {
            DecodeBlock(d, s.carry.data(), out);
            out += s.outBlock;
            room -= s.outBlock;
            s.carry.clear();
        }
    }
    // Blocks are decoded straight from the caller's buffer only when no partial block is pending,
    // which keeps source order.
    if (s.carry.empty()) {
        // Stops at the first block that is incomplete or does not fit. For example, 1100 bytes of
        // 512-byte blocks with room for three decode 2 blocks and leave 76 bytes.
        while (left >= align && room >= s.outBlock) {
            DecodeBlock(d, in, out);
            in += align;
            left -= align;
            out += s.outBlock;
            room -= s.outBlock;
        }
        // With BLOCKALIGN, or when the loop stopped for lack of room, the rest stays unused, and
        // cbSrcLengthUsed shows where to resume.
        if (keep && left < align && left > 0) {
            s.carry.assign(in, in + left);
            in += left;
            left = 0;
        }
    }
    // An incomplete last block cannot be decoded; the end of the stream drops it.
    if (flags & ACM_STREAMCONVERTF_END) s.carry.clear();
    // The used counts are how far the pointers moved, including bytes taken into carry.
    header.cbSrcLengthUsed = static_cast<uint32_t>(in - header.pbSrc);
    header.cbDstLengthUsed = static_cast<uint32_t>(out - header.pbDst);
    header.fdwStatus |= ACMSTREAMHEADER_STATUSF_DONE;
    return MMSYSERR_NOERROR;
}

// Any code without a fixed text is shown by number, e.g. 1 gives "Codec error 1.".
std::string AcmResultText(MMRESULT result) {
    switch (result) {
    case MMSYSERR_NOERROR: return "No error.";
    case MMSYSERR_INVALHANDLE: return "The handle is not valid.";
    case MMSYSERR_NOTSUPPORTED: return "The request is not supported.";
    case MMSYSERR_INVALFLAG: return "A flag is not valid.";
    case MMSYSERR_INVALPARAM: return "A parameter is not valid (the format is shorter than its size field).";
    case WAVERR_BADFORMAT: return "The format header holds values that do not agree.";
    case ACMERR_NOTPOSSIBLE: return "No installed codec can convert this format.";
    case ACMERR_BUSY: return "The stream is busy.";
    case ACMERR_UNPREPARED: return "The stream header is not prepared.";
    default: return "Codec error " + std::to_string(result) + ".";
    }
}

} // namespace zv
