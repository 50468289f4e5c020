#include "app/TakeNotes.h"
#include "app/AppGlobals.h"
#include "app/FileHelpers.h"
#include "platform/Paths.h"
#include "platform/audio/PlayBuffer.h"
#include "storage/FileCarrBuffClass.h"
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <sys/stat.h>

namespace zv {

namespace {

constexpr const char* Heading = "Zentavo take";

std::string NoteText(const TakeNote& t) {
    std::string s = std::string(Heading) + "\n";
    s += "Left=" + NamePart(t.Left) + "\n";
    if (t.Channels == 2) s += "Right=" + NamePart(t.Right) + "\n";
    s += "Rate=" + std::to_string(t.Rate) + "\n";
    s += "Channels=" + std::to_string(t.Channels) + "\n";
    s += "FileBits=" + std::to_string(t.FileBits) + "\n";
    s += "SampleBits=" + std::to_string(t.SampleBits) + "\n";
    s += "Started=" + std::to_string(t.Started) + "\n";
    return s;
}

// A whole decimal number in lo..hi, else false.
bool Whole(const std::string& text, int64_t lo, int64_t hi, int64_t& out) {
    if (text.empty() || text.size() > 18) return false;
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < lo || v > hi) return false;
    out = v;
    return true;
}

std::string Trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

constexpr int64_t NoteLimit = 4096;

// A note's keys with every value each was given.
struct NoteKeys {
    bool Read = false;    // false: it cannot be read, or is not a note
    bool Empty = false;   // made and never written: it names nothing
    std::map<std::string, std::vector<std::string>> Keys;
};

// Line ends of either kind, a byte-order mark and spaces around keys and
// values are taken as they come.
NoteKeys ParseNote(const std::string& notePath) {
    NoteKeys n;
    std::string text;
    if (!ReadWholeFileUpTo(notePath, text, NoteLimit)) return n;
    if (text.empty()) {
        n.Read = n.Empty = true;
        return n;
    }
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    bool headed = false;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = Trimmed(text.substr(at, end - at));
        at = end + 1;
        if (line.empty()) continue;
        if (!headed) {
            if (line != Heading) return n;
            headed = true;
            continue;
        }
        const size_t eq = line.find('=');
        if (eq != std::string::npos) n.Keys[Trimmed(line.substr(0, eq))].push_back(Trimmed(line.substr(eq + 1)));
    }
    n.Read = headed;
    return n;
}

// The one value of a key: false with why not (missing, or given twice apart).
bool OneValue(const NoteKeys& n, const std::string& key, std::string& value, std::string& why) {
    const auto it = n.Keys.find(key);
    if (it == n.Keys.end()) {
        why = "its note gives no " + key;
        return false;
    }
    for (const std::string& v : it->second)
        if (v != it->second.front()) {
            why = "its note gives " + key + " twice (" + it->second.front() + " and " + v + ")";
            return false;
        }
    value = it->second.front();
    return true;
}

// A whole number of a key, within lo..hi and, when a list is given, one of it.
bool Number(const NoteKeys& n, const std::string& key, std::initializer_list<int64_t> allowed, int64_t lo, int64_t hi,
            int64_t& out, std::string& why) {
    std::string text;
    if (!OneValue(n, key, text, why)) return false;
    int64_t v = 0;
    if (!Whole(text, lo, hi, v) || (allowed.size() > 0 && std::find(allowed.begin(), allowed.end(), v) == allowed.end())) {
        why = "its note gives " + key + "=" + text;
        return false;
    }
    out = v;
    return true;
}

// The capture file a note names, as the length of what it holds: a plain
// file of the note's own folder (no path, no link), not a note, and named by
// no other note of the folder. -1 when it is none of these.
int64_t OwnFileBytes(const std::string& folder, const std::string& name, const std::map<std::string, int>& namedBy,
                     std::string& path) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return -1;
    if (ExtensionPart(name) == "take") return -1;
    const auto it = namedBy.find(name);
    if (it != namedBy.end() && it->second > 1) return -1;
    path = JoinPath(folder, name);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return st.st_size;
}

enum class NoteIs { Nothing, Take, Unknown };

NoteIs ReadNote(const std::string& notePath, const NoteKeys& n, const std::map<std::string, int>& namedBy,
                TakeNote& t) {
    t.Path = notePath;
    if (!n.Read) {
        t.Unknown = "its note cannot be read";
        return NoteIs::Unknown;
    }
    const std::string folder = FolderPart(notePath);
    // Captured bytes of its own are what make it worth keeping.
    for (const char* key : {"Left", "Right"}) {
        const auto it = n.Keys.find(key);
        if (it == n.Keys.end()) continue;
        for (const std::string& name : it->second) {
            std::string path;
            if (OwnFileBytes(folder, name, namedBy, path) > 0 &&
                std::find(t.Files.begin(), t.Files.end(), path) == t.Files.end())
                t.Files.push_back(path);
        }
    }
    if (n.Empty || t.Files.empty()) return NoteIs::Nothing;
    int64_t rate = 0, channels = 0, fileBits = 0, sampleBits = 0, started = 0;
    std::string why, left, right;
    const bool known = Number(n, "Rate", {}, MinFormatRate, MaxFormatRate, rate, why) &&
                       Number(n, "Channels", {1, 2}, 1, 2, channels, why) &&
                       Number(n, "FileBits", {8, 16}, 8, 16, fileBits, why) &&
                       Number(n, "SampleBits", {8, 16}, 8, 16, sampleBits, why) && OneValue(n, "Left", left, why) &&
                       (channels == 1 || OneValue(n, "Right", right, why));
    int64_t leftBytes = -1, rightBytes = -1;
    if (known) {
        leftBytes = OwnFileBytes(folder, left, namedBy, t.Left);
        if (channels == 2 && right != left) rightBytes = OwnFileBytes(folder, right, namedBy, t.Right);
        if (leftBytes < 0) why = "its note gives Left=" + left + ", which is not a capture file of its own";
        else if (channels == 2 && rightBytes < 0)
            why = "its note gives Right=" + right + ", which is not a capture file of its own";
    }
    if (!why.empty()) {
        t.Left.clear();
        t.Right.clear();
        t.Unknown = why;
        return NoteIs::Unknown;
    }
    if (channels == 1) t.Right.clear();
    t.Rate = static_cast<int32_t>(rate);
    t.Channels = static_cast<int32_t>(channels);
    t.FileBits = static_cast<int32_t>(fileBits);
    t.SampleBits = static_cast<int32_t>(sampleBits);
    // Only the time is lost when the note's is not one.
    std::string when, ignored;
    t.Started = OneValue(n, "Started", when, ignored) && Whole(when, 0, INT64_C(100000000000), started) ? started : -1;
    // A kill may leave one file a part of a block ahead: the frames both hold.
    const int64_t bytes = channels == 2 ? std::min(leftBytes, rightBytes) : leftBytes;
    t.Samples = std::min<int64_t>(bytes / 2, MaxRecordedSamples);
    t.Files.clear();
    return NoteIs::Take;
}

std::vector<std::string> SubFolders(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (it->is_directory(kind) && !it->is_symlink(kind)) out.push_back(it->path().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A take to offer, or the files of one that cannot be opened.
bool HoldsTake(const std::string& folder) {
    const std::vector<TakeNote> notes = TakeNotesIn(folder);
    return std::any_of(notes.begin(), notes.end(),
                       [](const TakeNote& t) { return t.Samples > 0 || !t.Unknown.empty(); });
}

bool Listed(const std::vector<std::string>& list, const std::string& f) {
    return std::find(list.begin(), list.end(), f) != list.end();
}

// The files a note keeps, itself with them; with 'everything', those of a
// note that names none that can be known: every file of its folder.
std::vector<std::string> FilesOf(const TakeNote& t, const std::vector<std::string>& everything) {
    if (!t.Unknown.empty() && t.Files.empty()) return everything;
    std::vector<std::string> files{t.Path};
    if (!t.Unknown.empty()) files.insert(files.end(), t.Files.begin(), t.Files.end());
    else {
        files.push_back(t.Left);
        if (t.Channels == 2) files.push_back(t.Right);
    }
    return files;
}

// Everything of a claimed folder that no note keeps goes.
void KeepOnlyTakes(const std::string& folder) {
    const std::vector<std::string> keep = NotedTakeFiles(folder);
    for (const std::string& f : ListFiles(folder))
        if (!Listed(keep, f)) RemoveFile(f);
    for (const std::string& sub : SubFolders(folder)) {
        std::error_code ec;
        std::filesystem::remove_all(sub, ec);
    }
}

// Moves a folder holding a take into this run's folder: a rename, so the take
// is in one place or the other whatever happens meanwhile.
bool Claim(const std::string& folder) {
    if (SessionTempDir.empty()) return false;
    for (int n = 1; n < 1000; ++n) {
        const std::string to =
            JoinPath(SessionTempDir, "take-" + NamePart(folder) + (n == 1 ? "" : "-" + std::to_string(n)));
        if (PathExists(to)) continue;
        if (std::rename(folder.c_str(), to.c_str()) != 0) return false;
        KeepOnlyTakes(to);
        return true;
    }
    return false;
}

} // namespace

std::string NoteTake(const TakeNote& take) {
    const std::string path = NewTempFileName("take");
    if (path.empty()) return {};
    if (!WriteFileAtomic(path, NoteText(take))) {
        DeleteRunFolderFile(path);
        return {};
    }
    return path;
}

void ForgetTake(std::string& notePath) {
    if (!notePath.empty()) DeleteRunFolderFile(notePath);
    notePath.clear();
}

std::vector<TakeNote> TakeNotesIn(const std::string& folder) {
    std::vector<std::string> notes;
    for (const std::string& f : ListFiles(folder))
        if (ExtensionPart(f) == "take") notes.push_back(f);
    std::sort(notes.begin(), notes.end());
    std::vector<NoteKeys> keys;
    // A file two notes name is neither's own.
    std::map<std::string, int> namedBy;
    for (const std::string& f : notes) {
        keys.push_back(ParseNote(f));
        std::vector<std::string> names;
        for (const char* key : {"Left", "Right"})
            if (const auto it = keys.back().Keys.find(key); it != keys.back().Keys.end())
                names.insert(names.end(), it->second.begin(), it->second.end());
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        for (const std::string& n : names) ++namedBy[n];
    }
    std::vector<TakeNote> out;
    for (size_t i = 0; i < notes.size(); ++i) {
        TakeNote t;
        if (ReadNote(notes[i], keys[i], namedBy, t) != NoteIs::Nothing) out.push_back(t);
    }
    return out;
}

bool ClaimTakes(const std::string& staleFolder) {
    bool ok = true;
    // Takes that run had claimed itself and not yet offered.
    for (const std::string& sub : SubFolders(staleFolder))
        if (HoldsTake(sub) && !Claim(sub)) ok = false;
    if (HoldsTake(staleFolder) && !Claim(staleFolder)) ok = false;
    return ok;
}

namespace {

std::vector<TakeNote> ClaimedTakes(bool openable) {
    std::vector<TakeNote> out;
    if (SessionTempDir.empty()) return out;
    for (const std::string& sub : SubFolders(SessionTempDir))
        for (const TakeNote& t : TakeNotesIn(sub))
            if (openable ? t.Unknown.empty() && t.Samples > 0 : !t.Unknown.empty()) out.push_back(t);
    return out;
}

// A folder of a claimed take: inside this run's folder, not that folder itself.
bool ClaimedFolder(const std::string& folder) {
    return !SessionTempDir.empty() && !SamePath(folder, SessionTempDir) && PathInside(folder, SessionTempDir);
}

} // namespace

std::vector<TakeNote> TakesToOffer() { return ClaimedTakes(true); }

std::vector<TakeNote> TakesThatCannotBeOpened() { return ClaimedTakes(false); }

std::string KeepTakeFiles(const TakeNote& take) {
    const std::string folder = FolderPart(take.Path);
    if (!ClaimedFolder(folder)) return folder;
    // Every file of the folder that no take to be offered keeps.
    std::vector<std::string> others;
    for (const TakeNote& t : TakeNotesIn(folder))
        if (t.Unknown.empty()) {
            const std::vector<std::string> f = FilesOf(t, {});
            others.insert(others.end(), f.begin(), f.end());
        }
    std::vector<std::string> all;
    for (const std::string& f : ListFiles(folder))
        if (!Listed(others, f)) all.push_back(f);
    const std::vector<std::string> files = FilesOf(take, all);
    // Beside the run folders, under a name no sweep takes.
    for (int n = 1; n < 1000; ++n) {
        const std::string to =
            JoinPath(FolderPart(SessionTempDir), "kept-" + NamePart(folder) + (n == 1 ? "" : "-" + std::to_string(n)));
        if (!MakeDirectoryExclusive(to)) {
            if (PathExists(to)) continue;
            return folder;
        }
        ::chmod(to.c_str(), 0700);
        std::vector<std::string> moved;
        for (const std::string& f : files) {
            if (std::rename(f.c_str(), JoinPath(to, NamePart(f)).c_str()) == 0) {
                moved.push_back(f);
                continue;
            }
            // All or none: those moved go back, and the take stays unsettled
            // where it is, so it outlives the run.
            for (const std::string& m : moved) std::rename(JoinPath(to, NamePart(m)).c_str(), m.c_str());
            RemoveDirectory(to);
            return folder;
        }
        RemoveDirectory(folder);
        return to;
    }
    return folder;
}

void DropClaimedTake(const TakeNote& take) {
    const std::string folder = FolderPart(take.Path);
    if (!ClaimedFolder(folder)) return;
    for (const std::string& f : {take.Path, take.Left, take.Right})
        if (!f.empty() && SamePath(FolderPart(f), folder)) RemoveFile(f);
    RemoveDirectory(folder);
}

std::vector<std::string> NotedTakeFiles(const std::string& folder) {
    std::vector<std::string> keep;
    const std::vector<std::string> everything = ListFiles(folder);
    for (const TakeNote& t : TakeNotesIn(folder)) {
        if (t.Unknown.empty() && t.Samples == 0) continue;
        for (const std::string& f : FilesOf(t, everything))
            if (!Listed(keep, f)) keep.push_back(f);
    }
    return keep;
}

std::vector<std::string> SettledTakeFolders(const std::string& folder) {
    std::vector<std::string> out;
    for (const std::string& sub : SubFolders(folder))
        if (!HoldsTake(sub)) out.push_back(sub);
    return out;
}

} // namespace zv
