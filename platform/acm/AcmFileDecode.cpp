/*
 * Decodes a compressed RIFF WAVE file to PCM through the ACM wrappers. The source is scanned chunk
 * by chunk for its format and data chunks, and a PCM target format is suggested from the source
 * format. A stream is then opened and sized, and the data is pushed through one prepared header,
 * block by block, into a new file behind a fixed 46-byte header. File and StreamGuard release the
 * two files and the stream on every exit, including each Failure throw that carries an error
 * message. The RIFF and data sizes are patched in only after the last block, once the decoded
 * length is known.
 */
#include "platform/acm/AcmFileDecode.h"
#include "platform/FileReplacer.h"
#include "platform/LittleEndian.h"
#include "platform/acm/Acm.h"
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

namespace zv {

namespace {

// Owns one stdio handle; Close clears the pointer, so an explicit close followed by the destructor
// closes the file only once.
struct File {
    FILE* F = nullptr;
    ~File() { Close(); }
    void Close() {
        if (F) std::fclose(F);
        F = nullptr;
    }
};

struct Chunk {
    char Id[4] = {};
    uint32_t Size = 0;
    // DataPos is the absolute file offset of the first byte after the 8-byte id and size.
    int64_t DataPos = 0;   // from 0
};

// The chunk header at 'pos'; false when there is no whole header there.
bool Descend(FILE* f, int64_t pos, Chunk& c) {
    uint8_t h[8];
    // The seek is absolute, so a size that points past the end makes the next Descend fail and
    // ends a chunk walk.
    if (fseeko(f, pos, SEEK_SET) != 0 || std::fread(h, 1, 8, f) != 8) return false;
    std::memcpy(c.Id, h, 4);
    c.Size = GetLe32(h + 4);
    c.DataPos = pos + 8;
    return true;
}

// Chunks are padded to even length: a chunk with data at 20 and size 5 is followed by one at 20 +
// 5 + 1 = 26.
int64_t After(const Chunk& c) { return c.DataPos + int64_t(c.Size) + (c.Size & 1); }

uint32_t GetMaxFormatSize() {
    uint32_t v = 0;
    // When the metric cannot be read, 1024 bytes are allowed for the format chunk.
    if (AcmMetrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, v) != MMSYSERR_NOERROR) return 1024;
    return v;
}

struct Failure {
    std::string Reason;
};

struct StreamGuard {
    HACMSTREAM Stream = nullptr;
    AcmStreamHeader Header;
    // Unprepare is given the lengths the header was prepared with, because the convert loop
    // narrows cbSrcLength for a short last block.
    ~StreamGuard() {
        if (Stream == nullptr) return;
        if (Header.fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED) {
            Header.cbSrcLength = Header.cbPreparedSrcLength;
            Header.cbDstLength = Header.cbPreparedDstLength;
            AcmStreamUnprepareHeader(Stream, Header);
        }
        AcmStreamClose(Stream);
    }
};

// A format in a user's words: its coding where it has a name ("64-bit
// floating-point samples", "GSM 6.10"), and its tag; an extensible header's
// is its sub-format's.
std::string FormatWords(const WaveFormatEx& f, std::span<const uint8_t> fmt) {
    uint16_t tag = f.wFormatTag;
    std::string tagText = "format tag " + std::to_string(tag);
    // The 22 extension bytes are the valid-bits field (2), the channel mask (4) and the sub-format
    // GUID (16), whose first two bytes hold the tag read here.
    if (tag == WAVE_FORMAT_EXTENSIBLE && f.cbSize >= 22 && fmt.size() >= kWaveFormatExSize + 22) {
        tag = GetLe16(fmt.data() + kWaveFormatExSize + 6);
        tagText = "format tag " + std::to_string(tag) + " in an extensible header";
    }
    const std::string bits = std::to_string(f.wBitsPerSample);
    std::string coding;
    switch (tag) {
    case WAVE_FORMAT_PCM: coding = bits + "-bit integer samples"; break;
    case WAVE_FORMAT_IEEE_FLOAT: coding = bits + "-bit floating-point samples"; break;
    case 0x0031: coding = "GSM 6.10"; break;
    case 0x0055: coding = "MPEG Layer 3"; break;
    default: break;
    }
    // For example, tag 1 at 16 bits reads "16-bit integer samples (format tag 1)", while an
    // unlisted tag gives only "format tag N".
    return coding.empty() ? tagText : coding + " (" + tagText + ")";
}

// What a refused stream says about the file: a format no codec here decodes,
// more channels than a codec takes, or a damaged header.
std::string StreamOpenReason(MMRESULT r, const WaveFormatEx& f, std::span<const uint8_t> fmt) {
    const uint16_t tag = f.wFormatTag, channels = f.nChannels;
    switch (r) {
    case ACMERR_NOTPOSSIBLE: {
        // Only the two ADPCM tags get the channel-count explanation; every other refusal of this
        // kind falls back to naming the format.
        if (channels > 2 && (tag == WAVE_FORMAT_ADPCM || tag == WAVE_FORMAT_IMA_ADPCM))
            return "The file has " + std::to_string(channels) + " channels; format tag " + std::to_string(tag) +
                   " is decoded with 1 or 2 only.";
        return "No codec here decodes " + FormatWords(f, fmt) + ".";
    }
    case WAVERR_BADFORMAT:
        return "The format chunk's values do not fit format tag " + std::to_string(tag) + ": the header is damaged.";
    case MMSYSERR_INVALPARAM: return "The format chunk is shorter than its own extension size: the header is damaged.";
    default: return "Error " + std::to_string(r) + ".";
    }
}

void Decode(const std::string& source, const std::string& dest, std::atomic<int32_t>& percent,
            const std::atomic<bool>& stop) {
    File src;
    src.F = std::fopen(source.c_str(), "rb");
    if (!src.F) throw Failure{"Unable to open " + source + " for reading."};
    fseeko(src.F, 0, SEEK_END);
    const int64_t fileLen = ftello(src.F);

    // fmt holds at least a WaveFormatEx even when the codec metric reports less.
    const uint32_t fmtRoom = GetMaxFormatSize();
    std::vector<uint8_t> fmt(std::max(fmtRoom, kWaveFormatExSize));
    // The format and data chunks are found by walking the chunks from the
    // first one after "WAVE", as the PCM reader does: other chunks (JUNK, LIST)
    // may come first.
    auto find = [&](const char* id, Chunk& c) {
        // For each id the walk restarts at offset 12, just past "RIFF", its size and "WAVE". It
        // stops at the first match or at the first position without a whole header.
        for (int64_t pos = 12; Descend(src.F, pos, c); pos = After(c))
            if (std::memcmp(c.Id, id, 4) == 0) return true;
        return false;
    };
    Chunk fc;
    if (!find("fmt ", fc)) throw Failure{"Unable to read wavefmt from " + source + "."};
    // A format larger than the codecs' maximum is refused before reading, which also bounds the
    // read into fmt.
    if (fc.Size > fmtRoom)
        throw Failure{"Format chunk size " + std::to_string(fc.Size) + " > " + std::to_string(fmtRoom)};
    // The chunk must lie wholly inside the file and be read in full.
    if (fc.DataPos + int64_t(fc.Size) > fileLen || fseeko(src.F, fc.DataPos, SEEK_SET) != 0 ||
        std::fread(fmt.data(), 1, fc.Size, src.F) != fc.Size)
        throw Failure{"Unable to read wavefmt from " + source + "."};
    // Only the bytes the chunk holds are passed on as the source format.
    const std::span<const uint8_t> srcFmt(fmt.data(), fc.Size);
    WaveFormatEx sf;
    ReadWaveFormat(srcFmt, sf);

    Chunk data;
    if (!find("data", data)) throw Failure{"No \"data\" chunk found in " + source + "."};

    // The target keeps the source's channels and rate with the PCM tag and no extension. The
    // codec's suggestion, limited to that tag, then rewrites dstFmt, and df is read back so the
    // block sizes below come from the suggested format.
    WaveFormatEx df = sf;
    df.wFormatTag = WAVE_FORMAT_PCM;
    df.cbSize = 0;
    uint8_t dstFmt[kWaveFormatExSize] = {};
    WriteWaveFormat(df, dstFmt);
    AcmFormatSuggest(nullptr, srcFmt, dstFmt, ACM_FORMATSUGGESTF_WFORMATTAG);
    ReadWaveFormat(dstFmt, df);

    StreamGuard sg;
    if (MMRESULT opened = AcmStreamOpen(&sg.Stream, nullptr, srcFmt, dstFmt, ACM_STREAMOPENF_NONREALTIME);
        opened != MMSYSERR_NOERROR) {
        // Cleared so the guard does not close a stream that was never opened.
        sg.Stream = nullptr;
        throw Failure{StreamOpenReason(opened, sf, srcFmt)};
    }
    // About one second a block, else one block, else from the source side.
    uint32_t S = 0, D = 0;
    // Sets D and asks the codec how many source bytes yield it; the result is true only when both
    // sizes are nonzero.
    auto fromDest = [&](uint32_t dBytes) {
        D = dBytes;
        return D > 0 && AcmStreamSize(sg.Stream, D, S, ACM_STREAMSIZEF_DESTINATION) == MMSYSERR_NOERROR && S > 0;
    };
    const uint32_t dAlign = df.nBlockAlign, sAlign = sf.nBlockAlign;
    // Three tries run in order. The first is one second of output rounded down to whole blocks
    // (176400 bytes for 44.1 kHz 16-bit stereo, block 4), then one output block, then one second
    // of input with the output size derived from it.
    if (!(dAlign > 0 && fromDest(df.nAvgBytesPerSec / dAlign * dAlign)) && !(dAlign > 0 && fromDest(dAlign))) {
        S = sAlign > 0 ? sf.nAvgBytesPerSec / sAlign * sAlign : 0;
        if (S == 0 || AcmStreamSize(sg.Stream, S, D, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR || D == 0)
            throw Failure{"Give up. Error calling acmStreamSize..."};
    }
    // A second of sound is far below this; more comes only from a damaged header.
    constexpr uint32_t MaxBlockBytes = 64u << 20;
    // Both sizes are checked after whichever try succeeded.
    if (S > MaxBlockBytes || D > MaxBlockBytes) throw Failure{"Give up. Error calling acmStreamSize..."};
    // A data chunk that claims more than the file holds is read as far as it goes.
    const int64_t total = std::min<int64_t>(data.Size, std::max<int64_t>(fileLen - data.DataPos, 0));
    // The byte rate in the header sizes no block beyond the data there is.
    const uint64_t need = std::max<int64_t>(total, 1);
    // The source block is cut to the data rounded up to whole source blocks. With 1000 bytes of
    // data and a 256-byte block, room is 1024, so a 4096-byte block shrinks to 1024; the old sizes
    // stay if the codec cannot size the smaller one.
    const uint64_t room = sAlign > 0 ? (need + sAlign - 1) / sAlign * sAlign : need;
    if (S > room) {
        uint32_t s = static_cast<uint32_t>(room), d = 0;
        if (AcmStreamSize(sg.Stream, s, d, ACM_STREAMSIZEF_SOURCE) == MMSYSERR_NOERROR && d > 0) {
            S = s;
            D = d;
        }
    }
    // The buffers are half again larger than the lengths the header is prepared with; only S and D
    // are given to the codec.
    std::vector<uint8_t> sbuf(size_t(S) + S / 2), dbuf(size_t(D) + D / 2);
    sg.Header.pbSrc = sbuf.data();
    sg.Header.cbSrcLength = S;
    sg.Header.pbDst = dbuf.data();
    sg.Header.cbDstLength = D;
    // Preparation must succeed and set the prepared flag before any convert.
    if (AcmStreamPrepareHeader(sg.Stream, sg.Header) != MMSYSERR_NOERROR ||
        !(sg.Header.fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED))
        throw Failure{"ERR: Error acmStreamPrepareHeader!!!"};

    File dst;
    dst.F = std::fopen(dest.c_str(), "wb");
    if (!dst.F) throw Failure{"Unable to create " + dest + " for writing."};
    // The layout is "RIFF", its size (patched later), "WAVE", then "fmt " with length 18. The 18
    // format bytes fill 20 to 37, followed by "data" at 38 and its size at 42 (patched later).
    uint8_t head[46] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 18, 0, 0, 0};
    std::memcpy(head + 20, dstFmt, kWaveFormatExSize);
    std::memcpy(head + 38, "data", 4);
    // errno is read when the lambda runs, right after the failed write or close.
    auto writeFail = [&]() { return Failure{FileErrorText(errno, dest)}; };
    if (std::fwrite(head, 1, sizeof head, dst.F) != sizeof head) throw writeFail();

    int64_t remaining = total;
    uint64_t written = 0;
    // Reading restarts at the data chunk because the chunk walk left the file position elsewhere.
    if (fseeko(src.F, data.DataPos, SEEK_SET) != 0) throw Failure{"mmioRead error in reading source file."};
    while (remaining > 0) {
        // stop is checked once per block, so a stop takes effect between two converts.
        if (stop) throw Failure{"Stopped."};
        // Each read is a full block except the last, which takes what remains; its length goes
        // into the header for the convert.
        const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(S, remaining));
        if (std::fread(sbuf.data(), 1, n, src.F) != n) throw Failure{"mmioRead error in reading source file."};
        sg.Header.cbSrcLength = n;
        remaining -= n;
        // With the block-align flag the codec converts whole source blocks only.
        if (AcmStreamConvert(sg.Stream, sg.Header, ACM_STREAMCONVERTF_BLOCKALIGN) != MMSYSERR_NOERROR)
            throw Failure{"Error acmStreamConvert during conversion..."};
        // The used length is capped at D, the output size the header was prepared with.
        const uint32_t used = std::min(sg.Header.cbDstLengthUsed, D);
        // The chunk sizes are 32-bit: a result that would pass them is refused.
        if (written + used > UINT32_MAX - sizeof head - 1)
            throw Failure{"The decoded file would pass 4 GB."};
        if (std::fwrite(dbuf.data(), 1, used, dst.F) != used) throw writeFail();
        written += used;
        // total is positive inside the loop. The percentage is truncated and held at 99 or lower;
        // for example, 3 of 4 blocks gives 75.
        const int32_t p = static_cast<int32_t>(double(total - remaining) / double(total) * 100.0);
        if (p < 100) percent = p;
    }
    uint8_t sizes[4];
    // An odd data length gets one pad byte, which is counted in the RIFF size but not in the data
    // size.
    if (written & 1) {
        const uint8_t pad = 0;
        if (std::fwrite(&pad, 1, 1, dst.F) != 1) throw writeFail();
    }
    // The RIFF size covers everything after its first 8 bytes: for 1001 decoded bytes, 46 - 8 +
    // 1001 + 1 = 1040.
    PutLe32(sizes, static_cast<uint32_t>(sizeof head - 8 + written + (written & 1)));
    bool ok = fseeko(dst.F, 4, SEEK_SET) == 0 && std::fwrite(sizes, 1, 4, dst.F) == 4;
    PutLe32(sizes, static_cast<uint32_t>(written));
    ok = ok && fseeko(dst.F, 42, SEEK_SET) == 0 && std::fwrite(sizes, 1, 4, dst.F) == 4;
    // fclose is always attempted and its result joins the earlier ok. dst.F is cleared so the
    // destructor does not close it again.
    ok = std::fclose(dst.F) == 0 && ok;
    dst.F = nullptr;
    if (!ok) throw writeFail();
}

} // namespace

// Turns every Failure or standard exception into its message; an empty string means the whole file
// was decoded.
std::string DecodeWaveFile(const std::string& source, const std::string& dest, std::atomic<int32_t>& percent,
                           const std::atomic<bool>& stop) {
    try {
        Decode(source, dest, percent, stop);
        return {};
    } catch (const Failure& f) {
        return f.Reason;
    } catch (const std::exception& e) {
        return e.what();
    }
}

} // namespace zv
