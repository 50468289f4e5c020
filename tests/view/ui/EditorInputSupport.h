#pragma once
// The editor window driven as a user drives it: a main window for the status
// line and the commands by name, a server object that records every play call,
// mouse events at computed (and fractional) positions, and a view whose
// geometry makes a pixel a round number of samples.
#include "app/Settings.h"
#include "app/ui/DsPlayClass.h"
#include "app/ui/UserGuideFrm.h"
#include "mainwin/CommandTable.h"
#include "mainwin/MotherFrm.h"
#include "platform/Env.h"
#include "platform/qt/FormSeam.h"
#include "platform/qt/KeyCodes.h"
#include "platform/qt/MousePointer.h"
#include "tests/support/FakePlayDll.h"
#include "tests/view/ui/EditorTestSupport.h"
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <cmath>

namespace zvtest {

class EditorInput : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        if (!HaveProgram("sox")) GTEST_SKIP() << "sox missing";
        zv::SetRandom(&Dice);
        Mother = std::make_unique<zv::MotherFrm>();
        zv::MotherForm = Mother.get();
        auto fake = std::make_unique<FakeDll>();
        Fake = fake.get();
        zv::PlayObj = new zv::DsPlayClass(std::move(fake));
        zv::SoundDriverState = 1;
        zv::TempoFor = zv::TempoRev = zv::GearFactor = 1.0f;
        zv::PlayFileNo = zv::PlayDataFrom = zv::PlayDataTo = zv::PlayChannel = zv::PlayDirection = 0;
        zv::QuickPlay = true;
        zv::DisplayYHeightOption = 0;
        zv::DisplayYHeightDbVal = 100;
        zv::DisplayYHeightFactor = 100 / std::log(10.0);
        zv::PlayScaleClicked = false;
        // Windows are answered by a test or cancelled; guide tips are noted.
        zv::SetFormHook([this](QDialog* d, const std::string& name) {
            if (auto* g = dynamic_cast<zv::UserGuideFrm*>(d)) Tips.push_back(g->GuideLbl->text().toStdString());
            else Forms.push_back(name);
            d->reject();
        });
    }
    void TearDown() override {
        zv::SetRandom(nullptr);
        zv::SetFormHook({});
        zv::SetBookmarkEditor({});
        delete zv::PlayObj;
        zv::PlayObj = nullptr;
        zv::PlayBufferLeft.reset();
        zv::PlayBufferRight.reset();
        zv::SoundDriverState = 0;
        zv::PlayFileNo = zv::PlayDataFrom = zv::PlayDataTo = zv::PlayChannel = zv::PlayDirection = 0;
        zv::PlayScaleClicked = false;
        zv::MotherForm = nullptr;
        Mother.reset();
        EditorFixture::TearDown();
    }

    // One second of a 300 Hz tone at 8000 Hz.
    int32_t OpenTake(int channels = 1, const std::string& name = "take.wav", int bits = 16) {
        return Open(Sox(name, 8000, channels, bits, {"synth", "1", "sine", "300", "vol", "0.5"}));
    }
    // A view of W - 1 samples from `start`, so that x pixels lie at start + x / pps samples.
    void ShowView(int32_t no, int32_t start, int32_t length) {
        View(no).ViewIsAll = false;
        View(no).ViewStart = start;
        View(no).ViewLength = length;
        zv::RefreshWaveView();
    }
    // A command of another window, registered in the command table as that window will
    // (with a handler: a command without one is a placeholder and stays disabled).
    QAction* Entry(const char* name, std::function<void()> run = [] {}) {
        return zv::Commands().Add({.Name = name, .Caption = name}, Mother.get(), std::move(run));
    }
    std::string Status() const { return Mother->StatusText(); }
    // Appends a bookmark named B and its number: a point when to is not past from.
    static void AddBookmark(zv::BookmarkSet& set, int32_t from, int32_t to, int32_t height) {
        zv::BookmarkInfo b;
        b.Name = "B" + std::to_string(set.Count + 1);
        b.StartPos = from;
        b.EndPos = to;
        b.PointKind = to > from ? zv::PointKind::Range : zv::PointKind::Flag;
        b.Height = height;
        b.Color = 0x0000FF;
        set.Items.push_back(b);
        ++set.Count;
    }
    std::string Label(QLabel* l) const { return l->text().toStdString(); }

    // Mouse events sent as the window system sends them, at fractional positions.
    // 'time': the window system's time of the event (ms), 0 for none.
    static void Send(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held,
                     quint64 time = 0) {
        QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier,
                      QPointingDevice::primaryPointingDevice());
        if (time != 0) e.setTimestamp(time);
        QSpontaneKeyEvent::setSpontaneous(&e);
        QApplication::instance()->notify(w, &e);
    }
    static void Press(QWidget* w, QPointF at, Qt::MouseButton b = Qt::LeftButton) {
        Send(w, QEvent::MouseButtonPress, at, b, b);
    }
    static void Drag(QWidget* w, QPointF at, Qt::MouseButton held = Qt::LeftButton) {
        Send(w, QEvent::MouseMove, at, Qt::NoButton, held);
    }
    static void Hover(QWidget* w, QPointF at) { Send(w, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton); }
    static void Release(QWidget* w, QPointF at, Qt::MouseButton b = Qt::LeftButton) {
        Send(w, QEvent::MouseButtonRelease, at, b, Qt::NoButton);
    }
    // The 70 ms after a press end.
    void Waited() { Form->MouseMoveWaitTimer_Timer(); }
    // A click where moves in between are not ignored any more.
    void Click(QWidget* w, QPointF at, Qt::MouseButton b = Qt::LeftButton) {
        Press(w, at, b);
        Waited();
        Release(w, at, b);
    }
    // Press, a drag through the given points after the wait, release at the last.
    void DragAcross(QWidget* w, std::initializer_list<QPointF> path, Qt::MouseButton b = Qt::LeftButton) {
        auto it = path.begin();
        Press(w, *it, b);
        Waited();
        QPointF last = *it;
        for (++it; it != path.end(); ++it) Drag(w, last = *it, b);
        Release(w, last, b);
    }

    // The server calls that play, stop or turn (speed factors and state queries left out).
    std::vector<std::string> PlayCalls() const {
        std::vector<std::string> out;
        for (const std::string& c : Fake->Calls)
            if (c.rfind("PlayTempo", 0) != 0 && c != "PlayStateSnapshot" && c != "PlayCurrentPosition" &&
                c.rfind("WriteWaveMemo", 0) != 0)
                out.push_back(c);
        return out;
    }
    std::string LastPlay() const {
        const auto calls = PlayCalls();
        return calls.empty() ? "" : calls.back();
    }

    FixedRandom Dice;
    std::vector<std::string> Tips, Forms;
    std::unique_ptr<zv::MotherFrm> Mother;
    FakeDll* Fake = nullptr;
};

} // namespace zvtest
