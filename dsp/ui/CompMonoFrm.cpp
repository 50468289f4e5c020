#include "dsp/ui/CompMonoFrm.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zv {

CompMonoFrm::CompMonoFrm(QWidget* parent) : EntryForm(parent) {
    setObjectName("CompMonoFrm");
    setWindowTitle("Convert to Mono");
    const char* const texts[3] = {"Trench Right Channel", "Trench Left Channel", "Merge Both Channels"};
    auto* box = new QVBoxLayout(this);
    box->addWidget(NamedLabel("Choose your option:"));
    for (size_t i = 0; i < 3; ++i) {
        MonoOpn[i] = new QRadioButton(QString::fromUtf8(texts[i]), this);
        MonoOpn[i]->setObjectName(QString("MonoOpn%1").arg(i));
        box->addWidget(MonoOpn[i]);
    }
    MonoOpn[0]->setChecked(true);
    OkBtn = NamedButton("Ok", "OkBtn");
    CancelBtn = NamedButton("Cancel", "CancelBtn");
    OkBtn->setDefault(true);
    box->addLayout(ButtonRow({OkBtn, CancelBtn}));
    connect(OkBtn, &QPushButton::clicked, this, &CompMonoFrm::OkBtn_Click);
    connect(CancelBtn, &QPushButton::clicked, this, &CompMonoFrm::CancelBtn_Click);
    ClearStatusOver({});
}

int32_t CompMonoFrm::Choice() const {
    for (size_t i = 0; i < 3; ++i)
        if (MonoOpn[i]->isChecked()) return static_cast<int32_t>(i);
    return -1;
}

void CompMonoFrm::OkBtn_Click() { CloseOk(); }
void CompMonoFrm::CancelBtn_Click() { CloseCancel(); }

} // namespace zv
