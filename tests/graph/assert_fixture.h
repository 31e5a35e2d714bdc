// SPDX-License-Identifier: Zlib
// Death-test helper: the library's assertion prints on standard output, so
// the dying statement sends standard output to standard error first.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "lib/debug/debug.h"

namespace graph_test {

// Extended-regex form of the assertion message for module and expression.
inline std::string assert_pattern(const std::string& module, const std::string& expression) {
    std::string escaped;
    for (char c : expression) {
        if (std::string("()[]{}.*+?^$|\\").find(c) != std::string::npos) escaped += '\\';
        escaped += c;
    }
    return "ABNORMAL PROGRAM TERMINATION\n\n\\[" + module + " :: [0-9]+\\] ASSERT \\(" + escaped + "\\);";
}

inline void stdout_to_stderr() {
    std::fflush(stdout);
    dup2(2, 1);
}

}  // namespace graph_test

#define EXPECT_GRAPH_ASSERT(statement, module, expression) \
    EXPECT_EXIT(                                           \
        {                                                  \
            graph_test::stdout_to_stderr();                \
            statement;                                     \
        },                                                 \
        ::testing::ExitedWithCode(DEBUG_ASSERT_EXIT_STATUS), graph_test::assert_pattern(module, expression))
