// SPDX-License-Identifier: Zlib
// Scratch files for the image file tests: a private directory, whole-file
// reads and writes, little-endian field access.
#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/scratch_dir_fixture.h"

namespace image_test {

using Bytes = std::vector<unsigned char>;

// One folder for the whole program, never removed: a death test's child
// that ends through exit() must not remove it under its parent.
inline const std::string& scratch_dir() {
    static const test_support::ScratchDir* const folder = new test_support::ScratchDir("images");
    static const std::string dir = folder->path().string();
    return dir;
}

inline std::string scratch(const std::string& name) { return scratch_dir() + "/" + name; }

inline Bytes read_file(const std::string& path) {
    Bytes out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<unsigned char>(c));
        std::fclose(f);
    }
    return out;
}

inline bool exists(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

inline void write_file(const std::string& path, const Bytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    if (!bytes.empty()) {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    ASSERT_EQ(std::fclose(f), 0);
}

inline uint32_t get32(const Bytes& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

inline unsigned get16(const Bytes& b, size_t at) {
    return static_cast<unsigned>(b[at]) | static_cast<unsigned>(b[at + 1]) << 8;
}

inline void put32(Bytes& b, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
}

inline void put16(Bytes& b, size_t at, unsigned value) {
    b[at] = static_cast<unsigned char>(value);
    b[at + 1] = static_cast<unsigned char>(value >> 8);
}

// Makes the files of this process fail to grow past limit bytes (writes fail
// with EFBIG instead of raising SIGXFSZ). For death-test children only.
inline void limit_file_size(rlim_t limit) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit r;
    r.rlim_cur = limit;
    r.rlim_max = limit;
    setrlimit(RLIMIT_FSIZE, &r);
}

}  // namespace image_test
