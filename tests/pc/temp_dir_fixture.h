// SPDX-License-Identifier: Zlib
// A fresh temporary directory that is the current directory during a test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/scratch_dir_fixture.h"

class TempDirTest : public ::testing::Test {
protected:
    // Writes a file (relative to the temporary directory), making its parents.
    static void write_file(const std::string& path, const std::string& text) {
        const std::filesystem::path file(path);
        // A bare file name has an empty parent path, which cannot be created.
        if (file.has_parent_path()) {
            std::filesystem::create_directories(file.parent_path());
        }
        // The temporary stream closes at the end of the statement, so the text is written out
        // before the function returns.
        std::ofstream(file, std::ios::binary) << text;
    }
    static std::string read_file(const std::string& path) {
        // A file that cannot be opened reads as an empty string.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void make_dir(const std::string& path) { std::filesystem::create_directories(path); }

    test_support::ScratchCurrentDir scratch_{"utils"};
    const std::filesystem::path dir_ = scratch_.path();
};
