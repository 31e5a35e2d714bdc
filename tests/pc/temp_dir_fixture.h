// SPDX-License-Identifier: Zlib
// A fresh temporary directory that is the current directory during a test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

// Gives each test an empty directory of its own and makes it current, so the helpers can take
// relative paths. The current directory belongs to the whole process, so such tests must not run
// side by side in threads.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "morvit-utils-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        // Leaves the directory before it is deleted.
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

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

    std::filesystem::path dir_;
    std::filesystem::path previous_;
};
