#pragma once
// What a process's simulated sound device played, read back from its capture
// file (ZENTAVO_AUDIO=sim:...:capture=PATH, raw 48000 Hz stereo S16LE). The
// device reads the setting once, when a library or the server first makes it.
#include "storage/FileMemoClass.h"
#include "tests/support/TestSupport.h"
#include <algorithm>
#include <sys/stat.h>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace zvtest {

// Points this process's simulated device at a capture file, once; later calls
// give the same path.
inline const std::string& UseSimCapture(const std::string& options = "speed=4") {
    static const std::string path = [&] {
        std::string p = FreshFolder("simcapture") + "/played.raw";
        std::string v = "sim:" + (options.empty() ? std::string() : options + ":") + "capture=" + p;
        setenv("ZENTAVO_AUDIO", v.c_str(), 1);
        return p;
    }();
    return path;
}

// Stereo frames in the capture file so far.
inline int64_t CapturedFrameCount(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return static_cast<int64_t>(st.st_size) / 4;
}

// Interleaved stereo samples from frame `from` on.
inline std::vector<int16_t> CapturedSince(const std::string& path, int64_t from) {
    std::ifstream f(path, std::ios::binary);
    f.seekg(0, std::ios::end);
    const int64_t size = static_cast<int64_t>(f.tellg());
    const int64_t frames = size / 4 - from;
    if (frames <= 0) return {};
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    f.seekg(from * 4);
    f.read(reinterpret_cast<char*>(out.data()), frames * 4);
    return out;
}

// One channel (0 left, 1 right) of interleaved stereo.
inline std::vector<int16_t> ChannelOf(const std::vector<int16_t>& stereo, int channel) {
    std::vector<int16_t> out;
    out.reserve(stereo.size() / 2);
    for (size_t i = static_cast<size_t>(channel); i < stereo.size(); i += 2) out.push_back(stereo[i]);
    return out;
}

// A document's frames from..to, interleaved stereo, forwards or backwards.
inline std::vector<int16_t> DocFrames(const zv::FileMemoClass& doc, int32_t from, int32_t to, bool reversed) {
    std::vector<int16_t> out;
    for (int32_t i = 0; i <= to - from; ++i) {
        const int32_t k = reversed ? to - i : from + i;
        out.insert(out.end(), {doc.WaveL(k), doc.WaveR(k)});
    }
    return out;
}

// True when want stands in heard whole, starting on a frame.
inline bool HeardFrames(const std::vector<int16_t>& heard, const std::vector<int16_t>& want) {
    auto at = heard.begin();
    while ((at = std::search(at, heard.end(), want.begin(), want.end())) != heard.end()) {
        if ((at - heard.begin()) % 2 == 0) return true;
        ++at;
    }
    return false;
}

} // namespace zvtest
