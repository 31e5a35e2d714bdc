// SPDX-License-Identifier: Zlib
// The choice of vector paths and MORVIT_CPU. The choice is made once a
// process, so each setting is tried in a process of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "pc/pc.h"

namespace {

// Exits with the paths chosen under MORVIT_CPU=value (unset for null),
// asking twice: the second answer must be the first.
[[noreturn]] void exit_with_paths(const char* value) {
    if (value)
        setenv("MORVIT_CPU", value, 1);
    else
        unsetenv("MORVIT_CPU");
    const unsigned first = pc_vector_paths();
    std::exit(pc_vector_paths() == first ? static_cast<int>(first) : 100);
}

// The paths chosen under MORVIT_CPU=value, whose process must print
// standard_error (a regular expression) and nothing else.
int paths_under(const char* value, const char* standard_error) {
    int status = -1;
    const auto keep_status = [&status](int s) {
        status = s;
        return true;
    };
    EXPECT_EXIT(exit_with_paths(value), keep_status, standard_error) << "MORVIT_CPU=" << (value ? value : "(unset)");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PcVectorPaths, BaselineForcesTheScalarPathsAndOtherValuesWarnOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int processor = paths_under(nullptr, "^$");
    EXPECT_GE(processor, 0);
    EXPECT_LE(processor, int{PC_VECTOR_AVX512F | PC_VECTOR_AVX512VBMI});
    EXPECT_EQ(paths_under("baseline", "^$"), 0);
    EXPECT_EQ(paths_under("", "^$"), processor) << "empty is unset";
    EXPECT_EQ(paths_under("avx2", "^pc: ignoring MORVIT_CPU=avx2 \\(accepted: baseline\\)\n$"), processor);
}

}  // namespace
