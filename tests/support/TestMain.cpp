#include "tests/support/TestSupport.h"
#include <gtest/gtest.h>
#include <cstdlib>

int main(int argc, char** argv) {
    setenv("ZENTAVO_AUDIO", "sim", 0);
    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    zvtest::RemoveTestRoot();
    return rc;
}
