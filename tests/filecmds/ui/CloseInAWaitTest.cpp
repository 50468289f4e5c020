// The program's close asked for while a command waits with the window's loop
// running (a save waiting for a copy, the open's quick wait for one, an open
// waiting for room for a descriptor, an outside program, a batch between its
// files): the wait ends as its Cancel does, and the close comes only once the
// command has returned, so nothing the command uses is freed under it. The
// signal goes through the program's own path (its handler, the pipe, the
// loop), raised the first time the loop runs inside the command.
#include "app/ui/Main.h"
#include "filecmds/BatchConvFrm.h"
#include "filecmds/BatchFileListFrm.h"
#include "filecmds/FileCmdsMod.h"
#include "formats/OpenAudioMod.h"
#include "formats/ui/ProgramWaitFrm.h"
#include "formats/ui/WmaParamFrm.h"
#include "platform/CommandTrap.h"
#include "platform/HeldFile.h"
#include "platform/Paths.h"
#include "storage/BlockCarrBuffClass.h"
#include "storage/OrgFileHolds.h"
#include "storage/WoroFileBlockMod.h"
#include "tests/support/ProgramRun.h"
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWindow>
#include <QCloseEvent>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

using namespace zv;

namespace {

// Copies aside are held after their first piece until Open (a minute at most,
// against a wait that never lets go).
struct CopyGate {
    std::atomic<bool> Open{false};
    CopyGate() {
        HeldFilesAfterPiece([this](int64_t) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (!Open && std::chrono::steady_clock::now() < until) ::usleep(1000);
        });
    }
    ~CopyGate() {
        Open = true;
        HeldFilesAfterPiece({});
    }
    CopyGate(const CopyGate&) = delete;
    CopyGate& operator=(const CopyGate&) = delete;
};

class CloseInAWait : public zvtest::ProgramRun {
protected:
    void SetUp() override {
        ProgramRun::SetUp();
        // The loop is the test's own (level 0), run as the program's.
        MainLoopRunning = true;
        SignalEnd().MainLoopLevel = 0;
        SignalEnd().EndProcessNow = [](int) {
            std::fputs("The program ended at once, inside a command's wait\n", stderr);
            std::_Exit(3);
        };
        CloseOnSignals();
        HeldFilesFileSystemTypeIs([](int) { return FuseMagic; });
    }
    void TearDown() override {
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
        MainLoopRunning = false;
        SignalEnd() = SignalEnding{};
        HeldFilesFileSystemTypeIs({});
        SetClock(nullptr);
        ProgramRun::TearDown();
    }

    // Runs the command; 'ask' asks for the close the first time the window's
    // loop runs inside it. True when the close had not come before the
    // command returned (nor was the program ended). A close seen inside the
    // command calls 'letGo', so that what holds the command's wait lets go
    // and the command goes on with what the close left.
    bool CloseWaitsForTheCommand(const std::function<void()>& ask, const std::function<void()>& command,
                                 const std::function<void()>& letGo = {}) {
        bool asked = false, closedInside = false;
        QTimer t;
        t.setInterval(0);
        QObject::connect(&t, &QTimer::timeout, [&] {
            if (MotherForm && MotherForm->ShutdownDone && !closedInside) {
                closedInside = true;
                if (letGo) letGo();
            }
            if (asked || !LoopRunsInCommand()) return;
            asked = true;
            ask();
        });
        t.start();
        command();
        t.stop();
        EXPECT_TRUE(asked) << "the command's loop never ran";
        return asked && !closedInside && MotherForm && !MotherForm->ShutdownDone;
    }
    // The close that was put off comes once the loop runs again outside the command.
    bool Closes() {
        return zvtest::WaitUntil([] {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            return !MotherForm || MotherForm->ShutdownDone;
        });
    }
    // A file too long to copy at once (9.6 MB).
    std::string LongSong(const std::string& name = "long.wav") { return Sox(name, 8000, 2, 16, 300.0); }
    void InsertSilence() {
        BlockCarrBuffClass l, r;
        l.ReDimSize(8000);
        r.ReDimSize(8000);
        Doc().WaveDataInsert(1, 0, l, r, "Test edit", true);
    }
    std::string RunFolder() const { return SessionTempDir; }
};

void Terminate() { ::raise(SIGTERM); }
void Interrupt() { ::raise(SIGINT); }
// The window manager's close box, as the window system hands it to the window.
void WindowManagerClose() {
    QCloseEvent e;
    QCoreApplication::sendEvent(MotherForm->windowHandle(), &e);
}

} // namespace

// A save over a file still being copied waits for the copy; a terminate
// signal, an interrupt or the window manager's close meanwhile ends the wait
// as Cancel does: nothing is written, the document stays as it was (changed),
// and the close comes after the save has returned, with its question.
TEST_F(CloseInAWait, ASaveWaitingForTheCopyIsCancelledAndTheCloseComesAfter) {
    struct Case {
        const char* name;
        void (*ask)();
    } cases[] = {{"a terminate signal", Terminate}, {"an interrupt", Interrupt}, {"the window manager", WindowManagerClose}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string song = LongSong();
        CopyGate gate;
        Choose(song);
        Click("File Open");
        ASSERT_EQ(Current().FilePath, song);
        ASSERT_EQ(OrgFiles[Doc().OrgRoFileInUse].Hold->State(), HoldState::Copying);
        const std::string opened = zvtest::ReadBytes(song);
        InsertSilence();
        const std::string run = RunFolder();
        Script.Clear();
        EXPECT_TRUE(CloseWaitsForTheCommand(c.ask, [&] { Click("File Save"); }, [&] { gate.Open = true; }));
        EXPECT_TRUE(zvtest::ReadBytes(song) == opened) << "nothing was written";
        EXPECT_TRUE(Doc().DataChanged);
        EXPECT_EQ(Doc().WavWaveINos, 300 * 8000 + 8000) << "the document is whole";
        gate.Open = true;
        Script.MsgAnswers = {vbNo};   // the close's question: not saved
        ASSERT_TRUE(Closes());
        const std::vector<std::string> asked = Script.Messages();
        ASSERT_EQ(asked.size(), 1u) << testing::PrintToString(asked);
        EXPECT_NE(asked[0].find("Do you want to save it?"), std::string::npos) << asked[0];
        EXPECT_TRUE(zvtest::ReadBytes(song) == opened);
        EXPECT_FALSE(PathExists(run)) << "the run folder was removed";
        Restart();
        CloseOnSignals();
    }
}

// The open of a file too long to copy at once waits a moment for a quick
// copy (its clock stands here, so the wait lasts): the signal ends that wait,
// the file opens as it does when its copy goes on aside, and the close comes
// after the open has returned.
TEST_F(CloseInAWait, TheOpensQuickWaitForACopyEndsAndTheCloseComesAfter) {
    const std::string song = LongSong();
    const std::string opened = zvtest::ReadBytes(song);
    CopyGate gate;
    zvtest::SteppedClock still;
    SetClock(&still);
    Choose(song);
    EXPECT_TRUE(CloseWaitsForTheCommand(Terminate, [&] { Click("File Open"); }, [&] {
        gate.Open = true;
        SetClock(nullptr);
    }));
    SetClock(nullptr);
    ASSERT_EQ(Current().FilePath, song) << "the file is open";
    EXPECT_EQ(Doc().WavWaveINos, 300 * 8000);
    gate.Open = true;
    ASSERT_TRUE(Closes());
    EXPECT_TRUE(Script.Messages().empty()) << testing::PrintToString(Script.Messages());
    EXPECT_TRUE(zvtest::ReadBytes(song) == opened);
}

// With no descriptor to spare for one more hold, an open waits for the copy
// under way: the signal ends that wait as its Cancel (the file stays
// unopened), and the close comes after.
TEST_F(CloseInAWait, AnOpenWaitingForRoomForADescriptorIsCancelledAndTheCloseComesAfter) {
    const std::string first = LongSong("first.wav"), second = LongSong("second.wav");
    CopyGate gate;
    Choose(first);
    Click("File Open");
    ASSERT_EQ(OrgFiles[Doc().OrgRoFileInUse].Hold->State(), HoldState::Copying);
    // So many files open that the holds may keep no more.
    const int open = static_cast<int>(zvtest::FilesIn("/proc/self/fd").size());
    zvtest::SoftLimit low(RLIMIT_NOFILE, static_cast<uint64_t>(open + 16));
    ASSERT_TRUE(low.Set());
    ASSERT_FALSE(HeldFilesRoomForOneMore());
    Choose(second);
    EXPECT_TRUE(CloseWaitsForTheCommand(Terminate, [&] { Click("File Open"); }, [&] { gate.Open = true; }));
    EXPECT_EQ(Current().FilePath, first) << "the second file stays unopened";
    low.End();
    gate.Open = true;
    ASSERT_TRUE(Closes());
}

// An outside program the command waits for (the MP3 decoder at an open) is
// ended as its Cancel ends it, and the close comes after.
TEST_F(CloseInAWait, AnOutsideProgramIsStoppedAndTheCloseComesAfter) {
    if (!zvtest::HaveProgram("lame")) GTEST_SKIP() << "lame is needed";
    // A decoder that takes as long as it is let.
    const std::string go = Home + "/go";
    const std::string decoder = zvtest::WriteBytes(
        Home + "/lame", "#!/bin/sh\nwhile [ ! -e '" + go + "' ]; do sleep 0.01; done\nexec lame \"$@\"\n");
    ::chmod(decoder.c_str(), 0755);
    WriteSetting("Mp3", "ExeName", decoder);
    const std::string wav = Sox("src.wav", 8000, 1, 16, 1.0), mp3 = Home + "/song.mp3";
    ASSERT_EQ(RunProcess({"lame", "--quiet", wav, mp3}).ExitStatus, 0);
    Choose(mp3);
    EXPECT_TRUE(CloseWaitsForTheCommand(Terminate, [&] { Click("File Open"); }, [&] { zvtest::WriteBytes(go, ""); }));
    EXPECT_NE(Current().FilePath, mp3) << "the open was stopped";
    zvtest::WriteBytes(go, "");
    ASSERT_TRUE(Closes());
}

// The open of a file changed in the clock's current second, where times are
// kept to whole seconds, waits with the windows alive until the clock is past
// it (it stands still here): the signal ends that wait as Cancel would, the
// file stays unopened, and the close comes after.
TEST_F(CloseInAWait, AnOpenWaitingForTheClockIsStoppedAndTheCloseComesAfter) {
    constexpr int64_t Sec = 1000000000;
    const std::string song = Sox("stick.wav", 8000, 1, 16, 1.0);
    const int64_t changed = FileStamp::OfPath(song).CtimeNs / Sec * Sec;
    std::atomic<bool> still{true};
    std::atomic<int64_t> now{changed + Sec / 20};
    FileTimesAre([](FileStamp& f) {
        f.MtimeNs = f.MtimeNs / Sec * Sec;
        f.CtimeNs = f.CtimeNs / Sec * Sec;
    });
    FileTimesClockIs([&] { return now.load(); },
                     [&](int64_t ns) {
                         if (still) ::usleep(1000);
                         else now = std::max(now.load(), ns);
                     });
    struct Times {
        std::atomic<bool>& Still;
        ~Times() {
            Still = false;
            FileTimesClockIs({}, {});
            FileTimesAre({});
        }
    } times{still};
    Choose(song);
    EXPECT_TRUE(CloseWaitsForTheCommand(Terminate, [&] { Click("File Open"); }, [&] { still = false; }));
    EXPECT_NE(Current().FilePath, song) << "the open was stopped";
    EXPECT_TRUE(Script.Messages().empty()) << testing::PrintToString(Script.Messages());
    still = false;
    ASSERT_TRUE(Closes());
}

// Export to Wma waits for the encoder program, which hands the work to
// ffmpeg (here one that takes no notice of a terminate): Cancel, the wait
// window's close box, a terminate signal and an interrupt each end both, and
// a signal's close comes after the export has returned. Nothing is written.
TEST_F(CloseInAWait, TheEncoderAndWhatItRunsEndWithTheExport) {
    if (!IsRegularFile(JoinPath(ExecutableFolder(), "WM8EUTIL"))) GTEST_SKIP() << "WM8EUTIL is not built beside the tests";
    struct Case {
        const char* name;
        void (*end)(ProgramWaitFrm&);
        bool closes;
    } cases[] = {
        {"Cancel", [](ProgramWaitFrm& w) { w.CancelBtn->click(); }, false},
        {"the window's close box",
         [](ProgramWaitFrm& w) {
             QCloseEvent e;
             QCoreApplication::sendEvent(w.windowHandle(), &e);
         },
         false},
        {"a terminate signal", [](ProgramWaitFrm&) { Terminate(); }, true},
        {"an interrupt", [](ProgramWaitFrm&) { Interrupt(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zvtest::HangingProgram ffmpeg("ffmpeg");
        Forms["WmaParamFrm"] = [](QDialog* d) { static_cast<WmaParamFrm*>(d)->OkBtn->click(); };
        const std::string name = std::string("song ") + c.name;
        Choose(Sox(name + ".wav", 44100, 2, 16, 0.5));
        Click("File Open");
        const std::string target = Home + "/" + name + ".wma";
        Script.Clear();
        Choose(target);
        // Ended once the window is up and ffmpeg runs.
        bool ended = false;
        QTimer t;
        t.setInterval(5);
        QObject::connect(&t, &QTimer::timeout, [&] {
            if (ended || !ffmpeg.Running()) return;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* wait = qobject_cast<ProgramWaitFrm*>(w);
                if (!wait || !wait->isVisible()) continue;
                ended = true;
                c.end(*wait);
                return;
            }
        });
        t.start();
        Click("ExportWma_Mnu");
        t.stop();
        ASSERT_TRUE(ended) << "the export did not wait for ffmpeg";
        for (pid_t pid : {ffmpeg.Parent, ffmpeg.Pid})
            EXPECT_TRUE(zvtest::WaitUntil([&] { return zvtest::ProcessEnded(pid); })) << pid << " outlived the export";
        EXPECT_FALSE(PathExists(target));
        EXPECT_TRUE(Script.Messages().empty()) << testing::PrintToString(Script.Messages());
        if (c.closes) {
            ASSERT_TRUE(Closes());
            Restart();
            CloseOnSignals();
        } else {
            EXPECT_TRUE(MotherForm && !MotherForm->ShutdownDone);
        }
    }
}

// A batch looks between its files at what came meanwhile: the signal stops
// it as Escape does (the files done stay, no other is begun), and the close
// comes after it has returned.
TEST_F(CloseInAWait, ABatchStopsBetweenFilesAndTheCloseComesAfter) {
    const std::string in = Home + "/in";
    std::filesystem::create_directories(in);
    std::vector<std::string> files;
    for (int i = 1; i <= 6; ++i) files.push_back(Sox("in/take" + std::to_string(i) + ".wav", 8000, 1, 16, 0.5));
    Forms["BatchFileListFrm"] = [&](QDialog* d) {
        auto* f = static_cast<BatchFileListFrm*>(d);
        Script.FileAnswers.push_back({files, 1});
        f->AddFileBtn->click();
        f->OutNameOpn[1]->setChecked(true);
        f->SufixTxt->setText("_New");
        f->OkBtn->click();
    };
    Forms["BatchConvFrm"] = [](QDialog* d) {
        auto* f = static_cast<BatchConvFrm*>(d);
        f->FileTypCmb->setCurrentIndex(0);
        f->OkBtn->click();
    };
    EXPECT_TRUE(CloseWaitsForTheCommand(Terminate, [&] { Click("BatchProcess_FileTypConv_Mnu"); }));
    int written = 0;
    for (int i = 1; i <= 6; ++i) written += IsRegularFile(in + "/take" + std::to_string(i) + "_New.wav");
    EXPECT_GE(written, 1);
    EXPECT_LT(written, 6) << "the batch stopped";
    const std::vector<std::string> m = Script.Messages();
    ASSERT_FALSE(m.empty());
    EXPECT_NE(m.back().find("The batch was stopped after file " + std::to_string(written)), std::string::npos) << m.back();
    ASSERT_TRUE(Closes());
}

// Nor does anything else the loop lets in meanwhile change what the command
// uses: a file dropped on the window while a save waits for its copy opens
// once the save has returned (an open may replace the document saved).
TEST_F(CloseInAWait, AFileDroppedWhileASaveWaitsOpensOnceTheSaveHasReturned) {
    const std::string song = LongSong(), dropped = Sox("dropped.wav", 8000, 1, 16, 1.0);
    CopyGate gate;
    Choose(song);
    Click("File Open");
    ASSERT_EQ(OrgFiles[Doc().OrgRoFileInUse].Hold->State(), HoldState::Copying);
    InsertSilence();
    bool dropIn = false, openedInside = false;
    QTimer t;
    t.setInterval(0);
    QObject::connect(&t, &QTimer::timeout, [&] {
        if (RecordHolding(dropped)) openedInside = true;
        // The drop has had its chance (what it posted came before this
        // tick): the copy may go on.
        if (dropIn) gate.Open = true;
        if (dropIn || !LoopRunsInCommand()) return;
        dropIn = true;
        int32_t effect = 0;
        OpenDroppedFile(dropped, effect);
        EXPECT_EQ(effect, 1);
    });
    t.start();
    Click("File Save");
    t.stop();
    ASSERT_TRUE(dropIn);
    EXPECT_FALSE(openedInside) << "the dropped file opened while the save waited";
    EXPECT_FALSE(Doc().DataChanged) << "the save was written";
    EXPECT_EQ(RecordHolding(dropped), 0);
    ASSERT_TRUE(zvtest::WaitUntil([&] {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        return RecordHolding(dropped) != 0;
    }));
}
