/*
 * Turns bytes read from files into UTF-8 text and words byte sizes for messages. DecodeStoredText
 * keeps bytes that pass IsValidUtf8 unchanged and otherwise reads each byte as Windows-1252
 * through Cp1252ToUtf8 and AppendUtf8. RoomText rounds a size up through VbNum's Format, while
 * KeptText rounds it down using only integer arithmetic.
 */
#include "platform/Text.h"
#include "platform/VbNum.h"
#include <cmath>
#include <cstdint>

namespace zv {

bool IsValidUtf8(std::string_view s) {
    size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int len;
        uint32_t cp;
        // The lead byte gives the sequence length and its payload bits; stray continuation bytes
        // 0x80..0xBF and bytes from 0xF8 up reach the else and fail, and so does a sequence cut
        // off by the end of the text.
        if (c < 0x80) { ++i; continue; }
        else if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
        else return false;
        if (i + len > n) return false;
        for (int k = 1; k < len; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms are refused: C0 80 decodes to 0 with len 2, which is below 0x80, so the
        // text is invalid.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        if (cp >= 0xD800 && cp <= 0xDFFF) return false;
        i += len;
    }
    return true;
}

// Writes at most three bytes; the only caller passes a table entry or a byte up to 0xFF, all below
// 0x10000.
static void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) out += static_cast<char>(cp);
    else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Cp1252ToUtf8(const std::string& s) {
    // 0x80..0x9F differ from Latin-1; undefined slots map to themselves.
    static const uint16_t hi[32] = {0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D, 0x017D, 0x8F,
                                    0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D, 0x017E, 0x0178};
    std::string out;
    out.reserve(s.size() * 2);
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80) out += ch;
        else if (c < 0xA0) AppendUtf8(out, hi[c - 0x80]);
        else AppendUtf8(out, c);
    }
    return out;
}

std::string DecodeStoredText(const std::string& bytes) {
    // Pure ASCII is valid UTF-8, so it is never converted.
    return IsValidUtf8(bytes) ? bytes : Cp1252ToUtf8(bytes);
}

std::string RoomText(int64_t bytes) {
    const double mb = static_cast<double>(bytes) / 1048576.0;
    // Example: 1,048,577 bytes is just over 1 MB, so ceil gives 11 tenths and the text is "1.1
    // MB"; from 10240 tenths (1024.0 MB) on, hundredths of a GB are used instead.
    const double tenths = std::ceil(mb * 10.0);
    if (tenths < 10240.0) return Format(tenths / 10.0, "0.0") + " MB";
    return Format(std::ceil(mb / 1024.0 * 100.0) / 100.0, "0.00") + " GB";
}

std::string KeptText(int64_t bytes) {
    // Counted in whole tenths or hundredths, so no floating point can lift a
    // figure past what is there.
    const uint64_t b = bytes > 0 ? static_cast<uint64_t>(bytes) : 0;
    const auto digits = [](uint64_t whole, uint64_t part, int width) {
        std::string p = std::to_string(part);
        // The fraction is zero-padded to its width: 5 hundredths becomes "05", as in "1.05 GB".
        return std::to_string(whole) + "." + std::string(static_cast<size_t>(width) - p.size(), '0') + p;
    };
    constexpr uint64_t MB = 1048576, GB = 1024 * MB;
    if (b < GB) {
        // Truncating division: 1,572,863 bytes gives 15,728,630 / 1,048,576 = 14 tenths, so "1.4
        // MB", where RoomText says "1.5 MB".
        const uint64_t tenths = b * 10 / MB;
        return digits(tenths / 10, tenths % 10, 1) + " MB";
    }
    // Whole gibibytes and the remainder are scaled separately, so b * 100 is never formed in one
    // piece.
    const uint64_t hundredths = b / GB * 100 + b % GB * 100 / GB;
    return digits(hundredths / 100, hundredths % 100, 2) + " GB";
}

} // namespace zv
