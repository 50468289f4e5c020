#include <gtest/gtest.h>
#include <cstdlib>

int main(int argc, char** argv) {
    setenv("ZENTAVO_AUDIO", "sim", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
