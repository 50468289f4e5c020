/*
 * Holds one channel of 16-bit samples in a temporary file, with sample p at 1-based byte offset
 * 2p-1. Window caches the WindowCount samples after WindowStart, and element i holds sample
 * WindowStart+i. Edits only mark WindowDirty and reach the file through FlushWindow, which runs
 * before the window moves, before a cut over it, and before the name is read or given away. Append
 * writes past the end straight to the file. RecordedFileToBlocks flushes, releases the file to the
 * block store as one slot, and cuts it into file blocks without copying samples.
 */
#include "storage/FileCarrBuffClass.h"
#include "app/AppGlobals.h"
#include "app/FileHelpers.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include "storage/StoreFileIO.h"
#include <algorithm>
#include <climits>
#include <filesystem>

namespace zv {

namespace {
void OutOfLimit() { MsgBox("Out of limit - Error", vbOKOnly); }

// The window length rule: the standard block rule with half its minimum.
int32_t WindowLengthFor(int32_t budget) {
    // For example, a budget of 100000000 gives 5000000, already a multiple of 4. A budget of
    // 1000000 gives 50000, which is raised to the 262144 minimum.
    int32_t l = CLngClamp(RoundHalfEven(budget / 20.0));
    l -= l % 4;
    return std::max<int32_t>(l, 262144);
}
} // namespace

FileCarrBuffClass::FileCarrBuffClass() : BuffLen(WindowLengthFor(MemoryBudget)) {
    Window.assign(1, 0);
    NewBackingFile();
}

// KeepsFile is set only after FileName1, because FileName1 clears it. BuffLen 1 makes the first
// window a single sample.
FileCarrBuffClass::FileCarrBuffClass(const std::string& adoptName) : BuffLen(1) {
    Window.assign(1, 0);
    FileNameUseItNotCopy = true;
    FileName1(adoptName);
    KeepsFile = true;
}

FileCarrBuffClass::~FileCarrBuffClass() {
    try {
        // Exceptions are swallowed because one leaving a destructor would end the program.
        DeleteBackingFile();
    } catch (...) {
    }
}

void FileCarrBuffClass::NewBackingFile() {
    // The one temporary-name allocator; it creates the file, which is the buffer's own.
    KeepsFile = false;
    FileName = NewTempFileName();
    // With no name, the buffer stays without a file. MovePointer, ReDimSize and Append try again
    // when FileName is empty.
    if (FileName.empty()) return;
    // A fresh buffer starts as one zero sample, so WaveINos becomes 1.
    if (WaveINos == 0) {
        int16_t zero = 0;
        StoreWriteAt(FileName, 1, &zero, 2, true);
        WaveINos = 1;
    } else {
        // A buffer that gave its file away keeps its length: the new file reads as zeros.
        StoreSetLength(FileName, 2LL * WaveINos);
    }
}

void FileCarrBuffClass::DeleteBackingFile() {
    // Only a file of this run's folder is ever deleted.
    if (!FileName.empty() && !KeepsFile) DeleteRunFolderFile(FileName);
}

void FileCarrBuffClass::FlushWindow() {
    if (!WindowDirty) return;
    if (WindowCount > 0)
        StoreWriteAt(FileName, 2LL * WindowStart + 1, Window.data() + 1, static_cast<size_t>(WindowCount) * 2);
    WindowDirty = false;
}

void FileCarrBuffClass::MovePointer(int32_t NewZeroPtr, int32_t NewRange) {
    if (FileName.empty()) NewBackingFile();
    FlushWindow();
    WindowStart = std::max<int32_t>(NewZeroPtr, 0);
    if (NewRange > 0) BuffLen = NewRange;
    int32_t len = BuffLen;
    // The window is clipped at the end. With WaveINos 1000, a start of 900 and a BuffLen of
    // 262144, it holds 100 samples.
    if (int64_t(WindowStart) + len > WaveINos) len = std::max<int32_t>(WaveINos - WindowStart, 0);
    if (len != WindowCount) {
        WindowCount = len;
        // The window is reallocated only when its count changes, keeping element 0 spare.
        Window.assign(static_cast<size_t>(WindowCount) + 1, 0);
    }
    if (WindowCount > 0) {
        size_t want = static_cast<size_t>(WindowCount) * 2;
        size_t got = StoreReadAtMost(FileName, 2LL * WindowStart + 1, Window.data() + 1, want);
        // Beyond the file's end (a file lengthened only at its last sample) reads as zeros.
        std::fill(reinterpret_cast<char*>(Window.data() + 1) + got, reinterpret_cast<char*>(Window.data() + 1) + want, 0);
    }
    WindowDirty = false;
}

void FileCarrBuffClass::BuffLength(int32_t NewLen) {
    if (NewLen < 1) {
        OutOfLimit();
        return;
    }
    FlushWindow();
    BuffLen = NewLen;
    MovePointer(0);
}

std::string FileCarrBuffClass::FileName1() {
    FlushWindow();
    return FileName;
}

void FileCarrBuffClass::FileName1(const std::string& NewName) {
    // The old file is deleted first unless it was adopted. The state is then reset, so a missing
    // NewName leaves an empty buffer, or in copy mode only the fresh backing file.
    DeleteBackingFile();
    FileName.clear();
    KeepsFile = false;
    WaveINos = 0;
    WindowDirty = false;
    WindowCount = 0;
    Window.assign(1, 0);
    int64_t len = FileExists(NewName) ? FileLength(NewName) : -1;
    // A length beyond the 32-bit sample count is refused, not wrapped.
    if (len / 2 > INT32_MAX) RaiseVbError(vbErrOverflow, "The file is too long for a recording buffer: " + NewName);
    if (FileNameUseItNotCopy) {
        if (len < 0) return;
        FileName = NewName;
    } else {
        NewBackingFile();
        if (len < 0) return;
        std::error_code ec;
        // The copy overwrites because NewBackingFile has already created the destination.
        std::filesystem::copy_file(NewName, FileName, std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) RaiseVbError(vbErrPathFileAccess, VbErrorText(vbErrPathFileAccess) + ": " + NewName);
    }
    // An odd trailing byte is dropped, so 2001 bytes give 1000 samples.
    WaveINos = static_cast<int32_t>(len / 2);
    WindowDirty = false;
    MovePointer(0);
}

void FileCarrBuffClass::FileRelease() {
    FlushWindow();
    // Released: the buffer holds no name and deletes nothing.
    FileName.clear();
    // WaveINos is kept, so a later NewBackingFile makes a file of that length that reads as zeros.
    WindowCount = 0;
    Window.assign(1, 0);
}

void FileCarrBuffClass::ReDimSize(int32_t NewSz, bool DoInitilize) {
    if (NewSz < 0) {
        OutOfLimit();
        return;
    }
    if (FileName.empty()) NewBackingFile();
    if (NewSz <= WaveINos) {
        // The window is flushed and placed again only when it reaches past the new end. For
        // example, a window over samples 901..1100 with NewSz 1000 is flushed, cut and moved to
        // the start, while a window wholly below 1000 stays valid.
        bool reachesPast = int64_t(WindowStart) + WindowCount > NewSz;
        if (reachesPast) FlushWindow();
        StoreSetLength(FileName, 2LL * NewSz);
        WaveINos = NewSz;
        // Placed again after the cut, so the window never holds samples past the end.
        if (reachesPast) MovePointer(0);
        return;
    }
    if (DoInitilize) {
        // Zeros are written at most BuffLen samples at a time. With WaveINos 10 and NewSz 20 there
        // is one write of 10 samples at sample 11, byte offset 21.
        std::vector<int16_t> zeros(static_cast<size_t>(std::min<int64_t>(BuffLen, int64_t(NewSz) - WaveINos)), 0);
        for (int64_t p = int64_t(WaveINos) + 1; p <= NewSz; p += BuffLen) {
            int64_t n = std::min<int64_t>(BuffLen, NewSz - p + 1);
            StoreWriteAt(FileName, 2 * p - 1, zeros.data(), static_cast<size_t>(n) * 2);
        }
    } else {
        int16_t zero = 0;
        // Without initialising, only the last sample is written, which lengthens the file, and
        // MovePointer reads any missing bytes as zeros.
        StoreWriteAt(FileName, 2LL * NewSz - 1, &zero, 2);
    }
    WaveINos = NewSz;
}

void FileCarrBuffClass::BuffPut(int32_t WavPos, const std::vector<int16_t>& PutData) {
    int64_t n = static_cast<int64_t>(PutData.size()) - 1;
    // Data is in elements 1..n, and n may not exceed BuffLen because the window must hold all of
    // it.
    if (WavPos < 1 || n > BuffLen) {
        MsgBox("Out of limit - Error\r\n" + Str(static_cast<double>(n)) + Str(BuffLen) + Str(WavPos), vbOKOnly);
        return;
    }
    if (n < 1) return;
    int64_t last = int64_t(WavPos) + n - 1;
    if (last > INT32_MAX) {
        OutOfLimit();
        return;
    }
    // The file is lengthened first, so the window can cover the whole range.
    if (last > WaveINos) ReDimSize(static_cast<int32_t>(last), false);
    // The window covers WindowStart+1..WindowStart+WindowCount. When the range does not fit inside
    // it, the window is placed to start at WavPos.
    if (WavPos <= WindowStart || last > int64_t(WindowStart) + WindowCount) MovePointer(WavPos - 1);
    if (n > WindowCount) {
        OutOfLimit();
        return;
    }
    // Sample WavPos is element WavPos-WindowStart, so with WindowStart 100, WavPos 105 goes to
    // element 5.
    std::copy(PutData.begin() + 1, PutData.end(), Window.begin() + (WavPos - WindowStart));
    WindowDirty = true;
}

void FileCarrBuffClass::Append(const std::vector<int16_t>& Data) {
    const int64_t n = static_cast<int64_t>(Data.size()) - 1;
    if (n < 1) return;
    if (int64_t(WaveINos) + n > INT32_MAX) {
        OutOfLimit();
        return;
    }
    if (FileName.empty()) NewBackingFile();
    // Pending window edits reach the file before the appended samples.
    FlushWindow();
    try {
        StoreWriteAt(FileName, 2LL * WaveINos + 1, Data.data() + 1, static_cast<size_t>(n) * 2);
    } catch (...) {
        // A part written before the failure goes again; cutting needs no space.
        try {
            StoreSetLength(FileName, 2LL * WaveINos);
        } catch (...) {
        }
        throw;
    }
    // WaveINos grows only after the write succeeds. The window is not extended, and reads past it
    // move it.
    WaveINos += static_cast<int32_t>(n);
}

void FileCarrBuffClass::BuffGet(int32_t WavPos, std::vector<int16_t>& GetData) {
    int64_t n = static_cast<int64_t>(GetData.size()) - 1;
    int64_t last = int64_t(WavPos) + n - 1;
    // An empty request (GetData of size 1) at a valid position returns silently, while any other
    // bad request warns.
    if (WavPos < 1 || n > BuffLen || last > WaveINos || n < 1) {
        if (n >= 1 || WavPos < 1) OutOfLimit();
        return;
    }
    if (WavPos <= WindowStart || last > int64_t(WindowStart) + WindowCount) MovePointer(WavPos - 1);
    if (n > WindowCount) {
        OutOfLimit();
        return;
    }
    std::copy_n(Window.begin() + (WavPos - WindowStart), n, GetData.begin() + 1);
}

int16_t FileCarrBuffClass::WaveLR(int32_t WavPos) {
    // Inside the window the sample is read directly. Otherwise the window is moved so that WavPos
    // becomes element 1.
    if (WavPos > WindowStart && int64_t(WavPos) <= int64_t(WindowStart) + WindowCount) return Window[WavPos - WindowStart];
    if (WavPos >= 1 && WavPos <= WaveINos) {
        MovePointer(WavPos - 1);
        return Window[1];
    }
    // Position 0 is SampleZero, which is never stored in the file.
    if (WavPos == 0) return SampleZero;
    OutOfLimit();
    return 0;
}

void FileCarrBuffClass::WaveLR(int32_t WavPos, int16_t NewVal) {
    if (WavPos > WindowStart && int64_t(WavPos) <= int64_t(WindowStart) + WindowCount) {
        Window[WavPos - WindowStart] = NewVal;
        WindowDirty = true;
        return;
    }
    if (WavPos >= 1 && WavPos <= WaveINos) {
        MovePointer(WavPos - 1);
        Window[1] = NewVal;
        WindowDirty = true;
        return;
    }
    if (WavPos == 0) {
        SampleZero = NewVal;
        return;
    }
    OutOfLimit();
}

// ---- recorded files into blocks ------------------------------------------------

namespace {
// Blocks of at most L samples over samples from..to of the block-file slot,
// WavePos counted from 1 within the part.
std::vector<int32_t> PiecesOf(int32_t slot, int64_t from, int64_t to, int32_t L) {
    // Element 0 is a placeholder. For example, samples 1..600000 with L 262144 give blocks of
    // 262144, 262144 and 75712 samples, at WavePos 1, 262145 and 524289 and byte offsets 1, 524289
    // and 1048577. Each block adds one use to the slot.
    std::vector<int32_t> list(1, 0);
    for (int64_t p = from; p <= to; p += L) {
        int32_t len = static_cast<int32_t>(std::min<int64_t>(L, to - p + 1));
        int32_t b = BlockNew(len, BlkSilence);
        Blocks[b].Kind = BlkFile;
        Blocks[b].FileIndex = slot;
        Blocks[b].WavePos = static_cast<int32_t>(p - from + 1);
        Blocks[b].FileOffset = static_cast<int32_t>(2 * p - 1);
        BlockFiles[slot].UseCount += 1;
        list.push_back(b);
    }
    return list;
}

// Hands the recorded file to the store; 0 when there is nothing to hand over.
int32_t AdoptRecordedFile(FileCarrBuffClass& FileBuf, int64_t& total) {
    total = FileBuf.WaveINos;
    // When there is nothing to hand over, the buffer keeps its file and nothing is adopted.
    if (total < 1 || FileBuf.FileName.empty()) return 0;
    // Block offsets are 32-bit byte positions: refuse a longer recording, do not wrap.
    if (2 * total - 1 > INT32_MAX)
        RaiseVbError(vbErrOverflow, "The recording is too long to be kept as blocks (more than " +
                                        std::to_string(MaxRecordedSamples) + " samples).");
    // FileName1 flushes the window into the file. FileRelease then clears the name, so the
    // buffer's destructor no longer deletes a file the store's slot now uses.
    std::string name = FileBuf.FileName1();
    FileBuf.FileRelease();
    return BlockFileSlotForName(name);
}
} // namespace

void RecordedFileToBlocks(FileCarrBuffClass& FileBuf, BlockCarrBuffClass& BlockBuf) {
    // Emptied first: releasing its old blocks purges free slots.
    BlockBuf = BlockCarrBuffClass();
    int64_t total = 0;
    int32_t slot = AdoptRecordedFile(FileBuf, total);
    if (slot == 0) return;
    BlockBuf.BuffBlocksPutFresh(PiecesOf(slot, 1, total, StoreBlockLength()));
}

void RecordedFileToBlocksSplit(FileCarrBuffClass& FileBuf, std::vector<BlockCarrBuffClass>& BlockBufs,
                               int32_t SplitCount, const std::vector<int32_t>& SplitPositions) {
    // Split positions are read from index 1 to SplitCount, so the vector must be longer than
    // SplitCount.
    if (SplitCount < 0 || static_cast<int64_t>(SplitPositions.size()) <= SplitCount)
        RaiseVbError(vbErrSubscript, "Split positions do not match their count");
    BlockBufs.clear();
    // SplitCount+1 empty buffers are made even when nothing is adopted.
    BlockBufs.resize(static_cast<size_t>(SplitCount) + 1);
    int64_t total = 0;
    int32_t slot = AdoptRecordedFile(FileBuf, total);
    if (slot == 0) return;
    int32_t L = StoreBlockLength();
    int64_t start = 1;
    for (int32_t k = 0; k <= SplitCount; ++k) {
        // With a total of 1000, SplitCount 2 and positions 300 and 700, the parts are 1..299,
        // 300..699 and 700..1000.
        int64_t end = k < SplitCount ? int64_t(SplitPositions[k + 1]) - 1 : total;
        // A split past the end is clamped, which leaves the parts after it empty.
        end = std::min(end, total);
        // A part without samples (split positions not increasing) stays empty.
        if (end < start) continue;
        BlockBufs[k].BuffBlocksPutFresh(PiecesOf(slot, start, end, L));
        start = end + 1;
    }
}

} // namespace zv
