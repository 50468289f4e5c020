// Every menu entry, tool button and window button that calls the playback
// server, run after the server has died (killed as a crash or the
// out-of-memory killer would): the editor goes on, the document and its undo
// are as they were (or the command's own work is done where it needs no
// server), the loss is said once, and the next play starts a new server and
// plays. The server dies at three moments: before the command, unseen; before
// the command, seen by the editor's event loop; and inside the command's
// first call to it.
#include "app/ui/DsPlayClass.h"
#include "app/ui/OptionsFrm.h"
#include "bookmarks/BokMrkEdtFrm.h"
#include "bookmarks/BokMrkSavFrm.h"
#include "bookmarks/ZvAutoDumpFrm.h"
#include "dsp/ui/EntStrchFrm.h"
#include "dsp/ui/effects/EchoFrm.h"
#include "dsp/ui/eqliz/EqlizFrm.h"
#include "filecmds/BatchConvFrm.h"
#include "filecmds/BatchFileListFrm.h"
#include "filecmds/FileTabsMod.h"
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

// What a command says when the server it calls has died before it.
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
    explicit KillInTheCall(pid_t pid) : Pid(pid) {
        if (Pid <= 0) return;   // a signal to -1 would reach every process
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
        if (!Killed() && Pid > 0 && PlayObj->ServerPid() == Pid) ::kill(Pid, SIGKILL);
    }
    KillInTheCall(const KillInTheCall&) = delete;
    KillInTheCall& operator=(const KillInTheCall&) = delete;
    // Ends the watch: whether it killed the server in a call.
    bool Killed() {
        Done = true;
        if (Watch.joinable()) Watch.join();
        return Fired;
    }

private:
    const pid_t Pid;
    std::atomic<bool> Done{false}, Fired{false};
    std::thread Watch;
};

class ServerLoss : public zvtest::ProgramRun, public ::testing::WithParamInterface<Death> {
protected:
    // A command triggered as its menu entry or tool button triggers it.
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
    // The titles of those boxes.
    std::vector<std::string> LossTitles(size_t from) const {
        std::vector<std::string> titles;
        for (size_t i = from; i < Script.Shown.size(); ++i)
            if (Script.Shown[i].Text == ServerLostText || Script.Shown[i].Text == ServerRestartedText)
                titles.push_back(Script.Shown[i].Title);
        return titles;
    }
    // Ends the server as GetParam() says; the command runs in 'command' and,
    // when 'calls', calls the server.
    void KillAround(const std::function<void()>& command, bool calls = true) {
        const pid_t pid = PlayObj->ServerPid();
        ASSERT_GT(pid, 0);
        if (GetParam() == Death::InTheCall) {
            KillInTheCall kill(pid);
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
        // The title of the box that tells of the loss: the command's, where
        // the table has one under way (also in its window), else the play's.
        std::string title;
        std::function<void()> run;
        Says says;
        Done done = Done::Nothing;
        std::string written;                          // the file it writes, under Home; the step it adds
        std::function<void()> before = {};   // while the server lives
        bool playing = false;                 // the server dies while it plays
        // What it says when the server dies in its first call: a play, that
        // the server ended (a new one is started by the next play).
        std::optional<Says> inTheCall = {};
        // It asks the server whether it plays (and needs no more of a dead one).
        bool asks = false;
    };
    const auto OkOf = [](QDialog* d) { d->findChild<QPushButton*>("OkBtn")->click(); };
    // The batch's list window: in.wav, its output named with a suffix.
    const auto ListBatch = [this](const std::string& suffix) {
        Forms["BatchFileListFrm"] = [this, suffix](QDialog* d) {
            auto* f = static_cast<BatchFileListFrm*>(d);
            Script.FileAnswers.push_back({{Home + "/batch/in.wav"}, 1});
            f->AddFileBtn->click();
            f->OutNameOpn[1]->click();
            f->SufixTxt->setText(QString::fromStdString(suffix));
            f->OkBtn->click();
        };
    };
    const auto BatchInput = [this] {
        std::filesystem::create_directories(Home + "/batch");
        Sox("batch/in.wav", 44100, 2, 16, 0.5);
    };
    // An entry of the file tab's menu, as a right click on the tab offers it.
    const auto TabMenu = [this](int entry) {
        int32_t tab = 0;
        for (int32_t i = 1; i <= FileTabCount && tab == 0; ++i)
            if (FileOfTab(i) == CurrentFile) tab = i;
        ASSERT_NE(tab, 0);
        Script.MenuAnswers = {entry};
        FileFoldPic_MouseDown(tab, vbRightButton, 0, 50, 5);
    };
    const auto AChange = [] {
        BlockCarrBuffClass l, r;
        l.ReDimSize(100);
        r.ReDimSize(100);
        Doc().WaveDataInsert(1, 0, l, r, "Test edit", true);
    };
    // One bookmark, the current one of the editor's bookmark bar.
    const auto ABookmark = [] {
        BookmarkSet& set = Current().Bookmarks;
        set.Items.push_back({"F1", "", PointKind::Range, 1000, 9000});
        set.Count = 1;
        set.CurrentItem = 1;
    };
    // A forward and a reverse bookmark for the auto dump.
    const auto DumpMarks = [] {
        BookmarkSet& set = Current().Bookmarks;
        set.Items.push_back({"F1", "", PointKind::Range, 1000, 9000});
        set.Items.push_back({"R1", "", PointKind::Range, 20000, 30000});
        set.Count = 2;
    };
    const std::vector<Case> cases{
        // The tool buttons of play.
        {"Play Main Selection", "Play Selected", [] { Press(cmd::PlayMainSelection); }, Says::Restarted, Done::Plays},
        {"Play Main Selection Reverse", "Play Selected - Reverse", [] { Press(cmd::PlayMainSelectionReverse); }, Says::Restarted, Done::Plays},
        {"Play All", "Play All", [] { Press(cmd::PlayAll); }, Says::Restarted, Done::Plays},
        {"Play Viewing Area", "Play View", [] { Press(cmd::PlayViewingArea); }, Says::Restarted, Done::Plays},
        {"Play Replay", "Replay", [] { Press(cmd::PlayReplay); }, Says::Restarted, Done::Plays},
        {"Play Replay Reverse", "Replay - Reverse", [] { Press(cmd::PlayReplayReverse); }, Says::Restarted, Done::Plays},
        // Pause is there only while the file plays, and goes once the windows have seen the loss.
        {"Play Pause, while playing", "Pause/Continue",
         [this] {
             if (GetParam() == Death::Seen) EXPECT_FALSE(Commands().Enabled(cmd::PlayPause));
             else Press(cmd::PlayPause);
         },
         Says::Lost, Done::Nothing, "", [] { Press(cmd::PlayAll); }, true},
        {"Play Stop", "Stop play", [] { Press(cmd::PlayStop); }, Says::Lost},
        {"Play U - Turn", "U-Turn", [] { Press(cmd::PlayUTurn); }, Says::Lost},
        {"Play Loop", "Loop (On/Off)", [] { Press(cmd::PlayLoop); }, Says::Lost, Done::LoopTurned},
        {"Play Gear Change", "", [] { Press(cmd::PlayGearChange); }, Says::Nothing, Done::GearChanged},
        // Space asks the server whether it plays first: that call meets the end, and the play starts a new one.
        {"Space in the editor", "Play Or Stop", [] { QTest::keyClick(WaveEditorForm, Qt::Key_Space); }, Says::Restarted,
         Done::Plays, "", {}, false, Says::Restarted},
        {"U in the editor", "Play Turn Around", [] { QTest::keyClick(WaveEditorForm, Qt::Key_U); }, Says::Lost},
        {"` in the editor", "Play Selection Now", [] { QTest::keyClick(WaveEditorForm, '`'); }, Says::Restarted, Done::Plays},
        // A bookmark hot key asks where the file plays: a dead server plays nothing, which the key says.
        {"Hot key [ while playing", "",
         [this] {
             QTest::keyClick(WaveEditorForm, '[');
             ASSERT_FALSE(Script.Messages().empty());
             EXPECT_NE(Script.Messages().back().find("work only while playing"), std::string::npos);
         },
         Says::Nothing, Done::Nothing, "", [] { Press(cmd::PlayAll); }, true, {}, true},
        // The editor's selection bar, bookmark bar and time scale.
        {"Selection bar: Play", "Play", [] { WaveEditorForm->FlagToolBtnPic_Click(0); }, Says::Restarted, Done::Plays},
        {"Selection bar: U-Turn", "Play", [] { WaveEditorForm->FlagToolBtnPic_Click(6); }, Says::Lost},
        {"Bookmark bar: Play", "Play", [] { WaveEditorForm->BmToolBtnPic_Click(0); }, Says::Restarted, Done::Plays, "",
         ABookmark},
        {"Bookmark bar: U-Turn", "Play", [] { WaveEditorForm->BmToolBtnPic_Click(9); }, Says::Lost, Done::Nothing, "",
         ABookmark},
        {"Bookmark bar: Stop", "Play", [] { WaveEditorForm->BmToolBtnPic_Click(20); }, Says::Lost, Done::Nothing, "",
         ABookmark},
        {"Time scale: a right click plays", "Play",
         [] {
             ASSERT_TRUE(QuickPlay) << "on unless the options turn it off";
             PictureBox* scale = WaveEditorForm->ScalePic;
             QTest::mouseClick(scale, Qt::RightButton, {}, QPoint(scale->width() / 2, scale->height() / 2));
         },
         Says::Restarted, Done::Plays},
        // Effects whose windows stop or play a preview.
        {"Effects > Equalizer, OK", "Equalizer",
         [this, OkOf] {
             Forms["EqlizFrm"] = OkOf;
             Click(cmd::EffectsEqualizer);
         },
         Says::Lost, Done::OneStepMore, "Equalize"},
        {"Effects > Band Pass/Stop Filter, OK", "Band Pass/Stop Filter",
         [this, OkOf] {
             Forms["EqlizFrm"] = OkOf;
             Click(cmd::EffectsBandPass);
         },
         Says::Lost, Done::OneStepMore, "Band Pass Filter"},
        {"Effects > Equalizer, Short Preview, Cancel", "Equalizer",
         [this] {
             Forms["EqlizFrm"] = [this](QDialog* d) {
                 static_cast<EqlizFrm*>(d)->PreviewBtn->click();
                 PreviewStatus = Status();
                 static_cast<ModalForm*>(d)->CloseCancel();
             };
             Click(cmd::EffectsEqualizer);
         },
         Says::Lost, Done::Plays},
        {"Effects > Echo, Preview, Cancel", "Echo",
         [this] {
             Forms["EchoFrm"] = [this](QDialog* d) {
                 static_cast<EchoFrm*>(d)->PreviewBtn->click();
                 PreviewStatus = Status();
                 static_cast<ModalForm*>(d)->CloseCancel();
             };
             Click(cmd::EffectsEcho);
         },
         Says::Lost, Done::Plays},
        // A batch saves each file it wrote, and the server lets go of what it read first.
        {"File > Batch Process > Equalizer", "Equalizer",
         [this, OkOf, ListBatch] {
             Forms["EqlizFrm"] = OkOf;
             ListBatch("_eq");
             Click(CommandOf(cmd::BatchProcess_Equalize_Mnu, 0));
         },
         Says::Lost, Done::FileWritten, "batch/in_eq.wav", BatchInput},
        {"File > Batch Process > Band Pass/Stop Filter", "Band Pass/Stop Filter",
         [this, OkOf, ListBatch] {
             Forms["EqlizFrm"] = OkOf;
             ListBatch("_bp");
             Click(CommandOf(cmd::BatchProcess_Equalize_Mnu, 1));
         },
         Says::Lost, Done::FileWritten, "batch/in_bp.wav", BatchInput},
        {"File > Batch Process > Convert File Type", "Convert File Type",
         [this, ListBatch] {
             Forms["BatchConvFrm"] = [](QDialog* d) {
                 auto* f = static_cast<BatchConvFrm*>(d);
                 f->FileTypCmb->setCurrentIndex(2);   // au
                 f->OkBtn->click();
             };
             ListBatch("_cv");
             Click(cmd::BatchProcess_FileTypConv_Mnu);
         },
         Says::Lost, Done::FileWritten, "batch/in_cv.au", BatchInput},
        {"File > Batch Process > Stretch / Shrink", "Stretch / Shrink",
         [this, ListBatch] {
             Forms["EntStrchFrm"] = [](QDialog* d) { static_cast<ModalForm*>(d)->CloseOk(); };
             ListBatch("_st");
             Click(cmd::BatchProcess_Stretch_Mnu);
         },
         Says::Lost, Done::FileWritten, "batch/in_st.wav", BatchInput},
        // Files replaced or written: the server lets go of what it read.
        {"File > Save", "Save", [this] { Click(cmd::FileSave); }, Says::Lost, Done::FileWritten, "", AChange},
        {"File > Save As", "Save As",
         [this] {
             Choose(Home + "/saved.wav");
             Click(cmd::FileSaveAs);
         },
         Says::Lost, Done::FileWritten, "saved.wav"},
        {"File > Save As Mp3", "Save As Mp3",
         [this] {
             Forms["Mp3ParamFrm"] = [](QDialog* d) { static_cast<Mp3ParamFrm*>(d)->OkBtn->click(); };
             Click(cmd::FileSaveAsMP3);
         },
         Says::Lost, Done::FileWritten, "take.mp3"},
        {"File > Save Selected Part", "Save Selected Part",
         [this] {
             Choose(Home + "/part.wav");
             Click(cmd::FileSaveSelected);
         },
         Says::Lost, Done::FileWritten, "part.wav"},
        {"File > Export to Wma", "Export to Wma",
         [this] {
             Forms["WmaParamFrm"] = [](QDialog* d) { static_cast<WmaParamFrm*>(d)->OkBtn->click(); };
             Choose(Home + "/talk.wma");
             Click(cmd::ExportWma_Mnu);
         },
         Says::Lost, Done::FileWritten, "talk.wma"},
        {"File > Save Bookmarked Parts", "Save Bookmarked Parts",
         [this] {
             Forms["BokMrkSavFrm"] = [this](QDialog* d) {
                 auto* f = static_cast<BokMrkSavFrm*>(d);
                 f->FileNmTxt->setText(QString::fromStdString(Home + "/part.wav"));
                 f->OkBtn->click();
             };
             Click(cmd::Save_Bookmark_Mnu);
         },
         Says::Lost, Done::FileWritten, "partF1.wav", ABookmark},
        {"File > Close", "Close", [this] { Click(cmd::FileClose); }, Says::Lost, Done::Closed},
        // The file tab's menu: the close stops what plays; a save first lets the server go of the file.
        {"File tab > Close", "Close", [TabMenu] { TabMenu(0); }, Says::Lost, Done::Closed},
        {"File tab > Save and Close", "Save and Close",
         [this, TabMenu] {
             Choose(Home + "/tab.wav");
             TabMenu(1);
         },
         Says::Lost, Done::Closed, "", AChange},
        {"File tab > Close but not Save", "Close but not Save", [TabMenu] { TabMenu(2); }, Says::Lost, Done::Closed, "", AChange},
        {"A file dropped on the window", AppTitle,
         [this] {
             int32_t effect = 0;
             MotherForm->MDIForm_OLEDragDrop({Home + "/dropped.wav"}, effect);
             ASSERT_EQ(effect, 1);
             ASSERT_TRUE(zvtest::WaitUntil([] {
                 QApplication::processEvents();
                 return Current().FileName == "dropped.wav";
             }));
         },
         Says::Lost, Done::Nothing, "", [this] { Sox("dropped.wav", 8000, 1, 16, 0.5); }},
        // Windows that play bookmarks.
        {"Bookmark > Add Selection, Play, Cancel", "Add Selection",
         [this] {
             Forms["BokMrkEdtFrm"] = [this](QDialog* d) {
                 static_cast<BokMrkEdtFrm*>(d)->PlayBtn[0]->click();
                 PreviewStatus = Status();
                 static_cast<ModalForm*>(d)->CloseCancel();
             };
             Click(cmd::BookmarkAddSelection);
         },
         Says::Restarted, Done::Plays},
        {"Bookmark > Add Selection, Stop, Cancel", "Add Selection",
         [this] {
             Forms["BokMrkEdtFrm"] = [](QDialog* d) {
                 static_cast<BokMrkEdtFrm*>(d)->PlayBtn[20]->click();
                 static_cast<ModalForm*>(d)->CloseCancel();
             };
             Click(cmd::BookmarkAddSelection);
         },
         Says::Lost},
        {"File > Auto Dump, Play the dump, Close", "Auto Dump",
         [this] {
             Forms["ZvAutoDumpFrm"] = [this](QDialog* d) {
                 auto* f = static_cast<ZvAutoDumpFrm*>(d);
                 f->PlayBtn[10]->click();
                 PreviewStatus = Status();
                 f->CloseBtn->click();
             };
             Click(cmd::FileAutoDump);
         },
         Says::Restarted, Done::Plays, "", DumpMarks},
        {"File > Auto Dump, Stop, Close", "Auto Dump",
         [this] {
             Forms["ZvAutoDumpFrm"] = [](QDialog* d) {
                 auto* f = static_cast<ZvAutoDumpFrm*>(d);
                 f->PlayBtn[20]->click();
                 f->CloseBtn->click();
             };
             Click(cmd::FileAutoDump);
         },
         Says::Lost, Done::Nothing, "", DumpMarks},
        // The options hand the server the loop setting.
        {"Tools > Options, OK", "Options",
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

        // A command that needs no server calls one only to ask whether the file
        // plays (a gear change only with the DirectSound engines, so not here).
        KillAround([&] { c.run(); }, c.says != Says::Nothing || c.asks);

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
        if (!want.empty()) {
            EXPECT_EQ(LossTitles(shown), std::vector<std::string>{c.title}) << "titled for the command";
        }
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
