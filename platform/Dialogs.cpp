/*
 * Routes every message box, input box, file dialog and pop-up menu through one installed IDialogs,
 * or through a headless one that prints to standard error when none is installed. The free MsgBox
 * and InputBox functions fill in an empty title before handing on. ScriptedDialogs records each
 * request in Shown and answers from per-kind queues, front first, falling back to DefaultAnswer,
 * an empty file result or -1.
 */
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include <cstdio>

namespace zv {

std::string AppTitle = "Zentavo";

// The folder and the name of the refused path fill the next dialog, so it opens where the user was
// with the name already typed.
void FileDialogRequest::ShowAgainWith(const std::string& chosen) {
    InitDir = FolderPart(chosen);
    FileName = NamePart(chosen);
}

namespace {
// Without a screen: say what would have been shown and take the default answer.
class HeadlessDialogs : public IDialogs {
public:
    int MsgBox(const std::string& prompt, int buttons, const std::string& title) override {
        std::fprintf(stderr, "[%s] %s\n", title.c_str(), prompt.c_str());
        // Masking with 7 keeps only the button set (0 to 5) and drops icon and default-button
        // flags; for example vbYesNo|vbQuestion is 36, and 36&7 is 4, giving vbNo.
        switch (buttons & 7) {
        case vbOKCancel: return vbCancel;
        case vbAbortRetryIgnore: return vbAbort;
        case vbYesNoCancel: return vbCancel;
        case vbYesNo: return vbNo;
        case vbRetryCancel: return vbCancel;
        default: return vbOK;
        }
    }
    // Without a screen an input box counts as cancelled, whatever its default text.
    std::optional<std::string> InputBox(const std::string&, const std::string&, const std::string&, int, int) override {
        return std::nullopt;
    }
    // An empty Files list is the cancelled answer.
    FileDialogResult OpenFile(const FileDialogRequest&) override { return {}; }
    FileDialogResult SaveFile(const FileDialogRequest&) override { return {}; }
    int ShowPopupMenu(const std::vector<PopupItem>&) override { return -1; }
};

// While g_current is null the headless object answers.
HeadlessDialogs g_headless;
IDialogs* g_current = nullptr;

// Only OK/Cancel and Yes/No honour vbDefaultButton2; for example vbYesNo|vbDefaultButton2 is 260,
// 260&7 is 4 and bit 256 is set, so vbNo. The other sets always give their first button.
int DefaultAnswer(int buttons) {
    switch (buttons & 7) {
    case vbOKCancel: return (buttons & vbDefaultButton2) ? vbCancel : vbOK;
    case vbAbortRetryIgnore: return vbAbort;
    case vbYesNoCancel: return vbYes;
    case vbYesNo: return (buttons & vbDefaultButton2) ? vbNo : vbYes;
    case vbRetryCancel: return vbRetry;
    default: return vbOK;
    }
}
} // namespace

// Each caption becomes an unticked entry, so indexes map one to one onto items.
int IDialogs::PopupMenu(const std::vector<std::string>& items) {
    std::vector<PopupItem> entries;
    entries.reserve(items.size());
    for (const std::string& i : items) entries.push_back({i});
    return ShowPopupMenu(entries);
}

IDialogs& Dialogs() { return g_current ? *g_current : g_headless; }
void SetDialogs(IDialogs* d) { g_current = d; }
IDialogs* InstalledDialogs() { return g_current; }

int MsgBox(const std::string& prompt, int buttons, const std::string& title) {
    // An empty title is replaced by AppTitle here, before the implementation sees it.
    return Dialogs().MsgBox(prompt, buttons, title.empty() ? AppTitle : title);
}

std::optional<std::string> InputBox(const std::string& prompt, const std::string& title, const std::string& def,
                                    int x, int y) {
    return Dialogs().InputBox(prompt, title.empty() ? AppTitle : title, def, x, y);
}

// The request is recorded before it is answered, so Shown keeps call order even when queued
// answers run out.
int ScriptedDialogs::MsgBox(const std::string& prompt, int buttons, const std::string& title) {
    Shown.push_back({"MsgBox", prompt, title, buttons});
    if (!MsgAnswers.empty()) {
        int a = MsgAnswers.front();
        MsgAnswers.erase(MsgAnswers.begin());
        return a;
    }
    return DefaultAnswer(buttons);
}

std::optional<std::string> ScriptedDialogs::InputBox(const std::string& prompt, const std::string& title,
                                                     const std::string& def, int, int) {
    // The default text is kept, so a test can check what the box offered.
    Shown.push_back({"InputBox", prompt, title, 0, {}, def});
    if (!InputAnswers.empty()) {
        auto a = InputAnswers.front();
        InputAnswers.erase(InputAnswers.begin());
        return a;
    }
    return std::nullopt;
}

FileDialogResult ScriptedDialogs::OpenFile(const FileDialogRequest& req) {
    // The filter is stored in Text, and an empty queue gives the cancelled answer.
    Shown.push_back({"OpenFile", req.Filter, req.Title, 0});
    if (!FileAnswers.empty()) {
        auto a = FileAnswers.front();
        FileAnswers.erase(FileAnswers.begin());
        return a;
    }
    return {};
}

// Open and save dialogs take from the same FileAnswers queue, consumed in the order of calls
// across both kinds.
FileDialogResult ScriptedDialogs::SaveFile(const FileDialogRequest& req) {
    Shown.push_back({"SaveFile", req.Filter, req.Title, 0});
    if (!FileAnswers.empty()) {
        auto a = FileAnswers.front();
        FileAnswers.erase(FileAnswers.begin());
        return a;
    }
    return {};
}

// The captions go one per line with a trailing line break; for example "Copy" and "-" give
// "Copy\n-\n". The ticked entries are also listed in Checked.
int ScriptedDialogs::ShowPopupMenu(const std::vector<PopupItem>& items) {
    ShownDialog shown{"PopupMenu", {}, {}, 0};
    for (const PopupItem& i : items) {
        shown.Text += i.Caption + "\n";
        if (i.Checked) shown.Checked.push_back(i.Caption);
    }
    Shown.push_back(std::move(shown));
    if (!MenuAnswers.empty()) {
        int a = MenuAnswers.front();
        MenuAnswers.erase(MenuAnswers.begin());
        return a;
    }
    return -1;
}

std::vector<std::string> ScriptedDialogs::Messages() const {
    std::vector<std::string> out;
    for (auto& s : Shown)
        if (s.Kind == "MsgBox") out.push_back(s.Text);
    return out;
}

// Pending answers are cleared along with the record, so no leftover answer reaches the next test.
void ScriptedDialogs::Clear() {
    Shown.clear();
    MsgAnswers.clear();
    InputAnswers.clear();
    FileAnswers.clear();
    MenuAnswers.clear();
}

} // namespace zv
