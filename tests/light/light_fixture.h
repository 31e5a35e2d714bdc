// SPDX-License-Identifier: Zlib
// Palettestuff tables for the tile tests.
#pragma once

#include <cstdint>
#include <random>

#include "lib/palette/palette.h"

namespace light_tables {

// Colour c has the 5-bit channels blue c & 31, green c >> 5 (0..7), red
// (7 c) & 31; light_rgb level L holds each channel times L, so level 32
// reproduces the colour exactly and rgb_to_index maps it back to c.
inline void reproducing() {
    for (auto& v : rgb_to_index) v = 0;
    for (int c = 0; c < 256; ++c) {
        const uint32_t b = c & 31, g = c >> 5, r = (7 * c) & 31;
        rgb_to_index[b | g << 5 | r << 10] = static_cast<uint8_t>(c);
        for (uint32_t level = 0; level < LIGHT_LEVELS; ++level)
            light_rgb[level * 256 + c] = (b * level) | (r * level) << 10 | (g * level) << 22;
    }
}

// Every table filled with noise.
inline void random(unsigned seed) {
    std::mt19937 rng(seed);
    for (auto& v : rgb_to_index) v = static_cast<uint8_t>(rng());
    for (auto& v : light_rgb) v = static_cast<uint32_t>(rng());
    for (auto& row : shade_table)
        for (auto& v : row) v = static_cast<uint8_t>(rng());
}

// Colour index of a packed sum.
inline uint8_t index_of(uint32_t sum) {
    const uint32_t blue = (sum >> 5) & 31, green = (sum >> 27) & 31, red = (sum >> 15) & 31;
    return rgb_to_index[blue | green << 5 | red << 10];
}

}  // namespace light_tables
