// The real program (its own main.cpp) with a user who records at once: the
// file named on the command line is opened as the program opens it, the
// cursor goes to its start, Record is chosen and Start pressed; then, at every
// 10 ms, what the recording window shows goes to the file named by
// ZV_RECORDING_PROGRESS as one line "<state> <samples written>" (replaced
// whole, by a rename). The kill trials (tests/record/ui/KillTrialTest.cpp)
// end it while it records, by a kill, a crash or a terminate signal, and start
// the program again. A step that cannot be taken writes "failed <what>".
#include "app/ui/Main.h"
#include "mainwin/CommandNames.h"
#include "mainwin/CommandTable.h"
#include "record/RecdDx9_Frm.h"
#include "record/Recd_Frm.h"
#include "storage/FileRecords.h"
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Report(const std::string& line) {
    const char* path = std::getenv("ZV_RECORDING_PROGRESS");
    if (!path) return;
    const std::string fresh = std::string(path) + ".new";
    if (std::FILE* f = std::fopen(fresh.c_str(), "w")) {
        std::fputs((line + "\n").c_str(), f);
        std::fclose(f);
        std::rename(fresh.c_str(), path);
    }
}

zv::RecordFrmBase* RecordingWindow() {
    if (zv::RecdDx9_Frm* w = zv::RecordWindowIfMade(); w && w->isVisible()) return w;
    if (zv::Recd_Frm* w = zv::RecdWindowIfMade(); w && w->isVisible()) return w;
    return nullptr;
}

void RecordAtOnce() {
    zv::FileRecord* r = zv::FileRecordAt(zv::CurrentFile);
    if (!r || r->IsFree || !r->FileMemo) return Report("failed open");
    r->View.SelStart = r->View.SelEnd = 1;
    zv::Commands().Run(zv::cmd::PlayRecord);
    zv::RecordFrmBase* w = RecordingWindow();
    if (!w) return Report("failed record-window");
    if (!w->Start_Btn[0]->isEnabled()) return Report("failed start-disabled");
    w->Start_Btn[0]->click();
    auto* tick = new QTimer(w);
    tick->setInterval(10);
    QObject::connect(tick, &QTimer::timeout, w, [w] {
        Report(std::to_string(static_cast<int>(w->State)) + " " + std::to_string(w->WrittenSamples));
    });
    tick->start();
}

// Set before the program's main() runs.
const bool UserSet = [] {
    zv::ProgramUser() = [] { QTimer::singleShot(0, [] { RecordAtOnce(); }); };
    return true;
}();

} // namespace
