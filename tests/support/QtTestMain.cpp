#include "platform/qt/TrappingApplication.h"
#include "tests/support/TestSupport.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

int main(int argc, char** argv) {
    zvtest::UseOwnHome();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("ZENTAVO_AUDIO", "sim", 0);
    // Qt's runtime folder goes with the test run, not into the temporary folder.
    if (!getenv("XDG_RUNTIME_DIR")) {
        std::string runtime = zvtest::FreshFolder("runtime");
        chmod(runtime.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    int rc;
    {
        // The program's own application object, so handlers run under its trap
        // here too. It ends before the root is removed, with what it writes as it ends.
        zv::TrappingApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        rc = RUN_ALL_TESTS();
    }
    zvtest::RemoveTestRoot();
    return rc;
}
