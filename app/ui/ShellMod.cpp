/*
 * ShellOpen hands its target unchanged to OpenWebAddress; nothing else happens here.
 */
#include "app/ui/ShellMod.h"
#include "platform/qt/HelpOpener.h"

namespace zv {

void ShellOpen(const std::string& target) { OpenWebAddress(target); }

} // namespace zv
