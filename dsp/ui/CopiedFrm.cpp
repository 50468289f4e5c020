/*
 * Builds the notice shown after a copy: three labels above a lone OK button. The first two are
 * left empty for the caller, and the third holds a fixed note.
 */
#include "dsp/ui/CopiedFrm.h"
#include "mainwin/MotherFrm.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zv {

CopiedFrm::CopiedFrm(QWidget* parent) : EntryForm(parent) {
    setObjectName("CopiedFrm");
    setWindowTitle(" Wave samples placed in private ClipBoard");
    auto* box = new QVBoxLayout(this);
    for (size_t i = 0; i < 3; ++i) {
        SamplesLbl[i] = NamedLabel("");
        SamplesLbl[i]->setObjectName(QString("SamplesLbl%1").arg(i));
        box->addWidget(SamplesLbl[i]);
    }
    // The note is the long line, so it wraps; the minimum width below keeps it from squeezing into
    // a tall column.
    SamplesLbl[2]->setWordWrap(true);
    SamplesLbl[2]->setText("Note: You can paste it anywhere in this wave file or in another instance of this "
                           "program. Several instances can run at the same time to edit several files.");
    MakeButtons("OK", nullptr, nullptr);
    box->addLayout(ButtonRow(true));
    setMinimumWidth(420);
}

// The form lives on the stack with the main window as parent; ShowModal blocks until OK, and the
// window is destroyed when this returns.
void ShowCopiedNotice(const std::string& line0, const std::string& line1) {
    CopiedFrm form(MotherForm);
    form.SamplesLbl[0]->setText(QString::fromStdString(line0));
    form.SamplesLbl[1]->setText(QString::fromStdString(line1));
    form.ShowModal();
}

} // namespace zv
