#pragma once
// A fresh block store per test, over the fresh program and run folders of
// AppFixture, and small helpers to make original files and their blocks.
#include "app/AppGlobals.h"
#include "platform/Env.h"
#include "storage/WoroFileBlockMod.h"
#include "tests/support/TestSupport.h"
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zvtest {

// A free-space figure the test sets.
class FixedFreeSpace : public zv::IFreeSpace {
public:
    int64_t Bytes = 0;
    int64_t FreeBytes(const std::string&) override { return Bytes; }
};

// The program's own writes failing from the n-th one on (1: the next), as a
// disk that fills up or a device that fails; 0 fails none. Every write asked
// about is counted, also when none fails. A writer's helper thread may ask.
class FailingWrites : public zv::IWriteFaults {
public:
    std::atomic<int64_t> Seen{0};
    std::atomic<int64_t> FailFrom{0};
    int Error = ENOSPC;
    std::string FirstFailed;            // the file of the first write failed
    std::vector<std::string> Failed;    // the files of the writes failed, in turn
    // The writes counted and failed (all when unset); others go through.
    std::function<bool(const std::string& path)> Counts;
    int BeforeWrite(const std::string& path) override {
        if (Counts && !Counts(path)) return 0;
        const int64_t n = ++Seen;
        const int64_t from = FailFrom.load();
        if (from == 0 || n < from) return 0;
        std::lock_guard<std::mutex> hold(Lock);
        if (n == from) FirstFailed = path;
        Failed.push_back(path);
        return Error;
    }
    // Fails from the n-th write after this call on; 0: no more.
    void FailAt(int64_t n) {
        std::lock_guard<std::mutex> hold(Lock);
        FailFrom = n == 0 ? 0 : Seen + n;
        if (n == 0) return;
        FirstFailed.clear();
        Failed.clear();
    }
    // A write of the file failed since the last FailAt.
    bool FailedAt(const std::string& path) {
        std::lock_guard<std::mutex> hold(Lock);
        return std::find(Failed.begin(), Failed.end(), path) != Failed.end();
    }

private:
    std::mutex Lock;
};

// A memory block holding the values, at wave position wavePos.
inline int32_t MemoryBlock(const std::vector<int16_t>& v, int32_t wavePos = 1) {
    int32_t b = zv::BlockNew(static_cast<int32_t>(v.size()), zv::BlkMemory);
    zv::Blocks[b].Samples = v;
    zv::Blocks[b].WavePos = wavePos;
    return b;
}

class StoreFixture : public AppFixture {
protected:
    void SetUp() override {
        Budget = 10000000;   // standard block length 524,288
        AppFixture::SetUp();
        zv::UseMainStorePolicy();
        zv::BlockStoreReset();
    }
    void TearDown() override {
        zv::BlockStoreReset();
        zv::UseMainStorePolicy();
        AppFixture::TearDown();
    }

    // 16-bit little-endian bytes of the values.
    static std::string Le16(const std::vector<int16_t>& v) {
        std::string s;
        for (int16_t x : v) {
            s += static_cast<char>(x & 0xff);
            s += static_cast<char>((x >> 8) & 0xff);
        }
        return s;
    }
    // A block reading an original file in place, as the WAVE reader makes them.
    static int32_t OrgBlock(int32_t slot, int32_t length, int32_t fileOffset, int32_t wavePos = 1) {
        int32_t b = zv::BlockNew(length, zv::BlkSilence);
        zv::Blocks[b].Kind = zv::BlkOrgFile;
        zv::Blocks[b].FileIndex = slot;
        zv::Blocks[b].FileOffset = fileOffset;
        zv::Blocks[b].WavePos = wavePos;
        zv::OrgFiles[slot].UseCount += 1;
        return b;
    }
    static int32_t MemBlock(const std::vector<int16_t>& v, int32_t wavePos = 1) { return MemoryBlock(v, wavePos); }
    static std::vector<int16_t> Read(int32_t b) {
        std::vector<int16_t> out;
        const auto& blk = zv::Blocks[b];
        zv::BlockReadRange(b, blk.WavePos, blk.WavePos + blk.Length - 1, out);
        return out;
    }
    static std::vector<int16_t> Ramp(int n, int from = 1) {
        std::vector<int16_t> v(n);
        for (int i = 0; i < n; ++i) v[i] = static_cast<int16_t>(from + i);
        return v;
    }
    int MemoryBlockCount() const {
        int n = 0;
        for (int32_t i = 1; i <= zv::BlocksCount(); ++i)
            n += zv::Blocks[i].Kind == zv::BlkMemory || zv::Blocks[i].Kind == zv::BlkMemAndFile;
        return n;
    }
    std::string UserFile(const std::string& name, const std::string& bytes) {
        return WriteBytes(Home + "/" + name, bytes);
    }
};

} // namespace zvtest
