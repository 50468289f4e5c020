/*
 * Builds the Convert to Mono window: three radio buttons in one column, the first checked on
 * construction, with OK and Cancel and no Help. Choice reports the checked button by its position.
 */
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
    MakeButtons("Ok", "Cancel", nullptr);
    box->addLayout(ButtonRow(true));
    ClearStatusOver({});
}

int32_t CompMonoFrm::Choice() const {
    for (size_t i = 0; i < 3; ++i)
        if (MonoOpn[i]->isChecked()) return static_cast<int32_t>(i);
    return -1;
}

} // namespace zv
