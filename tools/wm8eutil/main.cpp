// WM8EUTIL: takes the Windows Media encoding utility's arguments and encodes
// with ffmpeg's wmav2 encoder.
//   WM8EUTIL -input IN.wav -output OUT.wma -a_setting KBPS_KHZ_CHANNELS
// A bit rate below the lowest wmav2 makes is made at that lowest, the
// nearest it can, and said on standard error. Exit 0 on success; 2 for bad
// arguments or a setting wmav2 cannot produce; 3 when ffmpeg is missing or
// fails. Ended by a signal, it ends ffmpeg first and then itself by the same
// signal.
#include "formats/WmaWriteMod.h"
#include "platform/ChildProcess.h"
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

volatile std::sig_atomic_t EndSignal = 0;

void OnEndSignal(int sig) { EndSignal = sig; }

// The signals that end this program end ffmpeg first: it runs in our group,
// so a kill of the group reaches it, and our death kills it (RunningProgram),
// but a signal sent to us alone would not.
void ForwardEndSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnEndSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &sa, nullptr);
}

[[noreturn]] void EndBy(int sig) {
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    std::_Exit(128 + sig);
}

// wmav2 refuses any lower bit rate.
constexpr long MinKbps = zv::WmaLowestBitRate / 1000;

int Fail(int code, const std::string& why) {
    std::fprintf(stderr, "WM8EUTIL: %s\n", why.c_str());
    return code;
}

bool ParseNumber(const std::string& s, long& v) {
    if (s.empty() || s.size() > 6) return false;
    v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    return true;
}

// "128_44_2": whole kbit/s, whole kHz (the 11/22/44 kHz family stands for
// 11025/22050/44100 Hz), channels.
bool ParseSetting(const std::string& s, long& kbps, long& rate, long& channels, std::string& why) {
    size_t a = s.find('_'), b = a == std::string::npos ? a : s.find('_', a + 1);
    long khz = 0;
    if (b == std::string::npos || s.find('_', b + 1) != std::string::npos || !ParseNumber(s.substr(0, a), kbps) ||
        !ParseNumber(s.substr(a + 1, b - a - 1), khz) || !ParseNumber(s.substr(b + 1), channels)) {
        why = "the audio setting \"" + s + "\" is not of the form kbps_kHz_channels (e.g. 128_44_2)";
        return false;
    }
    static const long rates[][2] = {{8, 8000}, {11, 11025}, {16, 16000}, {22, 22050},
                                    {32, 32000}, {44, 44100}, {48, 48000}};
    rate = 0;
    for (const auto& r : rates)
        if (r[0] == khz) rate = r[1];
    if (rate == 0) {
        why = "unsupported sampling rate " + std::to_string(khz) + " kHz";
        return false;
    }
    if (channels != 1 && channels != 2) {
        why = "unsupported channel count " + std::to_string(channels);
        return false;
    }
    if (kbps == 0) {
        why = "no sound can be made at a bit rate of 0 kbit/s";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string input, output, setting;
    for (int i = 1; i < argc; ++i) {
        std::string opt = argv[i];
        std::string* dest = opt == "-input" ? &input : opt == "-output" ? &output : opt == "-a_setting" ? &setting : nullptr;
        if (!dest) return Fail(2, "unknown argument \"" + opt + "\"");
        if (i + 1 >= argc) return Fail(2, opt + " needs a value");
        *dest = argv[++i];
    }
    if (input.empty() || output.empty() || setting.empty())
        return Fail(2, "usage: WM8EUTIL -input IN.wav -output OUT.wma -a_setting KBPS_KHZ_CHANNELS");
    long kbps = 0, rate = 0, channels = 0;
    std::string why;
    if (!ParseSetting(setting, kbps, rate, channels, why)) return Fail(2, why);
    if (kbps < MinKbps) {
        std::fprintf(stderr, "WM8EUTIL: %ld kbit/s is below the lowest rate wmav2 makes; encoding at %ld kbit/s\n",
                     kbps, MinKbps);
        kbps = MinKbps;
    }

    // "file:" keeps ffmpeg from reading a path as an option or a protocol; the
    // output name may have any extension, so the container is named.
    ForwardEndSignals();
    zv::RunningProgram ffmpeg(zv::ChildGroup::Starters);
    ffmpeg.Start({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", "file:" + input, "-vn",
                  "-c:a", "wmav2", "-b:a", std::to_string(kbps) + "k", "-ar", std::to_string(rate), "-ac",
                  std::to_string(channels), "-f", "asf", "file:" + output},
                 true);
    // A signal that came while it started is seen on the first look.
    while (!ffmpeg.Poll(100))
        if (EndSignal) break;
    if (const int sig = EndSignal) {
        ffmpeg.Kill();
        EndBy(sig);
    }
    const zv::ProcessResult& r = ffmpeg.Result();
    if (!r.Started) return Fail(3, "cannot start ffmpeg: " + r.Error);
    if (r.ExitStatus != 0) {
        std::fputs(r.Output.c_str(), stderr);
        return Fail(3, "ffmpeg failed with status " + std::to_string(r.ExitStatus));
    }
    return 0;
}
