#include "app/ui/GuideTipMod.h"
#include "app/AppGlobals.h"
#include "mainwin/MotherFrm.h"

namespace zv {

void ShowUserGuideTip(const std::string& message, const std::string&, bool forceShow) {
    // Until the guide window exists the tip goes to the status line.
    if (ShowNewUserGuide || forceShow) ShowStatusText(message);
}

} // namespace zv
