// SPDX-License-Identifier: Zlib
// The C runtime's standard assertion: what a failed PC_ASSERT prints before
// the program ends abnormally.
#include <cstdio>
#include <cstdlib>

#include "pc/pc.h"

void pc_assert_failed(const char* expression, const char* module, int line) {
    std::fflush(stdout);
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", expression, module, line);
    std::fflush(stderr);
    std::abort();
}
