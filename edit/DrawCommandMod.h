#pragma once
#include <cstdint>

namespace zv {
// Generate > Draw: 1 "Draw (with mouse)" puts the shown file's view into the
// pencil mode while at most one second is on screen; 2 "Draw Done" ends it.
// The strokes themselves are the editor window's.
void DrawWithMouseCommand(int16_t Index);
} // namespace zv
