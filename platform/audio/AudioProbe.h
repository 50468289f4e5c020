#pragma once
// Whether the sound output can be opened: the simulated backend always can;
// otherwise the ALSA PCM named by ZENTAVO_PCM_OUT (default "default").
#include <cstdint>
#include <string>

namespace zv {
bool SoundOutputAvailable();
// The name of the output device in use ("simulated" for the simulated one).
std::string SoundOutputName();
// Why the output device cannot play, as the device says when it is opened
// for play in the program's format; empty when it can.
std::string SoundOutputProblem();
// The name of the input device in use: "simulated", or the PCM named by
// ZENTAVO_PCM_IN (default "default").
std::string SoundInputName();
// Why the input device cannot record at rate, as the device says when it is
// opened; empty when it can.
std::string SoundInputProblem(int32_t rate);
bool UsingSimulatedAudio();   // ZENTAVO_AUDIO=sim, or sim: with options (AudioDevice.h)
} // namespace zv
