/*
 * Tests ModalForm::ShowModal in two ways: through the form hook, which receives the shown window
 * and its object name and answers it with no modal loop, and through AnswerNextModal, which
 * answers from inside a real loop. The result is Accepted only when OkClicked is set and the
 * window is closed or hidden by code. The close box, close(), Escape, Cancel and a hook that
 * leaves the window up all give Rejected with OkClicked false. ShowModal clears OkClicked on
 * entry, and a window overriding reject can refuse a cancel.
 */
#include "platform/qt/FormSeam.h"
#include "tests/platform/ui/ModalAnswer.h"
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>
#include <gtest/gtest.h>

using namespace zv;
using zvtest::AnswerNextModal;

namespace {

// A window written the way the program's windows are: OK takes the value, sets
// OkClicked and unloads the window in code.
class TestFrm : public ModalForm {
public:
    TestFrm() {
        setObjectName("TestFrm");
        // Each button and the line edit get the window as parent, so the window owns them.
        OkBtn = new QPushButton("OK", this);
        CancelBtn = new QPushButton("Cancel", this);
        ValueTxt = new QLineEdit(this);
        connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtn_Click(); });
        // Cancel goes through CloseCancel, so it takes the same path as the close box and Escape.
        connect(CancelBtn, &QPushButton::clicked, this, [this] { CloseCancel(); });
    }
    // OkClicked is set before Unload, and ShowModal reports Accepted from it, as the hook test
    // shows.
    void OkBtn_Click() {
        Value = ValueTxt->text().toStdString();
        OkClicked = true;
        Unload();
    }
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QLineEdit* ValueTxt;
    std::string Value;
};

// The close box: the window manager closes the window.
void CloseBox(QWidget* w) {
    // The native window exists only once the form is shown. In a void helper the ASSERT returns
    // from the helper alone, not from the test.
    ASSERT_NE(w->windowHandle(), nullptr);
    w->windowHandle()->close();
}

class FormSeamTest : public ::testing::Test {
protected:
    // Clearing the hook lets the real-loop test below, and any later test, use a genuine modal
    // loop.
    void TearDown() override { SetFormHook({}); }
    // One window is reused by every case in a test, so each ShowModal must reset its state.
    TestFrm frm;
};

TEST_F(FormSeamTest, HookAnswersTheWindowWithoutAModalLoop) {
    std::string name;
    bool visible = false;
    // The cast holds because frm is the only window shown while this hook is set.
    SetFormHook([&](QDialog* d, const std::string& n) {
        name = n;
        visible = d->isVisible();
        auto* f = static_cast<TestFrm*>(d);
        f->ValueTxt->setText("42");
        f->OkBtn->click();
    });
    EXPECT_EQ(frm.ShowModal(), QDialog::Accepted);
    EXPECT_EQ(name, "TestFrm");
    EXPECT_TRUE(visible) << "the hook sees the window shown";
    EXPECT_TRUE(frm.OkClicked);
    EXPECT_EQ(frm.Value, "42");
    EXPECT_FALSE(frm.isVisible());
}

TEST_F(FormSeamTest, CloseBoxEscapeAndCancelAreCancel) {
    struct Case {
        const char* what;
        std::function<void(TestFrm*)> act;
    };
    // The last case returns from the hook with the window still shown; ShowModal then counts that
    // as a cancel.
    const std::vector<Case> cases = {
        {"close box", [](TestFrm* f) { CloseBox(f); }},
        {"close in code", [](TestFrm* f) { f->close(); }},
        {"escape",
         [](TestFrm* f) {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(f, &esc);
         }},
        {"cancel button", [](TestFrm* f) { f->CancelBtn->click(); }},
        {"hook answers nothing", [](TestFrm*) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The hook captures c by reference; that is valid because each ShowModal finishes inside
        // the same pass of the loop.
        SetFormHook([&](QDialog* d, const std::string&) {
            auto* f = static_cast<TestFrm*>(d);
            f->OkClicked = true;   // whatever the window set before, the close box cancels
            c.act(f);
        });
        EXPECT_EQ(frm.ShowModal(), QDialog::Rejected);
        EXPECT_FALSE(frm.OkClicked);
        EXPECT_FALSE(frm.isVisible());
    }
}

TEST_F(FormSeamTest, ShowModalStartsWithOkClickedFalse) {
    // Set beforehand, so the hook can see that ShowModal cleared it before showing the window.
    frm.OkClicked = true;
    SetFormHook([&](QDialog* d, const std::string&) {
        EXPECT_FALSE(static_cast<TestFrm*>(d)->OkClicked);
        // Hiding without setting OkClicked ends the window as a cancel.
        d->hide();
    });
    frm.ShowModal();
    EXPECT_FALSE(frm.OkClicked);
    // A null window gives Rejected and no fault.
    EXPECT_EQ(ShowModalForm(nullptr), QDialog::Rejected);
}

TEST_F(FormSeamTest, RealModalLoopEndsOnOkAndOnTheCloseBox) {
    // The timer starts before ShowModal enters its loop and fires from inside that loop, once the
    // modal window is active.
    AnswerNextModal([](QWidget* w) {
        auto* f = static_cast<TestFrm*>(w);
        f->ValueTxt->setText("7");
        f->OkBtn->click();
    });
    EXPECT_EQ(frm.ShowModal(), QDialog::Accepted);
    EXPECT_TRUE(frm.OkClicked);
    EXPECT_EQ(frm.Value, "7");

    // Even with OkClicked set, the close box turns it back to false.
    AnswerNextModal([](QWidget* w) {
        static_cast<TestFrm*>(w)->OkClicked = true;
        CloseBox(w);
    });
    EXPECT_EQ(frm.ShowModal(), QDialog::Rejected);
    EXPECT_FALSE(frm.OkClicked);

    // CloseOk sets the answer and closes in one call.
    AnswerNextModal([](QWidget* w) { static_cast<ModalForm*>(w)->CloseOk(); });
    EXPECT_EQ(frm.ShowModal(), QDialog::Accepted);
    EXPECT_TRUE(frm.OkClicked);

    // "OkClicked = True: Me.Hide" keeps the answer too.
    AnswerNextModal([](QWidget* w) {
        static_cast<ModalForm*>(w)->OkClicked = true;
        w->hide();
    });
    // Only OkClicked is checked here, not the value ShowModal returns.
    frm.ShowModal();
    EXPECT_TRUE(frm.OkClicked);
}

TEST_F(FormSeamTest, AWindowThatRefusesCancelStaysOpen) {
    // A window whose Cancel asks first and may say no (reject() not passed on).
    class AskingFrm : public ModalForm {
    public:
        bool AllowCancel = false;
        int Asked = 0;
        // The close box reaches reject, so counting calls shows how often a cancel was asked for.
        void reject() override {
            ++Asked;
            if (AllowCancel) ModalForm::reject();
        }
    } asking;
    bool stayed = false;
    SetFormHook([&](QDialog* d, const std::string&) {
        // The first close is refused and the window stays visible. The second is allowed, so Asked
        // ends at 2.
        CloseBox(d);
        stayed = d->isVisible();
        asking.AllowCancel = true;
        CloseBox(d);
    });
    EXPECT_EQ(asking.ShowModal(), QDialog::Rejected);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(asking.Asked, 2);
    EXPECT_FALSE(asking.isVisible());
}

} // namespace
