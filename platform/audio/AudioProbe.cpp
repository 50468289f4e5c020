/*
 * Answers whether sound can be used by really opening the configured ALSA PCMs. The problem
 * functions build a throwaway AlsaAudioDevice and report the reason its open gives. The simulated
 * backend is always reported usable.
 */
#include "platform/audio/AudioProbe.h"
#include "platform/Env.h"
#include "platform/audio/AlsaAudioDevice.h"
#include <alsa/asoundlib.h>

namespace zv {

bool UsingSimulatedAudio() {
    const std::string v = EnvOr("ZENTAVO_AUDIO", "");
    return v == "sim" || v.rfind("sim:", 0) == 0;
}

namespace {
// ALSA prints its own complaints to stderr; a missing card is an answer, not noise.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
} // namespace

std::string SoundOutputName() { return UsingSimulatedAudio() ? "simulated" : EnvOr("ZENTAVO_PCM_OUT", "default"); }

std::string SoundOutputProblem() {
    if (UsingSimulatedAudio()) return {};
    // ALSA's error handler is global, so the quiet one stays installed for the whole process after
    // this returns.
    snd_lib_error_set_handler(&QuietAlsa);
    std::string why;
    AlsaAudioDevice dev(SoundOutputName());
    // The returned stream is a temporary, so it is closed again at the end of this statement.
    if (dev.OpenOutput(&why)) return {};
    return why.empty() ? "it cannot be opened" : why;
}

std::string SoundInputName() { return UsingSimulatedAudio() ? "simulated" : EnvOr("ZENTAVO_PCM_IN", "default"); }

std::string SoundInputProblem(int32_t rate) {
    if (UsingSimulatedAudio()) return {};
    snd_lib_error_set_handler(&QuietAlsa);
    std::string why;
    AlsaAudioDevice dev(SoundOutputName(), SoundInputName());
    if (dev.OpenInput(rate, &why)) return {};
    return why.empty() ? "it cannot be opened" : why;
}

bool SoundOutputAvailable() {
    if (UsingSimulatedAudio()) return true;
    snd_lib_error_set_handler(&QuietAlsa);
    snd_pcm_t* pcm = nullptr;
    std::string name = SoundOutputName();
    // A nonblocking open fails at once on a busy device instead of waiting for it.
    if (snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return false;
    snd_pcm_close(pcm);
    return true;
}

} // namespace zv
