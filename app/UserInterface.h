#pragma once
// What the core needs of the user interface, in one place: the message boxes,
// input boxes, file dialogs and pop-up menus of the message seam, the progress
// bar, the busy pointer, the questions asked in windows, the recent-file menu,
// the view object of a new file, and having the playback server let go of its
// files. The program installs its Qt side (app/ui/QtUserInterface.h), a test
// its one stand-in (tests/support/FakeUserInterface.h). Nothing installed, the
// core runs headless: every member gives the answer written beside it.
//
// Core code shows messages with MsgBox/InputBox (platform/Dialogs.h): installing
// an interface makes it the message seam too. What a window shows on its own
// initiative is the window's business; what the core must learn of a change is
// a file event (storage/FileEvents.h), not a member here.
#include "app/ProgressSeam.h"
#include "platform/Dialogs.h"
#include <array>
#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zv {

class IKvWavBox;
class RunningProgram;

// ---- what crosses to the windows --------------------------------------------------

// SelConfFrm: given its caption and the option arrays' state, it leaves them.
struct SelConfRequest {
    std::string Caption;
    int32_t SelectNeed = 0;
    int32_t SelectAvailable = 0;
};
struct SelConfAnswer {
    bool OkClicked = false;
    std::array<bool, 2> OneZeroOpn{};
    std::array<bool, 2> OneTwoOpn{};
    std::array<bool, 4> TwoOneOpn{};
    std::array<bool, 3> ThreeZeroOpn{};
};

// LoadRawFrm: the layout of a headerless file.
struct RawFormatChoice {
    int32_t Rate = 44100;
    int32_t Channels = 2;
    int32_t Bits = 16;
    int32_t StartPos = 1;   // byte position of the first frame, 1..4
};

// UndoClearFrm lists the closed groups: a name and the step that closes it.
struct UndoClearItem {
    std::string Name;
    int32_t StepNo = 0;
};

// ChkDskSpcFrm: the figures it shows and what it was left with.
struct DiskSpaceFigures {
    int64_t DiskSpaceNeeded0 = 0;    // Total = Pending + Needed
    int64_t DiskSpaceNeeded1 = 0;    // Pending
    int64_t DiskSpaceNeeded2 = 0;    // Needed
    int64_t DiskSpaceAvailable = 0;  // Free
    int32_t ButtonClicked = 0;       // 1 go on, 0 cancel
};

class IUserInterface : public IDialogs {
public:
    // ---- messages: message boxes, input boxes, file dialogs, pop-up menus --------
    // They go to MessageSeam().
    int MsgBox(const std::string& prompt, int buttons, const std::string& title) override;
    std::optional<std::string> InputBox(const std::string& prompt, const std::string& title, const std::string& def,
                                        int xTwips, int yTwips) override;
    FileDialogResult OpenFile(const FileDialogRequest& req) override;
    FileDialogResult SaveFile(const FileDialogRequest& req) override;
    int ShowPopupMenu(const std::vector<PopupItem>& items) override;

    // ---- the main window ------------------------------------------------------
    // The progress bar; none: nullptr.
    virtual IProgressBar* ProgressBar() { return nullptr; }
    // The hourglass while the core works (true: a file read, play handed to the
    // server), the default pointer after it (false); reached through
    // BusyPointerShown; none: nothing.
    virtual void BusyPointer(bool busy) {}
    // The File menu shows the stored recent files (entries 1..5); none: nothing.
    virtual void ShowRecentFiles(const std::array<std::string, 6>& entries) {}
    // The view object of new record FileNo; none: nullptr (a record without one).
    virtual std::unique_ptr<IKvWavBox> NewViewObject(int32_t FileNo);

    // ---- the playback server ----------------------------------------------------
    // Has the server let go of the files it reads before one is replaced
    // (DsPlayClass.ReleasePlayingFiles for opened files only); none: nothing.
    virtual void ReleasePlayingFiles() {}

    // ---- outside programs --------------------------------------------------------------
    // Waits for a program the core started (an encoder or decoder) to end,
    // saying what runs ('what'), with the windows alive and a way for the user
    // to stop it; false when the user stopped it (then it has been ended).
    // None: waits until it ends.
    virtual bool WaitForProgram(RunningProgram& program, const std::string& what);
    // Waits until done(ms) (which may wait up to ms itself) says it is over,
    // with the windows alive: they repaint, their timers run, the window
    // system is answered. When it takes a moment a window says 'what', with a
    // bar at progress() when given and a Cancel button ('cancels' says what
    // Cancel does); an empty 'what' shows none. False when the user
    // cancelled, or the program's close was asked for meanwhile (it comes
    // once the command has returned). None: waits until done.
    virtual bool WaitWithWindowsAlive(const std::string& what, const std::string& cancels,
                                      const std::function<bool(int ms)>& done, const std::function<double()>& progress);

    // ---- questions asked in windows -------------------------------------------------
    // SelConfFrm; none: cancelled.
    virtual SelConfAnswer AskSelConf(const SelConfRequest& req) { return {}; }
    // BokMrkChosFrm: add (1), replace (2) or cancel (0), given its label text;
    // none: add.
    virtual int32_t AskBookmarkAddOrReplace(const std::string& message) { return 1; }
    // LoadRawFrm; false when cancelled; none: cancelled.
    virtual bool AskRawFormat(RawFormatChoice& choice) { return false; }
    // Mp3ParamFrm: in the proposed rate and mode, out the chosen ones; false on
    // Cancel; none: cancelled.
    virtual bool AskMp3Params(int32_t Freq, int32_t& BitRate, int32_t& StereoMode) { return false; }
    // WmaParamFrm: in the proposed bit rate (bit/s), out the chosen one; false
    // on Cancel; none: cancelled.
    virtual bool AskWmaBitRate(int32_t Freq, int32_t Channels, int32_t& BitRate) { return false; }
    // EncChoseAppFrm: lets the user name the encoder program (on OK it writes
    // the setting); none: nothing.
    virtual void AskEncoderProgram(int32_t WhichEncoder) {}
    // UndoClearFrm: ButtonClicked (0 close, 1 first, 2 up to the selected item,
    // 3 all) and the selected item's step in SelectedStep; none: 0.
    virtual int32_t AskUndoClear(const std::vector<UndoClearItem>& items, int32_t& SelectedStep) { return 0; }
    // ChkDskSpcFrm: figures in, ButtonClicked (and the free space it last saw)
    // out; none: one message box with the same figures and the same rule.
    virtual void AskDiskSpace(DiskSpaceFigures& figures);

protected:
    // What shows the messages (Qt's dialogs, a test's script).
    virtual IDialogs& MessageSeam() = 0;
};

// The interface in force (the headless one when none is installed).
IUserInterface& Ui();
// Installs ui, also as the message seam; nullptr goes back to headless.
void SetUserInterface(IUserInterface* ui);
// The installed interface, or nullptr.
IUserInterface* InstalledUserInterface();

// The busy pointer for the life of the object, however it ends; nested ones
// leave it to the outermost.
class BusyPointerShown {
public:
    BusyPointerShown();
    ~BusyPointerShown();
    BusyPointerShown(const BusyPointerShown&) = delete;
    BusyPointerShown& operator=(const BusyPointerShown&) = delete;
};

// Installs an interface for the life of the object and then puts back the one before.
class ScopedUserInterface {
public:
    explicit ScopedUserInterface(IUserInterface& ui);
    ~ScopedUserInterface();
    ScopedUserInterface(const ScopedUserInterface&) = delete;
    ScopedUserInterface& operator=(const ScopedUserInterface&) = delete;

private:
    IUserInterface* Previous;
    IDialogs* PreviousSeam;
};

} // namespace zv
