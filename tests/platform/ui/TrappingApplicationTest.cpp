// No fault leaves an event handler, a timer or a painter: the application's
// trap shows it as a command's fault is shown, and the program goes on.
#include "platform/Dialogs.h"
#include "platform/VbError.h"
#include "platform/qt/PictureBox.h"
#include "platform/qt/TrappingApplication.h"
#include "platform/qt/WinColor.h"
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace zv;

namespace {

// A window whose press handler fails and whose keys still work.
class FailingPress : public QWidget {
public:
    // Counts the key presses that reach the window, so the test can show input still arrives after
    // the press handler failed.
    int Keys = 0;

protected:
    // Throws on every press, so a click raises one fault from inside Qt's event dispatch.
    void mousePressEvent(QMouseEvent*) override { throw VbError(6, "Overflow"); }
    void keyPressEvent(QKeyEvent*) override { ++Keys; }
};

class TrappingApplicationTest : public ::testing::Test {
protected:
    // Every test here needs the running application to be the trapping kind, or the throws below
    // would not be caught and shown.
    void SetUp() override { ASSERT_NE(dynamic_cast<TrappingApplication*>(qApp), nullptr); }
    ScopedScript Dialogs;
    std::vector<std::string> Titles() const {
        std::vector<std::string> t;
        for (const ShownDialog& d : Dialogs.Script.Shown) t.push_back(d.Title);
        return t;
    }
};

TEST_F(TrappingApplicationTest, AFaultInAHandlerOrATimerIsShownAndTheProgramGoesOn) {
    // The tests read the dialogs shown during their run from this member's Script.
    FailingPress w;
    w.resize(60, 40);
    w.show();
    // The press throws VbError "Overflow"; the trap must show it in exactly one box titled
    // AppTitle.
    QTest::mouseClick(&w, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(Dialogs.Script.Messages(), std::vector<std::string>{"Overflow"});
    EXPECT_EQ(Titles(), std::vector<std::string>{AppTitle});

    bool later = false;
    // Both zero-delay timers are queued in order; the first throws a standard exception rather
    // than a VbError, and its text must still be shown.
    QTimer::singleShot(0, [] { throw std::runtime_error("The timer failed"); });
    QTimer::singleShot(0, [&] { later = true; });
    QApplication::processEvents();
    EXPECT_EQ(Dialogs.Script.Messages(), (std::vector<std::string>{"Overflow", "The timer failed"}));
    EXPECT_TRUE(later) << "the next queued call still runs";
    QTest::keyClick(&w, Qt::Key_A);
    EXPECT_EQ(w.Keys, 1) << "the window still takes its keys";
}

TEST_F(TrappingApplicationTest, AFailingPainterIsShownOnceAfterThePaintAndThePictureStillShows) {
    PictureBox pic;
    pic.resize(40, 30);
    pic.SetBackColor(0x0000FF);
    pic.Cls();
    // With AutoRedraw off the painter runs at every paint, so the repaint below calls OnPaint
    // synchronously.
    pic.SetAutoRedraw(false);
    int paints = 0;
    pic.OnPaint = [&] {
        ++paints;
        throw VbError(6, "Overflow");
    };
    pic.show();
    pic.repaint();
    EXPECT_TRUE(Dialogs.Script.Shown.empty()) << "no box while the paint runs";
    const QImage shown = pic.grab().toImage();
    // 0x0000FF is red in window colour form, as set through SetBackColor and Cls before the
    // painter was installed.
    EXPECT_EQ(QRgbToWinColor(shown.pixel(20, 15)), 0x0000FF) << "the retained picture is still drawn";
    // The box appears only once queued events run, after the paint has ended.
    QApplication::processEvents();
    EXPECT_EQ(Dialogs.Script.Messages(), std::vector<std::string>{"Overflow"});

    // It keeps failing at every paint, and is not shown again.
    const int before = paints;
    pic.repaint();
    QApplication::processEvents();
    EXPECT_GT(paints, before) << "the painter runs again: its busy flag was put back";
    EXPECT_EQ(Dialogs.Script.Messages().size(), 1u);
}

} // namespace
