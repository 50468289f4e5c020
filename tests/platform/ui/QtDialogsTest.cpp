/*
 * Drives the Qt versions of the program's message box, input box, file dialogs, popup menu and
 * colour dialog, answering each modal from a callback and checking what it returns and how it is
 * shown. AnswerNextModal and SetFormHook hand a test the open dialog, and BeforeNextModal lets it
 * act on a box that is not yet visible. The fixture clears the form hook after each test, so one
 * test's answers do not reach the next. Message boxes are checked for buttons, defaults, Escape,
 * icon, title and a width that fits their title, across many orders of events around their first
 * layout. File dialogs are checked for filters, added extensions, multiple selection and refusing
 * names that are not files.
 */
#include "platform/qt/FormSeam.h"
#include "platform/qt/QtDialogs.h"
#include "platform/qt/WinColor.h"
#include "tests/platform/ui/ModalAnswer.h"
#include "tests/support/TestSupport.h"
#include "platform/FileReplacer.h"
#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <algorithm>
#include <fstream>
#include <sys/stat.h>

using namespace zv;
using zvtest::AnswerNextModal;

namespace {

class QtDialogsTest : public ::testing::Test {
protected:
    // A hook left installed would go on answering dialogs opened by later tests.
    void TearDown() override { SetFormHook({}); }
    QtDialogs dlg;
};

// Delivers only the key press, synchronously and with no modifiers; no release event follows.
void SendKey(QWidget* w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

TEST_F(QtDialogsTest, MessageBoxButtonsGiveTheOldAnswers) {
    // click is the Qt button pressed, answer the vb constant MsgBox must return, buttonCount the
    // number of buttons shown, and defaultButton the Qt button that must be the box's default.
    struct Case {
        int style;
        QMessageBox::StandardButton click;
        int answer;
        int buttonCount;
        QMessageBox::StandardButton defaultButton;
    };
    // With no vbDefaultButton flag the first button is the default: Abort stays the default for
    // vbAbortRetryIgnore even when Retry is clicked. A flag past the last button also falls back
    // to the first.
    const std::vector<Case> cases = {
        {vbOKOnly, QMessageBox::Ok, vbOK, 1, QMessageBox::Ok},
        {vbOKCancel, QMessageBox::Ok, vbOK, 2, QMessageBox::Ok},
        {vbOKCancel | vbDefaultButton2, QMessageBox::Cancel, vbCancel, 2, QMessageBox::Cancel},
        {vbAbortRetryIgnore, QMessageBox::Abort, vbAbort, 3, QMessageBox::Abort},
        {vbAbortRetryIgnore | vbDefaultButton3, QMessageBox::Ignore, vbIgnore, 3, QMessageBox::Ignore},
        {vbAbortRetryIgnore, QMessageBox::Retry, vbRetry, 3, QMessageBox::Abort},
        {vbYesNoCancel | vbDefaultButton3, QMessageBox::Cancel, vbCancel, 3, QMessageBox::Cancel},
        {vbYesNoCancel, QMessageBox::No, vbNo, 3, QMessageBox::Yes},
        {vbYesNo | vbDefaultButton2, QMessageBox::Yes, vbYes, 2, QMessageBox::No},
        {vbYesNo | vbDefaultButton3, QMessageBox::No, vbNo, 2, QMessageBox::Yes},  // no third: first
        {vbRetryCancel, QMessageBox::Retry, vbRetry, 2, QMessageBox::Retry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        int count = -1;
        QAbstractButton* defaultBtn = nullptr;
        QAbstractButton* wanted = nullptr;
        // Records the button count and the default while the box is open, then clicks c.click,
        // which closes the box so MsgBox returns.
        AnswerNextModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            count = static_cast<int>(box->buttons().size());
            defaultBtn = box->defaultButton();
            wanted = box->button(c.defaultButton);
            box->button(c.click)->click();
        });
        EXPECT_EQ(dlg.MsgBox("Question?", c.style, "Title"), c.answer);
        EXPECT_EQ(count, c.buttonCount);
        // Pointer comparison, so the default must be that exact button on the shown box.
        EXPECT_EQ(defaultBtn, wanted);
    }
}

TEST_F(QtDialogsTest, MessageBoxShowsTextTitleAndIcon) {
    struct Case {
        int style;
        QMessageBox::Icon icon;
    };
    // vbOKOnly carries no icon flag, so the box must show no icon.
    for (const Case& c : std::vector<Case>{{vbCritical, QMessageBox::Critical},
                                           {vbQuestion, QMessageBox::Question},
                                           {vbExclamation, QMessageBox::Warning},
                                           {vbInformation, QMessageBox::Information},
                                           {vbOKOnly, QMessageBox::NoIcon}}) {
        QString text, title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        AnswerNextModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            text = box->text();
            title = box->windowTitle();
            icon = box->icon();
            box->button(QMessageBox::Ok)->click();
        });
        // A newline and an HTML-like tag in the text, and an empty title.
        dlg.MsgBox("Line one\n<b>not markup</b>", c.style, "");
        // text() must equal the argument exactly, with the tag neither escaped nor stripped.
        EXPECT_EQ(text.toStdString(), "Line one\n<b>not markup</b>");
        EXPECT_EQ(title.toStdString(), AppTitle) << "no title: the program's";
        EXPECT_EQ(icon, c.icon);
    }
}

// A box is at least as wide as its title needs beside the frame's icon and
// buttons, up to the screen's width; a short title leaves it as Qt sizes it.
TEST_F(QtDialogsTest, MessageBoxIsAsWideAsItsTitle) {
    const std::string folder = "/home/someone/Recordings/2024 interviews/";
    struct Case {
        std::string Title;
        bool Wider;   // than Qt alone makes it
    } cases[] = {
        {"Changing Sampling rate (Frequency format)", true},
        {"Error Loading " + folder + "take 12.wav", true},
        {"Error Loading " + folder + std::string(200, 'x') + ".wav", false},   // wider than the screen: both at the cap
        {"T", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Title);
        int width = 0, need = 0, plain = 0, screenWidth = 0;
        QRect shown, screen;
        SetFormHook([&](QDialog* d, const std::string&) {
            auto* box = qobject_cast<QMessageBox*>(d);
            QFont font = QApplication::font("QMdiSubWindowTitleBar");
            font.setBold(true);
            // need is the title's width in the bold title-bar font, plus four title-bar heights of
            // room for the frame's icon and buttons.
            need = QFontMetrics(font).horizontalAdvance(box->windowTitle()) +
                   4 * box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box);
            screenWidth = box->screen()->availableGeometry().width();
            width = box->width();
            shown = box->frameGeometry();
            screen = box->screen()->availableGeometry();
            // A stock box with the same title, text and Yes/No buttons, shown and hidden again,
            // gives the width Qt alone would choose.
            QMessageBox qt(QMessageBox::Question, box->windowTitle(), box->text(), QMessageBox::Yes | QMessageBox::No);
            qt.setTextFormat(Qt::PlainText);
            qt.show();
            plain = qt.width();
            qt.hide();
            box->button(QMessageBox::No)->click();
        });
        EXPECT_EQ(dlg.MsgBox("Do you wish to Change Sampling rate?", vbYesNo | vbQuestion, c.Title), vbNo);
        // The need is capped at the screen's width: a 300-pixel need on a 1920-pixel screen
        // requires at least 300, and a 2500-pixel need requires only 1920.
        EXPECT_GE(width, std::min(need, screenWidth));
        EXPECT_LE(width, screenWidth);
        if (c.Wider) {
            EXPECT_GT(width, plain);
            // Within 2 pixels of the screen's horizontal centre, which allows for rounding.
            EXPECT_LE(std::abs(shown.center().x() - screen.center().x()), 2) << "widened about the middle";
            EXPECT_TRUE(screen.contains(shown)) << "frame and all on the screen";
        } else {
            // A short title, and a title wider than the screen, both leave the box at Qt's own
            // width.
            EXPECT_EQ(width, plain);
        }
    }
}

// What can reach a box around its first layout: Qt's own events, the event
// loop, an early show, a new title, and the window system reporting, after Qt
// has sized the box, the size its window was made with (as a window manager
// can when it takes the window over).
enum class BoxStep { Style, Font, Layout, Title, Show, Events, FirstSizeReported };

const char* StepName(BoxStep s) {
    // Indexed by the enum's value, so these names must stay in the enum's order.
    static const char* const names[] = {"style", "font", "layout", "title", "show", "events", "first size reported"};
    return names[static_cast<int>(s)];
}

// firstSize is used only by FirstSizeReported, which resizes the native window to it and then runs
// the event loop so the resize is delivered.
void ApplyStep(QMessageBox* box, BoxStep s, QSize firstSize) {
    // Delivers a bare event synchronously, as Qt itself would on a style, font or layout change.
    auto send = [box](QEvent::Type t) {
        QEvent e(t);
        QApplication::sendEvent(box, &e);
    };
    switch (s) {
    case BoxStep::Style: send(QEvent::StyleChange); break;
    case BoxStep::Font: send(QEvent::FontChange); break;
    case BoxStep::Layout: send(QEvent::LayoutRequest); break;
    case BoxStep::Title: box->setWindowTitle(QStringLiteral("Changing Sampling rate (Frequency format)")); break;
    case BoxStep::Show: box->show(); break;
    case BoxStep::Events: QApplication::processEvents(); break;
    case BoxStep::FirstSizeReported:
        // FirstSizeReported appears only in the after lists, once the box has been shown, so the
        // box has a window handle here.
        box->windowHandle()->resize(firstSize);
        QApplication::processEvents();
        break;
    }
}

// Why a shown box fails to hold its content, or nothing when it holds it.
std::string ContentMissing(QMessageBox* box) {
    std::string why;
    // why gathers every failure, joined by "; "; an empty result means the box held everything.
    auto note = [&](const std::string& s) { why += (why.empty() ? "" : "; ") + s; };
    auto size = [](QSize s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()); };
    QLayout* l = box->layout();
    const QSize least = l->totalMinimumSize();
    // When the layout's height depends on its width, the least height is taken at the box's actual
    // width, since a wrapped label needs more lines in a narrower box.
    const int leastHeight = l->hasHeightForWidth() ? l->totalHeightForWidth(box->width()) : least.height();
    if (box->width() < least.width() || box->height() < leastHeight)
        note("box " + size(box->size()) + " under its layout's " + size({least.width(), leastHeight}));
    // The title's need is capped at the available screen width, the same rule the width test
    // checks.
    const int title = std::min(TitleBarWidth(box->windowTitle(), box), box->screen()->availableGeometry().width());
    if (box->width() < title) note("narrower than its title's " + std::to_string(title));
    // The parts checked are the message label, found by Qt's object name, and every button.
    std::vector<QWidget*> parts{box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))};
    for (QAbstractButton* b : box->buttons()) parts.push_back(b);
    for (QWidget* part : parts) {
        // Parts without an object name are named by their text property.
        const std::string name = part->objectName().isEmpty() ? part->property("text").toString().toStdString()
                                                              : part->objectName().toStdString();
        // Mapped into box coordinates so the part can be checked against box->rect().
        const QRect at(part->mapTo(box, QPoint()), part->size());
        if (!part->isVisible()) note(name + " hidden");
        if (!box->rect().contains(at)) note(name + " outside the box");
        const QSize needs = part->minimumSizeHint();
        if (part->width() < needs.width() || part->height() < needs.height())
            note(name + " " + size(part->size()) + " under its " + size(needs));
    }
    return why;
}

// Whatever reaches a box before its first layout and after it, in whatever
// order, box after box: once the window manager has settled the window
// within its size hints, the box holds its text and every button whole, and
// is as wide as its title needs.
TEST_F(QtDialogsTest, MessageBoxHoldsItsContentWhateverComesBeforeItsLayout) {
    // The program's boxes have its main window for a parent, as here.
    QWidget main;
    main.resize(900, 600);
    // Shown so that every box opens with an active main window as its parent.
    main.show();
    using S = BoxStep;
    // Must stay sorted in enum order, because next_permutation only walks through every order when
    // it starts from the sorted one.
    const std::vector<S> early{S::Style, S::Font, S::Layout, S::Title, S::Show};   // in the enum's order
    // Before the box is shown: each order of each choice of the early steps.
    std::vector<std::vector<S>> befores;
    // Each bit of chosen selects one early step. Five steps give 32 subsets, and their
    // permutations give 1+5+20+60+120+120 = 326 before lists.
    for (unsigned chosen = 0; chosen < 1u << early.size(); ++chosen) {
        std::vector<S> steps;
        for (size_t i = 0; i < early.size(); ++i)
            if (chosen & 1u << i) steps.push_back(early[i]);
        do {
            befores.push_back(steps);
        } while (std::next_permutation(steps.begin(), steps.end()));
    }
    // Steps applied after the box is shown, from the form hook. With 7 of them the test shows 326
    // × 7 = 2282 boxes.
    const std::vector<std::vector<S>> afters{
        {},
        {S::FirstSizeReported},
        {S::FirstSizeReported, S::Layout},
        {S::FirstSizeReported, S::Font},
        {S::FirstSizeReported, S::Style},
        {S::FirstSizeReported, S::Title, S::Events},
        {S::Events, S::FirstSizeReported, S::Font, S::Events},
    };
    int boxes = 0;
    std::vector<std::string> faults;
    for (const std::vector<S>& before : befores) {
        for (const std::vector<S>& after : afters) {
            std::string order;
            // The step order is written out so that a failure names the exact sequence that
            // produced it.
            for (S s : before) order += std::string(order.empty() ? "" : ", ") + StepName(s);
            order += " | shown |";
            for (S s : after) order += std::string(" ") + StepName(s);
            main.activateWindow();
            // Waits until main is active again after the previous box, so every box starts from
            // the same state.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
            QSize firstSize;
            // Finds the not-yet-visible box named MsgBox among the top-level widgets, records the
            // size Qt gave it as firstSize, and applies the before steps.
            BeforeNextModal([&] {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    auto* box = qobject_cast<QMessageBox*>(w);
                    if (!box || box->objectName() != QStringLiteral("MsgBox") || box->isVisible()) continue;
                    firstSize = box->size();
                    for (S s : before) ApplyStep(box, s, firstSize);
                }
            });
            // Stays "no box" if the hook never runs, and that counts as a fault.
            std::string why = "no box";
            SetFormHook([&](QDialog* d, const std::string&) {
                auto* box = qobject_cast<QMessageBox*>(d);
                for (S s : after) ApplyStep(box, s, firstSize);
                // The window manager settles the window within its size hints.
                QWindow* win = box->windowHandle();
                // Clamps the window's size between its minimum and maximum, as a window manager
                // would, then runs the event loop so the resize arrives.
                win->resize(win->size().expandedTo(win->minimumSize()).boundedTo(win->maximumSize()));
                QApplication::processEvents();
                why = ContentMissing(box);
                box->button(QMessageBox::Cancel)->click();
            });
            // In turn a question wider than its buttons and one narrower.
            const std::string text = boxes % 2 ? "Replace it?"
                                               : "/home/someone/Music/song.mp3 already exists.\r\nDo you want to replace it?";
            EXPECT_EQ(dlg.MsgBox(text, vbYesNoCancel, ""), vbCancel);
            ++boxes;
            if (!why.empty()) faults.push_back(order + ": " + why);
        }
    }
    std::string shown;
    // Lists at most 8 faults, beside the total count.
    for (size_t i = 0; i < faults.size() && i < 8; ++i) shown += "\n  " + faults[i];
    EXPECT_TRUE(faults.empty()) << faults.size() << " of " << boxes << " boxes lost content, such as:" << shown;
}

TEST_F(QtDialogsTest, EscapeIsCancelOnlyWhereTheBoxHasCancel) {
    struct Case {
        int style;
        int answerToEscape;   // 0: escape ignored
    };
    // vbOKOnly has no Cancel button, yet Escape answers vbOK, its only button. Only vbYesNo and
    // vbAbortRetryIgnore ignore Escape.
    for (const Case& c : std::vector<Case>{{vbOKOnly, vbOK}, {vbOKCancel, vbCancel},
                                           {vbYesNoCancel, vbCancel}, {vbRetryCancel, vbCancel},
                                           {vbYesNo, 0}, {vbAbortRetryIgnore, 0}}) {
        SCOPED_TRACE(c.style);
        // Escape is tried first, then the window's close. If the box is still open, its first
        // button is clicked so that MsgBox can return.
        bool stillOpen = false;
        AnswerNextModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            SendKey(box, Qt::Key_Escape);
            box->close();   // the close box as well
            stillOpen = box->isVisible();
            if (stillOpen) box->buttons().first()->click();
        });
        const int got = dlg.MsgBox("Sure?", c.style, "T");
        // For boxes that ignore Escape, only that the box stayed open is checked; the answer from
        // the first button is not.
        if (c.answerToEscape) {
            EXPECT_FALSE(stillOpen);
            EXPECT_EQ(got, c.answerToEscape);
        } else {
            EXPECT_TRUE(stillOpen);
        }
    }
}

TEST_F(QtDialogsTest, MessageBoxGoesThroughTheFormHook) {
    std::string seen;
    SetFormHook([&](QDialog* d, const std::string& name) {
        // The hook receives the dialog and its form name, which is "MsgBox" for message boxes.
        seen = name;
        qobject_cast<QMessageBox*>(d)->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(dlg.MsgBox("Save?", vbYesNoCancel, "T"), vbNo);
    EXPECT_EQ(seen, "MsgBox");
    // A hook that answers nothing gets an answer no caller takes as Yes or No.
    SetFormHook([](QDialog*, const std::string&) {});
    EXPECT_EQ(dlg.MsgBox("Save?", vbYesNo, "T"), vbCancel);
}

TEST_F(QtDialogsTest, InputBoxReturnsTheTextOrNothingOnCancel) {
    QString shownDefault, shownPrompt, shownTitle;
    AnswerNextModal([&](QWidget* w) {
        // Controls are found by their object names: InputTxt, PromptLbl, OkBtn and CancelBtn.
        auto* edit = w->findChild<QLineEdit*>("InputTxt");
        shownDefault = edit->text();
        shownPrompt = w->findChild<QLabel*>("PromptLbl")->text();
        shownTitle = w->windowTitle();
        edit->setText("44100");
        w->findChild<QPushButton*>("OkBtn")->click();
    });
    EXPECT_EQ(dlg.InputBox("Enter the rate", "Sampling rate", "22050", -1, -1), std::optional<std::string>("44100"));
    EXPECT_EQ(shownDefault.toStdString(), "22050");
    EXPECT_EQ(shownPrompt.toStdString(), "Enter the rate");
    EXPECT_EQ(shownTitle.toStdString(), "Sampling rate");

    // Cancel, Escape and closing the window all give nullopt, unlike an empty answer given with
    // OK.
    AnswerNextModal([&](QWidget* w) { w->findChild<QPushButton*>("CancelBtn")->click(); });
    EXPECT_EQ(dlg.InputBox("p", "t", "x", -1, -1), std::nullopt);
    AnswerNextModal([&](QWidget* w) { SendKey(w, Qt::Key_Escape); });
    EXPECT_EQ(dlg.InputBox("p", "t", "x", -1, -1), std::nullopt);
    AnswerNextModal([&](QWidget* w) { w->close(); });
    EXPECT_EQ(dlg.InputBox("p", "t", "x", -1, -1), std::nullopt);

    // An empty answer given with OK is an empty text, not Cancel; no title: the program's.
    QPoint pos;
    AnswerNextModal([&](QWidget* w) {
        shownTitle = w->windowTitle();
        pos = w->pos();
        w->findChild<QLineEdit*>("InputTxt")->clear();
        w->findChild<QPushButton*>("OkBtn")->click();
    });
    // Positions 1500 and 3000 in twips land at (100, 200), which is 15 twips to a pixel.
    EXPECT_EQ(dlg.InputBox("p", "", "x", 1500, 3000), std::optional<std::string>(""));
    EXPECT_EQ(shownTitle.toStdString(), AppTitle);
    EXPECT_EQ(pos, QPoint(100, 200)) << "position given in twips";
}

class FileDialogTest : public QtDialogsTest {
protected:
    void SetUp() override {
        dir = zvtest::FreshFolder("filedlg");
        // Each test gets a fresh folder holding three one-byte files: two .wav and one .mp3.
        for (const char* n : {"a.wav", "b.mp3", "c.wav"}) std::ofstream(dir + "/" + n) << "x";
    }
    std::string dir;
};

TEST_F(FileDialogTest, OpenReturnsThePathAndTheChosenFilter) {
    FileDialogRequest req;
    req.Title = "Select an audio/wave file to Open";
    // Description|pattern pairs, with patterns split by ';'. Each pair becomes a Qt filter
    // "description (patterns)" with spaces in place of ';', so "All files (*.*)|*.*" becomes "All
    // files (*.*) (*)".
    req.Filter = "Audio files|*.wav;*.mp3|Mp3 files (Mp3)|*.Mp3|All files (*.*)|*.*";
    // FilterIndex is 1-based both ways: 2 selects filters[1] on the way in, and choosing
    // filters[2] returns 3.
    req.FilterIndex = 2;
    req.InitDir = dir;
    req.MustExist = true;
    QStringList filters;
    QString selected, title, shownDir;
    AnswerNextModal([&](QWidget* w) {
        auto* fd = qobject_cast<QFileDialog*>(w);
        filters = fd->nameFilters();
        selected = fd->selectedNameFilter();
        title = fd->windowTitle();
        shownDir = fd->directory().absolutePath();
        fd->selectNameFilter(filters[2]);
        fd->selectFile(QString::fromStdString(dir + "/a.wav"));
        static_cast<QDialog*>(fd)->accept();
    });
    const FileDialogResult r = dlg.OpenFile(req);
    ASSERT_EQ(r.Files.size(), 1u);
    EXPECT_EQ(r.Files[0], dir + "/a.wav");
    EXPECT_EQ(r.FilterIndex, 3);
    ASSERT_EQ(filters.size(), 3);
    EXPECT_EQ(filters[0].toStdString(), "Audio files (*.wav *.mp3)");
    EXPECT_EQ(filters[2].toStdString(), "All files (*.*) (*)");
    EXPECT_EQ(selected, filters[1]) << "1-based filter index in";
    EXPECT_EQ(title.toStdString(), req.Title);
    EXPECT_EQ(shownDir.toStdString(), dir);
}

TEST_F(FileDialogTest, CancelReturnsNothingAndKeepsTheFilterIndex) {
    FileDialogRequest req;
    req.Filter = "Wave|*.wav|All|*.*";
    req.FilterIndex = 2;
    req.InitDir = dir;
    // Cancel leaves Files empty and returns the FilterIndex that was given, here 2.
    AnswerNextModal([&](QWidget* w) { qobject_cast<QFileDialog*>(w)->reject(); });
    const FileDialogResult r = dlg.OpenFile(req);
    EXPECT_TRUE(r.Files.empty());
    EXPECT_EQ(r.FilterIndex, 2);
    // Closing the save dialog's window counts as cancel as well.
    AnswerNextModal([&](QWidget* w) { w->close(); });
    EXPECT_TRUE(dlg.SaveFile(req).Files.empty());
}

TEST_F(FileDialogTest, MultiSelectReturnsEveryFile) {
    FileDialogRequest req;
    req.Filter = "Audio files (Wav, Mp3, Au)|*.wav;*.Mp3;*.au";
    req.InitDir = dir;
    req.MultiSelect = true;
    req.MustExist = true;
    AnswerNextModal([&](QWidget* w) {
        auto* fd = qobject_cast<QFileDialog*>(w);
        // Several quoted names typed in the name field select more than one file.
        fd->findChild<QLineEdit*>("fileNameEdit")->setText("\"a.wav\" \"c.wav\"");
        static_cast<QDialog*>(fd)->accept();
    });
    FileDialogResult r = dlg.OpenFile(req);
    // Sorted before comparing, so the order in which the dialog reports the files does not matter.
    std::sort(r.Files.begin(), r.Files.end());
    EXPECT_EQ(r.Files, (std::vector<std::string>{dir + "/a.wav", dir + "/c.wav"}));
    // The only filter is reported as index 1.
    EXPECT_EQ(r.FilterIndex, 1);
}

TEST_F(FileDialogTest, SaveAddsTheExtensionOfTheChosenFilterOrTheDefault) {
    struct Case {
        int filterIndex;
        std::string typed;
        std::string want;
    };
    // Filter 2 adds its extension as written (.Mp3); filter 1 and the all-files filter 3 give
    // .wav; a typed extension is kept as typed.
    for (const Case& c : std::vector<Case>{{1, "song", "song.wav"},
                                           {2, "song", "song.Mp3"},
                                           {3, "song", "song.wav"},
                                           {3, "song.au", "song.au"}}) {
        SCOPED_TRACE(c.typed + " " + std::to_string(c.filterIndex));
        FileDialogRequest req;
        req.Filter = "Wave files (*.Wav)|*.Wav|Mp3 files (Mp3)|*.Mp3|All files (*.*)|*.*";
        req.FilterIndex = c.filterIndex;
        req.DefaultExt = "wav";
        req.InitDir = dir;
        // Shown in the name field as given, then replaced by what the test types.
        req.FileName = "Type Your File Name Here";
        QString shownName;
        AnswerNextModal([&](QWidget* w) {
            auto* fd = qobject_cast<QFileDialog*>(w);
            auto* edit = fd->findChild<QLineEdit*>("fileNameEdit");
            shownName = edit->text();
            edit->setText(QString::fromStdString(c.typed));
            static_cast<QDialog*>(fd)->accept();
        });
        const FileDialogResult r = dlg.SaveFile(req);
        EXPECT_EQ(shownName.toStdString(), "Type Your File Name Here");
        ASSERT_EQ(r.Files.size(), 1u);
        EXPECT_EQ(r.Files[0], dir + "/" + c.want);
        EXPECT_EQ(r.FilterIndex, c.filterIndex);
    }
}

// What is no file is refused as it is chosen, before Qt would ask to replace
// it: the message (through the seam) says why, and the dialog stays open for
// another name, which it then returns. A name typed without an extension is
// refused as typed, before the default one is added: "/dev/null" is a device,
// not a "/dev/null.wav" to make.
TEST_F(FileDialogTest, SaveRefusesWhatIsNoFileAndStaysOpen) {
    // Two named pipes, one with a .wav name and one bare, so that refusal is checked both with and
    // without the default extension.
    const std::string pipe = dir + "/pipe.wav", barePipe = dir + "/fifo";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(barePipe.c_str(), 0600), 0);
    struct Case {
        std::string thing, defaultExt;
    } cases[] = {{pipe, ""}, {"/dev/null", ""}, {"/dev/null", "wav"}, {barePipe, "wav"}};
    for (const Case& c : cases) {
        const std::string& thing = c.thing;
        SCOPED_TRACE(thing + " with default extension \"" + c.defaultExt + "\"");
        // Catches the messages shown through the seam, which seam.Script.Messages() then returns.
        ScopedScript seam;
        FileDialogRequest req;
        req.Filter = "All files (*.*)|*.*";
        req.DefaultExt = c.defaultExt;
        req.InitDir = dir;
        req.OverwritePrompt = true;
        std::vector<std::string> asked;
        bool stillOpen = false;
        SetFormHook([&](QDialog* d, const std::string&) {
            auto* fd = qobject_cast<QFileDialog*>(d);
            auto* edit = fd->findChild<QLineEdit*>("fileNameEdit");
            QPushButton* save = fd->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Save);
            auto choose = [&](const std::string& name) {
                // Qt's own question, should it come, is noted and answered No.
                QTimer::singleShot(0, fd, [&] {
                    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                        asked.push_back(box->text().toStdString());
                        box->button(QMessageBox::No)->click();
                    }
                });
                edit->setText(QString::fromStdString(name));
                save->click();
                // Lets the timer fire here when no question came, so it cannot fire during the
                // next choice.
                QApplication::processEvents();
            };
            choose(thing);
            // Read between the two choices: the refused name must leave the dialog open.
            stillOpen = fd->isVisible();
            choose(dir + "/good.wav");
        });
        const FileDialogResult r = dlg.SaveFile(req);
        // Exactly one message, built from the thing as typed: "/dev/null" and not "/dev/null.wav".
        EXPECT_EQ(seam.Script.Messages(), std::vector<std::string>{NotAFileText(thing)});
        EXPECT_EQ(asked, std::vector<std::string>{}) << "no question to replace it";
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(r.Files, std::vector<std::string>{dir + "/good.wav"});
    }
}

TEST_F(QtDialogsTest, PopupMenuReturnsTheChosenIndex) {
    // "-" becomes a separator but still takes index 2, so choosing Fourth returns 3.
    const std::vector<std::string> items = {"First", "Second", "-", "Fourth"};
    AnswerNextModal(
        [&](QWidget* w) {
            auto* menu = qobject_cast<QMenu*>(w);
            ASSERT_NE(menu, nullptr);
            // The user moves to the last entry, past the separator line.
            ASSERT_EQ(menu->actions().size(), 4);
            EXPECT_TRUE(menu->actions()[2]->isSeparator());
            menu->setActiveAction(menu->actions()[3]);
            SendKey(menu, Qt::Key_Return);
        },
        true);
    EXPECT_EQ(dlg.PopupMenu(items), 3);
    AnswerNextModal([&](QWidget* w) { SendKey(w, Qt::Key_Escape); }, true);
    // Escape closes the menu without a choice and gives -1.
    EXPECT_EQ(dlg.PopupMenu(items), -1);
}

// The current choice is ticked; the other entries carry no tick at all.
TEST_F(QtDialogsTest, PopupMenuTicksTheCheckedEntry) {
    AnswerNextModal(
        [&](QWidget* w) {
            auto* menu = qobject_cast<QMenu*>(w);
            ASSERT_NE(menu, nullptr);
            const QList<QAction*> a = menu->actions();
            ASSERT_EQ(a.size(), 3);
            EXPECT_FALSE(a[0]->isCheckable());
            EXPECT_TRUE(a[1]->isCheckable() && a[1]->isChecked());
            EXPECT_FALSE(a[2]->isCheckable());
            menu->setActiveAction(a[1]);
            SendKey(menu, Qt::Key_Return);
        },
        true);
    // Entries are given as text with an optional checked flag; only the checked entry is made
    // checkable.
    EXPECT_EQ(dlg.ShowPopupMenu({{"Height"}, {"Percentage", true}, {"dB"}}), 1);
}

TEST_F(QtDialogsTest, ColorDialogAnswersAWindowsColour) {
    SetFormHook([](QDialog* d, const std::string& name) {
        EXPECT_EQ(name, "ColorDialog");
        auto* cd = qobject_cast<QColorDialog*>(d);
        // The colour goes in as a Windows colour and must come back unchanged from the dialog's
        // current colour.
        EXPECT_EQ(QColorToWinColor(cd->currentColor()), 0x0000FF);
        cd->setCurrentColor(QColor(1, 2, 3));
        cd->accept();
    });
    // The chosen colour is returned as VbRGB of its components, and a rejected dialog returns
    // nullopt.
    EXPECT_EQ(ShowColorDialog(0x0000FF, "Select Color for Bookmark"), std::optional<int32_t>(VbRGB(1, 2, 3)));
    SetFormHook([](QDialog* d, const std::string&) { d->reject(); });
    EXPECT_EQ(ShowColorDialog(0x0000FF, "t"), std::nullopt);
}

} // namespace
