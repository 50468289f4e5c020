#include "edit/core/OwnClipboard.h"
#include "app/AppGlobals.h"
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
#include <cerrno>
#include <climits>
#include <cmath>
#include <fcntl.h>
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
// An info file of a clip is a few numbers per block; anything far larger is not one.
constexpr int64_t MaxInfoFileBytes = int64_t(64) << 20;

// A field's leading number rounded to a whole number, or false when it is out of 32 bits.
bool FieldNumber(const std::string& field, int32_t& out) {
    const double v = RoundHalfEven(ValClamped(field));
    if (!(v >= INT32_MIN && v <= INT32_MAX)) return false;
    out = static_cast<int32_t>(v);
    return true;
}

void ShowClipNotFound() { MsgBox(ClipNotFoundText, vbOKOnly, ClipNotFoundTitle); }

// A block file or an intermediate of one of this program's run folders
// (every instance of this user keeps its run folders under TempRoot, given
// here canonical).
bool InRunFolder(const std::string& path, const std::string& tempRoot) {
    if (tempRoot.empty()) return false;
    const std::string canonical = CanonicalPath(path);
    const std::string folder = FolderPart(canonical);
    if (FolderPart(folder) != tempRoot) return false;
    const std::string name = NamePart(folder);
    return name.size() > 2 && name.compare(0, 2, "kv") == 0 &&
           std::all_of(name.begin() + 2, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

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

// Why a foreign list cannot be pasted, with the files it names as the copy
// recorded them, so the reading can be checked against them afterwards.
struct ListVerdict {
    ClipListCheck Result = ClipListCheck::Damaged;
    std::string Changed;
    std::vector<std::string> Files;
};

ListVerdict CheckList(const ClipInfo& info, int32_t statedLength) {
    ListVerdict v;
    // What each file is, found once: a long list names few files many times.
    struct Source {
        bool RunFolder = false, Audio = false;
        int64_t Size = 0;
    };
    std::vector<Source> sources;
    FileOrder files;
    const std::string tempRoot = TempRoot.empty() ? std::string() : CanonicalPath(TempRoot);
    int64_t next = 1;
    bool fits = true;
    auto entryFits = [&](const FileListEntryView& e) {
        if (e.WavePos != next || e.Length < 1) return false;
        next += e.Length;
        if (e.Code == FileListEntry::CodeSilence) return true;
        if (!NamesFile(e.Code)) return false;
        const auto [k, fresh] = files.Add(e.Name);
        if (fresh) {
            Source s;
            s.RunFolder = InRunFolder(std::string(e.Name), tempRoot);
            s.Audio = IsOpenableAudioExtension(std::string(e.Name));
            FileIdentity now;
            if (!(s.RunFolder || s.Audio) || !FileIdentityOf(std::string(e.Name), now) || k >= info.Sources.size())
                return false;
            if (!(now == info.Sources[k])) {
                v.Result = ClipListCheck::SourceChanged;
                v.Changed = e.Name;
                return false;
            }
            s.Size = now.Size;
            sources.push_back(s);
        }
        const Source& s = sources[k];
        if (!(s.RunFolder || (e.Code == FileListEntry::CodeOrgFile && s.Audio))) return false;
        return e.FileOffset >= 1 && int64_t(e.FileOffset) - 1 + EntryBytes(e) <= s.Size;
    };
    try {
        ForEachFileListEntry(info.List, [&](const FileListEntryView& e) { return fits = entryFits(e); });
    } catch (const VbError&) {
        return v;
    }
    if (!fits || sources.size() != info.Sources.size() || next - 1 != statedLength) return v;
    v.Result = ClipListCheck::Fits;
    v.Files = std::move(files.Names);
    return v;
}

// The first of the files that is no longer as the copy recorded it; "" when none.
std::string ChangedSource(const std::vector<std::string>& files, const std::vector<FileIdentity>& recorded) {
    for (size_t i = 0; i < files.size(); ++i) {
        FileIdentity now;
        if (!FileIdentityOf(files[i], now) || !(now == recorded[i])) return files[i];
    }
    return {};
}

void ShowSourceChanged(const std::string& file) { MsgBox(ClipSourceChangedText(file), vbOKOnly, ClipNotFoundTitle); }

// Another instance's info file, read and checked whole; the refusal's message
// is shown.
bool ReadForeignList(const std::string& folder, const char* name, int32_t length, ClipInfo& info,
                     std::vector<std::string>& files) {
    if (!ReadClipInfoFile(JoinPath(folder, name), info)) {
        ShowClipNotFound();
        return false;
    }
    ListVerdict v = CheckList(info, length);
    if (v.Result == ClipListCheck::SourceChanged) ShowSourceChanged(v.Changed);
    else if (v.Result != ClipListCheck::Fits) ShowClipNotFound();
    files = std::move(v.Files);
    return v.Result == ClipListCheck::Fits;
}

// New blocks from a checked list, read into this instance where they lie in
// another's files.
std::unique_ptr<BlockCarrBuffClass> BuildFromList(const std::vector<int32_t>& list) {
    std::vector<int32_t> blocks;
    BlocksFromFileList(list, blocks, true);
    auto buf = std::make_unique<BlockCarrBuffClass>();
    buf->BuffBlocksPutFresh(blocks);
    return buf;
}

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
               const FileMemoClass* target) {
    OwnClipFields f;
    if (!OwnClipTextParse(Clipboard().GetText(), f)) {
        ShowClipNotFound();
        return false;
    }
    if (target && f.Rate != target->WavFmtFreq) {
        const std::string q = "The sampling rate of the audio found in clipboard is different\r\n" + NumText(f.Rate) +
                              " Hz\r\nThis will be pasted with different pitch and duration\r\n"
                              "It is recommended to make the formats same before copying\r\n"
                              "Do you wish to proceed any way?";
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
        ClipInfo infoL, infoR;
        std::vector<std::string> filesL, filesR;
        if (!ReadForeignList(f.Folder, InfoLeftName, f.Length, infoL, filesL) ||
            (two && !ReadForeignList(f.Folder, InfoRightName, f.Length, infoR, filesR)))
            return false;
        if (!DiskSpaceCheck((two ? 4 : 2) * int64_t(f.Length))) return false;
        auto newL = BuildFromList(infoL.List);
        std::unique_ptr<BlockCarrBuffClass> newR;
        if (two) newR = BuildFromList(infoR.List);
        // A file written to while it was read gave a mixture.
        std::string changed = ChangedSource(filesL, infoL.Sources);
        if (changed.empty()) changed = ChangedSource(filesR, infoR.Sources);
        if (!changed.empty()) {
            ShowSourceChanged(changed);
            return false;
        }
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
    bytes.reserve(list.size() * 4 + 4 + sources.size() * IdentityBytes);
    for (int32_t v : list) AppendLe32(bytes, static_cast<uint32_t>(v));
    AppendLe32(bytes, static_cast<uint32_t>(sources.size()));
    for (const FileIdentity& id : sources) {
        AppendLe64(bytes, id.Device);
        AppendLe64(bytes, id.Inode);
        AppendLe64(bytes, static_cast<uint64_t>(id.Size));
        AppendLe64(bytes, static_cast<uint64_t>(id.ModifiedNs));
    }
    return bytes;
}

bool ReadClipInfoFile(const std::string& path, ClipInfo& info) {
    info = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    // The list is read straight into its array: at the size limit a copy
    // between buffers would cost more than every check together.
    struct stat st;
    char head[4];
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 12 && st.st_size <= MaxInfoFileBytes &&
              ReadAt(fd, head, sizeof head, 0);
    const int64_t size = ok ? int64_t(st.st_size) : 0, last = ok ? static_cast<int32_t>(GetLe32(head)) : 0;
    const int64_t listBytes = (last + 1) * 4;
    ok = ok && last >= 1 && listBytes + 4 <= size;
    std::string rest;
    if (ok) {
        info.List.resize(static_cast<size_t>(last) + 1);
        rest.resize(static_cast<size_t>(size - listBytes));
        ok = ReadAt(fd, info.List.data(), static_cast<size_t>(listBytes), 0) &&
             ReadAt(fd, rest.data(), rest.size(), listBytes);
    }
    ::close(fd);
    const uint32_t count = ok ? GetLe32(rest.data()) : 0;
    if (!ok || int64_t(count) > int64_t(rest.size() - 4) / int64_t(IdentityBytes)) {
        info = {};
        return false;
    }
    for (int32_t& v : info.List) v = static_cast<int32_t>(GetLe32(reinterpret_cast<const char*>(&v)));
    info.Sources.resize(count);
    const char* p = rest.data() + 4;
    for (FileIdentity& id : info.Sources) {
        id.Device = GetLe64(p);
        id.Inode = GetLe64(p + 8);
        id.Size = static_cast<int64_t>(GetLe64(p + 16));
        id.ModifiedNs = static_cast<int64_t>(GetLe64(p + 24));
        p += IdentityBytes;
    }
    return true;
}

ClipListCheck CheckClipList(const ClipInfo& info, int32_t statedLength, std::string* changed) {
    ListVerdict v = CheckList(info, statedLength);
    if (changed) *changed = v.Changed;
    return v.Result;
}

bool CopyToOwnClipboard(int32_t chn, int32_t bits, int32_t rate, BlockCarrBuffClass& left, BlockCarrBuffClass& right) {
    return TrapOperation("Error Copying", [&] {
        int64_t need = 0;
        if (chn == 0 || chn == 1) need += 2 * int64_t(left.WaveINos);
        if (chn == 0 || chn == 2) need += 2 * int64_t(right.WaveINos);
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
    });
}

bool PasteFromOwnClipboard(std::unique_ptr<BlockCarrBuffClass>& left, std::unique_ptr<BlockCarrBuffClass>& right,
                           int32_t chn, const FileMemoClass* target) {
    ProgressShown progress(ClipProgressColor);
    left = std::make_unique<BlockCarrBuffClass>();
    right = std::make_unique<BlockCarrBuffClass>();
    return TrapOperation("Get Wave Form from ClipBoard Failed", [&] { return PasteClip(left, right, chn, target); });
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
