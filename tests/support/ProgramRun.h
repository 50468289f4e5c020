#pragma once
// The whole program started in the test process, as main() starts it: a fresh
// program folder and temporary root, the real playback server, the program's
// windows answering the core, message boxes and file dialogs answered by a
// script, modal windows by the test. Menus are used as a user uses them.
#include "app/AppGlobals.h"
#include "app/Settings.h"
#include "app/ui/DsPlayClass.h"
#include "app/ui/Main.h"
#include "mainwin/CommandTable.h"
#include "mainwin/MotherFrm.h"
#include "mainwin/ProgressBarClass.h"
#include "platform/ChildProcess.h"
#include "platform/Paths.h"
#include "platform/qt/FormSeam.h"
#include "storage/FileRecords.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowsAnswer.h"
#include "view/WaveEditor_Frm.h"
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zvtest {

// The script, which also keeps every file dialog's request.
class RecordingScript : public zv::ScriptedDialogs {
public:
    std::vector<zv::FileDialogRequest> Requests;
    zv::FileDialogResult OpenFile(const zv::FileDialogRequest& req) override {
        Requests.push_back(req);
        return ScriptedDialogs::OpenFile(req);
    }
    zv::FileDialogResult SaveFile(const zv::FileDialogRequest& req) override {
        Requests.push_back(req);
        return ScriptedDialogs::SaveFile(req);
    }
};

class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override {
        GuideTipsWere = zv::ShowNewUserGuide;
        Home = FreshFolder("home");
        Tmp = FreshFolder("tmp");
        setenv("ZENTAVO_HOME", Home.c_str(), 1);
        setenv("TMPDIR", Tmp.c_str(), 1);
        // Nobody reads guide tips here.
        WriteBytes(Home + "/Zentavo.ini", "[General]\r\nShowNewUserGuide=0\r\n" + ExtraSettings);
        Start();
    }

    void Start() {
        zv::SetDialogs(&Script);
        Windows.emplace(Script);
        zv::SetFormHook([this](QDialog* d, const std::string& name) {
            FormsShown.push_back(name);
            auto it = Forms.find(name);
            if (it != Forms.end()) it->second(d);
            else d->reject();
        });
        zv::FileRecordsReset();
        ASSERT_TRUE(zv::Main(""));
    }
    void TearDown() override {
        Stop();
        zv::ShowNewUserGuide = GuideTipsWere;   // the start read it from this run's settings
    }

    // Closes the program without questions and forgets its windows.
    void Stop() {
        if (!zv::MotherForm) return;
        for (int32_t i = 1; i <= zv::FileRecordsMax; ++i)
            if (!zv::FileRecords[i].IsFree && zv::FileRecords[i].FileMemo) {
                zv::FileRecords[i].FileMemo->DataChanged = false;
                zv::FileRecords[i].Bookmarks.Changed = false;
            }
        zv::MotherForm->close();
        delete zv::MotherForm;
        zv::MotherForm = nullptr;
        zv::WaveEditorForm = nullptr;
        // Left set, it would hold the next test's own main window to a
        // least size measured against windows that are not in it.
        zv::MainWindowLoaded = false;
        delete zv::ProgressBar;
        zv::ProgressBar = nullptr;
        zv::SetFormHook({});
        Windows.reset();
        zv::SetDialogs(nullptr);
    }

    // Starts the program again over the same program folder.
    void Restart() {
        Stop();
        Start();
    }

    // The entry of a menu by its command's name: it must be in a menu and enabled.
    void Click(const std::string& name) {
        QAction* a = zv::Commands().Action(name);
        ASSERT_NE(a, nullptr) << name;
        ASSERT_FALSE(a->associatedObjects().isEmpty()) << name << " is in no menu";
        ASSERT_TRUE(a->isEnabled()) << name << " is disabled";
        a->trigger();
    }

    // A file made by sox from nothing: 'seconds' of a sine.
    std::string Sox(const std::string& name, int rate, int channels, int bits, double seconds = 1.0) {
        const std::string path = Home + "/" + name;
        const std::string r = std::to_string(rate), c = std::to_string(channels);
        EXPECT_EQ(zv::RunProcess({"sox", "-D", "-r", r, "-c", c, "-n", "-b", std::to_string(bits), path, "synth",
                                  std::to_string(seconds), "sine", "440"})
                      .ExitStatus,
                  0)
            << name;
        return path;
    }
    // Answers the next file dialog with a path and a filter entry.
    void Choose(const std::string& path, int filterIndex = 1) { Script.FileAnswers.push_back({{path}, filterIndex}); }

    static zv::FileRecord& Current() { return zv::FileRecords[zv::CurrentFile]; }
    static zv::FileMemoClass& Doc() { return *Current().FileMemo; }

    std::string Home, Tmp;
    bool GuideTipsWere = true;
    std::string ExtraSettings;   // more settings lines, written before the start
    RecordingScript Script;
    std::optional<WindowsAnswer> Windows;
    // Answers of the modal windows by form name; others are cancelled.
    std::map<std::string, std::function<void(QDialog*)>> Forms;
    std::vector<std::string> FormsShown;
};

// Facts about an audio file as sox and ffprobe see them.
inline std::string SoxInfo(const std::string& option, const std::string& path) {
    auto r = zv::RunProcess({"soxi", option, path});
    std::string out = r.Output;
    // Only the answer: sox's warnings (an AU header of 24 bytes) come first.
    while (out.rfind("soxi WARN", 0) == 0) out = out.substr(out.find('\n') == std::string::npos ? out.size() : out.find('\n') + 1);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return r.ExitStatus == 0 ? out : "error";
}
inline std::string FfprobeStream(const std::string& entry, const std::string& path) {
    auto r = zv::RunProcess({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=" + entry,
                             "-of", "default=noprint_wrappers=1:nokey=1", path});
    std::string out = r.Output;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return r.ExitStatus == 0 ? out : "error";
}

} // namespace zvtest
