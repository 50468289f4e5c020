#pragma once
// Readers and writers of audio files: WAVE (used in place), RAW, AU/SND, and
// the entry to MP3 and compressed WAVE. Each caller makes its own object; the
// object holds only the standard block length taken at its creation.
//
// Every writer writes a temporary file in the target's folder and renames it
// over the target only when the write is complete, so a failed write leaves
// the old file as it was; the writers return whether they succeeded.
#include "app/UserInterface.h"
#include "storage/FileMemoClass.h"
#include "storage/FileRecords.h"
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zv {

// The AU encoding every AU save uses without asking once it is set (1 µ-law,
// 2 8-bit linear, 3 16-bit linear, 0 none chosen).
extern int32_t AuSndEncoding;

// The RAW layout is asked (Ui().AskRawFormat), and the playback server lets go
// of a file before it is replaced (Ui().ReleasePlayingFiles), through the user
// interface, app/UserInterface.h.

// ---- code built elsewhere ----------------------------------------------------------
class OpenSaveClass;
// Decoding done by the MP3 and codec code; until installed, MP3 files and
// compressed WAVE files fail through the readers' own "cannot open" paths.
struct DecoderEntryPoints {
    // FileLoadMp3's body.
    std::function<bool(OpenSaveClass&, FileMemoClass&, const std::string&)> LoadMp3;
    // OpenSaveAcmClass: -1 no decoder object (it showed its own message),
    // 0 decoding failed (error: what the decoder said, GetLastError), 1 decoded into dest.
    std::function<int(const std::string& src, const std::string& dest, float share, std::string& error)> AcmDecodeFile;
    // CodecLstFrm.GetCodedInfo: hex text, format name, company, description.
    std::function<void(int16_t tag, std::string& hex, std::string& name, std::string& company,
                       std::string& desc)>
        GetCodedInfo;
    // The ID3 version 1 tag of an MP3 file: true when the file has one.
    std::function<bool(const std::string& path, ID3V1Tag& tag)> ReadID3Tag;
};
extern DecoderEntryPoints FormatDecoders;

// An MP3 that gave no audio: the old first line, then the user's file and why.
void ShowMp3DecodeFailure(const std::string& mp3, const std::string& why);

// Samples held in arrays, written by WriteWaveFile (the Auto Dump).
struct AudioPart {
    int32_t Bits = 16;
    int32_t Channels = 1;
    int32_t Rate = 44100;
    std::vector<int16_t> Left = std::vector<int16_t>(1);    // from 1
    std::vector<int16_t> Right = std::vector<int16_t>(1);   // from 1
    int32_t Length = 0;
};
bool WriteWaveFile(const AudioPart& Part, const std::string& FileName1);

// While one lives, a fault of the WAVE, RAW and AU writers goes on to their
// caller instead of being shown under the writer's own title: an encoder's
// intermediate file is written so, its fault told once under the encoder's.
class WriterFaultsToCaller {
public:
    WriterFaultsToCaller();
    ~WriterFaultsToCaller();
    WriterFaultsToCaller(const WriterFaultsToCaller&) = delete;
    WriterFaultsToCaller& operator=(const WriterFaultsToCaller&) = delete;
};

// Before a file is replaced: the server lets go and our blocks move off it.
// False (after a message titled 'title') when another program holds it.
bool ReadyToReplaceFile(const std::string& target, const std::string& title);

// ---- helpers shared by the AU reader and writer ----------------------------------
int32_t SwapLongBytes(int32_t X);
int16_t SwapIntegerBytes(int16_t X);
void BuildMuLawTable(std::array<int16_t, 256>& Table);
// Nearest µ-law code of a sample, ties to the larger magnitude.
uint8_t MuLawCode(int16_t s);

// A chunk inside a RIFF region (positions from 1, 64-bit). DataPos 0: not found,
// and Walk then says what the search met instead, for the user.
struct RiffChunk {
    int64_t DataPos = 0;
    int64_t DataLen = 0;
    bool SizeGiven = false;   // DataLen is the chunk's own size, not the room there is
    std::string Walk;
};

class OpenSaveClass {
public:
    OpenSaveClass();
    int32_t BlockLength = 0;

    // Readers: true when the audio was loaded into FilMemOb; every failure has
    // shown its message.
    bool FileLoadWave(FileMemoClass& FilMemOb, const std::string& FileName1);
    bool FileLoadRaw(FileMemoClass& FilMemOb, const std::string& FileName1);
    bool FileLoadAuSnd(FileMemoClass& FilMemOb, const std::string& FileName1);
    bool FileLoadMp3(FileMemoClass& FilMemOb, const std::string& FileName1);
    // The WAVE file a decoder made of the user's file 'shownName': every
    // message names the user's file, not the intermediate.
    bool FileLoadDecodedWave(FileMemoClass& FilMemOb, const std::string& decoded, const std::string& shownName);

    // Writers: true when the target now holds the written file.
    bool FileWriteWavePart(FileMemoClass& FilMemOb, int32_t SavFromPos, int32_t SavToPos, int32_t WorkChn,
                           const std::string& FileName1);
    bool FileWriteWave(FileMemoClass& FilMemOb, const std::string& FileName1);
    void FileWriteWaveOld(FileMemoClass& FilMemOb, const std::string& FileName1) {}
    bool FileWriteRawPart(FileMemoClass& FilMemOb, int32_t SavFromPos, int32_t SavToPos, int32_t WorkChn,
                          const std::string& FileName1);
    bool FileWriteRaw(FileMemoClass& FilMemOb, const std::string& FileName1);
    bool FileWriteAuSnd(FileMemoClass& FilMemOb, const std::string& FileName1);
    bool FileWriteAuSndPart(FileMemoClass& FilMemOb, int32_t SavFromPos, int32_t SavToPos, int32_t WorkChn,
                            const std::string& FileName1);
    // MP3 through the outside encoder: true when the target now holds the
    // encoded file; a failed encoding leaves the target and the input as they were.
    bool FileWriteMp3(FileMemoClass& FilMemOb, const std::string& FileName1, bool blnUsePrevPrm);
    bool FileWriteMp3Part(FileMemoClass& FilMemOb, int32_t SavFromPos, int32_t SavToPos, int32_t WorkChn,
                          const std::string& FileName1);
    bool ConvertWaveFileToMp3File(const std::string& WavFileName1, const std::string& Mp3FileName1,
                                  bool blnUsePrevPrm);
    // WMA through the outside encoder program (WmaWriteMod): true when the
    // target now holds the encoded file; a failure leaves the old one.
    bool FileWriteWma(FileMemoClass& FilMemOb, const std::string& FileName1);

    // The chunk search over an open file of FileLen bytes: the region runs from
    // StartPos to RegionEnd. An odd-sized chunk is followed by its pad byte.
    static RiffChunk FindRiffChunk(const std::string& Name, int fd, int64_t FileLen, int64_t StartPos,
                                   int64_t RegionEnd);

private:
    enum class Fmt { Wave, Raw, Au };
    bool WriteRange(Fmt fmt, FileMemoClass& doc, int32_t from, int32_t to, int32_t WorkChn,
                    const std::string& target, int32_t auEncoding);
};

} // namespace zv
