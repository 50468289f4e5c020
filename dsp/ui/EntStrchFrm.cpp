/*
 * Builds the Stretch/Shrink entry window: start and end percentage boxes in slots 1 and 2 of
 * three-element arrays (slot 0 stays null), a two-values tick and a move-audio tick. Box changes
 * and tick clicks go to the EndFollowsStart and UseTwoClicked helpers, which keep the end box a
 * disabled copy of the start until the tick is set.
 */
#include "dsp/ui/EntStrchFrm.h"
#include "dsp/ui/EntDurFrm.h"
#include "platform/qt/Named.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zv {

EntStrchFrm::EntStrchFrm(QWidget* parent) : EntryForm(parent) {
    setObjectName("EntStrchFrm");
    setWindowTitle(" Enter Percentage");
    EnterValTxt[1] = NamedBox("", "EnterValTxt1");
    EnterValTxt[2] = NamedBox("", "EnterValTxt2");
    StaEndLbl[1] = NamedLabel("Start:", "StaEndLbl1");
    StaEndLbl[2] = NamedLabel("End:", "StaEndLbl2");
    Label1[0] = NamedLabel("Enter Percentage:");
    Label1[1] = NamedLabel("(10 to 1000 %)");
    UseTwoChk = Named<QCheckBox>("UseTwoChk", "Use Two Values");
    MoveAudioChk = Named<QCheckBox>("MoveAudioChk", "Move the following audio");
    MakeButtons("OK", "Cancel", nullptr);

    auto* grid = new QGridLayout;
    grid->addWidget(Label1[0], 0, 0, 1, 2);
    grid->addWidget(StaEndLbl[1], 1, 0);
    grid->addWidget(EnterValTxt[1], 1, 1);
    grid->addWidget(Label1[1], 1, 2);
    grid->addWidget(StaEndLbl[2], 2, 0);
    grid->addWidget(EnterValTxt[2], 2, 1);
    grid->addWidget(UseTwoChk, 3, 0, 1, 3);
    grid->addWidget(MoveAudioChk, 4, 0, 1, 3);
    auto* box = new QVBoxLayout(this);
    box->addLayout(grid);
    box->addLayout(ButtonRow(true));

    // Matches UseTwoChk, which starts unticked, so the end box begins as a follower of the start
    // box.
    EnterValTxt[2]->setEnabled(false);
    for (int i = 1; i <= 2; ++i)
        connect(EnterValTxt[static_cast<size_t>(i)], &QLineEdit::textChanged, this, [this, i] { EnterValTxt_Change(i); });
    connect(UseTwoChk, &QCheckBox::clicked, this, &EntStrchFrm::UseTwoChk_Click);
    ClearStatusOver({EnterValTxt[1], EnterValTxt[2], MoveAudioChk});
}

void EntStrchFrm::EnterValTxt_Change(int) { EndFollowsStart(EnterValTxt[1], EnterValTxt[2], UseTwoChk); }

void EntStrchFrm::UseTwoChk_Click() { UseTwoClicked(EnterValTxt[1], EnterValTxt[2], UseTwoChk); }

} // namespace zv
