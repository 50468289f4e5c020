#pragma once
// Numbers and texts the way the old runtime handled them: halves round to even,
// '.' is always the decimal sign, whatever the locale.
#include <cstdint>
#include <string>
#include <vector>

namespace zv {

double RoundHalfEven(double v);
// Round to a 32-bit (CLng) or 16-bit (CInt) integer; out of range raises Overflow (6).
int32_t CLng(double v);
int16_t CInt(double v);
// Same rounding but never raises: out-of-range and NaN clamp (used where a value
// read from outside must not stop the program).
int32_t CLngClamp(double v);
// VB Round(v, digits): halves to even on the decimal value.
double VbRound(double v, int digits);

// Val: the leading number of a text. Blanks, tabs and line feeds are skipped
// anywhere inside it; &H / &O prefixes are read; a text with no number gives 0.
double Val(const std::string& s);
// Val that never raises: a number too large gives its signed infinity.
double ValClamped(const std::string& s);
// Leading number of a settings text rounded to a 32-bit integer (0 when none,
// clamped instead of overflowing, so an out-of-range value meets the caller's
// range check and falls back to its default).
int32_t ValLng(const std::string& s);

// ---- numbers read from stored text ---------------------------------------------
// Every number read from the settings, from a bookmark file or from a
// transcript is read here, so that no stored text can stop the program. The
// number of a text is its leading number (0 when there is none) rounded to 32
// bits, halves to even; a number outside lo..hi, one too large for any type
// among them, gives 'otherwise'. Nothing is written back.
int32_t SettingNumber(const std::string& text, int32_t lo, int32_t hi, int32_t otherwise);
// The same unrounded, in double or single precision: lo..hi with the ends
// included; a number beyond the type's range is outside too.
double SettingDouble(const std::string& text, double lo, double hi, double otherwise);
float SettingSingle(const std::string& text, float lo, float hi, float otherwise);

// Str: a number as text with a leading blank for non-negative values.
std::string Str(double v);
// CStr / the plain decimal text of a value, no leading blank.
std::string NumText(double v);
std::string NumText(int64_t v);
inline std::string NumText(int32_t v) { return NumText(static_cast<int64_t>(v)); }
// Single-precision CStr: at most 7 significant digits.
std::string SngText(float v);
// The number texts windows show and store: the shortest decimal text, no
// leading blank, no zero before the point of a fraction (0.08 is ".08",
// -0.5 is "-.5"); single precision when single is true.
std::string ShortNumberText(double v, bool single = false);

// Format with a digit pattern: "0", "00", "00.00", "0.000", "#,##0", "#0.0" ...
// '0' is a required digit, '#' an optional one, '.' the decimal point, ','
// grouping. Anything else in the pattern is copied.
std::string Format(double v, const std::string& pattern);

std::string LCase(std::string s);
std::string UCase(std::string s);
std::string Trim(const std::string& s);   // blanks only, as VB Trim
std::string LTrim(const std::string& s);
std::string RTrim(const std::string& s);
std::string Left(const std::string& s, int64_t n);
std::string Right(const std::string& s, int64_t n);
// 1-based Mid; length < 0 means to the end.
std::string Mid(const std::string& s, int64_t start, int64_t length = -1);
// 1-based InStr; 0 when not found.
int64_t InStr(const std::string& s, const std::string& find, int64_t start = 1);
int64_t InStrRev(const std::string& s, const std::string& find);
bool EqualsNoCase(const std::string& a, const std::string& b);
// Split: the parts between the delimiters (an empty text gives one empty part).
std::vector<std::string> Split(const std::string& s, const std::string& delim);
// Join: the parts with the delimiter between them.
std::string Join(const std::vector<std::string>& parts, const std::string& delim);

} // namespace zv
