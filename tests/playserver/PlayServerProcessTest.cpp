// The real playback server, started as a child process the way the editor
// starts it.
#include "app/PlayDllProxy.h"
#include "platform/ChildProcess.h"
#include "platform/Dialogs.h"
#include "platform/Env.h"
#include "platform/Paths.h"
#include "platform/ServerChannel.h"
#include "platform/VbError.h"
#include "playserver/PlayDllInterface.h"
#include "storage/WoroFileBlockMod.h"
#include "tests/playserver/PlayServerTestKit.h"
#include "tests/support/TestSupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace zv;

namespace {

using Shown = std::pair<std::string, std::string>;

class PlayServerProcess : public zvtest::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        setenv("ZENTAVO_AUDIO", "sim", 1);
        unsetenv("ZENTAVO_PLAY_ENGINE");
        Dll = std::make_unique<PlayDllProxy>([this](const std::string& m, const std::string& t) { Events.emplace_back(m, t); });
        ASSERT_TRUE(Dll->Running()) << "ZentavoDll beside the tests";
        // The editor takes a server silent for 3 s for hung; here the wait
        // is only against hanging, as a loaded machine may start it slower.
        Dll->SetReplyTimeoutMs(120000);
        Dll->MemorySizeToUse(Budget);
        Dll->AppTmpDir(RunDir);
        Dll->LoopPlayON(false);
    }
    void TearDown() override {
        Dll.reset();
        AppFixture::TearDown();
    }
    std::vector<std::string> Statuses() const {
        std::vector<std::string> out;
        for (auto& [m, t] : Events)
            if (m == "S2") out.push_back(t);
        return out;
    }
    // Pumps events until the status arrives (the server's own timer sends
    // it); the limit is only against hanging.
    bool WaitForStatus(const std::string& text) {
        return zvtest::WaitUntil([&] {
            Dll->PumpEvents();
            return std::find(Events.begin(), Events.end(), Shown("S2", text)) != Events.end();
        });
    }
    // Its exit status once it has ended (-1: it hangs).
    static int EndOf(pid_t pid) {
        int status = -1;
        zvtest::WaitUntil([&] { return (status = WaitChild(pid, 0)) != -1; });
        return status;
    }

    std::unique_ptr<PlayDllProxy> Dll;
    std::vector<Shown> Events;
};

} // namespace

TEST_F(PlayServerProcess, PlaysAWaveGivenAsFileRangesAndBlockFiles) {
    if (!zvtest::HaveProgram("sox")) GTEST_SKIP() << "sox not installed";
    int32_t h = 12345;
    Dll->DxObj(h);
    ASSERT_EQ(h, 1) << "the streaming engine is switched on";
    std::string wav = Home + "/talk.wav";
    const int32_t rate = 8000, n = 2400;   // 0.3 s stereo
    int32_t data = zvtest::MakeSoxWave(wav, rate, 2, "0.3");
    ASSERT_GT(data, 0);
    // Left: the opened file in place; right: its first half from a block file,
    // the rest from the file.
    auto right = zvtest::WaveChannel(wav, data, 2, 1, n);
    std::string blk = zvtest::WriteBlockFile(RunDir + "/tm7.tmp", std::vector<int16_t>(right.begin(), right.begin() + 1200));
    auto l = zvtest::MakeBlockList({{wav, n, 4, 1, data, 2, 16}});
    auto r = zvtest::MakeBlockList({{blk, 1200, 3, 1, 1, 0, 0}, {wav, 1200, 4, 1201, data + 2 + 1200 * 4, 2, 16}});
    int32_t bits = 16, ch = 2, fr = rate, nos = n;
    Dll->PlayTempoFor(1.0f);
    Dll->PlayTempoRev(1.0f);
    Dll->WriteWaveMemo(bits, ch, fr, nos, l, r);
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"Writing to Play Buffer", "Stopped", "Done"}))
        << "events of the call arrive before it returns";
    EXPECT_EQ(nos, n);
    Events.clear();
    Dll->PlayAgainRev();
    EXPECT_EQ(Statuses(), std::vector<std::string>{"Playing"});
    EXPECT_GE(Dll->PlayRunningDx7State(), 1);
    // The server holds the opened file, writing denied, with a lease; where
    // the folder's file system binds no lease it copied the file instead.
    EXPECT_EQ(FileWriteDenied(wav), zvtest::LeasesOn(wav) == 1);
    ASSERT_TRUE(WaitForStatus("Play Done"));
    EXPECT_EQ(Dll->PlayRunningDx7State(), 0);
    EXPECT_EQ(Dll->PlayCurrentPosition(), 1);

    // Released: the files are let go and nothing is loaded any more.
    Dll->ReleaseFiles();
    EXPECT_FALSE(FileWriteDenied(wav));
    Events.clear();
    Dll->PlayAgain();
    EXPECT_EQ(Events, (std::vector<Shown>{{"S2", "Play Again - Failed"}, {"Do \"Play New\" first", "Not ready"}}));
}

TEST_F(PlayServerProcess, NothingLoadedAndSoundOffAreReportedNotPlayed) {
    int32_t pos = 3;
    Dll->PlayAtPos(pos);
    EXPECT_EQ(pos, 3);
    EXPECT_EQ(Events, (std::vector<Shown>{{"S2", "Driver is Off"}, {"S2", "Play at.. failed"}}));
    int32_t h = 7;
    Dll->DxObj(h);
    Events.clear();
    Dll->PlayUTurn();
    Dll->PlayContinue();
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"U-Turn Failed", "Nothing to Continue"}));
    EXPECT_EQ(Dll->PlayRunningDx7State(), 0);
    // A block list naming a file that is not there plays nothing.
    Events.clear();
    auto l = zvtest::MakeBlockList({{RunDir + "/gone.tmp", 800, 3, 1, 1, 0, 0}});
    std::vector<int32_t> r{0};
    int32_t bits = 16, ch = 1, fr = 8000, nos = 800;
    Dll->WriteWaveMemo(bits, ch, fr, nos, l, r);
    Dll->PlayAgain();
    EXPECT_EQ(Statuses().back(), "Play Failed");
    // A message of the server's block store reaches the editor as a box.
    Events.clear();
    l = zvtest::MakeBlockList({{"", 800, 7, 1, 0, 0, 0}});
    Dll->WriteWaveMemo(bits, ch, fr, nos, l, r);
    EXPECT_NE(std::find(Events.begin(), Events.end(), Shown("Error - Block type can not be converted to Block", AppTitle)),
              Events.end());
    EXPECT_EQ(Statuses().back(), "Done");
}

TEST_F(PlayServerProcess, TheServerEndsWhenReleasedOrWhenTheChannelCloses) {
    pid_t pid = Dll->ServerPid();
    Dll->Release();
    EXPECT_NE(EndOf(pid), -1);
    EXPECT_THROW(Dll->StopPlay(), VbError);

    // The channel closing alone ends it too, after its short wait.
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    pid_t raw = SpawnWithChannel({JoinPath(ExecutableFolder(), "ZentavoDll")}, sv[1]);
    ::close(sv[1]);
    ASSERT_GT(raw, 0);
    ::close(sv[0]);
    const int status = EndOf(raw);
    if (status == -1) ::kill(raw, SIGKILL);
    EXPECT_EQ(status, 0) << "the server ended with its channel, cleanly";
}

TEST_F(PlayServerProcess, AKilledServerFailsTheNextCallCleanly) {
    int32_t h = 1;
    Dll->DxObj(h);
    ::kill(Dll->ServerPid(), SIGKILL);
    try {
        Dll->PlayRunningDx7State();
        FAIL() << "a dead server must fail the call";
    } catch (const VbError& e) {
        EXPECT_EQ(e.Number, ServerGoneErr);
    }
    EXPECT_FALSE(Dll->Running());
    EXPECT_THROW(Dll->StopPlay(), VbError) << "and every later one, at once";
    EXPECT_NO_THROW(Dll->PumpEvents());
}

TEST_F(PlayServerProcess, DamagedCallsAreAnsweredWithAFaultAndTheServerGoesOn) {
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    pid_t pid = SpawnWithChannel({JoinPath(ExecutableFolder(), "ZentavoDll")}, sv[1]);
    ::close(sv[1]);
    ASSERT_GT(pid, 0);
    ServerClient client(sv[0], {});
    client.ReplyTimeoutMs = 120000;
    struct Case {
        int32_t Member;
        std::vector<ChanValue> Args;
        int Err;
    };
    for (const Case& c : {Case{99, {}, 438}, Case{PlayDllDxObj, {}, 13}, Case{PlayDllDxObj, {ChanValue::Str("x")}, 13},
                          Case{PlayDllWriteWaveMemo, {ChanValue::Int(16)}, 13}, Case{-7, {}, 438}}) {
        try {
            client.Call(c.Member, c.Args);
            ADD_FAILURE() << c.Member;
        } catch (const VbError& e) {
            EXPECT_EQ(e.Number, c.Err) << c.Member;
        }
    }
    // A frame damaged inside is refused with a fault, in its place in the order.
    uint8_t junk[] = {6, 0, 0, 0, 1, 1, 0, 0, 0, 77};
    ASSERT_EQ(::write(client.Fd(), junk, sizeof junk), static_cast<ssize_t>(sizeof junk));
    try {
        // The junk was answered first: its fault is the next reply read.
        client.Call(PlayDllPlayRunningDx7State, {});
        ADD_FAILURE() << "the damaged call is answered with a fault";
    } catch (const VbError& e) {
        EXPECT_EQ(e.Number, 5);
        EXPECT_NE(e.Description.find("Damaged call"), std::string::npos);
    }
    auto r = client.Call(PlayDllPlayRunningDx7State, {});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].I, 0);
    // A length that cannot be right ends it.
    uint8_t huge[] = {0xff, 0xff, 0xff, 0x7f};
    ASSERT_EQ(::write(client.Fd(), huge, sizeof huge), static_cast<ssize_t>(sizeof huge));
    EXPECT_NE(EndOf(pid), -1);
}

// The server holds a descriptor for each user's file it plays from: it starts
// with the most the system gives it (its soft limit raised to the hard one),
// however low the editor's was.
TEST_F(PlayServerProcess, StartsWithTheMostDescriptorsItMayHave) {
    zvtest::SoftLimit low(RLIMIT_NOFILE, 256);
    if (low.Hard() <= 256) GTEST_SKIP() << "the hard limit is too low to tell";
    ASSERT_TRUE(low.Set());
    PlayDllProxy server([](const std::string&, const std::string&) {});
    low.End();
    ASSERT_TRUE(server.Running());
    server.SetReplyTimeoutMs(120000);
    server.MemorySizeToUse(Budget);   // answered: the server has started
    const auto [soft, hard] =
        zvtest::MaxOpenFiles(zvtest::ReadBytes("/proc/" + std::to_string(server.ServerPid()) + "/limits"));
    EXPECT_EQ(soft, hard);
    EXPECT_EQ(hard, std::to_string(low.Hard()));
}
