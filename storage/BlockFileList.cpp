// The block list's Long-array form: what crosses to the playback server and
// into the own clipboard's files. No sample travels in it, only file names,
// offsets, lengths and positions.
#include "app/BookmarkIni.h"
#include "platform/Dialogs.h"
#include "platform/LittleEndian.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/VbError.h"
#include "storage/WoroFileBlockMod.h"
#include "platform/HeldFile.h"
#include "storage/OrgFileHolds.h"
#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>

namespace zv {

namespace {

const int32_t CodeBlockFile = FileListEntry::CodeBlockFile, CodeOrgFile = FileListEntry::CodeOrgFile,
              CodeSilence = FileListEntry::CodeSilence;
using ListEntry = FileListEntry;

[[noreturn]] void Damaged(const std::string& why) {
    RaiseVbError(vbErrSubscript, "The block list is damaged: " + why);
}

} // namespace

EntryDecode DecodeFileListEntry(std::span<const int32_t> at, size_t& p, FileListEntryView& e, std::string& decoded,
                                std::string& why) {
    // The name block: n elements after its first, the byte count, the bytes.
    if (p + 1 >= at.size()) return EntryDecode::Short;
    const int64_t n = at[p], L = at[p + 1];
    if (n < 1 || L < 0 || L > 4 * (n - 1)) {
        why = "file name";
        return EntryDecode::Damaged;
    }
    if (static_cast<uint64_t>(n) > at.size() - 1 - p) return EntryDecode::Short;
    const size_t next = p + static_cast<size_t>(n) + 1;
    if (next + 6 > at.size()) return EntryDecode::Short;
    e = FileListEntryView{};
    // Little-endian: the first byte is the lowest of its element.
    if (L > 0) e.Name = std::string_view(reinterpret_cast<const char*>(at.data() + p + 2), static_cast<size_t>(L));
    if (!IsValidUtf8(e.Name)) {
        decoded = DecodeStoredText(std::string(e.Name));
        e.Name = decoded;
    }
    e.Length = at[next];
    e.Code = at[next + 1];
    e.WavePos = at[next + 2];
    e.FileOffset = at[next + 3];
    e.Channels = at[next + 4];
    e.Bits = at[next + 5];
    if (e.Length < 0 || e.WavePos < 0 || int64_t(e.WavePos) + e.Length - 1 > INT32_MAX) {
        why = "length or position";
        return EntryDecode::Damaged;
    }
    if (e.Code == CodeBlockFile || e.Code == CodeOrgFile) {
        if (e.FileOffset < 1 || e.Name.empty() || e.Name[0] != '/' || e.Name.find('\0') != std::string::npos) {
            why = "file";
            return EntryDecode::Damaged;
        }
    }
    if (e.Code == CodeOrgFile && ((e.Channels != 1 && e.Channels != 2) || (e.Bits != 8 && e.Bits != 16))) {
        why = "format";
        return EntryDecode::Damaged;
    }
    p = next + 6;
    return EntryDecode::Ok;
}

void ForEachFileListEntry(const std::vector<int32_t>& List, const std::function<bool(const FileListEntryView&)>& f) {
    if (List.size() < 2) Damaged("too short");
    int64_t N = List[1];
    // Each entry takes at least 8 elements.
    if (N < 0 || N > static_cast<int64_t>(List.size() - 2) / 8) Damaged("block count does not fit the array");
    size_t p = 2;
    int64_t total = 0;
    std::string decoded, why;
    for (int64_t i = 0; i < N; ++i) {
        FileListEntryView e;
        const EntryDecode d = DecodeFileListEntry(List, p, e, decoded, why);
        if (d == EntryDecode::Short) Damaged("entry " + std::to_string(i + 1) + " runs past the array");
        if (d == EntryDecode::Damaged) Damaged(why + " of entry " + std::to_string(i + 1));
        total += e.Length;
        if (total > INT32_MAX) Damaged("the blocks are longer than a buffer can hold");
        if (!f(e)) return;
    }
}

std::vector<FileListEntry> ParseFileList(const std::vector<int32_t>& List) {
    std::vector<ListEntry> out;
    if (List.size() >= 2) out.reserve(static_cast<size_t>(std::clamp<int64_t>(List[1], 0, (int64_t(List.size()) - 2) / 8)));
    ForEachFileListEntry(List, [&](const FileListEntryView& v) {
        out.push_back({std::string(v.Name), v.Length, v.Code, v.WavePos, v.FileOffset, v.Channels, v.Bits});
        return true;
    });
    return out;
}

namespace {

int32_t FindBlockFileSlot(const std::string& name) {
    for (int32_t i = 1; i <= BlockFilesCount(); ++i)
        if (BlockFiles[i].UseCount != 0 && BlockFiles[i].FileName == name) return i;
    return 0;
}

// A file now read from the run folder is found under its former name too:
// a list made before still means the data it read then.
int32_t FindOrgFileSlot(const std::string& name) {
    for (int32_t i = 1; i <= OrgFilesCount(); ++i)
        if (OrgFiles[i].UseCount != 0 && (OrgFiles[i].FileName == name || OrgFiles[i].FormerName == name)) return i;
    return 0;
}

// The block reads its samples from the file of the slot, which it holds.
void PointAtFile(int32_t b, bool org, int32_t slot) {
    (org ? OrgFiles[slot].UseCount : BlockFiles[slot].UseCount) += 1;
    Blocks[b].FileIndex = slot;
    Blocks[b].Kind = org ? BlkOrgFile : BlkFile;
}

// Closes, and forgets without deleting, a file read for LoadNow.
void LetGoOfSlot(bool org, int32_t slot) {
    if (org) {
        OrgFileCloseCached(slot);
        OrgFileLetGoOfHold(slot);
        OrgFiles[slot].UseCount = 0;
        OrgFiles[slot].FileName.clear();
    } else {
        BlockFileCloseCached(slot);
        BlockFiles[slot].UseCount = 0;
        BlockFiles[slot].FileName.clear();
    }
}

// A block partly lost goes to a block file (its lost samples read as
// silence); its stereo partner, read with it into memory, too.
void WriteOutPartlyLost(int32_t b) {
    int32_t partner = 0;
    for (size_t i = 1; i < OrgBlockPairs.size(); ++i)
        if (OrgBlockPairs[i].Left == b || OrgBlockPairs[i].Right == b)
            partner = OrgBlockPairs[i].Left == b ? OrgBlockPairs[i].Right : OrgBlockPairs[i].Left;
    BlockLoadToMemory(b);
    BlockWriteToFile(b);
    if (partner != 0 && Blocks[partner].Kind == BlkMemory) BlockWriteToFile(partner);
}

} // namespace

void BlocksToFileList(const std::vector<int32_t>& BlockNos, std::vector<int32_t>& List) {
    RequireFullStore("BlocksToFileList");
    int32_t N = BlockNos.empty() ? 0 : static_cast<int32_t>(BlockNos.size()) - 1;
    List.assign(2, 0);
    List[1] = N;
    std::string name;
    int32_t code = 0, channels = 0, bits = 0;
    std::vector<int32_t> sb;
    // A list names what the blocks read: a kept file's copy, never a file
    // another program changed.
    OrgFilesReadyForLists();
    for (int32_t i = 1; i <= N; ++i) {
        int32_t b = BlockNos[i];
        if (b < 1 || b > BlocksCount()) RaiseVbError(vbErrSubscript);
        // What could not be kept of an opened file is listed as silence; a
        // block only partly so goes to a block file of its own first.
        BlockKind kind = Blocks[b].Kind;
        if (kind == BlkOrgFile) {
            if (const int64_t lost = OrgBlockLostSamples(b); lost == Blocks[b].Length) {
                kind = BlkSilence;
            } else if (lost > 0) {
                WriteOutPartlyLost(b);
                kind = Blocks[b].Kind;
            }
        }
        const BlockInfo& blk = Blocks[b];
        switch (kind) {
        case BlkMemAndFile:
        case BlkFile:
            code = CodeBlockFile;
            name = BlockFiles[blk.FileIndex].FileName;
            break;
        case BlkOrgFile:
            code = CodeOrgFile;
            name = OrgFiles[blk.FileIndex].FileName;
            channels = OrgFiles[blk.FileIndex].Channels;
            bits = OrgFiles[blk.FileIndex].Bits;
            break;
        case BlkSilence:
            code = CodeSilence;
            name = " ";
            break;
        default:
            // Memory-only or free: the previous entry's file is repeated.
            MsgBox("Error - Block should be written to file before converting", vbOKOnly);
            break;
        }
        StringToBytes(name, sb);
        List.insert(List.end(), sb.begin(), sb.end());
        List.insert(List.end(), {blk.Length, code, blk.WavePos, blk.FileOffset, channels, bits});
    }
    List[0] = static_cast<int32_t>(List.size()) - 1;
}

void BlocksFromFileList(const std::vector<int32_t>& List, std::vector<int32_t>& BlockNos, bool LoadNow) {
    std::vector<ListEntry> entries = ParseFileList(List);
    std::vector<int32_t> made(entries.size() + 1, 0);
    size_t done = 0;
    // Slots taken for a LoadNow read, so a failed read lets go of them again.
    std::vector<std::pair<bool, int32_t>> loading;
    try {
        for (const ListEntry& e : entries) {
            int32_t b = BlockNew(0, BlkSilence);
            made[++done] = b;
            Blocks[b].Length = e.Length;
            Blocks[b].WavePos = e.WavePos;
            Blocks[b].FileOffset = e.FileOffset;
            if (e.Code == CodeBlockFile || e.Code == CodeOrgFile) {
                bool org = e.Code == CodeOrgFile;
                int32_t slot = org ? FindOrgFileSlot(e.Name) : FindBlockFileSlot(e.Name);
                bool fresh = slot == 0;
                if (fresh) slot = org ? OrgFileAdd(e.Name, e.Channels, e.Bits) : BlockFileSlotForName(e.Name);
                if (fresh && LoadNow) (org ? OrgFiles[slot].UseCount : BlockFiles[slot].UseCount) = 1;
                if (org) {
                    // How far into the file its blocks read: a copy of it takes no more.
                    const int64_t end = int64_t(e.FileOffset) - 1 +
                                        int64_t(e.Length) * (e.Bits == 8 ? 1 : 2) * (e.Channels == 2 ? 2 : 1);
                    if (fresh) OrgFiles[slot].ReadsUpTo = end;
                    else OrgFileReadsUpTo(slot, end);
                }
                PointAtFile(b, org, slot);
                if (LoadNow && fresh) {
                    // Another instance's file: read it now and keep no hold on it.
                    loading.emplace_back(org, slot);
                    BlockMakeMemoryOnly(b);
                    loading.pop_back();
                    LetGoOfSlot(org, slot);
                }
            } else if (e.Code == CodeSilence) {
                Blocks[b].FileIndex = 0;
                Blocks[b].Kind = BlkSilence;
            } else {
                Blocks[b].FileOffset = 0;
                MsgBox("Error - Block type can not be converted to Block", vbOKOnly);
            }
        }
    } catch (...) {
        // A file that could not be read: nothing half-made is left behind.
        for (size_t i = done; i >= 1; --i) BlockFree(made[i]);
        for (auto [org, slot] : loading) LetGoOfSlot(org, slot);
        throw;
    }
    BlockNos = std::move(made);
}

int32_t BlockOverHeldFile(const FileListEntryView& e) {
    const bool org = e.Code == CodeOrgFile;
    if (!org && e.Code != CodeBlockFile) return 0;
    const std::string name(e.Name);
    const int32_t slot = org ? FindOrgFileSlot(name) : FindBlockFileSlot(name);
    if (slot == 0) return 0;
    const int32_t b = BlockNew(0, BlkSilence);
    Blocks[b].Length = e.Length;
    Blocks[b].WavePos = e.WavePos;
    Blocks[b].FileOffset = e.FileOffset;
    PointAtFile(b, org, slot);
    return b;
}

bool WriteLongArrayFile(const std::string& path, const std::vector<int32_t>& List) {
    std::string bytes;
    bytes.reserve(List.size() * 4);
    for (int32_t v : List) AppendLe32(bytes, static_cast<uint32_t>(v));
    return WriteFileAtomic(path, bytes);
}

bool ReadLongArrayFile(const std::string& path, std::vector<int32_t>& List) {
    List.clear();
    std::string bytes;
    if (!ReadWholeFile(path, bytes) || bytes.size() < 8 || bytes.size() % 4 != 0) return false;
    const auto last = static_cast<int32_t>(GetLe32(bytes.data()));
    // Element 0 sizes the array: it must agree with what is really there.
    if (last < 1 || static_cast<size_t>(last) + 1 != bytes.size() / 4) return false;
    List.resize(bytes.size() / 4);
    for (size_t i = 0; i < List.size(); ++i) List[i] = static_cast<int32_t>(GetLe32(bytes.data() + 4 * i));
    return true;
}

} // namespace zv
