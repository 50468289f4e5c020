// KorvantaService1: decodes a compressed RIFF WAVE file into a 16-bit PCM WAVE
// file in a worker thread, over the codec registry; also lists the codec
// drivers with their texts.
//
// Decoder objects are handed out as indices into a handle table (1 up), never
// as addresses, so a stale or made-up handle finds nothing. A worker is told
// to stop by a flag and joined before its object goes away.
#include "platform/acm/Acm.h"
#include "platform/acm/AcmFileDecode.h"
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

void DecoderThread(AcmDecoder* d) {
    d->SetError("");
    d->Percent = 0;
    const std::string why = DecodeWaveFile(d->Source, d->Dest, d->Percent, d->Stop);
    if (why.empty()) {
        d->Percent = 100;
    } else {
        d->SetError("Decoding failed.\n" + why);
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
