// KorvantaService1: decodes a compressed RIFF WAVE file into a 16-bit PCM WAVE
// file in a worker thread, over the codec registry; also lists the codec
// drivers with their texts.
//
// Decoder objects are handed out as indices into a handle table (1 up), never
// as addresses, so a stale or made-up handle finds nothing. A worker is told
// to stop by a flag and joined before its object goes away.
#include "platform/LittleEndian.h"
#include "platform/acm/Acm.h"
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#define ZV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace zv;

constexpr const char* LibraryVersion = "1.0.0.0";
constexpr int32_t ErrorInvalidParameter = 87;    // system error codes
constexpr int32_t ErrorInsufficientBuffer = 122;

struct AcmDriverInfo {
    std::string ShortName, LongName, Copyright, Features, Licensing;
};

struct AcmDecoder {
    std::vector<AcmDriverInfo> Drivers;
    std::atomic<int32_t> Percent{0};
    std::atomic<bool> Running{false};
    std::atomic<bool> Stop{false};
    std::mutex TextLock;
    std::string ErrorText;
    std::thread Worker;
    std::string Source, Dest;

    ~AcmDecoder() {
        Stop = true;
        if (Worker.joinable()) Worker.join();
    }
    void SetError(const std::string& text) {
        std::lock_guard<std::mutex> g(TextLock);
        ErrorText = text;
    }
    std::string Error() {
        std::lock_guard<std::mutex> g(TextLock);
        return ErrorText;
    }
};

std::mutex g_tableLock;
std::vector<std::shared_ptr<AcmDecoder>> g_table;   // handle h is g_table[h - 1]

std::shared_ptr<AcmDecoder> Find(int32_t handle) {
    std::lock_guard<std::mutex> g(g_tableLock);
    if (handle <= 0 || static_cast<size_t>(handle) > g_table.size()) return nullptr;
    return g_table[static_cast<size_t>(handle) - 1];
}

// Copies text and its NUL; a positive size is the room there is.
int32_t CopyText(const std::string& text, char* dst, int32_t size) {
    if (dst == nullptr) return 0;
    if (size > 0 && text.size() + 1 > static_cast<size_t>(size)) return 0;
    std::memcpy(dst, text.c_str(), text.size() + 1);
    return static_cast<int32_t>(text.size());
}

int32_t DriverText(int32_t handle, uint32_t index, char* dst, int32_t size,
                   std::string AcmDriverInfo::*field) {
    auto d = Find(handle);
    if (!d || index >= d->Drivers.size()) return 0;
    return CopyText(d->Drivers[index].*field, dst, size);
}

// ---- RIFF reading and writing ----------------------------------------------------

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
    int64_t DataPos = 0;   // from 0
};

// The chunk header at 'pos'; false when there is no whole header there.
bool Descend(FILE* f, int64_t pos, Chunk& c) {
    uint8_t h[8];
    if (fseeko(f, pos, SEEK_SET) != 0 || std::fread(h, 1, 8, f) != 8) return false;
    std::memcpy(c.Id, h, 4);
    c.Size = GetLe32(h + 4);
    c.DataPos = pos + 8;
    return true;
}

int64_t After(const Chunk& c) { return c.DataPos + int64_t(c.Size) + (c.Size & 1); }

uint32_t GetMaxFormatSize() {
    uint32_t v = 0;
    if (AcmMetrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, v) != MMSYSERR_NOERROR) return 1024;
    return v;
}

struct Failure {
    std::string Reason;
};

struct StreamGuard {
    HACMSTREAM Stream = nullptr;
    AcmStreamHeader Header;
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

// What a refused stream says about the file: a missing codec, or a damaged header.
std::string StreamOpenReason(MMRESULT r, uint16_t tag) {
    switch (r) {
    case ACMERR_NOTPOSSIBLE: return "No codec here decodes format tag " + std::to_string(tag) + ".";
    case WAVERR_BADFORMAT:
        return "The format chunk's values do not fit format tag " + std::to_string(tag) + ": the header is damaged.";
    case MMSYSERR_INVALPARAM: return "The format chunk is shorter than its own extension size: the header is damaged.";
    default: return "Error " + std::to_string(r) + ".";
    }
}

void Decode(AcmDecoder& d) {
    const std::string& source = d.Source;
    File src;
    src.F = std::fopen(source.c_str(), "rb");
    if (!src.F) throw Failure{"Unable to open " + source + " for reading."};
    fseeko(src.F, 0, SEEK_END);
    const int64_t fileLen = ftello(src.F);

    const uint32_t fmtRoom = GetMaxFormatSize();
    std::vector<uint8_t> fmt(std::max(fmtRoom, kWaveFormatExSize));
    // The format and data chunks are found by walking the chunks from the
    // first one after "WAVE", as the PCM reader does: other chunks (JUNK, LIST)
    // may come first.
    auto find = [&](const char* id, Chunk& c) {
        for (int64_t pos = 12; Descend(src.F, pos, c); pos = After(c))
            if (std::memcmp(c.Id, id, 4) == 0) return true;
        return false;
    };
    Chunk fc;
    if (!find("fmt ", fc)) throw Failure{"Unable to read wavefmt from " + source + "."};
    if (fc.Size > fmtRoom)
        throw Failure{"Format chunk size " + std::to_string(fc.Size) + " > " + std::to_string(fmtRoom)};
    if (fc.DataPos + int64_t(fc.Size) > fileLen || fseeko(src.F, fc.DataPos, SEEK_SET) != 0 ||
        std::fread(fmt.data(), 1, fc.Size, src.F) != fc.Size)
        throw Failure{"Unable to read wavefmt from " + source + "."};
    const std::span<const uint8_t> srcFmt(fmt.data(), fc.Size);
    WaveFormatEx sf;
    ReadWaveFormat(srcFmt, sf);

    Chunk data;
    if (!find("data", data)) throw Failure{"No \"data\" chunk found in " + source + "."};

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
        sg.Stream = nullptr;
        throw Failure{"acmStreamOpen failed! " + StreamOpenReason(opened, sf.wFormatTag)};
    }
    // About one second a block, else one block, else from the source side.
    uint32_t S = 0, D = 0;
    auto fromDest = [&](uint32_t dBytes) {
        D = dBytes;
        return D > 0 && AcmStreamSize(sg.Stream, D, S, ACM_STREAMSIZEF_DESTINATION) == MMSYSERR_NOERROR && S > 0;
    };
    const uint32_t dAlign = df.nBlockAlign, sAlign = sf.nBlockAlign;
    if (!(dAlign > 0 && fromDest(df.nAvgBytesPerSec / dAlign * dAlign)) && !(dAlign > 0 && fromDest(dAlign))) {
        S = sAlign > 0 ? sf.nAvgBytesPerSec / sAlign * sAlign : 0;
        if (S == 0 || AcmStreamSize(sg.Stream, S, D, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR || D == 0)
            throw Failure{"Give up. Error calling acmStreamSize..."};
    }
    // A second of sound is far below this; more comes only from a damaged header.
    constexpr uint32_t MaxBlockBytes = 64u << 20;
    if (S > MaxBlockBytes || D > MaxBlockBytes) throw Failure{"Give up. Error calling acmStreamSize..."};
    std::vector<uint8_t> sbuf(size_t(S) + S / 2), dbuf(size_t(D) + D / 2);
    sg.Header.pbSrc = sbuf.data();
    sg.Header.cbSrcLength = S;
    sg.Header.pbDst = dbuf.data();
    sg.Header.cbDstLength = D;
    if (AcmStreamPrepareHeader(sg.Stream, sg.Header) != MMSYSERR_NOERROR ||
        !(sg.Header.fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED))
        throw Failure{"ERR: Error acmStreamPrepareHeader!!!"};

    File dst;
    dst.F = std::fopen(d.Dest.c_str(), "wb");
    if (!dst.F) throw Failure{"Unable to create " + d.Dest + " for writing."};
    uint8_t head[46] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 18, 0, 0, 0};
    std::memcpy(head + 20, dstFmt, kWaveFormatExSize);
    std::memcpy(head + 38, "data", 4);
    auto writeFail = [&]() { return Failure{"Unable to write " + d.Dest + "."}; };
    if (std::fwrite(head, 1, sizeof head, dst.F) != sizeof head) throw writeFail();

    // A data chunk that claims more than the file holds is read as far as it goes.
    const int64_t total = std::min<int64_t>(data.Size, std::max<int64_t>(fileLen - data.DataPos, 0));
    int64_t remaining = total;
    uint64_t written = 0;
    if (fseeko(src.F, data.DataPos, SEEK_SET) != 0) throw Failure{"mmioRead error in reading source file."};
    while (remaining > 0) {
        if (d.Stop) throw Failure{"Stopped."};
        const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(S, remaining));
        if (std::fread(sbuf.data(), 1, n, src.F) != n) throw Failure{"mmioRead error in reading source file."};
        sg.Header.cbSrcLength = n;
        remaining -= n;
        if (AcmStreamConvert(sg.Stream, sg.Header, ACM_STREAMCONVERTF_BLOCKALIGN) != MMSYSERR_NOERROR)
            throw Failure{"Error acmStreamConvert during conversion..."};
        const uint32_t used = std::min(sg.Header.cbDstLengthUsed, D);
        // The chunk sizes are 32-bit: a result that would pass them is refused.
        if (written + used > UINT32_MAX - sizeof head - 1)
            throw Failure{"The decoded file would pass 4 GB."};
        if (std::fwrite(dbuf.data(), 1, used, dst.F) != used) throw writeFail();
        written += used;
        const int32_t p = static_cast<int32_t>(double(total - remaining) / double(total) * 100.0);
        if (p < 100) d.Percent = p;
    }
    uint8_t sizes[4];
    if (written & 1) {
        const uint8_t pad = 0;
        if (std::fwrite(&pad, 1, 1, dst.F) != 1) throw writeFail();
    }
    PutLe32(sizes, static_cast<uint32_t>(sizeof head - 8 + written + (written & 1)));
    bool ok = fseeko(dst.F, 4, SEEK_SET) == 0 && std::fwrite(sizes, 1, 4, dst.F) == 4;
    PutLe32(sizes, static_cast<uint32_t>(written));
    ok = ok && fseeko(dst.F, 42, SEEK_SET) == 0 && std::fwrite(sizes, 1, 4, dst.F) == 4;
    ok = std::fclose(dst.F) == 0 && ok;
    dst.F = nullptr;
    if (!ok) throw writeFail();
}

void DecoderThread(AcmDecoder* d) {
    d->SetError("");
    d->Percent = 0;
    try {
        Decode(*d);
        d->Percent = 100;
    } catch (const Failure& f) {
        d->SetError("Decoding failed.\n" + f.Reason);
        d->Percent = -1;
    } catch (const std::exception& e) {
        d->SetError(std::string("Decoding failed.\n") + e.what());
        d->Percent = -1;
    }
    d->Running = false;
}

} // namespace

ZV_EXPORT int32_t Codx_CreateObject() {
    auto d = std::make_shared<AcmDecoder>();
    AcmDriverEnum(
        [&](HACMDRIVERID id, uint32_t) {
            AcmDriverDetails det;
            if (AcmDriverDetailsGet(id, det) == MMSYSERR_NOERROR)
                d->Drivers.push_back({det.szShortName, det.szLongName, det.szCopyright, det.szFeatures,
                                      det.szLicensing});
            return true;
        },
        ACM_DRIVERENUMF_NOLOCAL);
    std::lock_guard<std::mutex> g(g_tableLock);
    for (size_t i = 0; i < g_table.size(); ++i)
        if (!g_table[i]) {
            g_table[i] = d;
            return static_cast<int32_t>(i + 1);
        }
    if (g_table.size() >= INT32_MAX - 1) return 0;
    g_table.push_back(d);
    return static_cast<int32_t>(g_table.size());
}

ZV_EXPORT int32_t Codx_DestroyObject(int32_t handle) {
    std::shared_ptr<AcmDecoder> d;
    {
        std::lock_guard<std::mutex> g(g_tableLock);
        if (handle > 0 && static_cast<size_t>(handle) <= g_table.size()) d.swap(g_table[size_t(handle) - 1]);
    }
    // The last reference going stops and joins the worker.
    return 1;
}

ZV_EXPORT int32_t Codx_GetNumDrivers(int32_t handle) {
    auto d = Find(handle);
    return d ? static_cast<int32_t>(d->Drivers.size()) : 0;
}

ZV_EXPORT int32_t Codx_GetDriverName(int32_t h, uint32_t i, char* dst, int32_t size) {
    return DriverText(h, i, dst, size, &AcmDriverInfo::ShortName);
}
ZV_EXPORT int32_t Codx_GetDriverDesc(int32_t h, uint32_t i, char* dst, int32_t size) {
    return DriverText(h, i, dst, size, &AcmDriverInfo::LongName);
}
ZV_EXPORT int32_t Codx_GetDriverCopyright(int32_t h, uint32_t i, char* dst, int32_t size) {
    return DriverText(h, i, dst, size, &AcmDriverInfo::Copyright);
}
ZV_EXPORT int32_t Codx_GetDriverFeatures(int32_t h, uint32_t i, char* dst, int32_t size) {
    return DriverText(h, i, dst, size, &AcmDriverInfo::Features);
}
ZV_EXPORT int32_t Codx_GetDriverLicensing(int32_t h, uint32_t i, char* dst, int32_t size) {
    return DriverText(h, i, dst, size, &AcmDriverInfo::Licensing);
}

ZV_EXPORT int32_t Codx_GetVersionString(char* dst, int32_t size) {
    if (dst == nullptr) return ErrorInvalidParameter;
    const std::string v = LibraryVersion;
    if (size > 0 && v.size() + 1 > static_cast<size_t>(size)) return ErrorInsufficientBuffer;
    std::memcpy(dst, v.c_str(), v.size() + 1);
    return 0;
}

ZV_EXPORT int32_t Codx_DecodeFile(int32_t handle, const char* source, const char* dest) {
    auto d = Find(handle);
    if (!d || source == nullptr || dest == nullptr) return 0;
    // One decoding at a time per object; the previous worker has ended.
    if (d->Running) return 0;
    if (d->Worker.joinable()) d->Worker.join();
    d->Source = source;
    d->Dest = dest;
    d->Stop = false;
    d->Running = true;
    // 0 at once, so an early reading is not taken for a failure.
    d->Percent = 0;
    try {
        d->Worker = std::thread(DecoderThread, d.get());
    } catch (...) {
        d->Running = false;
        d->Percent = -1;
        return 0;
    }
    return 1;
}

ZV_EXPORT int32_t Codx_GetDecodingPercent(int32_t handle) {
    auto d = Find(handle);
    return d ? d->Percent.load() : -1;
}

ZV_EXPORT int32_t Codx_GetErrorString(int32_t handle, char* dst, int32_t size) {
    auto d = Find(handle);
    if (!d || dst == nullptr || size <= 0) return 0;
    // Cut to the room the caller gave.
    std::string text = d->Error();
    if (text.size() >= static_cast<size_t>(size)) text.resize(static_cast<size_t>(size) - 1);
    std::memcpy(dst, text.c_str(), text.size() + 1);
    return static_cast<int32_t>(text.size());
}
