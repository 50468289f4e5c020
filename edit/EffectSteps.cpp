/*
 * Two helpers that the format and effect commands share: a length check against the sample limit a
 * file can hold, and a held-or-new result buffer.
 */
#include "edit/EffectSteps.h"
#include "platform/Dialogs.h"

namespace zv {

bool FitsFile(int64_t newLength, const std::string& title) {
    if (newLength <= INT32_MAX) return true;
    MsgBox("The result would be longer than a file can hold (2147483647 samples).", vbOKOnly, title);
    return false;
}

BlockCarrBuffClass& Held(std::unique_ptr<BlockCarrBuffClass>& p) {
    if (!p) p = std::make_unique<BlockCarrBuffClass>();
    return *p;
}

} // namespace zv
