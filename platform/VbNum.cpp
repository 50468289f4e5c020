/*
 * Implements the old runtime's numeric conversions, number texts and string helpers over
 * std::string. RoundHalfEven feeds CLng, CInt, CLngClamp and SettingNumber, while VbRound rounds
 * on the decimal value and serves Format. LeadingNumber is the one parser behind Val, ValClamped,
 * ValLng and the Setting readers, which differ in what they do with infinity and out-of-range
 * values. Failures raise through RaiseVbError with the runtime's numbers, and the text helpers
 * count positions from 1.
 */
#include "platform/VbNum.h"
#include "platform/VbError.h"
#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace zv {

double RoundHalfEven(double v) {
    if (!std::isfinite(v)) return v;
    // Example: 2.5 gives 2 and 3.5 gives 4.
    return std::nearbyint(v);  // default rounding mode is to nearest, ties to even
}

int32_t CLng(double v) {
    double r = RoundHalfEven(v);
    // Written as a negated range test so NaN, which fails both comparisons, also raises Overflow
    // instead of reaching the cast.
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) RaiseVbError(vbErrOverflow);
    return static_cast<int32_t>(r);
}

int16_t CInt(double v) {
    double r = RoundHalfEven(v);
    if (!(r >= -32768.0 && r <= 32767.0)) RaiseVbError(vbErrOverflow);
    return static_cast<int16_t>(r);
}

int32_t CLngClamp(double v) {
    // NaN is handled first because it would pass both range tests below and reach the cast.
    if (std::isnan(v)) return 0;
    double r = RoundHalfEven(v);
    if (r < -2147483648.0) return std::numeric_limits<int32_t>::min();
    if (r > 2147483647.0) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(r);
}

double VbRound(double v, int digits) {
    if (!std::isfinite(v)) return v;
    // Work on the decimal text so 2.675 rounds as written, not as its binary neighbour.
    char buf[64];
    // Printing 16 significant digits and reading them back gives the double nearest that decimal
    // text, the value the rounding treats as written.
    std::snprintf(buf, sizeof buf, "%.*e", 15, v);
    double exact = std::strtod(buf, nullptr);
    double scale = std::pow(10.0, digits);
    double scaled = exact * scale;
    double fl = std::floor(scaled);
    double diff = scaled - fl;
    double r;
    // A half is one in the text's fifteen digits: the product may miss it by
    // an ulp or two, no more, so large whole numbers are not taken for halves.
    const double eps = 4 * std::numeric_limits<double>::epsilon() * std::max(1.0, std::fabs(scaled));
    // Example: 2.675 with 2 digits scales to about 267.5, diff lies within eps of 0.5, and the odd
    // floor 267 gives 268, so 2.68.
    if (std::fabs(diff - 0.5) <= eps)
        r = (std::fmod(fl, 2.0) == 0.0) ? fl : fl + 1.0;
    else
        r = std::nearbyint(scaled);
    return r / scale;
}

// Val's reading: a number too large for a double gives its signed infinity.
static double LeadingNumber(const std::string& s) {
    // Drop blanks, tabs and line feeds anywhere, as the old runtime did.
    std::string t;
    t.reserve(s.size());
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') t += c;
    size_t i = 0;
    // Prefixes are read only at the very start, after blanks are dropped; '&' followed by anything
    // else leaves base 0, and the decimal reading below finds no digits and gives 0.
    if (t.size() >= 2 && t[0] == '&') {
        char k = static_cast<char>(std::toupper(static_cast<unsigned char>(t[1])));
        int base = k == 'H' ? 16 : k == 'O' ? 8 : 0;
        if (base) {
            int64_t v = 0;
            size_t j = 2;
            for (; j < t.size(); ++j) {
                int d;
                char c = static_cast<char>(std::toupper(static_cast<unsigned char>(t[j])));
                if (c >= '0' && c <= '9') d = c - '0';
                else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
                else break;
                if (d >= base) break;
                v = v * base + d;
                if (v > 0xFFFFFFFFLL) break;
            }
            // &H values are 16 or 32-bit signed like the old runtime.
            if (v <= 0xFFFF && j - 2 <= 4) return static_cast<double>(static_cast<int16_t>(v));
            // Longer or larger values are taken as 32 bits and read as signed: "&H0FFFF" gives
            // 65535 and "&HFFFFFFFF" gives -1, while "&HFFFF" took the 16-bit path above and gave
            // -1.
            return static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(v)));
        }
    }
    std::string num;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) num += t[i++];
    bool digits = false;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) { num += t[i++]; digits = true; }
    if (i < t.size() && t[i] == '.') {
        num += t[i++];
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) { num += t[i++]; digits = true; }
    }
    // At least one digit before or after the point is needed, so "-." or "abc" give 0.
    if (!digits) return 0.0;
    // D works as an exponent marker like E and is rewritten as 'e' for strtod: "1.5D3" gives 1500,
    // while "12e" with no exponent digits keeps just 12.
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E' || t[i] == 'd' || t[i] == 'D')) {
        size_t j = i + 1;
        std::string ex = "e";
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ex += t[j++];
        size_t k = j;
        while (k < t.size() && std::isdigit(static_cast<unsigned char>(t[k]))) ex += t[k++];
        if (k > j) num += ex;
    }
    // strtod gives a signed infinity for a text that overflows a double, such as "1e999"; Val
    // raises on it, and ValClamped passes it on.
    return std::strtod(num.c_str(), nullptr);
}

double Val(const std::string& s) {
    double v = LeadingNumber(s);
    if (!std::isfinite(v)) RaiseVbError(vbErrOverflow);
    return v;
}

double ValClamped(const std::string& s) { return LeadingNumber(s); }

int32_t ValLng(const std::string& s) { return CLngClamp(LeadingNumber(s)); }

int32_t SettingNumber(const std::string& text, int32_t lo, int32_t hi, int32_t otherwise) {
    // Rounding comes before the range test: with 0..2, "2.5" becomes 2 and passes, while "2.6"
    // becomes 3 and gives 'otherwise'.
    const double v = RoundHalfEven(ValClamped(text));
    if (!std::isfinite(v) || v < lo || v > hi) return otherwise;
    return static_cast<int32_t>(v);
}

double SettingDouble(const std::string& text, double lo, double hi, double otherwise) {
    const double v = ValClamped(text);
    return std::isfinite(v) && v >= lo && v <= hi ? v : otherwise;
}

float SettingSingle(const std::string& text, float lo, float hi, float otherwise) {
    // Checked before it becomes a single: a double beyond the single's range has none.
    const double v = SettingDouble(text, -FLT_MAX, FLT_MAX, NAN);
    if (std::isnan(v)) return otherwise;
    const float f = static_cast<float>(v);
    return (f >= lo && f <= hi) ? f : otherwise;
}

static std::string TrimNumber(std::string s) {
    // "%.15g" may give "1e+20"; keep the old runtime's "1E+20".
    for (char& c : s) if (c == 'e') c = 'E';
    return s;
}

std::string NumText(double v) {
    if (std::isnan(v)) return "NaN";
    // Whole numbers below 1e15 print with no point or exponent; a negative zero prints as "-0" and
    // is returned as "0".
    if (v == std::floor(v) && std::fabs(v) < 1e15) {
        char b[32];
        std::snprintf(b, sizeof b, "%.0f", v);
        if (std::strcmp(b, "-0") == 0) return "0";
        return b;
    }
    char b[40];
    // Other values take 15 significant digits: 1e20 prints "1e+20", which becomes "1E+20".
    std::snprintf(b, sizeof b, "%.15g", v);
    std::string s = TrimNumber(b);
    // Drop a leading zero the old runtime did not print: 0.5 -> .5? It printed "0.5" in CStr; keep it.
    return s;
}

std::string NumText(int64_t v) { return std::to_string(v); }

std::string SngText(float v) {
    if (std::isnan(v)) return "NaN";
    double d = v;
    // 0.1f held as a double is 0.100000001490116..., and seven significant digits print it as
    // "0.1".
    if (d == std::floor(d) && std::fabs(d) < 1e7) return NumText(d);
    char b[40];
    std::snprintf(b, sizeof b, "%.7g", d);
    return TrimNumber(b);
}

std::string ShortNumberText(double v, bool single) {
    std::string s = single ? SngText(static_cast<float>(v)) : NumText(v);
    // "0.08" becomes ".08", and "-0.5" becomes "-.5" by erasing the zero after the sign.
    if (s.compare(0, 2, "0.") == 0) s.erase(0, 1);
    else if (s.compare(0, 3, "-0.") == 0) s.erase(1, 1);
    return s;
}

std::string Str(double v) {
    std::string s = NumText(v);
    // NaN also gets the leading blank.
    if (v >= 0 || std::isnan(v)) s = " " + s;
    return s;
}

static std::string Group(const std::string& digits) {
    std::string out;
    int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        out += digits[i];
        int left = n - 1 - i;
        // A comma follows each digit that has a positive multiple of three digits after it:
        // "1234567" gives "1,234,567".
        if (left > 0 && left % 3 == 0) out += ',';
    }
    return out;
}

std::string Format(double v, const std::string& pattern) {
    if (pattern.empty()) return NumText(v);
    // Split the pattern into prefix, number part and suffix.
    size_t first = pattern.find_first_of("0#.,");
    if (first == std::string::npos) return pattern;
    size_t last = pattern.find_last_of("0#.,");
    std::string prefix = pattern.substr(0, first);
    std::string suffix = pattern.substr(last + 1);
    std::string num = pattern.substr(first, last - first + 1);
    size_t dot = num.find('.');
    std::string ip = dot == std::string::npos ? num : num.substr(0, dot);
    std::string fp = dot == std::string::npos ? "" : num.substr(dot + 1);
    // Example: "#,##0.0" with 1234.56 has ip "#,##0", so grouping with one required integer digit,
    // and fp "0", one required fraction digit; VbRound gives 1234.6, and the result is "1,234.6".
    bool grouping = ip.find(',') != std::string::npos;
    int minInt = static_cast<int>(std::count(ip.begin(), ip.end(), '0'));
    int reqFrac = static_cast<int>(std::count(fp.begin(), fp.end(), '0'));
    int maxFrac = reqFrac + static_cast<int>(std::count(fp.begin(), fp.end(), '#'));
    bool neg = v < 0;
    double a = std::fabs(v);
    // The magnitude is rounded, and the sign is put back at the end.
    double r = VbRound(a, maxFrac);
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", maxFrac, r);
    std::string s = buf;
    std::string is = s, fs;
    size_t d = s.find('.');
    if (d != std::string::npos) { is = s.substr(0, d); fs = s.substr(d + 1); }
    while (static_cast<int>(fs.size()) > reqFrac && !fs.empty() && fs.back() == '0') fs.pop_back();
    // Example: 0.5 with "#.##" prints "0.50", the optional trailing zero is dropped to "5", the
    // lone "0" is cleared because the integer part has no '0', and the result is ".5".
    if (is == "0" && minInt == 0) is.clear();
    while (static_cast<int>(is.size()) < minInt) is = "0" + is;
    if (grouping) is = Group(is);
    std::string out = is;
    if (dot != std::string::npos && (!fs.empty() || reqFrac > 0)) out += "." + fs;
    else if (dot != std::string::npos && maxFrac > 0 && fs.empty()) out += ".";
    // A value that rounds to zero shows no minus: -0.001 with "0.0" gives "0.0".
    bool allZero = std::all_of(out.begin(), out.end(), [](char c) { return c == '0' || c == '.' || c == ','; });
    if (neg && !allZero) out = "-" + out;
    return prefix + out + suffix;
}

std::string LCase(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
std::string UCase(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
std::string LTrim(const std::string& s) {
    size_t i = s.find_first_not_of(' ');
    return i == std::string::npos ? std::string() : s.substr(i);
}
std::string RTrim(const std::string& s) {
    size_t i = s.find_last_not_of(' ');
    return i == std::string::npos ? std::string() : s.substr(0, i + 1);
}
std::string Trim(const std::string& s) { return RTrim(LTrim(s)); }
std::string Left(const std::string& s, int64_t n) {
    if (n <= 0) return {};
    return s.substr(0, static_cast<size_t>(std::min<int64_t>(n, static_cast<int64_t>(s.size()))));
}
std::string Right(const std::string& s, int64_t n) {
    if (n <= 0) return {};
    if (n >= static_cast<int64_t>(s.size())) return s;
    return s.substr(s.size() - static_cast<size_t>(n));
}
std::string Mid(const std::string& s, int64_t start, int64_t length) {
    // A start below 1 raises Invalid procedure call (5); a start past the end gives an empty text.
    if (start < 1) RaiseVbError(vbErrInvalidCall);
    if (start > static_cast<int64_t>(s.size())) return {};
    size_t p = static_cast<size_t>(start - 1);
    if (length < 0) return s.substr(p);
    return s.substr(p, static_cast<size_t>(length));
}
int64_t InStr(const std::string& s, const std::string& find, int64_t start) {
    if (start < 1) RaiseVbError(vbErrInvalidCall);
    // The start may be one past the end; an empty find then returns the start itself, because
    // std::string::find matches an empty text at its start position.
    if (start > static_cast<int64_t>(s.size()) + 1) return 0;
    size_t p = s.find(find, static_cast<size_t>(start - 1));
    return p == std::string::npos ? 0 : static_cast<int64_t>(p) + 1;
}
int64_t InStrRev(const std::string& s, const std::string& find) {
    size_t p = s.rfind(find);
    return p == std::string::npos ? 0 : static_cast<int64_t>(p) + 1;
}
// Folds case byte by byte through std::tolower, so only letters that tolower maps compare equal.
bool EqualsNoCase(const std::string& a, const std::string& b) { return LCase(a) == LCase(b); }

std::vector<std::string> Split(const std::string& s, const std::string& delim) {
    std::vector<std::string> parts;
    // An empty delimiter keeps the whole text as one part; otherwise n delimiters give n+1 parts,
    // so "a,,b" on "," gives "a", "", "b".
    if (delim.empty()) return {s};
    size_t from = 0;
    for (size_t at; (at = s.find(delim, from)) != std::string::npos; from = at + delim.size())
        parts.push_back(s.substr(from, at - from));
    parts.push_back(s.substr(from));
    return parts;
}

std::string Join(const std::vector<std::string>& parts, const std::string& delim) {
    std::string out;
    // The delimiter goes only between parts; an empty vector gives an empty text.
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? delim : std::string()) + parts[i];
    return out;
}

} // namespace zv
