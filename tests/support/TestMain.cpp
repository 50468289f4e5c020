#include "dsp/CpuFeatures.h"
#include "tests/support/TestSupport.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    zvtest::UseOwnHome();
    setenv("ZENTAVO_AUDIO", "sim", 0);
    ::testing::InitGoogleTest(&argc, argv);
    // A run at a vector width the processor lacks would only repeat a
    // narrower one: it is skipped, as CTest reads exit status 77.
    const zv::VectorWidth asked = zv::CappedVectorWidth(zv::VectorWidth::Avx512, std::getenv("ZENTAVO_VECTOR_WIDTH"));
    if (asked > zv::MachineVectorWidth() && !GTEST_FLAG_GET(list_tests)) {
        std::printf("Skipped: this processor has no %s (ZENTAVO_VECTOR_WIDTH)\n", zv::VectorWidthName(asked));
        return 77;
    }
    int rc = RUN_ALL_TESTS();
    zvtest::RemoveTestRoot();
    return rc;
}
