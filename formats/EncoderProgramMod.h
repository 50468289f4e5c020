#pragma once
// The outside MP3 (and WMA) encoder programs: finding them, running them with an
// argument list, the intermediate WAVE names that pass between them and us, and
// the MP3 bit-rate choice. The user is asked through the user interface
// (Ui().AskEncoderProgram, Ui().AskMp3Params).
#include "platform/ChildProcess.h"
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zv {

// Encoder kinds: 1 the MP3 encoder and decoder, 2 the WMA encoder.
constexpr int32_t EncoderMp3 = 1;
constexpr int32_t EncoderWma = 2;

// A path handed to a program as an argument, so that it never reads as an option.
std::string NotOption(const std::string& path);
std::string EncoderSettingKey(int32_t WhichEncoder);        // "ExeName" / "WM8EUTILExe" ("" other kinds)
std::string EncoderSettingSection(int32_t WhichEncoder);    // "Mp3" / "Wma"
std::string EncoderDefaultPath(int32_t WhichEncoder);       // where the program is normally installed
std::string EncoderExpectedName(int32_t WhichEncoder);      // for the plausibility check after Browse
std::string EncoderSetupName(int32_t WhichEncoder);

// The program's path, or "" when none is usable; a stored path that names no
// file gets "File not found" and the path after the window had its chance.
std::string FindEncoderProgram(int32_t WhichEncoder);
// Runs the program with these arguments (no shell) and waits for it to end,
// the windows alive and the user free to stop it (Ui().WaitForProgram, told
// 'what' runs); a stopped program comes back Cancelled.
ProcessResult RunExternalProgram(const std::vector<std::string>& args, const std::string& what = {});
// A new, empty file "tmN.wav" in the run folder, never handed out twice.
std::string NewIntermediateWaveName();

// Runs the encoder with makeArgs(out), 'out' a fresh name in the run folder,
// and puts that in the target's place only when the program ended well and
// left something there (a target RefuseEncodingTarget refuses is refused
// before encoding). Failures show failText (or replaceFailText when a file
// in the way could not be replaced) and leave the target as it was.
bool EncodeIntoTarget(const std::function<std::vector<std::string>(const std::string& out)>& makeArgs,
                      const std::string& target, const std::string& failText, const std::string& title,
                      const std::string& replaceFailText = {});
// True, after a message, when the target cannot take an encoder's output, so
// nothing need be encoded: what is no file (NotAFileText), a read-only file in
// the way (replaceFailText, or "Permission denied: <path>" without one), a
// folder where no new file can be made (what a writer meets there, as
// "Permission denied: <path>"). Faults are titled 'title'.
bool RefuseEncodingTarget(const std::string& target, const std::string& title,
                          const std::string& replaceFailText = {});
// Runs an encoding whose body may name a run-folder intermediate in 'wave';
// that file goes afterwards whatever happened, and a run-time fault is shown
// and taken as failure while error trapping is on.
bool TrapEncoderFaults(const std::function<bool(std::string& wave)>& body);
// Names the intermediate and has 'write' fill it; "Error writing intermediate
// wave file" when it is missing or empty afterwards. A fault of the writer is
// told once, under 'title' (the format being saved).
bool WriteIntermediateWave(const std::function<bool(const std::string& wave)>& write, std::string& wave,
                           const std::string& title);

// Argument lists; a path starting with '-' is passed as "./-..." so the
// program cannot take it for an option.
std::vector<std::string> Mp3DecodeArgs(const std::string& Program, const std::string& Mp3Path,
                                       const std::string& WavePath);
std::vector<std::string> Mp3EncodeArgs(const std::string& Program, int32_t BitRate, const std::string& WavePath,
                                       const std::string& Mp3Path);

// Bit rates in kbit/s offered for a sampling rate (above 25000 Hz the MPEG-1
// list), and the rate proposed when the stored one is not in the list.
const std::vector<int32_t>& Mp3BitRateList(int32_t Freq);
int32_t Mp3FallbackBitRate(int32_t Freq);
extern const char* const Mp3StereoModes[5];

// Bit rate and stereo mode for an encoding: the stored ones when UsePrev and the
// rate fits Freq, else as chosen in the parameters window (then stored and
// ParamsChosen set). False when the window was cancelled.
bool AskMp3Parameters(int32_t Freq, bool UsePrev, int32_t& BitRate, int32_t& StereoMode, bool& ParamsChosen);

// Makes opening an MP3 file decode it through the program (start-up).
void InstallMp3Module();

} // namespace zv
