/*
 * Checks the audio compression registry against external tools and against hand-built format
 * headers. Helpers parse a WAVE file, ask the registry for a matching PCM target (SuggestPcm),
 * then open, size, prepare, convert, unprepare and close a stream in that order (Convert). The
 * fixture makes two source recordings with sox once per suite, and one test decodes each derived
 * file and compares it byte for byte with sox's own 16-bit output. The remaining tests cover
 * driver and tag listing, refusal of inconsistent headers, stream size rounding to whole blocks,
 * partial blocks, and extensible headers.
 */
#include "platform/acm/Acm.h"
#include "platform/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include <gtest/gtest.h>
#include <cstring>
#include <fstream>
#include <iterator>

using namespace zv;

namespace {

// Reads the whole file as bytes; a file that cannot be opened yields an empty vector.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Little-endian 32-bit read; the top byte is widened first so the shift by 24 stays in unsigned
// arithmetic.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

// Just enough of a WAVE walk for the tests: the "fmt " and "data" chunk bytes.
struct TestWave {
    std::vector<uint8_t> fmt, data;
};
// Walks RIFF chunks from offset 12, keeping the bodies of "fmt " and "data". A later chunk of the
// same id overwrites an earlier one. Succeeds only if a non-empty fmt body was found.
bool ParseTestWave(const std::vector<uint8_t>& b, TestWave& w) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) return false;
    for (size_t pos = 12; pos + 8 <= b.size();) {
        // The size is held in 64 bits so body + size cannot wrap when a chunk claims up to 4 GiB.
        const uint64_t size = Le32(b.data() + pos + 4);
        const size_t body = pos + 8;
        // A chunk that claims more than the file holds is clamped to the bytes actually present.
        const size_t end = static_cast<size_t>(std::min<uint64_t>(body + size, b.size()));
        if (std::memcmp(b.data() + pos, "fmt ", 4) == 0) w.fmt.assign(b.begin() + body, b.begin() + end);
        if (std::memcmp(b.data() + pos, "data", 4) == 0) w.data.assign(b.begin() + body, b.begin() + end);
        // Odd-sized chunks carry one pad byte. A position past the end simply ends the loop.
        pos = body + size + (size & 1);
    }
    return !w.fmt.empty();
}

// Records a non-fatal failure with the tool's output, but returns the result so the caller can
// skip a case instead of aborting the test.
bool RunOk(const std::vector<std::string>& args) {
    const ProcessResult r = RunProcess(args);
    EXPECT_TRUE(r.Started && r.ExitStatus == 0) << args[0] << ": " << r.Error << r.Output;
    return r.Started && r.ExitStatus == 0;
}

// Builds a full-size destination header from the first 16 source bytes (or fewer; the rest stays
// zero), forces the tag to 1, and asks the registry to complete it with that tag held fixed. The
// header is returned even on failure; r carries the result.
std::vector<uint8_t> SuggestPcm(const std::vector<uint8_t>& fmt, MMRESULT& r) {
    std::vector<uint8_t> dst(kWaveFormatExSize);
    std::memcpy(dst.data(), fmt.data(), std::min<size_t>(fmt.size(), 16));
    dst[0] = 1;
    dst[1] = 0;
    r = AcmFormatSuggest(nullptr, fmt, dst, ACM_FORMATSUGGESTF_WFORMATTAG);
    return dst;
}

// Converts 'data' through the registry: with 'chunk' 0 as the decoding library
// sizes its blocks (one second, whole blocks), else in chunks of that many bytes
// (down to single bytes) that split blocks, leaving the stream to carry the pieces.
MMRESULT Convert(const std::vector<uint8_t>& fmt, const std::vector<uint8_t>& data, uint32_t chunk,
                 std::vector<uint8_t>& out) {
    // On an early return the stream was never opened, so nothing needs closing.
    MMRESULT r;
    const std::vector<uint8_t> dst = SuggestPcm(fmt, r);
    if (r != MMSYSERR_NOERROR) return r;
    HACMSTREAM s = nullptr;
    r = AcmStreamOpen(&s, nullptr, fmt, dst, ACM_STREAMOPENF_NONREALTIME);
    if (r != MMSYSERR_NOERROR) return r;
    WaveFormatEx d;
    ReadWaveFormat(dst, d);
    uint32_t srcLen = chunk, dstLen = 0;
    uint32_t flags = 0;
    // Chunk 0 picks a destination of one second rounded down to whole PCM frames and asks for the
    // matching source size. For 16-bit stereo at 11025 Hz, 44100 / 4 * 4 = 44100 bytes.
    if (chunk == 0) {
        dstLen = d.nAvgBytesPerSec / d.nBlockAlign * d.nBlockAlign;
        EXPECT_EQ(AcmStreamSize(s, dstLen, srcLen, ACM_STREAMSIZEF_DESTINATION), MMSYSERR_NOERROR);
        flags = ACM_STREAMCONVERTF_BLOCKALIGN;
    } else {
        // Otherwise the source chunk is fixed and the destination size is derived from it.
        EXPECT_EQ(AcmStreamSize(s, srcLen, dstLen, ACM_STREAMSIZEF_SOURCE), MMSYSERR_NOERROR);
    }
    // Both buffers are half again larger than the lengths declared in the header.
    std::vector<uint8_t> in(srcLen + srcLen / 2), buf(dstLen + dstLen / 2);
    AcmStreamHeader h;
    h.pbSrc = in.data();
    h.cbSrcLength = srcLen;
    h.pbDst = buf.data();
    h.cbDstLength = dstLen;
    EXPECT_EQ(AcmStreamPrepareHeader(s, h), MMSYSERR_NOERROR);
    // The status must be exactly PREPARED, with no other bit set yet.
    EXPECT_EQ(h.fdwStatus, ACMSTREAMHEADER_STATUSF_PREPARED);
    // Stops at the first failing conversion. The last piece carries END so the stream can flush
    // what it holds.
    for (size_t pos = 0; pos < data.size() && r == MMSYSERR_NOERROR;) {
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(srcLen, data.size() - pos));
        std::memcpy(in.data(), data.data() + pos, n);
        h.cbSrcLength = n;
        pos += n;
        r = AcmStreamConvert(s, h, flags | (pos == data.size() ? ACM_STREAMCONVERTF_END : 0));
        // The stream must never report writing more than the declared destination length.
        EXPECT_LE(h.cbDstLengthUsed, dstLen);
        if (chunk != 0) {
            // With explicit chunks every byte is taken; partial blocks are expected to be held
            // inside the stream across calls.
            EXPECT_EQ(h.cbSrcLengthUsed, n);
        }
        out.insert(out.end(), buf.begin(), buf.begin() + h.cbDstLengthUsed);
    }
    EXPECT_EQ(AcmStreamUnprepareHeader(s, h), MMSYSERR_NOERROR);
    EXPECT_EQ(AcmStreamClose(s), MMSYSERR_NOERROR);
    return r;
}

// The sources are generated once per suite into a fresh folder. A failed sox run is reported but
// does not stop the suite; the cases that need the file then fail on their own.
class AcmFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Dir = new std::string(zvtest::FreshFolder("acm"));
        RunOk({"sox", "-n", "-r", "11025", "-c", "2", "-b", "16", *Dir + "/src2.wav", "synth", "0.5", "sine", "200-4000",
             "whitenoise", "vol", "0.9"});
        RunOk({"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", *Dir + "/src1.wav", "synth", "0.41", "square", "100-900",
             "vol", "0.99"});
    }
    static void TearDownTestSuite() { delete Dir; }
    // Heap-held so that it lives only between suite setup and teardown.
    static std::string* Dir;
};
std::string* AcmFiles::Dir = nullptr;

} // namespace

// Every format decoded through the registry equals sox's own 16-bit decoding of
// the same file, whether converted in the decoding library's one-second whole
// blocks or in odd chunks that split blocks across calls.
TEST_F(AcmFiles, DecodesLikeSox) {
    // make is a command line with IN and OUT placeholders, and tag is the format tag the tool is
    // expected to write.
    struct Case { const char* name; const char* src; std::vector<std::string> make; uint16_t tag; };
    const std::vector<Case> cases = {
        {"alaw", "src2", {"sox", "IN", "-e", "a-law", "OUT"}, WAVE_FORMAT_ALAW},
        {"ulaw", "src2", {"sox", "IN", "-e", "u-law", "OUT"}, WAVE_FORMAT_MULAW},
        {"ima2", "src2", {"sox", "IN", "-e", "ima-adpcm", "OUT"}, WAVE_FORMAT_IMA_ADPCM},
        {"ima1", "src1", {"sox", "IN", "-e", "ima-adpcm", "OUT"}, WAVE_FORMAT_IMA_ADPCM},
        {"ms2", "src2", {"sox", "IN", "-e", "ms-adpcm", "OUT"}, WAVE_FORMAT_ADPCM},
        {"ms1", "src1", {"sox", "IN", "-e", "ms-adpcm", "OUT"}, WAVE_FORMAT_ADPCM},
        {"float", "src2", {"sox", "IN", "-e", "floating-point", "-b", "32", "OUT", "vol", "1.7"}, WAVE_FORMAT_IEEE_FLOAT},
        {"s24", "src2", {"sox", "IN", "-b", "24", "OUT", "vol", "0.7"}, WAVE_FORMAT_EXTENSIBLE},
        {"s32", "src1", {"sox", "IN", "-b", "32", "OUT", "vol", "0.3"}, WAVE_FORMAT_EXTENSIBLE},
        {"u8", "src2", {"sox", "IN", "-b", "8", "OUT"}, WAVE_FORMAT_PCM},
        {"s16", "src1", {"sox", "IN", "OUT"}, WAVE_FORMAT_PCM},
        {"ff24", "src2", {"ffmpeg", "-loglevel", "error", "-i", "IN", "-af", "volume=0.6", "-c:a", "pcm_s24le", "OUT"},
         WAVE_FORMAT_EXTENSIBLE},
        {"fff32", "src1", {"ffmpeg", "-loglevel", "error", "-i", "IN", "-c:a", "pcm_f32le", "OUT"}, WAVE_FORMAT_EXTENSIBLE},
        {"ff3ch", "src1", {"ffmpeg", "-loglevel", "error", "-i", "IN", "-af", "pan=3c|c0=c0|c1=-0.5*c0|c2=0.25*c0",
                           "-c:a", "pcm_s16le", "OUT"}, WAVE_FORMAT_EXTENSIBLE},
        {"ffalaw", "src1", {"ffmpeg", "-loglevel", "error", "-i", "IN", "-c:a", "pcm_alaw", "OUT"}, WAVE_FORMAT_ALAW},
        {"ffima", "src2", {"ffmpeg", "-loglevel", "error", "-i", "IN", "-c:a", "adpcm_ima_wav", "OUT"}, WAVE_FORMAT_IMA_ADPCM},
        {"ffms", "src2", {"ffmpeg", "-loglevel", "error", "-i", "IN", "-c:a", "adpcm_ms", "OUT"}, WAVE_FORMAT_ADPCM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = *Dir + "/" + c.src + ".wav", file = *Dir + "/" + c.name + ".wav";
        const std::string raw = *Dir + "/" + c.name + ".raw";
        std::vector<std::string> args = c.make;
        // Replaces the placeholders with the source path and this case's output path.
        for (auto& a : args) a = a == "IN" ? in : a == "OUT" ? file : a;
        // If either tool fails, the case is skipped; RunOk has already recorded the failure. -D
        // turns off sox dithering, so the 16-bit reference is a plain conversion.
        if (!RunOk(args) || !RunOk({"sox", "-D", file, "-b", "16", "-e", "signed", "-t", "raw", raw})) continue;
        TestWave w;
        ASSERT_TRUE(ParseTestWave(ReadAll(file), w));
        // Confirms the tool wrote the intended format tag before decoding.
        ASSERT_EQ(w.fmt[0] | (w.fmt[1] << 8), c.tag);
        const std::vector<uint8_t> expected = ReadAll(raw);
        ASSERT_FALSE(expected.empty());
        // Three chunk modes: whole blocks as the decoder sizes them, an odd 997 bytes that splits
        // blocks, and single bytes.
        for (uint32_t chunk : {0u, 997u, 1u}) {
            std::vector<uint8_t> got;
            ASSERT_EQ(Convert(w.fmt, w.data, chunk, got), MMSYSERR_NOERROR) << chunk;
            ASSERT_EQ(got.size(), expected.size()) << chunk;
            EXPECT_TRUE(got == expected) << "chunk " << chunk;
        }
    }
}

TEST(Acm, DriversListTheirDetailsAndTags) {
    std::vector<HACMDRIVERID> ids;
    // The callback returns true to keep enumerating and collect every driver id.
    ASSERT_EQ(AcmDriverEnum([&](HACMDRIVERID id, uint32_t) { ids.push_back(id); return true; }, ACM_DRIVERENUMF_NOLOCAL),
              MMSYSERR_NOERROR);
    uint32_t count = 0, maxFormat = 0;
    ASSERT_EQ(AcmMetrics(nullptr, ACM_METRIC_COUNT_DRIVERS, count), MMSYSERR_NOERROR);
    // The driver count metric must agree with enumeration.
    EXPECT_EQ(count, ids.size());
    ASSERT_EQ(AcmMetrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, maxFormat), MMSYSERR_NOERROR);
    EXPECT_EQ(maxFormat, 50u);  // Microsoft ADPCM with its seven predictors
    std::vector<uint32_t> tags;
    for (HACMDRIVERID id : ids) {
        AcmDriverDetails d;
        ASSERT_EQ(AcmDriverDetailsGet(id, d), MMSYSERR_NOERROR);
        EXPECT_FALSE(d.szShortName.empty());
        // Each string must fit strictly inside its bound.
        EXPECT_LT(d.szShortName.size(), 32u);
        EXPECT_LT(d.szLongName.size(), 128u);
        EXPECT_LT(d.szCopyright.size(), 80u);
        EXPECT_LT(d.szLicensing.size(), 128u);
        EXPECT_LT(d.szFeatures.size(), 512u);
        uint32_t n = 0;
        AcmFormatTagEnum(id, [&](const AcmFormatTagDetails& t) {
            // Tag indexes must run contiguously from 0 in callback order.
            EXPECT_EQ(t.dwFormatTagIndex, n++);
            EXPECT_LE(t.cbFormatSize, maxFormat);
            EXPECT_FALSE(t.szFormatTag.empty());
            tags.push_back(t.dwFormatTag);
            return true;
        });
        EXPECT_EQ(n, d.cFormatTags);
        AcmFormatTagDetails past;
        past.dwFormatTagIndex = n;
        // Asking for the index one past the last tag must be refused.
        EXPECT_EQ(AcmFormatTagDetailsGet(id, past, ACM_FORMATTAGDETAILSF_INDEX), MMSYSERR_INVALPARAM);
    }
    // Each tag must be listed by some driver and must be answerable with a null driver, which lets
    // the registry find one.
    for (uint32_t t : {0x1u, 0x2u, 0x3u, 0x6u, 0x7u, 0x11u, 0xFFFEu}) {
        EXPECT_NE(std::find(tags.begin(), tags.end(), t), tags.end()) << t;
        AcmFormatTagDetails q;
        q.dwFormatTag = t;
        EXPECT_EQ(AcmFormatTagDetailsGet(nullptr, q, ACM_FORMATTAGDETAILSF_FORMATTAG), MMSYSERR_NOERROR) << t;
    }
    AcmDriverDetails none;
    // A null driver id is an invalid handle.
    EXPECT_EQ(AcmDriverDetailsGet(nullptr, none), MMSYSERR_INVALHANDLE);
    // Flag value 1 is not accepted by driver enumeration.
    EXPECT_EQ(AcmDriverEnum([](HACMDRIVERID, uint32_t) { return true; }, 1), MMSYSERR_INVALFLAG);
}

namespace {

// A 20-byte IMA ADPCM header, stereo 11025 Hz, 512-byte blocks of 505 frames.
std::vector<uint8_t> ImaFormat() {
    return {0x11, 0, 2, 0, 0x11, 0x2B, 0, 0, 0xAA, 0x2B, 0, 0, 0, 2, 4, 0, 2, 0, 0xF9, 1};
}
// A 50-byte Microsoft ADPCM header, mono 8000 Hz, 256-byte blocks of 500 frames.
std::vector<uint8_t> MsFormat() {
    // The 22-byte fixed part is followed by seven coefficient pairs, appended as 14 little-endian
    // 16-bit values for 50 bytes in all.
    std::vector<uint8_t> f = {2, 0, 1, 0, 0x40, 0x1F, 0, 0, 0, 0x10, 0, 0, 0, 1, 4, 0, 32, 0, 0xF4, 1, 7, 0};
    for (int16_t c : {256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232}) {
        f.push_back(static_cast<uint8_t>(c));
        // Casting to uint16_t first makes the shift act on the two's-complement bit pattern rather
        // than on a negative int.
        f.push_back(static_cast<uint8_t>(static_cast<uint16_t>(c) >> 8));
    }
    return f;
}
// Writes v little-endian at byte offset at; the caller must leave room for two bytes.
void Set16(std::vector<uint8_t>& f, size_t at, uint16_t v) { f[at] = static_cast<uint8_t>(v); f[at + 1] = static_cast<uint8_t>(v >> 8); }

} // namespace

// Header values that do not agree with each other or with the bytes really there
// are refused before anything is sized; an unknown tag is the missing codec.
TEST(Acm, DamagedHeadersAreRefused) {
    struct Case { const char* what; std::vector<uint8_t> fmt; MMRESULT want; };
    // Both lambdas take the header by value, so every case edits its own copy and the shared
    // originals stay intact.
    auto edit = [](std::vector<uint8_t> f, size_t at, uint16_t v) { Set16(f, at, v); return f; };
    auto cut = [](std::vector<uint8_t> f, size_t n) { f.resize(n); return f; };
    const std::vector<uint8_t> ima = ImaFormat(), ms = MsFormat();
    const std::vector<uint8_t> alaw = {6, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0, 0, 0};
    const std::vector<Case> cases = {
        {"good ima", ima, MMSYSERR_NOERROR},
        {"good ms", ms, MMSYSERR_NOERROR},
        {"good alaw", alaw, MMSYSERR_NOERROR},
        {"ima zero block align", edit(ima, 12, 0), WAVERR_BADFORMAT},
        {"ima absurd samples per block", edit(ima, 18, 60000), WAVERR_BADFORMAT},
        {"ima block align not whole words", edit(ima, 12, 510), WAVERR_BADFORMAT},
        {"ima no samples per block", cut(edit(ima, 16, 0), 18), WAVERR_BADFORMAT},
        {"ima extra bytes missing", cut(ima, 19), MMSYSERR_INVALPARAM},
        {"ima three bits", edit(ima, 14, 3), WAVERR_BADFORMAT},
        {"ima five channels", edit(ima, 2, 5), WAVERR_BADFORMAT},
        // Whole headers of three channels: no codec here decodes them, nothing is damaged.
        {"ima three channels", edit(edit(edit(ima, 2, 3), 12, 768), 18, 505), ACMERR_NOTPOSSIBLE},
        {"ms three channels", edit(edit(ms, 2, 3), 12, 768), ACMERR_NOTPOSSIBLE},
        {"ms zero block align", edit(ms, 12, 0), WAVERR_BADFORMAT},
        {"ms absurd samples per block", edit(ms, 18, 65535), WAVERR_BADFORMAT},
        {"ms more predictors than bytes", edit(ms, 20, 200), WAVERR_BADFORMAT},
        {"ms no predictors", edit(ms, 20, 0), WAVERR_BADFORMAT},
        {"ms size beyond the chunk", edit(ms, 16, 34), MMSYSERR_INVALPARAM},
        {"alaw zero channels", edit(alaw, 2, 0), WAVERR_BADFORMAT},
        {"alaw zero rate", edit(alaw, 4, 0), WAVERR_BADFORMAT},
        {"alaw block align 2", edit(alaw, 12, 2), WAVERR_BADFORMAT},
        {"pcm 12 bits", edit(edit(alaw, 0, 1), 14, 12), WAVERR_BADFORMAT},
        // Whole headers of a width no codec here takes: nothing is damaged.
        {"float 64 bits", edit(edit(edit(alaw, 0, 3), 14, 64), 12, 8), ACMERR_NOTPOSSIBLE},
        {"pcm 64 bits", edit(edit(edit(alaw, 0, 1), 14, 64), 12, 8), ACMERR_NOTPOSSIBLE},
        {"float 64 bits in frames of 4", edit(edit(edit(alaw, 0, 3), 14, 64), 12, 4), WAVERR_BADFORMAT},
        {"header cut short", cut(alaw, 14), MMSYSERR_INVALPARAM},
        {"mpeg layer 3", edit(alaw, 0, 0x55), ACMERR_NOTPOSSIBLE},
        {"unknown tag", edit(alaw, 0, 0x1234), ACMERR_NOTPOSSIBLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MMRESULT r;
        const std::vector<uint8_t> dst = SuggestPcm(c.fmt, r);
        // The suggestion must fail with the same code the open is expected to fail with.
        EXPECT_EQ(r, c.want);
        std::vector<uint8_t> pcm = dst;
        if (r != MMSYSERR_NOERROR) {  // a plausible target, so only the source is judged
            pcm = {1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0, 0, 0};
        }
        // Seeded non-null so the check below catches a refused open that does not clear the
        // handle.
        HACMSTREAM s = reinterpret_cast<HACMSTREAM>(1);
        // Success is compared as 0; every refusal must return exactly the case's code.
        EXPECT_EQ(AcmStreamOpen(&s, nullptr, c.fmt, pcm, 0), c.want == MMSYSERR_NOERROR ? 0u : c.want);
        // Only a good header may produce a handle. Any handle produced is closed so none leaks.
        if (s != nullptr) {
            EXPECT_EQ(c.want, MMSYSERR_NOERROR);
            AcmStreamClose(s);
        }
    }
    AcmFormatTagDetails q;
    q.dwFormatTag = 0x55;
    EXPECT_EQ(AcmFormatTagDetailsGet(nullptr, q, ACM_FORMATTAGDETAILSF_FORMATTAG), ACMERR_NOTPOSSIBLE);
    // The text for a missing codec must mention a codec.
    EXPECT_NE(AcmResultText(ACMERR_NOTPOSSIBLE).find("codec"), std::string::npos);
    // An extensible header whose sub-format is not one of ours is a missing codec too.
    std::vector<uint8_t> ext = {0xFE, 0xFF, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0, 22, 0, 16, 0,
                                4,    0,    0, 0, 0x50, 0,    0, 0, 0,    0,    0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    MMRESULT r;
    // Only r matters here; the suggested header is discarded.
    SuggestPcm(ext, r);
    EXPECT_EQ(r, ACMERR_NOTPOSSIBLE);
    ext[24] = 1;  // PCM sub-format
    SuggestPcm(ext, r);
    EXPECT_EQ(r, MMSYSERR_NOERROR);
}

// Sizes follow whole blocks; a target the registry cannot make is refused.
TEST(Acm, StreamSizesAndTargets) {
    const std::vector<uint8_t> ima = ImaFormat();
    MMRESULT r;
    // The target for the IMA header must come out as 16-bit with 4-byte frames at 44100 bytes per
    // second, which the stream sizes below rely on.
    std::vector<uint8_t> pcm = SuggestPcm(ima, r);
    ASSERT_EQ(r, MMSYSERR_NOERROR);
    WaveFormatEx d;
    ReadWaveFormat(pcm, d);
    EXPECT_EQ(d.wBitsPerSample, 16);
    EXPECT_EQ(d.nBlockAlign, 4);
    EXPECT_EQ(d.nAvgBytesPerSec, 44100u);
    HACMSTREAM s = nullptr;
    ASSERT_EQ(AcmStreamOpen(&s, nullptr, ima, pcm, ACM_STREAMOPENF_NONREALTIME), MMSYSERR_NOERROR);
    // in is the length given, flags picks which side it describes, and out is the other side's
    // size, which must stay 0 on refusal.
    struct Case { uint32_t in, flags; MMRESULT r; uint32_t out; };
    // One block is 505 frames of 4 bytes, 2020 bytes. A 44100-byte destination holds 21 whole
    // blocks, so 21 * 512 source bytes. A 4-byte destination holds none. 513 source bytes round up
    // to 2 blocks, 4040 bytes.
    const Case cases[] = {
        {44100, ACM_STREAMSIZEF_DESTINATION, 0, 21 * 512},  // 21 blocks of 2020 bytes fit in a second
        {4, ACM_STREAMSIZEF_DESTINATION, ACMERR_NOTPOSSIBLE, 0},
        {512, ACM_STREAMSIZEF_SOURCE, 0, 2020},
        {513, ACM_STREAMSIZEF_SOURCE, 0, 4040},
        {0, ACM_STREAMSIZEF_SOURCE, ACMERR_NOTPOSSIBLE, 0},
        {UINT32_MAX, ACM_STREAMSIZEF_SOURCE, ACMERR_NOTPOSSIBLE, 0},  // past 32 bits: refused, not wrapped
        {512, 7, MMSYSERR_INVALFLAG, 0},
    };
    for (const Case& c : cases) {
        uint32_t out = 0;
        EXPECT_EQ(AcmStreamSize(s, c.in, out, c.flags), c.r) << c.in;
        EXPECT_EQ(out, c.out) << c.in;
    }
    AcmDriverDetails dd;
    // The driver chosen for the stream must be the IMA one.
    ASSERT_EQ(AcmDriverDetailsGet(AcmStreamDriver(s), dd), MMSYSERR_NOERROR);
    EXPECT_NE(dd.szLongName.find("IMA"), std::string::npos);
    AcmStreamClose(s);

    std::vector<uint8_t> eight = pcm;
    // Offset 14 holds the bits per sample; 8-bit output cannot be made from this source.
    Set16(eight, 14, 8);
    EXPECT_EQ(AcmStreamOpen(&s, nullptr, ima, eight, 0), ACMERR_NOTPOSSIBLE);
    EXPECT_EQ(AcmFormatSuggest(nullptr, ima, eight, ACM_FORMATSUGGESTF_WBITSPERSAMPLE), ACMERR_NOTPOSSIBLE);
    // A query needs no handle pointer and opens no stream.
    EXPECT_EQ(AcmStreamOpen(nullptr, nullptr, ima, pcm, ACM_STREAMOPENF_QUERY), MMSYSERR_NOERROR);
    // A driver named for a format it does not handle.
    HACMDRIVERID pcmDriver = nullptr;
    // Returning false stops enumeration, so only the first driver id is kept.
    AcmDriverEnum([&](HACMDRIVERID id, uint32_t) { pcmDriver = id; return false; }, 0);
    EXPECT_EQ(AcmStreamOpen(&s, pcmDriver, ima, pcm, 0), ACMERR_NOTPOSSIBLE);
}

// A data chunk cut inside a block: only whole blocks are decoded, nothing is read
// past the bytes given, and the piece left over is reported unused or dropped at the end.
TEST(Acm, TruncatedDataDecodesWholeBlocksOnly) {
    const std::vector<uint8_t> ms = MsFormat();
    MMRESULT r;
    const std::vector<uint8_t> pcm = SuggestPcm(ms, r);
    ASSERT_EQ(r, MMSYSERR_NOERROR);
    HACMSTREAM s = nullptr;
    ASSERT_EQ(AcmStreamOpen(&s, nullptr, ms, pcm, 0), MMSYSERR_NOERROR);
    // One whole 256-byte block plus a 100-byte piece. A whole block decodes to 500 mono 16-bit
    // frames, 1000 bytes.
    std::vector<uint8_t> in(256 + 100, 0x37), out(4000);
    for (size_t b = 0; b < in.size(); b += 256) in[b] = 200;  // a predictor number past the table
    AcmStreamHeader h;
    h.pbSrc = in.data();
    h.cbSrcLength = static_cast<uint32_t>(in.size());
    h.pbDst = out.data();
    h.cbDstLength = static_cast<uint32_t>(out.size());
    // Converting before the header is prepared is refused.
    EXPECT_EQ(AcmStreamConvert(s, h, 0), ACMERR_UNPREPARED);
    ASSERT_EQ(AcmStreamPrepareHeader(s, h), MMSYSERR_NOERROR);
    // Block alignment takes only the whole block: 256 bytes in, 1000 bytes out.
    ASSERT_EQ(AcmStreamConvert(s, h, ACM_STREAMCONVERTF_BLOCKALIGN), MMSYSERR_NOERROR);
    EXPECT_EQ(h.cbSrcLengthUsed, 256u);
    EXPECT_EQ(h.cbDstLengthUsed, 1000u);
    EXPECT_TRUE(h.fdwStatus & ACMSTREAMHEADER_STATUSF_DONE);
    // Without block alignment the piece is kept; the end of the stream drops it.
    ASSERT_EQ(AcmStreamConvert(s, h, ACM_STREAMCONVERTF_END), MMSYSERR_NOERROR);
    EXPECT_EQ(h.cbSrcLengthUsed, in.size());
    EXPECT_EQ(h.cbDstLengthUsed, 1000u);
    // A lone 100-byte piece is less than a block and must produce nothing.
    h.cbSrcLength = 100;
    ASSERT_EQ(AcmStreamConvert(s, h, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(h.cbDstLengthUsed, 0u);
    // A destination too small for one block takes nothing.
    h.cbSrcLength = 256;
    // One block needs 1000 bytes; 999 leaves room for none, so no source is consumed either.
    h.cbDstLength = 999;
    ASSERT_EQ(AcmStreamConvert(s, h, ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_BLOCKALIGN), MMSYSERR_NOERROR);
    EXPECT_EQ(h.cbSrcLengthUsed, 0u);
    EXPECT_EQ(h.cbDstLengthUsed, 0u);
    // Lengths past what was prepared are refused.
    h.cbSrcLength = static_cast<uint32_t>(in.size()) + 1;
    EXPECT_EQ(AcmStreamConvert(s, h, 0), MMSYSERR_INVALPARAM);
    EXPECT_EQ(AcmStreamUnprepareHeader(s, h), MMSYSERR_NOERROR);
    EXPECT_EQ(AcmStreamClose(s), MMSYSERR_NOERROR);
}

// The extensible header with an ADPCM sub-format decodes the same bytes as the
// plain header (the block layout follows from the block align).
TEST(Acm, ExtensibleAdpcmMatchesPlainHeader) {
    const std::vector<uint8_t> ima = ImaFormat();
    // Keeps the first 16 bytes of the IMA header, replaces the tag with the extensible one, and
    // appends the extension with an ADPCM sub-format.
    std::vector<uint8_t> ext(ima.begin(), ima.begin() + 16);
    ext[0] = 0xFE;
    ext[1] = 0xFF;
    const uint8_t tail[] = {22, 0, 4, 0, 3, 0, 0, 0, 0x11, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    ext.insert(ext.end(), std::begin(tail), std::end(tail));
    std::vector<uint8_t> data(3 * 512);
    // Arbitrary but repeatable bytes: both headers only have to decode them the same way.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 37 + (i >> 3));
    std::vector<uint8_t> plainOut, extOut;
    ASSERT_EQ(Convert(ima, data, 0, plainOut), MMSYSERR_NOERROR);
    ASSERT_EQ(Convert(ext, data, 0, extOut), MMSYSERR_NOERROR);
    // Three 512-byte blocks give 3 * 505 frames of 4 bytes, 6060 bytes.
    EXPECT_EQ(plainOut.size(), 3u * 505 * 4);
    EXPECT_TRUE(plainOut == extOut);
}
