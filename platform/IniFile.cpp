/*
 * Reads and writes INI-style settings by decoding the stored text, splitting it into lines and
 * scanning for "[section]" headers and "key=value" lines, with names compared lower-cased.
 * IniRead, IniReadSection and IniWrite go through the file on every call. IniWrite holds a
 * process-wide mutex across its read-modify-write and replaces the file as a whole. IniHeld keeps
 * the lines in memory with a queue of unflushed changes. Under its own Lock, CatchUp runs before
 * Read, Write and any Flush that has changes waiting; it reloads the lines when the file's stamp
 * moved and replays the queue over them.
 */
#include "platform/IniFile.h"
#include "platform/FileReplacer.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/VbNum.h"
#include <ctime>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace zv {

namespace {

// Each line loses one trailing '\r', and a final newline adds no empty line: "a\r\nb\n" gives
// {"a","b"}, and empty text gives no lines.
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

// Only spaces and tabs are trimmed; an all-blank string comes back empty.
std::string StripBlanks(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// Section name of a "[name]" line, or false.
bool SectionOf(const std::string& line, std::string& name) {
    // Text after the first ']' is ignored and the name is trimmed, so "[ Main ]x" names "Main";
    // "[]" names the empty section.
    std::string t = StripBlanks(line);
    if (t.size() < 2 || t.front() != '[') return false;
    size_t close = t.find(']');
    if (close == std::string::npos) return false;
    name = StripBlanks(t.substr(1, close - 1));
    return true;
}

// The key is trimmed but the value is kept as it stands, so in "a = 1" the value is " 1"; a line
// with nothing before '=' is not an entry.
bool KeyOf(const std::string& line, std::string& key, std::string& value) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    key = StripBlanks(line.substr(0, eq));
    value = line.substr(eq + 1);
    return !key.empty();
}

// The value of key in section of the lines; false when it is not there.
bool FindValue(const std::vector<std::string>& lines, const std::string& section, const std::string& key,
               std::string& value) {
    // A header with the wanted name reopens the search, so a repeated section is searched too, and
    // the first matching key wins.
    bool inSection = false;
    std::string wantSec = LCase(section), wantKey = LCase(key);
    for (const auto& line : lines) {
        std::string sec, k, v;
        if (SectionOf(line, sec)) {
            inSection = LCase(sec) == wantSec;
            continue;
        }
        if (inSection && KeyOf(line, k, v) && LCase(k) == wantKey) {
            value = v;
            return true;
        }
    }
    return false;
}

// Sets key in section of the lines: the key's line replaced, else a line added
// at the end of the section, else the section added at the end.
void SetValue(std::vector<std::string>& lines, const std::string& section, const std::string& key,
              const std::string& value) {
    std::string wantSec = LCase(section), wantKey = LCase(key);
    // Only the first header of the section is recorded, but lastInSec follows the last non-blank
    // line of every block of it. With lines "[a]","x=1","","[b]", setting a.y inserts at index 2,
    // before the blank line.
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
    // The caller's spelling of the key is written; on a replace only the first matching line
    // changes, and any later duplicates stay.
    std::string entry = key + "=" + value;
    if (keyLine >= 0) {
        lines[keyLine] = entry;
    } else if (secLine >= 0) {
        lines.insert(lines.begin() + lastInSec + 1, entry);
    } else {
        // A blank line separates a new section from non-blank text before it.
        if (!lines.empty() && !StripBlanks(lines.back()).empty()) lines.push_back("");
        lines.push_back("[" + section + "]");
        lines.push_back(entry);
    }
}

// An entry whose text would end its line early.
bool BreaksLine(const std::string& section, const std::string& key, const std::string& value) {
    for (const std::string* s : {&section, &key, &value})
        if (s->find_first_of("\r\n") != std::string::npos) return true;
    return false;
}

// Settings files list the user's files: written for the user's eyes only.
bool WritePrivateFileAtomic(const std::string& path, const std::string& data) {
    // ReplaceFileWith reports success as 0.
    return ReplaceFileWith(path, data, FileAccess::Private) == 0;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string out;
    // Every line, the last included, ends in CRLF, so reading the file back yields no extra empty
    // line.
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

// Serialises the read-modify-write of a file within this process.
std::mutex g_writeLock;

int64_t Nanoseconds(const struct timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

int64_t WallClockNs() {
    struct timespec t;
    ::clock_gettime(CLOCK_REALTIME, &t);
    return Nanoseconds(t);
}

} // namespace

std::string IniRead(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& def) {
    std::string text;
    // A missing or unreadable file reads as the default.
    if (!ReadWholeFile(file, text)) return def;
    std::string value;
    return FindValue(SplitLines(DecodeStoredText(text)), section, key, value) ? value : def;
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
    // Checked before locking, so a refused entry never touches the file.
    if (BreaksLine(section, key, value)) return false;
    std::lock_guard<std::mutex> lock(g_writeLock);
    std::string text;
    // A failed read leaves the text empty, so the write creates the file.
    ReadWholeFile(file, text);
    std::vector<std::string> lines = SplitLines(DecodeStoredText(text));
    SetValue(lines, section, key, value);
    return WritePrivateFileAtomic(file, JoinLines(lines));
}

// ---- IniHeld ------------------------------------------------------------------------------

IniHeld::Stamp IniHeld::StampOf(const std::string& file) {
    Stamp s;
    struct stat st;
    // A failed stat leaves every field zero, so two stamps of a missing file compare equal.
    if (::stat(file.c_str(), &st) != 0) return s;
    s.Exists = true;
    s.Dev = st.st_dev;
    s.Ino = st.st_ino;
    s.Size = st.st_size;
    s.MTimeNs = Nanoseconds(st.st_mtim);
    s.CTimeNs = Nanoseconds(st.st_ctim);
    return s;
}

void IniHeld::Load() {
    Lines = SplitLines(DecodeStoredText(Bytes));
    // Changes are replayed in the order they were made, so a later write to the same key wins.
    for (const Change& c : Waiting) SetValue(Lines, c.Section, c.Key, c.Value);
    Loaded = true;
}

void IniHeld::CatchUp() {
    Stamp now = StampOf(File_);
    if (Loaded && now == Seen) {
        // File times move in steps of a few milliseconds: a change made within
        // the step the file was seen in keeps its stamp, so for a while after
        // that the bytes themselves are compared.
        if (!now.Exists || SeenAtNs - now.MTimeNs > 1000000000) return;
        std::string bytes;
        if (ReadWholeFile(File_, bytes) && bytes == Bytes) {
            // Same bytes: the held lines stand. The newer sighting time moves the stamp out of the
            // window.
            SeenAtNs = WallClockNs();
            return;
        }
    }
    Bytes.clear();
    // A missing file leaves Bytes empty, and Load then holds only the waiting changes.
    if (now.Exists) ReadWholeFile(File_, Bytes);
    Seen = now;
    SeenAtNs = WallClockNs();
    Load();
}

std::string IniHeld::Read(const std::string& section, const std::string& key, const std::string& def) {
    std::lock_guard<std::mutex> lock(Lock);
    CatchUp();
    std::string value;
    return FindValue(Lines, section, key, value) ? value : def;
}

bool IniHeld::Write(const std::string& section, const std::string& key, const std::string& value) {
    if (BreaksLine(section, key, value)) return false;
    std::lock_guard<std::mutex> lock(Lock);
    CatchUp();
    std::string old;
    // An unchanged value queues nothing.
    if (FindValue(Lines, section, key, old) && old == value) return false;
    SetValue(Lines, section, key, value);
    Waiting.push_back({section, key, value});
    return true;
}

bool IniHeld::Unwritten() const {
    std::lock_guard<std::mutex> lock(Lock);
    return !Waiting.empty();
}

bool IniHeld::Flush() {
    std::lock_guard<std::mutex> lock(Lock);
    if (Waiting.empty()) return true;
    // Edits made by another program are merged first, so the write does not overwrite them.
    CatchUp();
    std::string text = JoinLines(Lines);
    // Cleared before writing, so a failed write drops the changes.
    Waiting.clear();
    bool ok;
    {
        // The shared lock keeps this write from interleaving with IniWrite in the process; Lock is
        // always taken before it.
        std::lock_guard<std::mutex> write(g_writeLock);
        ok = WritePrivateFileAtomic(File_, text);
    }
    if (!ok) return false;
    Bytes = std::move(text);
    // The stamp after the write is recorded, so the next CatchUp sees this write as already
    // loaded.
    Seen = StampOf(File_);
    SeenAtNs = WallClockNs();
    return true;
}

} // namespace zv
