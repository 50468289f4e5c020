/*
 * Builds and runs the Delete Silence window. Six number boxes are bound to settings in section
 * General. A table of checks ties each box to a red label, a style and two tests: one shows the
 * label while the user types, the other decides whether the focus may leave the box. A check
 * applies only while its style is current, so choosing a style also switches which boxes are
 * checked. Form_Load fills the boxes and the style from the settings, and Form_Unload writes them
 * back only after OK.
 */
#include "dsp/ui/DelSilenFrm.h"
#include "platform/Dialogs.h"
#include "platform/VbNum.h"
#include "platform/qt/Named.h"
#include "platform/qt/WinColor.h"
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace zv {

namespace {

// Labels start hidden; Box_Change and Form_Load decide when they show.
QLabel* RedLabel(const char* text, const char* name) {
    auto* l = new QLabel(QString::fromUtf8(text));
    l->setObjectName(name);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, WinColorToQColor(vbRed));
    l->setPalette(p);
    l->hide();
    return l;
}

const char* const GeneralSection = "General";

} // namespace

DelSilenFrm::DelSilenFrm(QWidget* parent) : EntryForm(parent) {
    setObjectName("DelSilenFrm");
    setWindowTitle(" Delete Silence / Low volume");
    HelpContextID = 530;

    VolTxt = NamedBox("", "VolTxt");
    DurTxt = NamedBox("", "DurTxt");
    BalDurTxt = NamedBox("", "BalDurTxt");
    BalPerTxt = NamedBox("", "BalPerTxt");
    BalMinDurTxt = NamedBox("", "BalMinDurTxt");
    BalMaxDurTxt = NamedBox("", "BalMaxDurTxt");
    Err1Lbl = RedLabel("Volume should be in the range of 0~99%", "Err1Lbl");
    Err2Lbl = RedLabel("Too small duration may delete  part of pure low frequency sound", "Err2Lbl");
    Err3Lbl = RedLabel("Invalid duration", "Err3Lbl");
    Err4Lbl = RedLabel("Min. Invalid", "Err4Lbl");
    Err5Lbl = RedLabel("Max. Invalid", "Err5Lbl");
    BalUnitLbl = NamedLabel("(Seconds)", "BalUnitLbl");
    const char* minMax[3] = {"Min.:", "Max.:", "(Seconds)"};
    // The std::string temporary lives to the end of the full statement, so its c_str stays valid
    // through NamedLabel.
    for (size_t i = 0; i < 3; ++i) MinMaxLbl[i] = NamedLabel(minMax[i], ("MinMaxLbl" + std::to_string(i)).c_str());
    MakeButtons();

    ThresholdFrame = new QGroupBox("Silence threshold :");
    ThresholdFrame->setObjectName("ThresholdFrame");
    auto* t = new QGridLayout(ThresholdFrame);
    t->addWidget(NamedLabel("Volume threshold :"), 0, 0);
    t->addWidget(VolTxt, 0, 1);
    t->addWidget(NamedLabel("(% of total waveform height)"), 0, 2);
    t->addWidget(NamedLabel("Less than this will be considered as silence "), 1, 1, 1, 2);
    t->addWidget(Err1Lbl, 2, 1, 1, 2);
    t->addWidget(NamedLabel("Duration threshold :"), 3, 0);
    t->addWidget(DurTxt, 3, 1);
    t->addWidget(NamedLabel("(Seconds)"), 3, 2);
    t->addWidget(NamedLabel("More than this will be taken for processing"), 4, 1, 1, 2);
    t->addWidget(Err2Lbl, 5, 0, 1, 3);

    StyleFrame = new QGroupBox("Delete style :");
    StyleFrame->setObjectName("StyleFrame");
    auto* s = new QVBoxLayout(StyleFrame);
    const char* styles[3] = {nullptr, "Reduce to fixed duration", "Percentage duration"};
    // Only elements 1 and 2 are made, so the index matches SilenDelStyl and element 0 stays null.
    for (int i = 1; i <= 2; ++i) {
        DetStylOpn[static_cast<size_t>(i)] = Named<QRadioButton>(("DetStylOpn" + std::to_string(i)).c_str(), styles[i]);
        s->addWidget(DetStylOpn[static_cast<size_t>(i)]);
        connect(DetStylOpn[static_cast<size_t>(i)], &QRadioButton::clicked, this, [this, i] { DetStylOpn_Click(i); });
    }

    // The fixed length and the percentage share one place; one shows at a time.
    BalFrame = new QGroupBox;
    BalFrame->setObjectName("BalFrame");
    auto* b = new QGridLayout(BalFrame);
    b->addWidget(NamedLabel("Balance duration after deleting :"), 0, 0, 1, 3);
    // BalDurTxt and BalPerTxt share one cell; DetStylOpn_Click shows one and hides the other.
    b->addWidget(BalDurTxt, 1, 0);
    b->addWidget(BalPerTxt, 1, 0);
    b->addWidget(BalUnitLbl, 1, 1, 1, 2);
    b->addWidget(Err3Lbl, 2, 0, 1, 3);
    b->addWidget(MinMaxLbl[0], 3, 0);
    b->addWidget(BalMinDurTxt, 3, 1);
    b->addWidget(Err4Lbl, 3, 2);
    b->addWidget(MinMaxLbl[1], 4, 0);
    b->addWidget(BalMaxDurTxt, 4, 1);
    b->addWidget(Err5Lbl, 4, 2);
    b->addWidget(MinMaxLbl[2], 5, 1);

    auto* lower = new QHBoxLayout;
    lower->addWidget(StyleFrame);
    lower->addWidget(BalFrame, 1);
    auto* box = new QVBoxLayout(this);
    box->addWidget(ThresholdFrame);
    box->addLayout(lower);
    box->addLayout(ButtonRow(true));

    auto field = [](QLineEdit* c, const char* key, const char* def, double lo, double hi, const char* fallback,
                    const char* format) {
        return SettingField{.Control = c, .Section = GeneralSection, .Key = key, .Default = def, .Kind = SettingKind::Double,
                            .Lo = lo, .Hi = hi, .Fallback = fallback, .Format = format, .Store = SettingStore::AsNumber};
    };
    // Unary plus turns the capture-less lambda into the plain function pointer that BoxCheck
    // holds, so one test serves as both flag and refusal.
    const auto outside100 = [](double v) { return v < 0 || v >= 100; };
    // Flag and refusal can differ: a duration of exactly 0.005 shows the red label but lets the
    // focus go, and a maximum of 0.01 is flagged although only negatives or values over 100 are
    // refused.
    Checks = {
        {VolTxt, Err1Lbl, 0, +outside100, +outside100, "Volume threshold is not valid"},
        {DurTxt, Err2Lbl, 0, [](double v) { return v <= 0.005; }, [](double v) { return v < 0.005; },
         "Duration threshold is too small.\r\n(minimum is 0.005)"},
        {BalDurTxt, Err3Lbl, 1, [](double v) { return v < 0; }, [](double v) { return v < 0; }, "Balance duration invalid"},
        {BalPerTxt, Err3Lbl, 2, +outside100, +outside100, "Balance duration % invalid"},
        {BalMinDurTxt, Err4Lbl, 2, [](double v) { return v < 0 || v > 100; }, [](double v) { return v < 0 || v > 100; },
         "Balance Min. duration invalid"},
        {BalMaxDurTxt, Err5Lbl, 2, [](double v) { return v < 0.025 || v > 100; },
         [](double v) { return v < 0 || v > 100; }, "Balance Max. duration invalid"},
    };
    // Stored values out of range take the fallback; for the maximum the fallback, 60, is not the
    // default, 100.
    BindSettings({
        field(VolTxt, "SilenceVol", "1", 0, 100, "1", "0.00"),
        field(DurTxt, "SilenceDur", "0.1", 0.005, 100, "0.1", "0.00#"),
        field(BalDurTxt, "SilenBalDur", "1", 0, 100, "1", "0.00"),
        field(BalPerTxt, "SilenBalPer", "30", 0, 100, "30", "0.00"),
        field(BalMinDurTxt, "SilenMinDur", "0", 0, 100, "0", "0.00"),
        field(BalMaxDurTxt, "SilenMaxDur", "100", 0.025, 100, "60", "0.00"),
    });
    // Every box updates its label as its text changes and passes its focus events through
    // eventFilter.
    for (QLineEdit* e : {VolTxt, DurTxt, BalDurTxt, BalPerTxt, BalMinDurTxt, BalMaxDurTxt}) {
        connect(e, &QLineEdit::textChanged, this, [this, e] { Box_Change(e); });
        e->installEventFilter(this);
    }
    ClearStatusOver({HelpBtn});
    Form_Load();
}

const DelSilenFrm::BoxCheck* DelSilenFrm::CheckOf(const QLineEdit* box) const {
    for (const BoxCheck& c : Checks)
        if (c.Box == box) return c.Style == 0 || c.Style == SilenDelStyl ? &c : nullptr;
    return nullptr;
}

double DelSilenFrm::Value(const QLineEdit* box) { return ValClamped(box->text().toStdString()); }

void DelSilenFrm::Box_Change(QLineEdit* box) {
    // Boxes with no current check leave their label as it is.
    if (const BoxCheck* c = CheckOf(box)) c->Label->setVisible(c->Flagged(Value(box)));
}

bool DelSilenFrm::Box_Validate(QLineEdit* box) {
    const BoxCheck* c = CheckOf(box);
    if (!c || !c->Refused(Value(box))) return true;
    MsgBox(c->Message, vbOKOnly);
    return false;
}

void DelSilenFrm::Refocus(QLineEdit* box) {
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
}

bool DelSilenFrm::eventFilter(QObject* o, QEvent* e) {
    // Leaving a box by Tab or a click: a refused value keeps the focus there.
    // A window losing the focus as a whole (a message box, the window hidden)
    // is no leaving.
    auto* box = qobject_cast<QLineEdit*>(o);
    // Refusing stops a second refusal from being queued while one is pending; isVisible skips
    // focus lost while the window is hidden.
    if (box && e->type() == QEvent::FocusOut && !Refusing &&
        static_cast<QFocusEvent*>(e)->reason() != Qt::ActiveWindowFocusReason && isVisible()) {
        const BoxCheck* c = CheckOf(box);
        if (c && c->Refused(Value(box))) {
            Refusing = true;
            QPointer<QLineEdit> at(box);
            // Deferred to the event loop, so the message and Refocus run after the focus has moved
            // on, and Refocus can pull it back.
            QTimer::singleShot(0, this, [this, at] {
                // The QPointer turns null if the box is destroyed before the timer fires.
                if (at) {
                    Box_Validate(at);
                    Refocus(at);
                }
                Refusing = false;
            });
        }
    }
    return EntryForm::eventFilter(o, e);
}

void DelSilenFrm::OkBtn_Click() {
    // A click on OK takes the focus from a refused box, so it arrives while the refusal is
    // pending; it is dropped so the window does not close on a refused value.
    if (Refusing) return;
    CloseOk();
}

void DelSilenFrm::DetStylOpn_Click(int Index) {
    // Any index other than 1 selects the percentage style, 2.
    const bool fixed = Index == 1;
    SilenDelStyl = fixed ? 1 : 2;
    BalDurTxt->setVisible(fixed);
    BalPerTxt->setVisible(!fixed);
    BalUnitLbl->setText(fixed ? "(Seconds)" : "(% of original silence duration)");
    // The minimum and maximum apply only to the percentage style, so they are hidden with the
    // fixed style.
    for (QWidget* w : {static_cast<QWidget*>(BalMinDurTxt), static_cast<QWidget*>(BalMaxDurTxt),
                       static_cast<QWidget*>(MinMaxLbl[0]), static_cast<QWidget*>(MinMaxLbl[1]),
                       static_cast<QWidget*>(MinMaxLbl[2])})
        w->setVisible(!fixed);
}

void DelSilenFrm::Form_Load() {
    for (QLabel* l : {Err1Lbl, Err2Lbl, Err3Lbl, Err4Lbl, Err5Lbl}) l->hide();
    {
        // Blocked so that loading the six texts runs no Box_Change; each check runs once
        // afterwards, below.
        const QSignalBlocker b1(VolTxt), b2(DurTxt), b3(BalDurTxt), b4(BalPerTxt), b5(BalMinDurTxt), b6(BalMaxDurTxt);
        LoadSettings();
    }
    // Each box is checked as it is loaded; the minimum and the maximum come
    // after the style, so their checks see the style just loaded.
    for (QLineEdit* e : {VolTxt, DurTxt, BalDurTxt, BalPerTxt}) Box_Change(e);
    const std::string stored =
        InstalledEntryFormHost() ? InstalledEntryFormHost()->ReadSetting(GeneralSection, "SilenDelSty", "1") : "1";
    // Any stored style other than 2, including text that is not a number, gives the fixed style 1.
    const int index = SettingNumber(stored, INT32_MIN, INT32_MAX, 1) == 2 ? 2 : 1;
    DetStylOpn[static_cast<size_t>(index)]->setChecked(true);
    // setChecked does not emit clicked, so the handler is called directly to set SilenDelStyl and
    // which boxes show.
    DetStylOpn_Click(index);
    Box_Change(BalMinDurTxt);
    Box_Change(BalMaxDurTxt);
}

void DelSilenFrm::Form_Unload() {
    // Cancel, or closing the window, stores nothing.
    if (!OkClicked) return;
    StoreSettings();
    // The style is not a bound box, so it is written on its own; with no installed host it is not
    // stored.
    if (IEntryFormHost* h = InstalledEntryFormHost())
        h->WriteSetting(GeneralSection, "SilenDelSty", DetStylOpn[2]->isChecked() ? "2" : "1");
}

} // namespace zv
