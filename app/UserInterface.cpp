#include "app/UserInterface.h"
#include "storage/DiskSpaceCheck.h"
#include "storage/FileRecords.h"

namespace zv {

namespace {
// Nothing installed: the messages go to the message seam in force (a test's
// script, or the one that writes to standard error), every question takes the
// answer written in the interface.
class HeadlessUserInterface : public IUserInterface {
public:
    int MsgBox(const std::string& prompt, int buttons, const std::string& title) override {
        return Dialogs().MsgBox(prompt, buttons, title);
    }
    std::optional<std::string> InputBox(const std::string& prompt, const std::string& title, const std::string& def,
                                        int x, int y) override {
        return Dialogs().InputBox(prompt, title, def, x, y);
    }
    FileDialogResult OpenFile(const FileDialogRequest& req) override { return Dialogs().OpenFile(req); }
    FileDialogResult SaveFile(const FileDialogRequest& req) override { return Dialogs().SaveFile(req); }
    int PopupMenu(const std::vector<std::string>& items) override { return Dialogs().PopupMenu(items); }
};

HeadlessUserInterface g_headless;
IUserInterface* g_ui = nullptr;
int g_busyDepth = 0;
} // namespace

BusyPointerShown::BusyPointerShown() {
    if (g_busyDepth++ == 0) Ui().BusyPointer(true);
}

BusyPointerShown::~BusyPointerShown() {
    if (--g_busyDepth == 0) Ui().BusyPointer(false);
}

std::unique_ptr<IKvWavBox> IUserInterface::NewViewObject(int32_t) { return nullptr; }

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
    g_ui = Previous;
    SetDialogs(PreviousSeam);
}

} // namespace zv
