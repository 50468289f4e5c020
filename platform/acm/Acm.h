#pragma once
// Codec registry in place of the Audio Compression Manager: drivers with their
// details, format tags, format suggestion and stream conversion to 16-bit PCM.
// Formats are passed as the bytes of a WAVEFORMATEX (as read from a "fmt "
// chunk) together with their length, so every field is checked against what
// is really there before it sizes anything.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace zv {

using MMRESULT = uint32_t;
constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT ACMERR_NOTPOSSIBLE = 512;
constexpr MMRESULT ACMERR_BUSY = 513;
constexpr MMRESULT ACMERR_UNPREPARED = 514;

constexpr uint16_t WAVE_FORMAT_PCM = 0x0001;
constexpr uint16_t WAVE_FORMAT_ADPCM = 0x0002;
constexpr uint16_t WAVE_FORMAT_IEEE_FLOAT = 0x0003;
constexpr uint16_t WAVE_FORMAT_ALAW = 0x0006;
constexpr uint16_t WAVE_FORMAT_MULAW = 0x0007;
constexpr uint16_t WAVE_FORMAT_IMA_ADPCM = 0x0011;
constexpr uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

// The fixed part of a WAVEFORMATEX; the extra bytes follow it in the blob.
struct WaveFormatEx {
    uint16_t wFormatTag = 0;
    uint16_t nChannels = 0;
    uint32_t nSamplesPerSec = 0;
    uint32_t nAvgBytesPerSec = 0;
    uint16_t nBlockAlign = 0;
    uint16_t wBitsPerSample = 0;
    uint16_t cbSize = 0;
};
constexpr uint32_t kPcmWaveFormatSize = 16;   // without cbSize
constexpr uint32_t kWaveFormatExSize = 18;

// Reads the fixed part; a 16-byte blob has no cbSize (0). False when shorter.
bool ReadWaveFormat(std::span<const uint8_t> fmt, WaveFormatEx& out);
// Writes the fixed part (18 bytes, or 16 when that is all the room there is).
bool WriteWaveFormat(const WaveFormatEx& f, std::span<uint8_t> out);

// --- drivers ------------------------------------------------------------------
struct AcmDriver;
using HACMDRIVERID = const AcmDriver*;

constexpr uint32_t ACMDRIVERDETAILS_SUPPORTF_CODEC = 0x1;
constexpr uint32_t ACMDRIVERDETAILS_SUPPORTF_CONVERTER = 0x2;
constexpr uint32_t ACM_DRIVERENUMF_NOLOCAL = 0x40000000;
constexpr uint32_t ACM_DRIVERENUMF_DISABLED = 0x80000000;

struct AcmDriverDetails {
    std::string szShortName;   // at most 31 characters
    std::string szLongName;    // 127
    std::string szCopyright;   // 79
    std::string szLicensing;   // 127
    std::string szFeatures;    // 511
    uint32_t fdwSupport = 0;
    uint32_t cFormatTags = 0;
    uint32_t cFilterTags = 0;
    uint32_t vdwACM = 0x03320000;
    uint32_t vdwDriver = 0;
};

// Calls back for every driver in enumeration order while the callback returns true.
MMRESULT AcmDriverEnum(const std::function<bool(HACMDRIVERID, uint32_t fdwSupport)>& callback, uint32_t flags);
MMRESULT AcmDriverDetailsGet(HACMDRIVERID driver, AcmDriverDetails& out);

// --- format tags --------------------------------------------------------------
constexpr uint32_t ACM_FORMATTAGDETAILSF_INDEX = 0x0;
constexpr uint32_t ACM_FORMATTAGDETAILSF_FORMATTAG = 0x1;
constexpr uint32_t ACM_FORMATTAGDETAILSF_LARGESTSIZE = 0x2;

struct AcmFormatTagDetails {
    uint32_t dwFormatTagIndex = 0;
    uint32_t dwFormatTag = 0;
    uint32_t cbFormatSize = 0;       // largest format of this tag, in bytes
    uint32_t fdwSupport = 0;
    uint32_t cStandardFormats = 0;
    std::string szFormatTag;         // at most 47 characters
};

// INDEX: dwFormatTagIndex of 'driver' (which must be given). FORMATTAG: dwFormatTag,
// in 'driver' or, when null, in the first driver that has it. LARGESTSIZE: the
// largest format of dwFormatTag (any tag when it is 0).
MMRESULT AcmFormatTagDetailsGet(HACMDRIVERID driver, AcmFormatTagDetails& details, uint32_t query);
MMRESULT AcmFormatTagEnum(HACMDRIVERID driver, const std::function<bool(const AcmFormatTagDetails&)>& callback);

// --- metrics ------------------------------------------------------------------
constexpr uint32_t ACM_METRIC_COUNT_DRIVERS = 1;
constexpr uint32_t ACM_METRIC_COUNT_CODECS = 2;
constexpr uint32_t ACM_METRIC_COUNT_CONVERTERS = 3;
constexpr uint32_t ACM_METRIC_COUNT_FILTERS = 4;
constexpr uint32_t ACM_METRIC_COUNT_DISABLED = 5;
constexpr uint32_t ACM_METRIC_COUNT_HARDWARE = 6;
constexpr uint32_t ACM_METRIC_MAX_SIZE_FORMAT = 50;
constexpr uint32_t ACM_METRIC_MAX_SIZE_FILTER = 51;
constexpr uint32_t ACM_METRIC_DRIVER_SUPPORT = 100;

// 'driver' null asks about the whole registry; DRIVER_SUPPORT needs a driver.
MMRESULT AcmMetrics(HACMDRIVERID driver, uint32_t metric, uint32_t& value);

// --- format suggestion ----------------------------------------------------------
constexpr uint32_t ACM_FORMATSUGGESTF_WFORMATTAG = 0x00010000;
constexpr uint32_t ACM_FORMATSUGGESTF_NCHANNELS = 0x00020000;
constexpr uint32_t ACM_FORMATSUGGESTF_NSAMPLESPERSEC = 0x00040000;
constexpr uint32_t ACM_FORMATSUGGESTF_WBITSPERSAMPLE = 0x00080000;

// Fills 'dst' (at least 16 bytes) with the 16-bit PCM format 'src' converts to.
// Fields named by the flags are taken from 'dst' as restrictions.
MMRESULT AcmFormatSuggest(HACMDRIVERID driver, std::span<const uint8_t> src, std::span<uint8_t> dst, uint32_t flags);

// --- streams ------------------------------------------------------------------
class AcmStream;
using HACMSTREAM = AcmStream*;

constexpr uint32_t ACM_STREAMOPENF_QUERY = 0x1;
constexpr uint32_t ACM_STREAMOPENF_ASYNC = 0x2;
constexpr uint32_t ACM_STREAMOPENF_NONREALTIME = 0x4;
constexpr uint32_t ACM_STREAMSIZEF_SOURCE = 0x0;
constexpr uint32_t ACM_STREAMSIZEF_DESTINATION = 0x1;
constexpr uint32_t ACM_STREAMCONVERTF_BLOCKALIGN = 0x4;
constexpr uint32_t ACM_STREAMCONVERTF_START = 0x10;
constexpr uint32_t ACM_STREAMCONVERTF_END = 0x20;
constexpr uint32_t ACMSTREAMHEADER_STATUSF_DONE = 0x00010000;
constexpr uint32_t ACMSTREAMHEADER_STATUSF_PREPARED = 0x00020000;

struct AcmStreamHeader {
    uint32_t fdwStatus = 0;
    uint8_t* pbSrc = nullptr;
    uint32_t cbSrcLength = 0;
    uint32_t cbSrcLengthUsed = 0;
    uint8_t* pbDst = nullptr;
    uint32_t cbDstLength = 0;
    uint32_t cbDstLengthUsed = 0;
    // Set by the prepare call: the lengths a conversion may not exceed.
    uint32_t cbPreparedSrcLength = 0;
    uint32_t cbPreparedDstLength = 0;
};

// Opens a conversion from 'src' to 'dst' (16-bit PCM, same rate and channels).
// A tag no driver handles, or a whole header of a known tag at a sample width
// its driver does not take (64-bit float), gives ACMERR_NOTPOSSIBLE (the
// missing codec); a known tag whose header values do not agree gives
// WAVERR_BADFORMAT; a blob shorter than its own cbSize gives
// MMSYSERR_INVALPARAM. QUERY only checks.
MMRESULT AcmStreamOpen(HACMSTREAM* stream, HACMDRIVERID driver, std::span<const uint8_t> src,
                       std::span<const uint8_t> dst, uint32_t flags);
MMRESULT AcmStreamClose(HACMSTREAM stream);
// SOURCE: the most destination bytes 'input' source bytes give; DESTINATION: the
// source bytes that fill at most 'input' destination bytes. 0 is not possible.
MMRESULT AcmStreamSize(HACMSTREAM stream, uint32_t input, uint32_t& output, uint32_t flags);
MMRESULT AcmStreamPrepareHeader(HACMSTREAM stream, AcmStreamHeader& header);
MMRESULT AcmStreamUnprepareHeader(HACMSTREAM stream, AcmStreamHeader& header);
// Converts whole source blocks. With BLOCKALIGN the bytes of a last incomplete
// block are left unused for the caller; without it the stream keeps them and
// completes the block with the next call's bytes (START forgets them).
MMRESULT AcmStreamConvert(HACMSTREAM stream, AcmStreamHeader& header, uint32_t flags);

// The owning driver of an open stream.
HACMDRIVERID AcmStreamDriver(HACMSTREAM stream);

// A short text for a result, for messages.
std::string AcmResultText(MMRESULT result);

} // namespace zv
