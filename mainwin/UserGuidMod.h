#pragma once
// The one-line descriptions the main window shows in its status line as the
// pointer passes over the tool buttons and the panel's other controls.
#include <cstdint>

namespace zv {

// The text of the button (group, index), by its command name; a name its
// group does not know shows the empty text.
void ShowGuideToolButton(int32_t BtnGrpNo, int32_t BtnIndx);
void ShowGuideFoldArrow();
// 1 the fold arrow of a file tab, 2 the tab itself; other values change nothing.
void ShowGuideFileTab(int32_t Which);
// 0 the thin centre scale (clears the line), 1 forward, 2 reverse.
void ShowGuideTempoScale(int32_t Index);
void ShowGuideFreqVol();
void ShowGuidePlayPos();
void ShowGuideStatusFrame();
void ShowGuidePlayStatus();
// The editor window's position labels 1 to 4.
void ShowGuideDisplayPos(int32_t Index);

} // namespace zv
