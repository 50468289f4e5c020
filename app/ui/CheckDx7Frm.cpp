/*
 * Builds a modal window with a message label, a note, a read-only text box and an OK button, lays
 * them out top to bottom, then runs Form_Load, which may replace the default message. Form_Load
 * overwrites that message when GetDirectXVersion reports 0 or a version below 9. The OK button
 * unloads the form.
 */
#include "app/ui/CheckDx7Frm.h"
#include "app/DirectXMod.h"
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zv {

CheckDx7Frm::CheckDx7Frm(QWidget* parent) : ModalForm(parent) {
    setObjectName("CheckDx7Frm");
    setWindowTitle(" DirectX7 or higher is recommended for better Play/Record management:");
    auto* lay = new QVBoxLayout(this);
    // Only element 1 of Msg1Lbl is created, so element 0 stays null; its text is the default that
    // Form_Load keeps for version 9 or higher.
    Msg1Lbl[1] = new QLabel("A higher version of DirectX is found in your PC. So it is fine.", this);
    Msg1Lbl[1]->setObjectName("Msg1Lbl");
    Msg1Lbl[1]->setWordWrap(true);
    NoteLbl = new QLabel("Note: DirectX9 or higher is needed for Win98/95/Me/2000", this);
    Dx7LinksTxt = new QPlainTextEdit(this);
    Dx7LinksTxt->setReadOnly(true);
    // On this platform "DirectX" stands for the sound device: say where it comes from.
    Dx7LinksTxt->setPlainText("Sound output here comes from ALSA (package alsa-utils, libasound2).\n"
                              "Choose the device with ZENTAVO_PCM_OUT (default: \"default\").");
    OkBtn = new QPushButton("OK", this);
    OkBtn->setObjectName("OkBtn");
    lay->addWidget(Msg1Lbl[1]);
    lay->addWidget(NoteLbl);
    lay->addWidget(Dx7LinksTxt);
    lay->addWidget(OkBtn);
    connect(OkBtn, &QPushButton::clicked, this, &CheckDx7Frm::OkBtn_Click);
    // Must follow the creation of Msg1Lbl[1], which Form_Load writes into.
    Form_Load();
}

void CheckDx7Frm::Form_Load() {
    int32_t v = GetDirectXVersion();
    const QString tail = "\nThis software requires DirectX9 to run.\nPlease install DirectX9 (or higher) before running it";
    // A result of 0 means detection failed. A result of 7 gives "An earlier version (DirectX7) is
    // found in your PC." with the install request appended.
    if (v == 0)
        Msg1Lbl[1]->setText("There was an error detecting DirectX version in your PC." + tail);
    else if (v < 9)
        Msg1Lbl[1]->setText("An earlier version (DirectX" + QString::number(v) + ") is found in your PC." + tail);
}

void CheckDx7Frm::OkBtn_Click() { Unload(); }

} // namespace zv
