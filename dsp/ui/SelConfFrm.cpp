/*
 * Builds and drives the Confirm Selection window: five option frames, one per pairing of what a
 * command needs and what is selected, share one place in the layout, and UpdateForm shows the one
 * matching SelectNeed and SelectAvailable. AskSelConfWindow sets these from the request on one
 * window kept for the run, shows it modally and copies OkClicked and the ticked state of four
 * option arrays into the answer. An event filter on the window and on every child writes hover
 * hints to the main window's status line and turns a click on HowToSelLbl into help.
 */
#include "dsp/ui/SelConfFrm.h"
#include "app/ConfirmSelection.h"
#include "mainwin/MotherFrm.h"
#include "platform/qt/Named.h"
#include "platform/qt/Twips.h"
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zv {

namespace {
constexpr int SelConfHelpTopic = 240;

template <size_t N>
QGroupBox* MakeFrame(const char* name, std::array<QRadioButton*, N>& opts, const char* optName,
                     const std::array<const char*, N>& captions) {
    auto* frame = new QGroupBox;
    frame->setObjectName(name);
    auto* lay = new QVBoxLayout(frame);
    for (size_t i = 0; i < N; ++i) {
        opts[i] = new QRadioButton(QString::fromUtf8(captions[i]), frame);
        opts[i]->setObjectName(QString("%1%2").arg(optName).arg(i));
        lay->addWidget(opts[i]);
    }
    // The first option starts ticked; UpdateForm never resets the ticks, so the kept window shows
    // the user's last choice next time.
    opts[0]->setChecked(true);
    return frame;
}

template <size_t N>
std::array<bool, N> States(const std::array<QRadioButton*, N>& opts) {
    std::array<bool, N> s{};
    for (size_t i = 0; i < N; ++i) s[i] = opts[i]->isChecked();
    return s;
}
} // namespace

SelConfFrm::SelConfFrm(QWidget* parent) : EntryForm(parent) {
    HelpContextID = SelConfHelpTopic;
    setObjectName("SelConfFrm");
    setWindowTitle(" Confirm Selection");
    NeedLbl = Named<QLabel>("NeedLbl");
    AvailLbl = Named<QLabel>("AvailLbl");
    // N is given explicitly because a braced list of captions cannot deduce the std::array size.
    OneZeroFrame = MakeFrame<2>("OneZeroFrame", OneZeroOpn, "OneZeroOpn",
                                {"Use the Start point of the File", "Use the End point of the File"});
    OneTwoFrame = MakeFrame<2>("OneTwoFrame", OneTwoOpn, "OneTwoOpn",
                               {"Use the Start point of the Selection", "Use the End point of the Selection"});
    // A single option, always ticked, so in this case confirming comes down to OK or Cancel.
    TwoZeroFrame = MakeFrame<1>("TwoZeroFrame", TwoZeroOpn, "TwoZeroOpn",
                                {"Use the Start and End points of the File (Select All)"});
    TwoOneFrame = MakeFrame<4>("TwoOneFrame", TwoOneOpn, "TwoOneOpn",
                               {"Select from this Point to the End of the File",
                                "Select from Start of the File to this Point",
                                "Use the Start and End points of the File (Select All)",
                                "Force to select just one point as Range"});
    ThreeZeroFrame = MakeFrame<3>("ThreeZeroFrame", ThreeZeroOpn, "ThreeZeroOpn",
                                  {"Use the Start point of the File", "Use the End point of the File",
                                   "Use the Start and End points of the File (Select All)"});
    Label1 = new QLabel("Choose your option and click OK, or Cancel to select again.");
    Label1->setWordWrap(true);
    HowToSelLbl = Named<QLabel>("HowToSelLbl", "How to select ?");
    HowToSelLbl->setCursor(Qt::PointingHandCursor);
    MakeButtons();

    // All frames take the same place; UpdateForm shows one.
    auto* box = new QVBoxLayout(this);
    box->addWidget(NeedLbl);
    box->addWidget(AvailLbl);
    for (QGroupBox* f : {OneZeroFrame, OneTwoFrame, TwoZeroFrame, TwoOneFrame, ThreeZeroFrame}) box->addWidget(f);
    box->addWidget(Label1);
    box->addWidget(HowToSelLbl);
    box->addLayout(ButtonRow());
    // The old width; our fonts are wider, so the window may grow to fit its options.
    setMinimumWidth(TwipsToPixels(4590));

    // Enter events reach the widget under the mouse, so every child made above is watched, not
    // only the window; widgets added later would not be.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    installEventFilter(this);
}

void SelConfFrm::UpdateForm() {
    switch (SelectNeed) {
    // Values outside 1..3 leave the label's previous text.
    case 1: NeedLbl->setText("This needs One Point"); break;
    case 2: NeedLbl->setText("This needs Two Points/Range Selection"); break;
    case 3: NeedLbl->setText("This needs One or Two Points Selection"); break;
    default: break;
    }
    switch (SelectAvailable) {
    case 0: AvailLbl->setText("Currently you have not selected any Point/Range"); break;
    case 1: AvailLbl->setText("Currently you selected One Point"); break;
    case 2: AvailLbl->setText("Currently you selected Two Points/Range"); break;
    default: break;
    }
    // Hide all, then show at most one: need 2 with one point selected shows TwoOneFrame's four
    // options, while pairings not listed, such as need 1 with one point, show none.
    for (QGroupBox* f : {OneZeroFrame, OneTwoFrame, TwoZeroFrame, TwoOneFrame, ThreeZeroFrame}) f->setVisible(false);
    if (SelectNeed == 1 && SelectAvailable == 0) OneZeroFrame->setVisible(true);
    else if (SelectNeed == 1 && SelectAvailable == 2) OneTwoFrame->setVisible(true);
    else if (SelectNeed == 2 && SelectAvailable == 0) TwoZeroFrame->setVisible(true);
    else if (SelectNeed == 2 && SelectAvailable == 1) TwoOneFrame->setVisible(true);
    else if (SelectNeed == 3) ThreeZeroFrame->setVisible(true);
}

// Mouse-over texts in the main window's status line (its own, not the kit's
// clearing); a click on HowToSelLbl is help.
bool SelConfFrm::eventFilter(QObject* o, QEvent* e) {
    // Entering any other watched widget, such as a frame or a button, clears the status line.
    if (e->type() == QEvent::Enter) {
        if (qobject_cast<QRadioButton*>(o)) ShowStatusText("Choose select option");
        else if (o == HowToSelLbl) ShowStatusText("Click for help about selecting methods.");
        else ShowStatusText("");
    } else if (e->type() == QEvent::MouseButtonRelease && o == HowToSelLbl) {
        // Returning true stops the release here, so the label's help is all the click does.
        HelpBtn_Click();
        return true;
    }
    return ModalForm::eventFilter(o, e);
}

SelConfFrm& SelConfForm() {
    // Made on the first call; every later call returns the same window.
    static SelConfFrm* form = new SelConfFrm;   // kept, hidden, for the run
    return *form;
}

SelConfAnswer AskSelConfWindow(const SelConfRequest& req) {
    SelConfFrm& f = SelConfForm();
    // The request's caption replaces the title on every call.
    f.setWindowTitle(QString::fromStdString(req.Caption));
    f.SelectNeed = req.SelectNeed;
    f.SelectAvailable = req.SelectAvailable;
    // Run before ShowModal so the matching frame and texts are in place when the window appears.
    f.UpdateForm();
    f.ShowModal();
    SelConfAnswer a;
    // Read after ShowModal returns, so these are the ticks the user left.
    a.OkClicked = f.OkClicked;
    a.OneZeroOpn = States(f.OneZeroOpn);
    a.OneTwoOpn = States(f.OneTwoOpn);
    a.TwoOneOpn = States(f.TwoOneOpn);
    a.ThreeZeroOpn = States(f.ThreeZeroOpn);
    return a;
}

} // namespace zv
