#pragma once
// Decoding a compressed WAVE file into a PCM WAVE file through the decoder
// library KorvantaService1, with the main window's progress bar.
#include <cstdint>
#include <string>

namespace zv {

// One object per decoding: it owns one decoder object of the library.
class OpenSaveAcmClass {
public:
    OpenSaveAcmClass();
    ~OpenSaveAcmClass();
    OpenSaveAcmClass(const OpenSaveAcmClass&) = delete;
    OpenSaveAcmClass& operator=(const OpenSaveAcmClass&) = delete;

    bool HandleReady = false;
    // True when the decoding reported 100; the bar advances by PrgShr of its length.
    bool AcmDecodeFile(const std::string& CompWavFileNm, const std::string& DestWavFileNm, float PrgShr);
    void GetCodecInfo(std::string& Info);
    std::string GetLastError();

private:
    int32_t DecoderHandle = 0;
};

// Makes the WAVE reader decode compressed files and name a missing codec (start-up).
void InstallAcmModule();

} // namespace zv
