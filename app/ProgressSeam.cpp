#include "app/ProgressSeam.h"
#include "app/UserInterface.h"

namespace zv {

IProgressBar* CoreProgressBar() { return Ui().ProgressBar(); }

} // namespace zv
