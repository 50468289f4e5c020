#pragma once
// For window tests: the program's windows answer the core's questions (as
// QtUserInterface has them do) while message boxes go to the test's script.
#include "app/ui/QtUserInterface.h"

namespace zvtest {

class WindowsAnswer {
public:
    explicit WindowsAnswer(zv::IDialogs& script) : Windows(&script), Use(Windows) {}
    zv::QtUserInterface Windows;
    zv::ScopedUserInterface Use;
};

} // namespace zvtest
