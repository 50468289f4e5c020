#pragma once
// Which sound output this machine has, recorded for support, and the display
// colour table.
#include <array>
#include <cstdint>
#include <string>

namespace zv {

extern std::array<int32_t, 17> SchemeColors;     // 1..16 used, 0x00BBGGRR
extern std::array<std::string, 17> ColorItemName;
extern std::array<int32_t, 17> ColorItemNo;
extern int32_t WaveFormDrawStyle;

// 9 when the sound output can be opened, 0 when not; ZENTAVO_DIRECTX_VERSION overrides.
int32_t GetDirectXVersion();
void DetectDirectX();
int32_t DefaultSchemeColor(int32_t itemNo);
void LoadColorScheme();
void CheckColorConflicts();

// The built-in colour schemes (1..9) and the preview key colours (0).
// Slot 0 of each returned array is 0; a number outside 0..9 gives scheme 0.
std::array<int32_t, 17> BuiltInColorScheme(int32_t schemeNo);
std::array<int32_t, 17> ParseColorScheme(const std::string& text);
// The colour-scheme window's hand-out by number: a number outside 0..9 becomes 0
// (written back); 1..9 are the schemes.
void GetColorSchemeByNo(int32_t& needNo, std::array<int32_t, 17>& colSchm);

} // namespace zv
