/*
 * Loads the settings section "Record" into a RecordOptions with each value clamped or snapped, and
 * writes the options back as text in the forms the section keeps. Numbers go through Key and
 * Number, with the key's default text as fallback; Flag rounds a stored value to decide on or off;
 * the five silence options are read as comma lists indexed 1..5. ClampTypedTime limits a time
 * typed into a box, with bounds that differ from those a load applies.
 */
#include "record/RecordOptions.h"
#include "app/Settings.h"
#include "platform/VbNum.h"
#include <cfloat>
#include <cmath>
#include <vector>

namespace zv {

namespace {

constexpr const char* Section = "Record";

// The leading number of a text, after leading blanks; 0 when there is none.
// Every option is a Single or a Long: a number no Single holds is the
// default's ('otherwise').
double Number(const std::string& text, double otherwise) { return SettingDouble(text, -FLT_MAX, FLT_MAX, otherwise); }
// The fallback handed to Number is the key's default text parsed the same way, not a fixed number.
double Key(const char* key, const char* def) {
    return Number(ReadSetting(Section, key, def), SettingDouble(def, -FLT_MAX, FLT_MAX, 0));
}
// A stored Boolean: its number rounded (halves to even) is 1.
bool Flag(const char* key) {
    // Rounding halves to even: 1.4 is on, while 0.5 and 1.5 are both off.
    const double v = Key(key, "0");
    return std::isfinite(v) && RoundHalfEven(v) == 1.0;
}
// A value (within a Single's range) to a Single.
float Sng(double v) { return static_cast<float>(v); }
// Out-of-range values get their own replacement rather than the bound: RecordTime 0.5 loads as
// 300, while 90000 loads as 86400.
float Clamp(float v, float low, float lowTo, float high, float highTo) {
    if (v < low) return lowTo;
    if (v > high) return highTo;
    return v;
}

std::vector<std::string> ListOf(const char* key, const char* def) {
    std::vector<std::string> parts = Split(ReadSetting(Section, key, def), ",");
    // Padding and then a blank entry in front give seven entries, read by index 1..5: a stored
    // "1,0" becomes {"", "1", "0", "", "", "", ""}.
    parts.resize(6);   // 1..5 used; missing parts are empty
    parts.insert(parts.begin(), std::string());
    return parts;
}

std::string Bool(bool b) { return b ? "1" : "0"; }
// Up to seven significant digits, no trailing zeros, no zero before the point.
std::string Single(float v) {
    std::string s = SngText(v);
    // A "0.25" from SngText is written ".25", and "-0.5" is written "-.5".
    if (s.rfind("0.", 0) == 0) s.erase(0, 1);
    else if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
    return s;
}

} // namespace

void RecordOptions::SetCapBuffSize(int32_t tenths) {
    CapBuffSize = tenths;
    CaptureBlockSeconds = static_cast<float>(tenths * 0.1);
}

bool RecordOptions::AnyHotKeyOption() const {
    for (int i = 1; i <= 5; ++i)
        if (InsSilen[i]) return true;
    // HotBkMrkN is not checked here; it only counts together with HotBkMrkB.
    return HotBkMrkB;
}

float ThresholdOfSlider(int32_t value) { return static_cast<float>(value) / 100.0f; }
int32_t SliderOfThreshold(float threshold) { return CLngClamp(RoundHalfEven(threshold * 100.0)); }

RecordOptions LoadRecordOptions() {
    RecordOptions o;
    o.Dx7Div = ReadSettingNumber(Section, "Dx7Div", "0");
    o.ApiDiv = ReadSettingNumber(Section, "ApiDiv", "0");
    const int32_t cap = ReadSettingNumber(Section, "CapBuffSize", "2", 1, 5, 2);
    o.SetCapBuffSize(cap);
    o.StartRecordAt = Flag("StartRecordAt");
    o.StopAfterRecfor = Flag("StopAfterRecfor");
    o.SwitchIfSilentfor = Flag("SwitchIfSilentfor");
    o.StopIfSilentfor = Flag("StopIfSilentfor");
    o.PauseIfSilentfor = Flag("PauseIfSilentfor");
    o.ContinWhenNotSilen = Flag("ContinWhenNotSilen");
    o.StartRecAtTime = Sng(Key("StartRecAtTime", "63000"));
    // The start time wraps to 0 at a full day, as a typed one does, but a value below 1 s becomes
    // 300 here, not 1 as ClampTypedTime gives.
    if (o.StartRecAtTime < 1) o.StartRecAtTime = 300;
    if (o.StartRecAtTime >= 86400) o.StartRecAtTime = 0;
    o.RecordTime = Clamp(Sng(Key("RecordTime", "10800")), 1, 300, 86400, 86400);
    o.SwitchTime = Clamp(Sng(Key("SwitchTime", "90")), 1, 30, 3600, 3600);
    o.StopTime = Clamp(Sng(Key("StopTime", "90")), 1, 30, 3600, 3600);
    o.PauseTime = Clamp(Sng(Key("PauseTime", "90")), 1, 30, 3600, 3600);
    const float threshold = Clamp(Sng(Key("Silenthreshold", "0.10")), 0.01f, 0.01f, 1, 1);
    // In the threshold slider's steps.
    o.Silenthreshold = ThresholdOfSlider(SliderOfThreshold(threshold));
    const std::vector<std::string> on = ListOf("InsSilen", "0,0,0,0,0");
    const char* const lenDefault = "1,2,3,4,10";
    const std::vector<std::string> len = ListOf("InsSilenVal", lenDefault);
    std::vector<std::string> lenDefaults = Split(lenDefault, ",");
    lenDefaults.insert(lenDefaults.begin(), std::string());
    for (int i = 1; i <= 5; ++i) {
        o.InsSilen[i] = Number(on[i], 0) == 1.0;
        // Each length falls back to the default at its own position (1, 2, 3, 4 or 10 seconds) and
        // is held to 0.1..100.
        o.InsSilenVal[i] = Clamp(Sng(Number(len[i], Number(lenDefaults[i], 0))), 0.1f, 0.1f, 100, 100);
    }
    o.HotBkMrkB = Flag("HotBkMrkB");
    o.HotBkMrkN = o.HotBkMrkB && Flag("HotBkMrkN");
    // Unlike Flag, ShowGrp and each InsSilen entry must equal exactly 1, so a stored 1.4 reads as
    // off.
    o.ShowGrp = Key("ShowGrp", "0") == 1.0;
    return o;
}

void SaveRecordOptions(const RecordOptions& o, bool withShowGrp) {
    WriteSetting(Section, "Dx7Div", NumText(o.Dx7Div));
    WriteSetting(Section, "ApiDiv", NumText(o.ApiDiv));
    // Without withShowGrp the stored ShowGrp is left as it was.
    if (withShowGrp) WriteSetting(Section, "ShowGrp", Bool(o.ShowGrp));
    WriteSetting(Section, "CapBuffSize", NumText(o.CapBuffSize));
    WriteSetting(Section, "StartRecordAt", Bool(o.StartRecordAt));
    WriteSetting(Section, "StartRecAtTime", Single(o.StartRecAtTime));
    WriteSetting(Section, "StopAfterRecfor", Bool(o.StopAfterRecfor));
    WriteSetting(Section, "SwitchIfSilentfor", Bool(o.SwitchIfSilentfor));
    WriteSetting(Section, "StopIfSilentfor", Bool(o.StopIfSilentfor));
    WriteSetting(Section, "PauseIfSilentfor", Bool(o.PauseIfSilentfor));
    WriteSetting(Section, "ContinWhenNotSilen", Bool(o.ContinWhenNotSilen));
    WriteSetting(Section, "RecordTime", Single(o.RecordTime));
    WriteSetting(Section, "SwitchTime", Single(o.SwitchTime));
    WriteSetting(Section, "StopTime", Single(o.StopTime));
    WriteSetting(Section, "PauseTime", Single(o.PauseTime));
    WriteSetting(Section, "Silenthreshold", Single(o.Silenthreshold));
    std::vector<std::string> on, len;
    for (int i = 1; i <= 5; ++i) {
        on.push_back(Bool(o.InsSilen[i]));
        // Lengths are written with two decimals, not in the Single form used for the other times.
        len.push_back(Format(o.InsSilenVal[i], "0.00"));
    }
    WriteSetting(Section, "InsSilen", Join(on, ","));
    WriteSetting(Section, "InsSilenVal", Join(len, ","));
    WriteSetting(Section, "HotBkMrkB", Bool(o.HotBkMrkB));
    // HotBkMrkN is written as off whenever HotBkMrkB is off, matching how a load reads it.
    WriteSetting(Section, "HotBkMrkN", Bool(o.HotBkMrkB && o.HotBkMrkN));
}

float ClampTypedTime(RecordTimeBox box, float t) {
    if (t < 1) t = 1;
    switch (box) {
    case RecordTimeBox::StartAt:
        // At or past a full day the start time wraps to 0: both 86400 and 90000 give 0.
        if (t >= 86400) t = 0;
        break;
    case RecordTimeBox::StopAfter:
        if (t > 86400) t = 86400;
        break;
    case RecordTimeBox::Silence:
        if (t > 3600) t = 3600;
        break;
    }
    return t;
}

} // namespace zv
