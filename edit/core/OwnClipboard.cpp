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
#include <unistd.h>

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
// (every instance of this user keeps its run folders under TempRoot).
bool InRunFolder(const std::string& path) {
    if (TempRoot.empty()) return false;
    const std::string canonical = CanonicalPath(path);
    const std::string folder = FolderPart(canonical);
    if (FolderPart(folder) != CanonicalPath(TempRoot)) return false;
    const std::string name = NamePart(folder);
    return name.size() > 2 && name.compare(0, 2, "kv") == 0 &&
           std::all_of(name.begin() + 2, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The bytes the entry reads from its file, from its offset on.
int64_t EntryBytes(const FileListEntry& e) {
    if (e.Code == FileListEntry::CodeBlockFile) return 2 * int64_t(e.Length);
    const int64_t bps = e.Bits / 8, frame = bps * e.Channels;
    return (int64_t(e.Length) - 1) * frame + bps;
}

bool EntryFits(const FileListEntry& e) {
    if (e.Length < 1) return false;
    if (e.Code == FileListEntry::CodeSilence) return true;
    if (e.Code != FileListEntry::CodeBlockFile && e.Code != FileListEntry::CodeOrgFile) return false;
    const bool allowed = InRunFolder(e.Name) || (e.Code == FileListEntry::CodeOrgFile && IsOpenableAudioExtension(e.Name));
    if (!allowed || !IsRegularFile(e.Name)) return false;
    const int64_t size = FileLength(e.Name);
    return e.FileOffset >= 1 && int64_t(e.FileOffset) - 1 + EntryBytes(e) <= size;
}

// The other instance's info file, checked whole, or false.
bool ReadForeignList(const std::string& folder, const char* name, int32_t length, std::vector<int32_t>& list) {
    return ReadClipInfoFile(JoinPath(folder, name), list) && ClipBlockListFits(list, length);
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

// A block list into an info file, written over in place as it always was:
// the file is a hand-over between running instances, not a document, so it
// is not forced to the disk, and a reader that meets a half-written list
// refuses it by its checks (a copy stays under a millisecond).
void WriteInfoFile(const char* name, const std::vector<int32_t>& list) {
    const std::string path = JoinPath(AppPath, name);
    std::string bytes;
    bytes.reserve(list.size() * 4);
    for (int32_t v : list) AppendLe32(bytes, static_cast<uint32_t>(v));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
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
    WriteInfoFile(infoName, list);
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
        // Another instance's clip: both lists are checked before anything changes.
        std::vector<int32_t> listL, listR;
        const bool two = f.ChannelsText == "2";
        if (!ReadForeignList(f.Folder, InfoLeftName, f.Length, listL) ||
            (two && !ReadForeignList(f.Folder, InfoRightName, f.Length, listR))) {
            ShowClipNotFound();
            return false;
        }
        if (!DiskSpaceCheck((two ? 4 : 2) * int64_t(f.Length))) return false;
        auto newL = BuildFromList(listL);
        std::unique_ptr<BlockCarrBuffClass> newR;
        if (two) newR = BuildFromList(listR);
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

bool ReadClipInfoFile(const std::string& path, std::vector<int32_t>& list) {
    list.clear();
    const int64_t size = FileLength(path);
    if (size < 8 || size > MaxInfoFileBytes || !IsRegularFile(path)) return false;
    std::string bytes;
    if (!ReadWholeFile(path, bytes) || static_cast<int64_t>(bytes.size()) != size) return false;
    const auto last = static_cast<int32_t>(GetLe32(bytes.data()));
    if (last < 1 || (int64_t(last) + 1) * 4 > size) return false;
    list.resize(static_cast<size_t>(last) + 1);
    for (size_t i = 0; i < list.size(); ++i) list[i] = static_cast<int32_t>(GetLe32(bytes.data() + 4 * i));
    return true;
}

bool ClipBlockListFits(const std::vector<int32_t>& list, int32_t statedLength) {
    std::vector<FileListEntry> entries;
    try {
        entries = ParseFileList(list);
    } catch (const VbError&) {
        return false;
    }
    int64_t next = 1;
    for (const FileListEntry& e : entries) {
        if (e.WavePos != next || !EntryFits(e)) return false;
        next += e.Length;
    }
    return next - 1 == statedLength;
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
            WriteInfoFile(InfoRightName, {0});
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
    if (ClipBufferLeft && OwnClipTextParse(Clipboard().GetText(), f) && f.ClipId == ClipPointer) Clipboard().SetText("");
    ClipPointer = 0;
    ClipBufferLeft.reset();
    ClipBufferRight.reset();
}

int16_t ClipSample8To16(int16_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, -128, 127) * 255); }
int16_t ClipSample16To8(int16_t v) { return Sample16To8(v); }

} // namespace zv
