// Kill trials: the real program (with a user who records at once,
// tests/record/child/RecordingUser.cpp) records from the simulated input in a
// process of its own and is ended at a random moment of the take: by a kill
// (as a power cut ends it), a crash (SIGSEGV) or a terminate signal (as a
// session's end does); then the program starts again here. A take that had
// anything on the disk is offered once; Yes opens it as a new file in the
// recording's format holding exactly the input from where the take began, at
// least as far as the window had shown it written; No deletes it. Both
// recording windows take part. ZV_KILL_TRIALS sets the number of trials (6 by
// default), ZV_KILL_SEED the random moments.
#include "app/AppGlobals.h"
#include "app/TakeNotes.h"
#include "platform/ChildProcess.h"
#include "platform/Env.h"
#include "platform/LittleEndian.h"
#include "platform/Paths.h"
#include "tests/support/ProgramRun.h"
#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <random>
#include <sys/resource.h>
#include <thread>

using namespace zvtest;

namespace {

constexpr int32_t Rate = 22050;
constexpr int32_t LoopFrames = 26460;   // the input: 1.2 s, left i + 1 and right -(i + 1) at frame i

// A 16-bit stereo PCM WAVE file of the input.
std::string WriteInput(const std::string& path) {
    std::string data(static_cast<size_t>(LoopFrames) * 4, '\0');
    for (int32_t i = 0; i < LoopFrames; ++i) {
        zv::PutLe16(reinterpret_cast<uint8_t*>(&data[4 * static_cast<size_t>(i)]), static_cast<uint16_t>(i + 1));
        zv::PutLe16(reinterpret_cast<uint8_t*>(&data[4 * static_cast<size_t>(i) + 2]),
                    static_cast<uint16_t>(static_cast<int16_t>(-(i + 1))));
    }
    std::string head(44, '\0');
    auto* h = reinterpret_cast<uint8_t*>(head.data());
    std::memcpy(h, "RIFF", 4);
    zv::PutLe32(h + 4, static_cast<uint32_t>(36 + data.size()));
    std::memcpy(h + 8, "WAVEfmt ", 8);
    zv::PutLe32(h + 16, 16);
    zv::PutLe16(h + 20, 1);
    zv::PutLe16(h + 22, 2);
    zv::PutLe32(h + 24, Rate);
    zv::PutLe32(h + 28, Rate * 4);
    zv::PutLe16(h + 32, 4);
    zv::PutLe16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    zv::PutLe32(h + 40, static_cast<uint32_t>(data.size()));
    return WriteBytes(path, head + data);
}

struct Trial {
    bool OldWindow;   // the waveIn / DirectX 7 window (DirectX 7 engine), else the capture library's
    int Channels;
    int Signal;
    int Answer;
};

class KillTrials : public ProgramRun {
protected:
    std::vector<std::string> RunFolders() const {
        std::vector<std::string> out;
        for (const std::string& f : FilesIn(zv::TempRoot))
            if (f.rfind("kv", 0) == 0) out.push_back(f);
        return out;
    }
    std::vector<std::string> Offers() const {
        std::vector<std::string> out;
        for (const std::string& m : Script.Messages())
            if (m.rfind("A recording from a run", 0) == 0) out.push_back(m);
        return out;
    }
    // The last line the recording user wrote, "" before the first.
    static std::string Progress(const std::string& path) {
        std::string s = ReadBytes(path);
        while (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }
    // The frames of the document that are not the input from where its first frame is.
    static int64_t Mismatches(const zv::FileMemoClass& d) {
        const int32_t first = d.WaveL(1);
        if (first < 1 || first > LoopFrames) return d.WavWaveINos;
        int64_t bad = 0;
        for (int32_t k = 1; k <= d.WavWaveINos; ++k) {
            const int32_t expected = (first - 1 + k - 1) % LoopFrames + 1;
            if (d.WaveL(k) != expected || (d.WavFmtChannel == 2 && d.WaveR(k) != -expected)) ++bad;
        }
        return bad;
    }
};

} // namespace

TEST_F(KillTrials, ATakeEndedAtAnyMomentIsOfferedExactlyAtTheNextStart) {
    const std::string exe = zv::JoinPath(zv::ExecutableFolder(), "zv_recording_user");
    if (!zv::IsRegularFile(exe)) GTEST_SKIP() << "the recording user is not built";
    const int trials = std::max(1, std::atoi(zv::EnvOr("ZV_KILL_TRIALS", "6").c_str()));
    const auto seed = static_cast<uint32_t>(
        std::atoll(zv::EnvOr("ZV_KILL_SEED", std::to_string(std::random_device{}())).c_str()));
    std::mt19937 random(seed);
    const std::string input = WriteInput(Home + "/input.wav");
    const std::string card = WriteBytes(Home + "/card.txt", "capture 0 65535 65535 - Microphone\nsource 0\n");
    const std::string docs[3] = {"", Sox("mono.wav", Rate, 1, 16, 0.5), Sox("stereo.wav", Rate, 2, 16, 0.5)};
    int kills = 0, crashes = 0, terms = 0, offered = 0, exact = 0, declined = 0, empty = 0;
    int64_t shortest = INT64_MAX, longest = 0;
    for (int n = 0; n < trials; ++n) {
        const int endings[3] = {SIGKILL, SIGSEGV, SIGTERM};   // ("signals" is a word of Qt's)
        const Trial t{n % 2 == 1, 1 + (n + n / 2) % 2, endings[(n / 2) % 3], n % 5 == 4 ? zv::vbNo : zv::vbYes};
        const int waitMs = std::uniform_int_distribution<int>(0, 1500)(random);
        const char* ending = t.Signal == SIGKILL ? "killed" : t.Signal == SIGSEGV ? "crashed" : "terminated";
        SCOPED_TRACE("trial " + std::to_string(n) + " (seed " + std::to_string(seed) + "): " +
                     (t.OldWindow ? "DirectX 7 window, " : "capture library window, ") + std::to_string(t.Channels) +
                     " channel(s), " + ending + " after " + std::to_string(waitMs) + " ms, answered " +
                     (t.Answer == zv::vbYes ? "Yes" : "No"));
        Stop();
        const std::string progress = Home + "/progress.txt";
        zv::RemoveFile(progress);
        // A crash leaves no core file behind.
        rlimit core{};
        getrlimit(RLIMIT_CORE, &core);
        rlimit noCore = core;
        noCore.rlim_cur = 0;
        setrlimit(RLIMIT_CORE, &noCore);
        const pid_t pid = zv::SpawnWithChannel(
            {"/usr/bin/env", "QT_QPA_PLATFORM=offscreen", "ZENTAVO_HOME=" + Home, "TMPDIR=" + Tmp,
             "ZENTAVO_AUDIO=sim:capture_in=" + input, "ZENTAVO_MIXER=sim:" + card,
             std::string("ZENTAVO_DIRECTX_VERSION=") + (t.OldWindow ? "7" : "9"), "ZV_RECORDING_PROGRESS=" + progress,
             exe, docs[t.Channels]},
            -1);
        setrlimit(RLIMIT_CORE, &core);
        ASSERT_GT(pid, 0);
        // Once it records, a moment later it ends.
        std::string seen;
        zvtest::WaitUntil([&] {
            seen = Progress(progress);
            return seen.rfind("2 ", 0) == 0 || seen.rfind("failed", 0) == 0 || zv::WaitChild(pid, 0) != -1;
        });
        if (seen.rfind("2 ", 0) != 0) {
            ::kill(pid, SIGKILL);
            zv::WaitChild(pid, 10000);
            FAIL() << "the program did not start recording: " << seen;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        const std::string last = Progress(progress);
        const int64_t shown = std::atoll(last.substr(last.find(' ') + 1).c_str());
        ::kill(pid, t.Signal);
        int status = -1;
        zvtest::WaitUntil([&] { return (status = zv::WaitChild(pid, 0)) != -1; });
        if (status == -1) {
            ::kill(pid, SIGKILL);
            zv::WaitChild(pid, 10000);
        }
        if (t.Signal != SIGTERM) {
            t.Signal == SIGKILL ? ++kills : ++crashes;
            EXPECT_EQ(status, 128 + t.Signal);
        } else {
            ++terms;
            EXPECT_EQ(status, 0) << "a terminate ends the program as its close does";
        }

        Script.Clear();
        Script.MsgAnswers = {t.Answer};
        Start();
        const std::vector<std::string> offers = Offers();
        EXPECT_EQ(RunFolders().size(), 1u) << "only this run's folder";
        if (shown > 0) {
            ASSERT_EQ(offers.size(), 1u) << ::testing::PrintToString(Script.Messages());
        }
        EXPECT_LE(offers.size(), 1u);
        if (offers.empty()) {
            ++empty;
            continue;
        }
        ++offered;
        EXPECT_EQ(offers[0].rfind("A recording from a run that ended unexpectedly was found (", 0), 0u);
        EXPECT_NE(offers[0].find("). Open it?"), std::string::npos) << offers[0];
        if (t.Answer == zv::vbNo) {
            ++declined;
            EXPECT_TRUE(zv::TakesToOffer().empty());
            EXPECT_TRUE(FilesIn(zv::SessionTempDir).empty()) << "the take is deleted";
            continue;
        }
        const zv::FileMemoClass& d = Doc();
        EXPECT_EQ(d.WavFmtFreq, Rate);
        EXPECT_EQ(d.WavFmtChannel, t.Channels);
        EXPECT_EQ(d.WavFmtBits, 16);
        EXPECT_GE(d.WavWaveINos, shown) << "all that the window showed written";
        const int64_t bad = Mismatches(d);
        EXPECT_EQ(bad, 0) << "of " << d.WavWaveINos;
        if (bad == 0 && d.WavWaveINos >= shown) ++exact;
        shortest = std::min<int64_t>(shortest, d.WavWaveINos);
        longest = std::max<int64_t>(longest, d.WavWaveINos);
    }
    Script.Clear();
    Restart();
    EXPECT_TRUE(Offers().empty()) << "each take is offered once";
    std::printf("Kill trials: %d (%d killed, %d crashed, %d terminated; seed %u): %d offered, %d opened exactly, %d "
                "declined and deleted, %d with nothing written; takes of %lld to %lld samples\n",
                trials, kills, crashes, terms, seed, offered, exact, declined, empty,
                static_cast<long long>(offered > declined ? shortest : 0), static_cast<long long>(longest));
}
