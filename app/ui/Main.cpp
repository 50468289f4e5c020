#include "app/ui/Main.h"
#include "app/AppGlobals.h"
#include "app/RecentFilesMod.h"
#include "app/Settings.h"
#include "app/StartupMod.h"
#include "app/UserInterface.h"
#include "app/ui/DsPlayClass.h"
#include "app/ui/GuideTipMod.h"
#include "bookmarks/BookmarkCmdMod.h"
#include "bookmarks/ZvQtFrm.h"
#include "record/RecordCmdMod.h"
#include "record/TakeInsert.h"
#include "edit/EditCmdMod.h"
#include "edit/EffectCmdMod.h"
#include "edit/FilterCmdMod.h"
#include "edit/core/OwnClipboard.h"
#include "filecmds/BatchProcessMod.h"
#include "filecmds/FileCmdsMod.h"
#include "formats/ID3Module.h"
#include "formats/OpenAudioMod.h"
#include "formats/OpenSaveAcmClass.h"
#include "formats/EncoderProgramMod.h"
#include "mainwin/MotherFrm.h"
#include "mainwin/ProgressBarClass.h"
#include "mainwin/ToolImgClass.h"
#include "platform/CommandTrap.h"
#include "platform/Dialogs.h"
#include "platform/HeldFile.h"
#include "platform/Paths.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include "platform/qt/FormSeam.h"
#include "storage/ChangedFiles.h"
#include "storage/FileRecords.h"
#include "storage/WoroFileBlockMod.h"
#include "view/KvWavBoxClass.h"
#include "view/WaveEditor_Frm.h"
#include <QApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace zv {

namespace {

void OpenFilesFromCommandLine(const std::string& commandLine) {
    TrapCommand({}, [&] {
        std::string full = CommandLineFileToOpen(commandLine);
        if (full.empty()) return;
        // A file that could not be read does not enter the recent files.
        if (OpenAudioOrBookmarkFile(FolderPart(full), NamePart(full), 1)) UpdateRecentFiles(full);
        if (FileRecord* r = FileRecordAt(1); r && r->WavBox) r->WavBox->MakeVisible();
        FileTabsRebuild();
    });
}

// The editor is drawn once, for the file start-up ends with: the new file,
// the window's first sizes and the opened file would each be drawn only to be
// drawn over before anything is seen. A box shown before then (no sound, a
// file that cannot be read) draws it first, so it stands over the window drawn.
class StartupDrawingHold {
public:
    StartupDrawingHold() {
        BeforeNextModal([this] { End(); });
    }
    ~StartupDrawingHold() {
        BeforeNextModal(nullptr);
        try {
            Hold.End();
        } catch (...) {
            // Start-up is failing already and says why; the editor draws on its next repaint.
        }
    }
    StartupDrawingHold(const StartupDrawingHold&) = delete;
    StartupDrawingHold& operator=(const StartupDrawingHold&) = delete;
    void End() {
        BeforeNextModal(nullptr);
        Hold.End();
    }

private:
    EditorDrawingHold Hold;
};

// Runs 'then' once the main window has first been painted (or, if it is not
// painted within two seconds, as when it starts minimised, then): the first
// guide tip stands over the file already shown instead of holding it back.
void AfterFirstPaint(QWidget& window, std::function<void()> then) {
    class Waiter : public QObject {
    public:
        Waiter(QWidget& w, std::function<void()> t) : QObject(&w), Window(&w), Then(std::move(t)) {
            qApp->installEventFilter(this);
            // Painted already behind a start-up box: once more, at no cost when it is still to come.
            w.update();
            QTimer::singleShot(2000, this, [this] { Fire(); });
        }
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint && o->isWidgetType() &&
                (o == Window || Window->isAncestorOf(static_cast<QWidget*>(o))))
                Fire();
            return false;
        }

    private:
        void Fire() {
            if (!Then) return;
            qApp->removeEventFilter(this);
            // After this paint has reached the screen and what it queued has run.
            QTimer::singleShot(0, qApp, [then = std::move(Then)] { QTimer::singleShot(0, qApp, then); });
            Then = nullptr;
            deleteLater();
        }
        QWidget* Window;
        std::function<void()> Then;
    };
    new Waiter(window, std::move(then));
}

void WriteExitSettings() {
    // The time scale's hint is shown until the scale has been used in five runs.
    if (ScaleUsed && PlayScaleClicked)
        WriteSetting("Play", "ScaleUsed", std::to_string(int64_t(ReadSettingNumber("Play", "ScaleUsed", "0")) + 1));
    WriteSetting("Format", "Channel", std::to_string(DefaultChannels));
    WriteSetting("Format", "Bits", std::to_string(DefaultBits));
    WriteSetting("Format", "SamplingRate", std::to_string(DefaultSamplingRate));
    WriteSetting("Path", "Last Wave Dir", LastWaveDir);
    WriteSetting("Setting", "TempoFor", Format(TempoFor, "0.000"));
    WriteSetting("Setting", "TempoRev", Format(TempoRev, "0.000"));
    WriteSetting("General", "BmStyle", std::to_string(BmStyle));
    WriteSetting("General", "BmRemarkVis", BoolText(BmRemarkVis));
    WriteSetting("General", "FrqScaleVisible", BoolText(FrqScaleVisible));
    WriteSetting("General", "GridShowOnScreen", BoolText(GridShowOnScreen));
    WriteSetting("General", "ToolButtonsUseSize", std::to_string(ToolButtonsUseSize));
    WriteSetting("General", "NoiseSampleSize", std::to_string(NoiseSampleSize));
}

} // namespace

bool Main(const std::string& commandLine) {
    ErrTrap = true;
    // Settings changes reach the file a second later, all at once.
    SetSettingsWriteLater([](int ms) { QTimer::singleShot(ms, qApp, [] { FlushSettings(); }); });
    TrapCommand({}, [&] {
        // Steps 4 to 11: paths, work folder, settings, temporary folders,
        // memory budget, sound-output record, colours, time-scale steps.
        InitCommonControlClasses();
        RunCoreStartupSteps();
        // Another program's change to a file read in place is told as soon
        // as the program is free to (it is seen on a thread of its own).
        // Its box waits for a command under way to return (a save waiting
        // for a copy), as it might close or change what that command uses.
        HeldFilesOnNews([] {
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    if (MotherForm) MotherForm->ShowCopiesUnderWay();
                    AfterCommand([] {
                        if (MotherForm && !MotherForm->ShutdownDone) TrapCommand({}, [] { TellChangedFiles(); });
                    });
                },
                Qt::QueuedConnection);
        });
        // The button pictures are drawn while the windows that show them are built.
        StartToolPictures(ToolButtonsUseSize);
        PlayObj = new DsPlayClass();
        ToolImg = new ToolImgClass();
        auto* mother = new MotherFrm();
        mother->setAttribute(Qt::WA_DeleteOnClose, false);
        mother->Form_Load();
        ProgressBar = mother->CreateProgressBar();
        WaveEditorForm = new WaveEditor_Frm();
        StartupDrawingHold hold;
        InstallID3Module();
        InstallMp3Module();
        InstallAcmModule();
        mother->AddEditorWindow(WaveEditorForm);
        InstallBookmarkCommands(mother);
        InstallTranscriptCommands(mother);
        InstallRecordCommands(mother);
        InstallEditCommands(mother);
        InstallEffectCommands(mother);
        InstallFilterCommands(mother);
        InstallBatchCommands(mother);
        CreateStartupFile();
        mother->show();
        MainWindowLoaded = true;
        WaveEditorForm->ForcedFormResize();
        // The window takes its least size now, not after it has been drawn at a smaller one.
        mother->UpdateMinimumSize();
        {
            BusyPointerShown busy;
            InitSoundDriver(-1);
            mother->SetPlayPositionText(SoundDriverState > 0 ? "Ready" : "Failed");
        }
        if (!Trim(commandLine).empty()) OpenFilesFromCommandLine(commandLine);
        hold.End();
        // What a run that ended while recording left.
        OfferInterruptedTakes();
        AfterFirstPaint(*mother, [] {
            // Not for a window already closing.
            if (!MotherForm || MotherForm->ShutdownDone) return;
            TrapCommand({}, [] {
                ShowUserGuideTip("Move the mouse pointer over any button to read a short description in the status "
                                 "bar at the bottom of the main window.",
                                 "", false);
            });
        });
    });
    FinishToolPictures();
    return MotherForm != nullptr;
}

bool MainLoopRunning = false;

SignalEnding& SignalEnd() {
    static SignalEnding end;
    return end;
}

std::function<void()>& ProgramUser() {
    static std::function<void()> user;
    return user;
}

void CloseOnSignal() {
    // A recording ends before the save questions, which may wait long (or be
    // cancelled): its take stays for the next start.
    EndRecordingForExit(true);
    if (MotherForm) MotherForm->close();
}

void EndOnSignal() {
    if (MainLoopRunning && QThread::currentThread()->loopLevel() == SignalEnd().MainLoopLevel && MotherForm) {
        // No box waits for an answer. Its own delivery counts as one command:
        // any more is a command whose wait let the signal in.
        if (CommandsUnderWay() > 1) CloseAfterCommand(CloseOnSignal);
        else CloseOnSignal();
        return;
    }
    if (!MotherForm || !MotherForm->ShutdownDone) {
        if (MotherForm) MotherForm->ShutdownDone = true;
        try {
            ShutdownSteps();
        } catch (...) {
            // Ending is what was asked; what could be tidied is.
        }
    }
    FlushSettings();
    std::fflush(nullptr);
    SignalEnd().EndProcessNow(0);
}

namespace {
int SignalPipe[2] = {-1, -1};

void OnTerminate(int) {
    char c = 1;
    ssize_t n = ::write(SignalPipe[1], &c, 1);
    (void)n;
}
} // namespace

void CloseOnSignals() {
    if (SignalPipe[0] < 0) {
        if (::pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
        auto* n = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, qApp);
        QObject::connect(n, &QSocketNotifier::activated, [] {
            char buf[16];
            while (::read(SignalPipe[0], buf, sizeof buf) > 0) {
            }
            EndOnSignal();
        });
    }
    struct sigaction sa {};
    sa.sa_handler = OnTerminate;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

void ShutdownSteps() {
    // A recording ends first, its take kept whole for the next start.
    EndRecordingForExit();
    if (MotherForm) {
        MotherForm->ResizeBusy = true;
        MotherForm->MainWindowPlacement(2);
    }
    BusyPointerShown busy;
    if (MotherForm) MotherForm->hide();
    // Nobody may be there to read that the playback server has ended.
    if (PlayObj) PlayObj->Ending = true;
    try {
        // With sound off nothing plays, and the dispatcher would only ask for
        // the sound driver in a box no one may be there to answer.
        if (SoundDriverState != 0) PlayCommand(PlayAction::StopAndDropBuffers);
        PlayBufferLeft.reset();
        PlayBufferRight.reset();
        if (PlayObj) PlayObj->ReleasePlayingFiles(false);
    } catch (const VbError&) {
        // A playback server that is gone holds nothing any more.
    }
    ClearOwnClipboard();
    if (SoundDriverState != 0) InitSoundDriver(0);
    delete PlayObj;
    PlayObj = nullptr;
    ReleaseAllDocuments();
    WriteExitSettings();
    BlockFilesCloseAll();
    RemoveTempFolders();
    ReleaseInstanceLock();
    ClearHelpFile();
    // The settings file gets its last changes now, and from here on every
    // write goes to it at once: no timer will run again.
    SetSettingsWriteLater(nullptr);
}

} // namespace zv
