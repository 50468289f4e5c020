/*
 * Records the operating system and the sound output level in the General settings, and keeps the
 * 16-item display colour table. LoadColorScheme fills in the item names and numbers and reads the
 * draw style and colour list from the Color settings. On a first start it writes scheme 8 as the
 * list instead. CheckColorConflicts then warns about colour pairs that would hide the wave or the
 * markers. Colour lists are comma-separated texts read by ParseColorScheme, and index 0 of every
 * table is unused.
 */
#include "app/DirectXMod.h"
#include "app/Settings.h"
#include "platform/Dialogs.h"
#include "platform/Env.h"
#include "platform/VbNum.h"
#include "platform/audio/AudioProbe.h"
#include <sys/utsname.h>
#include <vector>

namespace zv {

// Indexed by item number 1..16, in the same order as ItemNames.
std::array<int32_t, 17> SchemeColors{};
std::array<std::string, 17> ColorItemName{};
std::array<int32_t, 17> ColorItemNo{};
int32_t WaveFormDrawStyle = 3;

namespace {
// Element 0 is empty so that each name's index equals its item number.
const char* const ItemNames[17] = {"",
                                   "Waveform Lines",
                                   "Waveform Bars",
                                   "Pen/Hand Draw Waveform",
                                   "Normal Background",
                                   "Selected Background",
                                   "Center Line",
                                   "Line Cursor",
                                   "Line Cursor2 (for 2nd pt. select)",
                                   "Selected Edge Lines",
                                   "Play Position Indicator",
                                   "Text",
                                   "Text Background",
                                   "Scale Text",
                                   "Scale Background",
                                   "Bottom Scale",
                                   "Grid Lines"};

// Key colours of the preview picture, then schemes 1 to 9.
const char* const SchemeTexts[10] = {
    "65535,8388863,65280,7430223,8230500,4227200,16766463,16744448,33023,11534512,16777215,0,8388608,16760445,16772829,8388672",
    "65535,8388863,16777215,7890000,8230500,8421504,16777215,65280,65535,16711935,16777215,0,8388608,16443367,16777215,8388672",
    "6488262,6447871,12615935,13158655,11899391,8404992,13152511,9659647,3323135,34519,5460991,140,11796735,14519551,15914495,3997817",
    "65280,11075496,14811095,6586418,9418311,16762566,16756912,16776960,65535,16711935,13172580,5861677,32000,14811095,15859692,44544",
    "8452004,13171671,15113305,16757960,15887529,15562477,8135814,15951143,15698305,2961874,16493092,9907213,16493092,10223981,10223981,12615680",
    "12136239,14247012,12878846,14076104,8224125,0,255,2719744,24831,11343507,2489569,1057172,2489569,9933727,9933727,9659136",
    "11880652,13997794,12878846,14076104,8808070,0,255,2719744,24831,11343507,2489569,9383589,2489569,9933727,9933727,7929977",
    "16711680,16744448,16744576,12618840,13609367,16744576,16711808,16735149,14090347,16776960,16747718,12255326,11993271,12615808,13014888,9895936",
    "65535,8388863,16777215,10485760,4227072,9408399,16777215,65280,3323135,16711935,16777215,10485760,0,16760767,15914495,3997817",
    "16777215,12632256,16762566,0,6250335,16762566,16756912,16776960,65535,16711935,16777215,12016384,8388608,16443367,16777215,8289918",
};
} // namespace

int32_t GetDirectXVersion() {
    // A non-empty override is read by ValLng and wins over any probe of the sound output.
    std::string forced = EnvOr("ZENTAVO_DIRECTX_VERSION", "");
    if (!forced.empty()) return ValLng(forced);
    return SoundOutputAvailable() ? 9 : 0;
}

void DetectDirectX() {
    try {
        struct utsname u;
        // OSVersion holds the system name and release joined by a comma, or "Fail" when uname
        // fails.
        if (uname(&u) == 0) WriteSetting("General", "OSVersion", std::string(u.sysname) + "," + u.release);
        else WriteSetting("General", "OSVersion", "Fail");
        WriteSetting("General", "DirectXInstalled", "DirectX-" + std::to_string(GetDirectXVersion()) + "-0");
    } catch (...) {
        // Any exception replaces the DirectX entry, though an OSVersion already written stays.
        WriteSetting("General", "DirectXInstalled", "ErrorInDetecting");
    }
}

int32_t DefaultSchemeColor(int32_t itemNo) {
    static const int32_t defaults[17] = {0,        0x00FFFF, 0x8000FF, 0xFFFFFF, 0x786450, 0x7D9664,
                                         0x808080, 0xFFFFFF, 0x00FF00, 0x00FFFF, 0xFF00FF, 0xFFFFFF,
                                         0x000000, 0x800000, 0xFAE7E7, 0xFFFFFF, 0xC0C0C0};
    // Any number outside 1..16, including 0, gets the single fallback colour.
    if (itemNo >= 1 && itemNo <= 16) return defaults[itemNo];
    return 0x0000FF;
}

std::array<int32_t, 17> ParseColorScheme(const std::string& text) {
    std::array<int32_t, 17> out{};
    std::vector<std::string> parts;
    size_t start = 0;
    // Splits at every comma, keeping empty pieces, so "1,,3" gives "1", "", "3". The resize to 16
    // then pads a short list with empty entries and drops any entries after the 16th.
    for (;;) {
        size_t c = text.find(',', start);
        parts.push_back(text.substr(start, c == std::string::npos ? std::string::npos : c - start));
        if (c == std::string::npos) break;
        start = c + 1;
    }
    parts.resize(16);
    for (int i = 1; i <= 16; ++i) {
        // A blank entry takes the item's default, and any other entry is read by SettingNumber
        // within 0..0xFFFFFF with that default.
        out[i] = Trim(parts[i - 1]).empty() ? DefaultSchemeColor(i)
                                             : SettingNumber(parts[i - 1], 0, 0xFFFFFF, DefaultSchemeColor(i));
    }
    return out;
}

std::array<int32_t, 17> BuiltInColorScheme(int32_t schemeNo) {
    // A number outside 0..9 falls back to the preview key colours in text 0.
    if (schemeNo < 0 || schemeNo > 9) schemeNo = 0;
    return ParseColorScheme(SchemeTexts[schemeNo]);
}

void GetColorSchemeByNo(int32_t& needNo, std::array<int32_t, 17>& colSchm) {
    // The corrected number is written back to the caller.
    if (needNo < 0 || needNo > 9) needNo = 0;
    colSchm = BuiltInColorScheme(needNo);
}

void LoadColorScheme() {
    for (int i = 1; i <= 16; ++i) {
        ColorItemName[i] = ItemNames[i];
        ColorItemNo[i] = i;
    }
    // A number too large to be a style is a damaged style, not a first start.
    WaveFormDrawStyle = ReadSettingNumber("Color", "WaveFormDrawStyle", "-1", INT32_MIN, INT32_MAX, 3);
    // The "-1" default marks a missing key, which is treated as a first start.
    if (WaveFormDrawStyle != -1) {
        // All five styles the options window offers are kept (the old reader lost 5).
        if (WaveFormDrawStyle < 1 || WaveFormDrawStyle > 5) WaveFormDrawStyle = 3;
        SchemeColors = ParseColorScheme(
            ReadSettingLong("Color", "ColorList", "-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1"));
    } else {
        WaveFormDrawStyle = 3;
        WriteSetting("Color", "WaveFormDrawStyle", "3");
        // A first start uses built-in scheme 8 and stores it as decimal numbers separated by
        // commas, so later starts read it back through the other branch.
        int32_t firstStartScheme = 8;
        GetColorSchemeByNo(firstStartScheme, SchemeColors);
        std::string list;
        for (int i = 1; i <= 16; ++i) list += (i > 1 ? "," : "") + std::to_string(SchemeColors[i]);
        WriteSetting("Color", "ColorList", list);
    }
    // Index 0 is forced to 0 whatever the parsed list held there.
    SchemeColors[0] = 0;
    CheckColorConflicts();
}

void CheckColorConflicts() {
    struct Pair { int a, b; const char* l1; const char* l2; };
    static const Pair pairs[] = {
        {2, 4, "Waveform Color and the Back color are the same", "You may not see the wave correctly"},
        {2, 5, "Waveform Color and the Selected area back color are the same",
         "You may not see the wave correctly in selected area"},
        {5, 4, "Normal back Color and the Selected area back color are the same",
         "You may not see the selected area differently"},
        {10, 4, "Play position indicator Color and the Back color are the same", "You may not see the play indicator"},
        {10, 5, "Play position indicator Color and Selected area back color are the same",
         "You may not see the play indicator in Selected area"},
    };
    // Each matching pair shows its own message, so one load can show up to five boxes.
    for (const auto& p : pairs)
        if (SchemeColors[p.a] == SchemeColors[p.b])
            MsgBox(std::string(p.l1) + "\r\n" + p.l2 + "\r\nPlease go to Options and change the colors", vbOKOnly);
}

} // namespace zv
