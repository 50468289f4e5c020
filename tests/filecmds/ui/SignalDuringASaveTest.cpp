// The real program, saving a file over itself while the file's copy is still
// under way (the save waits for it with the windows alive), gets a terminate
// signal, as at a logout: it ends with status 0, its run folder removed, and
// the file is byte for byte as it was, or wholly the document's sound. With
// the document changed, the close asks its save question; a second signal
// ends the program there.
#include "platform/ChildProcess.h"
#include "platform/Paths.h"
#include "tests/support/TestSupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <csignal>
#include <string>
#include <unistd.h>
#include <vector>

using namespace zv;

namespace {

std::vector<int16_t> Samples(const std::string& path) {
    const ProcessResult p = RunProcess({"sox", "-V1", path, "-t", "raw", "-e", "signed", "-b", "16", "-L", "-"});
    std::vector<int16_t> v(p.ExitStatus == 0 ? p.Output.size() / 2 : 0);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<int16_t>(uint8_t(p.Output[2 * i]) | uint8_t(p.Output[2 * i + 1]) << 8);
    return v;
}

} // namespace

TEST(SignalDuringASave, TheProgramEndsAndTheFileIsAsItWasOrWhollyTheDocument) {
    const std::string exe = JoinPath(ExecutableFolder(), "zv_waiting_user");
    if (!IsRegularFile(exe)) GTEST_SKIP() << "the program with its waiting user is not built";
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "the document changed" : "the document as opened");
        const std::string home = zvtest::FreshFolder("sighome"), tmp = zvtest::FreshFolder("sigtmp");
        zvtest::WriteBytes(home + "/Zentavo.ini", "[General]\r\nShowNewUserGuide=0\r\n");
        const std::string song = home + "/long.wav", report = home + "/report";
        // 9.6 MB: too long to copy at once.
        ASSERT_EQ(RunProcess({"sox", "-D", "-r", "8000", "-c", "2", "-n", "-b", "16", song, "synth", "300", "sine", "440"})
                      .ExitStatus,
                  0);
        const std::string before = zvtest::ReadBytes(song);
        const std::vector<int16_t> sound = Samples(song);
        std::vector<std::string> args = {"/usr/bin/env", "QT_QPA_PLATFORM=offscreen", "ZENTAVO_HOME=" + home,
                                         "TMPDIR=" + tmp, "ZENTAVO_AUDIO=sim", "ZV_WAITING_FILE=" + song,
                                         "ZV_WAITING_REPORT=" + report};
        if (edited) args.push_back("ZV_WAITING_EDIT=1");
        args.push_back(exe);
        pid_t pid = SpawnWithChannel(args, -1);
        ASSERT_GT(pid, 0);
        int status = -1;
        auto said = [&](const std::string& what) {
            const std::string r = zvtest::ReadBytes(report);
            return r.find(what) != std::string::npos;
        };
        auto ended = [&] {
            if (status == -1) status = WaitChild(pid, 0);
            return status != -1;
        };
        ASSERT_TRUE(zvtest::WaitUntil([&] { return said("waiting\n") || said("failed") || ended(); }))
            << zvtest::ReadBytes(report);
        ASSERT_TRUE(said("waiting\n")) << "the save did not wait: " << zvtest::ReadBytes(report);
        ::kill(pid, SIGTERM);
        // Once the signal has been taken (the save returned, or the close ran
        // inside its wait) the copy may go on: a save still waiting then
        // would go on writing what the close let go.
        ASSERT_TRUE(zvtest::WaitUntil([&] { return said("returned\n") || said("closed\n") || said("box ") || ended(); }))
            << zvtest::ReadBytes(report);
        zvtest::WriteBytes(song + ".go", "");
        // A line of the report, by its start: its place, or npos.
        auto at = [&](const std::string& start) {
            const std::string r = "\n" + zvtest::ReadBytes(report);
            const size_t i = r.find("\n" + start);
            return i;
        };
        if (edited) {
            // The close asks whether to save: a second signal ends the program there.
            ASSERT_TRUE(zvtest::WaitUntil([&] { return said("Do you want to save it?") || ended(); }))
                << zvtest::ReadBytes(report);
            if (!ended()) ::kill(pid, SIGTERM);
        }
        ASSERT_TRUE(zvtest::WaitUntil(ended)) << zvtest::ReadBytes(report);
        pid = -1;
        EXPECT_EQ(status, 0) << zvtest::ReadBytes(report);
        EXPECT_NE(at("returned\n"), std::string::npos) << zvtest::ReadBytes(report);
        // The close, and its question, come after the save has returned.
        EXPECT_LT(at("returned\n"), std::min(at("closed\n"), at("box "))) << zvtest::ReadBytes(report);
        const std::string runRoot = tmp + "/KvWe2.6-" + std::to_string(::geteuid());
        for (const std::string& f : zvtest::FilesIn(runRoot))
            EXPECT_FALSE(IsDirectory(JoinPath(runRoot, f))) << "the run folder was left: " << f;
        const std::string after = zvtest::ReadBytes(song);
        if (after != before) {
            std::vector<int16_t> whole(edited ? 8000 * 2 : 0, 0);
            whole.insert(whole.end(), sound.begin(), sound.end());
            EXPECT_TRUE(Samples(song) == whole) << "the file is neither as it was nor the document's sound";
        }
    }
}

// The real program, exporting to Wma while the encoder hands the work to an
// ffmpeg that takes no notice of a terminate, is ended by a terminate signal
// (through its own close) or killed: neither the encoder nor ffmpeg outlives it.
TEST(SignalDuringAnExport, NoProgramItStartedOutlivesIt) {
    const std::string exe = JoinPath(ExecutableFolder(), "zv_waiting_user");
    if (!IsRegularFile(exe)) GTEST_SKIP() << "the program with its waiting user is not built";
    if (!IsRegularFile(JoinPath(ExecutableFolder(), "WM8EUTIL"))) GTEST_SKIP() << "WM8EUTIL is not built beside it";
    for (const int sig : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(sig == SIGTERM ? "a terminate signal" : "a kill");
        zvtest::HangingProgram ffmpeg("ffmpeg");
        const std::string home = zvtest::FreshFolder("exphome"), tmp = zvtest::FreshFolder("exptmp");
        zvtest::WriteBytes(home + "/Zentavo.ini", "[General]\r\nShowNewUserGuide=0\r\n");
        const std::string song = home + "/song.wav", report = home + "/report";
        ASSERT_EQ(RunProcess({"sox", "-D", "-r", "44100", "-c", "2", "-n", "-b", "16", song, "synth", "0.5", "sine",
                              "440"})
                      .ExitStatus,
                  0);
        const pid_t pid = SpawnWithChannel({"/usr/bin/env", "QT_QPA_PLATFORM=offscreen", "ZENTAVO_HOME=" + home,
                                            "TMPDIR=" + tmp, "ZENTAVO_AUDIO=sim", "ZV_WAITING_FILE=" + song,
                                            "ZV_WAITING_WMA=" + home + "/song.wma", "ZV_WAITING_REPORT=" + report,
                                            exe},
                                           -1);
        ASSERT_GT(pid, 0);
        int status = -1;
        auto ended = [&] {
            if (status == -1) status = WaitChild(pid, 0);
            return status != -1;
        };
        // Whatever comes of it, the program does not stay.
        struct Reaper {
            pid_t Pid;
            int& Status;
            ~Reaper() {
                if (Status == -1) {
                    ::kill(Pid, SIGKILL);
                    WaitChild(Pid);
                }
            }
        } reaper{pid, status};
        auto said = [&](const std::string& what) { return zvtest::ReadBytes(report).find(what) != std::string::npos; };
        ASSERT_TRUE(zvtest::WaitUntil([&] { return (said("waiting\n") && ffmpeg.Running()) || said("returned") || ended(); }))
            << zvtest::ReadBytes(report);
        ASSERT_TRUE(ffmpeg.Running() && !ended()) << "the export did not wait for ffmpeg: " << zvtest::ReadBytes(report);
        ::kill(pid, sig);
        ASSERT_TRUE(zvtest::WaitUntil(ended)) << zvtest::ReadBytes(report);
        EXPECT_EQ(status, sig == SIGTERM ? 0 : 128 + SIGKILL) << zvtest::ReadBytes(report);
        for (pid_t p : {ffmpeg.Parent, ffmpeg.Pid})
            EXPECT_TRUE(zvtest::WaitUntil([&] { return zvtest::ProcessEnded(p); })) << p << " outlived the program";
        EXPECT_FALSE(IsRegularFile(home + "/song.wma"));
    }
}
