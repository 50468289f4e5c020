/*
 * Decodes a compressed WAVE file through a decoder library that is loaded once per process.
 * Library() resolves the five exports on its first call and is Ready only when all of them were
 * found. Each OpenSaveAcmClass owns one decoder handle, created by the constructor and destroyed
 * by the destructor. AcmDecodeFile starts a decoding and polls its percent to move the progress
 * bar, and GetLastError fetches the decoder's own text. InstallAcmModule puts these into the
 * FormatDecoders hooks.
 */
#include "formats/OpenSaveAcmClass.h"
#include "app/ProgressSeam.h"
#include "formats/CodecLstFrm.h"
#include "formats/OpenSaveClass.h"
#include "platform/CommandTrap.h"
#include "platform/Dialogs.h"
#include "platform/DynLib.h"
#include "platform/Env.h"
#include "platform/VbError.h"
#include <algorithm>
#include <exception>
#include <mutex>
#include <vector>

namespace zv {

namespace {

// The decoder library, loaded on first use; a missing library or export is a failed load.
struct DecoderLib {
    using Create = int32_t (*)();
    using OneHandle = int32_t (*)(int32_t);
    using Decode = int32_t (*)(int32_t, const char*, const char*);
    using ErrorText = int32_t (*)(int32_t, char*, int32_t);
    DynLib Lib;
    Create CreateObject = nullptr;
    OneHandle DestroyObject = nullptr, GetDecodingPercent = nullptr;
    Decode DecodeFile = nullptr;
    ErrorText GetErrorString = nullptr;
    bool Ready = false;
};

DecoderLib& Library() {
    static DecoderLib l;
    static std::once_flag once;
    // Runs once only: a missing library or export is not retried, and Ready stays false for the
    // rest of the process.
    std::call_once(once, [] {
        if (!l.Lib.LoadProgramLibrary("KorvantaService1")) return;
        l.CreateObject = l.Lib.Fn<DecoderLib::Create>("Codx_CreateObject");
        l.DestroyObject = l.Lib.Fn<DecoderLib::OneHandle>("Codx_DestroyObject");
        l.GetDecodingPercent = l.Lib.Fn<DecoderLib::OneHandle>("Codx_GetDecodingPercent");
        l.DecodeFile = l.Lib.Fn<DecoderLib::Decode>("Codx_DecodeFile");
        l.GetErrorString = l.Lib.Fn<DecoderLib::ErrorText>("Codx_GetErrorString");
        l.Ready = l.CreateObject && l.DestroyObject && l.GetDecodingPercent && l.DecodeFile && l.GetErrorString;
    });
    return l;
}

constexpr const char* CreateFailed = "Failed to create decoding object.";

} // namespace

OpenSaveAcmClass::OpenSaveAcmClass() {
    DecoderLib& lib = Library();
    if (!lib.Ready) {
        MsgBox(std::string(CreateFailed) + "\r\n" + "File not found: KorvantaService1", vbOKOnly);
        return;
    }
    DecoderHandle = lib.CreateObject();
    // A zero handle means the library made no decoder object. The destructor and the other methods
    // skip a zero handle.
    HandleReady = DecoderHandle != 0;
    if (!HandleReady) MsgBox(CreateFailed, vbOKOnly);
}

OpenSaveAcmClass::~OpenSaveAcmClass() {
    if (DecoderHandle != 0) Library().DestroyObject(DecoderHandle);
}

bool OpenSaveAcmClass::AcmDecodeFile(const std::string& CompWavFileNm, const std::string& DestWavFileNm,
                                     float PrgShr) {
    if (DecoderHandle == 0) return false;
    DecoderLib& lib = Library();
    // A zero return means the decoding did not start, so there is nothing to poll.
    if (lib.DecodeFile(DecoderHandle, CompWavFileNm.c_str(), DestWavFileNm.c_str()) == 0) return false;
    // A fault is shown here and the reader goes on to its codec message; a
    // worker still running is stopped and joined when the object goes.
    return TrapOperation("", [&] {
        // The opening reader's bar goes on from where it stands.
        ProgressShown progress(ProgressShown::Join);
        // The bar goes on from its current position. With from 0.1, PrgShr 0.8 and 50 percent
        // reported, it is set to 0.1 + 0.8 × 0.5 = 0.5.
        const float from = progress.From();
        Clock().SleepMs(100);
        for (;;) {
            int32_t p = lib.GetDecodingPercent(DecoderHandle);
            // A negative percent ends the polling as a failure. Apart from that, only a report of
            // 100 ends the loop, after polls 250 ms apart.
            if (p < 0) return false;
            p = std::min(p, 100);
            progress.Set(from + PrgShr * float(p) / 100.0f);
            if (p == 100) return true;
            Clock().SleepMs(250);
        }
    });
}

void OpenSaveAcmClass::GetCodecInfo(std::string&) {}

std::string OpenSaveAcmClass::GetLastError() {
    if (DecoderHandle == 0) return "";
    // The buffer holds 257 blanks with a terminator at index 256, and the library is offered 256
    // bytes. Its count is then capped at 255 characters.
    std::vector<char> buf(257, ' ');
    buf[256] = '\0';
    const int32_t n = Library().GetErrorString(DecoderHandle, buf.data(), 256);
    if (n <= 0) return "";
    return std::string(buf.data(), static_cast<size_t>(std::min(n, 255)));
}

void InstallAcmModule() {
    FormatDecoders.AcmDecodeFile = [](const std::string& src, const std::string& dest, float share, std::string& error) {
        OpenSaveAcmClass acm;
        // Gives -1 when no decoder object exists, because the constructor has already shown why.
        // The WAVE reader then fails without its codec message. It gives 0, with the decoder's
        // text, when decoding failed.
        if (!acm.HandleReady) return -1;
        if (acm.AcmDecodeFile(src, dest, share)) return 1;
        error = acm.GetLastError();
        return 0;
    };
    FormatDecoders.GetCodedInfo = [](int16_t tag, std::string& hex, std::string& name, std::string& company,
                                     std::string& desc) {
        CodecLstFrm::GetCodedInfo(tag, hex, name, company, desc);
    };
}

} // namespace zv
