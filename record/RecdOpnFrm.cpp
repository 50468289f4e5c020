#include "record/RecdOpnFrm.h"
#include "platform/VbNum.h"
#include "platform/qt/Named.h"
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zv {

namespace {
constexpr int RecdOpnHelpTopic = 831;
// The number a text begins with, as a Single.
float LeadingNumber(const QString& text) { return static_cast<float>(ValClamped(text.toStdString())); }
} // namespace

RecdOpnFrm::RecdOpnFrm(QWidget* parent) : EntryForm(parent) {
    setObjectName("RecdOpnFrm");
    setWindowTitle(" Advanced Recording Options:");
    HelpContextID = RecdOpnHelpTopic;
    auto* root = new QVBoxLayout(this);
    auto* silence = new QGroupBox("Insert silence with hot keys:");
    auto* g = new QGridLayout(silence);
    const char* lengths[6] = {"", "1.00", "2.00", "3.00", "4.00", "10.00"};
    for (int i = 1; i <= 5; ++i) {
        const std::string n = std::to_string(i);
        InstSilenChk[i] = Named<QCheckBox>(("InstSilenChk" + n).c_str(),
                                           QString::fromStdString("Hotkey \"" + n + "\" to insert"));
        InstSilenTxt[i] = Named<QLineEdit>(("InstSilenTxt" + n).c_str(), lengths[i]);
        InstSilenTxt[i]->installEventFilter(this);
        g->addWidget(InstSilenChk[i], i, 0);
        g->addWidget(InstSilenTxt[i], i, 1);
        g->addWidget(new QLabel("Seconds"), i, 2);
    }
    root->addWidget(silence);
    auto* marks = new QGroupBox("Insert bookmark with hot keys:");
    auto* m = new QVBoxLayout(marks);
    InstBkMrkChk[1] = Named<QCheckBox>("InstBkMrkChk1", "Hotkey \"B\" to add a new bookmark");
    InstBkMrkChk[2] = Named<QCheckBox>("InstBkMrkChk2", "Hotkey \"N\" to adjust last bookmark range");
    for (int i = 1; i <= 2; ++i) {
        m->addWidget(InstBkMrkChk[i]);
        connect(InstBkMrkChk[i], &QCheckBox::clicked, this, [this] { InstBkMrkChk_Click(); });
    }
    root->addWidget(marks);
    MakeButtons();
    root->addLayout(ButtonRow(true));
}

void RecdOpnFrm::InstBkMrkChk_Click() {
    if (InstBkMrkChk[1]->isChecked()) {
        InstBkMrkChk[2]->setEnabled(true);
    } else {
        InstBkMrkChk[2]->setChecked(false);
        InstBkMrkChk[2]->setEnabled(false);
    }
}

bool RecdOpnFrm::InstSilenTxt_Validate(int Index) {
    QLineEdit* box = InstSilenTxt[static_cast<size_t>(Index)];
    const float v = LeadingNumber(box->text());
    if (v >= 0.1f && v <= 100.0f) return true;
    box->setText(v < 0.1f ? "0.10" : "100.00");
    return false;
}

bool RecdOpnFrm::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::FocusOut)
        for (int i = 1; i <= 5; ++i)
            if (o == InstSilenTxt[i] && isVisible() && !InstSilenTxt_Validate(i)) {
                // The focus stays in the box until its value is in range.
                InstSilenTxt[i]->setFocus();
                return false;
            }
    return EntryForm::eventFilter(o, e);
}

bool EditHotKeyOptions(RecordOptions& o) {
    RecdOpnFrm f;
    for (int i = 1; i <= 5; ++i) {
        f.InstSilenChk[i]->setChecked(o.InsSilen[i]);
        f.InstSilenTxt[i]->setText(QString::fromStdString(Format(o.InsSilenVal[i], "0.00")));
    }
    f.InstBkMrkChk[1]->setChecked(o.HotBkMrkB);
    f.InstBkMrkChk[2]->setEnabled(o.HotBkMrkB);
    f.InstBkMrkChk[2]->setChecked(o.HotBkMrkB && o.HotBkMrkN);
    f.ShowModal();
    if (!f.OkClicked) return false;
    for (int i = 1; i <= 5; ++i) {
        o.InsSilen[i] = f.InstSilenChk[i]->isChecked();
        o.InsSilenVal[i] = LeadingNumber(f.InstSilenTxt[i]->text());
    }
    o.HotBkMrkB = f.InstBkMrkChk[1]->isChecked();
    o.HotBkMrkN = o.HotBkMrkB && f.InstBkMrkChk[2]->isChecked();
    return true;
}

} // namespace zv
