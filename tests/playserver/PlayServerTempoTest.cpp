// The real server at other tempos, next to sox's speed effect on the same
// file: the length and the pitch of what the server plays follow the rate, as
// sox's do. The server's simulated device runs its clock 8 times as fast as
// real time and writes what it plays (48000 Hz) to a capture file.
#include "app/PlayDllProxy.h"
#include "platform/ChildProcess.h"
#include "tests/playserver/PlayServerTestKit.h"
#include "tests/support/SimCapture.h"
#include "tests/support/TestSupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

using namespace zv;

namespace {

using zvtest::DevRate;
constexpr int32_t WaveRate = 44100;
constexpr int Level = 16384;   // the sox tone's peak (vol 0.5)

// The first and the one past the last sample louder than half the tone's peak.
std::pair<size_t, size_t> SoundSpan(const std::vector<int16_t>& s) {
    size_t first = s.size(), end = 0;
    for (size_t i = 0; i < s.size(); ++i)
        if (std::abs(s[i]) > Level / 2) {
            first = std::min(first, i);
            end = i + 1;
        }
    return first < end ? std::make_pair(first, end) : std::make_pair(size_t{0}, size_t{0});
}

// The tone's frequency from its rising zero crossings (placed between the two
// samples by interpolation) over the middle half of the sound.
double ToneHz(const std::vector<int16_t>& s, int32_t rate) {
    const auto [begin, end] = SoundSpan(s);
    const size_t from = begin + (end - begin) / 4, to = end - (end - begin) / 4;
    double first = -1, last = -1;
    int64_t crossings = 0;
    for (size_t i = from; i + 1 < to; ++i)
        if (s[i] < 0 && s[i + 1] >= 0) {
            const double at = static_cast<double>(i) + static_cast<double>(-s[i]) / (s[i + 1] - s[i]);
            if (first < 0) first = at;
            last = at;
            ++crossings;
        }
    return crossings < 2 ? 0.0 : (crossings - 1) * static_cast<double>(rate) / (last - first);
}

class PlayServerTempo : public zvtest::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        Raw = RunDir + "/heard.raw";
        // The server takes the device setting from its environment at start.
        const char* keep = std::getenv("ZENTAVO_AUDIO");
        const std::string was = keep ? keep : "";
        setenv("ZENTAVO_AUDIO", ("sim:speed=8:capture=" + Raw).c_str(), 1);
        Dll = std::make_unique<PlayDllProxy>([this](const std::string& m, const std::string& t) {
            if (m == "S2") Statuses.push_back(t);
        });
        if (keep) setenv("ZENTAVO_AUDIO", was.c_str(), 1);
        else unsetenv("ZENTAVO_AUDIO");
        ASSERT_TRUE(Dll->Running()) << "ZentavoDll beside the tests";
        Dll->MemorySizeToUse(Budget);
        Dll->AppTmpDir(RunDir);
        Dll->LoopPlayON(false);
        int32_t h = 4711;
        Dll->DxObj(h);
        ASSERT_EQ(h, 1) << "the streaming engine is switched on";
    }
    void TearDown() override {
        Dll.reset();
        AppFixture::TearDown();
    }
    bool WaitForStatus(const std::string& text, int ms = 120000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            Dll->PumpEvents();
            for (const auto& s : Statuses)
                if (s == text) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    std::string Raw;
    std::unique_ptr<PlayDllProxy> Dll;
    std::vector<std::string> Statuses;
};

} // namespace

TEST_F(PlayServerTempo, LengthAndPitchFollowTheTempoAsWithSoxSpeed) {
    if (!zvtest::HaveProgram("sox")) GTEST_SKIP() << "sox not installed";
    const std::string wav = RunDir + "/tone.wav";
    const int32_t data = zvtest::MakeSoxWave(wav, WaveRate, 2, "2");
    ASSERT_GT(data, 0);
    int32_t bits = 16, ch = 2, rate = WaveRate, nos = 2 * WaveRate;
    // The opened file played in place, as the WAVE reader hands it over.
    auto left = zvtest::MakeBlockList({{wav, nos, 4, 1, data, 2, 16}});
    auto right = zvtest::MakeBlockList({{wav, nos, 4, 1, data + 2, 2, 16}});
    Dll->PlayTempoFor(1.0f);
    Dll->PlayTempoRev(1.0f);
    Dll->WriteWaveMemo(bits, ch, rate, nos, left, right);
    ASSERT_FALSE(Statuses.empty());
    ASSERT_EQ(Statuses.back(), "Done");

    for (float tempo : {0.5f, 1.5f}) {
        SCOPED_TRACE("tempo " + std::to_string(tempo));
        // sox's speed effect: the rate changes by the factor, and with it the
        // length and the pitch; its output stays at the file's rate.
        const std::string soxOut = RunDir + "/sox-" + std::to_string(tempo) + ".raw";
        auto sox = RunProcess({"sox", wav, "-t", "raw", soxOut, "speed", std::to_string(tempo)});
        ASSERT_TRUE(sox.Started && sox.ExitStatus == 0) << sox.Output;
        const auto soxStereo = zvtest::CapturedSince(soxOut, 0);
        const double soxSeconds = static_cast<double>(soxStereo.size() / 2) / WaveRate;

        Statuses.clear();
        const int64_t mark = zvtest::CapturedFrameCount(Raw);
        Dll->PlayTempoFor(tempo);
        Dll->PlayAgain();
        ASSERT_TRUE(WaitForStatus("Play Done"));
        const auto heard = zvtest::CapturedSince(Raw, mark);
        for (int c : {0, 1}) {
            SCOPED_TRACE(c == 0 ? "left" : "right");
            const auto ours = zvtest::ChannelOf(heard, c);
            const auto theirs = zvtest::ChannelOf(soxStereo, c);
            // Durations, as the device plays at 48000 Hz and sox writes 44100 Hz:
            // within 0.5 % and 5 ms (a period of the slowed tone at each end).
            const auto [begin, end] = SoundSpan(ours);
            const double ourSeconds = static_cast<double>(end - begin) / DevRate;
            EXPECT_NEAR(ourSeconds, soxSeconds, soxSeconds * 0.005 + 0.005);
            // The pitch follows the rate: within 0.2 % of sox's (both 440 × tempo).
            const double soxHz = ToneHz(theirs, WaveRate);
            EXPECT_NEAR(soxHz, 440.0 * tempo, 440.0 * tempo * 0.002) << "sox as the reference";
            EXPECT_NEAR(ToneHz(ours, DevRate), soxHz, soxHz * 0.002);
        }
    }
}
