// Drawing with no descriptor free. Qt's pool threads are seen in this
// process. The shared memory of an X display is not: offscreen, a window's
// picture never leaves the process. So the real program is started on a
// display server of the test's own (Xvfb, which the test script installs),
// and looked at from outside as a window manager does: its windows are pinged
// and the pixels the server holds are read.
#include "platform/ChildProcess.h"
#include "platform/Paths.h"
#include "platform/qt/DrawingDescriptors.h"
#include "platform/qt/FormSeam.h"
#include "platform/qt/QtDialogs.h"
#include "storage/ChangedFiles.h"
#include "tests/support/TestSupport.h"
#include <QColor>
#include <QImage>
#include <QMessageBox>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>
#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>
#define ZV_HAVE_XCB 1
#endif

namespace {

using Clock = std::chrono::steady_clock;

// Each wait is for an event; the limit is only against hanging.
constexpr auto Patience = std::chrono::seconds(60);

bool Eventually(const std::function<bool()>& done) {
    const auto until = Clock::now() + Patience;
    while (!done()) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The lowest free descriptor is the next one opened: while this lives, the
// soft limit is that number and none is free.
class NoDescriptorFree : public zvtest::SoftLimit {
public:
    NoDescriptorFree() : SoftLimit(RLIMIT_NOFILE, LowestFree()) {}

private:
    static uint64_t LowestFree() {
        const int next = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (next >= 0) ::close(next);
        return static_cast<uint64_t>(std::max(next, 0));
    }
};

// Qt converts and fills large pictures on its pool's threads; a thread it
// had to start with no descriptor free would end the program. Started
// beforehand, the pool's threads do the work.
TEST(DrawingDescriptors, LargePicturesAreStillConvertedWithNoDescriptorFree) {
    const size_t threadsBefore = zvtest::FilesIn("/proc/self/task").size();
    zv::KeepDrawingWithoutFreeDescriptors();
    // They are started aside: on once the process has them all.
    const auto threads = static_cast<size_t>(QThreadPool::globalInstance()->maxThreadCount());
    Eventually([&] { return zvtest::FilesIn("/proc/self/task").size() >= threadsBefore + threads; });
    QImage picture(2048, 1024, QImage::Format_ARGB32);
    picture.fill(QColor(10, 200, 30));
    NoDescriptorFree none;
    ASSERT_TRUE(none.Set());
    const QImage converted = picture.convertToFormat(QImage::Format_RGB16);
    none.End();
    EXPECT_EQ(converted.pixelColor(2047, 1023), QColor(8, 203, 24));
}

// Qt's file dialog reads folders on a thread it starts, which would end the
// program with no descriptor free: a box says what ran out instead, and
// nothing is chosen.
TEST(DrawingDescriptors, AFileDialogWithNoDescriptorFreeSaysWhatRanOut) {
    zv::QtDialogs dialogs;
    zv::SetDialogs(&dialogs);
    struct Restore {
        ~Restore() {
            zv::SetFormHook({});
            zv::SetDialogs(nullptr);
        }
    } restore;
    std::vector<std::string> shown;
    zv::SetFormHook([&](QDialog* d, const std::string& name) {
        const auto* box = qobject_cast<QMessageBox*>(d);
        shown.push_back(box ? box->windowTitle().toStdString() + ": " + box->text().toStdString() : name);
    });
    // A program has drawn its windows, and a box's fonts (the bold of a title
    // too) are loaded, long before descriptors can run out: so here. A font
    // first loaded with none free would stay missing for the whole process.
    QMessageBox drawnBefore(QMessageBox::Critical, "Open", "Too many files are open");
    drawnBefore.adjustSize();
    ASSERT_GT(zv::TitleBarWidth(drawnBefore.windowTitle(), &drawnBefore), 0);
    zv::FileDialogRequest req;
    req.InitDir = zvtest::FreshFolder("dialog");
    req.Filter = "Wave|*.wav";
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "Save" : "Open");
        shown.clear();
        req.Title = save ? "Save As" : "Open";
        zv::FileDialogResult chosen;
        {
            NoDescriptorFree none;
            ASSERT_TRUE(none.Set());
            chosen = save ? dialogs.SaveFile(req) : dialogs.OpenFile(req);
        }
        EXPECT_TRUE(chosen.Files.empty());
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].rfind(req.Title + ": Too many files are open: " + req.InitDir, 0), 0u) << shown[0];
    }
}

#if ZV_HAVE_XCB

// Ends a child still running when the test ends, however it ends.
struct EndsWithTheTest {
    pid_t Pid;
    ~EndsWithTheTest() {
        if (Pid > 0 && zv::WaitChild(Pid, 0) == -1) {
            ::kill(Pid, SIGKILL);
            zv::WaitChild(Pid, 10000);
        }
    }
};

// A display server of the test's own, on a display number it finds free.
class OwnDisplay {
public:
    OwnDisplay() {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return;
        Server_.Pid = zv::SpawnWithChannel(
            {"Xvfb", "-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp", "-ac"}, ready[1]);
        ::close(ready[1]);
        // It writes its number once it takes clients.
        std::string number;
        pollfd p{ready[0], POLLIN, 0};
        char c = 0;
        while (Server_.Pid > 0 && ::poll(&p, 1, 60000) == 1 && ::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(ready[0]);
        if (!number.empty()) Name_ = ":" + number;
    }
    // Told to end, it takes its socket and lock file with it.
    ~OwnDisplay() {
        if (Server_.Pid <= 0) return;
        ::kill(Server_.Pid, SIGTERM);
        zv::WaitChild(Server_.Pid, 10000);
    }
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;
    const std::string& Name() const { return Name_; }

private:
    EndsWithTheTest Server_{-1};
    std::string Name_;
};

struct Rect {
    int X = 0, Y = 0, W = 0, H = 0;
    Rect Within(const Rect& r) const {
        const int x = std::max(X, r.X), y = std::max(Y, r.Y);
        return {x, y, std::max(0, std::min(X + W, r.X + r.W) - x), std::max(0, std::min(Y + H, r.Y + r.H) - y)};
    }
};

// What a window manager sees of a program.
class Onlooker {
public:
    explicit Onlooker(const std::string& display) : C_(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(C_)) return;
        Root_ = xcb_setup_roots_iterator(xcb_get_setup(C_)).data->root;
        // Ping answers come to the root window.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(C_, Root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(C_);
    }
    ~Onlooker() { xcb_disconnect(C_); }
    Onlooker(const Onlooker&) = delete;
    Onlooker& operator=(const Onlooker&) = delete;
    bool Connected() { return Root_ != 0; }
    xcb_window_t Root() const { return Root_; }

    // The program's windows on the screen (no window manager reparents them).
    std::vector<xcb_window_t> WindowsOf(pid_t pid) {
        std::vector<xcb_window_t> out;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(C_, xcb_query_tree(C_, Root_), nullptr);
        if (!tree) return out;
        const xcb_window_t* w = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            xcb_get_window_attributes_reply_t* a =
                xcb_get_window_attributes_reply(C_, xcb_get_window_attributes(C_, w[i]), nullptr);
            const bool shown = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(a);
            const std::string owner = Property(w[i], "_NET_WM_PID");
            if (shown && owner.size() == 4 && *reinterpret_cast<const uint32_t*>(owner.data()) == uint32_t(pid))
                out.push_back(w[i]);
        }
        std::free(tree);
        return out;
    }
    std::string Title(xcb_window_t w) { return Property(w, "_NET_WM_NAME"); }

    Rect Geometry(xcb_window_t w) {
        Rect r;
        if (xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(C_, xcb_get_geometry(C_, w), nullptr)) {
            r = {g->x, g->y, g->width, g->height};
            std::free(g);
        }
        return r;
    }
    // The screen's pixels in r, row by row.
    std::vector<uint32_t> Pixels(const Rect& r) {
        std::vector<uint32_t> out;
        xcb_get_image_reply_t* img = xcb_get_image_reply(
            C_,
            xcb_get_image(C_, XCB_IMAGE_FORMAT_Z_PIXMAP, Root_, int16_t(r.X), int16_t(r.Y), uint16_t(r.W),
                          uint16_t(r.H), ~0u),
            nullptr);
        if (!img) return out;
        const auto* p = reinterpret_cast<const uint32_t*>(xcb_get_image_data(img));
        out.assign(p, p + xcb_get_image_data_length(img) / 4);
        std::free(img);
        return out;
    }
    void Resize(xcb_window_t w, int width, int height) {
        const uint32_t size[] = {uint32_t(width), uint32_t(height)};
        xcb_configure_window(C_, w, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
        xcb_flush(C_);
    }

    // A ping, as a window manager sends one to tell a window that hangs:
    // true once the program has answered it.
    bool Answers(xcb_window_t w) {
        const xcb_atom_t protocols = Atom("WM_PROTOCOLS"), ping = Atom("_NET_WM_PING");
        const uint32_t serial = ++Serial_;
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = w;
        e.type = protocols;
        e.data.data32[0] = ping;
        e.data.data32[1] = serial;
        e.data.data32[2] = w;
        xcb_send_event(C_, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
        xcb_flush(C_);
        bool answered = false;
        Eventually([&] {
            while (xcb_generic_event_t* ev = xcb_poll_for_event(C_)) {
                if ((ev->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
                    const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(ev);
                    answered = answered || (m->type == protocols && m->data.data32[0] == ping &&
                                            m->data.data32[1] == serial);
                }
                std::free(ev);
            }
            return answered || xcb_connection_has_error(C_);
        });
        return answered;
    }

private:
    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(C_, xcb_intern_atom(C_, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : 0;
        std::free(r);
        return a;
    }
    std::string Property(xcb_window_t w, const char* name) {
        xcb_get_property_reply_t* p =
            xcb_get_property_reply(C_, xcb_get_property(C_, 0, w, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
        std::string value;
        if (p) value.assign(static_cast<const char*>(xcb_get_property_value(p)), size_t(xcb_get_property_value_length(p)));
        std::free(p);
        return value;
    }
    xcb_connection_t* C_;
    xcb_window_t Root_ = 0;
    uint32_t Serial_ = 0;
};

// The share of the pixels in r that differ between two pictures of the screen.
double ShareChanged(const std::vector<uint32_t>& before, const std::vector<uint32_t>& now, const Rect& screen,
                    const Rect& r) {
    if (r.W <= 0 || r.H <= 0 || before.size() != size_t(screen.W) * size_t(screen.H) ||
        now.size() != before.size())
        return 0;
    int64_t changed = 0;
    for (int y = r.Y; y < r.Y + r.H; ++y)
        for (int x = r.X; x < r.X + r.W; ++x) {
            const size_t at = size_t(y) * size_t(screen.W) + size_t(x);
            changed += ((before[at] ^ now[at]) & 0xFFFFFFu) != 0;
        }
    return double(changed) / (double(r.W) * double(r.H));
}

// The limit under which no descriptor of the program's is free: the lowest
// number it has not open, the file's own descriptors counted as free (its
// hold lets go of them when the lease breaks, and they must not make room).
rlim_t NoneFree(pid_t pid, const std::string& file) {
    struct stat f {};
    ::stat(file.c_str(), &f);
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    std::vector<bool> taken;
    for (const std::string& name : zvtest::FilesIn(fds)) {
        struct stat at {};
        if (::stat((fds + "/" + name).c_str(), &at) == 0 && at.st_dev == f.st_dev && at.st_ino == f.st_ino) continue;
        const size_t n = std::stoul(name);
        if (taken.size() <= n) taken.resize(n + 1);
        taken[n] = true;
    }
    rlim_t lowest = 0;
    while (lowest < taken.size() && taken[lowest]) ++lowest;
    return lowest;
}

// Every window a program shows is drawn and it goes on answering, also once no
// descriptor is left: here another program writes a file it has open (leased),
// the copy it would make cannot be made, and it says so in a box; then its
// main window is made larger, which needs a larger picture. Before, the box
// stood on the screen undrawn and the program never answered again.
TEST(DrawingDescriptors, WithNoDescriptorFreeWindowsAreDrawnAndTheProgramAnswers) {
    const std::string exe = zv::JoinPath(zv::ExecutableFolder(), "Zentavo");
    if (!zv::IsRegularFile(exe)) GTEST_SKIP() << "the program is not built";
    if (!zvtest::HaveProgram("Xvfb")) GTEST_SKIP() << "no Xvfb (the test script installs it)";
    OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    Onlooker x(display.Name());
    ASSERT_TRUE(x.Connected());
    const std::string home = zvtest::FreshFolder("home"), tmp = zvtest::FreshFolder("tmp");
    if (const std::string why = zvtest::LeasesDoNotBindWhy(home); !why.empty()) GTEST_SKIP() << why;
    zvtest::WriteBytes(home + "/Zentavo.ini", "[General]\r\nShowNewUserGuide=0\r\n");
    const std::string song = home + "/song.wav";
    ASSERT_EQ(zv::RunProcess({"sox", "-D", "-r", "44100", "-c", "2", "-n", "-b", "16", song, "synth", "3", "sine", "440"})
                  .ExitStatus,
              0);
    const EndsWithTheTest program{zv::SpawnWithChannel({"/usr/bin/env", "DISPLAY=" + display.Name(),
                                                        "QT_QPA_PLATFORM=xcb", "ZENTAVO_AUDIO=sim",
                                                        "ZENTAVO_HOME=" + home, "TMPDIR=" + tmp, exe, song},
                                                       -1)};
    ASSERT_GT(program.Pid, 0);

    // The file shown and leased, the window at rest.
    xcb_window_t main = 0;
    ASSERT_TRUE(Eventually([&] {
        for (xcb_window_t w : x.WindowsOf(program.Pid))
            if (x.Title(w).find("song.wav") != std::string::npos) main = w;
        return main != 0;
    })) << "the program never showed the file";
    ASSERT_TRUE(Eventually([&] { return zvtest::LeasesOn(song) == 1; })) << "the file was never leased";
    ASSERT_TRUE(x.Answers(main));
    const Rect screen = x.Geometry(x.Root());
    const std::vector<uint32_t> before = x.Pixels(screen);

    struct rlimit limit {};
    ASSERT_EQ(::prlimit(program.Pid, RLIMIT_NOFILE, nullptr, &limit), 0);
    limit.rlim_cur = NoneFree(program.Pid, song);
    ASSERT_EQ(::prlimit(program.Pid, RLIMIT_NOFILE, &limit, nullptr), 0);
    // The writer waits until the program lets go of its lease.
    std::thread writer([&] {
        const int fd = ::open(song.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0 && ::pwrite(fd, "\x7f", 1, 1000) == 1) ::fsync(fd);
        if (fd >= 0) ::close(fd);
    });
    xcb_window_t box = 0;
    const bool boxShown = Eventually([&] {
        for (xcb_window_t w : x.WindowsOf(program.Pid))
            if (x.Title(w) == zv::ChangedFilesTitle) box = w;
        return box != 0;
    });
    writer.join();
    ASSERT_TRUE(boxShown) << "no box said what became of the file";
    const Rect at = x.Geometry(box).Within(screen);
    ASSERT_TRUE(Eventually([&] { return ShareChanged(before, x.Pixels(screen), screen, at) > 0.5; }))
        << "the box stands undrawn over what was there before it";
    ASSERT_TRUE(x.Answers(box));
    ASSERT_TRUE(x.Answers(main));

    const Rect was = x.Geometry(main);
    x.Resize(main, was.W + 40, was.H + 30);
    const Rect added = Rect{was.X + was.W, was.Y, 40, was.H + 30}.Within(screen);
    ASSERT_TRUE(Eventually([&] { return ShareChanged(before, x.Pixels(screen), screen, added) > 0.5; }))
        << "the main window made larger was not drawn";
    ASSERT_TRUE(x.Answers(main));

    // Its loop runs: it ends when told to, as a session's end tells it.
    ::kill(program.Pid, SIGTERM);
    EXPECT_EQ(zv::WaitChild(program.Pid, 60000), 0);
}

#else

TEST(DrawingDescriptors, WithNoDescriptorFreeWindowsAreDrawnAndTheProgramAnswers) {
    GTEST_SKIP() << "built without libxcb's headers, which look at the program from outside";
}

#endif

} // namespace
