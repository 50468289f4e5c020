#pragma once
// One channel of samples in one temporary file of raw 16-bit samples, with an
// in-memory window over part of it: recording appends to it without growing
// memory. RecordedFileToBlocks turns the file into block-file blocks of the
// store without copying a sample.
#include "storage/BlockCarrBuffClass.h"
#include <cstdint>
#include <string>
#include <vector>

namespace zv {

// The longest recording that can become blocks: block offsets are 32-bit byte
// positions (2 x samples - 1 must fit).
inline constexpr int32_t MaxRecordedSamples = 1073741824;

class FileCarrBuffClass {
public:
    FileCarrBuffClass();
    // Over an existing file taken in place (FileNameUseItNotCopy): no file of
    // its own is made first, so adopting needs no space on the disk, and the
    // file stays when the buffer goes (the caller's take is never lost to it).
    explicit FileCarrBuffClass(const std::string& adoptName);
    ~FileCarrBuffClass();
    FileCarrBuffClass(const FileCarrBuffClass&) = delete;
    FileCarrBuffClass& operator=(const FileCarrBuffClass&) = delete;

    int32_t WaveINos = 0;               // the file holds samples 1..WaveINos
    bool FileNameUseItNotCopy = false;  // adopt the next FileName1 itself, not a copy
    bool WindowDirty = false;
    int32_t WindowStart = 0;            // samples before the window
    int32_t WindowCount = 0;
    std::vector<int16_t> Window;        // elements 1..WindowCount
    std::string FileName;               // backing file; "" when none
    int16_t SampleZero = 0;             // position 0, kept apart from the file

    // Window length; setting it flushes and places the window at the start.
    int32_t BuffLength() const { return BuffLen; }
    void BuffLength(int32_t NewLen);
    // Flushes and returns the backing file's name.
    std::string FileName1();
    // Takes an existing file as the content (adopted or copied).
    void FileName1(const std::string& NewName);
    // Flushes and gives the file up: the buffer then holds no name and deletes nothing.
    void FileRelease();
    void ReDimSize(int32_t NewSz, bool DoInitilize = false);
    void MovePointer(int32_t NewZeroPtr, int32_t NewRange = 0);
    // PutData(1..n) to WavPos..; GetData(1..n) from WavPos..
    void BuffPut(int32_t WavPos, const std::vector<int16_t>& PutData);
    // Data(1..n) after the last sample, written to the file at once, so what a
    // recording appended is on the disk even if the program dies. A failed
    // write (a full disk) raises and leaves the file and WaveINos as they were.
    void Append(const std::vector<int16_t>& Data);
    void BuffGet(int32_t WavPos, std::vector<int16_t>& GetData);
    int16_t WaveLR(int32_t WavPos);
    void WaveLR(int32_t WavPos, int16_t NewVal);

private:
    void NewBackingFile();
    void DeleteBackingFile();
    void FlushWindow();
    int32_t BuffLen = 0;
    bool KeepsFile = false;   // adopted by the adopting constructor
};

// The recorded file becomes one block file of the store, cut into blocks of the
// standard length; BlockBuf is made anew and given them.
void RecordedFileToBlocks(FileCarrBuffClass& FileBuf, BlockCarrBuffClass& BlockBuf);
// The same cut into SplitCount + 1 parts: part 0 is 1..SplitPositions[1]-1,
// part k SplitPositions[k]..SplitPositions[k+1]-1, the last to the end.
// BlockBufs gets elements 0..SplitCount.
void RecordedFileToBlocksSplit(FileCarrBuffClass& FileBuf, std::vector<BlockCarrBuffClass>& BlockBufs,
                               int32_t SplitCount, const std::vector<int32_t>& SplitPositions);

} // namespace zv
