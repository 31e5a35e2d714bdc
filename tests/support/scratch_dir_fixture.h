// SPDX-License-Identifier: Zlib
// A fresh private folder for a test's files, made by mkdtemp under the
// system's temporary folder and removed with its contents when its owner
// goes; ScratchCurrentDir is the current folder meanwhile.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace test_support {

class ScratchDir {
public:
    // "<temporary folder>/morvit-<topic>-XXXXXX". A test program that cannot
    // make one cannot run its cases: it stops at once.
    explicit ScratchDir(const std::string& topic) {
        std::string pattern = (std::filesystem::temp_directory_path() / ("morvit-" + topic + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror(pattern.c_str());
            std::abort();
        }
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path of name inside the folder.
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

class ScratchCurrentDir : public ScratchDir {
public:
    explicit ScratchCurrentDir(const std::string& topic)
        : ScratchDir(topic), previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(path());
    }
    // Leaves the folder before the base removes it.
    ~ScratchCurrentDir() { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

}  // namespace test_support
