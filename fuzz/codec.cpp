// The codec registry: a format chunk and data from a file, through format
// suggestion, stream opening, sizing and conversion as the decoder uses them.
// Input: a 16-bit length, that many format bytes, then the data.
#include "platform/acm/Acm.h"
#include <algorithm>
#include <vector>

using namespace zv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t fmtLen = std::min<size_t>(data[0] | data[1] << 8, size - 2);
    std::span<const uint8_t> src(data + 2, fmtLen);
    std::span<const uint8_t> body(data + 2 + fmtLen, size - 2 - fmtLen);
    WaveFormatEx sf;
    if (!ReadWaveFormat(src, sf)) return 0;
    AcmFormatTagDetails details;
    details.dwFormatTag = sf.wFormatTag;
    AcmFormatTagDetailsGet(nullptr, details, ACM_FORMATTAGDETAILSF_FORMATTAG);
    uint8_t dst[kWaveFormatExSize] = {};
    WaveFormatEx df = sf;
    df.wFormatTag = WAVE_FORMAT_PCM;
    df.cbSize = 0;
    WriteWaveFormat(df, dst);
    if (AcmFormatSuggest(nullptr, src, dst, ACM_FORMATSUGGESTF_WFORMATTAG) != MMSYSERR_NOERROR) return 0;
    HACMSTREAM s = nullptr;
    if (AcmStreamOpen(&s, nullptr, src, dst, ACM_STREAMOPENF_NONREALTIME) != MMSYSERR_NOERROR) return 0;
    uint32_t S = std::max<uint32_t>(sf.nBlockAlign, 1), D = 0;
    // A block or two at a time, as the decoder reads a file, within a bound.
    S = std::min<uint32_t>(S * (1 + (body.empty() ? 0 : body[0] % 4)), 1 << 16);
    if (AcmStreamSize(s, S, D, ACM_STREAMSIZEF_SOURCE) == MMSYSERR_NOERROR && D > 0 && D <= (64u << 20)) {
        std::vector<uint8_t> sbuf(S), dbuf(D);
        AcmStreamHeader h;
        h.pbSrc = sbuf.data();
        h.cbSrcLength = S;
        h.pbDst = dbuf.data();
        h.cbDstLength = D;
        if (AcmStreamPrepareHeader(s, h) == MMSYSERR_NOERROR) {
            bool align = !body.empty() && (body[0] & 0x80);
            for (size_t pos = 0; pos < body.size();) {
                uint32_t n = static_cast<uint32_t>(std::min<size_t>(S, body.size() - pos));
                std::copy(body.begin() + pos, body.begin() + pos + n, sbuf.begin());
                h.cbSrcLength = n;
                if (AcmStreamConvert(s, h, align ? ACM_STREAMCONVERTF_BLOCKALIGN : 0) != MMSYSERR_NOERROR) break;
                if (h.cbDstLengthUsed > D || h.cbSrcLengthUsed > n) __builtin_trap();
                pos += n;
            }
            h.cbSrcLength = h.cbPreparedSrcLength;
            h.cbDstLength = h.cbPreparedDstLength;
            AcmStreamUnprepareHeader(s, h);
        }
    }
    AcmStreamClose(s);
    return 0;
}
