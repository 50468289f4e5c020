// Every menu entry, tool button and window button that calls the playback
// server, run after the server has died (killed as a crash or the
// out-of-memory killer would): the editor goes on, the document and its undo
// are as they were (or the command's own work is done where it needs no
// server), the loss is said once, and the next play starts a new server and
// plays. The server dies at three moments: before the command, unseen; before
// the command, seen by the editor's event loop; and inside the command's
// first call to i
#include "app/ui/DsPlayClass.h"
#include "app/ui/OptionsFrm.h"
#include "bookmarks/BokMrkEdtFrm.h"
#include "bookmarks/ZvAutoDumpFrm.h"
#include "dsp/ui/effects/EchoFrm.h"
#include "dsp/ui/eqliz/EqlizFrm.h"
#include "filecmds/BatchFileListFrm.h"
#include "formats/ui/Mp3ParamFrm.h"
#include "formats/ui/WmaParamFrm.h"
#include "platform/ServerChannel.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SimCapture.h"   // DocFrames
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <optional>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>

using namespace zv;

namespace {

enum class Death { Unseen, Seen, InTheCall };

std::string DeathName(const ::testing::TestParamInfo<Death>& i) {
    switch (i.param) {
    case Death::Unseen: return "Unseen";
    case Death::Seen: return "Seen";
    default: return "InTheCall";
    }
}

// What a command says when the server it calls has died before i
enum class Says {
    Lost,        // that the server ended (ServerLostText)
    Restarted,   // a play: that sound was restarted, and it plays
    Nothing,     // it needs no server now (nothing plays)
};

// The process has ended, every thread of it, and waits to be reaped: killed,
// and the editor has not looked (it is not reaped here).
bool Ended(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Stops the server now and kills it once a call has reached it, unread: the
// server dies inside that call. With no call, it is killed when this ends.
class KillInTheCall {
public:
    KillInTheCall() : Pid(PlayObj->ServerPid()) {
        auto* proxy = dynamic_cast<PlayDllProxy*>(PlayObj->Dll.get());
        // Only the kill ends the wait (the editor's own limit is a hang's).
        proxy->SetReplyTimeoutMs(600000);
        const int fd = proxy->EventFd();
        ::kill(Pid, SIGSTOP);
        Watch = std::thread([this, fd] {
            while (!Done) {
                int unread = 0;
                if (::ioctl(fd, SIOCOUTQ, &unread) == 0 && unread > 0) {
                    ::kill(Pid, SIGKILL);
                    Fired = true;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    }
    ~KillInTheCall() {
        Done = true;
        Watch.join();
        if (!Fired && PlayObj->ServerPid() == Pid) ::kill(Pid, SIGKILL);
    }
    KillInTheCall(const KillInTheCall&) = delete;
    KillInTheCall& operator=(const KillInTheCall&) = delete;
    bool Killed() const { return Fired; }

private:
    const pid_t Pid;
    std::atomic<bool> Done{false}, Fired{false};
    std::thread Watch;
};

class ServerLoss : public zvtest::ProgramRun, public ::testing::WithParamInterface<Death> {
protected:
    // A command triggered as its menu entry or tool button triggers i
    static void Press(const std::string& name) {
        QAction* a = Commands().Action(name);
        ASSERT_NE(a, nullptr) << name;
        ASSERT_TRUE(a->isEnabled()) << name << " is disabled";
        a->trigger();
    }
    std::string Status() const { return MotherForm->PlayStatusText(); }
    // The loss told in the boxes shown from index 'from' on.
    std::vector<std::string> LossSaid(size_t from) const {
        std::vector<std::string> said;
        for (size_t i = from; i < Script.Shown.size(); ++i) {
            const std::string& t = Script.Shown[i].Text;
            if (t == ServerLostText || t == ServerRestartedText) said.push_back(t);
            EXPECT_EQ(t.find(ServerGoneText), std::string::npos) << "the channel's fault shown raw: " << t;
        }
        return said;
    }
    // Ends the server as GetParam() says; the command runs in 'command' and,
    // when 'calls', calls the server.
    void KillAround(const std::function<void()>& command, bool calls = true) {
        const pid_t pid = PlayObj->ServerPid();
        ASSERT_GT(pid, 0);
        if (GetParam() == Death::InTheCall) {
            KillInTheCall kill;
            command();
            if (calls) {
                EXPECT_TRUE(kill.Killed()) << "the command called the server";
            }
            return;
        }
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        if (GetParam() == Death::Unseen) {
            ASSERT_TRUE(zvtest::WaitUntil([&] { return Ended(pid); }));
        } else {
            bool seen = false;
            Subscription listening(PlayEvents(), [&](const PlayReport& r) { seen = seen || r.What == PlayNews::ServerLost; });
            ASSERT_TRUE(zvtest::WaitUntil([&] {
                QApplication::processEvents();
                return seen;
            })) << "the editor sees the channel close";
            EXPECT_EQ(Status(), "Stopped");
        }
        command();
    }
    // The play status a window's play button left, read inside the window.
    std::string PreviewStatus;
};

struct DocState {
    std::vector<int16_t> Frames;
    int32_t Undo = 0;
    std::string LastStep;   // the name of the last step that has one
    bool Open = false;
};

DocState StateOf(int32_t no) {
    DocState s;
    const FileRecord& r = FileRecords[no];
    s.Open = !r.IsFree && r.FileMemo;
    if (!s.Open) return s;
    s.Frames = zvtest::DocFrames(*r.FileMemo, 1, r.FileMemo->WavWaveINos, false);
    s.Undo = r.FileMemo->UndoCount();
    for (int32_t i = s.Undo; i >= 1 && s.LastStep.empty(); --i) s.LastStep = r.FileMemo->UndoSteps()[i].UndoName;
    return s;
}

} // namespace

TEST_P(ServerLoss, EveryCommandThatCallsTheServerGoesOnSaysSoOnceAndTheNextPlayPlays) {
    for (const char* program : {"lame", "ffmpeg", "ffprobe"})
        if (!zvtest::HaveProgram(program)) GTEST_SKIP() << program << " is needed";
    enum class Done { Nothing, OneStepMore, Closed, FileWritten, LoopTurned, GearChanged, Plays };
    struct Case {
        const char* what;
        std::function<void()> run;
        Says says;
        Done done = Done::Nothing;
        std::string written;                          // the file it writes, under Home; the step it adds
        std::function<void()> before = {};   // while the server lives
        bool playing = false;                 // the server dies while it plays
        // What it says when the server dies in its first call: a play, that
        // the server ended (a new one is started by the next play).
        std::optional<Says> inTheCall = {};
    };
    const auto OkOf = [](QDialog* d) { d->findChild<QPushButton*>("OkBtn")->click(); };
    const std::vector<Case> cases{
        // The tool buttons of play.
        {"Play Main Selection", [] { Press(cmd::PlayMainSelection); }, Says::Restarted, Done::Plays},
        {"Play Main Selection Reverse", [] { Press(cmd::PlayMainSelectionReverse); }, Says::Restarted, Done::Plays},
        {"Play All", [] { Press(cmd::PlayAll); }, Says::Restarted, Done::Plays},
        {"Play Viewing Area", [] { Press(cmd::PlayViewingArea); }, Says::Restarted, Done::Plays},
        {"Play Replay", [] { Press(cmd::PlayReplay); }, Says::Restarted, Done::Plays},
        {"Play Replay Reverse", [] { Press(cmd::PlayReplayReverse); }, Says::Restarted, Done::Plays},
        // Pause is there only while the file plays, and goes once the windows have seen the loss.
        {"Play Pause, while playing",
         [this] {
             if (GetParam() == Death::Seen) EXPECT_FALSE(Commands().Enabled(cmd::PlayPause));
             else Press(cmd::PlayPause);
         },
         Says::Lost, Done::Nothing, "", [] { Press(cmd::PlayAll); }, true},
        {"Play Stop", [] { Press(cmd::PlayStop); }, Says::Lost},
        {"Play U - Turn", [] { Press(cmd::PlayUTurn); }, Says::Lost},
        {"Play Loop", [] { Press(cmd::PlayLoop); }, Says::Lost, Done::LoopTurned},
        {"Play Gear Change", [] { Press(cmd::PlayGearChange); }, Says::Nothing, Done::GearChanged},
        // Space asks the server whether it plays first: that call meets the end, and the play starts a new one.
        {"Space in the editor", [] { QTest::keyClick(WaveEditorForm, Qt::Key_Space); }, Says::Restarted,
         Done::Plays, "", {}, false, Says::Restarted},
        // Effects whose windows stop or play a preview.
        {"Effects > Equalizer, OK",
         [this, OkOf] {
             Forms["EqlizFrm"] = OkOf;
             Click(cmd::EffectsEqualizer);
         },
         Says::Lost, Done::OneStepMore, "Equalize"},
        {"Effects > Band Pass/Stop Filter, OK",
         [this, OkOf] {
             Forms["EqlizFrm"] = OkOf;
             Click(cmd::EffectsBandPass);
         },
         Says::Lost, Done::OneStepMore, "Band Pass Filter"},
        {"Effects > Equalizer, Short Preview, Cancel",
         [this] {
             Forms["EqlizFrm"] = [this](QDialog* d) {
                 static_cast<EqlizFrm*>(d)->PreviewBtn->click();
                 PreviewStatus = Status();
                 static_cast<ModalForm*>(d)->CloseCancel();
             };
             Click(cmd::EffectsEqualizer);
         },
         Says::Lost, Done::Plays},
        {"Effects > Echo, Preview, Cancel",
         [this] {
             Forms["EchoFrm"] = [this](QDialog* d) {
                 static_cast<EchoFrm*>(d)->PreviewBtn->click();
                 PreviewStatus = Status();
                 static_cast<ModalForm*>(d)->CloseCancel();
             };
             Click(cmd::EffectsEcho);
         },
         Says::Lost, Done::Plays},
        {"File > Batch Process > Equalizer",
         [this, OkOf] {
             Forms["EqlizFrm"] = OkOf;
             Forms["BatchFileListFrm"] = [this](QDialog* d) {
                 auto* f = static_cast<BatchFileListFrm*>(d);
                 Script.FileAnswers.push_back({{Home + "/batch/in.wav"}, 1});
                 f->AddFileBtn->click();
                 f->OutNameOpn[1]->click();
                 f->SufixTxt->setText("_eq");
                 f->OkBtn->click();
             };
             Click("BatchProcess_Equalize_Mnu0");
         },
         Says::Lost, Done::FileWritten, "batch/in_eq.wav",
         [this] {
             std::filesystem::create_directories(Home + "/batch");
             Sox("batch/in.wav", 44100, 2, 16, 0.5);
         }},
        // Files replaced or written: the server lets go of what it read.
        {"File > Save",
         [this] { Click(cmd::FileSave); },
         Says::Lost, Done::FileWritten, "", [] {
             BlockCarrBuffClass l, r;
             l.ReDimSize(100);
             r.ReDimSize(100);
             Doc().WaveDataInsert(1, 0, l, r, "Test edit", true);
         }},
        {"File > Save As",
         [this] {
             Choose(Home + "/saved.wav");
             Click(cmd::FileSaveAs);
         },
         Says::Lost, Done::FileWritten, "saved.wav"},
        {"File > Save As Mp3",
         [this] {
             Forms["Mp3ParamFrm"] = [](QDialog* d) { static_cast<Mp3ParamFrm*>(d)->OkBtn->click(); };
             Click(cmd::FileSaveAsMP3);
         },
         Says::Lost, Done::FileWritten, "take.mp3"},
        {"File > Save Selected Part",
         [this] {
             Choose(Home + "/part.wav");
             Click(cmd::FileSaveSelected);
         },
         Says::Lost, Done::FileWritten, "part.wav"},
        {"File > Export to Wma",
         [this] {
             Forms["WmaParamFrm"] = [](QDialog* d) { static_cast<WmaParamFrm*>(d)->OkBtn->click(); };
             Choose(Home + "/talk.wma");
             Click(cmd::ExportWma_Mnu);
         },
         Says::Lost, Done::FileWritten, "talk.wma"},
        {"File > Close", [this] { Click(cmd::FileClose); }, Says::Lost, Done::Closed},
        // Windows that play bookmarks.
        {"Bookmark > Add Selection, Play, Cancel",
         [this] {
             Forms["BokMrkEdtFrm"] = [this](QDialog* d) {
                 static_cast<BokMrkEdtFrm*>(d)->PlayBtn[0]->click();
                 PreviewStatus = Status();
                 static_cast<ModalForm*>(d)->CloseCancel();
             };
             Click(cmd::BookmarkAddSelection);
         },
         Says::Restarted, Done::Plays},
        {"File > Auto Dump, Play the dump, Close",
         [this] {
             Forms["ZvAutoDumpFrm"] = [this](QDialog* d) {
                 auto* f = static_cast<ZvAutoDumpFrm*>(d);
                 f->PlayBtn[10]->click();
                 PreviewStatus = Status();
                 f->CloseBtn->click();
             };
             Click(cmd::FileAutoDump);
         },
         Says::Restarted, Done::Plays,
         "", [] {
             BookmarkSet& set = Current().Bookmarks;
             set.Items.push_back({"F1", "", PointKind::Range, 1000, 9000});
             set.Items.push_back({"R1", "", PointKind::Range, 20000, 30000});
             set.Count = 2;
         }},
        // The options hand the server the loop setting.
        {"Tools > Options, OK",
         [this] {
             Forms["OptionsFrm"] = [](QDialog* d) { static_cast<OptionsFrm*>(d)->OkBtn->click(); };
             Click(cmd::ToolsOptions);
         },
         Says::Lost},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Forms.clear();
        PreviewStatus.clear();
        const std::string file = Sox("take.wav", 44100, 2, 16, 1.0);
        Choose(file);
        Click(cmd::FileOpen);
        const int32_t no = CurrentFile;
        ASSERT_EQ(Current().FileName, "take.wav");
        Click(cmd::SelectAll);
        // The server has read the file, as after any play.
        Press(cmd::PlayAll);
        ASSERT_EQ(Status(), "Playing");
        Press(cmd::PlayStop);
        if (c.before) c.before();
        const DocState was = StateOf(no);
        const bool loopWas = LoopOn;
        const float gearWas = GearFactor;
        const pid_t dead = PlayObj->ServerPid();
        const size_t shown = Script.Shown.size();

        // A gear change asks the server only whether it plays, and that only with
        // the DirectSound engines.
        KillAround([&] { c.run(); }, c.says != Says::Nothing);

        // The editor runs on; what the command did, it did.
        ASSERT_NE(MotherForm, nullptr);
        EXPECT_TRUE(MotherForm->isVisible());
        const DocState is = StateOf(no);
        EXPECT_EQ(is.Open, c.done != Done::Closed);
        if (is.Open) {
            if (c.done == Done::OneStepMore) {
                EXPECT_GT(is.Undo, was.Undo);
                EXPECT_EQ(is.LastStep, c.written);
                EXPECT_EQ(is.Frames.size(), was.Frames.size());
            } else {
                EXPECT_EQ(is.Undo, was.Undo);
                EXPECT_TRUE(is.Frames == was.Frames) << "the document is as it was";
            }
        }
        if (c.done == Done::FileWritten) {
            const std::string path = c.written.empty() ? file : Home + "/" + c.written;
            EXPECT_NE(zvtest::FfprobeStream("sample_rate", path), "") << path;
        }
        EXPECT_EQ(LoopOn, c.done == Done::LoopTurned ? !loopWas : loopWas);
        EXPECT_EQ(GearFactor != gearWas, c.done == Done::GearChanged);

        // The loss said once; a play before the server died says that it was restarted, and plays.
        const bool inTheCall = GetParam() == Death::InTheCall;
        Says says = inTheCall ? c.inTheCall.value_or(c.says == Says::Restarted ? Says::Lost : c.says) : c.says;
        if (c.playing && GetParam() == Death::Seen) says = Says::Nothing;
        std::vector<std::string> want;
        if (says == Says::Lost) want = {ServerLostText};
        if (says == Says::Restarted) want = {ServerRestartedText};
        EXPECT_EQ(LossSaid(shown), want);
        if (c.done == Done::Plays && says == Says::Restarted) {
            EXPECT_EQ(PreviewStatus.empty() ? Status() : PreviewStatus, "Playing");
            EXPECT_NE(PlayObj->ServerPid(), dead);
        }

        // The next play starts a server (if the command did not) and plays.
        if (!is.Open) {
            Choose(file);
            Click(cmd::FileOpen);
        }
        const size_t before = Script.Shown.size();
        Press(cmd::PlayAll);
        EXPECT_EQ(Status(), LoopOn ? "Playing Loop" : "Playing") << "the new server has the loop setting";
        EXPECT_TRUE(PlayObj->ServerRunning());
        EXPECT_NE(PlayObj->ServerPid(), dead);
        EXPECT_EQ(LossSaid(before), want.empty() ? std::vector<std::string>{ServerRestartedText} : std::vector<std::string>{})
            << "said once in all";
        Press(cmd::PlayStop);

        // As it was for the next case.
        if (LoopOn != loopWas) Press(cmd::PlayLoop);
        if (GearFactor != gearWas) Press(cmd::PlayGearNormal);
        for (int32_t i = 1; i <= FileRecordsMax; ++i)
            if (!FileRecords[i].IsFree && FileRecords[i].FileMemo) {
                FileRecords[i].FileMemo->DataChanged = false;
                FileRecords[i].Bookmarks.Changed = false;
            }
        while (CurrentFile != 0 && FileRecords[CurrentFile].FileMemo && FileRecords[CurrentFile].FileMemo->WavWaveINos > 0)
            Click(cmd::FileClose);
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(, ServerLoss, ::testing::Values(Death::Unseen, Death::Seen, Death::InTheCall), DeathName);

// Leaving the program with the server dead stops the file that played and
// says nothing of the server: there is no next play to start one for.
TEST_P(ServerLoss, ExitSaysNothingOfIt) {
    Choose(Sox("take.wav", 8000, 1, 16, 1.0));
    Click(cmd::FileOpen);
    Click(cmd::SelectAll);
    Press(cmd::PlayAll);
    Press(cmd::PlayStop);
    const size_t shown = Script.Shown.size();
    KillAround([this] { Click(cmd::Exit_Mnu); });
    EXPECT_TRUE(MotherForm->ShutdownDone);
    EXPECT_EQ(LossSaid(shown), std::vector<std::string>{});
    EXPECT_EQ(PlayObj, nullptr) << "the program ended its part";
}
