#pragma once
// The formats fixture with the program's windows answering the core's
// questions; a test's form hook is removed after each test.
#include "platform/qt/FormSeam.h"
#include "tests/formats/FormatsTestSupport.h"
#include "tests/support/WindowsAnswer.h"
#include <optional>

namespace zvtest {

class FormatsWindowFixture : public FormatsFixture {
protected:
    void SetUp() override {
        FormatsFixture::SetUp();
        Windows.emplace(Script);
    }
    void TearDown() override {
        zv::SetFormHook({});
        Windows.reset();
        FormatsFixture::TearDown();
    }
    std::optional<WindowsAnswer> Windows;
};

} // namespace zvtest
