// Reads the 8-bit indexed PNG shots the hosts write, without libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct IndexedImage {
    int width = 0, height = 0;
    std::vector<uint8_t> indices;  // row after row
    std::vector<uint8_t> palette;  // RGB triples
    uint8_t at(int x, int y) const { return indices[static_cast<size_t>(y) * width + x]; }
};

// False with the reason in error when the file is not an 8-bit indexed PNG.
bool png_read_indexed(const std::string& path, IndexedImage* image, std::string* error);
