/*
 * Turns the "desc|pattern" filter text into entries, writes an entry as a Qt name filter, and
 * completes a typed file name with an extension. ParseFileFilter pairs the bar-separated parts;
 * QtNameFilter joins one entry's patterns; ApplyDefaultExtension checks HasFileExtension first,
 * then takes the chosen entry's first concrete pattern before the default extension.
 */
#include "platform/qt/FileFilter.h"
#include "platform/Paths.h"
#include "platform/VbNum.h"

namespace zv {

namespace {

// Empty pieces are kept: "a||b" gives three pieces and "" gives one empty piece, so a trailing
// separator leaves a final empty part.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

// "*.mp3" gives "mp3"; wildcards in the extension or none give "".
std::string ConcreteExtension(const std::string& pattern) {
    const std::string p = Trim(pattern);
    if (p.size() < 3 || p[0] != '*' || p[1] != '.') return {};
    const std::string ext = p.substr(2);
    if (ext.find_first_of("*?[") != std::string::npos) return {};
    return ext;
}

} // namespace

std::vector<FileFilterEntry> ParseFileFilter(const std::string& filter) {
    std::vector<FileFilterEntry> out;
    if (filter.empty()) return out;
    const std::vector<std::string> parts = Split(filter, '|');
    // Parts pair up from index 0: "Wave|*.wav|All" gives "Wave" with "*.wav" and a lone "All",
    // which gets "*" below.
    for (size_t i = 0; i < parts.size(); i += 2) {
        FileFilterEntry e;
        e.Description = parts[i];
        if (i + 1 < parts.size()) {
            for (const std::string& p : Split(parts[i + 1], ';')) {
                const std::string t = Trim(p);
                if (!t.empty()) e.Patterns.push_back(t);
            }
        }
        if (e.Description.empty() && e.Patterns.empty()) continue;   // "a|b|" trailing bar
        if (e.Patterns.empty()) e.Patterns.push_back("*");
        out.push_back(e);
    }
    return out;
}

std::string QtNameFilter(const FileFilterEntry& e) {
    std::string pats;
    for (const std::string& p : e.Patterns) {
        if (!pats.empty()) pats += ' ';
        pats += (p == "*.*") ? std::string("*") : p;
    }
    const std::string desc = e.Description.empty() ? pats : e.Description;
    return desc + " (" + pats + ")";
}

bool HasFileExtension(const std::string& path) {
    const std::string name = NamePart(path);
    const size_t dot = name.rfind('.');
    // "a." is false: the dot needs a character on each side.
    return dot != std::string::npos && dot > 0 && dot + 1 < name.size();
}

std::string ApplyDefaultExtension(const std::string& path, const std::string& defaultExt,
                                  const FileFilterEntry* chosen) {
    if (path.empty() || defaultExt.empty() || HasFileExtension(path)) return path;
    // A name typed with a final dot asks for no extension.
    if (path.back() == '.' && !NamePart(path).empty() && NamePart(path) != "." && NamePart(path) != "..")
        return path.substr(0, path.size() - 1);
    std::string ext;
    if (chosen) {
        for (const std::string& p : chosen->Patterns) {
            // The first pattern with a concrete extension wins: "*.*;*.mp3" gives "mp3".
            ext = ConcreteExtension(p);
            if (!ext.empty()) break;
        }
    }
    std::string def = defaultExt;
    // The leading dot is dropped, so ".wav" and "wav" both give "name.wav".
    if (!def.empty() && def[0] == '.') def.erase(0, 1);
    // The same extension as the default keeps the default's spelling.
    if (ext.empty() || EqualsNoCase(ext, def)) ext = def;
    return path + "." + ext;
}

} // namespace zv
