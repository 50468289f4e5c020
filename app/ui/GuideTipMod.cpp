/*
 * Shows a modal guide tip and records in UserGuide.ini which tips the user has ticked as known.
 * Each tip is keyed by the caller's key or by the start of its message. Ticking and pressing OK
 * stores the key as "Yes"; any other close resets the run count to zero. The fifth acknowledgement
 * in a row brings one reminder tip.
 */
#include "app/ui/GuideTipMod.h"
#include "app/AppGlobals.h"
#include "app/Settings.h"
#include "app/ui/UserGuideFrm.h"
#include "mainwin/MotherFrm.h"
#include "platform/Paths.h"
#include <QCheckBox>
#include <QLabel>
#include <QString>

namespace zv {

int32_t GuideTipsAckInRow = 0;

namespace {
const char* const kSection = "I Know";
const char* const kReminder =
    "If you don't like to see this guide message at all, go to Options through menu and put this off.";
} // namespace

std::string UserGuideIniPath() { return JoinPath(AppPath, "UserGuide.ini"); }

std::string GuideTipKey(const std::string& message, const std::string& key) {
    if (!key.empty()) return key;
    // Characters, not bytes: a cut must not split a UTF-8 sequence.
    return QString::fromStdString(message).left(50).toStdString();
}

void ShowUserGuideTip(const std::string& message, const std::string& key, bool forceShow) {
    if (!ShowNewUserGuide) return;
    const std::string k = GuideTipKey(message, key);
    const std::string ini = UserGuideIniPath();
    // A key that is absent reads as "No", so any value other than "Yes" counts as not known.
    const bool known = ReadIniFile(kSection, k, "No", ini) == "Yes";
    if (!forceShow && known) return;

    bool acknowledged = false;
    {
        UserGuideFrm form;
        form.GuideLbl->setText(QString::fromStdString(message));
        form.IKnowChk->setChecked(known);
        form.IKnowChk->setEnabled(!known);
        form.ShowModal();
        // The close box unloads the window before the tick is read.
        acknowledged = form.OkClicked && form.IKnowChk->isChecked();
        if (acknowledged) {
            ++GuideTipsAckInRow;
            WriteIniFile(kSection, k, "Yes", ini);
        } else {
            GuideTipsAckInRow = 0;
        }
        form.Form_QueryUnload();
    }
    // The form's scope has ended before this call, so only one tip window is open at a time. The
    // reminder's empty key makes its own first 50 characters its key.
    if (acknowledged && GuideTipsAckInRow == 5) ShowUserGuideTip(kReminder, "", false);
}

} // namespace zv
