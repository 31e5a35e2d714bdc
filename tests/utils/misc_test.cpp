// SPDX-License-Identifier: Zlib
// Argument finder, binary text, sorting and the fatal exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "lib/utils/utils.h"
#include "tests/pc/temp_dir_fixture.h"

namespace {

// Tests four independent helpers: finding a program argument by its prefix, writing a number as
// binary digits, sorting unsigned numbers and ending the program with a message. The first three
// work purely in memory. The last ends the process and prints to standard output, so it runs as a
// death test whose output goes through a file in the scratch folder.
TEST(UtilFindArg, FirstArgumentWithThePrefixInAnyCase) {
    char program[] = "-pprogram", a[] = "-x", b[] = "-pfoo", c[] = "-Pbar";
    char* argv[] = {program, a, b, c, nullptr};
    char out[16] = "untouched";
    EXPECT_EQ(Util_FindArg(4, argv, "-P", out, sizeof out), 1);
    // The first match in order wins and is stored without its prefix, so "bar" is not reached; a
    // later failing search keeps "foo".
    EXPECT_STREQ(out, "foo");
    EXPECT_EQ(Util_FindArg(4, argv, "-q", out, sizeof out), 0);
    EXPECT_STREQ(out, "foo");
    EXPECT_EQ(Util_FindArg(1, argv, "-p", out, sizeof out), 0);  // argv[0] is not an argument
    char small[3];
    EXPECT_EQ(Util_FindArg(4, argv, "-", small, sizeof small), 1);
    EXPECT_STREQ(small, "x");
}

TEST(UtilToBinary, MostSignificantBitFirst) {
    char out[UTIL_BINARY_SIZE];
    Util_ToBinary(5, out);
    // The text has a fixed width of 32 digits, so small numbers are padded with zeros.
    EXPECT_EQ(std::string(out), std::string(29, '0') + "101");
    Util_ToBinary(0x80000001u, out);
    EXPECT_EQ(std::string(out), "1" + std::string(30, '0') + "1");
    Util_ToBinary(0xFFFFFFFFu, out);
    EXPECT_EQ(std::string(out), std::string(32, '1'));
}

TEST(UtilSortUnsigned, SortsAsUnsignedNumbers) {
    // Compared as signed numbers, 0xFFFFFFFF would be -1 and come first.
    unsigned small[] = {3, 0xFFFFFFFFu, 1};
    Util_SortUnsigned(small, 3);
    EXPECT_EQ(std::vector<unsigned>(small, small + 3), (std::vector<unsigned>{1, 3, 0xFFFFFFFFu}));

    // The fixed seed gives the same numbers in each run, so a failure can be repeated.
    std::mt19937 random(7);
    // Includes the empty array and a single element, where there is nothing to compare.
    for (int count : {0, 1, 2, 5, 64, 1001}) {
        std::vector<unsigned> values(static_cast<size_t>(count));
        for (unsigned& v : values) {
            v = random() % 2 ? random() : random() % 4;  // many repeats as well
        }
        std::vector<unsigned> expected = values;
        std::sort(expected.begin(), expected.end());
        Util_SortUnsigned(values.data(), count);
        EXPECT_EQ(values, expected) << count;
    }
}

class UtilFatal : public TempDirTest {};

TEST_F(UtilFatal, PrintsTextAndNumberAndExitsWithIt) {
    // The statement runs in a child process, so redirecting stdout does not affect the test
    // program. The normal exit flushes the stream, and the parent can then read the text.
    EXPECT_EXIT(
        {
            std::freopen("fatal.txt", "w", stdout);
            Util_Fatal("Out of tiles", 7);
        },
        ::testing::ExitedWithCode(7), "");
    EXPECT_EQ(read_file("fatal.txt"), "Out of tiles\nError number  7");
}

}  // namespace
