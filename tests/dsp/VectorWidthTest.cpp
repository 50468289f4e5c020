// ZENTAVO_VECTOR_WIDTH caps the vector width the kernels choose, so that the
// narrower forms run on any machine; the suite's kernel and hash tests run
// once per width with it set.
#include "dsp/CpuFeatures.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

using namespace zv;

// Asked of the processor here, apart from the code under test.
TEST(VectorWidth, TheFormsChosenAreTheWidestTheCapAllows) {
    const char* cap = std::getenv("ZENTAVO_VECTOR_WIDTH");
    std::string asked = cap ? cap : "";
    std::transform(asked.begin(), asked.end(), asked.begin(), [](unsigned char c) { return std::tolower(c); });
#if defined(__x86_64__) || defined(__i386__)
    const bool avx2 = __builtin_cpu_supports("avx2");
    const bool avx512 = avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
#else
    const bool avx2 = false, avx512 = false;
#endif
    SCOPED_TRACE("ZENTAVO_VECTOR_WIDTH=" + asked);
    EXPECT_EQ(HaveAvx2(), avx2 && asked != "plain");
    EXPECT_EQ(HaveAvx512(), avx512 && asked != "plain" && asked != "avx2");
}

TEST(VectorWidth, ASettingNarrowsTheMachinesWidthButNeverWidensIt) {
    using W = VectorWidth;
    struct Case { W Machine; const char* Setting; W Used; bool Complains; };
    const Case cases[] = {
        {W::Avx512, nullptr, W::Avx512, false}, {W::Avx512, "", W::Avx512, false},
        {W::Avx512, "plain", W::Plain, false},  {W::Avx512, "avx2", W::Avx2, false},
        {W::Avx512, "avx512", W::Avx512, false}, {W::Avx512, "AVX2", W::Avx2, false},
        {W::Avx2, "avx512", W::Avx2, false},    {W::Plain, "avx2", W::Plain, false},
        {W::Avx2, "plain", W::Plain, false},
        // Not a width: the machine's own, and a word why.
        {W::Avx512, "avx", W::Avx512, true},    {W::Avx2, "sse2", W::Avx2, true},
        {W::Avx512, " avx2", W::Avx512, true},  {W::Plain, "avx512 ", W::Plain, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(VectorWidthName(c.Machine)) + ", setting " + (c.Setting ? c.Setting : "(none)"));
        std::string complaint;
        EXPECT_EQ(CappedVectorWidth(c.Machine, c.Setting, &complaint), c.Used);
        EXPECT_EQ(!complaint.empty(), c.Complains) << complaint;
        if (c.Complains) {
            EXPECT_NE(complaint.find(std::string("=") + c.Setting + " is not"), std::string::npos) << complaint;
            EXPECT_NE(complaint.find(VectorWidthName(c.Machine)), std::string::npos) << complaint;
        }
    }
}
