// Zentavo: the editor.
#include "app/Settings.h"
#include "app/ui/Main.h"
#include "app/ui/QtUserInterface.h"
#include "mainwin/MotherFrm.h"
#include "platform/Env.h"
#include "platform/Paths.h"
#include "platform/qt/DrawingDescriptors.h"
#include "platform/qt/QtClipboard.h"
#include "platform/qt/TrappingApplication.h"
#include "storage/FileRecords.h"
#include "view/DisplayMod.h"
#include "view/WaveEditor_Frm.h"
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <ctime>
#include <string>
#include <utility>
#include <sys/resource.h>
#include <unistd.h>

namespace {
// With ZENTAVO_FIRST_PAINT_MARK set, one line on standard output once the
// wave picture has first been painted and handed to the display showing the
// file named on the command line (or, without one, anything; the empty new
// file shown before the named one is opened does not count): the wall clock
// (CLOCK_REALTIME, ns) and the process's CPU time (ms), for the start-up
// benchmark (bench/startup_time.sh).
class FirstPaintMark : public QObject {
public:
    FirstPaintMark(QObject* parent, std::string name) : QObject(parent), Name(std::move(name)) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Paint || !zv::WaveEditorForm || o != zv::WaveEditorForm->Wave_Pic[1]) return false;
        const zv::FileRecord* r = zv::DrawnFile();
        if (!Name.empty() && (!r || r->FileName != Name)) return false;
        qApp->removeEventFilter(this);
        // Printed once this update has been painted and flushed.
        QTimer::singleShot(0, this, [] {
            timespec now {};
            ::clock_gettime(CLOCK_REALTIME, &now);
            rusage u {};
            ::getrusage(RUSAGE_SELF, &u);
            const double cpuMs = (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
                                 (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
            std::printf("first-paint %lld cpu-ms %.1f\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                        cpuMs);
            std::fflush(stdout);
        });
        return false;
    }

private:
    std::string Name;   // the file name of the command line's file, or empty
};

void MarkFirstPaint(QApplication& app, const std::string& commandLine) {
    const char* on = std::getenv("ZENTAVO_FIRST_PAINT_MARK");
    if (!on || !*on) return;
    std::string name;
    if (!commandLine.empty()) {
        std::string path = commandLine;
        if (path.size() > 1 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
        name = zv::NamePart(path);
    }
    app.installEventFilter(new FirstPaintMark(&app, name));
}

// With ZENTAVO_BOX_MARK naming a file, a line "box <name>" is added to it
// once each modal window (a message box, a form) has its own loop running,
// so that a test outside can act while a box stands (a signal during a
// start-up box).
class BoxMark : public QObject {
public:
    BoxMark(QObject* parent, std::string path) : QObject(parent), Path(std::move(path)) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Show || !o->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(o);
        if (!w->isWindow() || !w->isModal()) return false;
        std::string line = "box " + w->objectName().toStdString();
        if (w->objectName().isEmpty()) line += w->metaObject()->className();
        line += "\n";
        // Posted now, so it is written from the loop that the box runs.
        QTimer::singleShot(0, w, [path = Path, line] {
            const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0) return;
            ssize_t n = ::write(fd, line.data(), line.size());
            (void)n;
            ::close(fd);
        });
        return false;
    }

private:
    std::string Path;
};

void MarkBoxes(QApplication& app) {
    const char* path = std::getenv("ZENTAVO_BOX_MARK");
    if (path && *path) app.installEventFilter(new BoxMark(&app, path));
}
} // namespace

int main(int argc, char** argv) {
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    if ((!qpa || !*qpa) && (!x || !*x) && (!w || !*w)) {
        std::fprintf(stderr,
                     "Zentavo needs a display and none was found.\n"
                     "Run it under a virtual display:  xvfb-run -a %s [audio file]\n",
                     argv[0]);
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    // A file-size limit fails the write (a save says "Disk full") instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // Each user's file a document reads in place is held with a descriptor of its own.
    zv::RaiseDescriptorLimit();
    // Each view draws into pictures of a few megabytes and frees them again.
    // The allocator's own limits follow the largest block freed, so memory
    // handed back to the system after one key was asked for again at the
    // next, a page fault for every 4 KB (costly on a virtual machine: several
    // milliseconds a key). Free memory up to 64 MB is kept; blocks over 32 MB
    // (whole sounds) still come from and go straight back to the system.
    ::mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    ::mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    zv::TrappingApplication app(argc, argv);
    QApplication::setApplicationName("Zentavo");
    // Every window is drawn, and the program answers, also once no descriptor is free.
    zv::KeepDrawingWithoutFreeDescriptors();
    zv::CloseOnSignals();
    zv::QtUserInterface ui;
    zv::SetUserInterface(&ui);
    zv::InstallQtClipboard();
    std::string commandLine = argc > 1 ? argv[1] : "";
    MarkFirstPaint(app, commandLine);
    MarkBoxes(app);
    const bool started = zv::Main(commandLine);
    int status = 0;
    if (started) {
        zv::MainLoopRunning = true;
        if (const auto& user = zv::ProgramUser()) user();
        status = QApplication::exec();
    }
    zv::FlushSettings();   // what a failed start or the loop's end left waiting
    return status;
}
