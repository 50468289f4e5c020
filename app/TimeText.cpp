/*
 * Converts between seconds and the time text of the display boxes. SecondsInWords reuses
 * SecondsToTimeText, so both round the same way. TimeTextToSeconds reads up to three
 * colon-separated parts back into seconds.
 */
#include "app/TimeText.h"
#include "platform/VbNum.h"
#include <cfloat>
#include <cmath>
#include <vector>

namespace zv {

std::string SecondsToTimeText(float seconds) {
    if (!std::isfinite(seconds)) return "Error";
    // The value is rounded to hundredths before it is split, so hours, minutes and seconds come
    // from the value that is shown. For example, 3725.5 gives h=1, r=125.5, m=2 and sec=5.5.
    float s = static_cast<float>(VbRound(seconds, 2));
    double hd = std::floor(s / 3600.0f);
    // Hours outside the int32 range return "Error" instead of overflowing the cast.
    if (hd > 2147483647.0 || hd < -2147483648.0) return "Error";
    int32_t h = static_cast<int32_t>(hd);
    float r = s - static_cast<float>(h) * 3600.0f;
    int32_t m = static_cast<int32_t>(std::floor(r / 60.0f));
    float sec = r - static_cast<float>(m) * 60.0f;
    std::string out;
    if (h >= 1) out += std::to_string(h) + ":";
    if (m > 0 || h >= 1) out += Format(m, "00") + ":";
    std::string sp = Format(sec, "00.00");
    // A whole second drops its ".00", so "05.00" becomes "05".
    if (sp.size() >= 3 && sp.compare(sp.size() - 3, 3, ".00") == 0) sp = sp.substr(0, 2);
    return out + sp;
}

std::string SecondsInWords(float seconds) {
    // Rounded as the boxes round, so a sentence and a box name the same time.
    std::string t = SecondsToTimeText(seconds);
    if (t == "Error") return t;
    // One leading zero goes unless a point follows it: "05" becomes "5" and "00.50" becomes
    // "0.50".
    if (t.size() > 1 && t[0] == '0' && t[1] != '.') t.erase(0, 1);
    if (t.find(':') != std::string::npos) return t;
    return t + (t == "1" ? " second" : " seconds");
}

float TimeTextToSeconds(const std::string& text) {
    const std::vector<std::string> parts = Split(text, ":");
    // A time no single holds reads as 0.
    auto seconds = [](const std::string& t, double unit) {
        const double v = SettingDouble(t, -DBL_MAX, DBL_MAX, 0.0) * unit;
        // A part whose seconds exceed the float range counts as 0.
        return std::fabs(v) <= FLT_MAX ? static_cast<float>(v) : 0.0f;
    };
    float total = 0;
    size_t i = 0;
    // With three or more parts, the first is hours and any parts after the third are ignored. For
    // example, "1:02:05.5" gives 3600 + 120 + 5.5 = 3725.5.
    if (parts.size() >= 3) total += seconds(parts[i++], 3600.0);
    if (parts.size() >= 2) total += seconds(parts[i++], 60.0);
    total += seconds(parts[i], 1.0);
    return std::isfinite(total) ? total : 0.0f;
}

} // namespace zv
