// SPDX-License-Identifier: Zlib
// Writer of tile info files ("TILE", version 0x220), shared by mktiles and
// the tests' fixtures. The tables are given in the loader's index order;
// the writer puts the texture records value-major, as the file stores them.
// Layout: lib/tile/tile.h.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct TileSetData {
    using Image = std::array<uint8_t, 576>;
    using Weights = std::array<uint8_t, 4 * 576>;
    std::array<Image, 64> texture{};  // set * 8 + value
    std::array<uint8_t, 64> texture_colour{};
    std::array<Image, 64> replacement{};  // group * 16 + zero pattern
    std::array<uint8_t, 64> replacement_colour{};
    std::array<Weights, 64> mask{};  // variation * 16 + zero pattern
    std::array<std::array<uint8_t, 4>, 64> mask_weights{};
    std::array<Image, 4> mask_pixmap{};
};

// The whole file (223880 bytes) for data, with the given version number.
std::vector<uint8_t> tile_file_bytes(const TileSetData& data, uint32_t version = 0x220);
// Writes the file; false (errno set) when it cannot be written.
bool tile_file_write(const char* path, const TileSetData& data, uint32_t version = 0x220);
