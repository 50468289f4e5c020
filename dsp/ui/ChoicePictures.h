#pragma once
// The small pictures of the Lap and Channel Mix windows: each shows what the
// option chosen beside it does, and is drawn again whenever the choice changes.
// Colours are the window's own (text on window background) plus one colour for
// each of the two parts or channels, so they read in light and dark palettes.
#include <cstdint>

namespace zv {

class PictureBox;

// Lap: which part of the file the selection is (type 0 both parts, 1 the
// first, 2 the second), above what is left once the two parts are overlapped.
void DrawLapSelection(PictureBox& pic, int32_t selectionType);
// Lap: the gains of the two parts across the overlap (0 cross fade, 1 both full).
void DrawLapTransition(PictureBox& pic, int32_t transitionStyle);
// Channel Mix: a destination channel made by source (0 Left ... 6 Silence)
// from an example left and right wave drawn under it.
void DrawChannelMixSource(PictureBox& pic, int32_t source);

} // namespace zv
