// The real program (its own main.cpp) with a user who saves a file over
// itself while its copy is still under way, so that the save waits for the
// copy with the windows alive: the file named by ZV_WAITING_FILE is opened as
// one on a file system whose files are copied aside (the copy held after its
// first piece until a file of the same name plus ".go" exists), a second of
// silence is inserted when ZV_WAITING_EDIT is set, and File > Save is chosen.
// What it meets goes to the file named by ZV_WAITING_REPORT, a line each:
// "waiting" once the wait's window is up, "box <text>" for each message box,
// "returned" once the save has returned, "closed" once the main window has
// run its close (its documents let go). The signal tests
// (tests/filecmds/ui/SignalDuringASaveTest.cpp) end it meanwhile.
// With ZV_WAITING_WMA set, the file (small, not copied aside) is exported to
// Wma under that name instead, its bit rate taken as proposed, and the user
// waits for the encoder.
#include "app/ui/Main.h"
#include "formats/OpenAudioMod.h"
#include "formats/ui/ProgramWaitFrm.h"
#include "formats/ui/WmaParamFrm.h"
#include "mainwin/MotherFrm.h"
#include "mainwin/CommandNames.h"
#include "mainwin/CommandTable.h"
#include "platform/HeldFile.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/qt/FormSeam.h"
#include "storage/BlockCarrBuffClass.h"
#include "storage/FileRecords.h"
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

void Report(const std::string& line) {
    if (std::FILE* f = std::fopen(Env("ZV_WAITING_REPORT").c_str(), "a")) {
        std::fputs((line + "\n").c_str(), f);
        std::fclose(f);
    }
}

// What the windows show, looked at while the loop runs (inside the wait and
// inside each box too).
void Watch() {
    auto* t = new QTimer(qApp);
    auto* seen = new std::set<QWidget*>;
    QObject::connect(t, &QTimer::timeout, [seen] {
        static bool closed = false;
        if (!closed && zv::MotherForm && zv::MotherForm->ShutdownDone) {
            closed = true;
            Report("closed");
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || seen->count(w)) continue;
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                seen->insert(w);
                std::string text = box->text().toStdString();
                for (char& c : text)
                    if (c == '\r' || c == '\n') c = ' ';
                Report("box " + text);
            } else if (qobject_cast<zv::ProgramWaitFrm*>(w)) {
                seen->insert(w);
                Report("waiting");
            }
        }
    });
    t->start(20);
}

void SaveWhileCopying() {
    const std::string file = Env("ZV_WAITING_FILE");
    const std::string go = file + ".go";
    zv::HeldFilesFileSystemTypeIs([](int) { return zv::FuseMagic; });
    zv::HeldFilesAfterPiece([go](int64_t) {
        struct stat st {};
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (::stat(go.c_str(), &st) != 0 && std::chrono::steady_clock::now() < until) ::usleep(1000);
    });
    Watch();
    if (!zv::OpenAudioOrBookmarkFile(zv::FolderPart(file), zv::NamePart(file), 1)) return Report("failed open");
    zv::FileRecord* r = zv::FileRecordAt(1);
    if (!r || !r->FileMemo || r->FilePath != file) return Report("failed open");
    zv::CurrentFile = 1;
    if (!Env("ZV_WAITING_EDIT").empty()) {
        zv::BlockCarrBuffClass l, rr;
        l.ReDimSize(8000);
        rr.ReDimSize(8000);
        r->FileMemo->WaveDataInsert(1, 0, l, rr, "Test edit", true);
    }
    zv::Commands().Run(zv::cmd::FileSave);
    Report("returned");
}

// The file dialog answers with the target; every other question is the program's own.
class ExportTarget : public zv::IDialogs {
public:
    explicit ExportTarget(zv::IDialogs& real) : Real(real) {}
    int MsgBox(const std::string& prompt, int buttons, const std::string& title) override {
        return Real.MsgBox(prompt, buttons, title);
    }
    std::optional<std::string> InputBox(const std::string& prompt, const std::string& title, const std::string& def,
                                        int x, int y) override {
        return Real.InputBox(prompt, title, def, x, y);
    }
    zv::FileDialogResult OpenFile(const zv::FileDialogRequest& req) override { return Real.OpenFile(req); }
    zv::FileDialogResult SaveFile(const zv::FileDialogRequest&) override { return {{Env("ZV_WAITING_WMA")}, 1}; }
    int ShowPopupMenu(const std::vector<zv::PopupItem>& items) override { return Real.ShowPopupMenu(items); }

private:
    zv::IDialogs& Real;
};

void ExportWhileEncoding() {
    const std::string file = Env("ZV_WAITING_FILE");
    Watch();
    if (!zv::OpenAudioOrBookmarkFile(zv::FolderPart(file), zv::NamePart(file), 1)) return Report("failed open");
    zv::CurrentFile = 1;
    static ExportTarget dialogs(zv::Dialogs());
    zv::SetDialogs(&dialogs);
    zv::SetFormHook([](QDialog* d, const std::string& name) {
        if (name == "WmaParamFrm") static_cast<zv::WmaParamFrm*>(d)->OkBtn->click();
        else d->reject();
    });
    zv::Commands().Run(zv::cmd::ExportWma_Mnu);
    Report("returned");
}

// Set before the program's main() runs.
const bool UserSet = [] {
    zv::ProgramUser() = [] {
        QTimer::singleShot(0, [] {
            if (Env("ZV_WAITING_WMA").empty()) SaveWhileCopying();
            else ExportWhileEncoding();
        });
    };
    return true;
}();

} // namespace
