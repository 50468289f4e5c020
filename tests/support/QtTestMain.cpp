#include <QApplication>
#include "tests/support/TestSupport.h"
#include <gtest/gtest.h>
#include <cstdlib>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("ZENTAVO_AUDIO", "sim", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    zvtest::RemoveTestRoot();
    return rc;
}
