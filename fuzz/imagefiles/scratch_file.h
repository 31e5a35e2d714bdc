// SPDX-License-Identifier: Zlib
// The fuzz input as a file of this process, for loaders that take a name.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace image_fuzz {

inline const char* input_file(const char* extension) {
    static const std::string path = "/tmp/morvit-image-fuzz-" + std::to_string(getpid()) + extension;
    return path.c_str();
}

inline bool write_input(const char* path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && written;
}

}  // namespace image_fuzz
