#pragma once
// What the processor offers beyond the baseline the program is built for.
// Loops built for it run more values per instruction with the same results.

namespace zv {

inline bool HaveAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
#else
    return false;
#endif
}

// AVX-512 with its double-word and quad-word forms.
inline bool HaveAvx512() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool have = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
    return have;
#else
    return false;
#endif
}

} // namespace zv
