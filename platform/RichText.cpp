/*
 * Holds a formatted transcript as one UTF-32 string with a parallel per-character format index,
 * and converts it to and from RTF and plain text. RtfReader walks RTF one character at a time with
 * a stack of group states, gathering the font and colour tables and emitting runs of text that
 * share a format. RichTextDoc appends those runs, interning each distinct format once through
 * FormatIndex and storing its number in Fmt, so Chars and Fmt stay the same length. Line breaks
 * are kept as CR LF and selections never split such a pair. RtfOf writes the reverse, numbering
 * fonts and colours in order of first use.
 */
#include "platform/RichText.h"
#include "platform/FileReplacer.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

namespace zv {

// ---- code points -----------------------------------------------------------------------------

std::u32string Utf8ToChars(const std::string& bytes) {
    // When IsValidUtf8 rejects the bytes they are taken as Windows-1252 and converted first. The
    // lead byte's high bits then give the length and payload bits, and each continuation byte adds
    // six more: E2 80 94 gives 0x2014. The byte count reserved is an upper bound on the
    // characters.
    const std::string s = IsValidUtf8(bytes) ? bytes : Cp1252ToUtf8(bytes);
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out += cp;
        i += static_cast<size_t>(len);
    }
    return out;
}

std::string CharsToUtf8(const std::u32string& chars) {
    std::string out;
    out.reserve(chars.size());
    for (char32_t cp : chars) {
        // Surrogates, and values above 0x10FFFF further down, cannot be written as UTF-8 and
        // become U+FFFD. U+20AC, below 0x10000, takes the three bytes E2 82 AC.
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            if (cp > 0x10FFFF) cp = 0xFFFD;
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

namespace {

// Every line break as CR LF.
std::u32string WithCrLf(const std::u32string& in) {
    // CR LF, a lone CR and a lone LF each become one CR LF; "a\n\rb" gives "a\r\n\r\nb" because LF
    // then CR are two breaks.
    std::u32string out;
    out.reserve(in.size() + in.size() / 16);
    for (size_t i = 0; i < in.size(); ++i) {
        const char32_t c = in[i];
        if (c == U'\r' || c == U'\n') {
            out += U"\r\n";
            if (c == U'\r' && i + 1 < in.size() && in[i + 1] == U'\n') ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// Case folding for Find covers ASCII and the Latin-1 capitals U+00C0 to U+00DE, leaving out
// U+00D7, which is not a letter.
char32_t Folded(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    return c;
}

// The Windows-1252 byte of a character, 0 when it has none above 0x7F.
unsigned char Cp1252Byte(char32_t c) {
    // U+00A0 to U+00FF map to the same byte. Other characters are searched in the 32-entry table
    // for bytes 0x80 to 0x9F, where a zero entry marks a byte with no character and is never
    // matched.
    if (c >= 0xA0 && c <= 0xFF) return static_cast<unsigned char>(c);
    static const char32_t hi[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
    for (int i = 0; i < 32; ++i)
        if (hi[i] == c && c != 0) return static_cast<unsigned char>(0x80 + i);
    return 0;
}

char32_t Cp1252Char(unsigned char b) {
    // Decodes one byte through the same Windows-1252 conversion used for whole texts, giving '?'
    // when that yields nothing.
    const std::u32string c = Utf8ToChars(Cp1252ToUtf8(std::string(1, static_cast<char>(b))));
    return c.empty() ? U'?' : c[0];
}

// Caps on distinct formats and on group nesting, so malformed input cannot grow either without
// bound.
constexpr size_t MaxFormats = 4096;
constexpr size_t MaxDepth = 512;

// ---- the reader --------------------------------------------------------------------------------

enum class Dest { Text, Skip, FontTable, ColorTable };

struct GroupState {
    RichFormat Format;
    Dest Where = Dest::Text;
    int32_t SkipAfterU = 1;   // \uc
};

bool IsSkippedDestination(const std::string& w) {
    // Groups whose contents are not document text; naming one sets the group's destination to
    // Skip, and everything up to its '}' is dropped.
    static const char* const names[] = {
        "stylesheet", "info", "pict", "object", "header", "footer", "headerl", "headerr", "headerf", "footerl",
        "footerr", "footerf", "listtable", "listoverridetable", "rsidtbl", "generator", "xmlnstbl", "themedata",
        "colorschememapping", "latentstyles", "datastore", "fldinst", "footnote", "annotation", "bkmkstart",
        "bkmkend", "pgdsctbl", "revtbl", "filetbl", "mmathPr", "nonshppict", "shppict", "shp", "userprops",
        "docvar", "template", "comment", "pntext", "pntxta", "pntxtb", "listtext", "atnid", "atnauthor", "xe", "tc",
        "objdata", "result", "ftnsep", "ftnsepc", "ftncn", "aftnsep", "aftnsepc", "aftncn", "private"};
    for (const char* n : names)
        if (w == n) return true;
    return false;
}

// The characters RTF names by a control word; 0 for none.
char32_t NamedCharacter(const std::string& w) {
    static const std::pair<const char*, char32_t> names[] = {{"emdash", 0x2014}, {"endash", 0x2013}, {"lquote", 0x2018},
                                                             {"rquote", 0x2019}, {"ldblquote", 0x201C},
                                                             {"rdblquote", 0x201D}, {"bullet", 0x2022}};
    for (const auto& [name, c] : names)
        if (w == name) return c;
    return 0;
}

class RtfReader {
public:
    explicit RtfReader(const std::u32string& in) : In(in) {}

    // The runs of the document.
    std::vector<RichRun> Read() {
        GroupState base;
        base.Format = RichFormat{};
        base.Format.HalfPoints = 24;   // RTF's own default, 12 points
        Stack.push_back(base);
        bool opened = false;
        while (Pos < In.size()) {
            const char32_t c = In[Pos++];
            if (c == U'{') {
                PendingSkip = 0;
                // Past MaxDepth, groups are only counted in Overflow so that their braces still
                // balance without growing the stack; text inside them keeps the deepest state.
                if (Stack.size() < MaxDepth) Stack.push_back(Stack.back());
                else ++Overflow;
                opened = true;
            } else if (c == U'}') {
                PendingSkip = 0;
                if (Overflow > 0) {
                    --Overflow;
                } else if (Stack.size() > 1) {
                    Stack.pop_back();
                    // Reading stops when the outermost group closes, so anything after its '}' is
                    // ignored.
                    if (Stack.size() == 1 && opened) break;   // the document's group is closed
                }
            } else if (c == U'\\') {
                ControlWord();
            } else if (c == U'\r' || c == U'\n') {
                // Line breaks in the file are not text.
            } else {
                Character(c);
            }
        }
        // A high surrogate still waiting at the end becomes U+FFFD.
        FlushHigh();
        return std::move(Runs);
    }

private:
    GroupState& Top() { return Stack.back(); }

    // Called after a backslash. A letter starts a control word, read with an optional signed
    // number and one delimiting space; anything else is a control symbol.
    void ControlWord() {
        if (Pos >= In.size()) return;
        const char32_t c = In[Pos];
        if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')) {
            std::string word;
            // Only the first 32 letters are kept, so an overlong word matches no known word.
            while (Pos < In.size() && word.size() < 32 &&
                   ((In[Pos] >= U'a' && In[Pos] <= U'z') || (In[Pos] >= U'A' && In[Pos] <= U'Z')))
                word += static_cast<char>(In[Pos++]);
            while (Pos < In.size() && ((In[Pos] >= U'a' && In[Pos] <= U'z') || (In[Pos] >= U'A' && In[Pos] <= U'Z')))
                ++Pos;   // an overlong word is cut
            bool hasParam = false, negative = false;
            int64_t param = 0;
            if (Pos < In.size() && In[Pos] == U'-') {
                negative = true;
                ++Pos;
            }
            int digits = 0;
            while (Pos < In.size() && In[Pos] >= U'0' && In[Pos] <= U'9') {
                // Digits past the tenth are consumed but ignored, and the value is clamped to
                // int32: "\fs99999999999" keeps 9999999999, becomes INT32_MAX, and fs then clamps
                // it to 3276.
                if (digits++ < 10) param = param * 10 + (In[Pos] - U'0');
                hasParam = true;
                ++Pos;
            }
            if (negative) param = -param;
            if (Pos < In.size() && In[Pos] == U' ') ++Pos;
            Word(word, hasParam, static_cast<int32_t>(std::clamp<int64_t>(param, INT32_MIN, INT32_MAX)));
            return;
        }
        ++Pos;
        switch (c) {
        // \'hh takes up to two hex digits as a Windows-1252 byte, so \'e9 yields U+00E9; with no
        // hex digit nothing is emitted.
        case U'\'': {
            int v = 0, n = 0;
            while (n < 2 && Pos < In.size()) {
                const char32_t h = In[Pos];
                int d = h >= U'0' && h <= U'9' ? int(h - U'0') : h >= U'a' && h <= U'f' ? int(h - U'a' + 10)
                      : h >= U'A' && h <= U'F' ? int(h - U'A' + 10) : -1;
                if (d < 0) break;
                v = v * 16 + d;
                ++n;
                ++Pos;
            }
            if (n > 0) Emit(Cp1252Char(static_cast<unsigned char>(v)), true);
            break;
        }
        case U'*': Top().Where = Dest::Skip; break;
        case U'~': Emit(0xA0, true); break;
        case U'_': Emit(U'-', true); break;
        case U'\r':
        case U'\n': Emit(U'\r', true), Emit(U'\n', false); break;
        case U'\\':
        case U'{':
        case U'}': Emit(c, true); break;
        default: Skipped(); break;   // \- and the like
        }
    }

    void Word(const std::string& w, bool hasParam, int32_t p) {
        GroupState& g = Top();
        if (g.Where == Dest::Skip) {
            // Inside skipped groups only \bin matters: its parameter is a count of raw bytes to
            // jump, so binary data is never taken for braces.
            if (w == "bin" && p > 0) Pos = std::min(In.size(), Pos + static_cast<size_t>(p));
            return;
        }
        if (w == "fonttbl") {
            g.Where = Dest::FontTable;
            return;
        }
        if (w == "colortbl") {
            g.Where = Dest::ColorTable;
            return;
        }
        if (IsSkippedDestination(w)) {
            g.Where = Dest::Skip;
            return;
        }
        // In the font table only \f matters; it starts a new entry whose name then arrives as text
        // up to ';'.
        if (g.Where == Dest::FontTable) {
            if (w == "f") {
                FontNo = p;
                FontName.clear();
            }
            return;
        }
        if (g.Where == Dest::ColorTable) {
            const int32_t v = std::clamp(p, 0, 255);
            // Channels are packed with red in the low byte, green next and blue third:
            // \red255\green128\blue0 gives 0x0080FF.
            if (w == "red") Rgb = (Rgb & 0xFFFF00) | v, RgbSet = true;
            else if (w == "green") Rgb = (Rgb & 0xFF00FF) | (v << 8), RgbSet = true;
            else if (w == "blue") Rgb = (Rgb & 0x00FFFF) | (v << 16), RgbSet = true;
            return;
        }
        if (w == "par" || w == "line" || w == "sect" || w == "page" || w == "row") {
            Emit(U'\r', true);
            Emit(U'\n', false);
        } else if (w == "tab" || w == "cell") {
            Emit(U'\t', true);
        } else if (w == "b") {
            g.Format.Bold = !hasParam || p != 0;
        } else if (w == "plain") {
            // \plain resets to defaults, but keeps the current font while no default font has been
            // read.
            const std::string font = g.Format.Font;
            g.Format = RichFormat{};
            g.Format.HalfPoints = 24;
            g.Format.Font = DefaultFont.empty() ? font : DefaultFont;
        } else if (w == "fs") {
            if (hasParam) g.Format.HalfPoints = std::clamp(p, 2, 3276);
        } else if (w == "f") {
            auto it = Fonts.find(p);
            if (it != Fonts.end()) g.Format.Font = it->second;
        } else if (w == "deff") {
            DefaultFontNo = p;
        } else if (w == "cf") {
            // Index 0 and out-of-range indexes give colour 0, the automatic colour.
            g.Format.Color = p >= 1 && static_cast<size_t>(p) < Colors.size() ? Colors[static_cast<size_t>(p)] : 0;
        } else if (w == "uc") {
            g.SkipAfterU = std::clamp(p, 0, 10);
        } else if (w == "u") {
            int32_t v = p < 0 ? p + 65536 : p;
            Unicode(static_cast<char32_t>(std::clamp(v, 0, 0xFFFF)));
            PendingSkip = g.SkipAfterU;
        } else if (w == "bin") {
            if (p > 0) Pos = std::min(In.size(), Pos + static_cast<size_t>(p));
        } else if (char32_t c = NamedCharacter(w)) {
            Emit(c, true);
        } else {
            // An unknown word uses up one pending fallback character, as an unknown control symbol
            // does.
            Skipped();
        }
    }

    void Character(char32_t c) {
        GroupState& g = Top();
        if (g.Where == Dest::FontTable) {
            if (c == U';') {
                if (FontNo >= 0) {
                    std::string name = CharsToUtf8(FontName);
                    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
                    Fonts[FontNo] = name.empty() ? "Arial" : name;
                    if (FontNo == DefaultFontNo && DefaultFont.empty()) DefaultFont = Fonts[FontNo];
                }
                FontName.clear();
            } else if (FontName.size() < 64) {
                FontName += c;
            }
            return;
        }
        if (g.Where == Dest::ColorTable) {
            // Each ';' closes one colour. An entry with no channel words is stored as 0, which is
            // how the table's leading automatic entry is kept.
            if (c == U';' && Colors.size() < 4096) {
                Colors.push_back(RgbSet ? Rgb : 0);
                Rgb = 0;
                RgbSet = false;
            }
            return;
        }
        if (c < 0x20 && c != U'\t') return;
        Emit(c, true);
    }

    // A character taken from \u; the characters standing for it after it are skipped.
    void Unicode(char32_t c) {
        if (c >= 0xD800 && c <= 0xDBFF) {
            FlushHigh();
            High = c;
            return;
        }
        if (c >= 0xDC00 && c <= 0xDFFF) {
            if (High) {
                const char32_t full = 0x10000 + ((High - 0xD800) << 10) + (c - 0xDC00);
                High = 0;
                Put(full);
            }
            return;
        }
        FlushHigh();
        Put(c);
    }

    void FlushHigh() {
        if (High) Put(0xFFFD);
        High = 0;
    }

    // A character of the text, unless it stands in for a \u character just read.
    void Emit(char32_t c, bool counts) {
        // counts is false only for the LF paired with a CR, so a CR LF uses up one fallback
        // character, not two.
        if (Top().Where != Dest::Text) return;
        if (counts && PendingSkip > 0) {
            --PendingSkip;
            return;
        }
        if (counts) PendingSkip = 0;
        FlushHigh();
        Put(c);
    }

    void Skipped() {
        if (PendingSkip > 0) --PendingSkip;
    }

    // Extends the last run when the format matches, or else starts a new one, so consecutive
    // characters in one format share a run.
    void Put(char32_t c) {
        if (Top().Where != Dest::Text) return;
        if (c < 0x20 && c != U'\t' && c != U'\r' && c != U'\n') return;   // no text of a transcript
        const RichFormat& f = Top().Format;
        if (Runs.empty() || !(Runs.back().Format == f)) Runs.push_back({{}, f});
        Runs.back().Text += c;
    }

    const std::u32string& In;
    size_t Pos = 0;
    std::vector<GroupState> Stack;
    size_t Overflow = 0;
    int32_t PendingSkip = 0;
    char32_t High = 0;
    std::map<int32_t, std::string> Fonts;
    int32_t FontNo = -1;
    std::u32string FontName;
    int32_t DefaultFontNo = 0;
    std::string DefaultFont;
    std::vector<int32_t> Colors;   // as the table lists them; its first entry is the automatic colour
    int32_t Rgb = 0;
    bool RgbSet = false;
    std::vector<RichRun> Runs;
};

bool LooksLikeRtf(const std::string& s) {
    size_t i = s.find_first_not_of(" \t\r\n");
    // Leading whitespace is allowed before "{\rtf"; anything else goes to SetRtf's plain-text
    // path.
    return i != std::string::npos && s.compare(i, 5, "{\\rtf") == 0;
}

std::string CleanFontName(const std::string& name) {
    std::string out;
    for (char c : name)
        if (c != ';' && c != '{' && c != '}' && c != '\\') out += c;
    return out.empty() ? "Arial" : out;
}

} // namespace

// ---- the document -----------------------------------------------------------------------------

RichTextDoc::RichTextDoc() : Caret(DefaultFormat()) { ResetFormats(); }

RichFormat RichTextDoc::DefaultFormat() { return RichFormat{}; }

int32_t RichTextDoc::CharCount(const std::string& utf8) { return static_cast<int32_t>(Utf8ToChars(utf8).size()); }

namespace {
std::string FormatKey(const RichFormat& f) {
    return std::to_string(f.Bold) + ' ' + std::to_string(f.Color) + ' ' + std::to_string(f.HalfPoints) + ' ' + f.Font;
}
} // namespace

// Found by key, so a text of many formats costs no more a run than one of few.
uint16_t RichTextDoc::FormatIndex(const RichFormat& f) {
    const std::string key = FormatKey(f);
    if (auto it = FormatIds.find(key); it != FormatIds.end()) return it->second;
    // Once MaxFormats are stored, a new format maps to index 0, the default, and the table does
    // not grow.
    if (Formats.size() >= MaxFormats) return 0;
    Formats.push_back(f);
    const auto k = static_cast<uint16_t>(Formats.size() - 1);
    FormatIds.emplace(key, k);
    return k;
}

void RichTextDoc::ResetFormats() {
    // Index 0 is the default format after every reset, which FormatIndex's overflow case relies
    // on.
    Formats.assign(1, DefaultFormat());
    FormatIds.clear();
    FormatIds.emplace(FormatKey(DefaultFormat()), 0);
}

void RichTextDoc::Append(const std::u32string& text, const RichFormat& f) {
    const uint16_t k = FormatIndex(f);
    Chars += text;
    // One Fmt entry per appended character keeps Fmt the same length as Chars.
    Fmt.insert(Fmt.end(), text.size(), k);
}

std::string RichTextDoc::Text() const { return CharsToUtf8(Chars); }

void RichTextDoc::SetText(const std::string& text) {
    Chars.clear();
    Fmt.clear();
    ResetFormats();
    // Other control characters are no text of a transcript, as when read from RTF,
    // so what is shown is what a save writes.
    std::u32string chars = WithCrLf(Utf8ToChars(text));
    std::erase_if(chars, [](char32_t c) { return c < 0x20 && c != U'\t' && c != U'\r' && c != U'\n'; });
    Append(chars, DefaultFormat());
    Select(0, 0);
}

std::vector<RichRun> RichTextDoc::Runs() const {
    std::vector<RichRun> runs;
    for (size_t i = 0; i < Chars.size();) {
        size_t j = i;
        while (j < Chars.size() && Fmt[j] == Fmt[i]) ++j;
        runs.push_back({Chars.substr(i, j - i), Formats[Fmt[i]]});
        i = j;
    }
    return runs;
}

void RichTextDoc::SetRuns(const std::vector<RichRun>& runs) {
    Chars.clear();
    Fmt.clear();
    ResetFormats();
    for (const RichRun& r : runs) Append(r.Text, r.Format);
    NormaliseBreaks();
    // The old selection start is kept, clamped to the new length, with nothing selected.
    Select(std::min(SelFrom, Length()), 0);
}

void RichTextDoc::NormaliseBreaks() {
    // A lone CR or LF (from \'0d, or a CR LF split between two runs) becomes one CR LF.
    std::u32string chars;
    std::vector<uint16_t> fmt;
    chars.reserve(Chars.size());
    fmt.reserve(Chars.size());
    for (size_t i = 0; i < Chars.size(); ++i) {
        const char32_t c = Chars[i];
        // Each CR LF written takes the format of the break character it came from.
        if (c == U'\r' || c == U'\n') {
            chars += U"\r\n";
            fmt.insert(fmt.end(), 2, Fmt[i]);
            if (c == U'\r' && i + 1 < Chars.size() && Chars[i + 1] == U'\n') ++i;
        } else {
            chars += c;
            fmt.push_back(Fmt[i]);
        }
    }
    Chars = std::move(chars);
    Fmt = std::move(fmt);
}

void RichTextDoc::SetRtf(const std::string& rtf) {
    if (!LooksLikeRtf(rtf)) {
        SetText(rtf);
        return;
    }
    const std::u32string in = Utf8ToChars(rtf);
    std::vector<RichRun> runs = RtfReader(in).Read();
    Chars.clear();
    Fmt.clear();
    ResetFormats();
    for (const RichRun& r : runs) Append(r.Text, r.Format);
    NormaliseBreaks();
    // The last paragraph mark is no text.
    if (Chars.size() >= 2 && Chars.compare(Chars.size() - 2, 2, U"\r\n") == 0) {
        Chars.resize(Chars.size() - 2);
        Fmt.resize(Chars.size());
    }
    Select(0, 0);
}

std::string RichTextDoc::Rtf() const { return RtfOf(0, Length()); }

std::string RichTextDoc::RtfOf(int32_t from, int32_t to) const {
    // The tables: fonts and colours in order of first use, each format's
    // numbers found once, so the writing takes one step a character.
    std::vector<std::string> fonts;
    std::vector<int32_t> colors;
    std::unordered_map<std::string, int32_t> fontIds;
    std::unordered_map<int32_t, int32_t> colorIds;
    auto fontNo = [&](const std::string& name) {
        const std::string clean = CleanFontName(name);
        auto [it, added] = fontIds.emplace(clean, static_cast<int32_t>(fonts.size()));
        if (added) fonts.push_back(clean);
        return it->second;
    };
    auto colorNo = [&](int32_t c) {
        // Colour 0 is written as \cf0 and never listed. The others count from 1 because
        // "{\colortbl ;" writes an empty first entry.
        if ((c & 0xFFFFFF) == 0) return 0;
        auto [it, added] = colorIds.emplace(c & 0xFFFFFF, static_cast<int32_t>(colors.size()) + 1);
        if (added) colors.push_back(c & 0xFFFFFF);
        return it->second;
    };
    std::vector<int32_t> fontOf(Formats.size(), -1), colorOf(Formats.size(), -1);
    // With an empty range the caret's format supplies the opening font and size. The first font
    // numbered gets 0, which the header's \deff0 names.
    const RichFormat first = from < to ? Formats[Fmt[static_cast<size_t>(from)]] : Caret;
    fontNo(first.Font);
    for (int32_t i = from; i < to; ++i) {
        const uint16_t k = Fmt[static_cast<size_t>(i)];
        // fontOf also marks whether a format has been seen: it is -1 until that format's font and
        // colour numbers are found.
        if (fontOf[k] >= 0) continue;
        fontOf[k] = fontNo(Formats[k].Font);
        colorOf[k] = colorNo(Formats[k].Color);
    }

    std::string body;
    body.reserve(static_cast<size_t>(to - from) + 64);
    RichFormat cur = first;
    // The opening words set no bold or colour, so cur starts with both off, and the first format
    // that differs writes \b or \cf.
    cur.Bold = false;
    cur.Color = 0;
    body += "\\viewkind4\\uc1\\pard\\f" + std::to_string(fontNo(cur.Font)) + "\\fs" + std::to_string(cur.HalfPoints) + " ";
    int32_t curK = -1;
    for (int32_t i = from; i < to; ++i) {
        const uint16_t k = Fmt[static_cast<size_t>(i)];
        if (k != curK) {
            const RichFormat& f = Formats[k];
            if (!(f == cur)) {
                std::string words;
                if (f.Bold != cur.Bold) words += f.Bold ? "\\b" : "\\b0";
                if (f.Color != cur.Color) words += "\\cf" + std::to_string(colorOf[k]);
                if (f.Font != cur.Font) words += "\\f" + std::to_string(fontOf[k]);
                if (f.HalfPoints != cur.HalfPoints) words += "\\fs" + std::to_string(f.HalfPoints);
                body += words + " ";
                cur = f;
            }
            curK = k;
        }
        const char32_t c = Chars[static_cast<size_t>(i)];
        if (c == U'\r' || c == U'\n') {
            // CR LF, a lone CR and a lone LF each become one \par.
            if (c == U'\r' && i + 1 < to && Chars[static_cast<size_t>(i) + 1] == U'\n') ++i;
            body += "\\par\r\n";
        } else if (c == U'\t') {
            body += "\\tab ";
        } else if (c == U'\\' || c == U'{' || c == U'}') {
            body += '\\';
            body += static_cast<char>(c);
        } else if (c < 0x20) {
            // Other control characters are no text of a transcript.
        } else if (c < 0x80) {
            body += static_cast<char>(c);
        } else if (unsigned char b = Cp1252Byte(c)) {
            static const char hex[] = "0123456789abcdef";
            body += "\\'";
            body += hex[b >> 4];
            body += hex[b & 15];
        } else if (c < 0x10000) {
            body += "\\u" + std::to_string(static_cast<int16_t>(static_cast<uint16_t>(c))) + "?";
        } else {
            const char32_t v = c - 0x10000;
            body += "\\u" + std::to_string(static_cast<int16_t>(static_cast<uint16_t>(0xD800 + (v >> 10)))) + "?";
            body += "\\u" + std::to_string(static_cast<int16_t>(static_cast<uint16_t>(0xDC00 + (v & 0x3FF)))) + "?";
        }
    }
    if (cur.Bold) body += "\\b0";
    body += "\\par\r\n}\r\n";

    std::string head = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
    // Fonts are listed in the order they were numbered, so the i-th entry is the \fi the body
    // uses.
    for (size_t i = 0; i < fonts.size(); ++i)
        head += "{\\f" + std::to_string(i) + "\\fnil\\fcharset0 " + fonts[i] + ";}";
    head += "}\r\n";
    if (!colors.empty()) {
        head += "{\\colortbl ;";
        for (int32_t c : colors)
            head += "\\red" + std::to_string(c & 0xFF) + "\\green" + std::to_string((c >> 8) & 0xFF) + "\\blue" +
                    std::to_string((c >> 16) & 0xFF) + ";";
        head += "}\r\n";
    }
    return head + body;
}

RichFormat RichTextDoc::FormatBefore(int32_t pos) const {
    if (Chars.empty()) return Formats[0];
    // Typing at a position takes the format of the character before it; position 0 uses the first
    // character's format, and an empty text uses the default.
    const size_t at = pos > 0 ? static_cast<size_t>(pos) - 1 : 0;
    return Formats[Fmt[std::min(at, Chars.size() - 1)]];
}

void RichTextDoc::Select(int32_t start, int32_t length) {
    const int32_t n = Length();
    int32_t s = std::clamp(start, 0, n);
    int64_t e = std::clamp<int64_t>(int64_t(s) + std::max(length, 0), s, n);
    auto insidePair = [&](int64_t p) {
        return p > 0 && p < n && Chars[static_cast<size_t>(p)] == U'\n' && Chars[static_cast<size_t>(p) - 1] == U'\r';
    };
    // An end falling between CR and LF moves outward: in "a\r\nb", Select(2, 0) becomes position
    // 1, and an end at 2 becomes 3.
    if (insidePair(s)) --s;
    if (insidePair(e)) ++e;
    SelFrom = s;
    SelLen = static_cast<int32_t>(std::max<int64_t>(e - s, 0));
    // With a selection the caret takes the first selected character's format, otherwise the format
    // before the caret.
    Caret = SelLen > 0 ? Formats[Fmt[static_cast<size_t>(SelFrom)]] : FormatBefore(SelFrom);
}

void RichTextDoc::SetSelBold(bool on) {
    // Each format of the selection is changed once.
    std::unordered_map<uint16_t, uint16_t> changed;
    for (int32_t i = SelFrom; i < SelFrom + SelLen; ++i) {
        uint16_t& k = Fmt[static_cast<size_t>(i)];
        // changed maps each old index to its bold-adjusted one, so FormatIndex runs once per
        // distinct format.
        auto [it, added] = changed.emplace(k, 0);
        if (added) {
            RichFormat f = Formats[k];
            f.Bold = on;
            it->second = FormatIndex(f);
        }
        k = it->second;
    }
    Caret.Bold = on;
}

void RichTextDoc::SetSelText(const std::string& text) {
    const std::u32string add = WithCrLf(Utf8ToChars(text));
    const auto from = static_cast<size_t>(SelFrom);
    // The new characters all take the caret's format, and the caret ends up after them with
    // nothing selected.
    Chars.replace(from, static_cast<size_t>(SelLen), add);
    Fmt.erase(Fmt.begin() + static_cast<ptrdiff_t>(from), Fmt.begin() + static_cast<ptrdiff_t>(from + SelLen));
    Fmt.insert(Fmt.begin() + static_cast<ptrdiff_t>(from), add.size(), FormatIndex(Caret));
    SelFrom += static_cast<int32_t>(add.size());
    SelLen = 0;
}

std::string RichTextDoc::SelText() const {
    return CharsToUtf8(Chars.substr(static_cast<size_t>(SelFrom), static_cast<size_t>(SelLen)));
}

std::string RichTextDoc::SelRtf() const { return RtfOf(SelFrom, SelFrom + SelLen); }

int32_t RichTextDoc::Find(const std::string& what) const {
    const std::u32string w = Utf8ToChars(what);
    if (w.empty() || w.size() > Chars.size()) return -1;
    for (size_t i = 0; i + w.size() <= Chars.size(); ++i) {
        size_t k = 0;
        while (k < w.size() && Folded(Chars[i + k]) == Folded(w[k])) ++k;
        if (k == w.size()) return static_cast<int32_t>(i);
    }
    return -1;
}

bool RichTextDoc::LoadFile(const std::string& path, bool asRtf, int* err, int64_t maxBytes) {
    std::string bytes;
    // A file over maxBytes fails with EFBIG. Plain text is passed through DecodeStoredText before
    // SetText.
    if (!ReadWholeFileUpTo(path, bytes, maxBytes, err)) return false;
    if (asRtf) SetRtf(bytes);
    else SetText(DecodeStoredText(bytes));
    return true;
}

bool RichTextDoc::SaveFile(const std::string& path, bool asRtf, int* err) const {
    // ReplaceFileWith returns 0 on success, otherwise an errno value that is handed back through
    // err.
    const int e = ReplaceFileWith(path, asRtf ? Rtf() : Text());
    if (err) *err = e;
    return e == 0;
}

} // namespace zv
