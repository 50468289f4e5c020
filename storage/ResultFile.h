#pragma once
// The result of a processing routine written once, in long runs, straight to
// a file of the run folder: one channel, or two interleaved frame by frame as
// a WAVE file holds them. Finish hands the carriers blocks that read that file
// in place (as an opened file's blocks do), so a long result takes no memory,
// is never written out a second time to block files, and a WAVE file of the
// same format is saved from it by copying its bytes, or, where the file holds
// the whole of what is saved, by taking the file itself: each file leaves room
// for a WAVE header at its start.
//
// The files are written through the page cache, in whole pages, by a thread
// of the file's own while the next runs are gathered, and the disk is asked to
// start on each few dozen megabytes without being waited for: a routine ends
// when its result is in memory, and the file's dirty pages stay few. (Written
// past the cache, O_DIRECT, every run waited for the disk: slower on a quiet
// machine and several times slower beside other programs' writes.) A write
// that fails is reported by the next append that hands over a run, or by
// Finish.
//
// 8-bit results are stored as 8-bit WAVE data does (unsigned bytes); their
// values must lie in -128..127.
#include "platform/WriteBehind.h"
#include "storage/BlockCarrBuffClass.h"
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace zv {

class ResultFile {
public:
    ResultFile(int channels, int bits);   // channels 1 or 2, bits 8 or 16
    ~ResultFile();                        // files not handed over are deleted
    ResultFile(const ResultFile&) = delete;
    ResultFile& operator=(const ResultFile&) = delete;

    // The next n samples of a channel (0 or 1).
    void Append(int channel, const int16_t* v, int32_t n);
    // n samples of both channels at once (of the one channel for one).
    void AppendFrames(const int16_t* left, const int16_t* right, int32_t n);
    // n frames already coded as the file holds them (8-bit: unsigned bytes),
    // written from 'bytes' as they are. No samples of a channel may be waiting.
    void AppendCoded(const unsigned char* bytes, int64_t n);
    // Makes the files that 'frames' frames in all need (a file holds at most
    // 2 GB). Appends that stay within what was reserved make no file and take
    // no name, so they may run on another thread, one at a time, while this
    // thread goes on with the store.
    void Reserve(int64_t frames);
    int64_t Length(int channel) const { return Made[channel]; }
    // The carriers take the result (Right is ignored for one channel); each
    // gets its own channel's length. The object is empty afterwards.
    void Finish(BlockCarrBuffClass& Left, BlockCarrBuffClass* Right);

private:
    struct Part {
        std::string Name;
        int Fd = -1;
        bool Begun = false;    // its header room is on its way
        int64_t Frames = 0;
        WriteStart Start;
    };
    struct Writer;
    void WriteFrames(const int16_t* left, const int16_t* right, int64_t frames);
    // The part that takes the next frames (a new one when the current is full)
    // and how many of 'frames' still fit in it.
    int64_t RoomInPart(int64_t frames);
    void WriteAll(Part& part, const unsigned char* p, size_t n);
    // Hands the whole disk blocks gathered to the writer, keeping the rest for
    // later; with 'last' writes everything once the writer is done, the part's
    // end.
    void Flush(bool last = false);
    void NewPart();
    void CloseParts();

    int Channels, Bits, FrameBytes;
    std::vector<int16_t> Pending[2];    // samples not yet in a frame
    // Bytes not yet handed over, OutUsed of them, starting at a disk block's
    // start in the current part, in one of the writer's buffers.
    unsigned char* Out = nullptr;
    size_t OutUsed = 0;
    std::deque<Part> Parts;             // written one after the other; the writer holds addresses
    std::unique_ptr<Writer> Disk;       // after Parts, so it stops before they go
    size_t Cur = 0;                     // the part being written
    int64_t Made[2] = {0, 0};
};

} // namespace zv
