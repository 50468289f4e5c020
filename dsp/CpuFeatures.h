#pragma once
// What the processor offers beyond the baseline the program is built for.
// Loops built for it run more values per instruction with the same results.
//
// ZENTAVO_VECTOR_WIDTH (plain, avx2 or avx512) caps the width the loops use,
// so that the narrower forms run, and can be compared, on any machine (or
// under a tool that lacks the wider instructions); it never widens past what
// the processor has. Each process image reads it once: the programs and each
// library they load.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <strings.h>

namespace zv {

enum class VectorWidth { Plain, Avx2, Avx512 };

inline const char* VectorWidthName(VectorWidth w) {
    return w == VectorWidth::Avx512 ? "avx512" : w == VectorWidth::Avx2 ? "avx2" : "plain";
}

// The widest the processor has. AVX-512 counts with its double-word and
// quad-word forms, and with AVX2, which its forms use too.
inline VectorWidth MachineVectorWidth() {
#if defined(__x86_64__) || defined(__i386__)
    static const VectorWidth have = !__builtin_cpu_supports("avx2") ? VectorWidth::Plain
                                    : __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")
                                        ? VectorWidth::Avx512
                                        : VectorWidth::Avx2;
    return have;
#else
    return VectorWidth::Plain;
#endif
}

// The width a setting leaves a processor of width 'machine': the narrower of
// the two. No setting (null or empty) leaves the machine's, and so does one
// that names no width, which 'complaint' then explains.
inline VectorWidth CappedVectorWidth(VectorWidth machine, const char* setting, std::string* complaint = nullptr) {
    if (!setting || !*setting) return machine;
    for (VectorWidth w : {VectorWidth::Plain, VectorWidth::Avx2, VectorWidth::Avx512})
        if (strcasecmp(setting, VectorWidthName(w)) == 0) return std::min(machine, w);
    if (complaint)
        *complaint = std::string("ZENTAVO_VECTOR_WIDTH=") + setting +
                     " is not plain, avx2 or avx512: the processor's own width, " + VectorWidthName(machine) +
                     ", is used.";
    return machine;
}

// The width in use: the processor's, capped by ZENTAVO_VECTOR_WIDTH.
inline VectorWidth UsedVectorWidth() {
    static const VectorWidth used = [] {
        std::string complaint;
        const VectorWidth w = CappedVectorWidth(MachineVectorWidth(), std::getenv("ZENTAVO_VECTOR_WIDTH"), &complaint);
        if (!complaint.empty()) std::fprintf(stderr, "%s\n", complaint.c_str());
        return w;
    }();
    return used;
}

inline bool HaveAvx2() { return UsedVectorWidth() >= VectorWidth::Avx2; }

inline bool HaveAvx512() { return UsedVectorWidth() >= VectorWidth::Avx512; }

} // namespace zv
