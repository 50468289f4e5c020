/*
 * Sends the core's interface calls to the installed interface, or to a headless one when none is
 * installed. Each message member forwards to MessageSeam(). Installing an interface also makes it
 * the dialogs seam. ScopedUserInterface saves both pointers and restores them when it ends.
 * BusyPointerShown counts nesting through one shared depth.
 */
#include "app/UserInterface.h"
#include "platform/ChildProcess.h"
#include "storage/DiskSpaceCheck.h"
#include "storage/FileRecords.h"

namespace zv {

namespace {
// Nothing installed: the messages go to the message seam in force (a test's
// script, or the one that writes to standard error), every question takes the
// answer written in the interface.
// (This one is never the seam itself.)
class HeadlessUserInterface : public IUserInterface {
protected:
    IDialogs& MessageSeam() override { return Dialogs(); }
};

HeadlessUserInterface g_headless;
IUserInterface* g_ui = nullptr;
// Counts the live BusyPointerShown objects. Only the step from 0 to 1 and the step back to 0 reach
// BusyPointer, so nested objects leave the pointer to the outermost one.
int g_busyDepth = 0;
} // namespace

BusyPointerShown::BusyPointerShown() {
    if (g_busyDepth++ == 0) Ui().BusyPointer(true);
}

BusyPointerShown::~BusyPointerShown() {
    if (--g_busyDepth == 0) Ui().BusyPointer(false);
}

int IUserInterface::MsgBox(const std::string& prompt, int buttons, const std::string& title) {
    return MessageSeam().MsgBox(prompt, buttons, title);
}
std::optional<std::string> IUserInterface::InputBox(const std::string& prompt, const std::string& title,
                                                    const std::string& def, int xTwips, int yTwips) {
    return MessageSeam().InputBox(prompt, title, def, xTwips, yTwips);
}
FileDialogResult IUserInterface::OpenFile(const FileDialogRequest& req) { return MessageSeam().OpenFile(req); }
FileDialogResult IUserInterface::SaveFile(const FileDialogRequest& req) { return MessageSeam().SaveFile(req); }
int IUserInterface::ShowPopupMenu(const std::vector<PopupItem>& items) { return MessageSeam().ShowPopupMenu(items); }

std::unique_ptr<IKvWavBox> IUserInterface::NewViewObject(int32_t) { return nullptr; }

bool IUserInterface::WaitForProgram(RunningProgram& program, const std::string&) {
    // The headless wait gives the user no way to stop the program, so it always reports true.
    program.Poll(-1);
    return true;
}

bool IUserInterface::WaitWithWindowsAlive(const std::string&, const std::string&, const std::function<bool(int ms)>& done,
                                          const std::function<double()>&) {
    // Spins on done(20) alone and relies on done to do the waiting itself. Progress is ignored and
    // there is no cancel, so the result is always true.
    while (!done(20)) {
    }
    return true;
}

void IUserInterface::AskDiskSpace(DiskSpaceFigures& figures) { AskDiskSpaceByMessage(figures); }

IUserInterface& Ui() { return g_ui ? *g_ui : g_headless; }

void SetUserInterface(IUserInterface* ui) {
    g_ui = ui;
    SetDialogs(ui);
}

IUserInterface* InstalledUserInterface() { return g_ui; }

ScopedUserInterface::ScopedUserInterface(IUserInterface& ui)
    : Previous(g_ui), PreviousSeam(InstalledDialogs()) {
    SetUserInterface(&ui);
}

ScopedUserInterface::~ScopedUserInterface() {
    // Both are restored directly instead of through SetUserInterface, so a seam installed apart
    // from the interface comes back as it was. Nested scopes must end in reverse order.
    g_ui = Previous;
    SetDialogs(PreviousSeam);
}

} // namespace zv
