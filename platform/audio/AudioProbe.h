#pragma once
// Whether the sound output can be opened: the simulated backend always can;
// otherwise the ALSA PCM named by ZENTAVO_PCM_OUT (default "default").
namespace zv {
bool SoundOutputAvailable();
bool UsingSimulatedAudio();   // ZENTAVO_AUDIO=sim, or sim: with options (AudioDevice.h)
} // namespace zv
