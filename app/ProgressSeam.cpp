#include "app/ProgressSeam.h"

namespace zv {

namespace {
IProgressBar* g_bar = nullptr;
}

IProgressBar* CoreProgressBar() { return g_bar; }
void SetCoreProgressBar(IProgressBar* bar) { g_bar = bar; }

} // namespace zv
