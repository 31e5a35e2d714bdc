// SPDX-License-Identifier: Zlib
// The one run-time choice of vector paths: what the processor offers, unless
// MORVIT_CPU=baseline asks for the scalar paths everywhere.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/pc.h"

namespace {

unsigned processor_paths() {
#if defined(__x86_64__) || defined(__i386__)
    const bool foundation = __builtin_cpu_supports("avx512f");
    const bool byte_permutes = foundation && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
    return (foundation ? PC_VECTOR_AVX512F : 0u) | (byte_permutes ? PC_VECTOR_AVX512VBMI : 0u);
#else
    return 0;
#endif
}

unsigned chosen_paths() {
    const char* asked = std::getenv("MORVIT_CPU");
    if (asked && std::strcmp(asked, "baseline") == 0) return 0;
    if (asked && *asked) std::fprintf(stderr, "pc: ignoring MORVIT_CPU=%s (accepted: baseline)\n", asked);
    return processor_paths();
}

}  // namespace

unsigned pc_vector_paths() {
    static const unsigned paths = chosen_paths();
    return paths;
}
