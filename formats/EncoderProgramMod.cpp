#include "formats/EncoderProgramMod.h"
#include "app/AppGlobals.h"
#include "app/FileHelpers.h"
#include "app/ProgressSeam.h"
#include "app/Settings.h"
#include "app/UserInterface.h"
#include "formats/OpenSaveClass.h"
#include "platform/CommandTrap.h"
#include "platform/Dialogs.h"
#include "platform/FileReplacer.h"
#include "platform/Paths.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include "storage/FileRecords.h"
#include "platform/Text.h"
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zv {

namespace {

bool UsableProgram(const std::string& path) { return !Trim(path).empty() && FileExists(path); }

// A file is usable output only when it exists and holds something.
bool NonEmptyFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

std::string OutputTail(const std::string& out) {
    std::string t = out.size() > 400 ? out.substr(out.size() - 400) : out;
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r' || t.back() == ' ')) t.pop_back();
    return t;
}

// The current file, whose rate the parameters are chosen for and whose record
// remembers that they were chosen; null when there is none.
FileRecord* CurrentRecord() {
    if (CurrentFile < 1 || CurrentFile >= static_cast<int32_t>(FileRecords.size())) return nullptr;
    FileRecord& r = FileRecords[CurrentFile];
    return r.IsFree || !r.FileMemo ? nullptr : &r;
}

// Asks the parameters for the current file (with none, at 'docRate').
bool AskForCurrentFile(int32_t docRate, bool usePrev, int32_t& bitRate) {
    FileRecord* rec = CurrentRecord();
    bool chosen = rec ? rec->Mp3ParamsChosen : false;
    int32_t mode = 0;
    if (!AskMp3Parameters(rec ? rec->FileMemo->WavFmtFreq : docRate, usePrev, bitRate, mode, chosen)) return false;
    if (rec) rec->Mp3ParamsChosen = chosen;
    return true;
}

const char* const Mp3WriteTitle = "Mp3 file write error";

// Encodes an existing WAVE file into the target through a name beside it.
// True when the target now holds the encoder's output.
bool EncodeWaveToMp3(const std::string& program, int32_t bitRate, const std::string& wave, const std::string& target) {
    return EncodeIntoTarget(
        [&](const std::string& out) { return Mp3EncodeArgs(program, bitRate, wave, out); }, target,
        "Encoding to mp3 file failed", Mp3WriteTitle);
}

// Why a decoder run gave no intermediate: what the decoder said last, or
// that it made nothing.
std::string DecodeFailureReason(const ProcessResult& r) {
    if (!r.Started) return "The decoder could not be started: " + r.Error;
    const std::string said = OutputTail(r.Output);
    if (!said.empty()) return said;
    if (r.ExitStatus != 0) return "The decoder ended with status " + std::to_string(r.ExitStatus) + " and made no audio.";
    return "The decoder made no audio of it.";
}

bool LoadMp3Body(OpenSaveClass& os, FileMemoClass& doc, const std::string& FileName1) {
    return TrapOperation("", [&] {
        // Only a file: a pipe or a device would keep the decoder reading for ever.
        if (!IsRegularFile(FileName1)) {
            ShowMp3DecodeFailure(FileName1, PathExists(FileName1) ? "It is not a file that can be read (a folder, a "
                                                                    "device, a pipe or a socket)."
                                                                  : VbErrorText(vbErrFileNotFound) + ".");
            return false;
        }
        std::string program = FindEncoderProgram(EncoderMp3);
        if (program.empty()) return false;
        std::string wave = NewIntermediateWaveName();
        ProcessResult r =
            RunExternalProgram(Mp3DecodeArgs(program, FileName1, wave), "Decoding " + NamePart(FileName1));
        if (r.Cancelled || !r.Started || r.ExitStatus != 0 || !NonEmptyFile(wave)) {
            DeleteRunFolderFile(wave);
            // Stopped by the user: nothing more to say.
            if (!r.Cancelled) ShowMp3DecodeFailure(FileName1, DecodeFailureReason(r));
            return false;
        }
        // The reader uses the intermediate's samples in place: it stays until
        // the run folder goes. What it says names the user's file.
        return os.FileLoadDecodedWave(doc, wave, FileName1);
    });
}

} // namespace

std::string NotOption(const std::string& path) { return !path.empty() && path[0] == '-' ? "./" + path : path; }

namespace {
// Says why the encoding could not take the target's place. Only a file that is
// there and could not be replaced, where a new file could be made beside it,
// is "in the way"; a folder that takes no new file is said as every writer
// says it.
void TellCannotReplace(int err, const std::string& real, const std::string& title,
                       const std::string& replaceFailText) {
    const bool refused = err == EACCES || err == EPERM;
    const bool fileInTheWay = IsReadOnlyFile(real) || (refused && IsRegularFile(real) && FileReplacer(real).Open() == 0);
    if (replaceFailText.empty() || !fileInTheWay) TrapCommand(title, [&] { RaiseFileError(err, real); });
    else MsgBox(replaceFailText, vbOKOnly);
}
} // namespace

bool RefuseEncodingTarget(const std::string& target, const std::string& title, const std::string& replaceFailText) {
    if (RefuseNotAFile(target, title)) return true;
    const std::string real = FollowLinks(target);
    // The check every save makes before it writes a byte; the file it makes
    // to see goes at once.
    const int err = FileReplacer(real).Open();
    if (err != 0) TellCannotReplace(err, real, title, replaceFailText);
    return err != 0;
}

bool EncodeIntoTarget(const std::function<std::vector<std::string>(const std::string& out)>& makeArgs,
                      const std::string& target, const std::string& failText, const std::string& title,
                      const std::string& replaceFailText) {
    // A target that must stay is known before anything is encoded.
    if (RefuseEncodingTarget(target, title, replaceFailText)) return false;
    const std::string real = FollowLinks(target);
    // The encoder writes into the run folder, which goes at exit or with the
    // next start; the target's folder only ever sees a complete file.
    std::string tmp = NewTempFileName(GetFileExtension(real).empty() ? "tmp" : GetFileExtension(real));
    if (tmp.empty()) RaiseVbError(vbErrPathFileAccess, "No temporary file could be made in " + SessionTempDir);
    struct Drop {
        std::string name;
        ~Drop() { DeleteRunFolderFile(name); }
    } drop{tmp};
    // The bar shows its waiting text while the encoder runs.
    ProgressShown waiting(ProgressShown::Join, 8421376);
    ProcessResult r = RunExternalProgram(makeArgs(tmp), "Encoding " + NamePart(target));
    // Stopped by the user: the target stays as it was, and that is all.
    if (r.Cancelled) return false;
    if (!r.Started || r.ExitStatus != 0 || !NonEmptyFile(tmp)) {
        std::string why = !r.Started ? r.Error : OutputTail(r.Output);
        MsgBox(failText + CRLF + target + (why.empty() ? "" : CRLF + why), vbOKOnly, title);
        return false;
    }
    if (!ReadyToReplaceFile(real, title)) return false;
    if (int e = ReplaceFileWithCopyOf(real, tmp)) {
        TellCannotReplace(e, real, title, replaceFailText);
        return false;
    }
    return true;
}

bool TrapEncoderFaults(const std::function<bool(std::string& wave)>& body) {
    return TrapOperation("", [&] {
        // The intermediate goes however the body ends, before a fault is shown.
        std::string wave;
        struct Intermediate {
            std::string& Name;
            ~Intermediate() {
                if (!Name.empty()) DeleteRunFolderFile(Name);
            }
        } drop{wave};
        return body(wave);
    });
}

bool WriteIntermediateWave(const std::function<bool(const std::string& wave)>& write, std::string& wave,
                           const std::string& title) {
    wave = NewIntermediateWaveName();
    bool written = false;
    const std::optional<std::string> fault = FaultOf([&] {
        WriterFaultsToCaller toUs;
        written = write(wave);
    });
    if (!fault && written && NonEmptyFile(wave)) return true;
    // One box, under the title of the format being saved. A save refused
    // because another program changed an opened file says all there is.
    const std::string text = fault && fault->rfind("Nothing was saved.", 0) == 0 ? *fault
                             : fault ? "Error writing intermediate wave file" + CRLF + CRLF + *fault
                                     : std::string("Error writing intermediate wave file");
    MsgBox(text, vbOKOnly, fault ? title : std::string());
    return false;
}

const char* const Mp3StereoModes[5] = {"Default", "Stereo", "Joint Stereo", "Forced Joint Stereo", "Mono"};

std::string EncoderSettingSection(int32_t w) { return w == EncoderMp3 ? "Mp3" : w == EncoderWma ? "Wma" : ""; }
std::string EncoderSettingKey(int32_t w) { return w == EncoderMp3 ? "ExeName" : w == EncoderWma ? "WM8EUTILExe" : ""; }
std::string EncoderDefaultPath(int32_t w) {
    if (w == EncoderMp3) return "/usr/bin/lame";
    // Our encoder program is built beside the program, as the server is.
    if (w == EncoderWma) return JoinPath(ExecutableFolder(), "WM8EUTIL");
    return {};
}
std::string EncoderExpectedName(int32_t w) { return w == EncoderMp3 ? "lame" : w == EncoderWma ? "WM8EUTIL" : ""; }
std::string EncoderSetupName(int32_t w) {
    return w == EncoderMp3 ? "lamewin32.exe" : w == EncoderWma ? "wm8eutil_setup.exe" : "";
}

std::string FindEncoderProgram(int32_t WhichEncoder) {
    std::string section = EncoderSettingSection(WhichEncoder);
    if (section.empty()) return {};
    std::string key = EncoderSettingKey(WhichEncoder);
    std::string path = ReadSetting(section, key, "");
    if (path.empty()) {
        std::string candidate = EncoderDefaultPath(WhichEncoder);
        if (FileExists(candidate)) {
            path = candidate;
            WriteSetting(section, key, path);
        }
    }
    if (UsableProgram(path)) return path;
    Ui().AskEncoderProgram(WhichEncoder);
    path = ReadSetting(section, key, "");
    if (UsableProgram(path)) return path;
    if (!Trim(path).empty()) MsgBox("File not found" + CRLF + path, vbOKOnly);
    return {};
}

ProcessResult RunExternalProgram(const std::vector<std::string>& args, const std::string& what) {
    RunningProgram p;
    if (p.Start(args, true) && !Ui().WaitForProgram(p, what.empty() ? NamePart(args[0]) + " is running" : what))
        p.Kill();
    return p.Result();
}

std::string NewIntermediateWaveName() { return NewTempFileName("wav"); }

std::vector<std::string> Mp3DecodeArgs(const std::string& Program, const std::string& Mp3Path,
                                       const std::string& WavePath) {
    return {Program, "--decode", NotOption(Mp3Path), NotOption(WavePath)};
}
std::vector<std::string> Mp3EncodeArgs(const std::string& Program, int32_t BitRate, const std::string& WavePath,
                                       const std::string& Mp3Path) {
    return {Program, "-b", std::to_string(BitRate), NotOption(WavePath), NotOption(Mp3Path)};
}

const std::vector<int32_t>& Mp3BitRateList(int32_t Freq) {
    static const std::vector<int32_t> upper{32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const std::vector<int32_t> lower{8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    return Freq > 25000 ? upper : lower;
}
int32_t Mp3FallbackBitRate(int32_t Freq) { return Freq > 25000 ? 128 : 64; }

bool AskMp3Parameters(int32_t Freq, bool UsePrev, int32_t& BitRate, int32_t& StereoMode, bool& ParamsChosen) {
    BitRate = ReadSettingNumber("Mp3", "BitRate", "128");
    StereoMode = ReadSettingNumber("Mp3", "StereoMode", "0");
    const auto& list = Mp3BitRateList(Freq);
    bool found = std::find(list.begin(), list.end(), BitRate) != list.end();
    if (UsePrev && found) return true;
    int32_t rate = BitRate, mode = StereoMode;
    if (!Ui().AskMp3Params(Freq, rate, mode)) return false;
    BitRate = rate;
    StereoMode = mode;
    WriteSetting("Mp3", "BitRate", std::to_string(BitRate));
    WriteSetting("Mp3", "StereoMode", std::to_string(StereoMode));
    ParamsChosen = true;
    return true;
}

void InstallMp3Module() { FormatDecoders.LoadMp3 = &LoadMp3Body; }

// ---- the MP3 writers of OpenSaveClass ------------------------------------------------

namespace {
// Shared by the whole and range writers: the program, the parameters, an
// intermediate WAVE written by 'writeWave', then the encoding.
template <class WriteWave>
bool WriteMp3Through(FileMemoClass& doc, const std::string& target, bool usePrev, WriteWave&& writeWave) {
    return TrapEncoderFaults([&](std::string& wave) {
        // Nothing is asked for a target the encoding could not be put under.
        if (RefuseEncodingTarget(target, Mp3WriteTitle)) return false;
        std::string program = FindEncoderProgram(EncoderMp3);
        if (program.empty()) return false;
        int32_t bitRate = 0;
        if (!AskForCurrentFile(doc.WavFmtFreq, usePrev, bitRate)) return false;
        if (!WriteIntermediateWave(writeWave, wave, Mp3WriteTitle)) return false;
        return EncodeWaveToMp3(program, bitRate, wave, target);
    });
}
} // namespace

bool OpenSaveClass::FileWriteMp3(FileMemoClass& FilMemOb, const std::string& FileName1, bool blnUsePrevPrm) {
    return WriteMp3Through(FilMemOb, FileName1, blnUsePrevPrm,
                           [&](const std::string& wave) { return FileWriteWave(FilMemOb, wave); });
}

bool OpenSaveClass::FileWriteMp3Part(FileMemoClass& FilMemOb, int32_t SavFromPos, int32_t SavToPos, int32_t WorkChn,
                                     const std::string& FileName1) {
    return WriteMp3Through(FilMemOb, FileName1, false, [&](const std::string& wave) {
        return FileWriteWavePart(FilMemOb, SavFromPos, SavToPos, WorkChn, wave);
    });
}

bool OpenSaveClass::ConvertWaveFileToMp3File(const std::string& WavFileName1, const std::string& Mp3FileName1,
                                             bool blnUsePrevPrm) {
    return TrapOperation("", [&] {
        if (!FileExists(WavFileName1)) return false;
        std::string program = FindEncoderProgram(EncoderMp3);
        if (program.empty()) return false;
        int32_t bitRate = 0;
        if (!AskForCurrentFile(0, blnUsePrevPrm, bitRate)) return false;
        // The input stays when encoding failed, so nothing is lost.
        if (!EncodeWaveToMp3(program, bitRate, WavFileName1, Mp3FileName1)) return false;
        DeleteFileIfExists(WavFileName1);
        return true;
    });
}

} // namespace zv
