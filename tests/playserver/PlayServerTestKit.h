#pragma once
// Block lists and source files for the playback server's tests.
#include "app/BookmarkIni.h"
#include "native/dsstream/StreamSlots.h"
#include "platform/ChildProcess.h"
#include "playserver/Dx9CallBackMod.h"
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace zvtest {

// The simulated sound device's own rate.
inline constexpr int32_t DevRate = 48000;

// The slot library's exports as built into the test (zv::UseSlotExports): the
// slots then play on this process's default device, whose clock a test moves.
inline const zv::SlotExports InProcessSlots{&zv::StreamSlots::Service02, &zv::StreamSlots::Service03, &zv::StreamSlots::Service04,
                                            &zv::StreamSlots::Service05, &zv::StreamSlots::Service06, &zv::StreamSlots::Service07,
                                            &zv::StreamSlots::Service08};

struct ListItem {
    std::string Name;
    int32_t Length = 0, Code = 0, WavePos = 0, FileOffset = 0, Channels = 0, Bits = 0;
};

// The block list's Long-array form of the given blocks.
inline std::vector<int32_t> MakeBlockList(const std::vector<ListItem>& items) {
    std::vector<int32_t> list{0, static_cast<int32_t>(items.size())};
    for (const ListItem& it : items) {
        std::vector<int32_t> sb;
        zv::StringToBytes(it.Name, sb);
        list.insert(list.end(), sb.begin(), sb.end());
        list.insert(list.end(), {it.Length, it.Code, it.WavePos, it.FileOffset, it.Channels, it.Bits});
    }
    list[0] = static_cast<int32_t>(list.size()) - 1;
    return list;
}

// A block file: raw little-endian 16-bit samples.
inline std::string WriteBlockFile(const std::string& path, const std::vector<int16_t>& samples) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
    return path;
}

// A 16-bit PCM WAVE made by sox; returns the byte position (from 1) of its
// first sample, 0 when sox failed.
inline int32_t MakeSoxWave(const std::string& path, int rate, int channels, const std::string& seconds) {
    auto r = zv::RunProcess({"sox", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels), "-b", "16",
                             "-e", "signed-integer", path, "synth", seconds, "sine", "440", "vol", "0.5"});
    if (!r.Started || r.ExitStatus != 0) return 0;
    std::ifstream f(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    for (size_t p = 12; p + 8 <= bytes.size();) {
        uint32_t len;
        std::memcpy(&len, &bytes[p + 4], 4);
        if (std::memcmp(&bytes[p], "data", 4) == 0) return static_cast<int32_t>(p + 8 + 1);
        p += 8 + len + (len & 1);
    }
    return 0;
}

// The samples of a 16-bit WAVE's channel, from its data position.
inline std::vector<int16_t> WaveChannel(const std::string& path, int32_t dataPos, int channels, int channel,
                                        int32_t frames) {
    std::ifstream f(path, std::ios::binary);
    f.seekg(dataPos - 1);
    std::vector<int16_t> all(static_cast<size_t>(frames) * channels);
    f.read(reinterpret_cast<char*>(all.data()), static_cast<std::streamsize>(all.size() * 2));
    std::vector<int16_t> out(frames);
    for (int32_t i = 0; i < frames; ++i) out[i] = all[static_cast<size_t>(i) * channels + channel];
    return out;
}

} // namespace zvtest
