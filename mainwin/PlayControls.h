#pragma once
// The play-speed sliders and their labels, the typed tempi, the speed gears
// and the loop switch. A changed speed, gear or loop reaches a sound that the
// DirectSound engine plays at once (a pause and a continue); otherwise it
// takes effect at the next play command, which sends tempo times gear.
#include <cstdint>
#include <string>

class QObject;

namespace zv {

// Places pointer Which (1 forward, 2 reverse) for its tempo.
void SpeedPointerPlace(int32_t Which);
// Sets the tempo from pointer Which's place and shows it.
void SpeedPointerDrag(int32_t Which);
// The offset of a pointer from its scale's left edge for tempo t, and back;
// half is the offset that stands for normal speed.
int32_t SpeedPointerOffset(float t, int32_t half);
float SpeedOfPointerOffset(int32_t pos, int32_t half);
// A tempo as the speed labels show it: percent with the pattern "0.##", then "%".
std::string SpeedLabelText(double percent);

// Asks for a tempo in percent (1 forward, 2 reverse): the speed labels' click
// and the Tools menu's speed entries.
void EnterTempo(int32_t Which);
// After a changed speed, gear or loop: a pause and a continue while the
// DirectSound engine plays.
void ApplyPlayChange();

// The buttons of the second play group.
void PlayLoopButton();
void PlayGearNormal();
void PlayGearChange();
void PlayGearFineChange();
// The pictures of the two gear buttons for a gear factor.
const char* CoarseGearPicture(float gear);
const char* FineGearPicture(float gear);

// Tools, Play Speed/Tempo - Forward (1) and - Reverse (2).
void RegisterPlayControlCommands(QObject* owner);

} // namespace zv
