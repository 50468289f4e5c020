#pragma once
// An engine with its own server loop, the way the server class drives it, on
// the simulated device of this process (clock at 4 times real time), whose
// output the tests read back from its capture file. With UseVirtualClock
// the device's clock moves only as the test moves it, so that a loaded
// machine never lets the device play on past a timer the engine had due.
#include "playserver/PlayDllMod.h"
#include "playserver/PlayEngine.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/SimulatedAudioDevice.h"
#include "playserver/Dx9CallBackMod.h"
#include "playserver/ServerLoop.h"
#include "storage/WoroFileBlockMod.h"
#include "tests/playserver/PlayServerTestKit.h"
#include "tests/support/SimCapture.h"
#include "tests/support/TestSupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zvtest {

inline std::vector<int16_t> Ramp(int32_t n, int32_t from = 1) {
    std::vector<int16_t> v(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>((from + i) % 30000 + 1);
    return v;
}

inline bool StartsWith(const std::vector<int16_t>& heard, const std::vector<int16_t>& want) {
    return heard.size() >= want.size() && std::equal(want.begin(), want.end(), heard.begin());
}

// Engine is the class the test holds (an engine class or IPlayEngine); the
// test's SetUp makes it after this one's.
template <class Engine>
class EngineFixture : public AppFixture {
protected:
    static void SetUpTestSuite() { Capture = UseSimCapture("speed=4"); }
    void SetUp() override {
        AppFixture::SetUp();
        zv::BlockStoreReset();
        zv::PlayStateReset();
        zv::UseServerStorePolicy(Budget);
        Host.Loop = &Loop;
        Host.MsgBoxOb = [this](const std::string& m, const std::string& t) { Events.emplace_back(m, t); };
    }
    void TearDown() override {
        Eng.reset();
        zv::UseSlotExports(nullptr);
        if (Dev) {
            zv::SetDefaultAudioDevice(nullptr);
            Dev = nullptr;
            Loop.UseClock({});
        }
        zv::PlayStateReset();
        zv::WaveBuffL.reset();
        zv::WaveBuffR.reset();
        zv::UseMainStorePolicy();
        zv::BlockStoreReset();
        AppFixture::TearDown();
    }

    // Takes block lists as the server class's WriteWaveMemo does, then prepares the device.
    bool LoadLists(int32_t channels, int32_t rate, int32_t nos, const std::vector<int32_t>& l,
                   const std::vector<int32_t>& r) {
        zv::Direction = 1;
        zv::ReadPos = 1;
        zv::WaveBuffL = std::make_unique<zv::BlockCarrBuffClass>();
        zv::WaveBuffR = std::make_unique<zv::BlockCarrBuffClass>();
        std::vector<int32_t> blocks;
        zv::BlocksFromFileList(l, blocks, false);
        zv::WaveBuffL->BuffBlocksPutFresh(blocks);
        if (channels == 2) {
            zv::BlocksFromFileList(r, blocks, false);
            zv::WaveBuffR->BuffBlocksPutFresh(blocks);
        }
        zv::WaveLength = nos;
        zv::PlayBits = 16;
        zv::PlayChannels = channels;
        zv::PlayRate = rate;
        return Eng->CreateSoundBuffer();
    }
    // One block file per channel.
    bool LoadSamples(int32_t rate, const std::vector<int16_t>& l, const std::vector<int16_t>& r = {},
                     int32_t nos = 0) {
        const int32_t n = static_cast<int32_t>(l.size());
        BlockPath = WriteBlockFile(RunDir + "/tl" + std::to_string(++Files) + ".tmp", l);
        std::vector<int32_t> right{0};
        if (!r.empty())
            right = MakeBlockList({{WriteBlockFile(RunDir + "/tr" + std::to_string(Files) + ".tmp", r), n, 3, 1, 1, 0, 0}});
        return LoadLists(r.empty() ? 1 : 2, rate, nos > 0 ? nos : n, MakeBlockList({{BlockPath, n, 3, 1, 1, 0, 0}}),
                         right);
    }

    std::vector<std::string> Statuses() const {
        std::vector<std::string> out;
        for (auto& [m, t] : Events)
            if (m == "S2") out.push_back(t);
        return out;
    }
    // The engine made after this plays on a device of the test's own whose
    // clock moves only in RunUntil, a millisecond of the loop's clock (four
    // of the device's, as at speed 4) at a step, each step followed by the
    // timers then due: the engine is never late, however busy the machine.
    void UseVirtualClock() {
        auto dev = std::make_unique<zv::SimulatedAudioDevice>(DevRate);
        dev->SetCapture(false);
        ASSERT_TRUE(dev->SetCaptureFile(Capture));
        Dev = dev.get();
        zv::SetDefaultAudioDevice(std::move(dev));
        Loop.UseClock([this] { return Dev->Now() / FramesPerMs; });
    }

    // The streaming-slot engine's calls go to the slots built into this
    // process, which play on its default device (with UseVirtualClock, the
    // test's own).
    void UseInProcessSlots() { zv::UseSlotExports(&InProcessSlots); }

    // Runs the server loop (the engine's timers) until done() holds: for at
    // most 'ms' of the loop's clock on the test's own device; on the slot
    // library's own device, which keeps real time, with the common limit
    // against hanging only.
    bool RunUntil(const std::function<bool()>& done, int ms = 10000) {
        if (Dev) {
            for (const int64_t until = Loop.NowMs() + ms; Loop.NowMs() < until; Dev->Advance(FramesPerMs)) {
                Loop.FireDueTimers();
                if (done()) return true;
            }
            Loop.FireDueTimers();
            return done();
        }
        return WaitUntil([&] {
            Loop.FireDueTimers();
            return done();
        });
    }
    bool RunUntilStatus(const std::string& text, int ms = 10000) {
        return RunUntil([&] {
            auto s = Statuses();
            return std::find(s.begin(), s.end(), text) != s.end();
        }, ms);
    }
    // Runs the server loop for 'ms' of its clock.
    void RunFor(int ms) {
        if (Dev) {
            RunUntil([] { return false; }, ms);
            return;
        }
        for (const int64_t until = Loop.NowMs() + ms; Loop.NowMs() < until;) {
            Loop.FireDueTimers();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Loop.FireDueTimers();
    }
    int32_t Position() {
        Eng->UpdatePlayPosition();
        return zv::PlayPosition;
    }
    std::vector<int16_t> HeardSince(int64_t mark, int channel = 0) const {
        return ChannelOf(CapturedSince(Capture, mark), channel);
    }
    // Device frames from the first to the last frame louder than half of level.
    static int64_t SoundLength(const std::vector<int16_t>& heard, int level) {
        int64_t first = -1, last = -1;
        for (size_t i = 0; i < heard.size(); ++i)
            if (std::abs(heard[i]) > level / 2) {
                if (first < 0) first = static_cast<int64_t>(i);
                last = static_cast<int64_t>(i);
            }
        return first < 0 ? 0 : last - first + 1;
    }

    static inline std::string Capture;
    static constexpr int64_t FramesPerMs = int64_t(DevRate) * 4 / 1000;
    zv::SimulatedAudioDevice* Dev = nullptr;   // with UseVirtualClock
    zv::ServerLoop Loop;
    zv::EngineHost Host;
    std::unique_ptr<Engine> Eng;
    std::vector<std::pair<std::string, std::string>> Events;
    std::string BlockPath;
    int Files = 0;
};

} // namespace zvtest
