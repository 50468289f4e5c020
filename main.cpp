// Zentavo: the editor.
#include "app/Settings.h"
#include "app/ui/Main.h"
#include "app/ui/QtUserInterface.h"
#include "mainwin/MotherFrm.h"
#include "platform/qt/QtClipboard.h"
#include "platform/qt/TrappingApplication.h"
#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {
int g_signalPipe[2] = {-1, -1};

void OnTerminate(int) {
    char c = 1;
    ssize_t n = ::write(g_signalPipe[1], &c, 1);
    (void)n;
}

// A terminate or interrupt signal runs the shutdown order, so the run folder
// goes, and ends the program, whatever window is open (see EndOnSignal).
void CloseOnSignals(QApplication& app) {
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* n = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(n, &QSocketNotifier::activated, [] {
        char buf[16];
        while (::read(g_signalPipe[0], buf, sizeof buf) > 0) {}
        zv::EndOnSignal();
    });
    struct sigaction sa {};
    sa.sa_handler = OnTerminate;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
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
    zv::TrappingApplication app(argc, argv);
    QApplication::setApplicationName("Zentavo");
    CloseOnSignals(app);
    zv::QtUserInterface ui;
    zv::SetUserInterface(&ui);
    zv::InstallQtClipboard();
    std::string commandLine = argc > 1 ? argv[1] : "";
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
