#pragma once
// The message seam: every message box, input box, file dialog and pop-up menu of
// the program goes through here. The program connects it to Qt (its user
// interface, app/UserInterface.h, is the seam); tests connect a script that
// answers and records what was shown; headless code (core, server) reaches the
// same seam through this plain interface.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zv {

// Buttons and icons of the old runtime's message box.
enum VbMsgBoxStyle : int {
    vbOKOnly = 0, vbOKCancel = 1, vbAbortRetryIgnore = 2, vbYesNoCancel = 3, vbYesNo = 4,
    vbRetryCancel = 5, vbCritical = 16, vbQuestion = 32, vbExclamation = 48, vbInformation = 64,
    vbDefaultButton2 = 256, vbDefaultButton3 = 512,
};
enum VbMsgBoxResult : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

// The title a box without one shows.
extern std::string AppTitle;

struct FileDialogRequest {
    std::string Title;
    std::string Filter;       // "desc|pattern|desc|pattern", patterns separated by ';'
    int FilterIndex = 1;      // 1-based
    std::string InitDir;
    std::string FileName;
    std::string DefaultExt;
    bool MultiSelect = false;
    bool MustExist = false;
    bool OverwritePrompt = false;   // a file there is asked about; what is no file is refused unasked

    // The request again after its answer was refused: in the folder chosen,
    // with the name chosen, so the user changes only what was wrong.
    void ShowAgainWith(const std::string& chosen);
};

struct FileDialogResult {
    std::vector<std::string> Files;  // empty: cancelled
    int FilterIndex = 1;
};

// One entry of a pop-up menu: the caption "-" is a separator line; a checked
// entry shows a tick (the current choice of the command it runs).
struct PopupItem {
    std::string Caption;
    bool Checked = false;
};

class IDialogs {
public:
    virtual ~IDialogs() = default;
    virtual int MsgBox(const std::string& prompt, int buttons, const std::string& title) = 0;
    // nullopt stands for Cancel (the old runtime gave an empty text).
    virtual std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                                const std::string& def, int xTwips, int yTwips) = 0;
    virtual FileDialogResult OpenFile(const FileDialogRequest& req) = 0;
    virtual FileDialogResult SaveFile(const FileDialogRequest& req) = 0;
    // Index of the chosen entry (0-based) or -1; a separator is never chosen.
    virtual int ShowPopupMenu(const std::vector<PopupItem>& items) = 0;
    // The same with no entry ticked.
    int PopupMenu(const std::vector<std::string>& items);
};

// The seam in force; defaults to a headless one that answers every question with
// its first button / Cancel and writes the text to standard error.
IDialogs& Dialogs();
void SetDialogs(IDialogs* d);   // nullptr restores the default
IDialogs* InstalledDialogs();   // nullptr while the default is in force

int MsgBox(const std::string& prompt, int buttons = vbOKOnly, const std::string& title = {});
std::optional<std::string> InputBox(const std::string& prompt, const std::string& title = {},
                                    const std::string& def = {}, int xTwips = -1, int yTwips = -1);

// What a script saw.
struct ShownDialog {
    std::string Kind;     // "MsgBox", "InputBox", "OpenFile", "SaveFile", "PopupMenu", or a form name
    std::string Text;
    std::string Title;
    int Buttons = 0;
    std::vector<std::string> Checked;   // the pop-up entries shown ticked
    std::string Default;  // an input box's default text
};

// A scripted seam for tests and for headless runs: answers come from a queue,
// missing answers fall back to the default button (OK, Cancel for input).
class ScriptedDialogs : public IDialogs {
public:
    std::vector<ShownDialog> Shown;
    std::vector<int> MsgAnswers;                        // consumed front to back
    std::vector<std::optional<std::string>> InputAnswers;
    std::vector<FileDialogResult> FileAnswers;
    std::vector<int> MenuAnswers;

    int MsgBox(const std::string& prompt, int buttons, const std::string& title) override;
    std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                        const std::string& def, int x, int y) override;
    FileDialogResult OpenFile(const FileDialogRequest& req) override;
    FileDialogResult SaveFile(const FileDialogRequest& req) override;
    int ShowPopupMenu(const std::vector<PopupItem>& items) override;

    // Texts of the message boxes shown, in order.
    std::vector<std::string> Messages() const;
    void Clear();
};

// Installs a ScriptedDialogs for the life of the object.
class ScopedScript {
public:
    ScopedScript() { SetDialogs(&Script); }
    ~ScopedScript() { SetDialogs(nullptr); }
    ScriptedDialogs Script;
};

} // namespace zv
