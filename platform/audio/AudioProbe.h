#pragma once
// Whether the sound output can be opened: the simulated backend always can;
// otherwise the ALSA PCM named by ZENTAVO_PCM_OUT (default "default").
#include <string>

namespace zv {
bool SoundOutputAvailable();
// The name of the output device in use ("simulated" for the simulated one).
std::string SoundOutputName();
// Why the output device cannot play, as the device says when it is opened
// for play in the program's format; empty when it can.
std::string SoundOutputProblem();
bool UsingSimulatedAudio();   // ZENTAVO_AUDIO=sim, or sim: with options (AudioDevice.h)
} // namespace zv
