#include "app/AppGlobals.h"
#include "app/DirectXMod.h"
#include "app/Settings.h"
#include "app/ui/CheckDx7Frm.h"
#include "app/ui/DsPlayClass.h"
#include "app/ui/Main.h"
#include "mainwin/CommandTable.h"
#include "mainwin/MotherFrm.h"
#include "mainwin/ToolBtnTable.h"
#include "mainwin/ToolPanel.h"
#include "platform/IniFile.h"
#include "platform/ChildProcess.h"
#include "platform/Env.h"
#include "platform/Paths.h"
#include "platform/qt/FormSeam.h"
#include "platform/qt/QtDialogs.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowsAnswer.h"
#include "view/DisplayMod.h"
#include "view/WaveEditor_Frm.h"
#include "storage/BlockCarrBuffClass.h"
#include "storage/FileMemoClass.h"
#include "storage/FileRecords.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QAction>
#include <QMenu>
#include <QLabel>
#include <QMenuBar>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <sstream>

using namespace zv;

namespace {
// Answers every modal window start-up shows (the first guide tip) with its
// close box, and records which ones came.
struct CloseForms {
    std::vector<std::string> Shown;
    std::vector<std::string> Texts;
    CloseForms() {
        SetFormHook([this](QDialog* d, const std::string& name) {
            Shown.push_back(name);
            if (auto* lbl = d->findChild<QLabel*>("GuideLbl")) Texts.push_back(lbl->text().toStdString());
            d->reject();
        });
    }
    ~CloseForms() { SetFormHook({}); }
};

// A fresh program folder and temporary root for one start of the program,
// with the message seam scripted and modal windows closed.
class ProgramStart : public ::testing::Test {
protected:
    void SetUp() override {
        Home = zvtest::FreshFolder("home");
        Tmp = zvtest::FreshFolder("tmp");
        setenv("ZENTAVO_HOME", Home.c_str(), 1);
        setenv("TMPDIR", Tmp.c_str(), 1);
    }
    void TearDown() override {
        if (MotherForm && !MotherForm->ShutdownDone) MotherForm->close();
    }
    // The program's loop runs until 'done' holds (the limit is only against
    // hanging): what start-up leaves queued comes.
    template <class F>
    static bool RunUntil(F done) {
        for (QElapsedTimer t; !t.isValid() || t.elapsed() < 120000;) {
            if (!t.isValid()) t.start();
            if (done()) return true;
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return done();
    }
    ScopedScript Seam;
    zvtest::WindowsAnswer Windows{Seam.Script};   // installed as the program's main() installs it
    CloseForms Forms;
    std::string Home, Tmp;
};
} // namespace

TEST_F(ProgramStart, StartsShowsBothWindowsAndCleansUpOnClose) {
    const std::string& home = Home;
    const std::string& tmp = Tmp;
    auto& script = Seam;
    auto& forms = Forms;
    zvtest::WriteBytes(home + "/notes.txt", "not audio");

    ASSERT_TRUE(Main(home + "/notes.txt"));
    ASSERT_NE(MotherForm, nullptr);
    EXPECT_TRUE(MotherForm->isVisible());
    EXPECT_TRUE(MainWindowLoaded);
    ASSERT_NE(WaveEditorForm, nullptr);
    ASSERT_NE(WaveEditorForm->parentWidget(), nullptr);
    EXPECT_EQ(WaveEditorForm->window(), MotherForm) << "the editor lives inside the main window";
    EXPECT_EQ(WaveEditorForm->windowTitle(), "New");
    // The playback server switched its engine on.
    EXPECT_EQ(MotherForm->PlayPositionText(), "Ready");
    ASSERT_NE(PlayObj, nullptr);
    EXPECT_TRUE(PlayObj->ServerRunning()) << "the playback server was started";
    pid_t server = PlayObj->ServerPid();

    auto msgs = script.Script.Messages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0], "Command line string is not a wave file name to open\r\n" + home + "/notes.txt");
    EXPECT_TRUE(RunUntil([&] { return !forms.Texts.empty(); }));
    ASSERT_EQ(forms.Texts.size(), 1u) << "the first guide tip was shown";
    EXPECT_EQ(forms.Texts[0].rfind("Move the mouse pointer", 0), 0u);

    std::string run = SessionTempDir;
    EXPECT_TRUE(IsDirectory(run));
    EXPECT_TRUE(PathInside(run, tmp));
    EXPECT_TRUE(IsDirectory(home + "/Work"));

    PlayScaleClicked = true;   // the time scale was used: its use is counted
    MotherForm->close();
    PlayScaleClicked = false;
    EXPECT_TRUE(MotherForm->ShutdownDone);
    EXPECT_FALSE(MotherForm->isVisible());
    EXPECT_FALSE(PathExists(run)) << "the run folder is removed";
    EXPECT_EQ(PlayObj, nullptr);
    EXPECT_NE(::kill(server, 0), 0) << "the server ended with its channel";
    EXPECT_EQ(ReadSetting("Play", "ScaleUsed", ""), "1");
    EXPECT_EQ(ReadSetting("Format", "SamplingRate", ""), "44100");
    EXPECT_TRUE(ReadSetting("LastFiles", "1", "").empty());
}

// Start-up draws the editor once, for the file of its command line and at the
// window's final size (drawing it again changes no pixel); the first guide
// tip comes after the window has been painted on the screen, not before.
TEST_F(ProgramStart, TheEditorIsDrawnOnceForTheFileStartUpOpens) {
    const std::string wav = Home + "/tone.wav";
    ASSERT_EQ(RunProcess({"sox", "-D", "-r", "8000", "-c", "2", "-n", "-b", "16", wav, "synth", "1", "sine", "300"}).ExitStatus, 0);
    // Paints of the editor's wave picture reaching the screen, counted as the screen gets them.
    struct PaintCount : QObject {
        int Wave = 0;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint && WaveEditorForm && o == WaveEditorForm->Wave_Pic[1]) ++Wave;
            return false;
        }
    } paints;
    qApp->installEventFilter(&paints);
    struct Seen {
        std::string Name;
        int64_t Repaints;
        int WavePaints;
    };
    std::vector<Seen> seen;   // each modal window, the repaints before it and the paints on the screen
    SetFormHook([&](QDialog* d, const std::string& name) {
        seen.push_back({name, WaveEditorForm ? WaveEditorForm->Repaints : -1, paints.Wave});
        d->reject();
    });
    ASSERT_TRUE(Main(wav));
    EXPECT_TRUE(seen.empty()) << "no box held the window back";
    EXPECT_EQ(WaveEditorForm->Repaints, 1);
    // What start-up queued changes nothing drawn (the window system may still
    // move or fit the window to its screen).
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(WaveEditorForm->Repaints, 1) << "the window took its least size before it was drawn";
    EXPECT_TRUE(RunUntil([&] { return !seen.empty(); }));
    qApp->removeEventFilter(&paints);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Name, "UserGuideFrm");
    EXPECT_GE(seen[0].WavePaints, 1) << "the tip came after the wave was on the screen";
    ASSERT_NE(DrawnFile(), nullptr);
    EXPECT_EQ(DrawnFile()->FileName, "tone.wav");
    const QImage left = WaveEditorForm->Wave_Pic[1]->Image().copy(), right = WaveEditorForm->Wave_Pic[2]->Image().copy();
    EXPECT_GT(WaveEditorForm->Wave_Pic[2]->height(), 50);
    const int64_t repaints = WaveEditorForm->Repaints;
    RefreshWaveView();
    EXPECT_EQ(WaveEditorForm->Repaints, repaints + 1);
    EXPECT_EQ(WaveEditorForm->Wave_Pic[1]->Image(), left);
    EXPECT_EQ(WaveEditorForm->Wave_Pic[2]->Image(), right);
}

// A box that comes during start-up (here: the command line names no audio
// file) stands over the editor drawn, as a message box of the program shows it.
TEST_F(ProgramStart, ABoxOfTheStartUpStandsOverTheDrawnEditor) {
    QtDialogs boxes;
    SetDialogs(&boxes);
    std::vector<std::pair<std::string, int64_t>> seen;
    SetFormHook([&](QDialog* d, const std::string& name) {
        seen.emplace_back(name, WaveEditorForm ? WaveEditorForm->Repaints : -1);
        d->reject();
    });
    const std::string notes = zvtest::WriteBytes(Home + "/notes.txt", "not audio");
    const bool started = Main(notes);
    ASSERT_TRUE(started);
    EXPECT_TRUE(RunUntil([&] { return seen.size() >= 2; }));
    SetDialogs(&Seam.Script);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (std::pair<std::string, int64_t>{"MsgBox", 1})) << "the editor was drawn before the box";
    EXPECT_EQ(seen[1].first, "UserGuideFrm") << "the guide tip after it";
    EXPECT_EQ(WaveEditorForm->windowTitle(), "New");
}

TEST(StartupShutdown, TheProgramRefusesToStartWithoutADisplayAndSaysHow) {
    std::string exe = JoinPath(ExecutableFolder(), "Zentavo");
    if (!IsRegularFile(exe)) GTEST_SKIP() << "program not built";
    // Run it with no display variables at all.
    auto r = RunProcess({"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", exe});
    ASSERT_TRUE(r.Started);
    EXPECT_EQ(r.ExitStatus, 2);
    EXPECT_NE(r.Output.find("xvfb-run"), std::string::npos) << r.Output;
}

TEST(RecentFilesMenu, MirrorsTheStoredEntries) {
    MotherFrm frm;
    // What the File menu shows of its recent files, top to bottom, and Exit.
    auto shown = [&] {
        std::vector<std::string> out;
        for (QAction* a : frm.TopMenu("File_Mnu")->actions())
            if (a->isVisible() && (a->objectName().startsWith("FileLastFilesMnu") || a->objectName() == "Exit_Mnu"))
                out.push_back(a->text().toStdString() + (a->isEnabled() ? "" : " (off)"));
        return out;
    };
    std::array<std::string, 6> none{};
    frm.ApplyRecentFiles(none);
    EXPECT_EQ(shown(), (std::vector<std::string>{"Open Last File (off)", "Exit"}))
        << "an empty list leaves only a disabled entry";
    std::string longName = "/b/" + std::string(50, 'x') + ".wav";
    std::array<std::string, 6> some{"", "/a/one.wav", "", longName, "", ""};
    frm.ApplyRecentFiles(some);
    EXPECT_EQ(shown(), (std::vector<std::string>{"/a/one.wav", "/b/ .. " + longName.substr(longName.size() - 30), "Exit"}))
        << "the entries in list order, long names shortened";
    EXPECT_EQ(Commands().Caption("FileLastFilesMnu3").size(), 37u);
}

namespace {
// The real program started headless in its own program folder and temporary
// root; 'user' 0 is ourselves, else the program runs as that user (as root).
// It notes each box it shows in a file (ZENTAVO_BOX_MARK). Every wait is for
// an event; its limit is only against hanging.
struct RealProgram {
    std::string Home, Tmp, RunRoot, BoxMarks;
    pid_t Pid = -1;
    RealProgram(const std::string& tmp, uid_t user, const std::string& settings, const std::string& arg = "",
                const std::vector<std::string>& moreEnv = {})
        : Tmp(tmp) {
        std::string exe = JoinPath(ExecutableFolder(), "Zentavo");
        Home = zvtest::FreshFolder("e2ehome");
        BoxMarks = Home + "/boxes";
        std::string runtime = zvtest::FreshFolder("e2eruntime");
        ::chmod(runtime.c_str(), 0700);
        zvtest::WriteBytes(Home + "/Zentavo.ini", settings);
        uid_t uid = user ? user : geteuid();
        if (user) {
            for (const std::string& d : {Home, Home + "/Zentavo.ini", runtime}) EXPECT_EQ(::chown(d.c_str(), user, user), 0);
        }
        RunRoot = Tmp + "/KvWe2.6-" + std::to_string(uid);
        std::vector<std::string> args;
        if (user) args = {"setpriv", "--reuid", std::to_string(user), "--regid", std::to_string(user), "--clear-groups"};
        std::vector<std::string> env = {"/usr/bin/env", "QT_QPA_PLATFORM=offscreen", "ZENTAVO_HOME=" + Home, "TMPDIR=" + Tmp,
                                        "XDG_RUNTIME_DIR=" + runtime, "ZENTAVO_AUDIO=sim", "ZENTAVO_BOX_MARK=" + BoxMarks};
        env.insert(env.end(), moreEnv.begin(), moreEnv.end());
        env.push_back(exe);
        args.insert(args.end(), env.begin(), env.end());
        if (!arg.empty()) args.push_back(arg);
        Pid = SpawnWithChannel(args, -1);
    }
    ~RealProgram() {
        if (Pid > 0 && WaitChild(Pid, 0) == -1) {
            ::kill(Pid, SIGKILL);
            WaitChild(Pid, 120000);
        }
    }
    std::vector<std::string> RunFolders() const {
        std::vector<std::string> v;
        for (const auto& f : zvtest::FilesIn(RunRoot))
            if (IsDirectory(JoinPath(RunRoot, f))) v.push_back(f);
        return v;
    }
    // The names of the boxes it has shown, in order.
    std::vector<std::string> Boxes() const {
        std::vector<std::string> v;
        std::istringstream lines(IsRegularFile(BoxMarks) ? zvtest::ReadBytes(BoxMarks) : "");
        for (std::string l; std::getline(lines, l);)
            if (l.rfind("box ", 0) == 0) v.push_back(l.substr(4));
        return v;
    }
    bool Ended() {
        if (Pid <= 0) return true;
        const int status = WaitChild(Pid, 0);
        if (status == -1) return false;
        Pid = -1;
        Status = status;
        return true;
    }
    // Up once its run folder exists (the signal handlers are in place before it).
    bool WaitUntilUp() {
        return zvtest::WaitUntil([&] { return !RunFolders().empty() || Ended(); }) && Pid > 0;
    }
    // The first box it shows, once that box runs its loop; "" when it ended first.
    std::string WaitForABox() {
        zvtest::WaitUntil([&] { return !Boxes().empty() || Ended(); });
        const auto boxes = Boxes();
        return Pid > 0 && !boxes.empty() ? boxes[0] : "";
    }
    // Sends the signal; the exit status once it has ended (-1: it hangs).
    int Stop(int sig) {
        if (Pid <= 0) return -1;
        ::kill(Pid, sig);
        zvtest::WaitUntil([&] { return Ended(); });
        return Pid > 0 ? -1 : Status;
    }
    int Status = -1;
};
} // namespace

TEST(StartupShutdown, TheRealProgramStartsAndClosesCleanly) {
    if (!IsRegularFile(JoinPath(ExecutableFolder(), "Zentavo"))) GTEST_SKIP() << "program not built";
    // Nobody can answer the first guide tip of a headless program.
    RealProgram p(zvtest::FreshFolder("e2etmp"), 0, "[General]\r\nShowNewUserGuide=0\r\n");
    ASSERT_TRUE(p.WaitUntilUp()) << "the program did not start";
    EXPECT_EQ(p.Stop(SIGTERM), 0) << "a normal shutdown exits with status 0";
    EXPECT_TRUE(p.RunFolders().empty()) << "the run folder was removed";
    AppPath = p.Home;   // ReadSetting below reads the child's settings file
    EXPECT_EQ(ReadSetting("General", "BmStyle", ""), "2") << "exit settings were written";
    EXPECT_EQ(ReadSetting("Play", "ScaleUsed", ""), "") << "a run that never used the time scale does not count";
}


// A session manager's SIGTERM (or Ctrl+C) while a box of the start-up is open
// ends the program with status 0, its run folder removed, and no other box
// comes.
TEST(StartupShutdown, ASignalDuringAStartUpBoxEndsTheProgram) {
    if (!IsRegularFile(JoinPath(ExecutableFolder(), "Zentavo"))) GTEST_SKIP() << "program not built";
    struct Case {
        const char* box;
        const char* settings;
        bool badFile;
        int sig;
        std::vector<std::string> env;
        const char* shown;   // the box's name
    } cases[] = {
        {"the first guide tip", "", false, SIGTERM, {}, "UserGuideFrm"},
        {"the command line's file message", "[General]\r\nShowNewUserGuide=0\r\n", true, SIGINT, {}, "MsgBox"},
        // Sound is off then: the shutdown's play stop must not ask for it.
        {"the sound driver's error, the playback server missing", "[General]\r\nShowNewUserGuide=0\r\n", false,
         SIGTERM, {"ZENTAVO_LIBDIR=/no/such/folder"}, "MsgBox"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        std::string tmp = zvtest::FreshFolder("e2etmp");
        std::string notes = zvtest::WriteBytes(tmp + "/notes.txt", "not audio");
        RealProgram p(tmp, 0, c.settings, c.badFile ? notes : "", c.env);
        ASSERT_GT(p.Pid, 0);
        ASSERT_EQ(p.WaitForABox(), c.shown) << "the box is up, the program still running";
        ASSERT_FALSE(p.RunFolders().empty());
        EXPECT_EQ(p.Stop(c.sig), 0) << "ended with status 0";
        EXPECT_TRUE(p.RunFolders().empty()) << "the run folder was removed";
        EXPECT_EQ(p.Boxes(), std::vector<std::string>{c.shown}) << "no box came after the signal";
    }
}

namespace {
// Why the second user of the two-user test cannot run 'program' over the shared
// folder 'tmp' (a checkout or TMPDIR under a private home folder), or "".
std::string WhyASecondUserCannotRun(const std::string& program, const std::string& tmp) {
    return zvtest::RunUnprivileged([&]() -> std::string {
        if (::access(program.c_str(), X_OK) != 0)
            return "the second user cannot enter the build folder " + FolderPart(program) +
                   " (a checkout under a private home folder)";
        if (::access(tmp.c_str(), W_OK | X_OK) != 0)
            return "the second user cannot reach the test's folder " + tmp + " (a private TMPDIR)";
        return "";
    });
}
} // namespace

TEST(StartupShutdown, TheTwoUserTestSaysWhyASecondUserCannotRun) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run as a second user";
    // The cases are made by the modes of the test's own folders alone.
    if (std::string why = zvtest::SecondUserCannotEnterTestFolders(); !why.empty()) GTEST_SKIP() << why;
    std::string open = zvtest::FreshFolder("open");
    ::chmod(open.c_str(), 01777);
    std::string closed = zvtest::FreshFolder("privatehome");
    ::chmod(closed.c_str(), 0700);
    std::string program = zvtest::WriteBytes(closed + "/Zentavo", "");
    ::chmod(program.c_str(), 0755);
    EXPECT_EQ(WhyASecondUserCannotRun(program, open),
              "the second user cannot enter the build folder " + closed + " (a checkout under a private home folder)");
    ::chmod(closed.c_str(), 0755);
    EXPECT_EQ(WhyASecondUserCannotRun(program, open), "");
    ::chmod(open.c_str(), 0700);
    EXPECT_NE(WhyASecondUserCannotRun(program, open).find("a private TMPDIR"), std::string::npos);
}

// Two users run the program at once over one temporary root; each has a
// folder of their own that the other cannot enter.
TEST(StartupShutdown, TwoUsersRunAtOnce) {
    if (!IsRegularFile(JoinPath(ExecutableFolder(), "Zentavo"))) GTEST_SKIP() << "program not built";
    if (geteuid() != 0 || !zvtest::HaveProgram("setpriv")) GTEST_SKIP() << "needs root to run as a second user";
    // A shared temporary folder both users reach, as /tmp is.
    std::string tmp = zvtest::FreshFolder("sharedtmp");
    ::chmod(tmp.c_str(), 01777);
    if (std::string why = WhyASecondUserCannotRun(JoinPath(ExecutableFolder(), "Zentavo"), tmp); !why.empty())
        GTEST_SKIP() << why;
    const char* quiet = "[General]\r\nShowNewUserGuide=0\r\n";
    RealProgram first(tmp, 0, quiet), second(tmp, 65534, quiet);
    ASSERT_TRUE(first.WaitUntilUp());
    ASSERT_TRUE(second.WaitUntilUp()) << "the second user could not start";
    for (const RealProgram* p : {&first, &second}) {
        struct stat st;
        ASSERT_EQ(::lstat(p->RunRoot.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << p->RunRoot;
    }
    std::string seen = zvtest::RunUnprivileged([&] { return zvtest::FilesIn(first.RunRoot).empty() ? "nothing" : "entered"; });
    EXPECT_EQ(seen, "nothing") << "the other user cannot look into the first one's folder";
    EXPECT_EQ(first.Stop(SIGTERM), 0);
    EXPECT_EQ(second.Stop(SIGTERM), 0);
    EXPECT_TRUE(first.RunFolders().empty());
    EXPECT_TRUE(second.RunFolders().empty());
}

TEST(CheckDx7Frm, ExplainsTheDetectedVersion) {
    struct { const char* forced; const char* start; } cases[] = {
        {"0", "There was an error detecting DirectX version in your PC.\nThis software requires DirectX9 to run."},
        {"8", "An earlier version (DirectX8) is found in your PC.\nThis software requires DirectX9 to run."},
        {"9", "A higher version of DirectX is found in your PC. So it is fine."}};
    for (auto& c : cases) {
        setenv("ZENTAVO_DIRECTX_VERSION", c.forced, 1);
        CheckDx7Frm frm;
        EXPECT_EQ(frm.Msg1Lbl[1]->text().toStdString().rfind(c.start, 0), 0u) << c.forced;
    }
    unsetenv("ZENTAVO_DIRECTX_VERSION");
}

TEST_F(ProgramStart, UndoIsReachableFromTheEditMenu) {
    ASSERT_TRUE(Main(""));
    FileRecord* r = FileRecordAt(CurrentFile);
    ASSERT_TRUE(r && r->FileMemo);
    int32_t before = r->FileMemo->LengthL();
    QAction* undo = Commands().Action("Edit Undo");
    ASSERT_NE(undo, nullptr);
    EXPECT_FALSE(undo->isEnabled());
    BlockCarrBuffClass left, right;
    left.ReDimSize(1000);
    right.ReDimSize(1000);
    ASSERT_TRUE(r->FileMemo->WaveDataInsert(1, 0, left, right, "Paste", true));
    EXPECT_EQ(r->FileMemo->LengthL(), before + 1000);
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->text(), "Undo [Paste]");
    EXPECT_TRUE(Commands().Enabled("Undo_Mnu2"));
    // The entry the user clicks is the table's action.
    QMenu* edit = MotherForm->menuBar()->actions()[1]->menu();
    ASSERT_TRUE(edit->actions().contains(undo));
    undo->trigger();
    EXPECT_EQ(r->FileMemo->LengthL(), before);
    EXPECT_FALSE(undo->isEnabled());
    // The new file counts as changed: it is not saved, and the program ends,
    // its lock and run folder let go of.
    Seam.Script.MsgAnswers.assign(1, vbNo);
    MotherForm->close();
    EXPECT_TRUE(MotherForm->ShutdownDone);
}

TEST_F(ProgramStart, SpaceInTheEditorPlaysTheNewFileAndStopsIt) {
    ASSERT_TRUE(Main(""));
    ASSERT_GT(SoundDriverState, 0);
    WaveEditorForm->Form_KeyDown(32, 0);
    EXPECT_EQ(PlayFileNo, CurrentFile) << "Space played the current file";
    EXPECT_NE(PlayObj->Dll->PlayRunningDx7State(), 0);
    WaveEditorForm->Form_KeyDown(32, 0);
    EXPECT_EQ(PlayObj->Dll->PlayRunningDx7State(), 0) << "Space again stops";
    EXPECT_TRUE(Seam.Script.Messages().empty());
    MotherForm->close();
}

TEST_F(ProgramStart, AFileOnTheCommandLineOpensAndIsShown) {
    if (!zvtest::HaveProgram("sox")) GTEST_SKIP() << "sox missing";
    std::string wav = Home + "/take one.wav";
    ASSERT_EQ(RunProcess({"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", wav, "synth", "2", "sine", "300"}).ExitStatus, 0);
    ASSERT_TRUE(Main(wav));
    EXPECT_TRUE(Seam.Script.Messages().empty());
    FileRecord* r = FileRecordAt(CurrentFile);
    ASSERT_TRUE(r && r->FileMemo);
    EXPECT_EQ(CurrentFile, 1);
    EXPECT_EQ(r->FileName, "take one.wav");
    EXPECT_EQ(r->FileMemo->LengthL(), 44100);
    EXPECT_EQ(WaveEditorForm->windowTitle(), "take one.wav");
    EXPECT_EQ(WaveEditorForm->DisplayFmtSmpLbl[1]->text().toStdString(), "22050Hz");
    EXPECT_EQ(WaveEditorForm->DisplayDurTimLbl[1]->text().toStdString(), "02");
    EXPECT_EQ(ReadSetting("LastFiles", "1", ""), wav);
    MotherForm->close();
}

namespace {
// Counts the times a file is written whole: renamed into place, or closed
// after writing. A close that follows a rename into place is the same write:
// where a new version was made with a name (FUSE), the replacer lets go of
// the lock it holds on it, a descriptor opened for writing, only once the
// file has the target's name.
class FileWrites {
public:
    explicit FileWrites(const std::string& path) : Name(NamePart(path)) {
        Fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ::inotify_add_watch(Fd, FolderPart(path).c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~FileWrites() { ::close(Fd); }
    int Count() {
        alignas(inotify_event) char buf[8192];
        ssize_t n;
        while ((n = ::read(Fd, buf, sizeof buf)) > 0) {
            for (char* p = buf; p < buf + n;) {
                auto* e = reinterpret_cast<inotify_event*>(p);
                if (e->len && Name == e->name) {
                    if (!(e->mask & IN_CLOSE_WRITE) || !Moved) ++Seen;
                    Moved = (e->mask & IN_MOVED_TO) != 0;
                }
                p += sizeof(inotify_event) + e->len;
            }
        }
        return Seen;
    }

private:
    std::string Name;
    int Fd = -1;
    int Seen = 0;
    bool Moved = false;   // the last event was a rename into place
};
} // namespace

// A start and a stop wrote the settings file 29 times and every play three
// times: now changes wait in memory for the write-later timer and the exit.
TEST_F(ProgramStart, TheSettingsFileIsWrittenOnceAtExitAndNotByAPlay) {
    std::string ini = zvtest::WriteBytes(Home + "/Zentavo.ini", "[General]\r\nShowNewUserGuide=0\r\n");
    FileWrites writes(ini);
    ASSERT_TRUE(Main(""));
    EXPECT_EQ(writes.Count(), 0) << "start-up's settings wait for the timer";
    ASSERT_GT(SoundDriverState, 0);
    Commands().Run("Play Main Selection Reverse");
    EXPECT_NE(PlayObj->Dll->PlayRunningDx7State(), 0) << "playing";
    Commands().Run("Play Stop");
    EXPECT_EQ(writes.Count(), 0) << "a play does not wait on the disk";
    FlushSettings();   // the write-later timer
    EXPECT_EQ(writes.Count(), 1);
    EXPECT_EQ(IniRead(ini, "Debug", "Operation", ""), "Play") << "the play's values reached the file";
    EXPECT_EQ(IniRead(ini, "General", "InstalledPath", ""), Home);
    MotherForm->close();
    EXPECT_EQ(writes.Count(), 2) << "and once more at exit";
    EXPECT_EQ(IniRead(ini, "General", "BmStyle", ""), "2");
    EXPECT_EQ(IniRead(ini, "General", "ShowNewUserGuide", ""), "0") << "the rest of the file kept";
}

// A number too large for its type in the settings started the program with no
// window ("Overflow"); every settings number falls back to its default.
TEST_F(ProgramStart, NumbersTooLargeInTheSettingsStartAsTheirDefaults) {
    zvtest::WriteBytes(Home + "/Zentavo.ini",
                       "[General]\r\nShowNewUserGuide=0\r\nShowHhmmss=1e400\r\n"
                       "[ToolButton]\r\nDisplayVisible1=1e400\r\nGroupVisible1=1e400\r\nGroupVisible4=1e400\r\n"
                       "[MainWindow]\r\nWindow Size=1e400,1e400,1e400,1e400,1e400\r\n"
                       "[Color]\r\nWaveFormDrawStyle=1e400\r\nColorList=1e400,255\r\n");
    ASSERT_TRUE(Main(""));
    EXPECT_TRUE(Seam.Script.Messages().empty()) << Seam.Script.Messages()[0];
    EXPECT_TRUE(MotherForm->isVisible());
    EXPECT_TRUE(ToolBtnGroups[1].Visible) << "default: shown";
    EXPECT_FALSE(ToolBtnGroups[4].Visible) << "default: folded";
    auto* panels = MotherForm->findChild<ToolPanelArea*>();
    ASSERT_NE(panels, nullptr);
    EXPECT_EQ(panels->NonBtnFramePic[1]->width(), NonBtnFrameWidth[1]) << "default: shown";
    EXPECT_EQ(SchemeColors[2], 255) << "the colour list's next entry still counts";
    MotherForm->close();
}

// With sound off (the playback server missing) the shutdown's play stop asked
// for the sound driver in a box, so a signal never ended the program.
TEST_F(ProgramStart, WithThePlaybackServerMissingClosingShowsNoBox) {
    zvtest::WriteBytes(Home + "/Zentavo.ini", "[General]\r\nShowNewUserGuide=0\r\n");
    setenv("ZENTAVO_LIBDIR", "/no/such/folder", 1);
    ASSERT_TRUE(Main(""));
    unsetenv("ZENTAVO_LIBDIR");
    EXPECT_EQ(SoundDriverState, 0);
    EXPECT_EQ(Seam.Script.Messages(), std::vector<std::string>{"There is an error initializing Sound Driver"});
    std::string run = SessionTempDir;
    MotherForm->close();   // what a signal does in the message loop
    EXPECT_TRUE(MotherForm->ShutdownDone);
    EXPECT_EQ(Seam.Script.Messages().size(), 1u) << Seam.Script.Messages().back();
    EXPECT_FALSE(PathExists(run));
}
