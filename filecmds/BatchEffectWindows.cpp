/*
 * Prepares the single-file Stretch/Shrink and Equalize windows for a batch run and returns the
 * values the user entered.
 */
#include "filecmds/BatchEffectWindows.h"
#include "app/AppGlobals.h"
#include "dsp/ui/EntStrchFrm.h"
#include "dsp/ui/eqliz/EqlizFrm.h"
#include "filecmds/BatchProcessMod.h"
#include "mainwin/MotherFrm.h"
#include "platform/Dialogs.h"
#include "platform/VbNum.h"
#include <QCheckBox>
#include <QLineEdit>


namespace zv {

namespace {
constexpr int StretchHelpTopic = 590;
}

bool AskBatchStretch(double& P1, double& P2) {
    EntStrchFrm f(MotherForm);
    f.setWindowTitle("Enter Percentage to Stretch/Shrink");
    f.EnterValTxt[1]->setText("150");
    f.EnterValTxt[2]->setText("150");
    f.HelpContextID = StretchHelpTopic;
    f.MoveAudioChk->hide();
    f.UseTwoChk->setChecked(false);
    f.EnterValTxt[2]->setEnabled(false);
    // Ask repeats until both values pass StretchValuesAccepted (10 to 1000, and not both 100) or
    // the user cancels. An entry of 5 shows "Invalid Entry" and then the window again with the
    // typed text.
    while (f.Ask()) {
        P1 = Val(f.EnterValTxt[1]->text().toStdString());
        P2 = f.UseTwoChk->isChecked() ? Val(f.EnterValTxt[2]->text().toStdString()) : P1;
        if (StretchValuesAccepted(P1, P2)) return true;
        MsgBox("Invalid Entry", vbOKOnly, AppTitle);
    }
    return false;
}

LongList AskBatchEqualizer(int32_t Mode) {
    EqlizFrm f(MotherForm);
    f.SetWorkingMode(Mode == 1 ? EqlizMode::BandPass : EqlizMode::Equalizer, true);
    // The result of Ask is ignored here; BatchEqualize treats a returned Count of 0 as a cancel.
    f.Ask();
    return f.EqBandLevels;
}

} // namespace zv
