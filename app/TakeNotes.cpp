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

// A plain file of the folder itself: no path, no link.
bool PlainFileOf(const std::string& folder, const std::string& name, std::string& path, int64_t& bytes) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return false;
    path = JoinPath(folder, name);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    bytes = st.st_size;
    return true;
}

bool ReadNote(const std::string& notePath, TakeNote& t) {
    std::string text;
    if (FileLength(notePath) > 4096 || !ReadWholeFile(notePath, text)) return false;
    std::map<std::string, std::string> keys;
    size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (first) {
            if (line != Heading) return false;
            first = false;
            continue;
        }
        const size_t eq = line.find('=');
        if (eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    int64_t rate = 0, channels = 0, fileBits = 0, sampleBits = 0, started = 0;
    if (first || !Whole(keys["Rate"], MinFormatRate, MaxFormatRate, rate) || !Whole(keys["Channels"], 1, 2, channels) ||
        !Whole(keys["FileBits"], 8, 16, fileBits) || !Whole(keys["SampleBits"], 8, 16, sampleBits) ||
        (fileBits != 8 && fileBits != 16) || (sampleBits != 8 && sampleBits != 16) ||
        !Whole(keys["Started"], 0, INT64_C(100000000000), started))
        return false;
    const std::string folder = FolderPart(notePath);
    int64_t leftBytes = 0, rightBytes = 0;
    if (!PlainFileOf(folder, keys["Left"], t.Left, leftBytes)) return false;
    if (channels == 2 && !PlainFileOf(folder, keys["Right"], t.Right, rightBytes)) return false;
    if (channels == 1) t.Right.clear();
    t.Rate = static_cast<int32_t>(rate);
    t.Channels = static_cast<int32_t>(channels);
    t.FileBits = static_cast<int32_t>(fileBits);
    t.SampleBits = static_cast<int32_t>(sampleBits);
    t.Started = started;
    // A kill may leave one file a part of a block ahead: the frames both hold.
    const int64_t bytes = channels == 2 ? std::min(leftBytes, rightBytes) : leftBytes;
    t.Samples = std::min<int64_t>(bytes / 2, MaxRecordedSamples);
    t.Path = notePath;
    return true;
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

bool HoldsTake(const std::string& folder) {
    const std::vector<TakeNote> notes = TakeNotesIn(folder);
    return std::any_of(notes.begin(), notes.end(), [](const TakeNote& t) { return t.Samples > 0; });
}

// Everything of a claimed folder that no note keeps goes.
void KeepOnlyTakes(const std::string& folder) {
    const std::vector<std::string> keep = NotedTakeFiles(folder);
    for (const std::string& f : ListFiles(folder))
        if (std::find(keep.begin(), keep.end(), f) == keep.end()) RemoveFile(f);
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
    std::vector<TakeNote> out;
    std::vector<std::string> files = ListFiles(folder);
    std::sort(files.begin(), files.end());
    for (const std::string& f : files) {
        if (ExtensionPart(f) != "take") continue;
        TakeNote t;
        if (ReadNote(f, t)) out.push_back(t);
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

std::vector<TakeNote> TakesToOffer() {
    std::vector<TakeNote> out;
    if (SessionTempDir.empty()) return out;
    for (const std::string& sub : SubFolders(SessionTempDir))
        for (const TakeNote& t : TakeNotesIn(sub))
            if (t.Samples > 0) out.push_back(t);
    return out;
}

void DropClaimedTake(const TakeNote& take) {
    const std::string folder = FolderPart(take.Path);
    if (SessionTempDir.empty() || SamePath(folder, SessionTempDir) || !PathInside(folder, SessionTempDir)) return;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

std::vector<std::string> NotedTakeFiles(const std::string& folder) {
    std::vector<std::string> keep;
    for (const TakeNote& t : TakeNotesIn(folder)) {
        if (t.Samples == 0) continue;
        keep.push_back(t.Path);
        keep.push_back(t.Left);
        if (t.Channels == 2) keep.push_back(t.Right);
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
