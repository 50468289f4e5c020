/*
 * Shows a modal window with a file line and five reply buttons, and records which one was pressed.
 * Each button's "&" letter also answers when typed alone. AskSaveReply builds the window, shows it
 * and returns the button number, or 0 when it was closed without one.
 */
#include "filecmds/SaveDialogFrm.h"
#include "platform/Dialogs.h"
#include "platform/qt/FontMap.h"
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zv {

SaveDialogFrm::SaveDialogFrm(QWidget* parent) : ModalForm(parent) {
    setObjectName("SaveDialogFrm");
    setFont(MakeFont("Tahoma", 8.25));
    auto* lay = new QVBoxLayout(this);
    FileRemLbl = new QLabel("Do you want to save it?", this);
    FileRemLbl->setObjectName("FileRemLbl");
    Label1 = new QLabel("Do you want to save it?", this);
    Label1->setObjectName("Label1");
    lay->addWidget(FileRemLbl);
    lay->addWidget(Label1);
    auto* row = new QHBoxLayout();
    // A letter of its own for each, as the answers of a message box have.
    const char* captions[6] = {"", "&Yes", "Yes to &All", "&No", "N&o to all", "&Cancel"};
    for (int i = 1; i <= 5; ++i) {
        ReplyBtn[i] = new QPushButton(captions[i], this);
        ReplyBtn[i]->setObjectName(QString("ReplyBtn%1").arg(i));
        // No button becomes the default through focus, so Enter does not pick an answer by itself.
        ReplyBtn[i]->setAutoDefault(false);
        connect(ReplyBtn[i], &QPushButton::clicked, this, [this, i] { ReplyBtn_Click(i); });
        row->addWidget(ReplyBtn[i]);
    }
    lay->addLayout(row);
    Form_Load();
}

void SaveDialogFrm::Form_Load() { setWindowTitle(QString::fromStdString(" " + AppTitle)); }

void SaveDialogFrm::keyPressEvent(QKeyEvent* e) {
    // A button's letter alone answers, as in a message box (with Alt it is
    // the button's own shortcut).
    if (!(e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        for (int i = 1; i <= 5; ++i) {
            // mnemonic gives the Alt+letter sequence for the "&" letter; key() drops the Alt, so
            // "Yes to &All" answers to a plain A.
            const QKeySequence letter = QKeySequence::mnemonic(ReplyBtn[i]->text());
            if (!letter.isEmpty() && letter[0].key() == e->key()) {
                ReplyBtn[i]->click();
                return;
            }
        }
    // Keys that match no button, and Ctrl or Meta combinations, get the base form's handling.
    ModalForm::keyPressEvent(e);
}

void SaveDialogFrm::ReplyBtn_Click(int Index) {
    ButtonNoClicked = Index;
    Unload();
}

int32_t AskSaveReply(const std::string& fileLine) {
    SaveDialogFrm form;
    form.FileRemLbl->setText(QString::fromStdString(fileLine));
    // Reset so that a window closed through its close box returns 0.
    form.ButtonNoClicked = 0;
    form.ShowModal();
    return form.ButtonNoClicked;
}

} // namespace zv
