#include "edit/core/OwnClipboard.h"
#include "app/AppGlobals.h"
#include "app/FileHelpers.h"
#include "app/ProgressSeam.h"
#include "dsp/ConvertBitFormat.h"
#include "formats/OpenAudioMod.h"
#include "platform/CommandTrap.h"
#include "platform/Dialogs.h"
#include "platform/Env.h"
#include "platform/FileReplacer.h"
#include "platform/LittleEndian.h"
#include "platform/Paths.h"
#include "platform/PrivateFile.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include "storage/DiskSpaceCheck.h"
#include "storage/FileMemoClass.h"
#include "storage/WoroFileBlockMod.h"
#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <span>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace zv {

int32_t ClipPointer = 0;
std::unique_ptr<BlockCarrBuffClass> ClipBufferLeft;
std::unique_ptr<BlockCarrBuffClass> ClipBufferRight;

namespace {

const char* const InfoLeftName = "InfoLeft.dat";
const char* const InfoRightName = "InfoRight.dat";
// An info file of a clip is a few numbers per block, and names a file for
// each block it made file-resident; a list far larger is not one. At these
// limits a refusal comes at once and a paste stays short.
constexpr int64_t MaxInfoFileBytes = int64_t(16) << 20;
constexpr uint32_t MaxClipFiles = 16384;
// Marks the change times that follow the identities (a list written before
// they were kept has none).
constexpr uint32_t ChangeTimesTag = 0x6D695443;   // "CTim"

// A field's leading number rounded to a whole number, or false when it is out of 32 bits.
bool FieldNumber(const std::string& field, int32_t& out) {
    const double v = RoundHalfEven(ValClamped(field));
    if (!(v >= INT32_MIN && v <= INT32_MAX)) return false;
    out = static_cast<int32_t>(v);
    return true;
}

void ShowClipNotFound() { MsgBox(ClipNotFoundText, vbOKOnly, ClipNotFoundTitle); }

// The bytes the entry reads from its file, from its offset on.
int64_t EntryBytes(const FileListEntryView& e) {
    if (e.Code == FileListEntry::CodeBlockFile) return 2 * int64_t(e.Length);
    const int64_t bps = e.Bits / 8, frame = bps * e.Channels;
    return (int64_t(e.Length) - 1) * frame + bps;
}

bool NamesFile(int32_t code) { return code == FileListEntry::CodeBlockFile || code == FileListEntry::CodeOrgFile; }

// The files of a list numbered in the order it first names them: the order
// of an info file's identities.
class FileOrder {
public:
    // The file's number, and whether this is its first mention.
    std::pair<size_t, bool> Add(std::string_view name) {
        if (auto at = Index.find(name); at != Index.end()) return {at->second, false};
        Index.emplace(std::string(name), Names.size());
        Names.emplace_back(name);
        return {Names.size() - 1, true};
    }
    // The file's number, or npos for a name not met before.
    size_t Find(std::string_view name) const {
        auto at = Index.find(name);
        return at == Index.end() ? std::string::npos : at->second;
    }
    std::vector<std::string> Names;

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, size_t, Hash, std::equal_to<>> Index;
};

void AppendLe64(std::string& bytes, uint64_t v) {
    AppendLe32(bytes, static_cast<uint32_t>(v));
    AppendLe32(bytes, static_cast<uint32_t>(v >> 32));
}
uint64_t GetLe64(const char* p) { return uint64_t(GetLe32(p)) | uint64_t(GetLe32(p + 4)) << 32; }
constexpr size_t IdentityBytes = 32;

// Exactly n bytes from position pos, or false.
bool ReadAt(int fd, void* to, size_t n, int64_t pos) {
    auto* p = static_cast<char*>(to);
    while (n > 0) {
        const ssize_t r = ::pread(fd, p, n, static_cast<off_t>(pos));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        pos += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// Up to n bytes from position pos: how many there were, or -1.
int64_t ReadUpTo(int fd, void* to, size_t n, int64_t pos) {
    auto* p = static_cast<char*>(to);
    size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, p + got, n - got, static_cast<off_t>(pos + int64_t(got)));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        got += static_cast<size_t>(r);
    }
    return static_cast<int64_t>(got);
}

// The file as the copy recorded it; a list without change times compares without them.
bool SameSource(FileIdentity now, const FileIdentity& recorded, bool changeTimes) {
    if (!changeTimes) now.ChangedNs = recorded.ChangedNs;
    return now == recorded;
}

// An info file opened for reading. Open checks its size and reads the
// identities after its list; the list itself is read a piece at a time by
// Walk, so a list costs no memory of its own size and a damaged one is
// refused as soon as it is met.
class InfoFile {
public:
    InfoFile() = default;
    InfoFile(const InfoFile&) = delete;
    InfoFile& operator=(const InfoFile&) = delete;
    ~InfoFile() {
        if (Fd >= 0) ::close(Fd);
    }

    bool Open(const std::string& path) {
        Fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat st;
        if (Fd < 0 || ::fstat(Fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 12 ||
            st.st_size > MaxInfoFileBytes)
            return false;
        Opened = FileIdentityOfStat(st);
        const int64_t size = st.st_size;
        char head[4];
        if (!ReadAt(Fd, head, 4, 0)) return false;
        const int64_t last = static_cast<int32_t>(GetLe32(head));
        Elements = last + 1;
        const int64_t listBytes = Elements * 4;
        if (last < 1 || listBytes + 4 > size || !ReadAt(Fd, head, 4, listBytes)) return false;
        // The identities are read only when the file holds as many as it counts.
        const uint32_t count = GetLe32(head);
        const int64_t idBytes = int64_t(count) * int64_t(IdentityBytes);
        if (count > MaxClipFiles || listBytes + 4 + idBytes > size) return false;
        std::string ids(static_cast<size_t>(idBytes), '\0');
        if (!ReadAt(Fd, ids.data(), ids.size(), listBytes + 4)) return false;
        Sources.resize(count);
        const char* p = ids.data();
        for (FileIdentity& id : Sources) {
            id.Device = GetLe64(p);
            id.Inode = GetLe64(p + 8);
            id.Size = static_cast<int64_t>(GetLe64(p + 16));
            id.ModifiedNs = static_cast<int64_t>(GetLe64(p + 24));
            p += IdentityBytes;
        }
        // The change times, where the copy wrote them; any other bytes after
        // the identities (left by an earlier, longer list) are ignored.
        const int64_t at = listBytes + 4 + idBytes;
        if (at + 4 <= size && ReadAt(Fd, head, 4, at) && GetLe32(head) == ChangeTimesTag) {
            std::string times(size_t(count) * 8, '\0');
            if (at + 4 + int64_t(times.size()) > size || !ReadAt(Fd, times.data(), times.size(), at + 4)) return false;
            for (size_t i = 0; i < Sources.size(); ++i) Sources[i].ChangedNs = static_cast<int64_t>(GetLe64(times.data() + 8 * i));
            ChangeTimes = true;
        }
        return true;
    }

    // Every entry in order through f, with the checks of the list's form;
    // false for a damaged list, a failed read, or when f said stop.
    bool Walk(const std::function<bool(const FileListEntryView&)>& f) {
        // Whole entries always fit: a name longer than this is no path.
        constexpr size_t PieceElements = 1 << 16;
        std::vector<int32_t> piece(PieceElements);
        int64_t from = 0;   // the list's element at piece[0]
        size_t have = 0, p = 0;
        auto readOn = [&] {
            // What is left of the piece moves to its start, and the rest fills from the file.
            std::copy(piece.begin() + static_cast<std::ptrdiff_t>(p), piece.begin() + static_cast<std::ptrdiff_t>(have),
                      piece.begin());
            from += static_cast<int64_t>(p);
            have -= p;
            p = 0;
            const auto n = static_cast<size_t>(std::min<int64_t>(int64_t(PieceElements - have), Elements - from - int64_t(have)));
            if (n == 0 || !ReadAt(Fd, piece.data() + have, n * 4, (from + int64_t(have)) * 4)) return false;
            for (size_t i = have; i < have + n; ++i)
                piece[i] = static_cast<int32_t>(GetLe32(reinterpret_cast<const char*>(&piece[i])));
            have += n;
            return true;
        };
        if (!readOn()) return false;
        const int64_t N = piece[1];
        // Each entry takes at least 8 elements.
        if (N < 0 || N > (Elements - 2) / 8) return false;
        p = 2;
        int64_t total = 0;
        std::string decoded, why;
        for (int64_t i = 0; i < N; ++i) {
            FileListEntryView e;
            EntryDecode d;
            while ((d = DecodeFileListEntry(std::span<const int32_t>(piece.data(), have), p, e, decoded, why)) ==
                   EntryDecode::Short) {
                if (!readOn()) return false;
            }
            if (d != EntryDecode::Ok) return false;
            total += e.Length;
            if (total > INT32_MAX || !f(e)) return false;
        }
        return true;
    }

    // The whole list, for a caller that keeps it.
    bool ReadList(std::vector<int32_t>& list) {
        list.resize(static_cast<size_t>(Elements));
        if (!ReadAt(Fd, list.data(), list.size() * 4, 0)) return false;
        for (int32_t& v : list) v = static_cast<int32_t>(GetLe32(reinterpret_cast<const char*>(&v)));
        return true;
    }

    // Nothing was written to the file since it was opened.
    bool Unchanged() const {
        struct stat st;
        return ::fstat(Fd, &st) == 0 && FileIdentityOfStat(st) == Opened;
    }

    std::vector<FileIdentity> Sources;
    bool ChangeTimes = false;

private:
    int Fd = -1;
    int64_t Elements = 0;   // the list's, element 0 holding its last index
    FileIdentity Opened;
};

// The checks of a foreign list, one entry at a time: every file it names is
// a block file in a run folder of this program or an openable audio file,
// and the one the copy recorded (each looked at once, however many entries
// name it); every entry lies inside its file and follows the one before it
// without a gap; at the end the lengths add up to the clip's and every
// recorded file was named.
class ListCheck {
public:
    ListCheck(const std::vector<FileIdentity>& recorded, bool changeTimes)
        : Recorded(recorded), ChangeTimes(changeTimes), TempRoot(RealFolder(zv::TempRoot)) {}

    bool Entry(const FileListEntryView& e) {
        if (e.WavePos != Next || e.Length < 1) return false;
        Next += e.Length;
        if (e.Code == FileListEntry::CodeSilence) return true;
        if (!NamesFile(e.Code)) return false;
        size_t k;
        if (Known) {
            // The files were looked at already: a name not met then is no longer the list that was checked.
            k = Files.Find(e.Name);
            if (k == std::string::npos) return false;
        } else {
            const auto [index, fresh] = Files.Add(e.Name);
            k = index;
            if (fresh && !LookAt(std::string(e.Name), k)) return false;
        }
        LastFile = k;
        const Source& s = Sources[k];
        if (!(s.RunFolder || (e.Code == FileListEntry::CodeOrgFile && s.Audio))) return false;
        return e.FileOffset >= 1 && int64_t(e.FileOffset) - 1 + EntryBytes(e) <= s.Size;
    }
    bool Finish(int32_t statedLength) const {
        return Files.Names.size() == Recorded.size() && Next - 1 == statedLength;
    }
    // For a second walk of the same list: its files are those found in the first.
    void Again() {
        Known = true;
        Next = 1;
    }

    ClipListCheck Refusal() const { return Changed.empty() ? ClipListCheck::Damaged : ClipListCheck::SourceChanged; }
    struct Source {
        bool RunFolder = false, Audio = false;
        int64_t Size = 0;
    };
    FileOrder Files;
    std::vector<Source> Sources;
    size_t LastFile = 0;   // the file of the entry last passed
    std::string Changed;   // the file no longer as the copy recorded it

private:
    static std::string RealFolder(const std::string& path) {
        if (path.empty()) return {};
        char* real = ::realpath(path.c_str(), nullptr);
        std::string out = real ? real : "";
        std::free(real);
        return out;
    }
    // A folder named kv and a number right under the temporary root, where
    // every instance of this user keeps its run folder; found once a folder.
    bool RunFolderOf(const std::string& name) {
        const std::string folder = FolderPart(name), leaf = NamePart(folder);
        if (TempRoot.empty() || leaf.size() < 3 || leaf.compare(0, 2, "kv") != 0 ||
            !std::all_of(leaf.begin() + 2, leaf.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        auto [at, fresh] = Folders.try_emplace(folder, false);
        if (fresh) {
            const std::string real = RealFolder(folder);
            at->second = !real.empty() && FolderPart(real) == TempRoot && NamePart(real) == leaf;
        }
        return at->second;
    }
    bool LookAt(const std::string& name, size_t k) {
        if (k >= Recorded.size()) return false;
        Source s;
        s.Audio = IsOpenableAudioExtension(name);
        struct stat st;
        // A run folder holds only what an instance wrote there, never a link to elsewhere.
        s.RunFolder = RunFolderOf(name) && ::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        if (!s.RunFolder && !(s.Audio && ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode))) return false;
        const FileIdentity now = FileIdentityOfStat(st);
        if (!SameSource(now, Recorded[k], ChangeTimes)) {
            Changed = name;
            return false;
        }
        s.Size = now.Size;
        Sources.push_back(s);
        return true;
    }

    const std::vector<FileIdentity>& Recorded;
    bool ChangeTimes;
    std::string TempRoot;
    std::unordered_map<std::string, bool> Folders;
    int64_t Next = 1;
    bool Known = false;
};

// The samples of a checked list read into new memory blocks of this
// instance, entry by entry as the list is walked again (a file this instance
// holds itself is not read: new blocks point at it, as in any list of its
// own). A few files are held open at a time, each with a window of its
// bytes, so neighbouring entries share one read; the samples gather into
// blocks of the store's standard length. Blocks not handed over go with the
// reader.
class ClipSamples {
public:
    ClipSamples(const std::vector<std::string>& names, int32_t length, ProgressShown& bar)
        : Names(names), Length(length), Bar(bar), BlockLength(std::max<int32_t>(StoreBlockLength(), 1)) {}
    ClipSamples(const ClipSamples&) = delete;
    ClipSamples& operator=(const ClipSamples&) = delete;
    ~ClipSamples() {
        for (Window& w : Windows)
            if (w.Fd >= 0) ::close(w.Fd);
        for (int32_t b : Made) BlockFree(b);
    }

    void Add(const FileListEntryView& e, size_t file) {
        if (e.Code == FileListEntry::CodeSilence) {
            Pending.resize(Pending.size() + static_cast<size_t>(e.Length), 0);
        } else if (const int32_t held = BlockOverHeldFile(e)) {
            Flush();
            Made.push_back(held);
        } else {
            const bool org = e.Code == FileListEntry::CodeOrgFile;
            const int bps = org ? e.Bits / 8 : 2, stride = org ? e.Channels : 1;
            // Samples per read, so that one read never passes a window.
            const int64_t perRead = (WindowBytes / bps - 1) / stride + 1;
            int64_t pos = int64_t(e.FileOffset) - 1;
            for (int64_t left = e.Length; left > 0;) {
                const int64_t n = std::min({left, perRead, int64_t(BlockLength) - int64_t(Pending.size())});
                const uint8_t* bytes = Bytes(file, pos, ((n - 1) * stride + 1) * bps);
                const size_t at = Pending.size();
                Pending.resize(at + static_cast<size_t>(n));
                DecodeOrgSamples(bytes, n, stride, bps, Pending.data() + at);
                if (Pending.size() >= size_t(BlockLength)) Flush();
                pos += n * stride * bps;
                left -= n;
            }
        }
        if (Pending.size() >= size_t(BlockLength)) Flush();
        Done += e.Length;
        // The bar moves in small steps, not for every entry of a long list.
        if (Done >= NextShown) {
            Bar.Set(double(Done) / double(Length));
            NextShown = Done + std::max<int64_t>(1, Length / 200);
        }
    }

    std::unique_ptr<BlockCarrBuffClass> Finish() {
        Flush();
        auto buf = std::make_unique<BlockCarrBuffClass>();
        std::vector<int32_t> list(1, 0);
        list.insert(list.end(), Made.begin(), Made.end());
        buf->BuffBlocksPutFresh(list);
        Made.clear();
        return buf;
    }

private:
    static constexpr int64_t WindowBytes = 1 << 18, ReadAhead = 1 << 16;
    struct Window {
        size_t File = SIZE_MAX;
        int Fd = -1;
        std::vector<uint8_t> Bytes;
        int64_t Start = 0, Have = 0;
        uint64_t Used = 0;
    };

    // The samples gathered so far become a memory block (silence longer than a block is split).
    void Flush() {
        for (size_t from = 0; from < Pending.size();) {
            const auto n = static_cast<int32_t>(std::min<size_t>(Pending.size() - from, size_t(BlockLength)));
            const int32_t b = BlockNew(n, BlkMemory);
            Made.push_back(b);
            std::copy_n(Pending.data() + from, n, Blocks[b].Samples.data());
            Blocks[b].WavePos = static_cast<int32_t>(Flushed + 1);
            ++BlockSamplesEpoch;
            Flushed += n;
            from += static_cast<size_t>(n);
        }
        Pending.clear();
    }

    // Bytes pos..pos+n-1 of a file (pos from 0), n no more than a window.
    const uint8_t* Bytes(size_t file, int64_t pos, int64_t n) {
        Window* w = nullptr;
        for (Window& c : Windows)
            if (c.File == file) w = &c;
        if (!w) {
            w = &*std::min_element(Windows.begin(), Windows.end(), [](const Window& a, const Window& b) { return a.Used < b.Used; });
            if (w->Fd >= 0) ::close(w->Fd);
            // The window's memory stays for the next file.
            w->File = SIZE_MAX;
            w->Start = w->Have = 0;
            w->Fd = ::open(Names[file].c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
            if (w->Fd < 0) RaiseFileError(errno, Names[file]);
            w->File = file;
        }
        w->Used = ++Uses;
        if (pos < w->Start || pos + n > w->Start + w->Have) {
            // What this entry needs, and as much again as a short read ahead costs little.
            const int64_t ahead = std::min(WindowBytes, std::max(n, ReadAhead));
            if (w->Bytes.size() < size_t(ahead)) w->Bytes.resize(static_cast<size_t>(WindowBytes));
            w->Start = pos;
            w->Have = ReadUpTo(w->Fd, w->Bytes.data(), static_cast<size_t>(ahead), pos);
            if (w->Have < 0) RaiseFileError(errno, Names[file]);
        }
        // A file cut short since it was checked.
        if (pos + n > w->Start + w->Have)
            RaiseVbError(vbErrInputPastEnd, "The clip's audio is shorter than it was: " + Names[file]);
        return w->Bytes.data() + (pos - w->Start);
    }

    const std::vector<std::string>& Names;
    int32_t Length;
    ProgressShown& Bar;
    int32_t BlockLength;
    std::array<Window, 8> Windows;
    uint64_t Uses = 0;
    std::vector<int16_t> Pending;
    std::vector<int32_t> Made;
    int64_t Done = 0, Flushed = 0, NextShown = 0;
};

// The first of the files that is no longer as the copy recorded it; "" when none.
std::string ChangedSource(const std::vector<std::string>& files, const std::vector<FileIdentity>& recorded,
                          bool changeTimes) {
    for (size_t i = 0; i < files.size(); ++i) {
        FileIdentity now;
        if (!FileIdentityOf(files[i], now) || !SameSource(now, recorded[i], changeTimes)) return files[i];
    }
    return {};
}

void ShowSourceChanged(const std::string& file) { MsgBox(ClipSourceChangedText(file), vbOKOnly, ClipNotFoundTitle); }

// One channel of another instance's clip: its info file, checked whole
// before anything is made.
struct ForeignChannel {
    InfoFile File;
    std::unique_ptr<ListCheck> Check;

    // The refusal's message is shown.
    bool Checked(const std::string& path, int32_t length) {
        if (!File.Open(path)) {
            ShowClipNotFound();
            return false;
        }
        Check = std::make_unique<ListCheck>(File.Sources, File.ChangeTimes);
        if (File.Walk([&](const FileListEntryView& e) { return Check->Entry(e); }) && Check->Finish(length)) return true;
        if (Check->Refusal() == ClipListCheck::SourceChanged) ShowSourceChanged(Check->Changed);
        else ShowClipNotFound();
        return false;
    }
    // The samples, read as the list is walked again; null (message shown)
    // when the list or a file changed since it was checked.
    std::unique_ptr<BlockCarrBuffClass> Read(int32_t length, ProgressShown& bar) {
        ClipSamples samples(Check->Files.Names, length, bar);
        Check->Again();
        const bool same = File.Walk([&](const FileListEntryView& e) {
            if (!Check->Entry(e)) return false;
            samples.Add(e, Check->LastFile);
            return true;
        });
        if (!same || !Check->Finish(length) || !File.Unchanged()) {
            ShowClipNotFound();
            return nullptr;
        }
        // A file written to while it was read gave a mixture.
        const std::string changed = ChangedSource(Check->Files.Names, File.Sources, File.ChangeTimes);
        if (!changed.empty()) {
            ShowSourceChanged(changed);
            return nullptr;
        }
        return samples.Finish();
    }
};

// An info file, written over in place as it always was: it is a hand-over
// between running instances, not a document, so it is not forced to the
// disk, and a reader that meets a half-written one refuses it by its checks
// (a copy stays under a millisecond). Only the user may read it: its list
// names the user's files.
void WriteInfoFile(const char* name, const std::string& bytes) {
    const std::string path = JoinPath(AppPath, name);
    const int fd = OpenPrivateFile(path);
    int err = fd >= 0 ? WriteFaults().BeforeWrite(path) : errno;
    for (size_t done = 0; err == 0 && done < bytes.size();) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) err = w < 0 ? errno : ENOSPC;
        else done += static_cast<size_t>(w);
    }
    if (err == 0 && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) err = errno;
    if (fd >= 0 && ::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) RaiseFileError(err, path);
}

// The buffer's blocks written to block files, a duplicate list of them into
// 'clip', and that list into the info file.
void CopyChannel(BlockCarrBuffClass& from, BlockCarrBuffClass& clip, const char* infoName) {
    std::vector<int32_t> blocks;
    from.BuffBlocksGet(blocks);
    for (size_t i = 1; i < blocks.size(); ++i) BlockWriteToFile(blocks[i]);
    from.BuffBlocksGetCopy(blocks);
    clip.BuffBlocksPutFresh(blocks);
    std::vector<int32_t> list;
    clip.BuffBlocksGet(blocks);
    BlocksToFileList(blocks, list);
    WriteInfoFile(infoName, ClipInfoBytes(list));
}

std::unique_ptr<BlockCarrBuffClass> Duplicate(const BlockCarrBuffClass& clip) {
    std::vector<int32_t> blocks;
    clip.BuffBlocksGetCopy(blocks);
    auto buf = std::make_unique<BlockCarrBuffClass>();
    buf->BuffBlocksPutFresh(blocks);
    return buf;
}

// Every sample of the buffer through f, a run at a time.
template <class F>
void MapSamples(BlockCarrBuffClass& buf, F f) {
    std::vector<int16_t> run;
    for (int64_t from = 1; from <= buf.WaveINos; from += 65536) {
        const auto n = static_cast<int32_t>(std::min<int64_t>(65536, buf.WaveINos - from + 1));
        run.resize(static_cast<size_t>(n));
        buf.ReadRange(static_cast<int32_t>(from), n, run.data());
        for (int16_t& v : run) v = f(v);
        buf.WriteRange(static_cast<int32_t>(from), n, run.data());
    }
}

bool PasteClip(std::unique_ptr<BlockCarrBuffClass>& left, std::unique_ptr<BlockCarrBuffClass>& right, int32_t chn,
               const FileMemoClass* target, ProgressShown& bar) {
    OwnClipFields f;
    if (!OwnClipTextParse(Clipboard().GetText(), f)) {
        ShowClipNotFound();
        return false;
    }
    if (target && f.Rate != target->WavFmtFreq) {
        const std::string q = "The sampling rate of the audio found in clipboard is different\r\n" + NumText(f.Rate) +
                              " Hz\r\nThis will be pasted with different pitch and duration\r\n"
                              "It is recommended to make the formats same before copying\r\n"
                              "Do you wish to proceed anyway?";
        if (MsgBox(q, vbYesNo) != vbYes) {
            ShowClipNotFound();
            return false;
        }
    }
    if (f.ClipId != ClipPointer || !ClipBufferLeft) {
        // Another instance's clip: everything is checked and read before the
        // clip held here is replaced, so a refusal changes nothing.
        const bool two = f.ChannelsText == "2";
        if (f.Channels == 2 && !two) {
            ShowClipNotFound();
            return false;
        }
        ForeignChannel l, r;
        if (!l.Checked(JoinPath(f.Folder, InfoLeftName), f.Length) ||
            (two && !r.Checked(JoinPath(f.Folder, InfoRightName), f.Length)))
            return false;
        if (!DiskSpaceCheck((two ? 4 : 2) * int64_t(f.Length))) return false;
        auto newL = l.Read(f.Length, bar);
        if (!newL) return false;
        std::unique_ptr<BlockCarrBuffClass> newR;
        if (two && !(newR = r.Read(f.Length, bar))) return false;
        ClipBufferLeft = std::move(newL);
        ClipBufferRight = std::move(newR);
        ClipPointer = f.ClipId;
    }
    if (f.Channels == 2 && !ClipBufferRight) {
        ShowClipNotFound();
        return false;
    }
    if (f.Channels == 1) {
        if (chn == 0 || chn == 1) left = Duplicate(*ClipBufferLeft);
        if (chn == 0 || chn == 2) right = Duplicate(*ClipBufferLeft);
    } else {
        left = Duplicate(*ClipBufferLeft);
        right = Duplicate(*ClipBufferRight);
    }
    if (target) {
        const bool widen = f.Bits == 8 && target->WavFmtBits == 16, narrow = f.Bits == 16 && target->WavFmtBits == 8;
        for (int32_t c = 1; c <= 2 && (widen || narrow); ++c) {
            if (c == 1 ? chn == 2 : chn == 1) continue;
            BlockCarrBuffClass& b = c == 1 ? *left : *right;
            if (widen) MapSamples(b, ClipSample8To16);
            else MapSamples(b, ClipSample16To8);
        }
    }
    return true;
}

} // namespace

std::string OwnClipTextMake(const OwnClipFields& f) {
    return std::string(OwnClipMarker) + "," + f.ChannelsText + "," + NumText(f.Length) + "," + NumText(f.Bits) + "," +
           NumText(f.Rate) + ",ClipPointer:" + NumText(f.ClipId) + "," + f.Folder;
}

bool OwnClipTextParse(const std::string& text, OwnClipFields& out) {
    std::vector<std::string> fields;
    size_t from = 0;
    for (int i = 0; i < 6; ++i) {
        const size_t comma = text.find(',', from);
        if (comma == std::string::npos) return false;
        fields.push_back(text.substr(from, comma - from));
        from = comma + 1;
    }
    fields.push_back(text.substr(from));
    if (fields[0] != OwnClipMarker) return false;
    OwnClipFields f;
    f.ChannelsText = fields[1];
    f.Folder = fields[6];
    if (!FieldNumber(fields[1], f.Channels) || !FieldNumber(fields[2], f.Length) || !FieldNumber(fields[3], f.Bits) ||
        !FieldNumber(fields[4], f.Rate))
        return false;
    const std::vector<std::string> id = Split(fields[5], ":");
    if (id.size() >= 2 && !FieldNumber(id[1], f.ClipId)) return false;
    if ((f.Channels != 1 && f.Channels != 2) || f.Length < 1 || (f.Bits != 8 && f.Bits != 16) || f.Rate < 1000 ||
        f.Rate > 200000 || f.Folder.empty())
        return false;
    out = std::move(f);
    return true;
}

std::string ClipSourceChangedText(const std::string& changedFile) {
    return "The audio of the clip was changed after it was copied:\r\n" + changedFile +
           "\r\nCopy it again to paste it.";
}

std::string ClipInfoBytes(const std::vector<int32_t>& list) {
    std::vector<FileIdentity> sources;
    FileOrder files;
    ForEachFileListEntry(list, [&](const FileListEntryView& e) {
        if (!NamesFile(e.Code) || !files.Add(e.Name).second) return true;
        FileIdentity id;
        if (!FileIdentityOf(std::string(e.Name), id))
            RaiseVbError(vbErrFileNotFound, "The clip's audio is missing: " + std::string(e.Name));
        sources.push_back(id);
        return true;
    });
    std::string bytes;
    bytes.reserve(list.size() * 4 + 8 + sources.size() * (IdentityBytes + 8));
    for (int32_t v : list) AppendLe32(bytes, static_cast<uint32_t>(v));
    AppendLe32(bytes, static_cast<uint32_t>(sources.size()));
    for (const FileIdentity& id : sources) {
        AppendLe64(bytes, id.Device);
        AppendLe64(bytes, id.Inode);
        AppendLe64(bytes, static_cast<uint64_t>(id.Size));
        AppendLe64(bytes, static_cast<uint64_t>(id.ModifiedNs));
    }
    AppendLe32(bytes, ChangeTimesTag);
    for (const FileIdentity& id : sources) AppendLe64(bytes, static_cast<uint64_t>(id.ChangedNs));
    return bytes;
}

bool ReadClipInfoFile(const std::string& path, ClipInfo& info) {
    info = {};
    InfoFile file;
    if (!file.Open(path) || !file.ReadList(info.List)) {
        info = {};
        return false;
    }
    info.Sources = std::move(file.Sources);
    info.ChangeTimes = file.ChangeTimes;
    return true;
}

ClipListCheck CheckClipList(const ClipInfo& info, int32_t statedLength, std::string* changed) {
    ListCheck check(info.Sources, info.ChangeTimes);
    bool fits = false;
    try {
        ForEachFileListEntry(info.List, [&](const FileListEntryView& e) { return fits = check.Entry(e); });
    } catch (const VbError&) {
        fits = false;
    }
    if (changed) *changed = check.Changed;
    if (fits && check.Finish(statedLength)) return ClipListCheck::Fits;
    return check.Refusal();
}

bool CopyToOwnClipboard(int32_t chn, int32_t bits, int32_t rate, BlockCarrBuffClass& left, BlockCarrBuffClass& right) {
    int64_t need = 0;
    if (chn == 0 || chn == 1) need += 2 * int64_t(left.WaveINos);
    if (chn == 0 || chn == 2) need += 2 * int64_t(right.WaveINos);
    auto copy = [&] {
        if (!DiskSpaceCheck(need)) return false;
        OwnClipFields f;
        ClipBufferLeft = std::make_unique<BlockCarrBuffClass>();
        ClipBufferRight.reset();
        // The text goes last, so another instance never reads half-written files under a new identifier.
        ClipPointer = 0;
        if (chn == 0) {
            ClipBufferRight = std::make_unique<BlockCarrBuffClass>();
            f.ChannelsText = "2";
            f.Length = left.WaveINos;
            CopyChannel(left, *ClipBufferLeft, InfoLeftName);
            CopyChannel(right, *ClipBufferRight, InfoRightName);
        } else {
            BlockCarrBuffClass& from = chn == 2 ? right : left;
            f.ChannelsText = "1";
            f.Length = from.WaveINos;
            CopyChannel(from, *ClipBufferLeft, InfoLeftName);
            WriteInfoFile(InfoRightName, std::string(4, '\0'));
        }
        f.Bits = bits;
        f.Rate = rate;
        Random().Randomize(Clock().SecondsSinceMidnight());
        ClipPointer = CLngClamp(double(Random().Rnd()) * 16000000.0);
        f.ClipId = ClipPointer;
        f.Folder = AppPath;
        Clipboard().SetText("");
        Clipboard().SetText(OwnClipTextMake(f));
        return true;
    };
    // The clip's copies go into the run folder: a failure there tells its disk.
    return TrapOperation("Error Copying", [&] { return TellTempDiskFaults(copy, &need); });
}

bool PasteFromOwnClipboard(std::unique_ptr<BlockCarrBuffClass>& left, std::unique_ptr<BlockCarrBuffClass>& right,
                           int32_t chn, const FileMemoClass* target) {
    ProgressShown progress(ClipProgressColor);
    left = std::make_unique<BlockCarrBuffClass>();
    right = std::make_unique<BlockCarrBuffClass>();
    return TrapOperation("Get Wave Form from ClipBoard Failed", [&] {
        return TellTempDiskFaults([&] { return PasteClip(left, right, chn, target, progress); });
    });
}

bool GetOwnClipboardInfo(int32_t& Rate, int32_t& Bits, int32_t& Channels, int32_t& Length) {
    return TrapOperation("Get Wave Form from ClipBoard Failed", [&] {
        OwnClipFields f;
        if (!OwnClipTextParse(Clipboard().GetText(), f)) {
            ShowClipNotFound();
            return false;
        }
        Rate = f.Rate;
        Bits = f.Bits;
        Channels = f.Channels;
        Length = f.Length;
        return true;
    });
}

void ClearOwnClipboard() {
    OwnClipFields f;
    if (ClipBufferLeft && OwnClipTextParse(Clipboard().GetText(), f) && f.ClipId == ClipPointer) {
        Clipboard().SetText("");
        for (const char* name : {InfoLeftName, InfoRightName}) RemoveFile(JoinPath(AppPath, name));
    }
    ClipPointer = 0;
    ClipBufferLeft.reset();
    ClipBufferRight.reset();
}

int16_t ClipSample8To16(int16_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, -128, 127) * 255); }
int16_t ClipSample16To8(int16_t v) { return Sample16To8(v); }

} // namespace zv
