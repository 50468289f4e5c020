#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/VbNum.h"
#include <mutex>
#include <vector>

namespace zv {

namespace {

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

std::string StripBlanks(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// Section name of a "[name]" line, or false.
bool SectionOf(const std::string& line, std::string& name) {
    std::string t = StripBlanks(line);
    if (t.size() < 2 || t.front() != '[') return false;
    size_t close = t.find(']');
    if (close == std::string::npos) return false;
    name = StripBlanks(t.substr(1, close - 1));
    return true;
}

bool KeyOf(const std::string& line, std::string& key, std::string& value) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    key = StripBlanks(line.substr(0, eq));
    value = line.substr(eq + 1);
    return !key.empty();
}

// Serialises the read-modify-write of a file within this process.
std::mutex g_writeLock;

} // namespace

std::string IniRead(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& def) {
    std::string text;
    if (!ReadWholeFile(file, text)) return def;
    text = DecodeStoredText(text);
    std::string cur;
    bool inSection = false;
    std::string wantSec = LCase(section), wantKey = LCase(key);
    for (const auto& line : SplitLines(text)) {
        std::string sec, k, v;
        if (SectionOf(line, sec)) {
            inSection = LCase(sec) == wantSec;
            continue;
        }
        if (inSection && KeyOf(line, k, v) && LCase(k) == wantKey) return v;
    }
    return def;
}

bool IniReadSection(const std::string& file, const std::string& section, std::map<std::string, std::string>& out) {
    out.clear();
    std::string text;
    if (!ReadWholeFile(file, text)) return false;
    text = DecodeStoredText(text);
    bool inSection = false;
    std::string wantSec = LCase(section);
    for (const auto& line : SplitLines(text)) {
        std::string sec, k, v;
        if (SectionOf(line, sec)) inSection = LCase(sec) == wantSec;
        else if (inSection && KeyOf(line, k, v)) out.emplace(LCase(k), v);
    }
    return true;
}

bool IniWrite(const std::string& file, const std::string& section, const std::string& key,
              const std::string& value) {
    std::lock_guard<std::mutex> lock(g_writeLock);
    std::string text;
    ReadWholeFile(file, text);
    text = DecodeStoredText(text);
    std::vector<std::string> lines = SplitLines(text);
    std::string wantSec = LCase(section), wantKey = LCase(key);
    int secLine = -1, lastInSec = -1, keyLine = -1;
    bool inSection = false;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        std::string sec, k, v;
        if (SectionOf(lines[i], sec)) {
            inSection = LCase(sec) == wantSec;
            if (inSection && secLine < 0) { secLine = i; lastInSec = i; }
            continue;
        }
        if (inSection) {
            if (!StripBlanks(lines[i]).empty()) lastInSec = i;
            if (keyLine < 0 && KeyOf(lines[i], k, v) && LCase(k) == wantKey) keyLine = i;
        }
    }
    std::string entry = key + "=" + value;
    if (keyLine >= 0) {
        lines[keyLine] = entry;
    } else if (secLine >= 0) {
        lines.insert(lines.begin() + lastInSec + 1, entry);
    } else {
        if (!lines.empty() && !StripBlanks(lines.back()).empty()) lines.push_back("");
        lines.push_back("[" + section + "]");
        lines.push_back(entry);
    }
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return WriteFileAtomic(file, out);
}

} // namespace zv
