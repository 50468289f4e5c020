// The real program (its own main.cpp) with a user who scrolls and zooms the
// file named on the command line from the keyboard, through the X display:
// each key is pressed and released at the X server (the XTEST extension, on a
// connection of its own), so it reaches the program as any key does. A key is
// due at its moment; from then until the window answers (the key handled, the
// pictures drawn, handed to the display and the display server caught up) is
// its time. The band strip's passes and every other timer run between the
// keys as they do for a user, and a key due while one of them works waits for
// it, as it would.
//
// The keys: Ctrl+End, Ctrl+Home, Up (zoom in), Down (zoom out), Left and Right
// (a tenth of the view), Ctrl+Down (the whole file), drawn from a fixed seed,
// never one that would leave the view as it is. The pause between two keys is
// drawn between ZV_KEYS_GAP_MS (default "30,700") milliseconds.
//
//   ZV_KEYS_COUNT   keys pressed (default 200)
//   ZV_KEYS_COLD=1  the file's pages dropped from memory before every key
//                   (else all of them read into memory before the first)
//   ZV_KEYS_WINDOW  the main window's size, "WxH" (default the whole screen)
//   ZV_KEYS_REPORT  where the summary goes (default standard output)
//   ZV_KEYS_EACH    a file for one line per key: its times (as below, and
//                   until the window had painted, before the display server
//                   answered), processor time, the pages it waited for
//                   from the disk (major faults: code, fonts, mapped files)
//                   and the kilobytes the program read from the disk
//   ZV_KEYS_SHOTS   a file for one line per key: a hash of the whole screen
//                   as the display server holds it once the key is answered
//                   (for proving that a change leaves the pictures as they
//                   were; the times of such a run mean nothing)
//   ZV_BENCH_PERF_CTL  perf's control fifo (perf record -D -1
//                   --control=fifo:PATH): perf samples the keys alone
//
// One line per key name and one for all keys: count, 50th, 90th and 99th
// percentile and the longest time in ms, the program's processor time per key
// (ms, all its threads), read calls and disk kilobytes per key; the median
// time until the key came to the window, and until its handler returned with
// the pictures drawn in memory, before they were shown (with the processor
// time of that part); then the window's size and the load average. The
// program closes itself afterwards.
#include "app/ui/Main.h"
#include "bench/BenchSupport.h"
#include "mainwin/MotherFrm.h"
#include "storage/FileRecords.h"
#include "view/DisplayMod.h"
#include "view/WaveEditor_Frm.h"
#include <QApplication>
#include <QCryptographicHash>
#include <QEvent>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The few calls of libX11 and libXtst the keys need, found at run time.
struct XKeys {
    using OpenDisplay = void* (*)(const char*);
    using KeysymToKeycode = unsigned char (*)(void*, unsigned long);
    using FakeKey = int (*)(void*, unsigned int, int, unsigned long);
    using Flush = int (*)(void*);
    using SetFocus = int (*)(void*, unsigned long, int, unsigned long);
    void* Display = nullptr;
    KeysymToKeycode Keycode = nullptr;
    FakeKey Fake = nullptr;
    Flush FlushOut = nullptr;
    SetFocus Focus = nullptr;

    bool Open() {
        void* x11 = ::dlopen("libX11.so.6", RTLD_NOW);
        void* xtst = ::dlopen("libXtst.so.6", RTLD_NOW);
        if (!x11 || !xtst) return false;
        auto open = reinterpret_cast<OpenDisplay>(::dlsym(x11, "XOpenDisplay"));
        Keycode = reinterpret_cast<KeysymToKeycode>(::dlsym(x11, "XKeysymToKeycode"));
        FlushOut = reinterpret_cast<Flush>(::dlsym(x11, "XFlush"));
        Focus = reinterpret_cast<SetFocus>(::dlsym(x11, "XSetInputFocus"));
        Fake = reinterpret_cast<FakeKey>(::dlsym(xtst, "XTestFakeKeyEvent"));
        if (!open || !Keycode || !FlushOut || !Focus || !Fake) return false;
        Display = open(nullptr);
        return Display != nullptr;
    }
    // Press and release, with Control held around it when asked.
    void Type(unsigned long keysym, bool ctrl) {
        const unsigned int control = Keycode(Display, 0xffe3), key = Keycode(Display, keysym);
        if (ctrl) Fake(Display, control, 1, 0);
        Fake(Display, key, 1, 0);
        Fake(Display, key, 0, 0);
        if (ctrl) Fake(Display, control, 0, 0);
        FlushOut(Display);
    }
};

struct Key {
    const char* Name;
    unsigned long Keysym;
    bool Ctrl;
};
// X key symbols: Home, Left, Up, Right, Down, End.
const Key Keys[] = {
    {"ctrl+end", 0xff57, true}, {"ctrl+home", 0xff50, true}, {"up (zoom in)", 0xff52, false},
    {"down (zoom out)", 0xff54, false}, {"left", 0xff51, false}, {"right", 0xff53, false},
    {"ctrl+down (all)", 0xff54, true},
};

struct Timed {
    double Ms, ArrivedMs, HandledMs, CpuMs, HandledCpuMs, Reads, DiskKB, PaintedMs;
};

double ProcessCpuMs() { return zvbench::CpuSeconds() * 1e3; }

// Counts the key presses the X connection delivers to the program's windows
// (Control held around a key is no key of its own), and notes when the last
// one arrived.
class KeyCounter : public QObject {
public:
    int Presses = 0;
    Clock::time_point Arrived;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && o->isWindowType() &&
            static_cast<QKeyEvent*>(e)->key() != Qt::Key_Control) {
            ++Presses;
            Arrived = Clock::now();
        }
        return false;
    }
};

class KeysUser {
public:
    void Start() {
        const char* count = std::getenv("ZV_KEYS_COUNT");
        Count = count && *count ? std::max(1, std::atoi(count)) : 200;
        const char* cold = std::getenv("ZV_KEYS_COLD");
        Cold = cold && *cold && std::string(cold) != "0";
        if (const char* each = std::getenv("ZV_KEYS_EACH"); each && *each) {
            Each = std::fopen(each, "w");
            if (Each) std::fprintf(Each, "%-16s %8s %8s %8s %8s %8s %8s %8s %8s\n", "key", "ms", "came", "drawn", "painted",
                                   "cpu_ms", "drawn_cpu", "majflt", "disk_KB");
        }
        if (const char* shots = std::getenv("ZV_KEYS_SHOTS"); shots && *shots) Shots = std::fopen(shots, "w");
        if (const char* gap = std::getenv("ZV_KEYS_GAP_MS"); gap && *gap)
            std::sscanf(gap, "%lf,%lf", &GapLow, &GapHigh);
        const zv::FileRecord* r = zv::DrawnFile();
        if (!r || !zv::MotherForm || !zv::WaveEditorForm || !X.Open()) return Fail("no file shown, or no X display");
        FileNo = zv::DisplayedFileNo();
        const QStringList args = QCoreApplication::arguments();
        if (args.size() > 1) Fd = ::open(args[1].toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
        if (Fd < 0) return Fail("the file cannot be opened");
        // Warm: all of the file's pages in memory before the first key.
        if (!Cold) {
            std::vector<char> buf(1 << 20);
            for (off_t at = 0;; at += static_cast<off_t>(buf.size()))
                if (::pread(Fd, buf.data(), buf.size(), at) <= 0) break;
        }
        qApp->installEventFilter(&Counter);
        QRect area = zv::MotherForm->screen()->availableGeometry();
        if (const char* size = std::getenv("ZV_KEYS_WINDOW"); size && *size) {
            int w = 0, h = 0;
            if (std::sscanf(size, "%dx%d", &w, &h) == 2) area.setSize(QSize(w, h));
        }
        zv::MotherForm->setGeometry(area);
        zv::MotherForm->activateWindow();
        Settle();
        X.Focus(X.Display, zv::MotherForm->winId(), 2 /* RevertToParent */, 0);
        X.FlushOut(X.Display);
        Settle();
        PerfSampling(true);
        Due = Clock::now();
        Next();
    }

private:
    XKeys X;
    KeyCounter Counter;
    int Count = 200, Done = 0, FileNo = 0, Fd = -1;
    std::FILE* Each = nullptr;
    std::FILE* Shots = nullptr;
    bool Cold = false;
    double GapLow = 30, GapHigh = 700;
    uint32_t Seed = 20261214;
    Clock::time_point Due;
    std::map<std::string, std::vector<Timed>> Times;
    std::vector<Timed> All;

    static void Settle() {
        const auto until = Clock::now() + std::chrono::milliseconds(300);
        while (Clock::now() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QGuiApplication::sync();
    }
    // Until the window answers again: its events handled, and the display server
    // has caught up with every request.
    // Returns when the window had painted and handed its pictures over, before
    // the display server answered.
    static Clock::time_point UntilAnswering() {
        Clock::time_point painted;
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (i == 0) painted = Clock::now();
            QGuiApplication::sync();
        }
        return painted;
    }
    uint32_t Draw() {
        Seed = Seed * 1103515245u + 12345u;
        return Seed >> 8;
    }
    // A key that changes the view from where it stands.
    const Key& Choose() {
        const zv::ViewInfo& v = zv::FileRecords[FileNo].View;
        const int32_t N = zv::FileRecords[FileNo].FileMemo->WavWaveINos;
        const bool all = v.ViewLength >= N, atStart = v.ViewStart <= 1, atEnd = int64_t(v.ViewStart) + v.ViewLength > N;
        for (;;) {
            const Key& k = Keys[Draw() % std::size(Keys)];
            const std::string name = k.Name;
            if (all && (name != "up (zoom in)")) continue;
            if (name == "up (zoom in)" && v.ViewLength < 4000) continue;
            if ((name == "ctrl+home" || name == "left") && atStart) continue;
            if ((name == "ctrl+end" || name == "right") && atEnd) continue;
            return k;
        }
    }
    void Next() {
        if (Done == Count) return Finish();
        const double gap = GapLow + (GapHigh - GapLow) * (Draw() % 10000) / 10000.0;
        Due += std::chrono::microseconds(static_cast<int64_t>(gap * 1000));
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(Due - Clock::now()).count();
        QTimer::singleShot(std::max<int64_t>(wait, 0), Qt::PreciseTimer, [this] { Press(); });
    }
    void Press() {
        // A key counts from when it was due, as late as the window let its
        // timer fire, but not the bookkeeping here before it is typed.
        const auto fired = Clock::now();
        const auto late = std::max(fired - Due, Clock::duration::zero());
        const Key& k = Choose();
        if (Cold) {
            ::posix_fadvise(Fd, 0, 0, POSIX_FADV_DONTNEED);
            Due = std::max(Due, Clock::now());
        }
        const double cpu0 = ProcessCpuMs(), faults0 = zvbench::UsageNow().MajFlt;
        const auto [calls0, bytes0] = zvbench::ReadCounts();
        const int presses = Counter.Presses;
        const auto from = Clock::now() - late;
        X.Type(k.Keysym, k.Ctrl);
        // Waits as the program's own loop waits, asleep until something comes:
        // a loop that spins holds a processor the display server may be
        // waiting for. The timer only lets it look at the clock.
        const auto giveUp = Clock::now() + std::chrono::seconds(10);
        QTimer look;
        look.start(100);
        while (Counter.Presses == presses && Clock::now() < giveUp)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        look.stop();
        if (Counter.Presses == presses) return Fail("a key never reached the window");
        auto since = [&](Clock::time_point t) { return std::chrono::duration<double, std::milli>(t - from).count(); };
        const double handled = since(Clock::now());
        const double handledCpu = ProcessCpuMs() - cpu0;
        const auto painted = UntilAnswering();
        // Before the bookkeeping here, which reads files of its own.
        const auto answered = Clock::now();
        const auto [calls1, bytes1] = zvbench::ReadCounts();
        const Timed t{since(answered), since(Counter.Arrived), handled, ProcessCpuMs() - cpu0, handledCpu,
                      calls1 - calls0,     (bytes1 - bytes0) / 1024.0, since(painted)};
        Times[k.Name].push_back(t);
        if (Each) std::fprintf(Each, "%-16s %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %8.0f %8.1f\n", k.Name, t.Ms, t.ArrivedMs,
                               t.HandledMs, t.PaintedMs, t.CpuMs, t.HandledCpuMs, zvbench::UsageNow().MajFlt - faults0,
                               t.DiskKB);
        if (Shots) std::fprintf(Shots, "%-16s %s\n", k.Name, ScreenHash().c_str());
        All.push_back(t);
        ++Done;
        Next();
    }
    static std::string ScreenHash() {
        const QImage shot = zv::MotherForm->screen()->grabWindow(0).toImage();
        QCryptographicHash h(QCryptographicHash::Md5);
        for (int y = 0; y < shot.height(); ++y)
            h.addData(QByteArrayView(reinterpret_cast<const char*>(shot.constScanLine(y)), shot.width() * 4));
        return h.result().toHex().toStdString();
    }
    static double Percentile(std::vector<double> v, double q) {
        std::sort(v.begin(), v.end());
        return v[static_cast<size_t>(std::ceil(q * double(v.size()))) - 1];
    }
    static std::string Row(const std::string& name, const std::vector<Timed>& t) {
        std::vector<double> ms, arrived, handled;
        double cpu = 0, handledCpu = 0, reads = 0, kb = 0;
        for (const Timed& x : t) {
            ms.push_back(x.Ms);
            arrived.push_back(x.ArrivedMs);
            handled.push_back(x.HandledMs);
            cpu += x.CpuMs;
            handledCpu += x.HandledCpuMs;
            reads += x.Reads;
            kb += x.DiskKB;
        }
        const double n = double(t.size());
        char line[256];
        std::snprintf(line, sizeof line, "%-16s %5zu %8.1f %8.1f %8.1f %8.1f %8.2f %8.1f %9.1f %10.1f %10.1f %10.2f\n",
                      name.c_str(), t.size(), Percentile(ms, 0.5), Percentile(ms, 0.9), Percentile(ms, 0.99),
                      *std::max_element(ms.begin(), ms.end()), cpu / n, reads / n, kb / n, Percentile(arrived, 0.5),
                      Percentile(handled, 0.5), handledCpu / n);
        return line;
    }
    static void PerfSampling(bool on) {
        const char* ctl = std::getenv("ZV_BENCH_PERF_CTL");
        if (ctl && *ctl) std::ofstream(ctl) << (on ? "enable\n" : "disable\n") << std::flush;
    }
    void Finish() {
        PerfSampling(false);
        std::string out;
        char head[256];
        std::snprintf(head, sizeof head, "%-16s %5s %8s %8s %8s %8s %8s %8s %9s %10s %10s %10s\n", "key", "n",
                      "p50_ms", "p90_ms", "p99_ms", "max_ms", "cpu_ms", "reads", "disk_KB", "came_p50", "drawn_p50",
                      "drawn_cpu");
        out += head;
        for (const auto& [name, t] : Times) out += Row(name, t);
        out += Row("all", All);
        double load[3] = {0, 0, 0};
        ::getloadavg(load, 3);
        const QSize pic = zv::WaveEditorForm->Wave_Pic[1]->size();
        char tail[256];
        std::snprintf(tail, sizeof tail, "%s pages; wave pictures %dx%d each; load average %.1f %.1f %.1f\n",
                      Cold ? "cold: the file's pages dropped before every key" : "warm", pic.width(), pic.height(),
                      load[0], load[1], load[2]);
        out += tail;
        Report(out);
        Close();
    }
    void Fail(const std::string& why) {
        Report("failed: " + why + "\n");
        Close();
    }
    static void Report(const std::string& text) {
        const char* path = std::getenv("ZV_KEYS_REPORT");
        if (path && *path) std::ofstream(path) << text;
        else std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
    }
    void Close() {
        for (std::FILE** f : {&Each, &Shots}) {
            if (*f) std::fclose(*f);
            *f = nullptr;
        }
        if (Fd >= 0) ::close(Fd);
        if (zv::MotherForm) zv::MotherForm->close();
    }
};

// Set before the program's main() runs.
const bool UserSet = [] {
    zv::ProgramUser() = [] {
        static KeysUser user;
        QTimer::singleShot(0, [] { user.Start(); });
    };
    return true;
}();

} // namespace
