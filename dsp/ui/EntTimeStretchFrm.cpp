/*
 * Builds the time-stretch window on PercentChoiceForm: the first way shows the current duration, a
 * box for the new one and a limit label, the second the shared percentage box, with a move-audio
 * tick below both. Only the percentage is bound to settings and StoreFirstWay is not overridden,
 * so the duration controls are filled and read by the caller alone.
 */
#include "dsp/ui/EntTimeStretchFrm.h"
#include "platform/qt/Named.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zv {

EntTimeStretchFrm::EntTimeStretchFrm(QWidget* parent)
    : PercentChoiceForm(parent, "StretchTypeOpn", "Stretch by Time", "Stretch by Percentage", "TimeStretchType",
                        "TimeStretchPercent") {
    setObjectName("EntTimeStretchFrm");
    setWindowTitle(" Choose the Time Stretch value");
    TimeLbl[0] = NamedLabel("Current Duration:", "TimeLbl0");
    TimeLbl[1] = NamedLabel("Enter new Duration:", "TimeLbl1");
    CurTimeValLbl = NamedLabel("", "CurTimeValLbl");
    EnterTimeValTxt = NamedBox("", "EnterTimeValTxt");
    TimeLimitLbl = NamedLabel("", "TimeLimitLbl");
    MoveAudioChk = Named<QCheckBox>("MoveAudioChk", "Move the following audio");
    // These are shown only while "Stretch by Time" is chosen; the list must exist before
    // LoadChoice.
    FirstWay = {TimeLbl[0], TimeLbl[1], CurTimeValLbl, EnterTimeValTxt, TimeLimitLbl};
    MakeButtons("OK", "Cancel", nullptr);

    auto* grid = new QGridLayout;
    grid->addWidget(StretchTypeOpn[0], 0, 0, 1, 3);
    grid->addWidget(TimeLbl[0], 1, 0);
    grid->addWidget(CurTimeValLbl, 1, 1);
    grid->addWidget(TimeLbl[1], 2, 0);
    grid->addWidget(EnterTimeValTxt, 2, 1);
    grid->addWidget(TimeLimitLbl, 2, 2);
    grid->addWidget(StretchTypeOpn[1], 3, 0, 1, 3);
    grid->addLayout(PercentRow(), 4, 0, 1, 3);
    grid->addWidget(MoveAudioChk, 5, 0, 1, 3);
    auto* box = new QVBoxLayout(this);
    box->addLayout(grid);
    box->addLayout(ButtonRow(true));

    // The duration box has no settings row, so after OK only the percentage and the choice are
    // stored.
    BindSettings({PercentField()});
    LoadChoice();
    ClearStatusOver({EnterTimeValTxt, EnterPerValTxt, MoveAudioChk});
}

} // namespace zv
